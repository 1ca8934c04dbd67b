/*
 * Shows one page of a cited source: the original PDF when its bytes are held and open properly,
 * otherwise the extracted text with the quote marked. load() numbers a request and puts up the
 * loading screen; the coroutine reports to answered() or failed(), which set the state screen()
 * reads before showScreen() rebuilds the content from it. Page turns in a PDF stay in the viewer
 * and return as pageChanged, while those in extracted text go through load() again. A watch on the
 * active thread passes new citations to setInputs().
 */
#include "ui/panel/source_tab.h"

#include "core/async/async.h"
#include "core/theme/app_theme.h"
#include "features/agent/data/agent_client.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/agent/domain/source_reference.h"
#include "features/workspace/viewer/pdf_viewer_controller.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/empty_state.h"
#include "ui/common/source_label.h"
#include "ui/common/toolbar_button.h"
#include "ui/pdf/pdf_page_view.h"
#include "ui/panel/source_highlight.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace quillory {

namespace {

constexpr char32_t kUnavailableIcon = 57547;
constexpr char32_t kPreviousIcon = 57454;
constexpr char32_t kNextIcon = 57455;
// Half the side of an arrow button: pageHeader() passes twice this, 36, as the size.
constexpr int kArrowSize = 18;

// The quote line: on the info colour at 12 %.
class QuoteLine : public QWidget {
public:
    QuoteLine(const QString& quote, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("sourceQuote"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        label_ = new ElidedLabel(QStringLiteral("\u00ab") + quote + QStringLiteral("\u00bb"),
                                 TextTheme::of().bodySmall.font(), this);
        // A long quote is cut after three lines, so it cannot crowd out the page below.
        label_->setMaxLines(3);
        row->addWidget(label_);
    }
    QString text() const { return label_->text(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), withAlpha(colorOf(ColorRole::info), 0.12));
    }

private:
    ElidedLabel* label_;
};

// The extracted text, line by line, the quote's first match in bold on the
// info colour at 16 %; selectable, scrolled so the match shows.
QTextEdit* pageText(const QString& text, const QString& quote)
{
    // Made without a parent; addPageBody() adds it to the content's layout, which gives it one and
    // so an owner.
    auto* view = new QTextEdit();
    view->setObjectName(QStringLiteral("sourcePageText"));
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QTextDocument* doc = view->document();
    doc->setDocumentMargin(SourceTab::textMargin);
    const TextStyle& style = TextTheme::of().bodyLarge;
    doc->setDefaultFont(style.font());
    QTextCursor cursor(doc);
    QTextBlockFormat block;
    // Proportional height is given in percent, so the factor is multiplied by 100: 1.5 would
    // become 150.
    block.setLineHeight(SourceTab::lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat plain;
    plain.setForeground(colorOf(ColorRole::text));
    const std::optional<QuoteMatch> match = findQuote(text, quote);
    if (!match) {
        cursor.insertText(text, plain); // plain text: nothing in it is markup
    } else {
        QTextCharFormat marked = plain;
        marked.setFontWeight(600);
        marked.setBackground(withAlpha(colorOf(ColorRole::info), 0.16));
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(block);
            const QString& line = lines.at(i);
            if (i != match->line) {
                cursor.insertText(line, plain);
                continue;
            }
            // The matched line goes in as three runs. With start 4 and length 6, characters 0 to 3
            // are plain, 4 to 9 marked, and the rest from 10 plain; a run may be empty when the
            // match touches an end of the line.
            cursor.insertText(line.left(match->start), plain);
            cursor.insertText(line.mid(match->start, match->length), marked);
            cursor.insertText(line.mid(match->start + match->length), plain);
        }
        view->setProperty("highlightLine", match->line);
        QPointer<QTextEdit> guard(view);
        // The view has no place in a layout yet, so its viewport height means nothing until
        // control returns to the event loop.
        QTimer::singleShot(0, view, [guard, line = match->line] {
            if (!guard)
                return;
            const QTextBlock target = guard->document()->findBlockByNumber(line);
            const QRectF box = guard->document()->documentLayout()->blockBoundingRect(target);
            // Leaves the match a fraction of the viewport below its top edge. If the fraction were
            // 0.25, a block at 1200 in a viewport 600 high would give 1200 - 150 = 1050; a match
            // near the start gives a negative value, raised to 0.
            const int top = int(box.top() - SourceTab::highlightAt * guard->viewport()->height());
            guard->verticalScrollBar()->setValue(std::max(0, top));
        });
    }
    // Runs before the timer above, so with a match the later scroll decides the final position;
    // without one the text stays at its top.
    view->moveCursor(QTextCursor::Start);
    return view;
}

} // namespace

