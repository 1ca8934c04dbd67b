#include "core/async/async.h"
#include "support/test_messages.h"
#include "support/test_user_folders.h"

#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <string>

namespace {

// With QUILLORY_TEST_SHARD=<i>/<n> (ctest sets it for the programs it runs
// in parts), only every n-th case from the i-th on (from 0) runs, on top of
// any --gtest_filter. The variable is taken out of the environment first, so
// that a case that runs this program again for one case of its own (with
// --gtest_filter) runs that case whatever part it is in; gtest's own
// GTEST_SHARD_INDEX would be inherited and leave such a run with no case.
void keepOnlyThisShard()
{
    const QByteArray shard = qgetenv("QUILLORY_TEST_SHARD");
    if (shard.isEmpty())
        return;
    qunsetenv("QUILLORY_TEST_SHARD");
    const QList<QByteArray> parts = shard.split('/');
    bool indexOk = false;
    bool countOk = false;
    const int index = parts.size() == 2 ? parts[0].toInt(&indexOk) : 0;
    const int count = parts.size() == 2 ? parts[1].toInt(&countOk) : 0;
    if (!indexOk || !countOk || count < 1 || index < 0 || index >= count) {
        qFatal("QUILLORY_TEST_SHARD is \"%s\", not <index>/<count>", shard.constData());
        return;
    }
    // The cases of the other parts, by their full names, after the filter's
    // own exclusions.
    std::string others;
    int at = 0;
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < tests.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *tests.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t, ++at) {
            if (at % count == index)
                continue;
            if (!others.empty())
                others += ':';
            others += std::string(suite.name()) + '.' + suite.GetTestInfo(t)->name();
        }
    }
    if (others.empty())
        return;
    std::string filter = GTEST_FLAG_GET(filter);
    filter += filter.find('-') == std::string::npos ? "-" : ":";
    GTEST_FLAG_SET(filter, filter + others);
}

} // namespace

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
    keepOnlyThisShard();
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
