/*
 * Tests the WhatsApp pairing overlay against a scripted companion process. A test scripts the
 * companion, calls makeOverlay to create the bridge and the overlay on it, and then needLink to
 * start a tool call that cannot finish without the link. The companion's states reach the overlay
 * through the bridge, and the drawn code is read back from a picture with zbarimg. The call's
 * result lands in outcome, and TearDown ends whatever still waits.
 */
#include "features/agent/domain/agent_event.h"
#include "features/agent/whatsapp/whatsapp_bridge.h"
#include "support/await_task.h"
#include "support/companion/companion_double.h"
#include "ui/common/spinner.h"
#include "ui/common/toolbar_button.h"
#include "ui/whatsapp/qr_code.h"
#include "ui/whatsapp/whatsapp_pairing_overlay.h"
#include "ui_common/ui_common_fixture.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::CompanionDouble;
using testing::waitUntil;

// What zbarimg reads in a picture; empty when it finds no code. Binary: the
// code's bytes as they are, not guessed at as Latin-1 and converted.
QString decode(const QString& png)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), png});
    // Also false when the program could not be started, so that case and a timeout after 20 s both
    // give an empty text, which no expected code equals.
    if (!zbar.waitForFinished(20000))
        return {};
    // Trimming removes white space at both ends, so a code used with this function must not begin
    // or end with any.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

class PairingOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(companion.isValid());
        ASSERT_TRUE(pictures.isValid());
    }
    // The order matters. The waiting coroutine and the overlay were both given the shared bridge,
    // so the call is ended and the overlay destroyed before the fixture lets go of it. The pid is
    // read while the companion may still run, and the test then waits for that process to be gone,
    // so that none is left for the next test.
    void TearDown() override
    {
        // A tool call still waiting for the link ends now, not at its timeout.
        if (bridge)
            bridge->dismissPairing();
        overlay.reset();
        const qint64 pid = companion.pid();
        bridge.reset();
        EXPECT_TRUE(waitUntil([pid] { return !CompanionDouble::processAlive(pid); }, 8000));
    }

    void makeOverlay()
    {
        WhatsappBridgeOptions options;
        options.companionFolder = companion.folder();
        options.requestTimeoutMs = 3000;
        options.pairingTimeoutMs = 8000;
        bridge = std::make_shared<WhatsappBridge>(options);
        overlay = std::make_unique<WhatsappPairingOverlay>(bridge, testing::italian());
        overlay->resize(1000, 720);
        overlay->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.get()));
    }
    // A tool call that needs the link: raises the overlay and waits for pairing.
    void needLink()
    {
        // Built outside the coroutine: this compiler cannot take string literals' arrays into its frame.
        AgentToolCall call{QStringLiteral("c1"), QStringLiteral("whatsapp_find_contact"), Json{{"query", "Rossi"}}};
        // Everything is passed as a parameter and nothing captured: parameters are copied into the
        // coroutine's frame, while captures would die with this temporary lambda at the first
        // suspension. outcome is written through a pointer, so the fixture has to outlive the
        // call.
        spawn([](std::shared_ptr<WhatsappBridge> b, AgentToolCall c, std::optional<WhatsappToolOutcome>* out) -> Task<> {
            *out = co_await b->execute(std::move(c));
        }(bridge, std::move(call), &outcome),
              {});
    }

    CompanionDouble companion;
    QTemporaryDir pictures;
    std::shared_ptr<WhatsappBridge> bridge;
    std::unique_ptr<WhatsappPairingOverlay> overlay;
    std::optional<WhatsappToolOutcome> outcome;
};

