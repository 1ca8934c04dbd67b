#include "ui/document/outline_editor.h"

#include "features/workspace/active_document_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/common/color_role.h"
#include "ui/common/icon_glyph.h"
#include "ui/document/details_card.h"
#include "ui/document/document_blocks.h"
#include "ui/document/document_edit.h"
#include "ui/document/page_card.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

namespace {

constexpr char32_t kAddIcon = 57661;

} // namespace

OutlineEditor::OutlineEditor(ProviderContainer& container, QWidget* parent)
    : QScrollArea(parent), container_(container)
{
    setObjectName(QStringLiteral("OutlineEditor"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* outer = new QWidget(this);
    outer->setObjectName(QStringLiteral("outlineCanvas"));
    auto* centre = new QHBoxLayout(outer);
    centre->setContentsMargins(margin, margin, margin, 0);
    centre->setSpacing(0);
    content_ = new QWidget(outer);
    content_->setMaximumWidth(maxContentWidth);
    // Centred at most 760 wide: an ignored width takes the maximum, bounded
    // by the room there is.
    content_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    centre->addWidget(content_, 1, Qt::AlignHCenter | Qt::AlignTop);
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(cardGap);
    setWidget(outer);

    const Ptr<AppLocalizations> l10n = container.read(l10nProvider);
    addPage_ = new QPushButton(l10n->editorAddPage(), content_);
    addPage_->setObjectName(QStringLiteral("addPage"));
    addPage_->setIcon(glyphIcon(kAddIcon, colorOf(ColorRole::text)));
    addPage_->setIconSize(QSize(15, 15));
    addPage_->setCursor(Qt::PointingHandCursor);
    connect(addPage_, &QPushButton::clicked, this, [this] {
        if (documentId_.isEmpty())
            return;
        const Ptr<AppLocalizations> texts = container_.read(l10nProvider);
        DocumentEdit(container_, documentId_).apply(AddPage{.page = newSectionPage(*texts)});
    });
    column_->addWidget(addPage_, 0, Qt::AlignLeft);
    column_->addSpacing(endGap - cardGap);
    addPage_->hide();

    // Page cards sit after the details card (index 0) and before the button.
    pages_ = std::make_unique<KeyedList<PagePtr, PageCard>>(
        column_,
        KeyedList<PagePtr, PageCard>::Hooks{
            .key = [this](const PagePtr& p) { return documentId_ + QLatin1Char('/') + p->id(); },
            .create = [this](const PagePtr&) {
                return new PageCard(container_,
                                    EditorContext{&container_.scheduler(), container_.read(l10nProvider)},
                                    DocumentEdit(container_, documentId_), content_);
            },
            .update = [](PageCard*, const PagePtr&) {}, // placed first, shown below with its index
        },
        1);
    document_.bind([](const DocumentPtr& d) { return d; }, [this](const DocumentPtr& d) { showDocument(d); });
    document_.watch(container, activeDocumentProvider);
}

OutlineEditor::~OutlineEditor()
{
    document_.stop();
}

const std::vector<PageCard*>& OutlineEditor::pageCards() const { return pages_->widgets(); }

PageCard* OutlineEditor::pageCardFor(const QString& pageId) const
{
    return pages_->widgetFor(documentId_ + QLatin1Char('/') + pageId);
}

void OutlineEditor::showDocument(const DocumentPtr& document)
{
    // A field that goes away in this rebuild commits; its edit waits for the
    // rebuild to end.
    const DocumentEdit::Rebuild rebuild;
    if (!document) {
        documentId_.clear();
        pages_->reconcile(std::vector<PagePtr>{});
        delete details_;
        details_ = nullptr;
        detailsDocument_.clear();
        addPage_->hide();
        return;
    }
    documentId_ = document->id();
    if (!details_ || detailsDocument_ != documentId_) {
        delete details_;
        details_ = new DetailsCard(EditorContext{&container_.scheduler(), container_.read(l10nProvider)},
                                   DocumentEdit(container_, documentId_), content_);
        detailsDocument_ = documentId_;
        column_->insertWidget(0, details_);
    }
    details_->showDocument(document);
    pages_->reconcile(document->pages());
    const auto& cards = pages_->widgets();
    const int count = int(cards.size());
    for (int i = 0; i < count; ++i)
        cards[std::size_t(i)]->showPage(document->pages().at(std::size_t(i)), i, count);
    addPage_->show();
}

} // namespace quillory
