#pragma once

#include "core/async/async.h"
#include "core/time/date_time.h"
#include "features/agent/domain/agent_event.h"
#include "features/agent/session/turn_tools.h"
#include "features/document/model/quill_document.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace quillory {

class AppLocalizations;
class ChatClock;
class ChatTranscript;

// The approvals of one thread: each is an approval card in the transcript
// and a pending outcome that the user's answer, the turn's stop or the end
// of the window settles, once.
class Approvals : public TurnApprovals {
public:
    // How long an approval waits for the user.
    static constexpr std::int64_t kWindowMs = 870'000;

    // status: "approved", "rejected" or "expired"; title: the call's title.
    using OnResolved = std::function<void(const QString& status, const QString& title)>;

    Approvals(QString threadId, std::shared_ptr<ChatTranscript> transcript, std::shared_ptr<ChatClock> clock,
              OnResolved onResolved, Scheduler& scheduler = Scheduler::system());
    ~Approvals() override;

    // Adds a pending approval card for the call and returns its outcome:
    // "approved", "rejected" or "expired". The task ends with Cancelled when
    // these approvals go away first.
    Task<QString> ask(const AgentToolCall& call, const QString& title, const DocumentPtr& document,
                      const AppLocalizations& l10n);

    // Settles a pending approval; an id that is not pending is ignored.
    void resolve(const QString& approvalId, bool approved, bool expired) override;
    // Pending approval ids, oldest first.
    QStringList pendingIds() const override;

private:
    struct Pending {
        QString id;
        Completer<QString> outcome;
        Json props;
        DateTime time;
        TimerHandle timer;
    };

    QString threadId_;
    std::shared_ptr<ChatTranscript> transcript_;
    std::shared_ptr<ChatClock> clock_;
    OnResolved onResolved_;
    Scheduler& scheduler_;
    std::vector<std::unique_ptr<Pending>> pending_;
};

} // namespace quillory