// The widgets of the current screen. Apart from column and l10n, which last as long as the tab,
// these pointers refer to content or its descendants and are renewed by showScreen(). The title,
// arrows, quote and pdf are null on screens that lack them, so check them before use.
struct SourceTab::View {
    QVBoxLayout* column = nullptr;
    QWidget* content = nullptr;
    ElidedLabel* title = nullptr;
    ToolbarButton* previous = nullptr;
    ToolbarButton* next = nullptr;
    QuoteLine* quote = nullptr;
    PdfPageView* pdf = nullptr;
    Ptr<AppLocalizations> l10n;
};

// The request of one page; what it finds lands only on the tab that asked,
// and only while its number is the latest.
struct SourceRequest {
    // The arguments are taken by value because the coroutine outlives the call that starts it: its
    // frame keeps the client and strings alive across the wait. The tab may be deleted meanwhile,
    // hence the QPointer and the check before each report.
    static Task<> run(QPointer<SourceTab> tab, std::shared_ptr<AgentClient> client, int seq, QString threadId,
                      QString name, int page, bool withFile)
    {
        std::optional<SourceDocument> answer;
        try {
            auto reading = client->readSource(threadId, name, page, withFile);
            answer = co_await std::move(reading);
        } catch (const std::exception& failure) {
            qDebug().noquote() << "source request failed:" << failure.what();
            if (tab)
                tab->failed(seq);
            co_return;
        }
        if (tab)
            tab->answered(seq, std::move(answer));
    }
};

SourceTab::SourceTab(ProviderContainer& container, Inputs inputs, QWidget* parent)
    : QWidget(parent), container_(container), inputs_(std::move(inputs)),
      controller_(std::make_shared<PdfViewerController>()), view_(std::make_unique<View>())
{
    setObjectName(QStringLiteral("SourceTab"));
    view_->l10n = container.read(l10nProvider);
    view_->column = new QVBoxLayout(this);
    view_->column->setContentsMargins(0, 0, 0, 0);
    view_->column->setSpacing(0);
    connect(controller_.get(), &PdfViewerController::documentLoaded, this, [this](int) { reveal(); });
    connect(controller_.get(), &PdfViewerController::documentFailed, this, [this](const QString&) {
        // The bytes are kept, but showsPdf() now turns false, so the rebuilt screen falls back to
        // the extracted text already in source_.
        pdfLoadFailed_ = true;
        // The failing view is still reporting: replace it after this turn.
        QMetaObject::invokeMethod(this, [this] { showScreen(); }, Qt::QueuedConnection);
    });
    connect(controller_.get(), &PdfViewerController::pageChanged, this, [this](int page) {
        // During a request current_ already names the page asked for, and a report from the viewer
        // must not overwrite it.
        if (!showsPdf() || loading_)
            return;
        current_ = page;
        // The header names the page on show.
        if (view_->title)
            view_->title->setText(headerText());
        if (view_->previous)
            view_->previous->setEnabled(current_ >= 2);
        if (view_->next)
            view_->next->setEnabled(source_ && current_ < source_->pages);
        // Hidden rather than deleted, so the line returns when the reader comes back to the page
        // whose text holds the quote.
        if (view_->quote)
            view_->quote->setVisible(hasQuote());
    });
    load(inputs_.sourcePage);
    // Another citation of this source in the same tab brings a new page or
    // quote (the tab's identity leaves them out, so the panel keeps this view).
    thread_.bind(
        [this](const ChatThreadPtr& thread) -> QString {
            // An empty key means the active tab is not this one, and the listener ignores it. A
            // real key holds at least the separator, so the two cannot be confused.
            if (!thread || thread->id() != inputs_.threadId)
                return QString();
            const std::optional<PanelTab> tab = thread->activeTab();
            if (!tab || tab->kind != PanelTabKind::source || tab->documentId.value_or(QString()) != inputs_.documentId ||
                tab->sourceId != inputs_.sourceId)
                return QString();
            return QString::number(tab->sourcePage) + QChar(0x1f) + tab->sourceQuote;
        },
        [this](const QString& key) {
            if (key.isEmpty())
                return;
            // Cuts at the first separator. For page 12 and the quote "net profit" it stands at
            // index 2, giving "12" and "net profit"; a separator inside the quote would stay in
            // the quote, as the page number holds none.
            const qsizetype cut = key.indexOf(QChar(0x1f));
            setInputs({inputs_.threadId, inputs_.documentId, key.left(cut).toInt(), key.mid(cut + 1), inputs_.sourceId});
        });
    thread_.watch(container, activeThreadProvider);
}

