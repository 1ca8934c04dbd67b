#pragma once

#include "editors_fixture.h"

#include "ui/document/block_row.h"
#include "ui/document/outline_editor.h"
#include "ui/document/page_card.h"
#include "ui/document/synced_text_field.h"

#include <QLineEdit>
#include <QTextEdit>

#include <functional>

namespace quillory::testing {

// A page with one block of every kind, and a second plain page.
inline Json everyKindJson()
{
    Json doc = documentJson(QStringLiteral("a"), QStringLiteral("p1"), 2);
    doc["pages"][0]["blocks"] = Json::array({
        {{"id", "h"}, {"type", "heading"}, {"text", "Premesse"}, {"level", 1}},
        {{"id", "p"}, {"type", "paragraph"}, {"text", "Testo"}},
        {{"id", "l"}, {"type", "bullets"}, {"items", {"uno", "due"}}},
        {{"id", "t"}, {"type", "table"}, {"columns", {"Voce", "Valore", "Nota"}},
         {"rows", {{"a", "1", "x"}, {"b"}, {"c", "3", "z", "extra"}}}, {"caption", "Tab"}},
        {{"id", "m"}, {"type", "metrics"},
         {"items", {{{"label", "A"}, {"value", "1"}, {"delta", ""}}, {{"label", "B"}, {"value", "2"}, {"delta", ""}},
                    {{"label", "C"}, {"value", "3"}, {"delta", "+1"}}, {{"label", "D"}, {"value", "4"}, {"delta", ""}},
                    {{"label", "E"}, {"value", "5"}, {"delta", ""}}}}},
        {{"id", "q"}, {"type", "quote"}, {"text", "Citazione"}, {"author", "Autore"}},
        {{"id", "c"}, {"type", "callout"}, {"title", "Nota"}, {"text", "Corpo"}},
        {{"id", "i"}, {"type", "image"}, {"caption", "Figura"}, {"height", 240.0}},
    });
    return doc;
}

// The outline editor of document a (by default two pages of a heading and
// two paragraphs), 760 x 900, with helpers to find its cards, rows and
// blocks and to type as the user does.
class OutlineEditorTest : public EditorsFixture {
protected:
    void begin(Json document = documentJson(QStringLiteral("a"), QStringLiteral("p1"), 2), QSize size = QSize(760, 900),
               std::vector<Override> more = {})
    {
        auto w = std::make_shared<StoredWorkspace>(*sample());
        w->documents[0].second = QuillDocument::fromJson(document);
        EditorsFixture::begin(w, std::move(more));
        editor = showView(new OutlineEditor(*container), size);
    }
    // Back to no editor and no workspace, for the next case of a table.
    void end()
    {
        editor = nullptr;
        window.reset();
        container.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    PageCard* card(int index) { return editor->pageCards().at(std::size_t(index)); }
    BlockRow* row(const char* blockId) { return card(0)->rowFor(QString::fromLatin1(blockId)); }
    template<typename E>
    E* editorOf(const char* blockId)
    {
        auto* e = dynamic_cast<E*>(row(blockId)->editor());
        EXPECT_NE(e, nullptr);
        return e;
    }
    BlockPtr block(const char* id)
    {
        const auto at = doc("a")->findBlock(QString::fromLatin1(id));
        return at ? doc("a")->pages().at(at->page)->blocks().at(at->block) : nullptr;
    }
    template<typename B>
    std::shared_ptr<const B> blockAs(const char* id)
    {
        return std::dynamic_pointer_cast<const B>(block(id));
    }

    // Types at the end of the field, as the user does, and leaves it
    // pending (no pause yet).
    void typeAtEnd(SyncedTextField* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        field->input()->setFocus();
        if (field->lineEdit())
            field->lineEdit()->end(false);
        else
            field->textEdit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(field->input(), text);
    }

    // Replaces the field's text as the user would and waits out the pause.
    void typeInto(SyncedTextField* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        field->input()->setFocus();
        if (field->lineEdit())
            field->lineEdit()->selectAll();
        else
            field->textEdit()->selectAll();
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(field->input(), Qt::Key_Return);
            QTest::keyClicks(field->input(), lines.at(i));
        }
        scheduler.advance(SyncedTextField::commitDelayMs);
    }

    OutlineEditor* editor = nullptr;
};

} // namespace quillory::testing
