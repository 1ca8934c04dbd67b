// The application actions' dialogs, the export's save dialog, the window's
// right-click menu, the popup menu of a view without a root, a text field's
// own menu and the short notice.

#include "gallery.h"

#include "../tivex/src/interaction/tiv_context_menu.h"
#include "../tivex/src/interaction/tiv_popup_menu.h"
#include "../tivex/src/tivex.h"
#include "features/document/export/pdf_export.h"
#include "ui/app_actions/app_actions.h"
#include "ui/app_actions/confirm_delete_dialog.h"
#include "ui/app_actions/template_picker.h"
#include "ui/common/app_messenger.h"
#include "ui/common/icon_glyph.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace quillory::gallery {
namespace {

// Something to lie over: a few lines of text on the window colour, so the
// menu's translucency and the notice's contrast show.
QWidget* backdrop(const Json& spec, const QString& text)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("GalleryBackdrop"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 16);
    for (int i = 0; i < integer(spec, "lines", 8); ++i) {
        auto* line = new QLabel(text);
        line->setTextFormat(Qt::PlainText);
        layout->addWidget(line);
    }
    layout->addStretch();
    return content;
}

const Registrar templatePicker("TemplatePicker", [](const Json&, GalleryContext& context) -> QWidget* {
    return new TemplatePicker(context.l10n(), nullptr);
});

const Registrar confirmDelete("ConfirmDeleteDialog", [](const Json& spec, GalleryContext& context) -> QWidget* {
    const AppLocalizations& l10n = context.l10n();
    const bool chat = str(spec, "kind", QStringLiteral("document")) == u"chat";
    return new ConfirmDeleteDialog(l10n, l10n.confirmDeleteTitle(str(spec, "title", QStringLiteral("Parere"))),
                                   chat ? l10n.deleteChatBody() : l10n.deleteDocumentBody(), nullptr);
});

// The application frame's root with its own rows, opened at "at" ([x, y] in
// the root) once shown.
const Registrar windowMenu("WindowMenu", [](const Json& spec, GalleryContext& context) -> QWidget* {
    AppActions actions(context.container());
    auto* root = new tivex::Tivex(backdrop(spec, str(spec, "text", QStringLiteral("Testo della pagina sotto il menu"))),
                                  actions.shortcutMap(), actions.contextMenuItems());
    root->setObjectName(QStringLiteral("Tivex"));
    QPoint at(40, 30);
    if (auto it = spec.find("at"); it != spec.end() && it->is_array() && it->size() == 2)
        at = QPoint((*it)[0].get<int>(), (*it)[1].get<int>());
    // "hoverRow": the row (by index among the rows) under the pointer.
    const int hoverRow = integer(spec, "hoverRow", -1);
    QPointer<tivex::Tivex> guard(root);
    context.afterShow([guard, at, hoverRow] {
        if (!guard)
            return;
        guard->state().showContextMenu(guard->mapToGlobal(at), guard->state().contextMenuItems());
        if (hoverRow < 0 || !guard->menu())
            return;
        QList<QWidget*> rows;
        for (QWidget* w : guard->menu()->panel()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            rows << w;
        std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        if (hoverRow < rows.size()) {
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QApplication::sendEvent(rows[hoverRow], &enter);
        }
    });
    return root;
});

const Registrar popupMenu("RightClickPopup", [](const Json&, GalleryContext& context) -> QWidget* {
    AppActions actions(context.container());
    tivex::TivContextMenuItems rows = actions.contextMenuItems();
    rows << tivex::TivContextMenuItem{.label = QStringLiteral("Altro"), .icon = std::nullopt, .onTap = {},
                                      .type = tivex::TivContextMenuType::submenu, .enabled = true}
         << tivex::TivContextMenuItem{.label = QStringLiteral("Opzione"), .icon = std::nullopt, .onTap = {},
                                      .type = tivex::TivContextMenuType::checkbox, .enabled = true};
    auto* popup = new tivex::TivPopupMenu(rows);
    // Drawn in place, not as a window of its own.
    popup->setWindowFlags(Qt::Widget);
    popup->setFixedSize(popup->sizeHint());
    return popup;
});

// The export's save dialog as it opens, drawn in place: "file" is the
// suggested name. Qt's own texts speak the picture's language.
const Registrar saveDialog("SaveFileDialog", [](const Json& spec, GalleryContext&) -> QWidget* {
    QFileDialog* dialog = SystemSaveFileDialog().makeDialog(nullptr, str(spec, "file", QStringLiteral("Parere.pdf")));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Qt's own dialog, not the desktop's, so the picture is the same everywhere.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowFlags(Qt::Widget);
    return dialog;
});

// A text field's own edit menu, as a right click in it opens it, drawn in place.
const Registrar fieldMenu("TextFieldMenu", [](const Json& spec, GalleryContext&) -> QWidget* {
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("GalleryTextField"));
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit(str(spec, "text", QStringLiteral("Parere sul contratto di fornitura")), host);
    field->selectAll();
    layout->addWidget(field);
    QMenu* menu = field->createStandardContextMenu();
    menu->setParent(host);
    menu->setWindowFlags(Qt::Widget);
    menu->setFixedSize(menu->sizeHint());
    layout->addWidget(menu);
    return host;
});

const Registrar notice("Toast", [](const Json& spec, GalleryContext&) -> QWidget* {
    auto* host = backdrop(spec, QStringLiteral("Testo della pagina sotto l'avviso"));
    auto* messenger = new AppMessenger(host);
    const QString text = str(spec, "text", QStringLiteral("Creato «Parere»"));
    QPointer<AppMessenger> guard(messenger);
    messenger->showNotice(text);
    return host;
});

} // namespace
} // namespace quillory::gallery
