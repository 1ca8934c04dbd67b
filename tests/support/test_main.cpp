#include "core/async/async.h"
#include "support/test_user_folders.h"

#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

// Every test program runs with a real QApplication, offscreen unless told
// otherwise, and with user folders of its own in a temporary folder.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    quillory::testing::TestUserFolders folders;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // A render a test left running uses the font database: let it end
    // before the application (and its fonts) go.
    quillory::backgroundPool()->waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
