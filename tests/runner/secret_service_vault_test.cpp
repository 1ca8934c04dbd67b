/*
 * Checks the credential vault from outside, against a Secret Service on a session bus started for
 * the test. The calls run in the vault_probe program, which gets the bus address through its
 * environment and answers with one line of text that the tests compare whole. Probe starts a
 * process for each call, so nothing but the keyring carries over between calls, while LineProbe
 * keeps one process and with it whatever that process holds open. The tests also speak to the
 * service directly through gdbus, to look at stored items or to lock the keyring behind the
 * probe's back.
 */
#include "support/secret_service_session.h"

#include <QProcess>

#include <optional>

#include <gtest/gtest.h>

using quillory::testing::SecretServiceSession;

namespace {

// One channel call in a child process that sees the given session bus.
struct Probe {
    // Goes only into the child's environment; the test process keeps its own bus address.
    QByteArray address;

    // Returns the probe's answer, or a text starting with "probe failed", so a broken probe shows
    // its reason in the failed comparison. The value travels as hex, which carries any bytes
    // through the command line: "x" becomes 78. An empty value still adds an argument, an empty
    // one, while no value adds none.
    std::string call(const QString& method, const QString& key, const std::optional<std::string>& value = {}) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address));
        p.setProcessEnvironment(env);
        QStringList args{method, key};
        if (value)
            args << QString::fromLatin1(QByteArray::fromStdString(*value).toHex());
        p.start(QStringLiteral(QUILLORY_BINARY_DIR "/tests/runner/vault_probe"), args);
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return "probe failed: " + p.readAllStandardError().toStdString();
        // Trimming drops the line end and any space before it, so an empty value reads as "success
        // string" with nothing after it.
        return p.readAllStandardOutput().trimmed().toStdString();
    }

    // The expected answer for a value read back: text("x") is "success string 78". For an empty
    // value it would end in a space, which the trimmed answers lack, so the tests spell that case
    // out.
    static std::string text(const std::string& s) { return "success string " + QByteArray::fromStdString(s).toHex().toStdString(); }
};

// One probe process answering a call per line, kept running across the
// test's steps: the calls of one copy of the program, over time.
struct LineProbe {
    // Lives as long as the LineProbe, so the calls reach the same process and meet the state left
    // by earlier ones.
    QProcess p;

    explicit LineProbe(const QByteArray& address)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUILLORY_BINARY_DIR "/tests/runner/vault_probe"), {QStringLiteral("--lines")});
        p.waitForStarted(10000);
    }
    // The end of its input tells the probe that no more calls come; it is killed if it has not
    // ended after 10 s.
    ~LineProbe()
    {
        p.closeWriteChannel();
        if (!p.waitForFinished(10000))
            p.kill();
    }

    // Sends one line, such as "writeCredential jelvor.device.v1 78", and reads one line back.
    // Spaces separate the parts and the line end closes the call, so method and key must hold
    // neither. Each call takes its answer before the next is sent, which keeps answers and calls
    // in step.
    std::string call(const std::string& method, const std::string& key, const std::optional<std::string>& value = {})
    {
        std::string line = method + " " + key;
        if (value)
            line += " " + QByteArray::fromStdString(*value).toHex().toStdString();
        p.write(QByteArray::fromStdString(line + "\n"));
        p.waitForBytesWritten(10000);
        // An answer can arrive in pieces, so this waits for a whole line. The 120 s count for each
        // wait, and a probe that has ended makes the wait fail too.
        while (!p.canReadLine())
            if (!p.waitForReadyRead(120000))
                return "no answer: " + p.readAllStandardError().toStdString();
        return p.readLine().trimmed().toStdString();
    }
};

} // namespace

