/*
 * Turns a thread's messages and turns into JSON for the local store and back, either whole or from
 * the end first. The partial read scans the raw text for the place of each message, parses only
 * the last ones and hands on the rest as byte ranges with hints for the clock; those ranges are
 * parsed later by a static method that needs no store. Text the scan declines goes through the
 * whole read. File-system failures while writing or deleting are passed to the store, and content
 * that cannot be parsed has its file set aside.
 */
#include "features/agent/chat/chat_archive.h"

#include "core/platform/debug_output.h"
#include "features/agent/chat/chat_archive_layout.h"
#include "features/agent/chat/chat_clock.h"
#include "core/platform/file_system_exception.h"

#include <stdexcept>

namespace quillory {

namespace {

// A missing key counts as no match, so callers need not look for the member first.
bool holds(const Json& data, const char* key, const Json& value)
{
    const auto it = data.find(key);
    return it != data.end() && *it == value;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The trailing digits of an id without their leading zeros ("" for zero);
// none when it ends in no digit.
std::optional<std::string_view> numberOf(std::string_view id)
{
    // "m-0042" gives "42". "m-000" gives an empty view, which still counts as a number, while "m-"
    // gives none. The result points into the id's own text.
    std::size_t start = id.size();
    while (start > 0 && isDigit(id[start - 1]))
        --start;
    if (start == id.size())
        return std::nullopt;
    while (start < id.size() && id[start] == '0')
        ++start;
    return id.substr(start);
}

// The times archives write: "2026-03-14T09:26:53.589" and six digits where
// the microseconds are not zero.
bool writtenTime(std::string_view t)
{
    if (t.size() != 23 && t.size() != 26)
        return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The character expected at each position, with '0' standing for any digit. Only the shape
        // is checked, not whether the date exists.
        const char expected = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : i == 19 ? '.' : '0';
        if (expected == '0' ? !isDigit(t[i]) : t[i] != expected)
            return false;
    }
    return true;
}

// Finds the highest id and the latest time over many messages while holding mostly views into the
// archive text, so that text must stay in place until highestId and latestTime have been called.
// Oversized numbers and times of another form take slower paths of their own.
class ClockHints {
public:
    void addId(std::string_view id)
    {
        const std::optional<std::string_view> digits = numberOf(id);
        if (!digits)
            return;
        const std::string_view number = *digits;
        // Past 18 digits a number may not fit the counter: that id is taken
        // as the clock would take it.
        if (number.size() > 18) {
            const QString text = QString::fromUtf8(id.data(), qsizetype(id.size()));
            // A changed counter shows that this id raised it; only then is its text remembered.
            const std::int64_t before = oversized_.counter();
            oversized_.raiseCounterAbove(text);
            if (oversized_.counter() != before)
                oversizedId_ = text;
            return;
        }
        // Without leading zeros a longer number is the larger one, and equal lengths compare as
        // text: "100" beats "99" by length, "42" beats "41" by digits. The test for an empty
        // highest_ lets a first id numbered zero be taken, since its number is an empty view.
        if (highest_.empty() || number.size() > highestNumber_.size()
            || (number.size() == highestNumber_.size() && number > highestNumber_)) {
            highest_ = id;
            highestNumber_ = number;
        }
    }

    void addTime(std::string_view time)
    {
        if (time.empty())
            return;
        if (writtenTime(time)) {
            // Both written lengths can be mixed: a time ending in ".589" is a prefix of one ending
            // in ".589123" and so sorts before it.
            if (time > latestWritten_)
                latestWritten_ = time;
            return;
        }
        // A time that does not parse is ignored.
        const std::optional<DateTime> parsed = DateTime::parseIso8601(QString::fromUtf8(time.data(), qsizetype(time.size())));
        if (parsed && (!latest_ || *parsed > *latest_))
            latest_ = parsed;
    }

    QString highestId() const
    {
        // A number of 19 digits or more exceeds any of 18 or fewer, so an oversized id that raised
        // the counter wins without a comparison.
        if (!oversizedId_.isEmpty())
            return oversizedId_;
        return QString::fromUtf8(highest_.data(), qsizetype(highest_.size()));
    }

