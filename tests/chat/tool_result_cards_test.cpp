/*
 * Checks which cards a finished tool call puts into the chat, and the summary of what a whole turn
 * changed. Both are worked out from a document before and after, and both hand the versions they
 * refer to to a put function whose returned key ends up in the card. The tests build such pairs
 * from one set of three pages, with different updatedAt seconds so that their version keys differ,
 * and compare the dumped props as exact text. Where no card is due, the result must be empty.
 */
#include "features/agent/chat/tool_result_cards.h"

#include "chat_fixtures.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::testing;

namespace {

// Three pages; the versions below edit, add or remove pages of it.
const std::vector<PageSpec> kPages = {
    {"p1", "Premesse", "standard", {"Tra le parti"}},
    {"p2", "Oggetto", "standard", {"Il locatore concede in locazione"}},
    {"p3", "Canone", "twoColumn", {"Il canone annuo è di euro mille"}},
};

// Works on its own copy of the pages, so kPages stays as it is and calls can be nested to edit two
// pages. The index counts from 0: index 2 is the page that cards call 3.
std::vector<PageSpec> edited(std::vector<PageSpec> pages, std::size_t index, const QString& text)
{
    pages[index].texts.push_back(text);
    return pages;
}

// Records every version handed to the snapshot store, in order.
struct RecordingPut {
    std::vector<QString> keys;
    PutVersion fn()
    {
        // The function points back at this recorder, which therefore has to outlive it. The
        // returned key is the text expected in the cards' snapshot, before and after fields.
        return [this](const DocumentPtr& d) {
            keys.push_back(versionKey(*d));
            return keys.back();
        };
    }
};

AgentToolCall call(const char* name) { return AgentToolCall{"call-1", name, Json::object()}; }

// Facts of a call that succeeded. The focus is a page number counted from 1, and mutates says
// whether the tool changes documents.
ToolResultFacts ok(std::optional<int> focus = std::nullopt, Json data = Json(), bool mutates = true)
{
    return ToolResultFacts{true, focus, std::move(data), mutates};
}

// Joins name and props of the cards in order, so one comparison covers their number, order and key
// order. No cards give an empty string.
std::string cardsText(const std::vector<UiComponent>& cards)
{
    std::string out;
    for (const UiComponent& c : cards)
        out += c.component.toStdString() + dumped(c.props) + ";";
    return out;
}

class PresentToolResult : public ::testing::Test {
protected:
    DocumentPtr before = documentOf("d1", kPages, 1);
    RecordingPut put;
};

} // namespace

TEST_F(PresentToolResult, AFailedResultGivesNoCardWhateverTheTool)
{
    const DocumentPtr after = documentOf("d1", edited(kPages, 1, "Nuova clausola"), 2);
    for (const char* tool : {"create_document", "export_pdf", "add_page", "update_block", "delete_page"}) {
        ToolResultFacts failed = ok(2, Json{{"path", "/tmp/a.pdf"}});
        // Focus, path and an edited page are all present, so the failure alone has to suppress the
        // card.
        failed.ok = false;
        EXPECT_TRUE(presentToolResult(after, before, call(tool), failed, put.fn()).empty()) << tool;
    }
    EXPECT_TRUE(put.keys.empty());
}

TEST_F(PresentToolResult, DocumentExportAndPageCardsOfTheirTools)
{
    const DocumentPtr after = documentOf("d1", kPages, 2);
    const std::string key = versionKey(*after).toStdString();
    struct Case {
        const char* tool;
        ToolResultFacts result;
        DocumentPtr after;
        std::string cards;
    };
    // An export needs both a path in its data and a document to give a card, and an added page
    // needs a focus. Before and after hold the same pages here, so the add_page card comes from
    // the focus and not from a comparison.
    const Case cases[] = {
        {"create_document", ok(), after, R"(document_card{"documentId":"d1","snapshot":")" + key + R"("};)"},
        {"create_document", ok(), nullptr, ""},
        {"export_pdf", ok(std::nullopt, Json{{"path", "/home/u/Contratto.pdf"}}), after,
         R"(export_result{"path":"/home/u/Contratto.pdf","documentId":"d1","pages":3};)"},
        {"export_pdf", ok(std::nullopt, Json{{"bytes", 10}}), after, ""},
        {"export_pdf", ok(std::nullopt, Json{{"path", "/home/u/Contratto.pdf"}}), nullptr, ""},
        {"add_page", ok(3), after, R"(pdf_page{"documentId":"d1","snapshot":")" + key + R"(","page":3,"added":true};)"},
        {"add_page", ok(), after, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cardsText(presentToolResult(c.after, before, call(c.tool), c.result, put.fn())), c.cards) << c.tool;
}

TEST_F(PresentToolResult, AnEditOfTheFocusedPageGivesItsDiffWithBothVersionsStored)
{
    // Pages 1 and 3 both differ, so the focus has to decide that page 3 is shown. Its word count
    // goes from 7 to 9 with the two added words.
    const DocumentPtr after = documentOf("d1", edited(edited(kPages, 0, "Premessa nuova"), 2, "più spese"), 2);
    const auto cards = presentToolResult(after, before, call("update_block"), ok(3), put.fn());
    EXPECT_EQ(cardsText(cards),
              R"(pdf_diff{"documentId":"d1","before":")" + versionKey(*before).toStdString() + R"(","after":")"
                  + versionKey(*after).toStdString()
                  + R"(","pageBefore":3,"page":3,"title":"Canone","wordsBefore":7,"wordsAfter":9,"layoutBefore":"twoColumn","layoutAfter":"twoColumn"};)");
    EXPECT_EQ(put.keys, (std::vector<QString>{versionKey(*before), versionKey(*after)}));
}

