#pragma once

// The Updates section of the settings: its caption above a framed box with
// the one row "Installed version", whose help tells the update's stage and
// whose control shows the running version and either checks for updates now
// or opens the update dialog. The settings screen places it and keeps the
// gap after it.
//
//   column->addWidget(new UpdateSection(container));

#include "core/state/state.h"
#include "features/update/update_state.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace quillory {

class AppLocalizations;
class OutlinedBox;
class Pill;
class ThemeWatch;

class UpdateSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int boxRadius = 12;

    explicit UpdateSection(ProviderContainer& container, QWidget* parent = nullptr);
    ~UpdateSection() override;

    // The row's help for a state (the first that applies).
    static QString helpOf(const UpdateState& state, const AppLocalizations& l10n);

    QLabel* caption() const { return caption_; }
    QLabel* help() const { return help_; }
    // Hidden until the version and the build are known.
    Pill* versionPill() const { return version_; }
    // "Update the app" in phase ready or blocked; hidden otherwise.
    QPushButton* updateButton() const { return update_; }
    // "Check now" outside ready, blocked and off; enabled only in idle while no check runs.
    QPushButton* checkButton() const { return check_; }

private:
    QWidget* buildRow();
    void present(const Ptr<UpdateState>& state);
    void keepRowHeight();

    ProviderContainer* container_;
    Ptr<AppLocalizations> l10n_;
    QLabel* caption_;
    OutlinedBox* box_;
    QWidget* row_;
    QLabel* title_;
    QLabel* help_;
    Pill* version_;
    QPushButton* update_;
    QPushButton* check_;
    std::unique_ptr<ThemeWatch> theme_;
    Watch watch_;
};

} // namespace quillory