    std::optional<DateTime> latestTime() const
    {
        std::optional<DateTime> latest = latest_;
        // Of all the written times only the winner is parsed, once, and then compared with the
        // best of the others.
        if (!latestWritten_.empty()) {
            const std::optional<DateTime> written =
                DateTime::parseIso8601(QString::fromUtf8(latestWritten_.data(), qsizetype(latestWritten_.size())));
            if (written && (!latest || *written > *latest))
                latest = written;
        }
        return latest;
    }

private:
    std::string_view highest_;
    std::string_view highestNumber_;
    ChatClock oversized_{0};
    QString oversizedId_;
    std::string_view latestWritten_;
    std::optional<DateTime> latest_;
};

} // namespace

ChatArchive::ChatArchive(std::shared_ptr<LocalStore> store) : store_(std::move(store))
{
    // The methods below use the store without a check, so null is refused here.
    if (!store_)
        throw std::invalid_argument("ChatArchive needs a local store");
}

const QStringList& ChatArchive::retiredDemoThreadIds()
{
    static const QStringList ids{QStringLiteral("chat-q3-polish"), QStringLiteral("chat-q3-draft"),
                                 QStringLiteral("chat-onepager")};
    return ids;
}

// Applied both on writing and on reading, so a card still open in a stored file is closed too. A
// second pass changes nothing, because the replaced states no longer match.
Json ChatArchive::restorableProps(const Json& props)
{
    // Null properties become an empty object; erasing by key needs an object and would throw on
    // null.
    Json out = props.is_object() ? props : Json::object();
    out.erase("isStreaming");
    const auto kind = out.find("resultKind");
    const auto data = out.find("resultData");
    if (kind == out.end() || !kind->is_string() || data == out.end() || !data->is_object())
        return out;
    const std::string& type = kind->get_ref<const std::string&>();
    // A progress card {"running": true} comes out as {"running": false, "status": "rejected"}; the
    // status is added when it was absent.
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
    // The presence of "error" alone marks an error message on reading, so the message text stands
    // in when there is no separate error text.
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
    // Only the exact id "user" gives the user; a missing or different id gives the agent.
    message.author = user == QStringLiteral("user") ? ChatAuthor::user() : ChatAuthor::agent();
    std::optional<DateTime> time;
    if (createdAt)
        time = DateTime::parseIso8601(*createdAt);
    // A missing or unparsable time becomes the present moment, and the message is kept.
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
    // Json has no reserve of its own, so the array inside it is reached directly.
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
            // An item that is not an object is dropped, while a wrongly typed member inside an
            // object throws and fails the whole archive.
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
    // Built outside the try, and only file-system failures are caught below: any other exception
    // reaches the caller.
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
    return contentOf(threadId, *payload);
}

// Shared by read and the whole path of readLatest, so both set a bad archive aside in the same
// way.
std::optional<ChatArchiveContent> ChatArchive::contentOf(const QString& threadId, const Json& payload)
{
    try {
        return fromJson(payload);
    } catch (const std::exception& e) {
        setAsideUnreadable(threadId, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void ChatArchive::setAsideUnreadable(const QString& threadId, const QString& reason)
{
    debugLine(QStringLiteral("chat ") + threadId + QStringLiteral(" unreadable: ") + reason);
    store_->setAsideChat(threadId);
}

// Works in stages: the layout scan finds where each message lies, the store decodes the text
// around the message list, and only the chosen last items are parsed. Returning whole() at any
// point before that gives the same messages as read, with none left for later.
std::optional<ChatArchiveLatest> ChatArchive::readLatest(const QString& threadId, int count)
{
    // More text than a screen shows: the latest messages stop there, however few.
    constexpr std::size_t kLatestBytes = 256 * 1024;
    std::optional<QByteArray> bytes = store_->readChatText(threadId);
    if (!bytes)
        return std::nullopt;
    // The layout's item ids and times are views into this buffer too, so it must stay unchanged
    // until the clock's hints are taken.
    const std::string_view text(bytes->constData(), std::size_t(bytes->size()));
    // A byte-order mark or a raw NUL makes the whole file unusable; the
    // whole read says so in its own way.
    std::optional<ChatArchiveLayout> layout;
    if (!bytes->startsWith("\xEF\xBB\xBF") && !bytes->contains('\0'))
        layout = ChatArchiveLayout::of(text);
    // Decodes the bytes already in memory instead of reading the file again.
    auto whole = [&]() -> std::optional<ChatArchiveLatest> {
        std::optional<Json> payload = store_->decodeChat(threadId, *bytes);
        if (!payload)
            return std::nullopt;
        std::optional<ChatArchiveContent> content = contentOf(threadId, *payload);
        if (!content)
            return std::nullopt;
        return ChatArchiveLatest{std::move(*content), nullptr};
    };
    if (!layout)
        return whole();
    // The head is the archive with its message list emptied: {"messages":[a,b],"turns":[t]}
    // becomes {"messages":[],"turns":[t]}. The store can therefore judge the envelope without
    // parsing a message.
    std::optional<Json> head = store_->decodeChat(threadId, QByteArray::fromStdString(layout->head));
    if (!head)
        return std::nullopt;
    // A second member named "messages" with escapes would be the one the
    // whole read keeps.
    const auto listed = head->find("messages");
    if (listed == head->end() || !listed->is_array() || !listed->empty())
        return whole();

    const std::vector<ChatArchiveLayout::Item>& items = layout->items;
    std::size_t first = items.size();
    std::size_t taken = 0;
    // Steps back from the end until count items are taken or their sizes reach the byte limit. The
    // size is tested before each step, so the item that crosses the limit is included. With a
    // count of 100, 250 items of 1 KiB stop at first = 150; 250 items of 100 KiB stop at 247,
    // after three items and 300 KiB.
    while (first > 0 && int(items.size() - first) < count && (taken < kLatestBytes || first == items.size())) {
        --first;
        taken += items[first].end - items[first].begin;
    }
    ChatArchiveLatest latest;
    try {
        // Supplies the turns; its message list is empty and is filled by the loop below.
        latest.content = fromJson(*head);
        latest.content.messages.reserve(items.size() - first);
        for (std::size_t i = first; i < items.size(); ++i) {
            const Json item = json::parse(text.substr(items[i].begin, items[i].end - items[i].begin));
            if (item.is_object())
                latest.content.messages.push_back(messageFromJson(item));
        }
    } catch (const std::exception& e) {
        setAsideUnreadable(threadId, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    // Also the case for an archive without messages.
    if (first == 0)
        return latest;

    auto earlier = std::make_shared<ChatArchiveEarlier>();
    earlier->items.reserve(first);
    // The clock's hints from the raw texts, without a string or a date made
    // for each message: the highest number among the ids, and the latest of
    // the times written as the archive writes them (whose text order is
    // their time order); any other time is parsed.
    ClockHints hints;
    for (std::size_t i = 0; i < first; ++i) {
        const ChatArchiveLayout::Item& item = items[i];
        // Items that are not objects are listed here as well and dropped by earlierMessages, so
        // there may be more ranges than messages.
        earlier->items.emplace_back(item.begin, item.end);
        hints.addId(item.id);
        hints.addTime(item.createdAt);
    }
    earlier->highestId = hints.highestId();
    earlier->latestTime = hints.latestTime();
    // Handed over last, once the hints have become values of their own. The ranges stay valid
    // because they are offsets into the same unchanged text.
    earlier->text = std::move(*bytes);
    latest.earlier = std::move(earlier);
    return latest;
}

std::vector<ChatMessage> ChatArchive::earlierMessages(const ChatArchiveEarlier& earlier)
{
    const std::string_view text(earlier.text.constData(), std::size_t(earlier.text.size()));
    std::vector<ChatMessage> messages;
    messages.reserve(earlier.items.size());
    for (const auto& [begin, end] : earlier.items) {
        const Json item = json::parse(text.substr(begin, end - begin));
        // The same filter as in fromJson, so reading in parts and reading whole keep the same
        // messages.
        if (item.is_object())
            messages.push_back(messageFromJson(item));
    }
    return messages;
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
        // remove passes on its own file-system failures, so one such failure does not stop the
        // remaining ids.
        if (!threadIds.contains(id))
            remove(id);
    }
}

QStringList ChatArchive::savedThreadIds() { return store_->chatIds(); }

} // namespace quillory
