#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace quillory {

// How a folder path is spelled: Windows joins with "\", everything else with "/".
enum class PathStyle { windows, posix };

PathStyle nativePathStyle();

// base + separator + child, as text: the folder names must come out exactly as
// the environment gave them (no cleaning, no conversion of separators).
QString joinPath(const QString& base, const QString& child, PathStyle style = nativePathStyle());

// The home folder: USERPROFILE when present, else HOME when present, else none.
std::optional<QString> userHome(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// The per-user application-data folder "Quillory", computed on every call.
// Windows: APPDATA\Quillory, else <home or ".">\AppData\Roaming\Quillory.
// Elsewhere: APPDATA/Quillory when APPDATA is present (tests set it), else the
// XDG configuration home (XDG_CONFIG_HOME when absolute, else <home or ".">/.config)
// followed by /Quillory.
QString appDataDir(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
QString appDataDirFor(const QProcessEnvironment& env, PathStyle style);

// The local store's root: QUILLORY_DATA when set and not empty, unchanged;
// otherwise the application-data folder followed by "data".
QString dataDir(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
QString dataDirFor(const QProcessEnvironment& env, PathStyle style);

} // namespace quillory
