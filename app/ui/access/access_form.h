#pragma once

// The sign-in form: the access key, the supervision notice to acknowledge and
// the button that has the service check the key and stores it once accepted.
// The access gate shows it full-window; showAccessDialog offers it in a dialog.
//
//   auto* form = new AccessForm(container, {.initialError = status->message()});

#include "core/async/async.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quillory {

class AppLocalizations;
class DesktopCredentials;
class ElidedLabel;
class ProviderContainer;
class ThemeWatch;

class AccessForm : public QWidget {
    Q_OBJECT
public:
    struct Props {
        // Shown below the field until the form's own error replaces it.
        std::optional<QString> initialError;
        // Runs after a successful sign-in (the dialog closes itself with it).
        std::function<void()> afterSignIn;
    };

    AccessForm(ProviderContainer& container, Props props, QWidget* parent = nullptr);
    ~AccessForm() override;

    // The gate passes the status message again on every change of it; the
    // form keeps everything else.
    void setInitialError(std::optional<QString> error);

    // Submits as the button and Enter do: nothing unless the notice is ticked
    // and no check runs; otherwise the form check, then the service's.
    void submit();

    bool isChecking() const { return checking_; }
    bool isKeyHidden() const { return keyHidden_; }
    // The error under the field as shown (empty: none).
    QString shownError() const;

    QLineEdit* keyField() const { return key_; }
    QAction* visibilityAction() const { return visibility_; }
    QCheckBox* noticeBox() const { return notice_; }
    QPushButton* activateButton() const { return activate_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    static Task<> runSubmit(QPointer<AccessForm> form, QString key);
    void addHeading(QVBoxLayout* column);
    void addConsent(QVBoxLayout* column);
    void setChecking(bool checking);
    void setOwnError(std::optional<QString> error);
    void setKeyHidden(bool hidden);
    void refreshError();
    void refreshButton();

    ProviderContainer* container_;
    std::shared_ptr<const AppLocalizations> l10n_;
    DesktopCredentials* credentials_;
    Props props_;
    std::optional<QString> ownError_;
    bool checking_ = false;
    bool keyHidden_ = true;
    bool focused_ = false;

    ElidedLabel* title_;
    ElidedLabel* intro_;
    ElidedLabel* fieldLabel_;
    QLineEdit* key_;
    QAction* visibility_;
    ElidedLabel* error_;
    ElidedLabel* noticeText_;
    QCheckBox* notice_;
    QPushButton* activate_;
    std::unique_ptr<ThemeWatch> theme_;
};

} // namespace quillory
