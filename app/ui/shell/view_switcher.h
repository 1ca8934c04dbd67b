#pragma once

// The main area's switcher: one view at a time under a key; a new key makes
// a fresh view and cross-fades to it over 160 ms, the new view fading in on
// an ease-out curve while the old one fades out linearly. The same key keeps
// the view it has.

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace quillory {

class ViewSwitcher : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 160;

    explicit ViewSwitcher(QWidget* parent = nullptr);

    // Shows the view of the key: the current one when the key is the same,
    // else the one `build` makes with the switcher as its parent (the old
    // view goes).
    void present(const QString& key, const std::function<QWidget*(QWidget* parent)>& build);

    const QString& key() const { return key_; }
    QWidget* current() const { return current_; }
    bool isFading() const;
    // Opacities while fading: of the view coming in and of the one going out.
    double incomingOpacity() const;
    double outgoingOpacity() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Veil;

    QString key_;
    QWidget* current_ = nullptr;
    Veil* veil_;
    QVariantAnimation* fade_;
};

} // namespace quillory
