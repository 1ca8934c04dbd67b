#include "ui/chat/components/work/export_files.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "core/platform/file_launcher.h"
#include "core/state/app_exception.h"

#include <QFileInfo>

namespace quillory {

namespace {

class LocalExportFiles final : public ExportFiles {
public:
    std::optional<qint64> sizeOf(const QString& path) override
    {
        const QFileInfo info(path);
        if (!info.isFile())
            return std::nullopt;
        return info.size();
    }
    void open(const QString& path) override
    {
        spawn(openFile(path), [](std::exception_ptr e) { debugLine(QStringLiteral("open: ") + errorText(e)); });
    }
    void reveal(const QString& path) override
    {
        spawn(revealFile(path), [](std::exception_ptr e) { debugLine(QStringLiteral("reveal: ") + errorText(e)); });
    }
};

} // namespace

std::shared_ptr<ExportFiles> localExportFiles()
{
    static const auto files = std::make_shared<LocalExportFiles>();
    return files;
}

const Provider<std::shared_ptr<ExportFiles>> exportFilesProvider([](Ref&) { return localExportFiles(); });

} // namespace quillory
