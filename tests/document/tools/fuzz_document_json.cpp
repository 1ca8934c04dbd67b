// Fuzz target: any bytes read as a document's JSON form. A read either fails
// with DocumentFormatException or gives a document whose own JSON form reads
// back to the same form and compares as unchanged.

#include "features/document/model/quill_document.h"
#include "features/document/service/page_change.h"

#include <QSet>

#include <cstdio>
#include <cstdlib>

using namespace quillory;

namespace {

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "document JSON fault: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DocumentPtr doc;
    try {
        doc = QuillDocument::fromJsonText(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const DocumentFormatException&) {
        return 0;
    }
    const std::string written = json::dump(doc->toJson());
    DocumentPtr again;
    try {
        again = QuillDocument::fromJsonText(written);
    } catch (const DocumentFormatException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fault("a written form does not read back");
    }
    if (json::dump(again->toJson()) != written)
        fault("the written form changed on a second round trip");
    // Pages are matched by id, so only a document whose page ids are unique
    // must compare as unchanged with its round trip.
    QSet<QString> ids;
    for (const PagePtr& page : doc->pages())
        ids.insert(page->id());
    if (std::size_t(ids.size()) == doc->pages().size() && !comparePages(*doc, *again).empty())
        fault("a document differs from its own round trip");
    for (const PagePtr& page : doc->pages()) {
        (void)page->wordCount();
        (void)pageLines(page);
    }
    (void)doc->fileName();
    return 0;
}
