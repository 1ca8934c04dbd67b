#pragma once

// How relevant a norm is to the case, as a small tinted badge: "full",
// "unfit" and "doubtful" (compared exactly) have their label and colour;
// anything else, also empty, reads "Not assessed" in the muted colour.

#include "ui/common/color_role.h"

#include <QWidget>

#include <memory>

namespace quillory {

class AppLocalizations;
class ThemeWatch;

struct FitStyle {
    QString label;
    ColorRole color;
};

FitStyle fitStyle(const AppLocalizations& l10n, const QString& fit);

class LegalFitBadge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    static constexpr double fillAlpha = 0.1;
    static constexpr int radius = 6;
    static constexpr int padX = 6;
    static constexpr int padY = 1;

    LegalFitBadge(const AppLocalizations& l10n, const QString& fit, QWidget* parent = nullptr);
    ~LegalFitBadge() override;

    QString text() const { return style_.label; }
    ColorRole color() const { return style_.color; }

    QSize sizeHint() const override;
    // The label's colour: the fit's own, or its darker step where that reads below 4.5:1 on the fill.
    QColor textColor() const;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FitStyle style_;
    std::unique_ptr<ThemeWatch> theme_;
};

} // namespace quillory