TEST_F(PresentToolResult, WithoutAFocusTheFirstChangedPageIsShown)
{
    // Pages 2 and 3 both differ; without a focus the lower number wins.
    const DocumentPtr after = documentOf("d1", edited(edited(kPages, 1, "due"), 2, "tre"), 2);
    const auto cards = presentToolResult(after, before, call("replace_text"), ok(), put.fn());
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].props["page"], 2);
    EXPECT_EQ(cards[0].props["title"], "Oggetto");
}

TEST_F(PresentToolResult, NoDiffForAnAddedFocusPageAnUnchangedDocumentOrAnotherDocument)
{
    std::vector<PageSpec> withNew = kPages;
    // The new page lands at index 1 and so is page 2, the focus of the first case. It has no
    // earlier state to compare with.
    withNew.insert(withNew.begin() + 1, PageSpec{"p9", "Nuova", "standard", {"Testo"}});
    const DocumentPtr added = documentOf("d1", withNew, 2);
    // Its version key differs from that of before, so a comparison of keys alone would wrongly
    // report a change.
    const DocumentPtr sameContent = documentOf("d1", kPages, 2);
    const DocumentPtr other = documentOf("d2", edited(kPages, 1, "x"), 2);
    const DocumentPtr editedAfter = documentOf("d1", edited(kPages, 1, "x"), 2);
    struct Case {
        const char* name;
        DocumentPtr after;
        DocumentPtr before;
        ToolResultFacts result;
    };
    const Case cases[] = {
        {"focus on the page the call added", added, before, ok(2)},
        {"same object before and after", before, before, ok(2)},
        {"new object with the same pages", sameContent, before, ok(2)},
        {"another document", other, before, ok(2)},
        {"no document before", editedAfter, nullptr, ok(2)},
        {"a tool that does not change documents", editedAfter, before, ok(2, Json(), false)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(presentToolResult(c.after, c.before, call("insert_block"), c.result, put.fn()).empty()) << c.name;
}

TEST(SummarizeChanges, ATurnThatOnlyRemovedPageThreeListsThatPage)
{
    const DocumentPtr before = documentOf("d1", kPages, 1);
    const DocumentPtr after = documentOf("d1", {kPages[0], kPages[1]}, 2);
    RecordingPut put;
    // 12,345,678 µs become 12.345 seconds: the rest below a millisecond is cut off, where rounding
    // would give 12.346.
    const Json props = summarizeChanges(after, before, std::chrono::microseconds(12'345'678), put.fn(), 4, "turn77");
    // The removed page has no position after the turn, so its number 3 is the one it had before,
    // and its words go from 7 to 0.
    EXPECT_EQ(dumped(props),
              R"({"turnId":"turn77","documentId":"d1","title":"Contratto di locazione","before":")"
                  + versionKey(*before).toStdString() + R"(","after":")" + versionKey(*after).toStdString()
                  + R"(","seconds":12.345,"tools":4,"pages":[{"kind":"removed","title":"Canone","page":3,"wordsBefore":7,"wordsAfter":0}]})");
    EXPECT_EQ(put.keys, (std::vector<QString>{versionKey(*before), versionKey(*after)}));
}

TEST(SummarizeChanges, EachChangeInPageOrderWithItsPositionAfterTheTurn)
{
    std::vector<PageSpec> pages = edited(kPages, 0, "aggiunta");
    pages.push_back(PageSpec{"p4", "Firme", "standard", {"Letto e sottoscritto"}});
    const DocumentPtr before = documentOf("d1", kPages, 1);
    const DocumentPtr after = documentOf("d1", pages, 2);
    RecordingPut put;
    const Json props = summarizeChanges(after, before, std::chrono::microseconds(999), put.fn(), 0, "turn1");
    // 999 µs is less than a millisecond and is cut to zero, yet the value stays a decimal number
    // in the JSON.
    EXPECT_EQ(props["seconds"].dump(), "0.0");
    // Pages 2 and 3 are unchanged and left out. The first page grows from 3 words to 4, and the
    // added one is listed under its new position, 4.
    EXPECT_EQ(dumped(props["pages"]),
              R"([{"kind":"edited","title":"Premesse","page":1,"wordsBefore":3,"wordsAfter":4},)"
              R"({"kind":"added","title":"Firme","page":4,"wordsBefore":0,"wordsAfter":3}])");
}
