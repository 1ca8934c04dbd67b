/*
 * Keeps the list of registered plugin names and runs each new plugin's registration with the host
 * messenger.
 */
#include "engine/plugin_registry.h"

namespace quillory::engine {

PluginRegistry::PluginRegistry(std::shared_ptr<BinaryMessenger> hostMessenger) : messenger_(std::move(hostMessenger))
{
}

bool PluginRegistry::registerPlugin(const QString& name, const PluginRegistration& registration)
{
    // An empty or already known name is refused and its registration does not run.
    if (name.isEmpty() || names_.contains(name))
        return false;
    // Recorded first, so contains() is already true while the registration runs.
    names_.append(name);
    if (registration)
        registration(PluginRegistrar{name, messenger_});
    return true;
}

bool PluginRegistry::contains(const QString& name) const { return names_.contains(name); }

QStringList PluginRegistry::names() const { return names_; }

} // namespace quillory::engine
