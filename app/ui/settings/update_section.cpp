/*
 * Shows the installed version and the updater's stage, with the button that fits that stage. The
 * constructor builds the widgets through buildRow(), wires the buttons and then sets up two
 * watches: one restyles the labels for the theme, the other hands an UpdateState to present(),
 * which sets help, pill and buttons from that state alone. A click changes no widget here
 * directly; it starts a task, and a change to the provider's state comes back through present().
 */
#include "ui/settings/update_section.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "core/theme/app_theme.h"
#include "features/update/update_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/common/outlined_box.h"
#include "ui/common/pill.h"
#include "ui/common/theme_watch.h"
#include "ui/settings/update_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillory {

namespace {

// Error handler for the tasks both buttons spawn: an error that escapes one ends here as a debug
// line.
void reportSectionLost(std::exception_ptr error)
{
    debugLine(QStringLiteral("update action failed: ") + errorText(error));
}

} // namespace

// The order of the tests is the priority. A running check hides a release that is already offered,
// and checkFailed counts only when nothing is offered: with an offered release and a failed check
// the help still names the version. The third test also guarantees that release is set when the
// last line reads it.
QString UpdateSection::helpOf(const UpdateState& state, const AppLocalizations& l10n)
{
    if (state.phase == UpdatePhase::off)
        return l10n.updateOffHelp();
    if (state.checking)
        return l10n.updateCheckingHelp();
    if (!state.release || !state.offered())
        return state.checkFailed ? l10n.updateUnreachableHelp() : l10n.updateUpToDateHelp();
    return l10n.updateVersionReady(state.release->version());
}

UpdateSection::UpdateSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(&container), l10n_(container.read(l10nProvider))
{
    setObjectName(QStringLiteral("UpdateSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    caption_ = new QLabel(l10n_->updatesSection(), this);
    caption_->setObjectName(QStringLiteral("UpdateSectionCaption"));
    caption_->setTextFormat(Qt::PlainText);
    column->addWidget(caption_);

    box_ = new OutlinedBox({.padding = QMargins(16, 12, 16, 12), .radius = boxRadius}, this);
    box_->setObjectName(QStringLiteral("UpdateSectionBox"));
    // buildRow() must run before the connections and watches below: the widget pointers have no
    // initial value until it sets them.
    box_->setChild(buildRow());
    column->addWidget(box_);

    // The handlers reach the container through a bare pointer, so it must outlive the section.
    connect(update_, &QPushButton::clicked, this, [this] { spawn(showUpdateDialog(*container_), reportSectionLost); });
    connect(check_, &QPushButton::clicked, this,
            [this] { spawn(container_->notifier(updateProvider)->check(), reportSectionLost); });

    theme_ = std::make_unique<ThemeWatch>(this, [this] {
        const TextTheme& text = TextTheme::of();
        caption_->setFont(text.titleSmall.font());
        title_->setFont(text.bodyMedium.font());
        help_->setFont(text.bodySmall.font());
        // Changes a copy of the label's own palette, so its other colours stay; WindowText is the
        // role a QLabel draws its text in.
        QPalette palette = help_->palette();
        palette.setColor(QPalette::WindowText, text.bodySmall.color);
        help_->setPalette(palette);
        // Button size hints depend on font and style, so the height is measured again with the
        // theme.
        keepRowHeight();
    });
    watch_ = Watch(container, updateProvider, [this](const Ptr<UpdateState>& state) { present(state); });
}

// The installed version's title and help, its pill, and the two buttons.
QWidget* UpdateSection::buildRow()
{
    row_ = new QWidget(box_);
    auto* row = row_;
    row->setObjectName(QStringLiteral("InstalledVersionRow"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(16);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(l10n_->updateInstalledVersion(), row);
    title_->setObjectName(QStringLiteral("InstalledVersionTitle"));
    title_->setTextFormat(Qt::PlainText);
    help_ = new QLabel(row);
    help_->setObjectName(QStringLiteral("InstalledVersionHelp"));
    help_->setTextFormat(Qt::PlainText);
    help_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(help_);
    // Stretch 1 against 0 for the action: spare width goes to the texts, and the pill and button
    // keep their natural size.
    rowLayout->addLayout(texts, 1);

    // The compact action: the version pill and one button.
    auto* action = new QHBoxLayout;
    action->setSpacing(8);
    version_ = new Pill(Pill::Props{}, row);
    version_->setObjectName(QStringLiteral("InstalledVersionPill"));
    update_ = new QPushButton(l10n_->updateTheApp(), row);
    update_->setObjectName(QStringLiteral("UpdateTheAppButton"));
    update_->setProperty("buttonKind", QStringLiteral("filled"));
    check_ = new QPushButton(l10n_->updateCheckNow(), row);
    check_->setObjectName(QStringLiteral("CheckNowButton"));
    check_->setProperty("buttonKind", QStringLiteral("outlined"));
    action->addWidget(version_, 0, Qt::AlignVCenter);
    action->addWidget(update_, 0, Qt::AlignVCenter);
    action->addWidget(check_, 0, Qt::AlignVCenter);
    rowLayout->addLayout(action, 0);
    return row;
}

// Defined here, where ThemeWatch is a complete type, as its unique_ptr needs. watch_ is declared
// last and so goes first, before the labels present() writes to.
UpdateSection::~UpdateSection() = default;

void UpdateSection::present(const Ptr<UpdateState>& state)
{
    help_->setText(helpOf(*state, *l10n_));
    const bool known = state->version && state->build;
    // Both parts must be known, since the label reads both.
    version_->setVisible(known);
    if (known)
        version_->setProps({.label = l10n_->updateVersionAndBuild(*state->version, *state->build)});
    // At most one button shows: ready or blocked gives the update button, off gives none, and
    // other phases give the check button, greyed unless the phase is idle with no check running.
    const bool installable = state->phase == UpdatePhase::ready || state->phase == UpdatePhase::blocked;
    update_->setVisible(state->phase != UpdatePhase::off && installable);
    check_->setVisible(state->phase != UpdatePhase::off && !installable);
    check_->setEnabled(state->phase == UpdatePhase::idle && !state->checking);
}

// Takes the taller button, so swapping them keeps the height too: hints of 32 and 36 give a
// minimum of 36. A hidden button still has a size hint.
void UpdateSection::keepRowHeight()
{
    // The version is read after the screen's first frame and may turn the
    // phase off, which hides the button: the row keeps a button's height so
    // the section does not change height under the user's eyes.
    row_->setMinimumHeight(std::max(update_->sizeHint().height(), check_->sizeHint().height()));
}

} // namespace quillory
