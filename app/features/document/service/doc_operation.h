#pragma once

#include "features/document/model/quill_document.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace quillory {

// The eleven document edits, plain values. Positions are zero-based; they
// are 64-bit because they come from outside (tool arguments) unchecked.

// Inserts the page at `index` (clamped), by default after the last page.
struct AddPage {
    PagePtr page{};
    std::optional<std::int64_t> index = std::nullopt;
};

// Removes the page at `pageIndex`; never the last page of the document.
struct DeletePage {
    std::int64_t pageIndex = 0;
};

// Moves the page at `from` so that it stands at `to` (clamped).
struct MovePage {
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// Replaces what is given of the page at `pageIndex`.
struct UpdatePage {
    std::int64_t pageIndex = 0;
    std::optional<QString> title = std::nullopt;
    std::optional<PageLayout> layout = std::nullopt;
    std::optional<BlockList> blocks = std::nullopt;
};

// Replaces every occurrence of `find`, in one page or in the whole document.
struct ReplaceText {
    QString find{};
    QString replace{};
    std::optional<std::int64_t> pageIndex = std::nullopt;
};

// Inserts the block into the page at `index` (clamped), by default at its end.
struct InsertBlock {
    std::int64_t pageIndex = 0;
    BlockPtr block{};
    std::optional<std::int64_t> index = std::nullopt;
};

// Puts the block in place of the first block that has the same id.
struct UpdateBlock {
    BlockPtr block{};
};

// Removes the first block with that id.
struct RemoveBlock {
    QString blockId{};
};

// Moves the block by `offset` positions within its page (clamped).
struct MoveBlock {
    QString blockId{};
    std::int64_t offset = 0;
};

// Replaces the theme.
struct SetTheme {
    DocTheme theme;
};

// Replaces what is given of the metadata.
struct UpdateMetadata {
    std::optional<QString> title = std::nullopt;
    std::optional<QString> subtitle = std::nullopt;
    std::optional<QString> client = std::nullopt;
    std::optional<QString> author = std::nullopt;
    std::optional<DocumentStatus> status = std::nullopt;
};

using DocOperation = std::variant<UpdateMetadata, SetTheme, InsertBlock, UpdateBlock, MoveBlock, RemoveBlock,
                                  ReplaceText, AddPage, UpdatePage, MovePage, DeletePage>;

// The operation's name as written in code ("UpdateMetadata", ...).
const char* operationName(const DocOperation& operation);

} // namespace quillory
