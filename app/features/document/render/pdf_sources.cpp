#include "features/document/render/pdf_sources.h"

#include <deque>
#include <mutex>

namespace quillory {

namespace {

struct Entry {
    QByteArray pdf; // shares the caller's buffer: while held, no other bytes can live there
    PdfSource source;
};

std::mutex mutex;
std::deque<Entry> entries;

// Drops the files only this list still holds: nobody can ask for them again.
void dropUnheld()
{
    std::erase_if(entries, [](const Entry& e) { return e.pdf.isDetached(); });
}

} // namespace

void PdfSources::remember(const QByteArray& pdf, PdfSource source)
{
    if (pdf.isEmpty() || !source.document || !source.fonts)
        return;
    const std::lock_guard lock(mutex);
    dropUnheld();
    entries.push_back(Entry{pdf, std::move(source)});
    while (int(entries.size()) > kMaxFiles)
        entries.pop_front();
}

std::optional<PdfSource> PdfSources::find(const QByteArray& pdf)
{
    if (pdf.isEmpty())
        return std::nullopt;
    const std::lock_guard lock(mutex);
    dropUnheld();
    for (const Entry& e : entries) {
        if (e.pdf.constData() == pdf.constData() && e.pdf.size() == pdf.size())
            return e.source;
    }
    return std::nullopt;
}

int PdfSources::size()
{
    const std::lock_guard lock(mutex);
    dropUnheld();
    return int(entries.size());
}

} // namespace quillory
