#pragma once

#include <QtGlobal>

namespace quillory::testing {

// The Qt messages of a test program, for the life of the object (the test
// main makes one before the application): debug and info lines written
// while a case runs are kept and shown only when that case fails, under its
// name; warnings and worse are shown at once, as without it. The platform's
// notes that the offscreen platform cannot do something a window asks of it
// ("This plugin does not support propagateSizeHints()" and the like) are
// dropped in offscreen runs: every window the tests show would print them.
// The program's own debug output (debugLine, on the standard output) is
// left alone: tests that run a program read it. A handler a test installs
// over this one sees every message as before.
class TestMessages {
public:
    TestMessages();
    ~TestMessages();
    TestMessages(const TestMessages&) = delete;
    TestMessages& operator=(const TestMessages&) = delete;

    // Follows the cases from now on (after InitGoogleTest).
    void listen();

    // Whether a message is one of the offscreen platform's notes.
    static bool isOffscreenNote(const QString& message);

private:
    QtMessageHandler previous_;
};

} // namespace quillory::testing
