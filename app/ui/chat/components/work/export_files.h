#pragma once

// What the export card asks of the file system and the desktop, behind a
// small port so that tests can count and fake it: the size of a file (none
// when it does not exist), opening it and showing it in the file explorer.
// By default the local file system and the platform's launcher.

#include "core/state/providers.h"

#include <QString>

#include <memory>
#include <optional>

namespace quillory {

class ExportFiles {
public:
    virtual ~ExportFiles() = default;
    // The file's size in bytes, or none when no such file exists.
    virtual std::optional<qint64> sizeOf(const QString& path) = 0;
    virtual void open(const QString& path) = 0;
    virtual void reveal(const QString& path) = 0;
};

extern const Provider<std::shared_ptr<ExportFiles>> exportFilesProvider;

// The files the card uses when it is shown without a container.
std::shared_ptr<ExportFiles> localExportFiles();

} // namespace quillory
