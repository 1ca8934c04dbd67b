# Installs a verified release archive of Quillory over the program folder.
#
# The application writes this script, starts it hidden and quits once the
# script has written the ready file. The script then waits for the
# application's process to end, checks the archive again, backs up the
# program folder, mirrors the new version over it (putting the backup back
# when that fails) and starts the program again.
#
# Nothing is written to the console: the application that reads this
# script's output is gone once it has quit, so every message goes to the log
# file, one line each: the time as Get-Date -Format o gives it, a blank,
# "installer: " and the message. Plain ASCII, for Windows PowerShell 5.

param(
    [Parameter(Mandatory = $true)][int]$AppPid,
    [Parameter(Mandatory = $true)][string]$Archive,
    [Parameter(Mandatory = $true)][string]$InstallDir,
    [Parameter(Mandatory = $true)][string]$Exe,
    [Parameter(Mandatory = $true)][string]$Work,
    [Parameter(Mandatory = $true)][string]$Log,
    [Parameter(Mandatory = $true)][string]$ExpectedSha256,
    [string]$ReadyFile = ''
)

$ErrorActionPreference = 'Stop'
# Progress bars are console output too.
$ProgressPreference = 'SilentlyContinue'
# A parent PowerShell 7 can pass module paths that Windows PowerShell 5
# cannot load; Expand-Archive must come from this installation's modules.
$env:PSModulePath = Join-Path $PSHOME 'Modules'

# Mirror, 5 retries 1 s apart, no file, folder, header, summary or progress output.
$RobocopyOptions = @('/MIR', '/R:5', '/W:1', '/NFL', '/NDL', '/NJH', '/NJS', '/NP')

$Utf8 = New-Object System.Text.UTF8Encoding($false)

function Write-Log([string]$Message) {
    $line = (Get-Date -Format o) + ' installer: ' + $Message + "`n"
    try { [System.IO.File]::AppendAllText($Log, $line, $Utf8) } catch { }
}

# Runs robocopy with its output discarded and gives its exit code. Native
# error output must not turn into terminating errors here.
function Invoke-Mirror([string]$From, [string]$To) {
    $saved = $ErrorActionPreference
    $ErrorActionPreference = 'Continue'
    try {
        & robocopy.exe $From $To @RobocopyOptions 2>&1 | Out-Null
        $code = $LASTEXITCODE
    } finally {
        $ErrorActionPreference = $saved
    }
    return $code
}

function Remove-Folder([string]$Path) {
    try { Remove-Item -LiteralPath $Path -Recurse -Force -ErrorAction SilentlyContinue } catch { }
}

$ignoreCase = [System.StringComparison]::OrdinalIgnoreCase

try {
    Write-Log ('waiting for the app (' + $AppPid + ') to quit')
    if ($ReadyFile) {
        [System.IO.File]::WriteAllText($ReadyFile, 'ready', $Utf8)
    }

    try { Wait-Process -Id $AppPid -Timeout 60 -ErrorAction Stop } catch { }
    if (Get-Process -Id $AppPid -ErrorAction SilentlyContinue) {
        Write-Log 'the app did not quit: nothing changed'
        exit 1
    }

    if ($ExpectedSha256 -notmatch '^[0-9a-f]{64}$') {
        throw 'archive integrity check failed'
    }
    try {
        $actual = (Get-FileHash -LiteralPath $Archive -Algorithm SHA256).Hash
    } catch {
        throw 'archive integrity check failed'
    }
    if (-not [string]::Equals($actual, $ExpectedSha256, $ignoreCase)) {
        throw 'archive integrity check failed'
    }

    $Work = [System.IO.Path]::GetFullPath($Work).TrimEnd('\')
    $InstallDir = [System.IO.Path]::GetFullPath($InstallDir).TrimEnd('\')
    if ($Work.Length -lt 10 -or $InstallDir.Length -lt 10 -or
        $Work.StartsWith($InstallDir + '\', $ignoreCase) -or
        $InstallDir.StartsWith($Work + '\', $ignoreCase) -or
        [string]::Equals($Work, $InstallDir, $ignoreCase)) {
        throw 'unsafe update paths'
    }

    $NewDir = [System.IO.Path]::GetFullPath((Join-Path $Work 'new'))
    $BackupDir = [System.IO.Path]::GetFullPath((Join-Path $Work 'backup'))
    foreach ($dir in @($NewDir, $BackupDir)) {
        if (-not $dir.StartsWith($Work + '\', $ignoreCase)) {
            throw 'unsafe cleanup path'
        }
    }

    Remove-Folder $NewDir
    Remove-Folder $BackupDir
    Expand-Archive -LiteralPath $Archive -DestinationPath $NewDir -Force

    if (-not (Test-Path -LiteralPath (Join-Path $NewDir $Exe) -PathType Leaf)) {
        throw ('the archive has no ' + $Exe)
    }

    $code = Invoke-Mirror $InstallDir $BackupDir
    if ($code -ge 8) {
        throw ('could not back up ' + $InstallDir + ' (robocopy ' + $code + ')')
    }

    $code = Invoke-Mirror $NewDir $InstallDir
    if ($code -ge 8) {
        $restored = Invoke-Mirror $BackupDir $InstallDir
        if ($restored -ge 8) {
            throw ('update AND rollback failed; recover from ' + $BackupDir)
        }
        throw ('could not copy the new version (robocopy ' + $code + '): the previous one is back')
    }

    # The backup stays until the next installation.
    Remove-Folder $NewDir
    Write-Log ('installed ' + $Archive + ' into ' + $InstallDir)
} catch {
    Write-Log ('failed: ' + $_.Exception.Message)
}

# The new version, or the previous one when anything failed.
try {
    Start-Process -FilePath (Join-Path $InstallDir $Exe) -WorkingDirectory $InstallDir
} catch {
    Write-Log ('could not start ' + (Join-Path $InstallDir $Exe) + ': ' + $_.Exception.Message)
}
