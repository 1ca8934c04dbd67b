// The common controls and the view kit's small pieces.

#include "gallery.h"

#include "core/async/scheduler.h"
#include "features/document/data/doc_templates.h"
#include "features/document/model/doc_metadata.h"
#include "ui/common/doc_status_pill.h"
#include "ui/common/elapsed_time.h"
#include "ui/common/elided_label.h"
#include "ui/common/empty_state.h"
#include "ui/common/hover_builder.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/key_hint.h"
#include "ui/common/outlined_box.h"
#include "ui/common/panel_toolbar.h"
#include "ui/common/pill.h"
#include "ui/common/prompt_for_text.h"
#include "ui/common/skeleton.h"
#include "ui/common/spinner.h"
#include "ui/common/template_tile.h"
#include "ui/common/toggle_switch.h"
#include "ui/common/toolbar_button.h"
#include "ui/shortcuts/app_shortcut.h"

#include <QGridLayout>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillory::gallery {
namespace {

// Registers a set of named builders, each of which turns a JSON spec into a new widget. The
// Registrar constants are built during static initialization, so adding one is enough to add a
// name; nothing here calls them. A builder reads its keys with small readers and lets most missing
// keys fall back to a default, so a spec states just what differs. Builders that hold other
// widgets pass the nested specs to context.build, which lets specs nest. Callbacks given to the
// widgets are empty or change only the look, because the widgets are here to be drawn.
std::optional<AppShortcut> shortcutNamed(const QString& name)
{
    // A linear search by exact name. A name that matches nothing gives nullopt, so a misspelt
    // shortcut in a spec yields a control without one instead of an error.
    for (AppShortcut s : AppShortcut::values())
        if (s.name() == name)
            return s;
    return std::nullopt;
}

// Reads margins written as one number or as a pair of horizontal and vertical. QMargins takes
// left, top, right, bottom, so [12, 6] becomes 12, 6, 12, 6, and a plain 8 becomes 8 on all four
// sides. A missing key or another shape, such as an array of four, gives zero margins.
QMargins margins(const Json& spec, const char* key)
{
    auto it = spec.find(key);
    if (it == spec.end())
        return {};
    if (it->is_number())
        return QMargins(it->get<int>(), it->get<int>(), it->get<int>(), it->get<int>());
    if (it->is_array() && it->size() == 2)
        return QMargins((*it)[0].get<int>(), (*it)[1].get<int>(), (*it)[0].get<int>(), (*it)[1].get<int>());
    return {};
}

const Registrar toolbarButton("ToolbarButton", [](const Json& spec, GalleryContext&) -> QWidget* {
    std::optional<int> size;
    // An absent size stays nullopt rather than becoming a number, which leaves the choice of size
    // to the button.
    if (spec.contains("size"))
        size = integer(spec, "size");
    // With "action" false, onPressed is an empty std::function; otherwise it is a callable that
    // does nothing. The std::function is spelled out because a lambda and nullptr have no common
    // type for the conditional.
    return new ToolbarButton({.icon = glyph(spec, "icon", icons::plus),
                              .tooltip = str(spec, "tooltip"),
                              .shortcut = shortcutNamed(str(spec, "shortcut")),
                              .onPressed = flag(spec, "action", true) ? std::function<void()>([] {}) : nullptr,
                              .selected = flag(spec, "selected"),
                              .size = size});
});

const Registrar pill("Pill", [](const Json& spec, GalleryContext&) -> QWidget* {
    return new Pill({.label = str(spec, "label"),
                     .color = tint(spec, "color"),
                     .icon = glyph(spec, "icon"),
                     .busy = flag(spec, "busy"),
                     .outlined = flag(spec, "outlined")});
});

const Registrar docStatusPill("DocStatusPill", [](const Json& spec, GalleryContext& context) -> QWidget* {
    const auto status = parseDocumentStatus(str(spec, "status", QStringLiteral("draft")));
    // A missing status means draft, but a name that does not parse stops the build with a message,
    // so a typing error in a spec cannot pass for a real status.
    if (!status)
        throw std::runtime_error("no document status is named " + str(spec, "status").toStdString());
    return new DocStatusPill(*status, context.l10n());
});

const Registrar keyHint("KeyHint", [](const Json& spec, GalleryContext&) -> QWidget* {
    QString text = str(spec, "text");
    // A shortcut that is found wins over "text"; an unknown or missing one leaves the text as it
    // was read.
    if (auto s = shortcutNamed(str(spec, "shortcut")))
        text = s->keys();
    return new KeyHint(text);
});

const Registrar toggleSwitch("ToggleSwitch", [](const Json& spec, GalleryContext&) -> QWidget* {
    auto* toggle = new ToggleSwitch(QStringLiteral("ToggleSwitch"));
    toggle->setChecked(flag(spec, "checked"));
    return toggle;
});

const Registrar outlinedBox("OutlinedBox", [](const Json& spec, GalleryContext& context) -> QWidget* {
    auto* box = new OutlinedBox({.padding = margins(spec, "padding"),
                                 .radius = double(integer(spec, "radius", 8)),
                                 .fill = tint(spec, "fill"),
                                 .border = tint(spec, "border")});
    // The key is tested before it is read, because spec is const and operator[] could not add a
    // missing entry.
    if (spec.contains("child"))
        box->setChild(context.build(spec["child"]));
    return box;
});

const Registrar panelToolbar("PanelToolbar", [](const Json& spec, GalleryContext& context) -> QWidget* {
    auto* bar = new PanelToolbar(tint(spec, "background"));
    // Children go into the bar in spec order, and a missing or non-array "children" leaves it
    // empty. "Stretch" is handled here and never reaches context.build, since it is layout space
    // and not a widget: button, Stretch, button puts the second button at the far end.
    if (auto it = spec.find("children"); it != spec.end() && it->is_array())
        for (const Json& child : *it) {
            if (str(child, "builder") == u"Stretch")
                bar->addStretch();
            else
                bar->addWidget(context.build(child));
        }
    return bar;
});

const Registrar emptyState("EmptyState", [](const Json& spec, GalleryContext& context) -> QWidget* {
    QList<QWidget*> actions;
    // The actions are built before the EmptyState because its constructor takes them as a finished
    // list, which may be empty.
    if (auto it = spec.find("actions"); it != spec.end() && it->is_array())
        for (const Json& action : *it)
            actions << context.build(action);
    return new EmptyState(
        {.icon = glyph(spec, "icon"), .title = str(spec, "title"), .message = str(spec, "message"), .actions = actions});
});

const Registrar pushButton("PushButton", [](const Json& spec, GalleryContext&) -> QWidget* {
    auto* button = new QPushButton(str(spec, "text"));
    // A dynamic property can be matched by a style sheet selector. It is set before the button is
    // first shown, so the style need not be applied again, and it stays unset when the spec names
    // no kind.
    if (spec.contains("kind"))
        button->setProperty("buttonKind", str(spec, "kind"));
    return button;
});

// A row that shows its actions while hovered: what message and editor rows do.
const Registrar hoverRow("HoverRow", [](const Json& spec, GalleryContext&) -> QWidget* {
    auto* content = new OutlinedBox({.padding = QMargins(12, 6, 8, 6), .radius = 8});
    auto* inside = new QWidget;
    auto* row = new QHBoxLayout(inside);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new ElidedLabel(str(spec, "text"), TextTheme::of().bodyMedium.font());
    label->setMaxLines(1);
    auto* copy = new ToolbarButton({.icon = icons::copy, .tooltip = QStringLiteral("Copia"), .onPressed = [] {}, .size = 24});
    // The name lets other code find this button with findChild.
    copy->setObjectName(QStringLiteral("HoverRowCopy"));
    // Hidden actions keep their room: hovering never moves the row.
    QSizePolicy keep = copy->sizePolicy();
    // sizePolicy() returned a copy, so the changed policy has to be set back on the button to take
    // effect.
    keep.setRetainSizeWhenHidden(true);
    copy->setSizePolicy(keep);
    // The stretch factor gives the label the spare width and keeps the button at the right end.
    row->addWidget(label, 1);
    row->addWidget(copy);
    content->setChild(inside);
    // The props are a whole new struct on each call, so padding and radius are repeated with the
    // values used above; leaving them out would reset them at the first hover. Without hover the
    // fill is nullopt.
    auto* region = new HoverBuilder(content, [content, copy](bool hovered) {
        copy->setVisible(hovered);
        content->setProps({.padding = QMargins(12, 6, 8, 6), .radius = 8,
                           .fill = hovered ? std::optional<Tint>(ColorRole::hover) : std::nullopt});
    });
    // Puts the button in its unhovered state. A child hidden explicitly stays hidden when its
    // parent is shown, so the row does not open with the button visible.
    copy->setVisible(false);
    return region;
});

const Registrar skeleton("Skeleton", [](const Json& spec, GalleryContext&) -> QWidget* {
    std::optional<int> width;
    if (spec.contains("skeletonWidth"))
        width = integer(spec, "skeletonWidth");
    return new Skeleton(width, integer(spec, "skeletonHeight", 12), integer(spec, "radius", 4));
});

const Registrar templateTile("TemplateTile", [](const Json& spec, GalleryContext& context) -> QWidget* {
    const auto& templates = docTemplates();
    // A copy, so the overrides below change this tile alone and not the shared list. front() needs
    // the list to have at least one template.
    DocTemplate tpl = templates.front();
    // The index counts from zero, so 2 picks the third template. A negative number or a string is
    // not an unsigned number and leaves the first template in place.
    if (spec.contains("template") && spec["template"].is_number_unsigned())
        tpl = templates.at(spec["template"].get<std::size_t>());
    if (spec.contains("title"))
        tpl.title = str(spec, "title");
    if (spec.contains("description"))
        tpl.description = str(spec, "description");
    if (spec.contains("pages"))
        tpl.pageCount = integer(spec, "pages");
    return new TemplateTile(tpl, [] {}, context.l10n());
});

// Every built-in template as the library and the template picker list them.
const Registrar templateTiles("TemplateTiles", [](const Json&, GalleryContext& context) -> QWidget* {
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const DocTemplate& tpl : docTemplates())
        column->addWidget(new TemplateTile(tpl, [] {}, context.l10n()));
    return list;
});

