/*
 * Shows one stored version of a document as a card with a thumbnail, titles, fact pills and two
 * actions. showVersion() looks up the document and condenses what matters into a Shown value; only
 * when that differs from the last one does rebuild() throw the content away and create it anew.
 * The version key selects the snapshot and its thumbnail, while the actions go by the document's
 * id. Those actions exist only while the workspace still holds the document.
 */
#include "ui/chat/components/page/document_card.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "core/theme/app_theme.h"
#include "features/document/export/snapshot_store.h"
#include "l10n/app_localizations.h"
#include "ui/app_actions/app_actions.h"
#include "ui/chat/components/chrome/card_box.h"
#include "ui/chat/components/chrome/card_width.h"
#include "ui/chat/components/chrome/component_button.h"
#include "ui/common/doc_status_pill.h"
#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/page_thumbnail.h"
#include "ui/common/pill.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillory {

namespace {

// The document's accent as a dot, with the accent's own opacity.
class AccentDot : public QWidget {
public:
    explicit AccentDot(QColor color) : color_(color)
    {
        setObjectName(QStringLiteral("DocumentCardAccent"));
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The brush keeps the colour's alpha, so a translucent accent lets the background through.
        p.setBrush(color_);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};

using Card = DocumentCardComponent;

// The document's accent and brand name.
QHBoxLayout* brandRow(const QuillDocument& document, const AppLocalizations& l10n)
{
    auto* brandRow = new QHBoxLayout;
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(6);
    // fromRgba() keeps the alpha channel, which QColor's constructor from a QRgb would ignore.
    brandRow->addWidget(new AccentDot(QColor::fromRgba(document.theme().accent())), 0, Qt::AlignVCenter);
    const QString brand = document.theme().brandName();
    auto* brandLabel = new ElidedLabel(brand.isEmpty() ? l10n.documentCardDefaultBrand() : brand,
                                       TextTheme::of().labelSmall.font());
    brandLabel->setObjectName(QStringLiteral("DocumentCardBrand"));
    brandRow->addWidget(brandLabel, 1, Qt::AlignVCenter);
    return brandRow;
}

void addTitles(QVBoxLayout* column, const DocMetadata& metadata)
{
    auto* title = new ElidedLabel(metadata.title(), TextTheme::of().titleMedium.font());
    title->setObjectName(QStringLiteral("DocumentCardTitle"));
    title->setMaxLines(2);
    column->addWidget(title);
    // Returning here also skips the spacing, so a missing subtitle leaves no gap.
    if (metadata.subtitle().isEmpty())
        return;
    column->addSpacing(2);
    auto* subtitle = new ElidedLabel(metadata.subtitle(), TextTheme::of().bodySmall.font());
    subtitle->setObjectName(QStringLiteral("DocumentCardSubtitle"));
    subtitle->setTint(ColorRole::muted);
    subtitle->setMaxLines(2);
    column->addWidget(subtitle);
}

// Pages, words, client, project (null: none) and status.
QWidget* factPills(const QuillDocument& document, const AppLocalizations& l10n, const QString* project)
{
    auto* pills = new QWidget;
    pills->setObjectName(QStringLiteral("DocumentCardPills"));
    auto* flow = new FlowLayout(6, 6, pills);
    flow->setContentsMargins(0, 0, 0, 0);
    // Words are summed over all pages: pages of 120, 80 and 0 words give 200.
    long long words = 0;
    for (const auto& page : document.pages())
        words += page->wordCount();
    flow->addWidget(new Pill({.label = l10n.documentPageCount(qsizetype(document.pages().size())), .icon = Card::pagesIcon}));
    flow->addWidget(new Pill({.label = l10n.documentWordCount(words), .icon = Card::wordsIcon}));
    if (!document.metadata().client().isEmpty())
        flow->addWidget(new Pill({.label = document.metadata().client(), .icon = Card::clientIcon}));
    // Null means no project. A project with an empty name is not null and still gets its pill.
    if (project)
        flow->addWidget(new Pill({.label = *project, .icon = Card::projectIcon}));
    flow->addWidget(new DocStatusPill(document.metadata().status(), l10n));
    return pills;
}

// Either function may be empty: rebuild() leaves both unset when the document is not in the
// workspace. The buttons are created all the same.
QHBoxLayout* actionRow(const AppLocalizations& l10n, const std::function<void()>& open,
                       const std::function<void()>& exportIt)
{
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    auto* openButton = new ComponentButton(
        {.label = l10n.documentCardOpenPreview(), .icon = Card::openIcon, .onPressed = open, .primary = true});
    openButton->setObjectName(QStringLiteral("DocumentCardOpen"));
    auto* exportButton =
        new ComponentButton({.label = l10n.documentCardExport(), .icon = Card::exportIcon, .onPressed = exportIt});
    exportButton->setObjectName(QStringLiteral("DocumentCardExport"));
    buttons->addWidget(openButton);
    buttons->addWidget(exportButton);
    // The stretch takes the spare width and keeps both buttons together at the left.
    buttons->addStretch(1);
    return buttons;
}

} // namespace

DocumentCardComponent::DocumentCardComponent(CardContext context, const Json& props, QWidget* parent)
    : VersionCard(std::move(context), parent)
{
    setObjectName(QStringLiteral("DocumentCard"));
    // Must exist before setProps(), because rebuild() adds the content to layout().
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    setProps(props);
}

DocumentCardComponent::~DocumentCardComponent() = default;

void DocumentCardComponent::showVersion(const std::optional<QString>& key, const WorkspaceStatePtr& workspace)
{
    SnapshotStore* store = snapshots();
    // Null without a key, without a store, or when get() finds no document; the three cases are
    // treated alike from here on.
    const DocumentPtr document = key && store ? store->get(*key) : nullptr;
    // The key is kept only together with a document. Two different keys that both find nothing
    // therefore compare equal and cause no rebuild, and rebuild() may read the key whenever it has
    // a document.
    Shown shown{.key = document ? key : std::nullopt};
    // Without a workspace the card still shows the version, but with no project and no actions.
    if (document && workspace) {
        if (const ProjectPtr project = workspace->projectOf(*document)) {
            shown.hasProject = true;
            shown.project = project->name();
        }
        // The snapshot can outlast the document, so its presence in the workspace is looked up
        // separately.
        shown.exists = workspace->documents().contains(document->id());
    }
    // Rebuilt only when what it shows changed: the version, the project or
    // the document's presence.
    if (shown_ && *shown_ == shown)
        return;
    // Before the first build shown_ holds nothing, so the comparison above cannot skip that one.
    shown_ = shown;
    rebuild(document, shown);
}

void DocumentCardComponent::rebuild(const DocumentPtr& document, const Shown& shown)
{
    // Deleting the widget also takes it out of the layout and destroys its children. The pointer
    // is cleared at once because the absent case returns early, and the next rebuild would
    // otherwise delete it twice.
    delete content_;
    content_ = nullptr;
    if (!document) {
        // Absent: no room taken in the transcript.
        setFixedHeight(0);
        return;
    }
    // setFixedHeight(0) sets both the minimum and the maximum, so both must be released, or a card
    // that was absent once would stay at no height.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    const AppLocalizations& l10n = context().texts();
    // The actions capture a copy of the id, so they do not keep this document alive.
    const QString id = document->id();
    // The actions reach the container through the card when they run, not when they are made, so
    // they first check that the card still exists and then that it has a container.
    QPointer<DocumentCardComponent> self(this);
    std::function<void()> open;
    std::function<void()> exportIt;
    if (shown.exists) {
        open = [self, id] {
            if (self)
                if (ProviderContainer* c = self->container())
                    AppActions(*c).showPage(id, 1);
        };
        exportIt = [self, id] {
            // The export is started and not waited for; an error ends up in the debug output.
            if (self)
                if (ProviderContainer* c = self->container())
                    spawn(AppActions(*c).exportDocument(id),
                          [](std::exception_ptr e) { debugLine(QStringLiteral("export failed: ") + errorText(e)); });
        };
    }

    auto* box = new CardBox(QMargins(inset, inset, inset, inset));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Page 1 of this very version. The thumbnail gets the same action as the open button, which is
    // empty when the document is not in the workspace.
    row->addWidget(new PageThumbnail(*container(), *shown.key, 1, thumbnailWidth, open), 0, Qt::AlignTop);
    row->addSpacing(16);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(brandRow(*document, l10n));
    column->addSpacing(6);
    addTitles(column, document->metadata());
    column->addSpacing(10);
    // The pointer to the project's name is needed only during the call, as the pill's label is
    // made from a copy.
    column->addWidget(factPills(*document, l10n, shown.hasProject ? &shown.project : nullptr));
    column->addSpacing(14);
    column->addLayout(actionRow(l10n, open, exportIt));
    // Takes up spare height below the buttons, so the column's rows stay together at the top.
    column->addStretch(1);
    row->addLayout(column, 1);
    box->setChild(content);

    // Only this outermost widget is remembered; the box and all inside it go when it is deleted.
    content_ = new CardWidth(maxWidth, box);
    layout()->addWidget(content_);
}

} // namespace quillory
