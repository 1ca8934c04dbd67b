#pragma once

#include "core/async/async.h"
#include "features/update/install_problem.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quillory {

class AppLocalizations;
class ElidedLabel;
class ProviderContainer;
class ThemeWatch;

// The offered release and what to do about it: its version, why it can or
// cannot be installed, its notes, a warning about chats still running, and
// "Later" beside the button that installs (none while a problem blocks it).
class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int contentWidth = 360;

    struct Content {
        QString version;
        QString notes;
        std::optional<InstallProblem> problem;
        bool lastAttemptFailed = false;
        // The install folder and the update log, as the user's system writes paths.
        QString installFolder;
        QString logPath;
        // Threads whose agent is running now.
        int runningChats = 0;
    };

    UpdateDialog(const AppLocalizations& l10n, const Content& content, QWidget* parent);
    ~UpdateDialog() override;

    QLabel* title() const { return title_; }
    QLabel* message() const { return message_; }
    // None when the notes are empty or blank.
    QLabel* notes() const { return notes_; }
    // None without running chats or with a problem.
    ElidedLabel* runningWarning() const { return running_; }
    QPushButton* laterButton() const { return later_; }
    // None with a problem.
    QPushButton* confirmButton() const { return confirm_; }

private:
    QScrollArea* addContent(const AppLocalizations& l10n, const Content& content);
    void addNotes(const AppLocalizations& l10n, const QString& notes, QVBoxLayout* column);
    QHBoxLayout* buttonRow(const AppLocalizations& l10n, const Content& content);
    void followTheme();

    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* notesHeading_ = nullptr;
    QLabel* notes_ = nullptr;
    ElidedLabel* running_ = nullptr;
    QPushButton* later_ = nullptr;
    QPushButton* confirm_ = nullptr;
    std::unique_ptr<ThemeWatch> theme_;
};

// Shows the update dialog for the offered release over the navigator; when
// the user confirms, saves everything and installs (the application then
// quits), or tells that saving failed and installs nothing. Nothing without a
// navigator or an offered release. The container outlives the dialog.
Task<> showUpdateDialog(ProviderContainer& container);

} // namespace quillory