// The prompt's dialog, drawn in the picture instead of as a window of its own.
const Registrar promptDialog("PromptDialog", [](const Json& spec, GalleryContext& context) -> QWidget* {
    PromptOptions options{.hint = str(spec, "hint"), .initial = str(spec, "initial")};
    // Assigned only when given, so that PromptOptions keeps its own default action otherwise.
    if (spec.contains("action"))
        options.action = str(spec, "action");
    auto* dialog = new PromptDialog(str(spec, "title"), options, context.l10n());
    // Replaces the window flags with those of a plain widget, so that the dialog can sit inside a
    // parent.
    dialog->setWindowFlags(Qt::Widget);
    // Has the background drawn from the style sheet, which a plain custom widget does not do by
    // itself.
    dialog->setAttribute(Qt::WA_StyledBackground);
    return dialog;
});

const Registrar elidedLabel("ElidedLabel", [](const Json& spec, GalleryContext&) -> QWidget* {
    // An unknown style name gives nullopt; the label then uses the default QFont and its line
    // height is left alone.
    const std::optional<TextStyle> style = textStyle(str(spec, "style", QStringLiteral("bodyMedium")));
    auto* label = new ElidedLabel(str(spec, "text"), style ? style->font() : QFont());
    label->setMaxLines(integer(spec, "maxLines", 0));
    label->setTint(tint(spec, "color").value_or(Tint(ColorRole::text)));
    if (style && style->lineHeight)
        label->setLineHeight(*style->lineHeight);
    if (str(spec, "align") == u"center")
        label->setAlignment(Qt::AlignHCenter);
    return label;
});

