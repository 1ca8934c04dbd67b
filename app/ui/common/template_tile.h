#pragma once

// One template to start a document from: inside an outlined box of radius 8,
// a 24 x 32 swatch of the template's accent (12 % fill, 3-px top border in
// full colour), the title in the large label style over the description in
// the small body style (cut with an ellipsis), a pill with the page count and
// a 14-px trailing arrow in the faint colour. Hover tints it, a press or
// Enter/Space runs its action.

#include "features/document/data/doc_templates.h"

#include <QAbstractButton>

#include <functional>

namespace quillory {

class AppLocalizations;
class ElidedLabel;
class IconGlyph;
class Pill;

class TemplateTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int radius = 8;
    static constexpr int swatchWidth = 24;
    static constexpr int swatchHeight = 32;
    static constexpr int arrowSize = 14;

    TemplateTile(const DocTemplate& docTemplate, std::function<void()> onTap, const AppLocalizations& l10n,
                 QWidget* parent = nullptr);

    ElidedLabel* title() const { return title_; }
    ElidedLabel* description() const { return description_; }
    Pill* pages() const { return pages_; }
    bool isHovered() const { return hovered_; }
    QColor accent() const { return accent_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor accent_;
    std::function<void()> onTap_;
    QWidget* swatch_;
    ElidedLabel* title_;
    ElidedLabel* description_;
    Pill* pages_;
    IconGlyph* arrow_;
    bool hovered_ = false;
};

} // namespace quillory
