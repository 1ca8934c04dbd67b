/*
 * Supplies sample documents, a small picture and an in-memory host on which tool calls can run in
 * a test. A change goes through the real service and replaces the held DocumentPtr, so a test that
 * kept the earlier pointer can compare before and after. Tests set the public fields of the host,
 * run a tool, then read the same fields to see what reached it.
 */
#pragma once

// A thread's document side for the tool tests: a host that applies the
// operations with the real document service and records what it was asked.

#include "features/agent/tools/thread_tool_host.h"
#include "features/document/service/document_service.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>

namespace quillory::testing {

// Three pages; "Alfa" stands in the title, the client and on pages 2 and 3,
// "Consulenza" only in the subtitle, page 2 holds a table Voce | Importo.
inline DocumentPtr legalOpinion()
{
    // Tests count on this shape: pages 1 and 2 have two blocks each, so a block inserted at the
    // end of page 1 becomes block 3. The raw string ends at the first closing parenthesis followed
    // directly by a quote, so no text in it may contain that pair.
    return QuillDocument::fromJsonText(QByteArray(R"({
      "id": "doc-1", "projectId": "proj-1",
      "metadata": {"title": "Parere Alfa", "subtitle": "Consulenza", "author": "Studio Rossi",
                   "client": "Alfa Servizi", "status": "review",
                   "createdAt": "2026-01-10T09:00:00.000", "updatedAt": "2026-01-10T09:00:00.000"},
      "theme": {"accent": "#4A7CFF", "brandName": "Studio Rossi"},
      "pages": [
        {"id": "p1", "title": "Copertina", "layout": "cover", "blocks": [
          {"id": "h1", "type": "heading", "text": "Parere legale", "level": 1},
          {"id": "b1", "type": "paragraph", "text": "Per il cliente."}]},
        {"id": "p2", "title": "Fatti", "layout": "standard", "blocks": [
          {"id": "f1", "type": "paragraph", "text": "Il contratto con Alfa Servizi è del 2020 (Alfa [x])."},
          {"id": "t1", "type": "table", "columns": ["Voce", "Importo"], "rows": [["Canone", "100"]], "caption": ""}]},
        {"id": "p3", "title": "Conclusioni", "layout": "standard", "blocks": [
          {"id": "c1", "type": "paragraph", "text": "Alfa deve pagare."},
          {"id": "c2", "type": "bullets", "items": ["Rif. Alfa [x]", "due"]}]}
      ]})"));
}

inline DocumentPtr onePageDocument()
{
    return QuillDocument::fromJsonText(QByteArray(R"({
      "id": "doc-one", "projectId": "proj-1", "metadata": {"title": "Nota"},
      "pages": [{"id": "only", "title": "Unica", "blocks": [
        {"id": "o1", "type": "paragraph", "text": "Primo."},
        {"id": "o2", "type": "paragraph", "text": "Secondo."}]}]})"));
}

// A real PNG picture of w × h pixels.
inline QByteArray pngBytes(int w = 4, int h = 3)
{
    QImage image(w, h, QImage::Format_RGB32);
    // QImage leaves its pixels uninitialised, so the fill makes the picture the same on each run.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes and must be open for writing before save() can use it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class FakeToolHost : public ThreadToolHost {
public:
    explicit FakeToolHost(DocumentPtr document = legalOpinion()) : document(std::move(document)) {}

    DocumentPtr activeDocument() const override { return document; }
    void applyOperations(const std::vector<DocOperation>& operations, const QString& label) override
    {
        // The label is recorded after applyAll returns, so labels has one entry for each batch
        // that was applied, not for each operation in it.
        document = DocumentService::instance().applyAll(document, operations);
        labels.push_back(label);
    }
    void openNewDocument(const DocumentPtr& created) override
    {
        document = created;
        opened.push_back(created);
    }
    Task<std::optional<QString>> exportActiveDocument() override
    {
        // Counted before the exporter is awaited, so a test can see that an export has begun while
        // its result is still outstanding.
        ++exports;
        if (exporter)
            co_return co_await exporter();
        co_return std::optional<QString>(QStringLiteral("/tmp/Parere Alfa.pdf"));
    }
    std::optional<AgentAttachment> attachment(const QString& name) const override
    {
        // With duplicate names the first attachment in the list wins.
        for (const AgentAttachment& a : attachments) {
            if (a.name() == name)
                return a;
        }
        return std::nullopt;
    }

    DocumentPtr document;
    QStringList labels;
    std::vector<DocumentPtr> opened;
    QList<AgentAttachment> attachments;
    // Left empty, an export succeeds at once with a fixed path; set it to delay the result or to
    // return std::nullopt.
    std::function<Task<std::optional<QString>>()> exporter;
    int exports = 0;
};

} // namespace quillory::testing