SourceTab::~SourceTab()
{
    // The watch's callbacks use this tab, so they stop first. The page view is a child widget,
    // deleted only in the QWidget base destructor, after this class's members are gone; the
    // controller lets go of it before that.
    thread_.stop();
    controller_->detach();
}

QString SourceTab::requestName() const
{
    // A source id takes precedence over the document id and is marked by its prefix: "ab12" is
    // requested as "sha256:ab12".
    return inputs_.sourceId.isEmpty() ? inputs_.documentId : QStringLiteral("sha256:") + inputs_.sourceId;
}

void SourceTab::setInputs(Inputs next)
{
    // Both comparisons need the old inputs, so they must come before the move below.
    const bool otherSource = next.threadId != inputs_.threadId || next.documentId != inputs_.documentId ||
                             next.sourceId != inputs_.sourceId;
    const bool changed = otherSource || next.sourcePage != inputs_.sourcePage || next.sourceQuote != inputs_.sourceQuote;
    inputs_ = std::move(next);
    if (otherSource) {
        // Bytes and text of another source must not show under the new one. For the same source
        // they stay, so a new page or quote does not fetch the file again.
        pdfBytes_.reset();
        source_.reset();
        pdfLoadFailed_ = false;
    }
    if (changed)
        load(inputs_.sourcePage);
}

void SourceTab::load(int page)
{
    // Each load makes earlier requests stale. If request 4 is still out when request 5 starts, the
    // answer to 4 no longer matches requestSeq_ and is dropped, in whatever order the two arrive.
    const int seq = ++requestSeq_;
    loading_ = true;
    error_ = false;
    answeredNone_ = false;
    current_ = page;
    showScreen();
    // The client of this moment: a renewed key gives a new one.
    std::shared_ptr<AgentClient> client = container_.read(agentClientProvider);
    // The last argument asks for the file only while no bytes are held. Bytes the viewer could not
    // open still count as held, so later text pages do not request them again.
    spawn(SourceRequest::run(QPointer<SourceTab>(this), std::move(client), seq, inputs_.threadId, requestName(), page,
                             !pdfBytes_.has_value()),
          [](std::exception_ptr error) { qDebug().noquote() << "source request:" << errorText(error); });
}

void SourceTab::answered(int seq, std::optional<SourceDocument> answer)
{
    if (seq != requestSeq_)
        return; // superseded by a later request
    // No answer without an exception means the source is not to be had: clearing source_ makes
    // screen() choose unavailable rather than failed.
    if (!answer) {
        source_.reset();
        pdfBytes_.reset();
        answeredNone_ = true;
    } else {
        // An answer to a request without the file may carry no bytes; those already held must then
        // survive.
        if (answer->fileBytes)
            pdfBytes_ = answer->fileBytes;
        source_ = std::move(answer);
    }
    loading_ = false;
    showScreen();
    if (pdfBytes_ && !pdfLoadFailed_)
        reveal();
}

void SourceTab::failed(int seq)
{
    if (seq != requestSeq_)
        return;
    // source_ and the bytes stay untouched, so a later successful request can go on using the
    // file.
    error_ = true;
    loading_ = false;
    showScreen();
}

