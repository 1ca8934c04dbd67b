/*
 * Answers questions about a shortcut (its name, scope, label, chords and key text) from one table
 * of rows fixed at compile time. An index computed by the compiler leads from an enum value to its
 * row, and a static assertion stops the build when that index has a gap or a clash, so lookups
 * need no check at run time. Chords take a second path: the first request copies them out of the
 * rows into lists, which event matching and the primary chord then read. Key text is made from a
 * chord alone, without the table.
 */
#include "ui/shortcuts/app_shortcut.h"

#include "../tivex/src/tivex.h"
#include "l10n/app_localizations.h"

#include <QKeyEvent>
#include <QStringList>

#include <array>
#include <utility>

namespace quillory {

namespace {

// Each row names its shortcut; rows are found by value, so their order is
// only the order of this listing. The chords of a row: up to three, the
// primary one first.
struct Row {
    AppShortcut::Value value;
    const char* name;
    // Places a row leaves out hold a default-made chord, which chordsOf() takes as empty and
    // skips. A fourth chord for a shortcut needs a larger array.
    std::array<ShortcutChord, 3> chords;
    ShortcutScope scope;
    // Plain UTF-16 literals keep the row usable in constant expressions; label() makes the QString
    // when asked.
    const char16_t* english;
    const char16_t* italian;
};

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
// The pad flag is part of a chord's equality, so Ctrl with the pad's plus needs an entry apart
// from Ctrl with the main plus.
constexpr Qt::KeyboardModifiers ctrlPad = Qt::ControlModifier | Qt::KeypadModifier;

constexpr ShortcutChord chord(Qt::KeyboardModifiers mods, Qt::Key key) { return ShortcutChord(mods, key); }

using A = AppShortcut;
using S = ShortcutScope;

// A new shortcut needs an enum value, a higher AppShortcut::count and a row here. Give the row at
// least one chord: the assertion below counts rows, not chords, and primary() takes the front of
// the list.
constexpr Row kRows[] = {
        {A::newChat, "newChat", {chord(ctrl, Qt::Key_N)}, S::global, u"New chat", u"Nuova conversazione"},
        {A::newDocument, "newDocument", {chord(ctrlShift, Qt::Key_N)}, S::global, u"New document", u"Nuovo documento"},
        {A::focusPrompt, "focusPrompt", {chord(ctrl, Qt::Key_K)}, S::global, u"Focus the prompt", u"Scrivi un messaggio"},
        {A::stopAgent, "stopAgent", {chord(Qt::NoModifier, Qt::Key_Escape)}, S::chat, u"Stop the agent", u"Ferma l'agente"},
        {A::export_, "export", {chord(ctrl, Qt::Key_E)}, S::global, u"Export PDF", u"Esporta PDF"},
        {A::undo, "undo", {chord(ctrl, Qt::Key_Z)}, S::document, u"Undo", u"Annulla la modifica"},
        {A::redo, "redo", {chord(ctrlShift, Qt::Key_Z), chord(ctrl, Qt::Key_Y)}, S::document, u"Redo", u"Ripeti la modifica"},
        {A::preview, "preview", {chord(ctrl, Qt::Key_1)}, S::global, u"Document preview", u"Anteprima del documento"},
        {A::edit, "edit", {chord(ctrl, Qt::Key_2)}, S::global, u"Edit the document", u"Modifica del documento"},
        {A::previousPage, "previousPage", {chord(Qt::AltModifier, Qt::Key_Left)}, S::global, u"Previous page", u"Pagina precedente"},
        {A::nextPage, "nextPage", {chord(Qt::AltModifier, Qt::Key_Right)}, S::global, u"Next page", u"Pagina successiva"},
        {A::zoomIn, "zoomIn", {chord(ctrl, Qt::Key_Equal), chord(ctrl, Qt::Key_Plus), chord(ctrlPad, Qt::Key_Plus)}, S::global, u"Zoom in",
         u"Ingrandisci"},
        {A::zoomOut, "zoomOut", {chord(ctrl, Qt::Key_Minus), chord(ctrlPad, Qt::Key_Minus)}, S::global, u"Zoom out", u"Riduci"},
        {A::zoomReset, "zoomReset", {chord(ctrl, Qt::Key_0)}, S::global, u"Reset zoom", u"Dimensione al 100%"},
        {A::libraryTab, "libraryTab", {chord(ctrl, Qt::Key_T)}, S::global, u"Library", u"Libreria"},
        {A::reviewTab, "reviewTab", {chord(ctrl, Qt::Key_R)}, S::global, u"Review changes", u"Revisione delle modifiche"},
        {A::logTab, "logTab", {chord(ctrl, Qt::Key_QuoteLeft)}, S::global, u"Agent log", u"Registro dell'agente"},
        {A::closeTab, "closeTab", {chord(ctrl, Qt::Key_W)}, S::global, u"Close tab", u"Chiudi la scheda"},
        {A::toggleSidebar, "toggleSidebar", {chord(ctrl, Qt::Key_B)}, S::global, u"Toggle sidebar", u"Mostra o nascondi la barra laterale"},
        {A::togglePanel, "togglePanel", {chord(ctrl, Qt::Key_J)}, S::global, u"Toggle side panel",
         u"Mostra o nascondi il pannello laterale"},
        {A::toggleTheme, "toggleTheme", {chord(ctrlShift, Qt::Key_L)}, S::global, u"Toggle dark mode", u"Tema chiaro o scuro"},
};

// The row index of every value; -1 where no row names it, -2 where two do.
constexpr std::array<int, AppShortcut::count> rowIndexByValue()
{
    std::array<int, AppShortcut::count> index{};
    index.fill(-1);
    for (int i = 0; i < int(std::size(kRows)); ++i) {
        const int value = kRows[i].value;
        // Keeps the write below inside the array; a row skipped here is caught later by the
        // comparison of totals.
        if (value < 0 || value >= AppShortcut::count)
            continue;
        // The first row to name a value stores its own index, a second finds something other than
        // -1 and writes -2, and a third leaves -2 in place. The row for redo is number 6 and its
        // value is 6, so index[6] goes from -1 to 6.
        index[value] = index[value] == -1 ? i : -2;
    }
    return index;
}

constexpr std::array<int, AppShortcut::count> kRowOf = rowIndexByValue();

constexpr bool everyValueHasExactlyOneRow()
{
    // Catches rows the index skipped: a value added to the enum without raising the count gives 22
    // rows against 21, though every entry of kRowOf is still filled.
    if (std::size(kRows) != std::size_t(AppShortcut::count))
        return false;
    for (const int row : kRowOf)
        if (row < 0)
            return false;
    return true;
}
static_assert(everyValueHasExactlyOneRow(), "every shortcut needs exactly one row naming it");

// Indexes without a check, relying on the assertion above and on a value from 0 to count - 1.
const Row& rowOf(AppShortcut shortcut) { return kRows[kRowOf[static_cast<std::size_t>(AppShortcut::Value(shortcut))]]; }

// The chords as the list the bindings read, built once per shortcut.
const QList<ShortcutChord>& chordsOf(AppShortcut shortcut)
{
    // A function-local static: the first call fills it, and the references handed out stay valid
    // until the program ends.
    static const std::array<QList<ShortcutChord>, AppShortcut::count> lists = [] {
        std::array<QList<ShortcutChord>, AppShortcut::count> all;
        // Row order within the chords is kept, so front() is the primary one. Redo ends up with
        // two chords, newChat with one.
        for (const Row& row : kRows)
            for (const ShortcutChord c : row.chords)
                if (c != ShortcutChord())
                    all[row.value] << c;
        return all;
    }();
    return lists[static_cast<std::size_t>(AppShortcut::Value(shortcut))];
}

// The pad shows only in the names of plus and minus, the two keys the table binds there.
QString keyName(ShortcutChord chord)
{
    const bool pad = chord.keyboardModifiers().testFlag(Qt::KeypadModifier);
    switch (chord.key()) {
    case Qt::Key_Escape: return QStringLiteral("Esc");
    case Qt::Key_Left: return QStringLiteral("←");
    case Qt::Key_Right: return QStringLiteral("→");
    // The equals key is zoomIn's primary chord, so its key text reads "Ctrl +" and not "Ctrl =".
    case Qt::Key_Equal: return QStringLiteral("+");
    case Qt::Key_Plus: return pad ? QStringLiteral("Num +") : QStringLiteral("+");
    case Qt::Key_Minus: return pad ? QStringLiteral("Num −") : QStringLiteral("−");
    case Qt::Key_QuoteLeft: return QStringLiteral("`");
    default: return QKeySequence(chord.key()).toString(QKeySequence::PortableText).toUpper();
    }
}

} // namespace

namespace {
// AppShortcut has no default constructor, so the array cannot be made first and filled later; the
// pack builds its elements in place from 0 to count - 1. This needs enum values without gaps.
template<std::size_t... I>
std::array<AppShortcut, AppShortcut::count> allShortcuts(std::index_sequence<I...>)
{
    return {{AppShortcut(static_cast<AppShortcut::Value>(I))...}};
}
} // namespace

const std::array<AppShortcut, AppShortcut::count>& AppShortcut::values()
{
    static const auto all = allShortcuts(std::make_index_sequence<count>());
    return all;
}

QString AppShortcut::name() const { return QString::fromLatin1(rowOf(*this).name); }

const QList<ShortcutChord>& AppShortcut::activators() const { return chordsOf(*this); }

ShortcutScope AppShortcut::scope() const { return rowOf(*this).scope; }

// Needs a list that is not empty, so it rests on each row having a first chord.
ShortcutChord AppShortcut::primary() const { return activators().front(); }

QString AppShortcut::keys() const { return keysOf(primary()); }

QString AppShortcut::label(const AppLocalizations& l10n) const
{
    const Row& row = rowOf(*this);
    // The tag must equal "it" in full; a longer tag that merely begins with it gets the English
    // label.
    return QString::fromUtf16(l10n.localeTag() == u"it" ? row.italian : row.english);
}

bool AppShortcut::matches(const QKeyEvent& event) const
{
    // Compares key and modifiers as one value, so Ctrl+Shift+N matches newDocument and not
    // newChat.
    const ShortcutChord pressed = tivex::chordOf(event);
    return activators().contains(pressed);
}

QString keysOf(ShortcutChord chord)
{
    // The order is fixed at Ctrl, Alt, Shift, however the chord was put together. The pad flag
    // adds no part of its own: zoomOut's second chord reads "Ctrl Num −".
    const Qt::KeyboardModifiers mods = chord.keyboardModifiers();
    QStringList parts;
    if (mods.testFlag(Qt::ControlModifier))
        parts << QStringLiteral("Ctrl");
    if (mods.testFlag(Qt::AltModifier))
        parts << QStringLiteral("Alt");
    if (mods.testFlag(Qt::ShiftModifier))
        parts << QStringLiteral("Shift");
    parts << keyName(chord);
    return parts.join(u' ');
}

QKeySequence sequenceOf(ShortcutChord chord) { return QKeySequence(chord); }

} // namespace quillory
