#pragma once

// Asks for one line of text in a modal dialog: the title, a 360-px field
// (focused, holding `initial`, `hint` as placeholder), "Annulla" and a filled
// confirm button (`action`, default "Salva"). Enter submits. The answer is
// the text without blanks at its ends, or none when it is empty or the
// dialog was closed without an answer.
//
//   std::optional<QString> name = co_await promptForText(this, l10n.renameChat(),
//       {.action = l10n.rename(), .initial = thread->title()});

#include "core/async/async.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;

namespace quillory {

class AppLocalizations;

struct PromptOptions {
    // Label of the confirm button; none: "Salva" ("Save").
    std::optional<QString> action;
    QString hint;
    QString initial;
};

class PromptDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int fieldWidth = 360;

    PromptDialog(const QString& title, const PromptOptions& options, const AppLocalizations& l10n,
                 QWidget* parent = nullptr);

    // The trimmed text when the dialog was confirmed and it is not empty.
    std::optional<QString> answer() const;

    QLineEdit* field() const { return field_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    QLineEdit* field_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

// Opens the dialog window-modal over `parent` and completes when it closes;
// none without a parent.
Task<std::optional<QString>> promptForText(QPointer<QWidget> parent, QString title, PromptOptions options = {});

} // namespace quillory