QString SourceTab::headerText() const
{
    if (!source_)
        return QString();
    SourceReference reference;
    reference.name = source_->name;
    // current_, not source_->page: in a PDF the reader can leave the page that was requested.
    reference.page = current_;
    reference.unit = source_->unit;
    return sourceLabel(*view_->l10n, reference);
}

bool SourceTab::showsPdf() const { return pdfBytes_.has_value() && !pdfLoadFailed_; }

bool SourceTab::hasQuote() const
{
    // source_ holds the text of one page only. Once the viewer moves on, that text says nothing
    // about the page on show, so the quote counts as absent.
    return source_ && source_->page == current_ && textHasQuote(source_->text, inputs_.sourceQuote);
}

SourceTab::Screen SourceTab::screen() const
{
    // The order matters: source_ can still hold the previous page during a load or after a
    // failure, so both flags are tested before it.
    if (loading_)
        return Screen::loading;
    if (error_)
        return Screen::failed;
    if (!source_)
        return Screen::unavailable;
    return showsPdf() ? Screen::pdf : Screen::text;
}

ToolbarButton* SourceTab::previousButton() const { return view_->previous; }
ToolbarButton* SourceTab::nextButton() const { return view_->next; }
QWidget* SourceTab::content() const { return view_->content; }

void SourceTab::previous()
{
    if (current_ < 2)
        return;
    // The viewer holds the whole document and turns the page itself; current_ follows through
    // pageChanged. Extracted text comes one page at a time and needs a new request.
    if (showsPdf() && !loading_)
        controller_->previousPage();
    else
        load(current_ - 1);
}

void SourceTab::next()
{
    // Without a source the page count is unknown, so there is no next page to go to.
    if (!source_ || current_ >= source_->pages)
        return;
    if (showsPdf() && !loading_)
        controller_->nextPage();
    else
        load(current_ + 1);
}

void SourceTab::reveal()
{
    QPointer<SourceTab> guard(this);
    // Called after an answer and again when the viewer reports the document loaded, as either may
    // come first. State is read when the timer fires, so a tab that has fallen back to text by
    // then is left alone.
    QTimer::singleShot(0, this, [guard] {
        if (!guard || !guard->showsPdf())
            return;
        SourceTab& tab = *guard;
        if (tab.controller_->pageCount() < tab.current_)
            return; // not loaded yet: its "loaded" report reveals again
        tab.controller_->jumpToPage(tab.current_);
        if (tab.hasQuote())
            tab.controller_->searchText(tab.inputs_.sourceQuote.trimmed());
    });
}

void SourceTab::showScreen()
{
    // Every screen replaces the whole tab, the viewer included.
    controller_->detach();
    delete view_->content;
    // These pointed into the content just deleted. pageChanged tests some of them for null, so a
    // stale one would be used after its widget is gone.
    view_->previous = view_->next = nullptr;
    view_->title = nullptr;
    view_->quote = nullptr;
    view_->pdf = nullptr;
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    view_->content = content;
    view_->column->addWidget(content);

    switch (screen()) {
    case Screen::loading:
        showLoading(column);
        break;
    case Screen::unavailable:
    case Screen::failed:
        showUnavailable(column);
        break;
    case Screen::pdf:
    case Screen::text:
        column->addWidget(pageHeader(content));
        if (hasQuote()) {
            view_->quote = new QuoteLine(inputs_.sourceQuote, content);
            column->addWidget(view_->quote);
        }
        addPageBody(column);
        break;
    }
    content->show();
}

void SourceTab::showLoading(QVBoxLayout* column)
{
    auto* label = new ElidedLabel(view_->l10n->sourceOpening(), TextTheme::of().bodyMedium.font(), column->parentWidget());
    label->setObjectName(QStringLiteral("sourceLoading"));
    label->setTint(ColorRole::muted);
    label->setAlignment(Qt::AlignCenter);
    label->setAnnounced(true);
    column->addStretch(1);
    column->addWidget(label, 0, Qt::AlignCenter);
    column->addStretch(1);
}

