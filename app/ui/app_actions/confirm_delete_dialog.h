#pragma once

#include "core/async/async.h"

#include <QDialog>

class QPushButton;

namespace quillory {

class AppLocalizations;

// Asks before a deletion: the title, the body in a box 360 wide, "Cancel"
// and a red "Delete" that has the focus. Only "Delete" answers true.
class ConfirmDeleteDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int bodyWidth = 360;
    static constexpr int maxWidth = 560;

    ConfirmDeleteDialog(const AppLocalizations& l10n, const QString& title, const QString& body, QWidget* parent);

    QPushButton* deleteButton() const { return delete_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void paintDeleteButton();

    QPushButton* delete_;
    QPushButton* cancel_;
};

// Opens the confirmation window-modal over `parent` and completes when it
// closes: true only for "Delete". No parent: false, nothing shown.
Task<bool> confirmDelete(QPointer<QWidget> parent, QString title, QString body);

} // namespace quillory
