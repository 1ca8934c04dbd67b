#pragma once

// A collapsible section of a card, collapsed at first: a header with an
// optional leading element, the title element, an optional subtitle (small
// body style, muted, at most 2 lines) and the expand arrow; below it the
// children, stretched to the width, inset 12 left and right and 10 below.
// Expanding and collapsing animate over 200 ms. No background, no dividers.
//
//   auto* section = new CardExpansion({.title = titleLabel, .compact = true});
//   section->addChild(itemLabel);

#include <QWidget>

#include <functional>

class QVariantAnimation;
class QVBoxLayout;

namespace quillory {

class ElidedLabel;
class IconGlyph;

class CardExpansion : public QWidget {
    Q_OBJECT
public:
    static constexpr int animationMs = 200;
    static constexpr int insetX = 12;
    static constexpr int childrenBottom = 10;

    struct Props {
        // The section takes these widgets.
        QWidget* title = nullptr;
        QString subtitle;
        QWidget* leading = nullptr;
        bool compact = false;
    };

    explicit CardExpansion(Props props, QWidget* parent = nullptr);
    ~CardExpansion() override;

    // Appends a child (taken by the section).
    void addChild(QWidget* child);
    void setSubtitle(const QString& subtitle);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded, bool animated = true);
    void toggle() { setExpanded(!expanded_); }

    QWidget* header() const { return header_; }
    QWidget* body() const { return body_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }
    IconGlyph* arrow() const { return arrow_; }
    bool isAnimating() const;

signals:
    void expandedChanged(bool expanded);

private:
    void setBodyHeight(int height);
    void applyArrow();

    bool expanded_ = false;
    QWidget* header_;
    QWidget* body_;
    QVBoxLayout* children_;
    ElidedLabel* subtitle_;
    IconGlyph* arrow_;
    QVariantAnimation* animation_;
};

} // namespace quillory
