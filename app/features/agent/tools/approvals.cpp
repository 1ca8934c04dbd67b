/*
 * Shows approval cards and settles them. ask creates an entry with card, timer and completer and
 * returns the completer's future; resolve takes the entry out of pending_, updates the card,
 * notifies onResolved_ and completes the outcome. The timer ends in resolve like any other answer,
 * and whichever comes first removes the entry, so a later one finds nothing.
 */
#include "features/agent/tools/approvals.h"

#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_clock.h"
#include "features/agent/chat/chat_transcript.h"
#include "l10n/app_localizations.h"

#include <algorithm>
#include <cmath>

namespace quillory {

Approvals::Approvals(QString threadId, std::shared_ptr<ChatTranscript> transcript, std::shared_ptr<ChatClock> clock,
                     OnResolved onResolved, Scheduler& scheduler)
    : threadId_(std::move(threadId)),
      transcript_(std::move(transcript)),
      clock_(std::move(clock)),
      onResolved_(std::move(onResolved)),
      scheduler_(scheduler)
{
}

// Entries still pending are dropped without resolve, so their cards are not replaced and
// onResolved_ is not called.
Approvals::~Approvals() = default;

namespace {

// The page the call names, when it is a page of the document.
PagePtr namedPage(const Json& arguments, const DocumentPtr& document)
{
    if (!document || !arguments.is_object())
        return nullptr;
    auto it = arguments.find("page");
    if (it == arguments.end() || !it->is_number())
        return nullptr;
    // The fraction is cut off: 2.7 names page 2, while 0.9 becomes 0 and names none. The range is
    // checked as double, before the cast to an index, so a huge number is turned away first.
    const double number = std::trunc(it->get<double>());
    if (number < 1 || number > double(document->pages().size()))
        return nullptr;
    return document->pages()[std::size_t(number) - 1];
}

} // namespace

Task<QString> Approvals::ask(const AgentToolCall& call, const QString& title, const DocumentPtr& document,
                             const AppLocalizations& l10n)
{
    auto entry = std::make_unique<Pending>();
    entry->id = clock_->id(u"ok");
    entry->time = clock_->stamp();
    QString description = l10n.approvalConfirm(title);
    if (const PagePtr page = namedPage(call.arguments, document)) {
        // namedPage found a page, so "page" exists, is a number and lies in the document's range.
        const int number = int(std::trunc(call.arguments["page"].get<double>()));
        description = l10n.approvalDeletePage(number, page->title(), page->wordCount());
    }
    entry->props = Json::object();
    entry->props["id"] = json::toStd(entry->id);
    entry->props["threadId"] = json::toStd(threadId_);
    entry->props["tool"] = json::toStd(call.name);
    entry->props["title"] = json::toStd(title);
    entry->props["description"] = json::toStd(description);
    entry->props["status"] = "pending";
    // The callback needs its own copy of the id, since entry moves into pending_ below. The window
    // of 870,000 ms is 14.5 minutes.
    const QString id = entry->id;
    // The timer dies with the entry, so it never outlives these approvals.
    entry->timer = scheduler_.start(kWindowMs, [this, id] { resolve(id, false, true); });
    Task<QString> outcome = entry->outcome.future();
    transcript_->add(ChatCards::approval(entry->id, entry->time, entry->props));
    pending_.push_back(std::move(entry));
    return outcome;
}

void Approvals::resolve(const QString& approvalId, bool approved, bool expired)
{
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [&approvalId](const std::unique_ptr<Pending>& p) { return p->id == approvalId; });
    if (it == pending_.end())
        return;
    // Taken out before the card and callback are touched, so a nested call for the same id finds
    // nothing and the outcome completes only once.
    std::unique_ptr<Pending> entry = std::move(*it);
    pending_.erase(it);
    entry->timer.cancel();
    // Expired wins over approved: approved false gives "expired" with expired true, and "rejected"
    // without it.
    const QString status = expired ? QStringLiteral("expired") : approved ? QStringLiteral("approved")
                                                                          : QStringLiteral("rejected");
    Json props = entry->props;
    props["status"] = json::toStd(status);
    transcript_->replace(entry->id, ChatCards::approval(entry->id, entry->time, props));
    if (onResolved_)
        onResolved_(status, json::toQString(props["title"].get<std::string>()));
    // Comes last, so code waiting for the outcome goes on with the card and the callback already
    // done.
    entry->outcome.complete(status);
}

QStringList Approvals::pendingIds() const
{
    QStringList ids;
    for (const auto& entry : pending_)
        ids.push_back(entry->id);
    return ids;
}

} // namespace quillory
