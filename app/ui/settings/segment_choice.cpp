#include "ui/settings/segment_choice.h"

#include "ui/common/icon_glyph.h"
#include "ui/common/segment_button.h"

#include <QEvent>
#include <QHBoxLayout>

namespace quillory {

SegmentChoice::SegmentChoice(const QList<Option>& options, std::function<void(int)> choose, QWidget* parent)
    : QWidget(parent), choose_(std::move(choose))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < options.size(); ++i) {
        auto* segment = new SegmentButton(options[i].label, this);
        segment->setObjectName(QString::fromLatin1(options[i].name));
        segment->setIconSize(QSize(14, 14));
        connect(segment, &QPushButton::clicked, this, [this, i] {
            // A click unticks a ticked segment: the choice stays as it was.
            setCurrent(current_);
            if (i != current_ && choose_)
                choose_(i);
        });
        glyphs_.append(options[i].glyph);
        segments_.append(segment);
        row->addWidget(segment);
    }
    refreshIcons();
    setCurrent(0);
}

void SegmentChoice::setCurrent(int index)
{
    current_ = index;
    for (int i = 0; i < segments_.size(); ++i)
        segments_[i]->setChecked(i == index);
}

void SegmentChoice::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshIcons();
}

void SegmentChoice::refreshIcons()
{
    for (int i = 0; i < segments_.size(); ++i)
        segments_[i]->setIcon(glyphIcon(glyphs_[i]));
}

} // namespace quillory
