#pragma once

// A text of the log tab: the lines of its layout that are on screen shaped
// and painted, nothing else; selectable with the mouse, copied with the
// keyboard. A click that selects nothing is handed on (it opens the row).

#include "ui/common/color_role.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

class QTextLayout;

namespace quillory {

class LogTextLayout;

class LogText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    explicit LogText(QWidget* parent = nullptr);
    ~LogText() override;

    // The text as laid out by whoever measured it; broken again here only
    // when this widget's width differs.
    void setText(std::shared_ptr<LogTextLayout> layout);
    void setTint(ColorRole role);
    void setOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }

    QString text() const;
    bool hasSelectedText() const { return anchor_ != cursor_; }
    QString selectedText() const;
    void selectAll();
    // Lines shaped so far for painting and hit tests, at this width.
    int shapedLines() const { return int(shaped_.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QTextLayout& shaped(int line);
    // Breaks the text for the widget's width, and drops the shaped lines of
    // another width: the list may have broken the shared text for the new
    // width already, before this widget was resized.
    void breakLines();
    int positionAt(QPoint point);
    void select(int anchor, int cursor);

    std::shared_ptr<LogTextLayout> layout_;
    QHash<int, std::shared_ptr<QTextLayout>> shaped_;
    int shapedWidth_ = -1;
    ColorRole tint_ = ColorRole::text;
    std::function<void()> onClick_;
    int anchor_ = 0;
    int cursor_ = 0;
    bool selecting_ = false;
    bool wordSelected_ = false;
};

} // namespace quillory
