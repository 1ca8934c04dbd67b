#pragma once

// The frame of most cards: a header (the icon at 15 in the accent or muted
// colour, the title, an optional subtitle, the header actions at the right
// end), a divider, the body with its inset and, when given, another divider
// and a footer; all in a card box whose border is the accent at 45 %.
//
//   auto* frame = new ComponentFrame({.icon = icons::shieldAlert, .title = l10n.approvalNeeded(),
//                                     .subtitle = tool, .accent = ColorRole::warning,
//                                     .bodyInset = QMargins(12, 12, 12, 12)});
//   frame->setBody(body);
//   frame->setActions({pill});

#include "ui/chat/components/chrome/card_box.h"

#include <QList>
#include <QMargins>

#include <optional>

class QVBoxLayout;

namespace quillory {

class ElidedLabel;
class FrameHeader;
class IconGlyph;

class ComponentFrame : public CardBox {
    Q_OBJECT
public:
    static constexpr int iconSize = 15;
    // Opacity of the accent in the border.
    static constexpr double accentBorderAlpha = 0.45;

    struct Props {
        char32_t icon = 0;
        QString title;
        std::optional<QString> subtitle;
        std::optional<Tint> accent;
        QMargins bodyInset;
    };

    explicit ComponentFrame(Props props, QWidget* parent = nullptr);
    ~ComponentFrame() override;

    void setProps(Props props);
    const Props& frameProps() const { return props_; }

    // Takes the widgets; the previous ones are deleted.
    void setBody(QWidget* body);
    void setActions(QList<QWidget*> actions);
    // Null: no footer and no second divider.
    void setFooter(QWidget* footer);

    QWidget* body() const { return body_; }
    QWidget* footer() const { return footer_; }
    const QList<QWidget*>& actions() const;
    IconGlyph* icon() const;
    ElidedLabel* titleLabel() const;
    ElidedLabel* subtitleLabel() const;
    QWidget* header() const;

private:
    Props props_;
    FrameHeader* header_;
    QWidget* bodyHolder_;
    QVBoxLayout* bodyLayout_;
    QWidget* body_ = nullptr;
    QWidget* footerDivider_;
    QWidget* footer_ = nullptr;
    QVBoxLayout* column_;
};

} // namespace quillory
