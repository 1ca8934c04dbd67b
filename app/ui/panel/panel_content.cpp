/*
 * Builds the widget for a tab of the side panel, or the view for no tab, and gives the key that
 * tells whether a built view still serves. panelContentFor and panelContentKey have to agree: what
 * a view is given when built and does not follow by itself belongs in its key. So the log and
 * review keys hold the thread id, while the preview and library views get only the container and
 * have constant keys.
 */
#include "ui/panel/panel_content.h"

#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/app_actions/app_actions.h"
#include "ui/common/empty_state.h"
#include "ui/common/icons.h"
#include "ui/common/icon_glyph.h"
#include "ui/panel/library_tab.h"
#include "ui/panel/log_tab.h"
#include "ui/app_actions/panel_tab_specs.h"
#include "ui/panel/preview_tab.h"
#include "ui/panel/review_tab.h"
#include "ui/panel/source_tab.h"

#include <QPushButton>

namespace quillory {

namespace {

constexpr int kButtonIconSize = 15;

// The icon's colour is worked out here once, to suit the filled or plain button. The button is
// also the context of the connection, so the handler goes when the button does.
QPushButton* tabButton(PanelTabKind kind, const AppLocalizations& l10n, bool filled, std::function<void()> onClick)
{
    auto* button = new QPushButton(PanelTabKindUi::name(kind, l10n));
    button->setObjectName(QStringLiteral("panelOpen_") + panelTabKindName(kind));
    button->setProperty("buttonKind", filled ? QStringLiteral("filled") : QString());
    button->setIcon(glyphIcon(PanelTabKindUi::icon(kind), colorOf(filled ? ColorRole::onPrimary : ColorRole::text)));
    button->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, button, std::move(onClick));
    return button;
}

// The review and source views are built elsewhere; until they are here the
// tab shows what it is.
QWidget* standIn(PanelTabKind kind, const AppLocalizations& l10n, QWidget* parent)
{
    auto* view =
        new EmptyState({.icon = PanelTabKindUi::icon(kind), .title = PanelTabKindUi::name(kind, l10n)}, parent);
    view->setObjectName(QStringLiteral("panelStandIn"));
    return view;
}

} // namespace

// Makes a new view at each call; with a null parent the caller owns it.
QWidget* panelContentFor(ProviderContainer& container, const ChatThread& thread, const PanelTab& tab, QWidget* parent)
{
    const Ptr<AppLocalizations> l10n = container.read(l10nProvider);
    switch (tab.kind) {
    case PanelTabKind::preview: return new PreviewTab(container, parent);
    case PanelTabKind::log: return new LogTab(container, thread.id(), parent);
    case PanelTabKind::library: return new LibraryTab(container, parent);
    case PanelTabKind::source:
        // A tab without a document id passes an empty one on.
        return new SourceTab(container,
                             {thread.id(), tab.documentId.value_or(QString()), tab.sourcePage, tab.sourceQuote, tab.sourceId},
                             parent);
    case PanelTabKind::review: return new ReviewTab(container, thread.id(), parent);
    }
    // Reached only by a kind that has no case above. The switch has no default, so compilers can
    // warn when a new kind is added without one.
    return standIn(tab.kind, *l10n, parent);
}

QWidget* panelNoTab(ProviderContainer& container, const ChatThreadPtr& thread, QWidget* parent)
{
    const Ptr<AppLocalizations> l10n = container.read(l10nProvider);
    EmptyState* view = nullptr;
    if (!thread) {
        view = new EmptyState(
            {.icon = icons::panelRight, .title = l10n->panelNothingOpenTitle(), .message = l10n->panelNothingOpenMessage()},
            parent);
    } else {
        QList<QWidget*> actions;
        // The handlers outlive this call, so they hold a pointer to the container, which has to
        // outlive the view.
        ProviderContainer* c = &container;
        // The id is copied into the handler: the button opens the document the thread had when the
        // view was built. The key for no tab contains that id, so another document means another
        // view. A thread without a document gets the library button alone.
        if (const std::optional<QString> documentId = thread->documentId())
            actions.push_back(tabButton(PanelTabKind::preview, *l10n, true,
                                        [c, id = *documentId] { AppActions(*c).openTab(PanelTab::preview(id)); }));
        actions.push_back(tabButton(PanelTabKind::library, *l10n, false,
                                    [c] { AppActions(*c).openTab(PanelTab::ofKind(PanelTabKind::library)); }));
        view = new EmptyState({.icon = icons::panelRight,
                               .title = l10n->panelNoTabsTitle(),
                               .message = l10n->panelNoTabsMessage(),
                               .actions = actions},
                              parent);
    }
    view->setObjectName(QStringLiteral("panelNoTab"));
    return view;
}

// Threads and documents are told apart by their ids: thread t1 with document d7 and no tab gives
// "none|t1|d7", and without a document "none|t1|".
QString panelContentKey(const ChatThreadPtr& thread, const std::optional<PanelTab>& tab)
{
    if (!thread)
        return QStringLiteral("nothing");
    if (!tab)
        return QStringLiteral("none|") + thread->id() + QLatin1Char('|') + thread->documentId().value_or(QString());
    switch (tab->kind) {
    case PanelTabKind::preview: return QStringLiteral("preview");
    case PanelTabKind::library: return QStringLiteral("library");
    case PanelTabKind::log:
    case PanelTabKind::review: return panelTabKindName(tab->kind) + QLatin1Char('|') + thread->id();
    // The three texts go in with one call of arg, which fills the places in a single pass, so a
    // percent sign inside an id is not taken for a place.
    case PanelTabKind::source:
        // The page and the quote are left out: the source view follows them
        // itself, keeping the PDF it holds.
        return QStringLiteral("source|%1|%2|%3").arg(thread->id(), tab->documentId.value_or(QString()), tab->sourceId);
    }
    // Only a kind without a case gets here, and its key is empty.
    return {};
}

} // namespace quillory