// The steps build on each other: each one expects the entries the steps before it left in the
// keyring.
TEST(SecretServiceVault, WriteReadDeleteAgainstARealKeyring)
{
    SecretServiceSession session;
    QString why;
    // A machine without a keyring daemon skips the test instead of failing it.
    if (!session.start(&why))
        GTEST_SKIP() << "no Secret Service can be started here: " << why.toStdString();
    const Probe probe{session.address()};

    EXPECT_EQ(probe.call("readCredential", "jelvor.access.v1"), "success null") << "never written: null, not an error";

    // Quotes and characters of two, three and four UTF-8 bytes show that the value comes back byte
    // for byte.
    const std::string text = R"({"key":"sk-è€😀","validated":false,"disclosure":null})";
    EXPECT_EQ(probe.call("writeCredential", "jelvor.access.v1", text), "success null");
    EXPECT_EQ(probe.call("readCredential", "jelvor.access.v1"), Probe::text(text));

    // The item carries the target attribute that other tools find it by.
    QString found;
    // Asks the service itself, not the probe, so the attribute is checked as it is stored.
    ASSERT_TRUE(session.gdbus({"call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                               "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.SearchItems",
                               "{'target': 'Jelvor/jelvor.access.v1'}"},
                              &found))
        << found.toStdString();
    // The reply lists the paths of the matching items, and each path holds this prefix once, so
    // the count is the number of items.
    EXPECT_EQ(found.count("/org/freedesktop/secrets/collection/"), 1) << found.toStdString();

    // Replacing keeps one item; the 2560-byte limit and the empty value work.
    const std::string longest(2560, 'z');
    // Exactly 2560 bytes, the largest value that must still be accepted; as hex it is 5120
    // characters.
    EXPECT_EQ(probe.call("writeCredential", "jelvor.access.v1", longest), "success null");
    EXPECT_EQ(probe.call("readCredential", "jelvor.access.v1"), Probe::text(longest));
    ASSERT_TRUE(session.gdbus({"call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                               "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.SearchItems",
                               "{'target': 'Jelvor/jelvor.access.v1'}"},
                              &found));
    EXPECT_EQ(found.count("/org/freedesktop/secrets/collection/"), 1) << "replaced, not added: " << found.toStdString();
    // An empty value is still a value: the entry must exist afterwards, and reading it must not
    // answer "success null" as a missing one does.
    EXPECT_EQ(probe.call("writeCredential", "jelvor.device.v1", ""), "success null");
    EXPECT_EQ(probe.call("readCredential", "jelvor.device.v1"), "success string") << "empty, not missing";

    EXPECT_EQ(probe.call("deleteCredential", "jelvor.access.v1"), "success null");
    EXPECT_EQ(probe.call("readCredential", "jelvor.access.v1"), "success null");
    EXPECT_EQ(probe.call("deleteCredential", "jelvor.access.v1"), "success null") << "deleting a missing entry";
    EXPECT_EQ(probe.call("readCredential", "jelvor.device.v1"), "success string") << "the other entry is untouched";
}

TEST(SecretServiceVault, LockedKeyringIsAVaultFailureNotAMissingEntry)
{
    SecretServiceSession session;
    QString why;
    if (!session.start(&why))
        GTEST_SKIP() << "no Secret Service can be started here: " << why.toStdString();
    const Probe probe{session.address()};
    // Written before the lock, so the failed read below cannot come from a missing entry.
    ASSERT_EQ(probe.call("writeCredential", "jelvor.device.v1", "device-id"), "success null");

    QString out;
    ASSERT_TRUE(session.gdbus({"call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                               "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
                               "['/org/freedesktop/secrets/collection/login']"},
                              &out))
        << out.toStdString();

    // Compared word for word, the mention of Windows included, so a change to the vault's messages
    // must be made here too.
    EXPECT_EQ(probe.call("readCredential", "jelvor.device.v1"), "error vault Windows credential store unavailable");
    EXPECT_EQ(probe.call("readCredential", "jelvor.never"), "error vault Windows credential store unavailable")
        << "a locked keyring cannot tell that an entry is missing";
    EXPECT_EQ(probe.call("writeCredential", "jelvor.device.v1", "other"), "error vault Windows credential write failed");
    EXPECT_EQ(probe.call("deleteCredential", "jelvor.device.v1"), "error vault Windows credential deletion failed");
}

