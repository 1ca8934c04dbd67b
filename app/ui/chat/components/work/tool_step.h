#pragma once

// One tool call of the agent's turn and its outcome: the status icon, the
// call's title, the status label in its colour and, when there is one, the
// result or the failure reason as selectable text. A row without a frame.
//
// Props: "status" ("running", "done", "error", "interrupted", "rejected";
// anything else shows as running), "title", "detail".

#include "ui/chat/components/chrome/component_card.h"
#include "ui/common/color_role.h"

class QVBoxLayout;

namespace quillory {

class AppLocalizations;
class ElidedLabel;
class IconGlyph;
class SelectableText;

class ToolStep : public ComponentCard {
    Q_OBJECT
public:
    static constexpr int inset = 8;
    static constexpr int iconSize = 15;

    enum class Status { running, done, error, interrupted, rejected };

    ToolStep(CardContext context, const Json& props, QWidget* parent = nullptr);

    Status status() const { return status_; }
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* statusLabel() const { return statusLabel_; }
    SelectableText* detailLabel() const { return detail_; }
    IconGlyph* icon() const { return icon_; }

    static Status statusOf(const QString& text);
    static char32_t iconOf(Status status);
    static ColorRole colorOf(Status status);
    static QString labelOf(Status status, const AppLocalizations& l10n);

protected:
    void showProps(const Json& props, const Json* previous) override;

private:
    Status status_ = Status::running;
    IconGlyph* icon_;
    ElidedLabel* title_;
    ElidedLabel* statusLabel_;
    QWidget* detailBox_;
    QVBoxLayout* iconBox_;
    SelectableText* detail_;
};

} // namespace quillory
