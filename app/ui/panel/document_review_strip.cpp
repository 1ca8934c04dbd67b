/*
 * Shows how the review of the current document stands, either as a single line (running, failed,
 * clean) or as an expandable list of findings. setDocument swaps the watch on the review, and its
 * values go to showReview, which picks the state, rebuilds the rows and then applies the
 * confirmations. A second watch keeps the set of confirmed terms, which decides the title and the
 * state of the buttons. A click on a confirm button changes nothing here directly: it goes to the
 * notifier of that set, and the row follows when the watch reports back.
 */
#include "ui/panel/document_review_strip.h"

#include "core/theme/app_theme.h"
#include "features/workspace/review/document_review_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/chat/components/chrome/card_expansion.h"
#include "ui/common/elided_label.h"
#include "ui/common/scroll_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillory {

namespace {

// The line rows sit where the findings' expansion puts its texts.
constexpr int kSide = CardExpansion::insetX;

// The button has no parent yet; the layout the caller adds it to supplies one.
QPushButton* textButton(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setProperty("buttonKind", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The field shown tells which of lineRow and findings is up. Both start hidden, matching
// Shown::nothing, and showLine and showReview change the field and the two widgets together.
struct DocumentReviewStrip::Impl {
    ProviderContainer& container;
    DocumentReviewStrip* self;
    Ptr<AppLocalizations> l10n;
    DocumentPtr document;
    Shown shown = Shown::nothing;

    QWidget* lineRow = nullptr;
    ElidedLabel* line = nullptr;
    QPushButton* retry = nullptr;

    CardExpansion* findings = nullptr;
    ElidedLabel* title = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* list = nullptr;
    QVBoxLayout* listLayout = nullptr;

    // Points into a row's widgets without owning them; they go when the row is deleted. The
    // subtitle is null when there is no text for it, and button and term are set together or not
    // at all.
    struct Entry {
        ElidedLabel* title;
        ElidedLabel* subtitle;
        QPushButton* button;
        std::optional<QString> term; // the confirmation of a blocking finding
    };
    std::vector<Entry> entries;
    // Holds a value only after a review has arrived; a running or failed one empties it.
    std::optional<DocumentReview> review;
    // Terms in the form of Entry::term, kept even while no findings are shown so that the next
    // rows can start with the right state.
    QSet<QString> confirmed;

    Watch reviewWatch;
    Watch confirmedWatch;

    // Entries of an earlier review stay built but hidden until buildEntries replaces them.
    void showLine(Shown what, const QString& text, bool withRetry)
    {
        shown = what;
        findings->hide();
        line->setText(text);
        retry->setVisible(withRetry);
        lineRow->show();
    }

    void showReview(const AsyncValue<DocumentReview>& value)
    {
        // Loading is tested first, so a value that is loading counts as running whatever else it
        // holds.
        if (value.isLoading()) {
            review.reset();
            showLine(Shown::running, l10n->reviewStripChecking(), false);
            return;
        }
        // A value that is neither loading nor filled counts as failed too, which offers the retry.
        if (value.hasError() || !value.hasValue()) {
            review.reset();
            showLine(Shown::failed, l10n->reviewStripFailed(), true);
            return;
        }
        review = value.value();
        // Clean needs both lists empty: one layout issue without any language issue still shows
        // the findings.
        if (review->issues.isEmpty() && review->pdfIssues.isEmpty()) {
            showLine(Shown::clean, l10n->reviewStripClean(), false);
            return;
        }
        shown = Shown::findings;
        lineRow->hide();
        // The rows come first, because showConfirmed sets their buttons and fitList measures them.
        buildEntries();
        // Every new review starts collapsed.
        findings->setExpanded(false, false);
        findings->show();
        showConfirmed();
        fitList();
    }

    void buildEntries()
    {
        // The title's parent is the row widget, so deleting it takes the subtitle and the button
        // along and removes the row from the layout. It happens at once, so this must not run from
        // inside a click handler of such a row.
        for (Entry& entry : entries)
            delete entry.title->parentWidget();
        entries.clear();
        const TextTheme& text = TextTheme::of();
        // Adds one row. A key marks a finding that can be confirmed and gets a button; without one
        // the row is only text.
        auto addEntry = [&](const QString& title, const QString& subtitle, std::optional<QString> key) {
            std::optional<QString> term;
            // Revision "r7" and key "k2" give "r7:k2", so a confirmation counts for that revision
            // only. The spelling must match the entries of the confirmed set, or showConfirmed
            // finds nothing.
            if (key)
                term = review->revision + QLatin1Char(':') + *key;
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("reviewStripEntry"));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 4, 0, 4);
            h->setSpacing(8);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            auto* t = new ElidedLabel(title, text.bodyMedium.font());
            t->setMaxLines(2);
            texts->addWidget(t);
            ElidedLabel* s = nullptr;
            if (!subtitle.isEmpty()) {
                s = new ElidedLabel(subtitle, text.bodySmall.font());
                s->setTint(ColorRole::muted);
                s->setMaxLines(3);
                texts->addWidget(s);
            }
            h->addLayout(texts, 1);
            QPushButton* button = nullptr;
            if (term) {
                button = textButton(l10n->reviewStripKeepText());
                button->setObjectName(QStringLiteral("reviewStripConfirm"));
                // The key is copied into the handler, while the revision is read at the click,
                // when the review may be gone. The button is the context object, so the connection
                // ends with it.
                QObject::connect(button, &QPushButton::clicked, button, [this, key = *key] {
                    if (review)
                        container.notifier(confirmedTermsProvider)->confirm(review->revision, key);
                });
                h->addWidget(button, 0, Qt::AlignVCenter);
            }
            // Inserts before the closing stretch, which keeps the rows in order: with two rows the
            // layout counts 3 items and the new row goes to index 2.
            listLayout->insertWidget(listLayout->count() - 1, row);
            entries.push_back({t, s, button, std::move(term)});
        };
        for (const LanguageIssue& issue : review->issues) {
            // Page 0 means that the issue has no page and is placed in the document as a whole.
            const QString place =
                issue.page != 0 ? l10n->reviewStripPagePlace(issue.page) : l10n->reviewStripDocumentPlace();
            QString subtitle = issue.message;
            // Both flags, protected_ and blocking, are optional; an unset one counts as false.
            if (issue.protected_.value_or(false))
                subtitle += QLatin1Char(' ') + l10n->reviewStripProtected();
            addEntry(place + QStringLiteral(" · «") + issue.text + QStringLiteral("»"), subtitle,
                     issue.blocking.value_or(false) ? std::optional<QString>(issue.key) : std::nullopt);
        }
        // Layout issues have neither subtitle nor key, so they cannot be confirmed here.
        for (const QString& pdfIssue : review->pdfIssues)
            addEntry(pdfIssue, {}, std::nullopt);
    }

    // Called by both watches' paths, in either order. If the confirmed set arrives before any
    // findings, it has been stored already and this returns.
    void showConfirmed()
    {
        if (shown != Shown::findings || !review)
            return;
        // The title depends on the confirmed set as well as on the review, so a confirmation can
        // change it without a new review.
        title->setText(review->canExportWith(confirmed) ? l10n->reviewStripReferencesTitle()
                                                                : l10n->reviewStripCorrectionsTitle());
        for (Entry& entry : entries) {
            if (!entry.button || !entry.term)
                continue;
            // A confirmed term disables its button; a term that leaves the set enables it again.
            const bool done = confirmed.contains(*entry.term);
            entry.button->setText(done ? l10n->reviewStripConfirmed() : l10n->reviewStripKeepText());
            entry.button->setEnabled(!done);
        }
    }

    // The list is as high as its entries at this width, at most maxListHeight;
    // it scrolls beyond that.
    void fitList()
    {
        if (shown != Shown::findings)
            return;
        // From the strip's width: the list may be hidden and not laid out yet.
        const int width = std::max(1, self->width() - 2 * CardExpansion::insetX);
        // Labels wrap, so the height depends on the width; the size hint serves only when the
        // layout reports no such dependence.
        const int natural = list->hasHeightForWidth() ? list->heightForWidth(width) : list->sizeHint().height();
        // Entries 95 high give a list of 95; entries 240 high give 180 and scroll.
        const int height = std::min(maxListHeight, natural);
        if (scroll->height() != height)
            scroll->setFixedHeight(height);
    }
};

DocumentReviewStrip::DocumentReviewStrip(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), d(new Impl{.container = container, .self = this})
{
    setObjectName(QStringLiteral("DocumentReviewStrip"));
    d->l10n = container.read(l10nProvider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    d->lineRow = new QWidget;
    auto* lineLayout = new QHBoxLayout(d->lineRow);
    lineLayout->setContentsMargins(kSide, 6, kSide - 4, 6);
    lineLayout->setSpacing(8);
    d->line = new ElidedLabel({}, TextTheme::of().bodySmall.font());
    d->line->setObjectName(QStringLiteral("reviewStripLine"));
    d->line->setTint(ColorRole::muted);
    d->line->setMaxLines(2);
    lineLayout->addWidget(d->line, 1, Qt::AlignVCenter);
    d->retry = textButton(d->l10n->reviewStripRetry());
    d->retry->setObjectName(QStringLiteral("reviewStripRetry"));
    // Invalidating the provider asks for the review anew; the outcome arrives through reviewWatch
    // like any other value.
    QObject::connect(d->retry, &QPushButton::clicked, this, [this] {
        if (d->document)
            d->container.invalidate(documentReviewProvider(d->document));
    });
    lineLayout->addWidget(d->retry, 0, Qt::AlignVCenter);
    column->addWidget(d->lineRow);

    d->title = new ElidedLabel({}, TextTheme::of().labelLarge.font());
    d->title->setObjectName(QStringLiteral("reviewStripTitle"));
    d->findings = new CardExpansion({.title = d->title, .subtitle = d->l10n->reviewStripSubtitle(), .compact = true});
    d->findings->setObjectName(QStringLiteral("reviewStripFindings"));
    d->findings->subtitleLabel()->setObjectName(QStringLiteral("reviewStripSubtitle"));
    d->scroll = newScrollPage(QStringLiteral("reviewStripList"));
    d->list = new QWidget;
    d->listLayout = new QVBoxLayout(d->list);
    d->listLayout->setContentsMargins(0, 0, 0, 0);
    d->listLayout->setSpacing(0);
    // Keeps the rows at the top. buildEntries relies on this stretch being the last item.
    d->listLayout->addStretch(1);
    d->scroll->setWidget(d->list);
    d->findings->addChild(d->scroll);
    column->addWidget(d->findings);
    d->findings->hide();
    d->lineRow->hide();

    // Made last, because the callback uses the title and the entries.
    d->confirmedWatch = Watch(container, confirmedTermsProvider, [this](const QSet<QString>& confirmed) {
        d->confirmed = confirmed;
        d->showConfirmed();
    });
}

// Ends the watches before the state and the child widgets go, since their callbacks use both.
DocumentReviewStrip::~DocumentReviewStrip()
{
    d->reviewWatch.reset();
    d->confirmedWatch.reset();
}

void DocumentReviewStrip::setDocument(const DocumentPtr& document)
{
    // Setting the same document again keeps the present watch and what it shows.
    if (document == d->document)
        return;
    d->document = document;
    // The old watch ends before the new one starts, so a late review of the former document cannot
    // appear under this one.
    d->reviewWatch.reset();
    if (document)
        d->reviewWatch = Watch(d->container, documentReviewProvider(document),
                               [this](const AsyncValue<DocumentReview>& value) { d->showReview(value); });
}

DocumentReviewStrip::Shown DocumentReviewStrip::shown() const { return d->shown; }

QString DocumentReviewStrip::text() const
{
    return d->shown == Shown::findings ? d->title->text() : d->line->text();
}

QString DocumentReviewStrip::subtitle() const
{
    return d->shown == Shown::findings ? d->findings->subtitleLabel()->text() : QString();
}

QPushButton* DocumentReviewStrip::retryButton() const { return d->retry; }
bool DocumentReviewStrip::isExpanded() const { return d->shown == Shown::findings && d->findings->isExpanded(); }
void DocumentReviewStrip::setExpanded(bool expanded) { d->findings->setExpanded(expanded); }

// A new width wraps the labels differently, so the list's height is worked out again.
void DocumentReviewStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    d->fitList();
}

// Language issues come before layout issues. The button pointers hold only until the next review
// with findings rebuilds the rows.
QList<DocumentReviewStrip::Row> DocumentReviewStrip::rows() const
{
    QList<Row> rows;
    for (const Impl::Entry& entry : d->entries)
        rows.push_back({entry.title->text(), entry.subtitle ? entry.subtitle->text() : QString(), entry.button});
    return rows;
}

} // namespace quillory
