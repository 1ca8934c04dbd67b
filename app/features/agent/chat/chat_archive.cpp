#include "features/agent/chat/chat_archive.h"

#include "core/platform/debug_output.h"
#include "core/platform/file_system_exception.h"

#include <stdexcept>

namespace quillory {

namespace {

bool holds(const Json& data, const char* key, const Json& value)
{
    const auto it = data.find(key);
    return it != data.end() && *it == value;
}

} // namespace

ChatArchive::ChatArchive(std::shared_ptr<LocalStore> store) : store_(std::move(store))
{
    if (!store_)
        throw std::invalid_argument("ChatArchive needs a local store");
}

const QStringList& ChatArchive::retiredDemoThreadIds()
{
    static const QStringList ids{QStringLiteral("chat-q3-polish"), QStringLiteral("chat-q3-draft"),
                                 QStringLiteral("chat-onepager")};
    return ids;
}

Json ChatArchive::restorableProps(const Json& props)
{
    Json out = props.is_object() ? props : Json::object();
    out.erase("isStreaming");
    const auto kind = out.find("resultKind");
    const auto data = out.find("resultData");
    if (kind == out.end() || !kind->is_string() || data == out.end() || !data->is_object())
        return out;
    const std::string& type = kind->get_ref<const std::string&>();
    if (type == "progress" && holds(*data, "running", true)) {
        (*data)["running"] = false;
        (*data)["status"] = "rejected";
    } else if (type == "tool_call" && holds(*data, "status", "running")) {
        (*data)["status"] = "interrupted";
    } else if (type == "approval" && holds(*data, "status", "pending")) {
        (*data)["status"] = "expired";
    }
    return out;
}

Json ChatArchive::messageToJson(const ChatMessage& message)
{
    Json out = Json::object();
    out["text"] = json::toStd(message.text);
    out["user"] = json::toStd(message.author.id);
    out["createdAt"] = json::toStd(message.createdAt.toLocal().toIso8601());
    out["isMarkdown"] = message.isMarkdown;
    if (message.isError)
        out["error"] = json::toStd(message.errorText.isEmpty() ? message.text : message.errorText);
    out["props"] = restorableProps(message.props);
    return out;
}

ChatMessage ChatArchive::messageFromJson(const Json& object)
{
    const std::optional<QString> error = json::optString(object, "error");
    const std::optional<QString> text = json::optString(object, "text");
    const std::optional<QString> user = json::optString(object, "user");
    const std::optional<QString> createdAt = json::optString(object, "createdAt");
    const std::optional<bool> markdown = json::optBool(object, "isMarkdown");
    const Json* props = json::optObject(object, "props");

    ChatMessage message;
    message.text = text.value_or(QString());
    message.author = user == QStringLiteral("user") ? ChatAuthor::user() : ChatAuthor::agent();
    std::optional<DateTime> time;
    if (createdAt)
        time = DateTime::parseIso8601(*createdAt);
    message.createdAt = time ? *time : DateTime::now();
    message.isMarkdown = markdown.value_or(true);
    message.props = restorableProps(props ? *props : Json());
    message.isError = error.has_value();
    message.errorText = error.value_or(QString());
    return message;
}

Json ChatArchive::toJson(const std::vector<ChatMessage>& messages, const QList<TurnRecord>& turns)
{
    Json list = Json::array();
    list.get_ref<Json::array_t&>().reserve(messages.size());
    for (const ChatMessage& message : messages)
        list.push_back(messageToJson(message));
    Json turnList = Json::array();
    for (const TurnRecord& turn : turns)
        turnList.push_back(turn.toJson());
    Json payload = Json::object();
    payload["messages"] = std::move(list);
    payload["turns"] = std::move(turnList);
    return payload;
}

ChatArchiveContent ChatArchive::fromJson(const Json& payload)
{
    if (!payload.is_object())
        throw JsonTypeError("the archive is not an object");
    ChatArchiveContent content;
    if (const Json* messages = json::optArray(payload, "messages")) {
        content.messages.reserve(messages->size());
        for (const Json& item : *messages) {
            if (item.is_object())
                content.messages.push_back(messageFromJson(item));
        }
    }
    if (const Json* turns = json::optArray(payload, "turns")) {
        for (const Json& item : *turns) {
            if (std::optional<TurnRecord> turn = TurnRecord::fromJson(item))
                content.turns.append(std::move(*turn));
        }
    }
    return content;
}

void ChatArchive::write(const QString& threadId, const std::vector<ChatMessage>& messages,
                        const QList<TurnRecord>& turns)
{
    const Json payload = toJson(messages, turns);
    try {
        store_->writeChat(threadId, payload);
    } catch (const FileSystemException& e) {
        store_->saveFailed(e);
    }
}

std::optional<ChatArchiveContent> ChatArchive::read(const QString& threadId)
{
    std::optional<Json> payload = store_->readChat(threadId);
    if (!payload)
        return std::nullopt;
    try {
        return fromJson(*payload);
    } catch (const std::exception& e) {
        debugLine(QStringLiteral("chat ") + threadId + QStringLiteral(" unreadable: ") + QString::fromUtf8(e.what()));
        store_->setAsideChat(threadId);
        return std::nullopt;
    }
}

void ChatArchive::remove(const QString& threadId)
{
    try {
        store_->deleteChat(threadId);
    } catch (const FileSystemException& e) {
        store_->saveFailed(e);
    }
}

void ChatArchive::deleteDroppedDemo(const QStringList& threadIds)
{
    for (const QString& id : retiredDemoThreadIds()) {
        if (!threadIds.contains(id))
            remove(id);
    }
}

QStringList ChatArchive::savedThreadIds() { return store_->chatIds(); }

} // namespace quillory