// Uses startBus, not start: a bus runs, but no keyring answers on it. Failing to start it is an
// error here, not a reason to skip.
TEST(SecretServiceVault, NoReachableServiceAnswersVault)
{
    SecretServiceSession bareBus;
    QString why;
    ASSERT_TRUE(bareBus.startBus(&why)) << why.toStdString();
    // Three ways to find no service: a well-formed address with nothing behind it, a text that is
    // no address, and a working bus on which nobody offers the service.
    struct {
        const char* label;
        QByteArray address;
    } cases[] = {
        {"bus address pointing nowhere", "unix:path=/nonexistent/quillory-test-bus"},
        {"unusable address", "not-an-address"},
        {"bus without a Secret Service", bareBus.address()},
    };
    for (const auto& c : cases) {
        const Probe probe{c.address};
        EXPECT_EQ(probe.call("readCredential", "jelvor.device.v1"), "error vault Windows credential store unavailable")
            << c.label;
        EXPECT_EQ(probe.call("writeCredential", "jelvor.device.v1", "x"), "error vault Windows credential write failed")
            << c.label;
        EXPECT_EQ(probe.call("deleteCredential", "jelvor.device.v1"), "error vault Windows credential deletion failed")
            << c.label;
        // Argument errors still come first.
        EXPECT_EQ(probe.call("readCredential", "bad"), "error invalid Invalid credential name") << c.label;
    }
}

// The session a call opened serves the calls that follow: they still see
// every change made meanwhile by others, a keyring locked meanwhile, and a
// daemon that was restarted under them.
TEST(SecretServiceVault, CallsOfOneProgramFollowTheKeyringAsItChanges)
{
    SecretServiceSession session;
    QString why;
    if (!session.start(&why))
        GTEST_SKIP() << "no Secret Service can be started here: " << why.toStdString();
    // Declared after the session, so it is destroyed first and its process ends while the bus is
    // still up.
    LineProbe program(session.address());
    // Starts a new process for each call, and so plays the other program that changes the keyring
    // meanwhile.
    const Probe other{session.address()};

    ASSERT_EQ(program.call("writeCredential", "jelvor.access.v1", "first"), "success null");
    EXPECT_EQ(program.call("readCredential", "jelvor.access.v1"), Probe::text("first"));

    EXPECT_EQ(other.call("writeCredential", "jelvor.access.v1", "second"), "success null");
    // A value remembered from the read before would still be "first" here.
    EXPECT_EQ(program.call("readCredential", "jelvor.access.v1"), Probe::text("second")) << "written by another program";
    EXPECT_EQ(other.call("deleteCredential", "jelvor.access.v1"), "success null");
    EXPECT_EQ(program.call("readCredential", "jelvor.access.v1"), "success null") << "deleted by another program";

    ASSERT_EQ(program.call("writeCredential", "jelvor.device.v1", "device"), "success null");
    // The running probe has already used the old daemon, so its next call must find the new one
    // without a restart of its own.
    ASSERT_TRUE(session.restartKeyring(&why)) << why.toStdString();
    EXPECT_EQ(program.call("readCredential", "jelvor.device.v1"), Probe::text("device")) << "after the daemon restarted";
    EXPECT_EQ(program.call("writeCredential", "jelvor.device.v1", "again"), "success null");
    // Read by a separate process, which shows that the write after the restart reached the
    // keyring.
    EXPECT_EQ(other.call("readCredential", "jelvor.device.v1"), Probe::text("again"));

    QString out;
    ASSERT_TRUE(session.gdbus({"call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                               "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
                               "['/org/freedesktop/secrets/collection/login']"},
                              &out))
        << out.toStdString();
    // The same process read this entry successfully before the lock, so neither an open session
    // nor a remembered value may hide the lock.
    EXPECT_EQ(program.call("readCredential", "jelvor.device.v1"), "error vault Windows credential store unavailable")
        << "locked meanwhile";
    EXPECT_EQ(program.call("writeCredential", "jelvor.device.v1", "x"), "error vault Windows credential write failed");
}
