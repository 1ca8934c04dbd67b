#pragma once

// A plain-text label that wraps at word boundaries and cuts its last line
// with an ellipsis when the text needs more lines than allowed. It never
// reads the text as rich text, so agent, file and user texts are safe in it,
// and it paints in a colour role, so it follows the theme by itself.
//
//   auto* title = new ElidedLabel(doc->title(), TextTheme::of().titleMedium.font());
//   title->setMaxLines(2);
//   title->setTint(ColorRole::muted);
//   title->setToolTipWhenElided(true);  // the whole text shows on hover once cut
//
// Contents margins are kept free around the text, in its size and its paint.

#include "ui/common/color_role.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <memory>

namespace quillory {

// The width a text takes unwrapped in a font: its widest line, as Qt's text
// layout shapes it.
double unwrappedWidth(const QString& text, const QFont& font);

class ElidedLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit ElidedLabel(QString text = {}, QWidget* parent = nullptr);
    ElidedLabel(QString text, const QFont& font, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // 0: as many lines as the text needs; 1: one line, cut at the end.
    void setMaxLines(int lines);
    int maxLines() const { return maxLines_; }
    void setTint(Tint tint);
    const Tint& tint() const { return tint_; }
    // Horizontal alignment of each line (left, centre, right).
    void setAlignment(Qt::Alignment alignment);
    // Line height as a multiple of the font size; 0: the font's own.
    void setLineHeight(double factor);
    // Whether assistive technology reads the text (on by default).
    void setAnnounced(bool announced);
    // While the text is cut, its whole text (as plain text) is the tooltip;
    // while it fits, there is none. Off by default.
    void setToolTipWhenElided(bool on);

    // True when the last paint had to cut the text.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines_ != 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Lines;
    // The lines at a text width, from the cache when laid out at it last.
    Lines layoutFor(int width) const;
    Lines linesAt(int width) const;
    double lineStep() const;
    void textChanged();
    void invalidateMetrics();
    void updateElidedToolTip();
    int textWidth(int width) const;

    QString text_;
    int maxLines_ = 0;
    Tint tint_ = ColorRole::text;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    double lineHeight_ = 0;
    bool announced_ = true;
    bool toolTipWhenElided_ = false;
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
    mutable QSize cachedHint_;
    // The lines last laid out and the text width they were laid out at: a
    // height asked for, the paint and the tooltip's check at one width
    // shape the text once.
    mutable std::shared_ptr<const Lines> cachedLines_;
    mutable int cachedLinesWidth_ = -1;
    mutable bool elided_ = false;
};

} // namespace quillory
