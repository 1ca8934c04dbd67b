// The sign-in form and its dialog, the service banner and its details, the
// sidebar, the settings screen and the whole shell over the sample workspace.

#include "gallery.h"

#include "features/workspace/ui_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "ui/access/access_dialog.h"
#include "ui/access/access_form.h"
#include "ui/access/service_banner.h"
#include "ui/settings/settings_view.h"
#include "ui/app_actions/app_actions.h"
#include "ui/pdf/pdf_page_view.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/panel_overlay.h"
#include "ui/shell/sidebar_drawer.h"
#include "ui/shell/slide.h"
#include "ui/sidebar/app_sidebar.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>

namespace quillory::gallery {
namespace {

// "key": the text in the field; "notice": the box ticked; "initialError":
// the gate's error; "submit": the form checks what it holds (a malformed key
// shows its error without asking anyone).
const Registrar accessForm("AccessForm", [](const Json& spec, GalleryContext& context) -> QWidget* {
    AccessForm::Props props;
    if (spec.contains("initialError"))
        props.initialError = str(spec, "initialError");
    auto* form = new AccessForm(context.container(), props);
    form->setFixedWidth(integer(spec, "formWidth", 480));
    form->keyField()->setText(str(spec, "key"));
    form->noticeBox()->setChecked(flag(spec, "notice"));
    if (flag(spec, "showKey"))
        form->visibilityAction()->trigger();
    if (flag(spec, "submit"))
        form->submit();
    return form;
});

// The form's keys "key", "notice" and "submit" as for AccessForm: a
// malformed key submitted shows the dialog grown for its error.
const Registrar accessDialog("AccessDialog", [](const Json& spec, GalleryContext& context) -> QWidget* {
    auto* dialog = new AccessDialog(context.container(), nullptr);
    AccessForm* form = dialog->form();
    form->keyField()->setText(str(spec, "key"));
    form->noticeBox()->setChecked(flag(spec, "notice"));
    if (flag(spec, "submit"))
        form->submit();
    return dialog;
});

// "kind": "unreachable" or "maintenance"; "message": the service's text; "checking".
const Registrar serviceBanner("ServiceBanner", [](const Json& spec, GalleryContext& context) -> QWidget* {
    const AppLocalizations& l10n = context.l10n();
    auto* banner = new ServiceBanner(context.l10nPtr());
    const bool unreachable = str(spec, "kind", QStringLiteral("unreachable")) == u"unreachable";
    const QString message = str(spec, "message");
    banner->presentTexts(
        unreachable ? ServiceBanner::Texts{ServiceBanner::Kind::unreachable, l10n.serviceUnavailableTitle(),
                                           l10n.serviceUnavailableText()}
                    : ServiceBanner::Texts{ServiceBanner::Kind::maintenance, l10n.serviceMaintenance(),
                                           message.isEmpty() ? l10n.maintenanceDefaultText() : message},
        flag(spec, "checking"));
    return banner;
});

const Registrar serviceDetails("ServiceDetailsDialog", [](const Json& spec, GalleryContext& context) -> QWidget* {
    const AppLocalizations& l10n = context.l10n();
    const bool unreachable = str(spec, "kind", QStringLiteral("unreachable")) == u"unreachable";
    return new ServiceDetailsDialog(unreachable ? l10n.serviceUnavailableTitle() : l10n.serviceMaintenance(),
                                    unreachable ? l10n.serviceUnavailableText() : l10n.maintenanceDefaultText(), l10n);
});

// "filter": the chat filter shown with this text; "settings": the settings section.
const Registrar sidebar("AppSidebar", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& container = context.container();
    if (flag(spec, "settings"))
        container.notifier(uiProvider)->show(AppSection::settings);
    // "emptyProject": the name of one more project, without chats.
    if (spec.contains("emptyProject"))
        container.notifier(workspaceProvider)->createProject(str(spec, "emptyProject"));
    auto* view = new AppSidebar(container);
    if (spec.contains("filter")) {
        view->toggleFilter();
        view->filterField()->setText(str(spec, "filter"));
    }
    return view;
});

const Registrar settings("SettingsView", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& container = context.container();
    if (flag(spec, "sidebarClosed"))
        container.notifier(uiProvider)->toggleSidebar();
    auto* view = new SettingsView(container);
    // "scrollTo": the section (by index) at the top.
    const int section = integer(spec, "scrollTo", -1);
    if (section >= 0) {
        QPointer<SettingsView> guard(view);
        context.afterShow([guard, section] {
            if (guard && section < guard->sections().size())
                guard->scrollArea()->ensureWidgetVisible(guard->sections()[section], 0, 0);
            if (guard && section < guard->sections().size())
                guard->scrollArea()->verticalScrollBar()->setValue(guard->sections()[section]->y());
        });
    }
    return view;
});

// "section": "settings"; "newChat": the new-chat view; "sidebarClosed", "panelClosed".
const Registrar shell("AppShell", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& container = context.container();
    auto ui = container.notifier(uiProvider);
    if (str(spec, "section") == u"settings")
        ui->show(AppSection::settings);
    if (flag(spec, "newChat"))
        ui->newChat();
    if (flag(spec, "sidebarClosed"))
        ui->toggleSidebar();
    if (flag(spec, "panelClosed"))
        ui->togglePanel();
    auto* shell = new AppShell(container);
    // "sidebarDrawer": in a window too narrow for the sidebar's column, the
    // sidebar asked for over the main area, once the shell stands at its
    // width, and all in.
    if (flag(spec, "sidebarDrawer")) {
        QPointer<AppShell> shown(shell);
        context.afterShow([shown, &container] {
            QDeadlineTimer deadline(5000);
            while (shown && !shown->isLoaded() && !deadline.hasExpired())
                QTest::qWait(10);
            container.notifier(uiProvider)->toggleSidebar();
            while (shown && shown->sidebarDrawer() && shown->sidebarDrawer()->slide()->isSliding() && !deadline.hasExpired())
                QTest::qWait(10);
            QTest::qWait(20);
        });
    }
    // "panelOverlay": where the panel has no room beside the chat, the
    // document's preview asked for over it, all in and its pages drawn.
    if (flag(spec, "panelOverlay")) {
        QPointer<AppShell> shown(shell);
        context.afterShow([shown, &container] {
            QDeadlineTimer deadline(10000);
            while (shown && !shown->isLoaded() && !deadline.hasExpired())
                QTest::qWait(10);
            AppActions(container).setMode(EditorMode::preview);
            auto standing = [&] {
                PanelOverlay* overlay = shown ? shown->panelOverlay() : nullptr;
                if (!overlay || !overlay->isOpen() || overlay->slide()->isSliding() || !overlay->panel())
                    return false;
                const QList<PdfPageView*> views = overlay->panel()->findChildren<PdfPageView*>();
                return !views.isEmpty() && views.front()->isSettled();
            };
            while (shown && !standing() && !deadline.hasExpired())
                QTest::qWait(10);
            // No focus ring: the picture shows the panel as a pointer opened it.
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            QTest::qWait(50);
        });
    }
    return shell;
});

} // namespace
} // namespace quillory::gallery
