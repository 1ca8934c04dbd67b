/*
 * Builds the shared service status and the default for the access gate's switch.
 */
#include "features/access/service_status_provider.h"

#include "features/access/desktop_credentials.h"
#include "l10n/l10n_provider.h"

namespace quillory {

const Provider<std::shared_ptr<ServiceStatus>> serviceStatusProvider([](Ref& ref) {
    const AccessTexts texts = AccessTexts::from(ref.watch(l10nProvider));
    auto status = std::make_shared<ServiceStatus>(texts, DesktopCredentials::instance());
    // The callback shares ownership, so the status stays alive until it has been disposed.
    ref.onDispose([status]() { status->dispose(); });
    status->start();
    return status;
});

const Provider<bool> desktopAccessEnabledProvider([](Ref&) { return false; });

} // namespace quillory
