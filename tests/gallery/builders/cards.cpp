// The card registry's cards, the card chrome and card fences.

#include "gallery.h"

#include "core/state/state.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/session/agent_controller.h"
#include "features/agent/tools/approvals.h"
#include "features/document/service/doc_operation.h"
#include "features/document/export/snapshot_store.h"
#include "features/workspace/workspace_notifier.h"
#include "ui/chat/components/work/approval_card.h"
#include "ui/chat/components/chrome/card_expansion.h"
#include "ui/chat/components/chrome/card_fence_view.h"
#include "ui/chat/components/chrome/card_text_button.h"
#include "ui/chat/components/work/change_summary_card.h"
#include "ui/chat/components/chrome/component_button.h"
#include "ui/chat/components/chrome/component_card.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/component_registry.h"
#include "ui/chat/components/work/export_files.h"
#include "ui/chat/components/work/matrix_card.h"
#include "ui/chat/components/work/progress_card.h"
#include "ui/common/elided_label.h"
#include "ui/common/pill.h"

#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace quillory::gallery {
namespace {

// Returns a reference, not a copy: either into the given spec or to one shared empty object that
// lives for the whole run. Callers can therefore loop over a missing "actions", "items" or
// "expand" without a check and simply get no rounds. The reference into the spec is good only
// while the spec itself lives.
const Json& member(const Json& spec, const char* key)
{
    static const Json empty = Json::object();
    auto it = spec.find(key);
    return it != spec.end() ? *it : empty;
}

// The first sample thread: cards shown as messages of its transcript.
CardContext threadContext(GalleryContext& context)
{
    // The context keeps a pointer to the gallery's container, so cards built from it see the same
    // workspace and sessions the other builders change. The sample workspace must hold at least
    // one thread, because front() has no fallback.
    return CardContext{.container = &context.container(),
                       .threadId = context.workspace().threads.front(),
                       .l10n = context.l10nPtr()};
}

// Any registry card from {"type", "props"}; "open": the progress card's
// steps shown; "expand": the matrix sections opened, by index.
const Registrar card("Card", [](const Json& spec, GalleryContext& context) -> QWidget* {
    // An unknown type gives a null card, which becomes an exception with the type's name, so a
    // typing error in a picture's spec stops there instead of going on with no widget.
    ComponentCard* built = buildComponent(threadContext(context), str(spec, "type"), member(spec, "props"));
    if (!built)
        throw std::runtime_error("no card type \"" + str(spec, "type").toStdString() + "\"");
    // The cast picks the card by its real class, so "open" on a card of another type has no
    // effect.
    if (auto* progress = qobject_cast<ProgressCard*>(built); progress && flag(spec, "open"))
        progress->setStepsShown(true);
    // Entries that are not integers, and indexes at or past the number of sections, are skipped:
    // with three sections, [0, 5, "x"] opens only the first.
    if (auto* matrix = qobject_cast<MatrixCard*>(built))
        for (const Json& index : member(spec, "expand"))
            if (index.is_number_integer() && index.get<int>() < matrix->sections().size())
                matrix->sections()[index.get<int>()]->setExpanded(true, false);
    return built;
});

// Files the picture pretends to have: {"fileBytes": n} exists with that size.
class PictureFiles final : public ExportFiles {
public:
    // The same answer is given for whatever path is asked, so the path in the card's props need
    // not exist on this machine.
    explicit PictureFiles(std::optional<qint64> bytes) : bytes_(bytes) {}
    std::optional<qint64> sizeOf(const QString&) override { return bytes_; }
    // Opening and revealing do nothing, which keeps a click on the card from starting another
    // program.
    void open(const QString&) override {}
    void reveal(const QString&) override {}

private:
    std::optional<qint64> bytes_;
};

// An export card over pretend files, so the picture does not depend on
// this machine's folders.
const Registrar exportCard("ExportCard", [](const Json& spec, GalleryContext& context) -> QWidget* {
    // Without "fileBytes" this stays empty and sizeOf answers with no size at all, which is
    // different from "fileBytes": 0, an existing file of zero bytes.
    std::optional<qint64> bytes;
    if (spec.contains("fileBytes"))
        bytes = integer(spec, "fileBytes");
    auto files = std::make_shared<PictureFiles>(bytes);
    // The override is handed over when a container is created, so this card gets a container of
    // its own and the gallery's shared one keeps its usual file access.
    auto* own = new ProviderContainer(
        ContainerOptions{.overrides = {exportFilesProvider.overrideWithValue(std::shared_ptr<ExportFiles>(files))}});
    ComponentCard* built = buildComponent(CardContext{.container = own, .l10n = context.l10nPtr()},
                                          QStringLiteral("export_result"), member(spec, "props"));
    // The card's context points at this container, so the container has to outlive the card.
    // QObject emits destroyed from its own destructor, after those of the derived card classes
    // have run, and only then is the container deleted.
    QObject::connect(built, &QObject::destroyed, [own] { delete own; });
    return built;
});

// An approval the first thread's tool runner is waiting for, as its
// transcript shows it.
const Registrar pendingApproval("PendingApproval", [](const Json& spec, GalleryContext& context) -> QWidget* {
    AgentController& agent = *context.container().notifier(agentProvider);
    const QString thread = context.workspace().threads.front();
    // The cast gives null both when the thread has no approvals object and when it has one of
    // another class; either way the builder throws.
    auto approvals = std::dynamic_pointer_cast<Approvals>(agent.approvalsFor(thread));
    if (!approvals)
        throw std::runtime_error("the sample thread has no approvals");
    const QString title = str(spec, "title", QStringLiteral("Elimino la pagina"));
    // The outcome is never awaited: the picture is taken while it waits.
    (void)approvals->ask(AgentToolCall{.id = QStringLiteral("c1"), .name = str(spec, "tool", QStringLiteral("delete_page")),
                                       .arguments = member(spec, "arguments")},
                         title, context.container().read(workspaceProvider)->documents().value(context.workspace().documents.front()),
                         context.l10n());
    // Relies on ask having already put its card at the end of the transcript when it returns, so
    // this read must directly follow it. The props are copied out, and a separate card is built
    // from them below.
    const Json props = *agent.chatFor(thread)->messages().back().resultData();
    return buildComponent(threadContext(context), QStringLiteral("approval"), props);
});

// A change summary of the first thread's document after a real turn record;
// "undo": Undo pressed ("restored": false when the earlier version is gone).
const Registrar changeSummary("ChangeSummary", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& c = context.container();
    const QString thread = context.workspace().threads.front();
    const QString documentId = context.workspace().documents.front();
    // A copy, because the sample's real ids are written into it. They replace any threadId,
    // documentId or turnId given in the spec.
    Json props = member(spec, "props");
    props["threadId"] = thread.toStdString();
    props["documentId"] = documentId.toStdString();
    // Must stay equal to the id of the turn recorded below, which ties the card to that record.
    props["turnId"] = "turn1";
    // With "restored": false neither a snapshot nor a turn is stored, so the card names a turn
    // this builder never recorded.
    if (flag(spec, "restored", true)) {
        auto snapshots = c.read(snapshotStoreProvider);
        // The snapshot has to be taken before the new title is applied. It then holds the document
        // under its old title, while the workspace shows "Dopo", so there is a difference for Undo
        // to take back.
        const QString before = snapshots->put(c.read(workspaceProvider)->documents().value(documentId));
        c.notifier(workspaceProvider)->apply({UpdateMetadata{.title = QStringLiteral("Dopo")}}, documentId);
        TurnRecord turn{.id = QStringLiteral("turn1"), .prompt = QStringLiteral("Cambia"),
                        .changes = {TurnChange{.documentId = documentId, .before = before, .after = before}}};
        // Replaces the session's whole list of turns with this single one; turns from before are
        // not kept.
        c.notifier(agentProvider)->updateSession(thread, [&](const SessionState& s) {
            return s.copyWith({.turns = QList<TurnRecord>{turn}});
        });
    }
    ComponentCard* built = buildComponent(threadContext(context), QStringLiteral("change_summary"), props);
    // The cast is unchecked and holds because the card was built from the type "change_summary".
    // The click comes after the turn is recorded, so Undo finds it.
    if (flag(spec, "undo"))
        static_cast<ChangeSummaryCard*>(built)->undoButton()->click();
    return built;
});