void SourceTab::showUnavailable(QVBoxLayout* column)
{
    const AppLocalizations& l10n = *view_->l10n;
    auto* retry = new QPushButton(l10n.sourceTryAgain());
    retry->setObjectName(QStringLiteral("sourceTryAgain"));
    retry->setCursor(Qt::PointingHandCursor);
    connect(retry, &QPushButton::clicked, this, [this] { this->retry(); });
    // The failed message stands for a request that threw, the other for an answer that found no
    // source; both offer the same retry.
    auto* empty = new EmptyState({.icon = kUnavailableIcon,
                                  .title = l10n.sourceUnavailableTitle(),
                                  .message = screen() == Screen::failed ? l10n.sourceFailedMessage()
                                                                        : l10n.sourceGoneMessage(),
                                  .actions = {retry}},
                                 column->parentWidget());
    empty->setObjectName(QStringLiteral("sourceUnavailable"));
    column->addWidget(empty, 1);
}

// The source's name, whether it is the original or the extracted text, and the page arrows.
QWidget* SourceTab::pageHeader(QWidget* content)
{
    // Needs source_ set: screen() returns pdf or text only then, and the page count is read below
    // without a check.
    const AppLocalizations& l10n = *view_->l10n;
    auto* header = new QWidget(content);
    header->setObjectName(QStringLiteral("sourceHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(4);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new ElidedLabel(headerText(), TextTheme::of().titleSmall.font(), header);
    title->setObjectName(QStringLiteral("sourceTitle"));
    title->setMaxLines(2);
    texts->addWidget(title);
    view_->title = title;
    auto* kind = new ElidedLabel(screen() == Screen::pdf ? l10n.sourceOriginal() : l10n.sourceExtracted(),
                                 TextTheme::of().bodySmall.font(), header);
    kind->setObjectName(QStringLiteral("sourceKind"));
    kind->setTint(ColorRole::muted);
    kind->setMaxLines(1);
    texts->addWidget(kind);
    row->addLayout(texts, 1);
    view_->previous = new ToolbarButton(
        {.icon = kPreviousIcon, .tooltip = l10n.sourcePrevious(), .onPressed = [this] { previous(); }, .size = 2 * kArrowSize}, header);
    view_->previous->setObjectName(QStringLiteral("sourcePrevious"));
    view_->next = new ToolbarButton(
        {.icon = kNextIcon, .tooltip = l10n.sourceNext(), .onPressed = [this] { next(); }, .size = 2 * kArrowSize}, header);
    view_->next->setObjectName(QStringLiteral("sourceNext"));
    // Pages count from 1. On page 10 of 10 previous is enabled and next is not; in a PDF the
    // pageChanged handler repeats these tests as the reader moves.
    view_->previous->setEnabled(current_ >= 2);
    view_->next->setEnabled(current_ < source_->pages);
    row->addWidget(view_->previous, 0, Qt::AlignVCenter);
    row->addWidget(view_->next, 0, Qt::AlignVCenter);
    return header;
}

// Under a divider: the page itself, its extracted text, or a note that it has none.
void SourceTab::addPageBody(QVBoxLayout* column)
{
    QWidget* content = column->parentWidget();
    auto* line = new QFrame(content);
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    column->addWidget(line);
    if (screen() == Screen::pdf) {
        view_->pdf = new PdfPageView(content);
        view_->pdf->setObjectName(QStringLiteral("sourcePdf"));
        view_->pdf->setAccessibleName(headerText());
        // Attached before the document is opened, so the controller is in place to pass on the
        // loaded or failed report the constructor listens for.
        controller_->attach(view_->pdf);
        view_->pdf->open(*pdfBytes_, current_);
        column->addWidget(view_->pdf, 1);
    } else if (source_->text.trimmed().isEmpty()) {
        auto* none = new ElidedLabel(view_->l10n->sourceNoText(), TextTheme::of().bodyMedium.font(), content);
        none->setObjectName(QStringLiteral("sourceNoText"));
        none->setTint(ColorRole::muted);
        none->setContentsMargins(textMargin, textMargin, textMargin, textMargin);
        column->addWidget(none);
        column->addStretch(1);
    } else {
        // A quote that spans a line break gets its quote line above, but findQuote() finds no
        // single line for it, so the text is shown unmarked from the top.
        column->addWidget(pageText(source_->text, inputs_.sourceQuote), 1);
    }
}

} // namespace quillory
