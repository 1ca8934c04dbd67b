/*
 * Holds a chat thread as an immutable value and converts it to and from the JSON it is stored as.
 * Changes go through copyWith(), which builds a new object, so holders of the old pointer keep
 * seeing the old state. Reading is strict about the two identifiers but lenient about times and
 * tabs, so one damaged tab does not cost the whole thread. titleFromPrompt() stands apart and only
 * shapes text.
 */
#include "features/workspace/chat_thread.h"

#include <QRegularExpression>

namespace quillory {

namespace {

// A stored time: absent or unparsable gives none.
std::optional<DateTime> storedTime(const Json& json, std::string_view key)
{
    const std::optional<QString> text = json::optString(json, key);
    return text ? DateTime::parseIso8601(*text) : std::nullopt;
}

} // namespace

ChatThread::ChatThread(QString id, QString projectId, QString title, DateTime createdAt, DateTime updatedAt,
                       std::optional<QString> documentId, QList<PanelTab> tabs, std::optional<PanelTab> activeTab)
    : id_(std::move(id))
    , projectId_(std::move(projectId))
    , title_(std::move(title))
    , createdAt_(createdAt)
    , updatedAt_(updatedAt)
    , documentId_(std::move(documentId))
    , tabs_(std::move(tabs))
    , activeTab_(std::move(activeTab))
{
}

QString ChatThread::untitledTitle() { return QStringLiteral("New chat"); }

ChatThreadPtr ChatThread::copyWith(const ChatThreadChanges& changes) const
{
    // For documentId and activeTab an empty function keeps the value, while a function that
    // returns none clears it. A plain optional could not tell these two cases apart.
    return std::make_shared<const ChatThread>(
        id_, projectId_, changes.title.value_or(title_), createdAt_, changes.updatedAt.value_or(updatedAt_),
        changes.documentId ? changes.documentId() : documentId_, changes.tabs.value_or(tabs_),
        changes.activeTab ? changes.activeTab() : activeTab_);
}

Json ChatThread::toJson() const
{
    Json out = Json::object();
    out["id"] = json::toStd(id_);
    out["projectId"] = json::toStd(projectId_);
    out["title"] = json::toStd(title_);
    out["createdAt"] = json::toStd(createdAt_.toIso8601());
    out["updatedAt"] = json::toStd(updatedAt_.toIso8601());
    if (documentId_)
        out["documentId"] = json::toStd(*documentId_);
    Json tabs = Json::array();
    for (const PanelTab& tab : tabs_)
        tabs.push_back(tab.toJson());
    out["tabs"] = std::move(tabs);
    if (activeTab_)
        out["activeTab"] = activeTab_->toJson();
    return out;
}

ChatThreadPtr ChatThread::fromJson(const Json& json)
{
    if (!json.is_object())
        throw JsonError("a thread must be an object, not " + std::string(json::typeName(json)));
    // Read before updatedAt, which falls back to it. When both are missing they share one reading
    // of the clock instead of differing slightly.
    const DateTime createdAt = storedTime(json, "createdAt").value_or(DateTime::now());
    const std::optional<QString> id = json::optString(json, "id");
    if (!id)
        throw JsonError("a thread needs an \"id\"");
    const std::optional<QString> projectId = json::optString(json, "projectId");
    // The id is already known here, so the message can name the thread at fault.
    if (!projectId)
        throw JsonError("thread " + json::toStd(*id) + " needs a \"projectId\"");
    QString title = json::optString(json, "title").value_or(untitledTitle());
    const DateTime updatedAt = storedTime(json, "updatedAt").value_or(createdAt);
    std::optional<QString> documentId = json::optString(json, "documentId");
    QList<PanelTab> tabs;
    if (const Json* stored = json::optArray(json, "tabs")) {
        // An upper bound: entries that PanelTab::fromJson cannot read are skipped, and the others
        // keep their order.
        tabs.reserve(qsizetype(stored->size()));
        for (const Json& entry : *stored)
            if (std::optional<PanelTab> tab = PanelTab::fromJson(entry))
                tabs.append(std::move(*tab));
    }
    std::optional<PanelTab> activeTab;
    // Read independently of the list: an unreadable entry leaves no active tab, and nothing here
    // compares it with tabs.
    if (const auto it = json.find("activeTab"); it != json.end())
        activeTab = PanelTab::fromJson(*it);
    return std::make_shared<const ChatThread>(*id, *projectId, std::move(title), createdAt, updatedAt,
                                              std::move(documentId), std::move(tabs), std::move(activeTab));
}

std::optional<QString> titleFromPrompt(const QString& prompt)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Trimming first matters: a prompt that starts with blank lines would otherwise have an empty
    // first line. "\n\nfix this\nplease" gives "fix this".
    const QString line = prompt.trimmed().section(u'\n', 0, 0);
    const QStringList words = line.split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    // Runs of blanks shrink to one space. "a b c d e f g h" has eight words and becomes "A b c d e
    // f g…", while exactly seven words get no ellipsis.
    QString title = words.mid(0, 7).join(u' ');
    if (words.size() > 7)
        title += QChar(0x2026);
    // A character beyond U+FFFF takes two UTF-16 units, and upper-casing half a pair would change
    // nothing. U+10428 therefore goes through toUpper() whole and becomes U+10400. The result may
    // also grow: "ß" turns into "SS".
    const qsizetype first = title.at(0).isHighSurrogate() && title.size() > 1 ? 2 : 1;
    return title.left(first).toUpper() + title.mid(first);
}

} // namespace quillory