const Registrar cardFence("CardFence", [](const Json& spec, GalleryContext& context) -> QWidget* {
    // A string body is passed on as it stands, which allows text that is not valid JSON. Anything
    // else is written out as JSON first, and a missing body becomes the text "{}".
    const Json& body = member(spec, "body");
    const QString text = body.is_string() ? str(spec, "body") : QString::fromStdString(body.dump());
    return new CardFenceView(str(spec, "type"), text, flag(spec, "closed", true), context.l10nPtr());
});

const Registrar componentFrame("ComponentFrame", [](const Json& spec, GalleryContext& context) -> QWidget* {
    // Keeps a missing subtitle apart from an empty one: only a spec that has the key sets the
    // optional.
    std::optional<QString> subtitle;
    if (spec.contains("subtitle"))
        subtitle = str(spec, "subtitle");
    auto* frame = new ComponentFrame({.icon = glyph(spec, "icon", 57854),
                                      .title = str(spec, "title"),
                                      .subtitle = subtitle,
                                      .accent = tint(spec, "accent"),
                                      .bodyInset = QMargins(12, 12, 12, 12)});
    // Each action is a full spec built through the gallery's registry, so registered widgets such
    // as ComponentButton can be nested here.
    QList<QWidget*> actions;
    for (const Json& action : member(spec, "actions"))
        actions << context.build(action);
    frame->setActions(actions);
    auto* body = new ElidedLabel(str(spec, "body"), TextTheme::of().bodyMedium.font());
    frame->setBody(body);
    // Checked first because member would otherwise hand build an empty object, which names no
    // widget.
    if (spec.contains("footer"))
        frame->setFooter(context.build(member(spec, "footer")));
    return frame;
});

