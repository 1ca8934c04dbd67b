// The self-update's pieces: the sidebar entry in every phase, the update
// dialog in each of its cases and the settings' Updates section. Each picture
// has a container of its own whose update state the fixture gives, so no
// feed is asked and nothing is installed.

#include "gallery.h"

#include "core/state/state.h"
#include "features/update/update_controller.h"
#include "l10n/l10n_provider.h"
#include "ui/settings/update_dialog.h"
#include "ui/settings/update_section.h"
#include "ui/sidebar/update_button.h"

#include <QVBoxLayout>

namespace quillory::gallery {
namespace {

// The state the fixture names, with no controller behind it.
class FixedUpdate final : public UpdateController {
public:
    explicit FixedUpdate(UpdateState state) : state_(std::move(state)) {}
    // Hands out a fresh copy of the fixture's state and asks nothing of the Ref, so it depends on
    // no other provider.
    Ptr<UpdateState> build(Ref&) override { return std::make_shared<UpdateState>(state_); }

private:
    UpdateState state_;
};

// Compares with the prefixed text that updatePhaseText() gives: "ready" matches
// "UpdatePhase.ready". The list of phases is written out by hand, so a new phase must be added
// here before a fixture can name it.
std::optional<UpdatePhase> phaseNamed(const QString& name)
{
    for (UpdatePhase phase : {UpdatePhase::off, UpdatePhase::idle, UpdatePhase::downloading, UpdatePhase::ready,
                              UpdatePhase::installing, UpdatePhase::blocked})
        if (updatePhaseText(phase) == QStringLiteral("UpdatePhase.") + name)
            return phase;
    return std::nullopt;
}

//   "phase": "ready", "progress": 0.4, "release": "2.1.0" (none: no release),
//   "notes": "...", "checking", "checkFailed", "lastAttemptFailed",
//   "notWritable", "running": "1.4.0" with "build": 14 (version and build of the program)
UpdateState stateOf(const Json& spec)
{
    UpdateState state;
    const QString phase = str(spec, "phase", QStringLiteral("idle"));
    // The idle fallback only fills the field until the check below throws: a misspelt phase ends
    // in an error, not in a picture of the wrong phase.
    state.phase = phaseNamed(phase).value_or(UpdatePhase::idle);
    if (!phaseNamed(phase))
        throw std::runtime_error("no update phase is named " + phase.toStdString());
    // With the updater off, version and build keep the defaults of UpdateState.
    if (state.phase != UpdatePhase::off) {
        state.version = str(spec, "running", QStringLiteral("1.4.0"));
        state.build = integer(spec, "build", 14);
    }
    // Depends on the phase set above. An explicit empty "release" is kept as it is, so it leaves
    // even an offered state without a release.
    const QString release = str(spec, "release", state.offered() ? QStringLiteral("2.1.0") : QString());
    if (!release.isEmpty())
        state.release = Release(QStringLiteral("windows"), release, 15, QStringLiteral("jelvor-windows-2.1.0-b15.zip"),
                                48213504, QString(64, QLatin1Char('0')), str(spec, "notes"));
    // Read by hand, as the small readers know no fractions. The number is taken without clamping:
    // 0.4 stays 0.4, while the string "0.4" counts as missing.
    state.progress = spec.contains("progress") && spec["progress"].is_number() ? spec["progress"].get<double>()
                                                                               : (state.offered() ? 1.0 : 0.0);
    state.checking = flag(spec, "checking");
    state.checkFailed = flag(spec, "checkFailed");
    state.lastAttemptFailed = flag(spec, "lastAttemptFailed");
    if (flag(spec, "notWritable"))
        state.problem = InstallProblem::notWritable;
    return state;
}

// Owns the picture's container; its children go before the container does.
class UpdateHost : public QWidget {
public:
    // The factory keeps its own copy of the state, since it may run after this constructor's
    // parameter is gone.
    UpdateHost(UpdateState state, std::shared_ptr<const AppLocalizations> l10n)
        : container_({.overrides = {updateProvider.overrideWith([state] { return std::make_shared<FixedUpdate>(state); }),
                                    l10nProvider.overrideWithValue(std::move(l10n))}})
    {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
    }
    ~UpdateHost() override
    {
        // QWidget's own destructor would delete the children only after container_ is destroyed,
        // and they hold on to it. Only direct children are listed: each takes its own descendants
        // along, so a recursive list would hold pointers that are already deleted.
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }
    ProviderContainer& container() { return container_; }
    // The layout makes the child a child of this host, which is how the destructor finds it.
    void place(QWidget* child) { layout_->addWidget(child); }

private:
    ProviderContainer container_;
    QVBoxLayout* layout_;
};

// Runs on the host's container instead of the context's, so no sample workspace is made for it.
const Registrar updateButton("UpdateButton", [](const Json& spec, GalleryContext& context) -> QWidget* {
    auto* host = new UpdateHost(stateOf(spec), context.l10nPtr());
    host->place(new UpdateButton(host->container()));
    return host;
});

const Registrar updateSection("UpdateSection", [](const Json& spec, GalleryContext& context) -> QWidget* {
    auto* host = new UpdateHost(stateOf(spec), context.l10nPtr());
    host->place(new UpdateSection(host->container()));
    return host;
});

// Needs no container: the dialog gets its content directly from the spec, and keys left out take
// the defaults below.
const Registrar updateDialog("UpdateDialog", [](const Json& spec, GalleryContext& context) -> QWidget* {
    UpdateDialog::Content content{
        .version = str(spec, "version", QStringLiteral("2.1.0")),
        .notes = str(spec, "notes"),
        .problem = flag(spec, "notWritable") ? std::optional(InstallProblem::notWritable) : std::nullopt,
        .lastAttemptFailed = flag(spec, "lastAttemptFailed"),
        .installFolder = str(spec, "installFolder", QStringLiteral("C:\\Program Files\\Quillory")),
        .logPath = str(spec, "logPath", QStringLiteral("C:\\Users\\Giulia\\AppData\\Roaming\\Quillory\\logs\\update.log")),
        .runningChats = integer(spec, "runningChats"),
    };
    auto* dialog = new UpdateDialog(context.l10n(), content, nullptr);
    // Drops the dialog's window flag, so that under a parent it is laid out as an ordinary widget
    // instead of opening as a window of its own.
    dialog->setWindowFlags(Qt::Widget);
    dialog->setAttribute(Qt::WA_StyledBackground);
    return dialog;
});

} // namespace
} // namespace quillory::gallery
