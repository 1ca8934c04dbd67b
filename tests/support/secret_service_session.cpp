#include "support/secret_service_session.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace quillory::testing {

SecretServiceSession::SecretServiceSession() = default;

SecretServiceSession::~SecretServiceSession()
{
    for (QProcess* p : {&keyring_, &bus_}) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

QProcessEnvironment SecretServiceSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address_));
    env.insert("XDG_DATA_HOME", dir_.filePath("data"));
    env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    env.insert("XDG_CACHE_HOME", dir_.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", dir_.filePath("run"));
    env.insert("HOME", dir_.filePath("home"));
    env.remove("DISPLAY");
    return env;
}

bool SecretServiceSession::startBus(QString* why)
{
    if (!dir_.isValid()) {
        *why = "no temporary folder";
        return false;
    }
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) {
        *why = "dbus-daemon is not installed";
        return false;
    }
    for (const char* sub : {"data", "config", "cache", "run", "home"})
        QDir(dir_.path()).mkpath(sub);
    QFile::setPermissions(dir_.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString config = dir_.filePath("bus.conf");
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                              "<busconfig><type>session</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                   .arg(dir_.filePath("bus"))
                   .toUtf8());
    file.close();

    bus_.start("dbus-daemon", {"--nofork", "--print-address", "--config-file=" + config});
    if (!bus_.waitForStarted(5000)) {
        *why = "dbus-daemon did not start: " + bus_.errorString();
        return false;
    }
    while (!bus_.canReadLine()) {
        if (!bus_.waitForReadyRead(10000)) {
            *why = "dbus-daemon printed no address: " + QString::fromUtf8(bus_.readAllStandardError());
            return false;
        }
    }
    address_ = bus_.readLine().trimmed();
    return !address_.isEmpty();
}

bool SecretServiceSession::start(QString* why)
{
    if (!startBus(why))
        return false;
    return startKeyring(why);
}

bool SecretServiceSession::restartKeyring(QString* why)
{
    keyring_.kill();
    keyring_.waitForFinished(5000);
    return startKeyring(why);
}

bool SecretServiceSession::startKeyring(QString* why)
{
    if (QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty()) {
        *why = "gnome-keyring-daemon is not installed";
        return false;
    }
    keyring_.setProcessEnvironment(environment());
    keyring_.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
    if (!keyring_.waitForStarted(5000)) {
        *why = "gnome-keyring-daemon did not start: " + keyring_.errorString();
        return false;
    }
    // The password goes out now: without an event loop turning, a buffered
    // write would wait forever and the daemon with it.
    keyring_.write("test-keyring-password");
    keyring_.waitForBytesWritten(5000);
    keyring_.closeWriteChannel();
    QString output;
    if (!gdbus({"wait", "--session", "--timeout", "20", "org.freedesktop.secrets"}, &output)) {
        *why = "the keyring never appeared on the bus: " + output + " / keyring " +
               (keyring_.state() == QProcess::Running ? QStringLiteral("running")
                                                       : QStringLiteral("ended with %1").arg(keyring_.exitCode())) +
               ": " + QString::fromUtf8(keyring_.readAllStandardOutput() + keyring_.readAllStandardError());
        return false;
    }
    return true;
}

bool SecretServiceSession::gdbus(const QStringList& arguments, QString* output)
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("gdbus", arguments);
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return ok;
}

ScopedBusAddress::ScopedBusAddress(const QByteArray& address)
    : previous_(qgetenv("DBUS_SESSION_BUS_ADDRESS")), had_(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

ScopedBusAddress::~ScopedBusAddress()
{
    if (had_)
        qputenv("DBUS_SESSION_BUS_ADDRESS", previous_);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace quillory::testing
