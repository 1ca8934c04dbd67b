#include "core/async/async.h"
#include "support/test_messages.h"
#include "support/test_user_folders.h"

#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

// Every test program runs with a real QApplication, offscreen unless told
// otherwise, and with user folders of its own in a temporary folder. The
// debug lines of a case are shown only when it fails, and the platform's
// notes about what the offscreen platform cannot do are dropped, so that a
// failure's own lines stand out.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    quillory::testing::TestUserFolders folders;
    quillory::testing::TestMessages messages;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    messages.listen();
    const int result = RUN_ALL_TESTS();
    // A render a test left running uses the font database: let it end
    // before the application (and its fonts) go, and the work awaiting it
    // take its result and end too, as the program does at its exit; then
    // what was left to be deleted later goes.
    quillory::settleBackgroundWork();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
