// Layout builders for composing pictures: rows and columns of parts, stretch,
// captions that name a state.

#include "gallery.h"

#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"

#include <QBoxLayout>

namespace quillory::gallery {
namespace {

// Shared by Row and Column: the direction decides where the children run, how they line up across
// it, and whether the box ends in a stretch.
QWidget* box(const Json& spec, GalleryContext& context, QBoxLayout::Direction direction)
{
    auto* widget = new QWidget;
    auto* layout = new QBoxLayout(direction, widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(integer(spec, "spacing", 12));
    const bool centred = str(spec, "align") == u"center";
    // Missing or non-array children give an empty box, not an error.
    if (auto it = spec.find("children"); it != spec.end() && it->is_array()) {
        for (const Json& child : *it) {
            if (str(child, "builder") == u"Stretch") {
                // "Stretch" is handled here and never reaches context.build. Parts have stretch 0,
                // so all stretches share the spare space equally: in a Row of A, Stretch, B the
                // default trailing stretch takes half of it, and B reaches the right edge only
                // with "stretch": false.
                layout->addStretch(1);
                continue;
            }
            QWidget* part = context.build(child);
            // Alignment works across the direction. By default a row's parts sit at the top at
            // their own height, while a column's parts carry no alignment and may fill the width.
            if (direction == QBoxLayout::LeftToRight)
                layout->addWidget(part, 0, centred ? Qt::AlignVCenter : Qt::AlignTop);
            else
                layout->addWidget(part, 0, centred ? Qt::AlignHCenter : Qt::Alignment());
        }
    }
    // Rows keep their parts together at the left, as screens do.
    if (flag(spec, "stretch", direction == QBoxLayout::LeftToRight))
        layout->addStretch(1);
    return widget;
}

const Registrar row("Row", [](const Json& spec, GalleryContext& context) {
    return box(spec, context, QBoxLayout::LeftToRight);
});

const Registrar column("Column", [](const Json& spec, GalleryContext& context) {
    return box(spec, context, QBoxLayout::TopToBottom);
});

// Children wrap onto further lines, "runSpacing" apart. There is no "Stretch" here: each child
// goes to context.build.
const Registrar flow("Flow", [](const Json& spec, GalleryContext& context) -> QWidget* {
    auto* widget = new QWidget;
    auto* layout = new FlowLayout(integer(spec, "spacing", 8), integer(spec, "runSpacing", 8), widget);
    if (auto it = spec.find("children"); it != spec.end() && it->is_array())
        for (const Json& child : *it)
            layout->addWidget(context.build(child));
    return widget;
});

// A caption under or beside a state: small muted text (or any style and colour).
const Registrar caption("Caption", [](const Json& spec, GalleryContext&) -> QWidget* {
    // A style name that gives no value falls back to the default QFont.
    const std::optional<TextStyle> style = textStyle(str(spec, "style", QStringLiteral("labelSmall")));
    auto* label = new ElidedLabel(str(spec, "text"), style ? style->font() : QFont());
    label->setTint(tint(spec, "color").value_or(Tint(ColorRole::faint)));
    label->setMaxLines(integer(spec, "maxLines", 0));
    return label;
});

} // namespace
} // namespace quillory::gallery
