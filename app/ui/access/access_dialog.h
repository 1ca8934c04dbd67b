#pragma once

// The sign-in form in a dialog, for entering a new key from the settings: it
// closes by itself after a successful sign-in, and "Cancel" closes it without
// changes.
//
//   co_await showAccessDialog(&container, this);

#include "core/async/async.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace quillory {

class AccessForm;
class ProviderContainer;

class AccessDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int formWidth = 480;

    AccessDialog(ProviderContainer& container, QWidget* parent = nullptr);

    AccessForm* form() const { return form_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    AccessForm* form_;
    QPushButton* cancel_;
};

// Opens the dialog window-modal over the parent's window and completes when
// it closes; at once without a parent.
Task<> showAccessDialog(ProviderContainer* container, QPointer<QWidget> parent);

} // namespace quillory
