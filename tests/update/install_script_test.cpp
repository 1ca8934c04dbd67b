// The install script cannot run here (no Windows PowerShell): these checks
// read it as text.

#include "qt_print.h"
#include "features/update/install_script.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace quillory {
namespace {

// QUILLORY_SOURCE_DIR must be a string literal, as it is joined to the path at compile time. A
// file that cannot be opened gives an empty array, which fails the comparison below because the
// carried script was already found non-empty.
QByteArray sourceScript()
{
    QFile file(QStringLiteral(QUILLORY_SOURCE_DIR "/app/features/update/install.ps1"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The comparison is byte for byte, so even a change of line endings between the source file and
// the carried copy fails.
TEST(InstallScript, TheProgramCarriesTheScriptOfTheSourceTreeInPlainAscii)
{
    const QByteArray script = installScript();
    ASSERT_FALSE(script.isEmpty());
    EXPECT_EQ(script, sourceScript());
    for (qsizetype i = 0; i < script.size(); ++i) {
        // Plain char may be signed: without the cast a byte such as 0xC3 could turn negative, and
        // the message would not show it as 195.
        const auto c = static_cast<unsigned char>(script[i]);
        ASSERT_TRUE(c == '\n' || c == '\r' || c == '\t' || (c >= 0x20 && c < 0x7f)) << "byte " << i << " is " << int(c);
    }
}

TEST(InstallScript, TakesTheNamedParametersInOrder)
{
    const QString script = QString::fromLatin1(installScript());
    // The lazy match ends at the first line that begins with a closing parenthesis, and the option
    // lets the dot run across line breaks. Parentheses within a parameter line therefore do not
    // end the block.
    const QRegularExpression block(QStringLiteral("param\\((.*?)\\n\\)"), QRegularExpression::DotMatchesEverythingOption);
    const QString params = block.match(script).captured(1);
    ASSERT_FALSE(params.isEmpty());
    QStringList names;
    // A name counts only directly after the closing bracket of a type or attribute: [int]$AppPid
    // yields AppPid, while a variable used inside a default value is not taken.
    const QRegularExpression variable(QStringLiteral("\\]\\$([A-Za-z0-9]+)"));
    for (auto it = variable.globalMatch(params); it.hasNext();)
        names.append(it.next().captured(1));
    // The whole list is compared, so an added, dropped or moved parameter fails.
    EXPECT_EQ(names, (QStringList{"AppPid", "Archive", "InstallDir", "Exe", "Work", "Log", "ExpectedSha256", "ReadyFile"}));
    EXPECT_TRUE(params.contains(QStringLiteral("[int]$AppPid")));
}

// Each text is looked for exactly as written, quotes included, so rewording a message in the
// script means changing it here too. Only presence is checked, not order, and each missing text is
// reported by itself.
TEST(InstallScript, LogsEveryMessageOfTheInstallationAndFailsWithTheDocumentedTexts)
{
    const QByteArray script = installScript();
    for (const char* text : {
             "$ErrorActionPreference = 'Stop'",
             "$env:PSModulePath = Join-Path $PSHOME 'Modules'",
             "@('/MIR', '/R:5', '/W:1', '/NFL', '/NDL', '/NJH', '/NJS', '/NP')",
             "(Get-Date -Format o) + ' installer: ' + $Message",
             "'waiting for the app (' + $AppPid + ') to quit'",
             "[System.IO.File]::WriteAllText($ReadyFile, 'ready'",
             "Wait-Process -Id $AppPid -Timeout 60",
             "'the app did not quit: nothing changed'",
             "exit 1",
             "'^[0-9a-f]{64}$'",
             "Get-FileHash -LiteralPath $Archive -Algorithm SHA256",
             "'archive integrity check failed'",
             "$Work.Length -lt 10 -or $InstallDir.Length -lt 10",
             "'unsafe update paths'",
             "'unsafe cleanup path'",
             "Expand-Archive -LiteralPath $Archive -DestinationPath $NewDir -Force",
             "('the archive has no ' + $Exe)",
             "('could not back up ' + $InstallDir + ' (robocopy ' + $code + ')')",
             "('update AND rollback failed; recover from ' + $BackupDir)",
             "('could not copy the new version (robocopy ' + $code + '): the previous one is back')",
             "('installed ' + $Archive + ' into ' + $InstallDir)",
             "('failed: ' + $_.Exception.Message)",
             "Start-Process -FilePath (Join-Path $InstallDir $Exe) -WorkingDirectory $InstallDir",
         })
        EXPECT_TRUE(script.contains(text)) << text;
}

TEST(InstallScript, WritesNothingToTheConsole)
{
    // The application that reads the console is gone once it has quit.
    const QString script = QString::fromLatin1(installScript());
    // PowerShell ignores the case of command names, so the search does too.
    for (const char* command : {"Write-Host", "Write-Output", "Write-Verbose", "Write-Warning", "Write-Error",
                                "Write-Information", "Write-Progress", "Out-Host", "Out-Default", "echo ", "[Console]"})
        EXPECT_FALSE(script.contains(QLatin1String(command), Qt::CaseInsensitive)) << command;
    EXPECT_TRUE(script.contains(QStringLiteral("$ProgressPreference = 'SilentlyContinue'")));
    // Every robocopy run goes through the one helper that discards its output.
    EXPECT_EQ(script.count(QStringLiteral("& robocopy.exe")), 1);
    // 2>&1 joins the error stream to the output, so Out-Null discards both.
    EXPECT_TRUE(script.contains(QStringLiteral("& robocopy.exe $From $To @RobocopyOptions 2>&1 | Out-Null")));
}

} // namespace
} // namespace quillory
