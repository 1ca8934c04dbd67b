#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Where the messages of a chat archive's text lie, found by one pass over
// the bytes without building any of them, so that the last few can be read
// first and the others later:
//   {"version":1,"messages":[{...},{...}],"turns":[...]}
//   head:  {"version":1,"messages":[],"turns":[...]}
//   items: the place of each {...} in the text
// Only delimited here, not checked: the head and each item are parsed to
// check them, and together they hold exactly the archive's text, so they all
// parse exactly when the whole would.
struct ChatArchiveLayout {
    struct Item {
        std::size_t begin = 0;
        std::size_t end = 0; // past its last byte
        // The raw text of the item's "props" "id" and of its "createdAt",
        // when written without escapes (the clock's hints; empty otherwise).
        std::string_view id;
        std::string_view createdAt;
    };

    // The text with the "messages" array emptied.
    std::string head;
    std::vector<Item> items;

    // None when the text does not have a written archive's shape (an object
    // with one top-level "messages" array, named without escapes) or is cut
    // short: it is then read whole.
    static std::optional<ChatArchiveLayout> of(std::string_view text);
};

} // namespace quillory
