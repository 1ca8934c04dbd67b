#pragma once
// The native plug-ins registered with the engine, by name. On Qt the plug-ins'
// work is done by Qt itself (drag and drop, file dialogs, Qt Pdf, the desktop
// services), so a registration records that the host offers the plug-in and
// runs its optional set-up once.

#include "engine/binary_messenger.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quillory::engine {

namespace plugin_names {
inline constexpr const char* fileDrop = "FileDropPlugin";
inline constexpr const char* fileDialog = "FileDialogPlugin";
inline constexpr const char* pdfRaster = "PdfRasterPlugin";
inline constexpr const char* pdfView = "PdfViewPlugin";
inline constexpr const char* linkLauncher = "LinkLauncherPlugin";
} // namespace plugin_names

// What a plug-in's registration function gets: its name and the host's end of
// the messenger, for plug-ins that talk over channels.
struct PluginRegistrar {
    QString name;
    std::shared_ptr<BinaryMessenger> messenger;
};

using PluginRegistration = std::function<void(const PluginRegistrar& registrar)>;

class PluginRegistry {
public:
    explicit PluginRegistry(std::shared_ptr<BinaryMessenger> hostMessenger);

    // Registers a plug-in once; a second registration of the same name is
    // ignored and returns false.
    bool registerPlugin(const QString& name, const PluginRegistration& registration = {});
    bool contains(const QString& name) const;
    // Names in the order of registration.
    QStringList names() const;

private:
    std::shared_ptr<BinaryMessenger> messenger_;
    QStringList names_;
};

} // namespace quillory::engine
