#pragma once

// The scroll area of a view that stands its rows on a LazyColumn: it lays
// the rows out again when it is resized or shown (so that the first frame
// already shows them), tells a scroll of the user's from one of its own, and
// says when a layout pass is done.
//
//   void MyList::relayout() { layoutNow(); }
//   void MyList::userScrolled(int dx, int dy) { layoutNow(); }

#include <QAbstractScrollArea>

namespace quillory {

class LazyScrollArea : public QAbstractScrollArea {
    Q_OBJECT
public:
    using QAbstractScrollArea::QAbstractScrollArea;

signals:
    // After each layout pass.
    void laidOut();

protected:
    // Lays the rows out again at the view's size.
    virtual void relayout() = 0;
    // The user (or anything but setScroll) moved the scroll bar.
    virtual void userScrolled(int dx, int dy) = 0;
    // Moves the scroll bar without calling userScrolled.
    void setScroll(int value);
    // After a layout pass: the rows' height, the view's, and the position
    // the pass settled on, also without calling userScrolled.
    void setScrollRange(int contentHeight, int viewHeight, int value);

    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;

private:
    template<typename Change>
    void whileSettingScroll(Change&& change)
    {
        settingScroll_ = true;
        change();
        settingScroll_ = false;
    }

    bool settingScroll_ = false;
};

} // namespace quillory
