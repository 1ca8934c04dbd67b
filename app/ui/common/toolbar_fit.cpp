#include "ui/common/toolbar_fit.h"

#include "ui/common/plain_text.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace quillory {

ToolbarFit::ToolbarFit(QWidget* bar, QWidget* flexible, int flexibleMin, QList<QList<QAbstractButton*>> stages)
    : QObject(bar), bar_(bar), flexible_(flexible), flexibleMin_(flexibleMin)
{
    for (const QList<QAbstractButton*>& stage : stages) {
        QList<Button> buttons;
        for (QAbstractButton* button : stage)
            buttons.push_back({.button = button, .label = button->text(), .toolTip = button->toolTip()});
        stages_.push_back(buttons);
    }
    bar->installEventFilter(this);
}

ToolbarFit::~ToolbarFit() = default;

bool ToolbarFit::eventFilter(QObject* watched, QEvent* event)
{
    // A new width, or a part of the row that changed its size (a longer
    // title, another count).
    if (watched == bar_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        refit();
    return QObject::eventFilter(watched, event);
}

bool ToolbarFit::setCompact(Button& b, bool compact)
{
    if (!b.button)
        return false;
    const QString tip = compact && b.toolTip.isEmpty() ? plainToolTip(b.label) : b.toolTip;
    if (b.button->toolTip() != tip)
        b.button->setToolTip(tip);
    if (compact)
        b.button->setAccessibleName(b.label);
    const QString text = compact ? QString() : b.label;
    if (b.button->text() == text)
        return false;
    b.button->setText(text);
    // The boxes between the button and the bar learn its new size now, so
    // that the bar lays the row out once, with the new size.
    for (QWidget* w = b.button->parentWidget(); w && w != bar_; w = w->parentWidget())
        if (w->layout())
            w->layout()->activate();
    return true;
}

void ToolbarFit::measure()
{
    // Each button's width in both forms, measured once; its form is put back.
    for (QList<Button>& stage : stages_)
        for (Button& b : stage) {
            if (!b.button)
                continue;
            const QString shown = b.button->text();
            b.button->setText(b.label);
            b.fullWidth = b.button->sizeHint().width();
            b.button->setText(QString());
            b.compactWidth = b.button->sizeHint().width();
            b.button->setText(shown);
        }
    measured_ = true;
}

void ToolbarFit::refit()
{
    if (fitting_ || !bar_ || !flexible_ || !bar_->layout())
        return;
    fitting_ = true;
    if (!measured_)
        measure();
    QLayout* row = bar_->layout();
    const int flexibleIndex = row->indexOf(flexible_);
    const int flexibleHint = flexibleIndex >= 0 ? row->itemAt(flexibleIndex)->sizeHint().width() : 0;
    // What the rest of the row takes, buttons aside.
    int others = row->sizeHint().width() - flexibleHint;
    for (const QList<Button>& stage : stages_)
        for (const Button& b : stage)
            if (b.button)
                others -= b.button->sizeHint().width();
    auto widthWith = [&](int compactStages) {
        int total = others + flexibleMin_;
        for (int i = 0; i < stages_.size(); ++i)
            for (const Button& b : stages_[i])
                if (b.button)
                    total += i < compactStages ? b.compactWidth : b.fullWidth;
        return total;
    };
    int wanted = 0;
    while (wanted < stages_.size() && widthWith(wanted) > bar_->width())
        ++wanted;
    compact_ = wanted;
    bool changed = false;
    for (int i = 0; i < stages_.size(); ++i)
        for (Button& b : stages_[i])
            changed = setCompact(b, i < compact_) || changed;
    // Each form's width as it is now, for the next decision.
    for (int i = 0; i < stages_.size(); ++i)
        for (Button& b : stages_[i])
            if (b.button)
                (i < compact_ ? b.compactWidth : b.fullWidth) = b.button->sizeHint().width();
    if (changed)
        row->invalidate();
    fitting_ = false;
}

} // namespace quillory
