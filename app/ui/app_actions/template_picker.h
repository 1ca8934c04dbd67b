#pragma once

#include "core/async/async.h"
#include "features/document/data/doc_templates.h"

#include <QDialog>

#include <optional>

namespace quillory {

class AppLocalizations;

// Chooses the template of a new document: a title, a line of help, one tile
// per built-in template and a cancel button. Accepting with a tile gives that
// template; closing any other way gives none.
class TemplatePicker : public QDialog {
    Q_OBJECT
public:
    static constexpr int maxWidth = 520;
    static constexpr int minWidth = 280;
    // Room the dialog leaves on either side inside the window.
    static constexpr int windowMargin = 40;
    static constexpr int tileGap = 6;

    TemplatePicker(const AppLocalizations& l10n, QWidget* parent);

    // The tile chosen, or none.
    std::optional<DocTemplate> chosen() const;

private:
    std::optional<std::size_t> chosen_;
};

// Opens the picker window-modal over `parent` and completes when it closes.
Task<std::optional<DocTemplate>> pickTemplate(QPointer<QWidget> parent);

} // namespace quillory
