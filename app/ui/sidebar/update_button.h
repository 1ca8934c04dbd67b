#pragma once

// The sidebar's update entry: nothing while no update is offered; otherwise
// one row that tells the stage of the update, fills with the download's
// progress, and opens the update dialog while the update can be installed
// or needs attention.
//
//   auto* entry = new UpdateButton(container);   // reading it starts the updater
//   column->addWidget(entry);                    // hidden (no room) until offered

#include "core/state/state.h"
#include "features/update/update_state.h"
#include "ui/common/tappable.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QVariantAnimation;

namespace quillory {

class AppLocalizations;
class ThemeWatch;

class UpdateButton : public Tappable {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    static constexpr int rowHeight = 36;
    static constexpr int radius = 8;
    static constexpr int iconSize = 15;
    static constexpr int colorChangeMs = 200;

    // The code points of the entry's glyphs, by phase.
    static constexpr char32_t downloadingIcon = 58453;
    static constexpr char32_t readyIcon = 57464;
    static constexpr char32_t installingIcon = 57673;
    static constexpr char32_t blockedIcon = 57747;

    // What the entry shows for a state.
    struct Look {
        bool shown = false;
        char32_t icon = 0;
        QString label;
        QString tooltip;
        bool tappable = false;
        // Error colours (blocked) instead of the primary ones.
        bool error = false;
        // The share of the width the progress band covers, 0 to 1; none
        // outside the download.
        std::optional<double> band;
    };
    static Look lookOf(const UpdateState& state, const AppLocalizations& l10n);
    // progress x 100, to the nearest whole number (halves away from zero).
    static int percentOf(double progress);

    explicit UpdateButton(ProviderContainer& container, QWidget* parent = nullptr);
    ~UpdateButton() override;

    const Look& look() const { return look_; }
    QString text() const { return look_.label; }
    // The background as painted now (while the colour changes, in between).
    QColor background() const;
    QColor foreground() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void present(const Ptr<UpdateState>& state);
    void openDialog();
    QColor backgroundOf(const Look& look) const;

    ProviderContainer* container_;
    Ptr<AppLocalizations> l10n_;
    Look look_;
    // The background the colour change starts from, and how far it is (0..1).
    std::optional<Look> previous_;
    double blend_ = 1;
    QVariantAnimation* colorChange_;
    bool hovered_ = false;
    std::unique_ptr<ThemeWatch> theme_;
    Watch watch_;
};

} // namespace quillory
