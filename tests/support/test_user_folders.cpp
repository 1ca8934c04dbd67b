#include "support/test_user_folders.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace quillory::testing {

namespace {

QString made(const QString& path)
{
    QDir().mkpath(path);
    return path;
}

} // namespace

TestUserFolders::TestUserFolders() : dir_(QDir::tempPath() + QStringLiteral("/quillory-test-home-XXXXXX"))
{
    if (!dir_.isValid()) {
        // Running on with the user's folders is not an option.
        std::fprintf(stderr, "cannot make a temporary home for the tests: %s\n", qPrintable(dir_.errorString()));
        std::abort();
    }
    const QString home = made(dir_.filePath(QStringLiteral("home")));
    qputenv("HOME", QFile::encodeName(home));
#ifdef Q_OS_WIN
    qputenv("USERPROFILE", QFile::encodeName(home));
    qputenv("APPDATA", QFile::encodeName(made(home + QStringLiteral("/AppData/Roaming"))));
    qputenv("LOCALAPPDATA", QFile::encodeName(made(home + QStringLiteral("/AppData/Local"))));
#else
    qunsetenv("USERPROFILE");
    qunsetenv("APPDATA");
#endif
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(made(home + QStringLiteral("/.config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(made(home + QStringLiteral("/.local/share"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(made(home + QStringLiteral("/.cache"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(made(home + QStringLiteral("/.local/state"))));
    // Without a runtime folder Qt warns and makes one of its own in /tmp,
    // shared between runs; a session's own is kept (its bus lives there).
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = made(dir_.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    for (const char* name : {"QUILLORY_DATA", "QUILLORY_URL", "QUILLORY_TOKEN"})
        qunsetenv(name);
}

QString TestUserFolders::home() const { return dir_.filePath(QStringLiteral("home")); }

} // namespace quillory::testing
