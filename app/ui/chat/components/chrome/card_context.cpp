/*
 * Lets a card reach the state container without being handed one: install stores its address as a
 * dynamic property of a host widget, and find climbs the parents to the nearest widget that has
 * it.
 */
#include "ui/chat/components/chrome/card_context.h"

#include "l10n/app_localizations.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace quillory {

namespace {

constexpr const char* scopeProperty = "quilloryCardScope";

} // namespace

const AppLocalizations& CardContext::texts() const
{
    return l10n ? *l10n : currentL10n();
}

ProviderContainer* CardContext::containerFrom(const QWidget* widget) const
{
    return container ? container : CardScope::find(widget);
}

void CardScope::install(QWidget* host, ProviderContainer& container)
{
    // Just the address is stored, so the container must outlive its use through this host.
    host->setProperty(scopeProperty, QVariant::fromValue(static_cast<void*>(&container)));
}

ProviderContainer* CardScope::find(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(scopeProperty);
        if (v.isValid())
            return static_cast<ProviderContainer*>(v.value<void*>());
    }
    return nullptr;
}

} // namespace quillory
