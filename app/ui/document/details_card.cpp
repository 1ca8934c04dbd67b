/*
 * Shows a document's status, metadata, brand and accent colour in a card and sends each edit on as
 * a document operation. The constructor builds the widgets once, without values; showDocument()
 * fills them and renews their callbacks for each version of the document. Edits go out through
 * copies of the DocumentEdit, and a new status or accent appears on the card when showDocument()
 * is called again. A mouse release on the status pill reaches openStatusMenu() through the event
 * filter.
 */
#include "ui/document/details_card.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/model_labels.h"
#include "ui/common/doc_status_pill.h"
#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/pill.h"
#include "ui/common/tappable.h"
#include "ui/document/editor_menu.h"
#include "ui/document/synced_text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quillory {

namespace {

constexpr char32_t kStatusIcon = 57453;
constexpr int kBorderAnimationMs = 160;

// Blends two colours channel by channel, alpha included: t = 0 gives a, t = 1 gives b, and a red
// of 0.2 against 0.8 gives 0.5 at t = 0.5.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

ElidedLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new ElidedLabel(text, TextTheme::of().labelSmall.font(), parent);
    label->setTint(ColorRole::muted);
    label->setMaxLines(1);
    return label;
}

} // namespace

// One accent colour: a filled circle whose border marks the selected one.
class DetailsCard::Swatch : public Tappable {
public:
    // The top byte of argb is the alpha, so a palette value has to carry it: 0xFF there is opaque,
    // 0 would leave the circle empty.
    Swatch(std::uint32_t argb, QWidget* parent) : Tappable(parent), color_(QColor::fromRgba(argb))
    {
        setFixedSize(swatchSize, swatchSize);
        setCursor(Qt::PointingHandCursor);
        setToolTip(swatchTooltip(argb));
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(kBorderAnimationMs);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            progress_ = v.toDouble();
            update();
        });
    }

    // Moves the border to its selected or resting look. A fade starts from the progress reached so
    // far: a swatch deselected at 0.4 runs from 0.4 to 0 without a jump. A hidden swatch takes the
    // end value at once.
    void setSelected(bool selected, bool animate)
    {
        // An animated call for the state already set leaves a running fade alone; an unanimated
        // one returns only when the progress has settled too, and otherwise cuts the fade short.
        if (selected == selected_ && (animate || progress_ == (selected ? 1.0 : 0.0)))
            return;
        selected_ = selected;
        // A fade still running would go on writing its own values over the progress set below.
        animation_->stop();
        if (animate && isVisible()) {
            animation_->setStartValue(progress_);
            animation_->setEndValue(selected ? 1.0 : 0.0);
            animation_->start();
        } else {
            progress_ = selected ? 1.0 : 0.0;
            update();
        }
    }
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double width = 1 + progress_; // 1 at rest, 2 selected
        const QColor border = mix(colorOf(ColorRole::borderStrong), colorOf(ColorRole::text), progress_);
        p.setBrush(color_);
        p.setPen(QPen(border, width));
        // The pen is centred on the outline, so half its width must stay inside the rectangle or
        // the border would be clipped: 0.5 at rest, 1 when selected.
        const double inset = width / 2;
        p.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }

private:
    QColor color_;
    bool selected_ = false;
    // 0 at rest, 1 selected, in between during a fade.
    double progress_ = 0;
    QVariantAnimation* animation_;
};

DetailsCard::DetailsCard(EditorContext context, DocumentEdit edit, QWidget* parent)
    : QFrame(parent), context_(std::move(context)), edit_(std::move(edit))
{
    setObjectName(QStringLiteral("DetailsCard"));
    setProperty("card", true);
    const AppLocalizations& l10n = *context_.l10n;
    Scheduler& scheduler = *context_.scheduler;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(6);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 4);
    auto* title = new ElidedLabel(l10n.editorDocument(), TextTheme::of().titleSmall.font(), this);
    title->setObjectName(QStringLiteral("detailsTitle"));
    header->addWidget(title, 1);
    status_ = new Pill({}, this);
    status_->setObjectName(QStringLiteral("statusPill"));
    status_->setCursor(Qt::PointingHandCursor);
    status_->setToolTip(l10n.editorStatus());
    status_->installEventFilter(this);
    header->addWidget(status_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto field = [&](const QString& name) {
        auto* f = new SyncedTextField(scheduler, {.boxed = true}, this);
        f->setObjectName(name);
        return f;
    };
    // Equal halves side by side; one above the other without any stretch.
    auto labelled = [&](QBoxLayout* into, const QString& text, SyncedTextField* f) {
        auto* box = new QVBoxLayout();
        box->setSpacing(4);
        box->addWidget(caption(text, this));
        box->addWidget(f);
        into->addLayout(box, into == column ? 0 : 1);
    };
    // Made in the order they stand in, which is also Qt's default Tab order.
    title_ = field(QStringLiteral("detailsTitleField"));
    subtitle_ = field(QStringLiteral("detailsSubtitle"));
    client_ = field(QStringLiteral("detailsClient"));
    brand_ = field(QStringLiteral("detailsBrand"));
    author_ = field(QStringLiteral("detailsAuthor"));
    labelled(column, l10n.editorTitle(), title_);
    labelled(column, l10n.editorSubtitle(), subtitle_);
    auto* halves = new QHBoxLayout();
    halves->setSpacing(12);
    labelled(halves, l10n.editorClient(), client_);
    labelled(halves, l10n.editorBrand(), brand_);
    column->addLayout(halves);
    labelled(column, l10n.editorPreparedBy(), author_);

    column->addSpacing(6);
    column->addWidget(caption(l10n.editorAccent(), this));
    auto* swatchBox = new QWidget(this);
    auto* flow = new FlowLayout(swatchSpacing, swatchSpacing, swatchBox);
    flow->setContentsMargins(0, 2, 0, 0);
    for (std::size_t i = 0; i < kAccentPalette.size(); ++i) {
        // Swatch i shows palette entry i, which showDocument() relies on for the selection and the
        // tap; the object names count from 1.
        swatches_[i] = new Swatch(kAccentPalette[i], swatchBox);
        swatches_[i]->setObjectName(QStringLiteral("accentSwatch%1").arg(i + 1));
        flow->addWidget(swatches_[i]);
    }
    column->addWidget(swatchBox);
}

