#pragma once

// The strip above the shell while the service is under maintenance or cannot
// be reached: an icon, what is wrong, "Details" (a dialog with the whole
// text) and "Try again" (one status check now, disabled while one runs).

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace quillory {

class AppLocalizations;
class ElidedLabel;
class IconGlyph;
class ServiceStatus;
class ThemeWatch;

class ServiceBanner : public QWidget {
    Q_OBJECT
public:
    enum class Kind { unreachable, maintenance };

    // What the banner and its dialog say, from the status: none while the
    // service is reachable and not under maintenance.
    struct Texts {
        Kind kind;
        QString title;
        QString text;
    };
    static std::optional<Texts> textsFor(const ServiceStatus& status, const AppLocalizations& l10n);

    explicit ServiceBanner(std::shared_ptr<const AppLocalizations> l10n, QWidget* parent = nullptr);
    ~ServiceBanner() override;

    // Shows the status's state; hides itself when there is nothing to say.
    void present(const std::shared_ptr<ServiceStatus>& status);
    // Shows the texts as they are (none hides the banner); "Try again" is
    // disabled while a check runs.
    void presentTexts(std::optional<Texts> texts, bool checking);

    const std::optional<Texts>& texts() const { return texts_; }
    QPushButton* detailsButton() const { return details_; }
    QPushButton* tryAgainButton() const { return tryAgain_; }
    // The details dialog while it is open.
    QDialog* detailsDialog() const { return dialog_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openDetails();

    std::shared_ptr<const AppLocalizations> l10n_;
    std::weak_ptr<ServiceStatus> status_;
    std::optional<Texts> texts_;
    IconGlyph* icon_;
    ElidedLabel* title_;
    QPushButton* details_;
    QPushButton* tryAgain_;
    QPointer<QDialog> dialog_;
    std::unique_ptr<ThemeWatch> theme_;
};

// The details of the banner: its title, its text and "Got it".
class ServiceDetailsDialog : public QDialog {
    Q_OBJECT
public:
    ServiceDetailsDialog(const QString& title, const QString& text, const AppLocalizations& l10n,
                         QWidget* parent = nullptr);
    QPushButton* gotItButton() const { return gotIt_; }

private:
    QPushButton* gotIt_;
};

} // namespace quillory
