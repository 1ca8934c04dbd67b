#pragma once
// A private session bus with an unlocked GNOME Keyring on it, for tests that
// keep credentials in the Secret Service. The bus has no activatable
// services, so nothing starts behind the test's back; both daemons are ended
// (by their own pids) when the object goes.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quillory::testing {

class SecretServiceSession {
public:
    SecretServiceSession();
    ~SecretServiceSession();

    // Starts only the bus; false with the reason when it cannot start.
    bool startBus(QString* why);
    // Starts the bus and the keyring; false with the reason.
    bool start(QString* why);

    // Ends the keyring daemon and starts it again over the same stored
    // keyrings, as a user's session may; false with the reason.
    bool restartKeyring(QString* why);

    QByteArray address() const { return address_; }

    // Runs gdbus against the bus (for test set-up such as locking the keyring).
    bool gdbus(const QStringList& arguments, QString* output = nullptr);

private:
    QProcessEnvironment environment() const;
    bool startKeyring(QString* why);

    QTemporaryDir dir_;
    QProcess bus_;
    QProcess keyring_;
    QByteArray address_;
};

// Sets DBUS_SESSION_BUS_ADDRESS for the life of the object, then restores it.
class ScopedBusAddress {
public:
    explicit ScopedBusAddress(const QByteArray& address);
    ~ScopedBusAddress();

private:
    QByteArray previous_;
    bool had_;
};

} // namespace quillory::testing
