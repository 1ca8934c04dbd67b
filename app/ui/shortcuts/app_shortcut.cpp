#include "ui/shortcuts/app_shortcut.h"

#include "../tivex/src/tivex.h"
#include "l10n/app_localizations.h"

#include <QKeyEvent>
#include <QStringList>

#include <utility>

namespace quillory {

namespace {

struct Row {
    const char* name;
    QList<ShortcutChord> chords;
    ShortcutScope scope;
    const char16_t* english;
    const char16_t* italian;
};

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers ctrlPad = Qt::ControlModifier | Qt::KeypadModifier;

constexpr ShortcutChord chord(Qt::KeyboardModifiers mods, Qt::Key key) { return ShortcutChord(mods, key); }

const std::array<Row, AppShortcut::count>& table()
{
    using S = ShortcutScope;
    static const std::array<Row, AppShortcut::count> rows{{
        {"newChat", {chord(ctrl, Qt::Key_N)}, S::global, u"New chat", u"Nuova conversazione"},
        {"newDocument", {chord(ctrlShift, Qt::Key_N)}, S::global, u"New document", u"Nuovo documento"},
        {"focusPrompt", {chord(ctrl, Qt::Key_K)}, S::global, u"Focus the prompt", u"Scrivi un messaggio"},
        {"stopAgent", {chord(Qt::NoModifier, Qt::Key_Escape)}, S::chat, u"Stop the agent", u"Ferma l'agente"},
        {"export", {chord(ctrl, Qt::Key_E)}, S::global, u"Export PDF", u"Esporta PDF"},
        {"undo", {chord(ctrl, Qt::Key_Z)}, S::document, u"Undo", u"Annulla la modifica"},
        {"redo", {chord(ctrlShift, Qt::Key_Z), chord(ctrl, Qt::Key_Y)}, S::document, u"Redo", u"Ripeti la modifica"},
        {"preview", {chord(ctrl, Qt::Key_1)}, S::global, u"Document preview", u"Anteprima del documento"},
        {"edit", {chord(ctrl, Qt::Key_2)}, S::global, u"Edit the document", u"Modifica del documento"},
        {"previousPage", {chord(Qt::AltModifier, Qt::Key_Left)}, S::global, u"Previous page", u"Pagina precedente"},
        {"nextPage", {chord(Qt::AltModifier, Qt::Key_Right)}, S::global, u"Next page", u"Pagina successiva"},
        {"zoomIn", {chord(ctrl, Qt::Key_Equal), chord(ctrl, Qt::Key_Plus), chord(ctrlPad, Qt::Key_Plus)}, S::global, u"Zoom in",
         u"Ingrandisci"},
        {"zoomOut", {chord(ctrl, Qt::Key_Minus), chord(ctrlPad, Qt::Key_Minus)}, S::global, u"Zoom out", u"Riduci"},
        {"zoomReset", {chord(ctrl, Qt::Key_0)}, S::global, u"Reset zoom", u"Dimensione al 100%"},
        {"libraryTab", {chord(ctrl, Qt::Key_T)}, S::global, u"Library", u"Libreria"},
        {"reviewTab", {chord(ctrl, Qt::Key_R)}, S::global, u"Review changes", u"Revisione delle modifiche"},
        {"logTab", {chord(ctrl, Qt::Key_QuoteLeft)}, S::global, u"Agent log", u"Registro dell'agente"},
        {"closeTab", {chord(ctrl, Qt::Key_W)}, S::global, u"Close tab", u"Chiudi la scheda"},
        {"toggleSidebar", {chord(ctrl, Qt::Key_B)}, S::global, u"Toggle sidebar", u"Mostra o nascondi la barra laterale"},
        {"togglePanel", {chord(ctrl, Qt::Key_J)}, S::global, u"Toggle side panel",
         u"Mostra o nascondi il pannello laterale"},
        {"toggleTheme", {chord(ctrlShift, Qt::Key_L)}, S::global, u"Toggle dark mode", u"Tema chiaro o scuro"},
    }};
    return rows;
}

const Row& rowOf(AppShortcut shortcut) { return table()[static_cast<std::size_t>(AppShortcut::Value(shortcut))]; }

QString keyName(ShortcutChord chord)
{
    const bool pad = chord.keyboardModifiers().testFlag(Qt::KeypadModifier);
    switch (chord.key()) {
    case Qt::Key_Escape: return QStringLiteral("Esc");
    case Qt::Key_Left: return QStringLiteral("←");
    case Qt::Key_Right: return QStringLiteral("→");
    case Qt::Key_Equal: return QStringLiteral("+");
    case Qt::Key_Plus: return pad ? QStringLiteral("Num +") : QStringLiteral("+");
    case Qt::Key_Minus: return pad ? QStringLiteral("Num −") : QStringLiteral("−");
    case Qt::Key_QuoteLeft: return QStringLiteral("`");
    default: return QKeySequence(chord.key()).toString(QKeySequence::PortableText).toUpper();
    }
}

} // namespace

namespace {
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

const QList<ShortcutChord>& AppShortcut::activators() const { return rowOf(*this).chords; }

ShortcutScope AppShortcut::scope() const { return rowOf(*this).scope; }

ShortcutChord AppShortcut::primary() const { return activators().front(); }

QString AppShortcut::keys() const { return keysOf(primary()); }

QString AppShortcut::label(const AppLocalizations& l10n) const
{
    const Row& row = rowOf(*this);
    return QString::fromUtf16(l10n.localeTag() == u"it" ? row.italian : row.english);
}

bool AppShortcut::matches(const QKeyEvent& event) const
{
    const ShortcutChord pressed = tivex::chordOf(event);
    return activators().contains(pressed);
}

QString keysOf(ShortcutChord chord)
{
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
