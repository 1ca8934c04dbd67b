#pragma once

// One attachment of the next prompt in the composer: its upload state as a
// mark, its name, and a remove icon. The summary the service gave is the
// tooltip.

#include "features/agent/domain/agent_attachment.h"

#include <QWidget>

#include <functional>

namespace quillory {

class ElidedLabel;
class IconGlyph;
class Spinner;
class ToolbarButton;

class AttachmentChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int markSize = 13;
    static constexpr int spinnerSize = 12;
    static constexpr int removeIconSize = 12;
    static constexpr int height = 28;
    static constexpr int radius = 8;
    static constexpr int maxNameWidth = 220;

    // What leads the name.
    enum class Mark { image, document, spinner, done, error };

    AttachmentChip(AgentAttachment attachment, std::function<void(const AgentAttachment&)> onRemove,
                   QWidget* parent = nullptr);

    void setAttachment(const AgentAttachment& attachment);
    const AgentAttachment& attachment() const { return attachment_; }
    Mark mark() const;
    ToolbarButton* removeButton() const { return remove_; }

    static Mark markFor(const AgentAttachment& attachment);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AgentAttachment attachment_;
    std::function<void(const AgentAttachment&)> onRemove_;
    IconGlyph* icon_;
    Spinner* spinner_;
    ElidedLabel* name_;
    ToolbarButton* remove_;
};

} // namespace quillory
