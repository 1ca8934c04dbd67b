#pragma once

// The steps of the whole request: a header with the status and the elapsed
// time (live while running), the current step while running, and the
// finished steps on demand. Nothing at all without steps.
//
// Props: "steps" (maps with "label", "detail", "at" in seconds from the
// start), "running" (a boolean; anything else is false), "status"
// ("running" when running, else "done" by default), "startedAt" (ISO 8601),
// "seconds".

#include "ui/chat/components/chrome/component_card.h"
#include "ui/common/color_role.h"

#include <memory>

class QVBoxLayout;

namespace quillory {

class AppLocalizations;
class CardTextButton;
class ElapsedTime;
class ElidedLabel;
class IconGlyph;
class LiveRegion;

class ProgressCard : public ComponentCard {
    Q_OBJECT
public:
    static constexpr int padding = 14;
    static constexpr int marginX = 8;
    static constexpr int marginY = 6;
    static constexpr double radius = 8;
    static constexpr int iconSize = 16;

    enum class Status { running, done, error, rejected };

    ProgressCard(CardContext context, const Json& props, QWidget* parent = nullptr);
    ~ProgressCard() override;

    Status status() const { return status_; }
    bool stepsShown() const { return stepsShown_; }
    void setStepsShown(bool shown);
    bool isEmpty() const { return steps_ == 0; }

    ElidedLabel* statusLabel() const { return statusLabel_; }
    ElapsedTime* elapsed() const { return elapsed_; }
    IconGlyph* icon() const { return icon_; }
    // The current step's row (hidden unless running).
    QWidget* currentStep() const { return current_; }
    LiveRegion* announcer() const { return live_; }
    CardTextButton* toggle() const { return toggle_; }
    // The finished rows shown (empty while hidden).
    QWidget* finishedSteps() const { return finished_; }

    static Status statusOf(const QString& text);
    static QString labelOf(Status status, const AppLocalizations& l10n);

protected:
    void showProps(const Json& props, const Json* previous) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applySteps();

    Status status_ = Status::running;
    bool running_ = false;
    bool stepsShown_ = false;
    std::size_t steps_ = 0;
    QWidget* box_;
    IconGlyph* icon_;
    ElidedLabel* statusLabel_;
    ElapsedTime* elapsed_;
    QWidget* current_;
    // The current step, said aloud as it changes.
    LiveRegion* live_;
    QVBoxLayout* currentLayout_;
    CardTextButton* toggle_;
    QWidget* finished_;
    QVBoxLayout* finishedLayout_;
};

} // namespace quillory