// Writes the colour as # and six hex digits. The mask drops the alpha and the zero fill keeps
// leading zeros: 0xFF00A1B2 becomes 00a1b2, then #00A1B2.
QString DetailsCard::swatchTooltip(std::uint32_t argb)
{
    return QStringLiteral("#") + QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

// Compares the full value, alpha included; an accent outside the palette gives none, and then no
// swatch is marked.
std::optional<int> DetailsCard::selectedSwatch(std::uint32_t accent)
{
    for (std::size_t i = 0; i < kAccentPalette.size(); ++i)
        if (kAccentPalette[i] == accent)
            return int(i);
    return std::nullopt;
}

QWidget* DetailsCard::swatch(int index) const
{
    // An index outside the swatches, negative ones included, gives null.
    return index >= 0 && index < int(swatches_.size()) ? swatches_[std::size_t(index)] : nullptr;
}

void DetailsCard::showDocument(const DocumentPtr& document)
{
    // Read before document_ is set: the first document puts the swatches in their state at once,
    // later ones may fade.
    const bool first = !document_;
    document_ = document;
    const DocMetadata& meta = document->metadata();
    const DocTheme theme = document->theme();
    const ModelLabels labels(*context_.l10n);
    status_->setProps({.label = labels.docStatus(documentStatusName(meta.status())),
                       .color = DocStatusPill::colorOf(meta.status()),
                       .icon = kStatusIcon});
    // The callbacks capture this copy rather than the card. Each metadata commit names only its
    // own field, so the other values shown here are not sent along.
    const DocumentEdit edit = edit_;
    title_->configure({.value = meta.title(),
                       .onCommit = [edit](const QString& t) { edit.apply(UpdateMetadata{.title = t}); },
                       .boxed = true});
    subtitle_->configure({.value = meta.subtitle(),
                          .onCommit = [edit](const QString& t) { edit.apply(UpdateMetadata{.subtitle = t}); },
                          .boxed = true});
    client_->configure({.value = meta.client(),
                        .onCommit = [edit](const QString& t) { edit.apply(UpdateMetadata{.client = t}); },
                        .boxed = true});
    // The brand is part of the theme: it goes into the theme the document
    // holds when the edit runs, so an accent the agent set meanwhile stays.
    brand_->configure({.value = theme.brandName(),
                       .onCommit = [edit](const QString& t) {
                           edit.resolved([t](const QuillDocument& d) {
                               return std::optional(std::vector<DocOperation>{SetTheme{d.theme().copyWith(std::nullopt, t)}});
                           });
                       },
                       .boxed = true});
    author_->configure({.value = meta.author(),
                        .onCommit = [edit](const QString& t) { edit.apply(UpdateMetadata{.author = t}); },
                        .boxed = true});
    const std::optional<int> selected = selectedSwatch(theme.accent());
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        swatches_[i]->setSelected(selected && *selected == int(i), !first);
        // A tap does not mark the swatch itself; the mark follows the accent of the next document
        // shown. The colour goes into the theme held when the edit runs, not the one shown now.
        swatches_[i]->setOnTap([edit, argb = kAccentPalette[i]] {
            edit.resolved([argb](const QuillDocument& d) {
                return std::optional(std::vector<DocOperation>{SetTheme{d.theme().copyWith(argb)}});
            });
        });
    }
}

// Offers the three statuses with the document's current one checked. The entries are built at each
// opening, so the check follows the last document shown; before the first one the call does
// nothing.
void DetailsCard::openStatusMenu()
{
    if (!document_)
        return;
    const ModelLabels labels(*context_.l10n);
    const DocumentEdit edit = edit_;
    QList<EditorMenuEntry> entries;
    for (const DocumentStatus s : {DocumentStatus::draft, DocumentStatus::review, DocumentStatus::approved})
        entries.push_back({.text = labels.docStatus(documentStatusName(s)),
                           .checked = s == document_->metadata().status(),
                           .onChosen = [edit, s] { edit.apply(UpdateMetadata{.status = s}); }});
    openEditorMenu(status_, context_.l10n->editorStatus(), entries);
}

bool DetailsCard::eventFilter(QObject* watched, QEvent* event)
{
    // The release is consumed here; other events go on to the base class.
    if (watched == status_ && event->type() == QEvent::MouseButtonRelease) {
        openStatusMenu();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace quillory
