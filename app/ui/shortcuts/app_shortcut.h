#pragma once

// The application's fixed table of keyboard shortcuts: chords, scope, labels
// and the key texts the interface shows beside them. The user cannot change
// them; every place that shows or binds a shortcut reads this table.

#include <QKeyCombination>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <array>

class QKeyEvent;

namespace quillory {

class AppLocalizations;

// Where a shortcut belongs. Descriptive only: nothing decides on it at run time.
enum class ShortcutScope { global, document, chat };

// One chord: one key with an exact set of Ctrl, Shift and Alt. Keys that exist
// both on the main keyboard and on the numeric pad carry Qt::KeypadModifier
// when the pad's key is meant.
using ShortcutChord = QKeyCombination;

class AppShortcut {
public:
    // In listing order; each row of the table names its value, and the table
    // fails to compile unless every value has exactly one row. `export_` is
    // the shortcut named "export" (a C++ keyword).
    enum Value {
        newChat,
        newDocument,
        focusPrompt,
        stopAgent,
        export_,
        undo,
        redo,
        preview,
        edit,
        previousPage,
        nextPage,
        zoomIn,
        zoomOut,
        zoomReset,
        libraryTab,
        reviewTab,
        logTab,
        closeTab,
        toggleSidebar,
        togglePanel,
        toggleTheme,
    };
    static constexpr int count = 21;

    constexpr AppShortcut(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // All 21 shortcuts in table order.
    static const std::array<AppShortcut, count>& values();

    // The code name: "newChat", "export", "toggleTheme"…
    QString name() const;
    // Every chord, the primary one first.
    const QList<ShortcutChord>& activators() const;
    ShortcutScope scope() const;
    ShortcutChord primary() const;
    // The key text of the primary chord.
    QString keys() const;
    // The Italian label for the Italian texts, the English one for any other set.
    QString label(const AppLocalizations& l10n) const;

    // Whether the key event is one of this shortcut's chords exactly (see
    // tivex::chordOf for how an event reads as a chord).
    bool matches(const QKeyEvent& event) const;

private:
    Value value_;
};

// The key text of one chord: "Ctrl", "Alt", "Shift" as present, then the key's
// name, joined by single blanks ("Ctrl Shift N", "Alt →").
QString keysOf(ShortcutChord chord);

// The chord as a one-key sequence, for maps keyed by QKeySequence.
QKeySequence sequenceOf(ShortcutChord chord);

} // namespace quillory
