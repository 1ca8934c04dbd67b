#pragma once

#include "core/json/json.h"
#include "core/time/date_time.h"
#include "features/workspace/panel_tab.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class ChatThread;
using ChatThreadPtr = std::shared_ptr<const ChatThread>;

// What ChatThread::copyWith changes. An empty field keeps the value; the two
// fields that may become none are functions yielding the new value.
struct ChatThreadChanges {
    std::optional<QString> title;
    std::optional<DateTime> updatedAt;
    std::optional<QList<PanelTab>> tabs;
    std::function<std::optional<QString>()> documentId;
    std::function<std::optional<PanelTab>()> activeTab;
};

// One conversation of a project, with its side-panel tabs and the document
// it is bound to. Stored unchanged in the workspace index. Immutable; no
// equality of its own (identity is the change test).
class ChatThread {
public:
    ChatThread(QString id, QString projectId, QString title, DateTime createdAt, DateTime updatedAt,
               std::optional<QString> documentId = std::nullopt, QList<PanelTab> tabs = {},
               std::optional<PanelTab> activeTab = std::nullopt);

    const QString& id() const { return id_; }
    const QString& projectId() const { return projectId_; }
    const QString& title() const { return title_; }
    const DateTime& createdAt() const { return createdAt_; }
    const DateTime& updatedAt() const { return updatedAt_; }
    const std::optional<QString>& documentId() const { return documentId_; }
    const QList<PanelTab>& tabs() const { return tabs_; }
    const std::optional<PanelTab>& activeTab() const { return activeTab_; }

    // The title a stored thread has when it has none.
    static QString untitledTitle(); // "New chat"

    // id, projectId and createdAt never change.
    ChatThreadPtr copyWith(const ChatThreadChanges& changes) const;

    // Keys in order: id, projectId, title, createdAt, updatedAt, documentId
    // (when set), tabs, activeTab (when set).
    Json toJson() const;
    // "id" and "projectId" must be text; "title", "createdAt", "updatedAt"
    // and "documentId" text when present; "tabs" a list when present. Any
    // other shape throws JsonError. Unreadable tabs are dropped; a time that
    // is missing or does not parse falls back (createdAt: now, updatedAt:
    // createdAt).
    static ChatThreadPtr fromJson(const Json& json);

private:
    QString id_;
    QString projectId_;
    QString title_;
    DateTime createdAt_;
    DateTime updatedAt_;
    std::optional<QString> documentId_;
    QList<PanelTab> tabs_;
    std::optional<PanelTab> activeTab_;
};

// A thread's title from its first prompt: the first seven words of the
// trimmed prompt's first line, "…" when there were more, first letter upper
// case; none when nothing is left.
std::optional<QString> titleFromPrompt(const QString& prompt);

} // namespace quillory
