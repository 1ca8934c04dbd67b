#pragma once

// Shows one of its pages at a time; switching fades the old page out over
// the new one in a short animation. The new page is current (and takes
// input) at once: the fading picture lets every click through.
//
//   stack_->addPage(loading_); stack_->addPage(content_);
//   stack_->setCurrent(content_);            // fades
//   stack_->setCurrent(loading_, false);     // at once

#include <QPixmap>
#include <QWidget>

class QStackedLayout;
class QVariantAnimation;

namespace quillory {

class CrossFadeStack : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 180;

    explicit CrossFadeStack(QWidget* parent = nullptr);

    void addPage(QWidget* page);
    // The length of a fade (fadeMs unless set).
    void setFadeDuration(int ms);
    int fadeDuration() const;
    void setCurrent(QWidget* page, bool animate = true);
    QWidget* current() const;
    int count() const;
    bool isFading() const;

signals:
    void fadeFinished();

private:
    class Veil;
    QStackedLayout* stack_;
    Veil* veil_;
    QVariantAnimation* fade_;
};

} // namespace quillory