const Registrar elapsedTime("ElapsedTime", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ElapsedTime::Props props{.running = flag(spec, "running"), .seconds = integer(spec, "seconds")};
    // Turns an age into a start time: 90 seconds ago is now minus 90,000,000 microseconds. The
    // value is widened before the multiplication because 3,600 seconds, already 3.6 billion
    // microseconds, would overflow a 32-bit int. Without the key, start is not set.
    if (spec.contains("startedSecondsAgo"))
        props.start = DateTime::now().addMicros(-std::int64_t(integer(spec, "startedSecondsAgo")) * 1'000'000);
    if (auto style = textStyle(str(spec, "style", QStringLiteral("labelSmall"))))
        props.font = style->font();
    props.tint = tint(spec, "color").value_or(Tint(ColorRole::muted));
    return new ElapsedTime(props, nullptr, context.scheduler());
});

const Registrar spinner("Spinner", [](const Json& spec, GalleryContext&) -> QWidget* {
    return new Spinner(integer(spec, "size", 16), 2, tint(spec, "color").value_or(Tint(ColorRole::primary)));
});

const Registrar iconGlyph("IconGlyph", [](const Json& spec, GalleryContext&) -> QWidget* {
    return new IconGlyph(glyph(spec, "icon"), integer(spec, "size", 16), tint(spec, "color").value_or(Tint(ColorRole::muted)));
});