const Registrar componentButton("ComponentButton", [](const Json& spec, GalleryContext&) -> QWidget* {
    // The button takes no separate enabled flag: with "enabled": false it receives an empty
    // function as onPressed, otherwise one that does nothing when called.
    std::function<void()> action;
    if (flag(spec, "enabled", true))
        action = [] {};
    return new ComponentButton({.label = str(spec, "label"),
                                .icon = glyph(spec, "icon"),
                                .onPressed = action,
                                .primary = flag(spec, "primary"),
                                .danger = flag(spec, "danger")});
});

const Registrar cardExpansion("CardExpansion", [](const Json& spec, GalleryContext&) -> QWidget* {
    // A copy of the theme's font, so the heavier weight applies to this title and not to the
    // shared text style.
    QFont titleFont = TextTheme::of().labelLarge.font();
    titleFont.setWeight(QFont::DemiBold);
    auto* expansion = new CardExpansion({.title = new ElidedLabel(str(spec, "title"), titleFont),
                                         .subtitle = str(spec, "subtitle"),
                                         .compact = flag(spec, "compact")});
    for (const Json& item : member(spec, "items"))
        if (item.is_string())
            expansion->addChild(new ElidedLabel(QString::fromStdString(item.get<std::string>()),
                                                TextTheme::of().bodySmall.font()));
    // Comes after the items are added, so the state is set on an expansion that already has its
    // content. Items that are not strings were left out.
    expansion->setExpanded(flag(spec, "expanded"), false);
    return expansion;
});

} // namespace
} // namespace quillory::gallery
