#pragma once

#include "core/json/json.h"
#include "features/document/model/doc_block.h"
#include "features/document/model/immutable_list.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace quillory {

enum class PageLayout { cover, standard, twoColumn, premium };

inline constexpr std::array<PageLayout, 4> kPageLayouts{PageLayout::cover, PageLayout::standard,
                                                         PageLayout::twoColumn, PageLayout::premium};

// The JSON name: "cover", "standard", "twoColumn", "premium".
QString pageLayoutName(PageLayout layout);
// The layout of that name, else standard.
PageLayout parsePageLayout(QStringView name);

using BlockList = ImmutableList<DocBlock>;

class DocPage;
using PagePtr = std::shared_ptr<const DocPage>;

class DocPage {
public:
    DocPage(QString id, QString title, PageLayout layout, BlockList blocks);
    DocPage(const DocPage&) = delete;
    DocPage& operator=(const DocPage&) = delete;

    const QString& id() const { return id_; }
    const QString& title() const { return title_; }
    PageLayout layout() const { return layout_; }
    const BlockList& blocks() const { return blocks_; }

    // Words of the blocks' plain texts, split at runs of white space; the
    // title does not count.
    int wordCount() const;

    // Throws DocumentFormatException.
    static PagePtr fromJson(const Json& json);
    Json toJson() const;

    // Absent arguments keep the field; the id is always kept.
    PagePtr copyWith(std::optional<BlockList> blocks = std::nullopt, std::optional<QString> title = std::nullopt,
                     std::optional<PageLayout> layout = std::nullopt) const;

private:
    QString id_;
    QString title_;
    PageLayout layout_;
    BlockList blocks_;
};

} // namespace quillory
