/*
 * Sends each Qt message one of three ways: dropped, kept for the running case, or passed on to the
 * handler that was there before. A message handler is a plain function with no object behind it,
 * so its state lives in one struct for the whole process, which the constructor, the destructor
 * and the gtest listener share under its mutex. The listener turns the keeping on and off around
 * each case.
 */
#include "support/test_messages.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>

namespace quillory::testing {

namespace {

struct Kept {
    std::mutex mutex;
    QtMessageHandler previous = nullptr;
    bool offscreen = false;
    bool inCase = false;
    QStringList lines;
};

Kept& kept()
{
    static Kept k;
    return k;
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Kept& k = kept();
    // Copied out under the lock and called after it, so that a slow handler does not hold up other
    // threads.
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard lock(k.mutex);
        if (k.offscreen && type == QtWarningMsg && TestMessages::isOffscreenNote(message))
            return;
        if (k.inCase && (type == QtDebugMsg || type == QtInfoMsg)) {
            k.lines << message;
            return;
        }
        previous = k.previous;
    }
    if (previous)
        previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Starts keeping at a case's start; at its end shows what was kept when
// the case failed, and forgets it either way.
class CaseLines : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        std::lock_guard lock(kept().mutex);
        kept().inCase = true;
        kept().lines.clear();
    }
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        // Swapped out under the lock and printed without it.
        QStringList lines;
        {
            std::lock_guard lock(kept().mutex);
            kept().inCase = false;
            lines.swap(kept().lines);
        }
        if (!info.result()->Failed() || lines.isEmpty())
            return;
        // Beside the case's own report, which goes to the standard output.
        std::fflush(stdout);
        std::printf("debug output of %s.%s:\n", info.test_suite_name(), info.name());
        for (const QString& line : lines)
            std::printf("  %s\n", line.toLocal8Bit().constData());
        std::fflush(stdout);
    }
};

} // namespace

TestMessages::TestMessages()
{
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    // Read once, so the variable must be set before the object is made.
    k.offscreen = qgetenv("QT_QPA_PLATFORM").startsWith("offscreen");
    // The lock is held across the install: a message from another thread waits in handle until the
    // handler to pass it on to is stored.
    k.previous = qInstallMessageHandler(&handle);
    previous_ = k.previous;
}

TestMessages::~TestMessages()
{
    Kept& k = kept();
    qInstallMessageHandler(previous_);
    std::lock_guard lock(k.mutex);
    k.inCase = false;
    k.lines.clear();
}

void TestMessages::listen()
{
    // The listeners own what they are given.
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseLines);
}

bool TestMessages::isOffscreenNote(const QString& message)
{
    return message.startsWith(QLatin1String("This plugin does not support "));
}

} // namespace quillory::testing