// Every glyph the screens name, with its number: a sheet to check the icon font by eye.
const Registrar iconSheet("IconSheet", [](const Json& spec, GalleryContext&) -> QWidget* {
    // The sheet follows this list in order, so a glyph is added by adding its number.
    const char32_t all[] = {
        57400, 57410, 57417, 57418, 57425, 57439, 57452, 57453, 57454, 57455, 57456, 57462, 57463, 57464, 57479,
        57502, 57522, 57529, 57530, 57542, 57545, 57547, 57548, 57551, 57559, 57590, 57593, 57600, 57602, 57606,
        57610, 57623, 57630, 57637, 57644, 57661, 57673, 57688, 57703, 57714, 57725, 57729, 57742, 57747, 57752,
        57778, 57782, 57783, 57849, 57854, 57874, 57894, 57913, 57927, 58000, 58016, 58017, 58018, 58019, 58036,
        58135, 58137, 58143, 58181, 58201, 58241, 58244, 58376, 58417, 58418, 58420, 58453, 58587};
    auto* sheet = new QWidget;
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    // Must not be zero, since the cell positions below divide by it.
    const int columns = integer(spec, "columns", 10);
    const int size = integer(spec, "size", 20);
    int i = 0;
    for (char32_t code : all) {
        auto* cell = new QWidget;
        auto* v = new QVBoxLayout(cell);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        v->addWidget(new IconGlyph(code, size, ColorRole::text), 0, Qt::AlignHCenter);
        // The code point is printed in decimal, as in the list above, so a wrong glyph can be
        // traced to its entry.
        auto* number = new ElidedLabel(QString::number(code), TextTheme::of().labelSmall.font());
        number->setTint(ColorRole::faint);
        number->setAlignment(Qt::AlignHCenter);
        number->setMaxLines(1);
        v->addWidget(number);
        // Fills the grid row by row: with 10 columns, index 13 lands in row 1, column 3, and the
        // 73 glyphs take eight rows, the last holding three.
        grid->addWidget(cell, i / columns, i % columns);
        ++i;
    }
    return sheet;
});

} // namespace
} // namespace quillory::gallery
