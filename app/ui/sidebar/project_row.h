#pragma once

// A project's row in the sidebar: a folder icon (closed or open) that turns
// into an expand or collapse arrow while hovered, the name cut with an
// ellipsis, and while hovered a button that starts a new chat in the
// project. Tapping the row collapses or expands the project's chats.

#include <QString>
#include <QWidget>

#include <functional>

namespace quillory {

class AppLocalizations;
class ElidedLabel;
class IconGlyph;
class RowSurface;
class ToolbarButton;

class ProjectRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconSize = 15;
    static constexpr int buttonSize = 26;

    struct Props {
        QString name;
        bool collapsed = false;
        std::function<void()> onToggle;
        std::function<void()> onNewChat;
    };

    ProjectRow(Props props, const AppLocalizations& l10n, QWidget* parent = nullptr);
    void setProps(Props props);
    const Props& props() const { return props_; }

    RowSurface* surface() const { return surface_; }
    IconGlyph* icon() const { return icon_; }
    ElidedLabel* name() const { return name_; }
    ToolbarButton* newChatButton() const { return newChat_; }

private:
    void refresh();

    const AppLocalizations& l10n_;
    Props props_;
    RowSurface* surface_;
    IconGlyph* icon_;
    ElidedLabel* name_;
    ToolbarButton* newChat_;
};

} // namespace quillory
