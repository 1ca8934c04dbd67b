#pragma once

#include "core/json/json.h"
#include "features/document/model/new_id.h"
#include "features/document/model/quill_document.h"
#include "features/workspace/stored_workspace.h"

#include <QString>

namespace quillory::testing {

// A document's JSON form with `pages` pages of a heading and `paragraphs`
// paragraphs each, and the given times.
inline Json documentJson(const QString& id, const QString& projectId, int pages = 1, int paragraphs = 2,
                         const QString& createdAt = QStringLiteral("2024-01-01T10:00:00.000"),
                         const QString& updatedAt = QStringLiteral("2024-01-02T10:00:00.000"))
{
    Json pageList = Json::array();
    for (int p = 0; p < pages; ++p) {
        Json blocks = Json::array();
        blocks.push_back({{"id", json::toStd(id) + "-h" + std::to_string(p)}, {"type", "heading"},
                          {"text", "Articolo " + std::to_string(p + 1)}, {"level", 1}});
        for (int b = 0; b < paragraphs; ++b)
            blocks.push_back({{"id", json::toStd(id) + "-p" + std::to_string(p) + "-" + std::to_string(b)},
                              {"type", "paragraph"},
                              {"text", "Il presente contratto disciplina i rapporti tra le parti, clausola "
                                           + std::to_string(b) + ", con obblighi, termini e condizioni di recesso."}});
        pageList.push_back({{"id", json::toStd(id) + "-page" + std::to_string(p)}, {"title", "Pagina"}, {"blocks", blocks}});
    }
    return Json{{"id", json::toStd(id)},
                {"projectId", json::toStd(projectId)},
                {"metadata",
                 {{"title", "Contratto " + json::toStd(id)},
                  {"createdAt", json::toStd(createdAt)},
                  {"updatedAt", json::toStd(updatedAt)}}},
                {"pages", pageList}};
}

inline DocumentPtr makeDocument(const QString& id, const QString& projectId, int pages = 1, int paragraphs = 2,
                                const QString& createdAt = QStringLiteral("2024-01-01T10:00:00.000"),
                                const QString& updatedAt = QStringLiteral("2024-01-02T10:00:00.000"))
{
    return QuillDocument::fromJson(documentJson(id, projectId, pages, paragraphs, createdAt, updatedAt));
}

inline ChatThreadPtr makeThread(const QString& id, const QString& projectId, const QString& title = QStringLiteral("Chat"),
                                std::optional<QString> documentId = std::nullopt,
                                std::int64_t createdMicros = 1'700'000'000'000'000, std::int64_t updatedMicros = 1'700'000'100'000'000)
{
    QList<PanelTab> tabs;
    std::optional<PanelTab> active;
    if (documentId) {
        tabs.append(PanelTab::preview(*documentId));
        active = tabs.front();
    }
    return std::make_shared<const ChatThread>(id, projectId, title, DateTime::fromMicros(createdMicros),
                                              DateTime::fromMicros(updatedMicros), documentId, tabs, active);
}

inline StoredWorkspace withDocument(StoredWorkspace workspace, const DocumentPtr& document)
{
    for (auto& entry : workspace.documents) {
        if (entry.first == document->id()) {
            entry.second = document;
            return workspace;
        }
    }
    workspace.documents.append({document->id(), document});
    return workspace;
}

inline StoredWorkspace withoutDocument(StoredWorkspace workspace, const QString& id)
{
    workspace.documents.removeIf([&](const auto& entry) { return entry.first == id; });
    return workspace;
}

// The large workspace of the storage benchmarks: one project, 1000
// documents of 20 pages of 4 paragraphs, and 200 threads, each on one of the
// first 200 documents; the first thread is the active one.
inline StoredWorkspace largeWorkspace()
{
    StoredWorkspace w;
    w.projects = {std::make_shared<const Project>(QStringLiteral("p"), QStringLiteral("Studio"))};
    for (int i = 0; i < 1000; ++i) {
        const QString id = newId();
        w.documents.append({id, makeDocument(id, QStringLiteral("p"), 20, 4)});
    }
    for (int i = 0; i < 200; ++i) {
        const QString id = newId();
        w.threads.append(
            {id, makeThread(id, QStringLiteral("p"), QStringLiteral("Conversazione %1").arg(i), w.documents[i].first)});
    }
    w.activeThreadId = w.threads.front().first;
    return w;
}

} // namespace quillory::testing
