#pragma once

#include <QString>
#include <QTemporaryDir>

namespace quillory::testing {

// For the life of the object, the user folders of the process (and of every
// program it starts) lie in a fresh temporary folder: HOME and the XDG
// config, data, cache and state homes point into it, and so does
// XDG_RUNTIME_DIR when the session has none (on Windows
// USERPROFILE, APPDATA and LOCALAPPDATA), and the variables that would lead
// elsewhere (QUILLORY_DATA,
// QUILLORY_URL, QUILLORY_TOKEN; APPDATA and USERPROFILE outside Windows) are
// cleared. No test may read or write the user's own data; the test main
// makes one of these before anything else runs. Tests that need other
// folders set them themselves.
class TestUserFolders {
public:
    TestUserFolders();
    TestUserFolders(const TestUserFolders&) = delete;
    TestUserFolders& operator=(const TestUserFolders&) = delete;

    QString home() const;

private:
    QTemporaryDir dir_;
};

} // namespace quillory::testing
