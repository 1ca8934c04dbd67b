#pragma once

// What a panel shows when it has nothing to show: centred, at most 360 px
// wide, a 20-px glyph in the muted colour inside a 42 x 42 box of radius 12
// on the surface colour, the title in the medium title style, the message in
// the medium body style in the muted colour, and the actions, if any, in a
// wrapping row with 8 px between items and between runs.
//
//   auto* empty = new EmptyState({.icon = icons::gitCompare, .title = l10n.noChangesTitle(),
//                                 .message = l10n.noChangesBody()});

#include <QList>
#include <QString>
#include <QWidget>

namespace quillory {

class ElidedLabel;
class FlowLayout;
class IconGlyph;

class EmptyState : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 360;
    static constexpr int iconBox = 42;
    static constexpr int iconSize = 20;

    struct Props {
        char32_t icon = 0;
        QString title;
        QString message;
        // Controls of the caller; the empty state takes them.
        QList<QWidget*> actions;
    };

    explicit EmptyState(Props props, QWidget* parent = nullptr);
    EmptyState() : EmptyState(Props{}) {}

    // Replaces icon, title and message; the actions are replaced too.
    void setProps(Props props);

    ElidedLabel* title() const { return title_; }
    ElidedLabel* message() const { return message_; }
    QWidget* actions() const { return actions_; }

private:
    IconGlyph* icon_;
    ElidedLabel* title_;
    ElidedLabel* message_;
    QWidget* actions_;
    FlowLayout* actionRow_;
};

} // namespace quillory
