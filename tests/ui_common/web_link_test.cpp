/*
 * Checks how a web link is vetted and then opened. publicWebUri is run over tables of strings and
 * must give back a QUrl equal to the input, or nothing. openWebLink runs against a fake launcher,
 * installed for the length of each test, that records each address and then succeeds, reports
 * failure or throws. The outcome is read from two places: the addresses the launcher was asked
 * for, and the notice the messenger holds.
 */
#include "ui/common/web_link.h"

#include "core/async/completer.h"
#include "support/await_task.h"
#include "ui/common/app_messenger.h"
#include "ui_common_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillory {
namespace {

TEST(PublicWebUri, AcceptsPublicWebAddressesUnchanged)
{
    const char* accepted[] = {
        "https://www.gazzettaufficiale.it/eli/id/2024/01/05/24G00001/sg",
        "http://example.com",
        "HTTPS://EXAMPLE.COM/Path?Q=1#Frag",
        "https://example.com./norme",           // one trailing dot
        "https://sub.domain.example.org:8443/x", // a port
        "https://example.com/search?q=art.%205&x=@y", // an at sign outside the authority
        "https://xn--80ak6aa92e.com/",          // an IDN in its ACE form
        "https://1.example.com",                // digits in a label that is not the last
        "https://example.co/a(b)",
    };
    for (const char* text : accepted) {
        SCOPED_TRACE(text);
        const std::optional<QUrl> url = publicWebUri(QString::fromLatin1(text));
        // Must be an ASSERT, since the comparison below dereferences the optional.
        ASSERT_TRUE(url);
        EXPECT_EQ(*url, QUrl(QString::fromLatin1(text)));
    }
    // A very long public address.
    const QString longPath = QStringLiteral("https://example.com/") + QString(20000, QLatin1Char('a')) + QStringLiteral("?q=") +
                             QString(5000, QLatin1Char('b'));
    ASSERT_TRUE(publicWebUri(longPath));
    // 20 + 20000 + 3 + 5000 = 25023 characters: a shortened path or query would change the size.
    EXPECT_EQ(publicWebUri(longPath)->toString().size(), longPath.size());
}

TEST(PublicWebUri, RefusesEverythingThatIsNotAPublicWebAddress)
{
    // Several entries sit just across a rule from an accepted one: 127.1 ends in a number, while
    // 1.example.com has its number in a label that is not the last; an at sign is refused in the
    // authority but accepted in a query.
    const char* refused[] = {
        // not an address, or no web scheme
        "", "   ", "not a link", "example.com", "//example.com/x", "javascript:alert(1)", "JavaScript:alert(1)",
        "file:///etc/passwd", "file://server/share/x.pdf", "data:text/html,<script>x</script>", "ftp://example.com/x",
        "mailto:avv@example.com", "jelvor-source://doc/3", "ws://example.com", "about:blank", "http:example.com",
        "http://exa mple.com",
        // user information
        "https://user@example.com", "https://user:pw@example.com", "https://:pw@example.com",
        "https://example.com@evil.example.org",
        // no host, or a host without a dot
        "https:///path", "http://", "https://localhost", "https://localhost./x", "http://intranet/x", "http://LOCALHOST",
        // IP literals
        "http://127.0.0.1", "http://10.0.0.5:8080/x", "http://192.168.1.1.", "http://[::1]/", "http://[fe80::1]/x",
        "http://[::ffff:127.0.0.1]/", "http://0x7f.0.0.1/", "http://0x7f000001.1/", "http://127.1/",
        "http://%31%32%37.0.0.1/", "http://example.0x1f/",
        // reserved suffixes
        "https://printer.local", "https://printer.local.", "https://PRINTER.LOCAL/x", "https://db.internal",
        "https://app.test/", "https://a.b.localhost", "https://x.localhost.",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(publicWebUri(QString::fromLatin1(text)));
    }
}

// A launcher that answers as told and records what it was asked.
class FakeLauncher : public WebLinkLauncher {
public:
    // In order: open() gives true, gives false, or throws.
    enum class Answer { opened, nothing, throws };
    Answer answer = Answer::opened;
    QList<QUrl> asked;
    // When set, the answer waits for it.
    std::optional<Completer<>> gate;
    Task<bool> open(QUrl address) override
    {
        // Recorded before the gate and the throw, so an attempt counts whatever its outcome.
        asked << address;
        if (gate)
            co_await gate->future();
        if (answer == Answer::throws)
            throw std::runtime_error("no browser");
        co_return answer == Answer::opened;
    }
};

class OpenWebLinkTest : public testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        WebLinkLauncher::install(&launcher);
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        link = new QWidget(window.get());
        messenger = new AppMessenger(window.get());
        messengerKey().attach(messenger);
    }
    void TearDown() override
    {
        // The launcher was installed by address and is a member of this fixture, so it is
        // uninstalled before the fixture is destroyed.
        WebLinkLauncher::install(nullptr);
        // Also runs after a test that has already detached the messenger itself.
        messengerKey().detach(messenger);
        UiTest::TearDown();
    }

    FakeLauncher launcher;
    std::unique_ptr<QWidget> window;
    QWidget* link = nullptr;
    AppMessenger* messenger = nullptr;
    const QUrl address{QStringLiteral("https://example.com/norma")};
};