TEST_F(PairingOverlayTest, ShowsTheCompanionsCodeWhichDecodesBackToItsTextInBothThemes)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) << "scripts/setup installs zbar-tools";
    const QString code = QStringLiteral(
        "2@Q7wq9fZ8pX3kLmN0vB6cD1eR5tY,Ab12Cd34Ef56Gh78Ij90Kl12Mn34Op56Qr78St90Uv=,Wx12Yz34Ab56Cd78Ef90Gh12Ij34Kl56Mn78"
        "Op90Qr=,ST9uv0WX1yz2AB3cd4EF5g==,1");
    // The companion stops at each waitFile until the test creates that file. The first stop, go,
    // holds it in the starting state long enough to check the spinner; the second, scanned, is not
    // created here, so the code stays on show.
    companion.script(Json{{"start", Json::array({Json{{"status", {{"state", "starting"}}}}, Json{{"waitFile", "go"}},
                                                 Json{{"status", {{"state", "qr"}, {"qr", code.toStdString()}}}},
                                                 Json{{"waitFile", "scanned"}}})}});
    makeOverlay();
    needLink();
    ASSERT_TRUE(waitUntil([&] { return bridge->state() == QStringLiteral("starting"); }));
    EXPECT_TRUE(WhatsappPairingOverlay::wanted(*bridge));

    // Before the first code: the spinner, in a box as tall as the code.
    EXPECT_TRUE(overlay->spinner()->isVisible());
    EXPECT_FALSE(overlay->code()->isVisible());
    EXPECT_EQ(overlay->codeBox()->height(), WhatsappPairingOverlay::codeSize);
    EXPECT_EQ(overlay->statusText(), QStringLiteral("In attesa del collegamento"));
    EXPECT_LE(overlay->card()->width(), WhatsappPairingOverlay::cardWidth);

    // An empty file is enough, since its presence is the signal that lets the companion send the
    // code.
    QFile go(companion.file(QStringLiteral("go")));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    ASSERT_TRUE(waitUntil([&] { return overlay->code()->isVisible(); }));
    EXPECT_EQ(overlay->code()->text(), code);
    EXPECT_EQ(overlay->code()->size(), QSize(WhatsappPairingOverlay::codeSize, WhatsappPairingOverlay::codeSize));
    EXPECT_FALSE(overlay->spinner()->isVisible());

    // The whole overlay is grabbed, so the code must be found and read among everything else drawn
    // there, on a dark theme as well as a light one.
    for (const Brightness theme : {Brightness::light, Brightness::dark}) {
        testing::useTheme(theme);
        const QString png = QDir(pictures.path()).filePath(theme == Brightness::light ? "light.png" : "dark.png");
        ASSERT_TRUE(overlay->grab().save(png));
        EXPECT_EQ(decode(png), code) << png.toStdString();
    }
    testing::useTheme(Brightness::light);

    // A new code replaces the old one; text that is not ASCII survives the trip.
    const QString other = QStringLiteral("2@città,perché=,1");
    // Called on the overlay directly, past the bridge, whose own code stays the first one. The
    // accented letters take two bytes each in UTF-8, so a wrong encoding on either side would
    // change the text read back.
    overlay->showPairing(other, QStringLiteral("Apri WhatsApp sul telefono"));
    EXPECT_EQ(overlay->statusText(), QStringLiteral("Apri WhatsApp sul telefono"));
    const QString png = QDir(pictures.path()).filePath(QStringLiteral("other.png"));
    // Only the code widget is grabbed this time, so it has to be readable without the card around
    // it.
    ASSERT_TRUE(overlay->code()->grab().save(png));
    EXPECT_EQ(decode(png), other);
}

// The script starts at the code and then waits for a file that is not created, so the link can
// never come about and only the click on the close button can cancel the wait.
TEST_F(PairingOverlayTest, CloseWhileTheCodeIsShownHidesTheOverlayAndFailsThePairingWait)
{
    companion.script(Json{{"start", Json::array({Json{{"status", {{"state", "qr"}, {"qr", "2@abc,def=,1"}}}},
                                                 Json{{"waitFile", "never"}}})}});
    makeOverlay();
    needLink();
    ASSERT_TRUE(waitUntil([&] { return bridge->showPairing() && overlay->code()->isVisible(); }));
    EXPECT_EQ(overlay->closeButton()->toolTip(), QStringLiteral("Chiudi"));
    QTest::mouseClick(overlay->closeButton(), Qt::LeftButton);
    // The result arrives through the coroutine, so it is waited for before outcome is
    // dereferenced.
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->ok);
    EXPECT_EQ(outcome->summary, QStringLiteral("Collegamento WhatsApp annullato."));
    EXPECT_FALSE(WhatsappPairingOverlay::wanted(*bridge));
}

} // namespace
} // namespace quillory
