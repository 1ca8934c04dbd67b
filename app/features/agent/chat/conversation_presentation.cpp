/*
 * Decides which activity line a run's status kind gets and whether a message is shown at all.
 * Kinds are gathered into groups with one localized line each, so a new kind needs just a table
 * entry, while a new group also needs a case in activity().
 */
#include "features/agent/chat/conversation_presentation.h"

#include <QHash>

namespace quillory::ConversationPresentation {

namespace {

enum class Group { thinking, reading, comparing, sources, drafting, checking, waiting, warning };

const QHash<QString, Group>& groups()
{
    // Filled on the first call and shared by later ones; C++ runs this initialization once even
    // when threads reach it together.
    static const QHash<QString, Group> table = [] {
        QHash<QString, Group> t;
        const auto put = [&t](Group g, std::initializer_list<const char*> kinds) {
            for (const char* kind : kinds)
                t.insert(QString::fromLatin1(kind), g);
        };
        put(Group::thinking, {"thinking", "tool_prep", "context_trimmed", "retry", "analysis_skipped"});
        put(Group::reading, {"attachments", "consult_attachments", "reread", "judgment_structure"});
        put(Group::comparing, {"matrix", "matrix_part", "matrix_ready", "analysis"});
        put(Group::sources, {"consult_sources", "norms"});
        put(Group::drafting, {"writing", "split"});
        put(Group::checking, {"draft_rejected", "relanguage", "self_check", "critique_retry", "claims_retry",
                              "reply_check", "terms_recheck", "analysis_verify", "checklist", "checklist_ready",
                              "claims_check", "critique_verify"});
        put(Group::waiting, {"queued"});
        put(Group::warning, {"degraded"});
        return t;
    }();
    return table;
}

} // namespace

QString activity(const AppLocalizations& l10n, const QString& kind)
{
    switch (groups().value(kind, Group::thinking)) {
    case Group::reading: return l10n.activityReading();
    case Group::comparing: return l10n.activityComparing();
    case Group::sources: return l10n.activitySources();
    case Group::drafting: return l10n.activityDrafting();
    case Group::checking: return l10n.activityChecking();
    case Group::waiting: return l10n.activityWaiting();
    case Group::warning: return l10n.activityWarning();
    // Leaves the switch for the return below. Naming this group instead of using a default lets a
    // compiler warn about a group without a case.
    case Group::thinking: break;
    }
    return l10n.activityThinking();
}

bool visible(const ChatMessage& message)
{
    if (message.resultKind() != QStringLiteral("progress"))
        return true;
    const Json* data = message.resultData();
    // Without object data the card cannot carry the mark, so it counts as not operational.
    if (!data)
        return false;
    const auto it = data->find("operational");
    // The mark must be the boolean true, as ChatCards::progress() writes it; the number 1 or the
    // text "true" leaves the card hidden.
    return it != data->end() && it->is_boolean() && it->get<bool>();
}

} // namespace quillory::ConversationPresentation
