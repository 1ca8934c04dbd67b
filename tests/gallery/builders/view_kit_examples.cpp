// A view with real state, built the way every screen is: one binding over
// the workspace, keyed rows. It shows that the kit and the sample workspace
// work together, and what a list row looks like.

#include "gallery.h"

#include "core/state/state.h"
#include "features/workspace/workspace_notifier.h"
#include "ui/common/time_texts.h"
#include "ui/common/view_kit.h"

#include <QVBoxLayout>

namespace quillory::gallery {
namespace {

// A row starts with empty texts; the list's update hook fills it through show(thread), which hides
// QWidget::show() for callers that hold this type.
class SampleChatRow : public QWidget {
public:
    // The texts are kept by reference, so they must outlive the row; here the GalleryContext holds
    // them.
    explicit SampleChatRow(const AppLocalizations& l10n) : l10n_(l10n)
    {
        setObjectName(QStringLiteral("SampleChatRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(8);
        row->addWidget(new IconGlyph(icons::messageSquare, 14, ColorRole::muted));
        title_ = new ElidedLabel({}, AppText::of().navLabel.font());
        title_->setObjectName(QStringLiteral("SampleChatTitle"));
        title_->setMaxLines(1);
        when_ = new ElidedLabel({}, TextTheme::of().labelSmall.font());
        when_->setObjectName(QStringLiteral("SampleChatWhen"));
        when_->setTint(ColorRole::faint);
        when_->setMaxLines(1);
        // The title alone stretches: it takes the width that is left and the time stays at the
        // right edge.
        row->addWidget(title_, 1);
        row->addWidget(when_);
    }
    void show(const ChatThreadPtr& thread)
    {
        title_->setText(thread->title());
        // Measured against the moment of this call, so the text ages until show() is called again.
        when_->setText(relativeTime(l10n_, thread->updatedAt(), DateTime::now()));
    }

private:
    const AppLocalizations& l10n_;
    ElidedLabel* title_;
    ElidedLabel* when_;
};

class SampleChatList : public QWidget {
public:
    SampleChatList(ProviderContainer& container, const AppLocalizations& l10n, QString projectId)
    {
        setObjectName(QStringLiteral("SampleChatList"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        heading_ = new ElidedLabel({}, AppText::of().keyHint.font());
        heading_->setObjectName(QStringLiteral("SampleChatListProject"));
        heading_->setTint(ColorRole::faint);
        column->addWidget(heading_);
        using Rows = KeyedList<ChatThreadPtr, SampleChatRow>;
        // Rows are matched by chat id, not by position. The create hook ignores the chat because
        // the update hook writes its texts.
        rows_ = std::make_unique<Rows>(column,
                                       Rows::Hooks{
                                           .key = [](const ChatThreadPtr& t) { return t->id(); },
                                           .create = [&l10n](const ChatThreadPtr&) { return new SampleChatRow(l10n); },
                                           .update = [](SampleChatRow* row, const ChatThreadPtr& t) { row->show(t); },
                                       },
                                       1);
        // The project may be missing, for instance under an unknown id; the heading is then
        // emptied. The id is captured by value because the selectors outlive the constructor.
        workspace_.bind([projectId](const WorkspaceStatePtr& s) { return s->project(projectId); },
                        [this](const ProjectPtr& p) { heading_->setText(p ? p->name().toUpper() : QString()); });
        workspace_.bind([projectId](const WorkspaceStatePtr& s) { return s->threadsIn(projectId); },
                        [this](const QList<ChatThreadPtr>& threads) { rows_->reconcile(threads); });
        // Comes last, when both bindings and the rows they write to exist.
        workspace_.watch(container, workspaceProvider);
    }

private:
    ElidedLabel* heading_;
    std::unique_ptr<KeyedList<ChatThreadPtr, SampleChatRow>> rows_;
    // Declared last and so destroyed first, before the rows and the heading that its callbacks
    // reach through this.
    Binding<WorkspaceStatePtr> workspace_;
};

// "project" is an index into the sample's projects: 0 is the general one, 1 (default) the studio
// with its one chat. An index out of range, such as 5, gives an empty id instead of a crash.
// Asking for workspace() also fills the container used below.
const Registrar sampleChatList("SampleChatList", [](const Json& spec, GalleryContext& context) -> QWidget* {
    const SampleWorkspace& sample = context.workspace();
    const QString project = sample.projects.value(integer(spec, "project", 1));
    return new SampleChatList(context.container(), context.l10n(), project);
});

} // namespace
} // namespace quillory::gallery
