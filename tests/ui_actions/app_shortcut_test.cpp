/*
 * Pins the shortcut table and the way key events are matched against it. One test walks
 * `AppShortcut::values()` beside a hand-written table and compares names, positions, scopes, key
 * texts and labels in two languages. Another checks exact characters and modifier order in key
 * texts. The last builds key events, runs each past the whole table and expects one given shortcut
 * or none. Adding, moving or rebinding a shortcut therefore means editing the expected rows, and
 * perhaps the event cases too.
 */
#include "ui/shortcuts/app_shortcut.h"

#include "l10n/app_localizations.h"

#include <QKeyEvent>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace quillory {
namespace {

// One expected shortcut. `keyTexts` has one entry per activating chord, in the same order, and its
// first entry is also the text expected from `keys()`.
struct ShortcutRow {
    const char* name;
    ShortcutScope scope;
    QStringList keyTexts;
    QString english;
    QString italian;
};

// The whole table, in order: any change of a chord, a label or the order shows here.
const std::vector<ShortcutRow>& expectedTable()
{
    using S = ShortcutScope;
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The zoomIn row lists "Ctrl +" twice on purpose: separate chords can share a text, and
    // the comparison covers the whole list, so dropping the repeat would fail.
    static const std::vector<ShortcutRow> rows{
        {"newChat", S::global, {"Ctrl N"}, "New chat", "Nuova conversazione"},
        {"newDocument", S::global, {"Ctrl Shift N"}, "New document", "Nuovo documento"},
        {"focusPrompt", S::global, {"Ctrl K"}, "Focus the prompt", "Scrivi un messaggio"},
        {"stopAgent", S::chat, {"Esc"}, "Stop the agent", "Ferma l'agente"},
        {"export", S::global, {"Ctrl E"}, "Export PDF", "Esporta PDF"},
        {"undo", S::document, {"Ctrl Z"}, "Undo", "Annulla la modifica"},
        {"redo", S::document, {"Ctrl Shift Z", "Ctrl Y"}, "Redo", "Ripeti la modifica"},
        {"preview", S::global, {"Ctrl 1"}, "Document preview", "Anteprima del documento"},
        {"edit", S::global, {"Ctrl 2"}, "Edit the document", "Modifica del documento"},
        {"previousPage", S::global, {"Alt ←"}, "Previous page", "Pagina precedente"},
        {"nextPage", S::global, {"Alt →"}, "Next page", "Pagina successiva"},
        {"zoomIn", S::global, {"Ctrl +", "Ctrl +", "Ctrl Num +"}, "Zoom in", "Ingrandisci"},
        {"zoomOut", S::global, {"Ctrl −", "Ctrl Num −"}, "Zoom out", "Riduci"},
        {"zoomReset", S::global, {"Ctrl 0"}, "Reset zoom", "Dimensione al 100%"},
        {"libraryTab", S::global, {"Ctrl T"}, "Library", "Libreria"},
        {"reviewTab", S::global, {"Ctrl R"}, "Review changes", "Revisione delle modifiche"},
        {"logTab", S::global, {"Ctrl `"}, "Agent log", "Registro dell'agente"},
        {"closeTab", S::global, {"Ctrl W"}, "Close tab", "Chiudi la scheda"},
        {"toggleSidebar", S::global, {"Ctrl B"}, "Toggle sidebar", "Mostra o nascondi la barra laterale"},
        {"togglePanel", S::global, {"Ctrl J"}, "Toggle side panel", "Mostra o nascondi il pannello laterale"},
        {"toggleTheme", S::global, {"Ctrl Shift L"}, "Toggle dark mode", "Tema chiaro o scuro"},
    };
    return rows;
}

TEST(AppShortcutTest, TableHoldsTheTwentyOneShortcutsInOrderWithTheirChordsScopesAndLabels)
{
    // Labels are asked for with an explicit localization object, so both languages are checked in
    // one run whatever the system locale is.
    const AppLocalizationsIt it;
    const AppLocalizationsEn en;
    const auto& expected = expectedTable();
    // Fatal on mismatch, because the loop uses one index for both tables.
    ASSERT_EQ(AppShortcut::values().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const AppShortcut shortcut = AppShortcut::values()[i];
        const ShortcutRow& row = expected[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shortcut.name(), QString::fromLatin1(row.name));
        // The enum value must equal the position in `values()`. For example, newChat is 0, redo is
        // 6 and toggleTheme is 20, so reordering one without the other fails.
        EXPECT_EQ(int(AppShortcut::Value(shortcut)), int(i));
        EXPECT_EQ(shortcut.scope(), row.scope);
        QStringList texts;
        // Converts each chord separately, keeping order and repeats. For redo this gives "Ctrl
        // Shift Z" and then "Ctrl Y".
        for (ShortcutChord chord : shortcut.activators())
            texts << keysOf(chord);
        EXPECT_EQ(texts, row.keyTexts);
        // The first activator is the primary one, and `keys()` gives its text alone, so redo shows
        // "Ctrl Shift Z" and never mentions "Ctrl Y" there.
        EXPECT_EQ(shortcut.primary(), shortcut.activators().front());
        EXPECT_EQ(shortcut.keys(), row.keyTexts.front());
        EXPECT_EQ(shortcut.label(it), row.italian);
        EXPECT_EQ(shortcut.label(en), row.english);
    }
}

TEST(AppShortcutTest, KeyTextsUseTheMinusSignAndTheBackquoteCharacter)
{
    // U+2212 is the true minus sign. An ordinary hyphen looks much the same but would make this
    // comparison fail.
    EXPECT_EQ(AppShortcut(AppShortcut::zoomOut).keys(), QString::fromUtf16(u"Ctrl \u2212"));
    // Character 96 is the backquote, given by its code so that it cannot be mistaken for an
    // apostrophe or an accent.
    EXPECT_EQ(AppShortcut(AppShortcut::logTab).keys(), QStringLiteral("Ctrl ") + QChar(96));
    EXPECT_EQ(AppShortcut(AppShortcut::redo).keys(), QStringLiteral("Ctrl Shift Z"));
    // Modifier order in a key text is Ctrl, Alt, Shift whatever the chord.
    EXPECT_EQ(keysOf(QKeyCombination(Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, Qt::Key_P)),
              QStringLiteral("Ctrl Alt Shift P"));
}

// Builds a key press and returns the shortcut that matches it, or nothing. The scan goes on after
// a hit so that a second shortcut claiming the same chord is reported. That report is not fatal,
// and the later match is then returned. Scope plays no part, so a chord has to be unique across
// global, chat and document shortcuts alike.
std::optional<AppShortcut> shortcutFor(Qt::Key key, Qt::KeyboardModifiers mods)
{
    QKeyEvent event(QEvent::KeyPress, key, mods);
    std::optional<AppShortcut> found;
    for (AppShortcut s : AppShortcut::values()) {
        if (s.matches(event)) {
            EXPECT_FALSE(found) << "two shortcuts match one chord";
            found = s;
        }
    }
    return found;
}

TEST(AppShortcutTest, KeyEventsMatchOnlyTheirExactChord)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
    // An empty `expected` means that no shortcut may react to the event.
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::optional<AppShortcut::Value> expected;
    };
    // The keypad flag counts differently by key. Ctrl with plus or minus zooms with or without it,
    // Ctrl 1 matches only without it, and Alt Left still matches when it is set. Other extra
    // modifiers break a match: Ctrl N opens a new chat, but adding Alt or Meta leaves nothing, and
    // adding Shift selects newDocument instead.
    const Case cases[] = {
        {"Ctrl N", Qt::Key_N, ctrl, AppShortcut::newChat},
        {"Ctrl Shift N is the new document", Qt::Key_N, ctrl | Qt::ShiftModifier, AppShortcut::newDocument},
        {"a modifier more than the chord", Qt::Key_N, ctrl | Qt::AltModifier, std::nullopt},
        {"the Windows key held", Qt::Key_N, ctrl | Qt::MetaModifier, std::nullopt},
        {"no modifier", Qt::Key_N, Qt::NoModifier, std::nullopt},
        {"Ctrl Equal", Qt::Key_Equal, ctrl, AppShortcut::zoomIn},
        {"Ctrl plus-sign key", Qt::Key_Plus, ctrl, AppShortcut::zoomIn},
        {"Ctrl Numpad Add", Qt::Key_Plus, ctrl | pad, AppShortcut::zoomIn},
        {"Ctrl Minus", Qt::Key_Minus, ctrl, AppShortcut::zoomOut},
        {"Ctrl Numpad Subtract", Qt::Key_Minus, ctrl | pad, AppShortcut::zoomOut},
        {"Ctrl Digit 1", Qt::Key_1, ctrl, AppShortcut::preview},
        {"Ctrl Numpad 1 is not the main digit", Qt::Key_1, ctrl | pad, std::nullopt},
        {"Alt Left from the pad arrows", Qt::Key_Left, Qt::AltModifier | pad, AppShortcut::previousPage},
        {"Ctrl Y redoes", Qt::Key_Y, ctrl, AppShortcut::redo},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, AppShortcut::stopAgent},
        {"Ctrl Backquote", Qt::Key_QuoteLeft, ctrl, AppShortcut::logTab},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = shortcutFor(c.key, c.mods);
        // Once this passes, both optionals are filled or both are empty, so checking `found` alone
        // is enough before dereferencing the two. A mismatch ends the test and skips the remaining
        // cases.
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_EQ(AppShortcut::Value(*found), *c.expected);
        }
    }
}

} // namespace
} // namespace quillory
