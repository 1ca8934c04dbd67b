/*
 * Shows one log entry in columns and computes the height it needs without a widget. `heightFor`
 * and `place` both take the message's width from `messageWidth`, so a row given its computed
 * height fits its content; a change to the spacing in one must be matched in the other. `setEntry`
 * replaces everything tied to the previous entry, which lets one row serve many. `setMetrics`
 * comes before it, since the texts are laid out with the metrics' font.
 */
#include "ui/panel/log_row.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/model_labels.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/time_texts.h"
#include "ui/panel/log_text.h"
#include "ui/panel/log_text_layout.h"

#include <QFontMetricsF>
#include <QPushButton>

#include <cmath>

namespace quillory {

namespace {

// Matches the entry's raw kind, not the label shown; an unknown kind is faint.
ColorRole kindColor(const QString& kind)
{
    if (kind == u"request")
        return ColorRole::warning;
    if (kind == u"tool")
        return ColorRole::primary;
    if (kind == u"result")
        return ColorRole::success;
    if (kind == u"error")
        return ColorRole::danger;
    return ColorRole::faint;
}

// Used for the measuring probe as well as for the rows, so the size in the metrics is that of the
// real button.
QPushButton* makeCopyButton(const AppLocalizations& l10n, QWidget* parent)
{
    auto* copy = new QPushButton(glyphIcon(icons::copy), l10n.logCopyDetails(), parent);
    copy->setObjectName(QStringLiteral("logCopyDetails"));
    copy->setProperty("buttonKind", QStringLiteral("text"));
    copy->setCursor(Qt::PointingHandCursor);
    return copy;
}

} // namespace

LogRow::Metrics LogRow::Metrics::of(const AppLocalizations& l10n)
{
    Metrics m;
    // The small monospace print: the kind labels fit their column.
    m.font = AppText::of().monoSmall.font();
    // Rounded up so the last digit is not cut: a width of 57.2 becomes 58.
    m.timeWidth = int(std::ceil(QFontMetricsF(m.font).horizontalAdvance(QStringLiteral("00:00:00"))));
    m.lineHeight = LogTextLayout::lineHeight(m.font);
    QPushButton* probe = makeCopyButton(l10n, nullptr);
    // The probe is never shown, so its style is applied explicitly before its size is read.
    probe->ensurePolished();
    m.copyButton = probe->sizeHint();
    delete probe;
    return m;
}

LogRow::LogRow(Ptr<AppLocalizations> l10n, QWidget* parent) : Tappable(parent), l10n_(std::move(l10n))
{
    setObjectName(QStringLiteral("logRow"));
    time_ = new LogText(this);
    time_->setObjectName(QStringLiteral("logTime"));
    time_->setTint(ColorRole::faint);
    kind_ = new LogText(this);
    kind_->setObjectName(QStringLiteral("logKind"));
    message_ = new LogText(this);
    message_->setObjectName(QStringLiteral("logMessage"));
    message_->setTint(ColorRole::text);
    chevron_ = new IconGlyph(icons::chevronRight, chevronSize, ColorRole::muted, this);
    copy_ = makeCopyButton(*l10n_, this);
    copy_->hide();
    QObject::connect(copy_, &QPushButton::clicked, this, [this] {
        // Calls a copy, so the function stays alive if the call leads back to `setEntry`, which
        // overwrites `onCopy_`.
        if (auto onCopy = onCopy_)
            onCopy();
    });
    // A click on the texts that selects nothing opens the row too.
    for (LogText* text : {time_, kind_, message_})
        text->setOnClick([this] { tap(); });
}

void LogRow::setMetrics(const Metrics& metrics)
{
    metrics_ = metrics;
    place();
}

void LogRow::setEntry(const AgentLogEntry& entry, std::shared_ptr<LogTextLayout> message, bool expanded,
                      std::function<void()> onToggle, std::function<void()> onCopy)
{
    onCopy_ = std::move(onCopy);
    hasData_ = entry.data.has_value();
    // Only an entry with data opens.
    setOnTap(hasData_ ? std::move(onToggle) : nullptr);
    expanded_ = expanded && hasData_;
    const QString time = clockSeconds(entry.time);
    // Opening or closing a row binds the same entry again; an unchanged text keeps its layout.
    if (time != time_->text())
        time_->setText(std::make_shared<LogTextLayout>(time, metrics_.font, false));
    // The kind labels are Italian whatever the interface language.
    const QString kind = ModelLabels(*l10n_).eventLabel(entry.kind);
    if (kind != kind_->text())
        kind_->setText(std::make_shared<LogTextLayout>(kind, metrics_.font, false));
    kind_->setTint(kindColor(entry.kind));
    // The row keeps its own share for `place`, taken before the next line moves `message` away.
    messageLayout_ = message;
    message_->setText(std::move(message));
    chevron_->setVisible(hasData_);
    chevron_->setGlyph(expanded_ ? icons::chevronDown : icons::chevronRight);
    copy_->setVisible(expanded_);
    setCursor(hasData_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Called directly because a new entry may leave the row's size, and so `resizeEvent`,
    // untouched while the message or chevron changes.
    place();
}

// With a width of 400 and a time width of 58, the message gets 400 - 24 - 58 - 10 - 78 - 6 = 224,
// or 211 beside a chevron. The gap is taken off even without data, and a very narrow row still
// gives 1.
int LogRow::messageWidth(const Metrics& m, bool hasData, int width)
{
    return std::max(1, width - 2 * sideMargin - m.timeWidth - timeGap - kindColumn - chevronGap -
                           (hasData ? chevronSize : 0));
}

// At a line height of 16, a closed row with one line is 3 + 16 + 3 = 22 high; opened, with a
// button 24 high, it is 22 + 2 + 24 = 48. `expanded` adds nothing without data.
int LogRow::heightFor(const Metrics& m, LogTextLayout& message, bool hasData, bool expanded, int width)
{
    const int text = message.layout(messageWidth(m, hasData, width));
    const int line = std::max({m.lineHeight, text, hasData ? chevronSize : 0});
    return verticalMargin + line + (expanded && hasData ? copyGap + m.copyButton.height() : 0) + verticalMargin;
}

void LogRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

// The copy button is placed up from the bottom edge, so it sits `copyGap` under the message when
// the row has the height from `heightFor`.
void LogRow::place()
{
    const int w = width();
    int x = sideMargin;
    const int top = verticalMargin;
    time_->setGeometry(x, top, metrics_.timeWidth, metrics_.lineHeight);
    x += metrics_.timeWidth + timeGap;
    kind_->setGeometry(x, top, kindColumn, metrics_.lineHeight);
    x += kindColumn;
    const int messageWide = messageWidth(metrics_, hasData_, w);
    // The list broke the message for this width already: this only reads it.
    const int messageHigh = messageLayout_ ? messageLayout_->layout(messageWide) : metrics_.lineHeight;
    message_->setGeometry(x, top, messageWide, std::max(1, messageHigh));
    // Centred on the first line, however many follow: with a line height of 16 it starts (16 - 13)
    // / 2 = 1 px below the top margin.
    chevron_->setGeometry(w - sideMargin - chevronSize, top + std::max(0, (metrics_.lineHeight - chevronSize) / 2),
                          chevronSize, chevronSize);
    // Under the message, past the time and the kind.
    copy_->setGeometry(sideMargin + metrics_.timeWidth + timeGap + kindColumn - 8, height() - verticalMargin - metrics_.copyButton.height(),
                       metrics_.copyButton.width(), metrics_.copyButton.height());
}

QString LogRow::message() const { return message_->text(); }
// The label as shown, not the entry's raw kind.
QString LogRow::kindLabel() const { return kind_->text(); }
QString LogRow::timeText() const { return time_->text(); }

} // namespace quillory
