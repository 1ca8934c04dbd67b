#pragma once

#include <QString>

namespace quillory {

// Qt's own texts (the file dialog's "Save" and "Look in", a field's Cut,
// Copy and Paste, the standard buttons) in the interface language: Qt's
// translation of its base module for that language is installed in the
// application, in place of the one installed before. English, the language
// Qt is written in, needs none. Call it again when the language changes;
// open dialogs follow at once.
//
// The translation is looked for in the folder "translations" beside the
// program (where a Windows installation keeps it), then in Qt's own
// translations folder (Debian's qt6-translations-l10n). True when the
// language's texts are in place (always for English); false when no
// translation was found, and Qt then speaks English.
bool useQtTranslations(const QString& localeTag);

// The language whose translation is installed: "" while Qt speaks English.
QString installedQtTranslation();

} // namespace quillory
