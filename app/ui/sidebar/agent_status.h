#pragma once

// The sidebar footer's line on the agent: a 7-pixel dot and one line of text,
// "1 chat running" (or more) while chats run, "Agent not connected" when
// there is no service client, else "Agent ready".

#include "core/state/state.h"

#include <QWidget>

#include <memory>

namespace quillory {

class AgentClient;
class AgentState;
class AppLocalizations;
class ElidedLabel;

class AgentStatus : public QWidget {
    Q_OBJECT
public:
    static constexpr int dotSize = 7;

    explicit AgentStatus(ProviderContainer& container, QWidget* parent = nullptr);

    ElidedLabel* label() const { return label_; }
    // The dot's colour role: primary, danger or success.
    enum class Dot { running, unavailable, ready };
    Dot dot() const { return dot_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::shared_ptr<const AppLocalizations> l10n_;
    int running_ = 0;
    bool unavailable_ = false;
    Dot dot_ = Dot::ready;
    ElidedLabel* label_;
    Watch agent_;
    Watch client_;
};

} // namespace quillory
