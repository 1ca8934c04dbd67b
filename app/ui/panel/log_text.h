#pragma once

// A text of the log tab: the lines of its layout that are on screen shaped
// and painted, nothing else; selectable with the mouse, copied with the
// keyboard. A click that selects nothing is handed on (it opens the row).

#include "ui/common/color_role.h"
#include "ui/common/selectable_text_view.h"

#include <QHash>

#include <functional>
#include <memory>

class QTextLayout;

namespace quillory {

class LogTextLayout;

class LogText : public SelectableTextView {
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
    // Lines shaped so far for painting and hit tests, at this width.
    int shapedLines() const { return int(shaped_.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool selectsText() const override { return layout_ != nullptr; }
    int positionAt(QPoint point) override;
    std::pair<int, int> wordAt(int position) override;
    QString textBetween(int from, int to) const override;
    int endPosition() const override;

private:
    QTextLayout& shaped(int line);
    // Breaks the text for the widget's width, and drops the shaped lines of
    // another width: the list may have broken the shared text for the new
    // width already, before this widget was resized.
    void breakLines();

    std::shared_ptr<LogTextLayout> layout_;
    QHash<int, std::shared_ptr<QTextLayout>> shaped_;
    int shapedWidth_ = -1;
    ColorRole tint_ = ColorRole::text;
    std::function<void()> onClick_;
};

} // namespace quillory
