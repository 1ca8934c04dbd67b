/*
 * Reads, writes and copies one page: an id, a title, a layout and a list of shared blocks. Pages
 * are handed out as shared pointers to const, so an edit goes through copyWith, which builds a new
 * page under the same id. Block contents are left to DocBlock, whose own JSON functions are called
 * for each entry.
 */
#include "features/document/model/doc_page.h"

#include "features/document/model/format_read.h"
#include "features/document/model/new_id.h"

namespace quillory {

QString pageLayoutName(PageLayout layout)
{
    switch (layout) {
    case PageLayout::cover:
        return QStringLiteral("cover");
    case PageLayout::standard:
        return QStringLiteral("standard");
    case PageLayout::twoColumn:
        return QStringLiteral("twoColumn");
    case PageLayout::premium:
        return QStringLiteral("premium");
    }
    return QStringLiteral("standard");
}

// The match is exact; unlike the parser for the document status, an unknown name cannot be told
// apart from "standard".
PageLayout parsePageLayout(QStringView name)
{
    for (const PageLayout l : kPageLayouts)
        if (name == pageLayoutName(l))
            return l;
    return PageLayout::standard;
}

DocPage::DocPage(QString id, QString title, PageLayout layout, BlockList blocks)
    : id_(std::move(id)), title_(std::move(title)), layout_(layout), blocks_(std::move(blocks))
{
}

namespace {

// Counts the steps from white space into text, so " two  words " gives 2. Punctuation standing
// alone counts as well: "a - b" gives 3.
int countWords(QStringView text)
{
    int words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

} // namespace

// Counts block by block, so a word never runs on from one block into the next. The sum is worked
// out anew on each call.
int DocPage::wordCount() const
{
    int words = 0;
    for (const BlockPtr& block : blocks_)
        words += countWords(block->plainText());
    return words;
}

PagePtr DocPage::fromJson(const Json& json)
{
    const Json& o = json.is_object() ? json : format::emptyObject();
    std::optional<QString> givenId = format::optString(o, "id");
    // A page without an id gets a random one, so reading the same JSON twice gives two different
    // ids.
    QString id = givenId ? std::move(*givenId) : newId();
    QString title = format::stringOr(o, "title");
    PageLayout layout = PageLayout::standard;
    if (const auto it = o.find("layout"); it != o.end() && it->is_string())
        layout = parsePageLayout(json::toQString(it->get_ref<const std::string&>()));
    std::vector<BlockPtr> blocks;
    if (const Json* list = format::optArray(o, "blocks")) {
        blocks.reserve(list->size());
        // Entries that are not objects are skipped, so the page may hold fewer blocks than the
        // array has entries. An exception from a block ends the whole read.
        for (const Json& entry : *list)
            if (entry.is_object())
                blocks.push_back(DocBlock::fromJson(entry));
    }
    return std::make_shared<DocPage>(std::move(id), std::move(title), layout, BlockList(std::move(blocks)));
}

Json DocPage::toJson() const
{
    Json out = Json::object();
    out["id"] = json::toStd(id_);
    out["title"] = json::toStd(title_);
    out["layout"] = json::toStd(pageLayoutName(layout_));
    Json blocks = Json::array();
    for (const BlockPtr& block : blocks_)
        blocks.push_back(block->toJson());
    out["blocks"] = std::move(blocks);
    return out;
}

PagePtr DocPage::copyWith(std::optional<BlockList> blocks, std::optional<QString> title,
                          std::optional<PageLayout> layout) const
{
    return std::make_shared<DocPage>(id_, title ? std::move(*title) : title_, layout.value_or(layout_),
                                     blocks ? std::move(*blocks) : blocks_);
}

} // namespace quillory
