/*
 * Gathers what the updater needs on this computer into one UpdateEnvironment and offers it through
 * a provider. The compiled-in build text passes through parseBuild before it becomes a
 * RunningVersion, so a missing or malformed build gives no version at all. The version is read
 * only when readVersion is called, while the source, installer, folder and log are set up at once.
 */
#include "features/update/update_environment.h"

#include "core/platform/user_folders.h"

#include <QDir>

#include <limits>

namespace quillory {

namespace {

// The build number of the runner's version resource ("version+build"); only
// a Windows program has one.
std::optional<QString> packageBuild()
{
#ifdef Q_OS_WIN
    return QStringLiteral(QUILLORY_BUILD_NUMBER);
#else
    return std::nullopt;
#endif
}

Task<std::optional<RunningVersion>> readPackageVersion()
{
    const std::optional<QString> buildText = packageBuild();
    if (!buildText)
        co_return std::nullopt;
    const std::optional<std::int64_t> build = UpdateEnvironment::parseBuild(*buildText);
    if (!build)
        co_return std::nullopt;
    co_return RunningVersion{*build, QStringLiteral(QUILLORY_VERSION)};
}

} // namespace

std::optional<std::int64_t> UpdateEnvironment::parseBuild(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const QChar c : text) {
        // One character outside ASCII 0 to 9, such as a sign or a blank, refuses the whole text.
        // Leading zeros pass: "007" gives 7.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // Tested before multiplying, because signed overflow is undefined. With value
        // 922337203685477580, digit 7 just fits the maximum 9223372036854775807, while digit 8
        // lowers the bound to 922337203685477579 and is refused.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

Ptr<UpdateEnvironment> UpdateEnvironment::forThisComputer(const QProcessEnvironment& env)
{
    auto environment = std::make_shared<UpdateEnvironment>();
    environment->source = std::make_shared<UpdateSource>(UpdateSourceOptions::forThisComputer());
    environment->installer = Installer::forThisComputer();
    environment->readVersion = [] { return readPackageVersion(); };
    environment->updatesDir = QDir(appDataDir(env)).filePath(QStringLiteral("updates"));
    environment->log = DiagnosticLog::open(QStringLiteral("update.log"), env);
    return environment;
}

const Provider<Ptr<UpdateEnvironment>> updateEnvironmentProvider([](Ref& ref) {
    Ptr<UpdateEnvironment> environment = UpdateEnvironment::forThisComputer();
    std::shared_ptr<UpdateSource> source = environment->source;
    // The callback holds its own shared pointer, so the source still exists when disposal closes
    // it.
    ref.onDispose([source] {
        if (source)
            source->close();
    });
    return environment;
});

} // namespace quillory