TEST_F(OpenWebLinkTest, OpensOutsideAndSaysNothingWhenItWorked)
{
    testing::awaitTask(openWebLink(link, address));
    EXPECT_EQ(launcher.asked, QList<QUrl>{address});
    EXPECT_FALSE(messenger->currentNotice());
}

TEST_F(OpenWebLinkTest, AFailureShowsTheNoticeAndNeverThrows)
{
    for (auto answer : {FakeLauncher::Answer::nothing, FakeLauncher::Answer::throws}) {
        // Clears the notice of the previous round; otherwise the second answer could pass on the
        // first one's text.
        messenger->hideNotice();
        launcher.answer = answer;
        EXPECT_NO_THROW(testing::awaitTask(openWebLink(link, address)));
        EXPECT_EQ(messenger->currentNotice(),
                  std::optional<QString>(QStringLiteral("Impossibile aprire il collegamento. Riprova dal navigatore.")));
    }
}

TEST_F(OpenWebLinkTest, NoNoticeWithoutTheElementOrANoticeAreaOverIt)
{
    // A failing answer, so each case below would show the notice if it had somewhere to show it.
    launcher.answer = FakeLauncher::Answer::nothing;
    // The element is gone.
    QPointer<QWidget> gone = new QWidget(window.get());
    // Holds the launcher's answer back until after the delete, so the element is gone by the time
    // the failure is known.
    launcher.gate.emplace();
    auto task = openWebLink(gone, address);
    // Deleting the widget sets the QPointer to null and takes it out of its parent, so the window
    // does not delete it again.
    delete gone.data();
    launcher.gate->complete();
    testing::awaitTask(std::move(task));
    // Reset only once the task has finished, as open() awaits this gate; the calls below then
    // answer without waiting.
    launcher.gate.reset();
    EXPECT_FALSE(messenger->currentNotice());
    // An element of another window: no notice area above it.
    QWidget elsewhere;
    testing::awaitTask(openWebLink(&elsewhere, address));
    EXPECT_FALSE(messenger->currentNotice());
    // No notice area at all.
    messengerKey().detach(messenger);
    // The link is in the messenger's own window again, so only the detach can keep the notice
    // away.
    testing::awaitTask(openWebLink(link, address));
    EXPECT_FALSE(messenger->currentNotice());
    // One request for each case: the notices are missing although the launcher was asked each
    // time.
    EXPECT_EQ(launcher.asked.size(), 3);
}

} // namespace
} // namespace quillory
