/*
 * Builds the card of a legal case analysis from JSON: links grouped by degree, the strategies of
 * both parties, the norms and, in the footer, the dropped links. Whenever there are links,
 * showProps builds a whole new body: helper functions each turn one JSON map into a tile or row,
 * and the frame takes the finished tree in place of the previous one. Missing fields become empty
 * text, dashes or localized defaults, and without links the card's content is hidden. PartyColumns
 * places its two children by hand, because their arrangement depends on its width.
 */
#include "ui/chat/components/legal/case_analysis_card.h"

#include "core/json/json.h"
#include "core/theme/app_theme.h"
#include "features/agent/domain/source_reference.h"
#include "l10n/app_localizations.h"
#include "ui/chat/components/chrome/card_expansion.h"
#include "ui/chat/components/chrome/card_width.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/legal/legal_degree_label.h"
#include "ui/chat/components/legal/legal_heading.h"
#include "ui/chat/components/legal/legal_open_link.h"
#include "ui/chat/components/legal/legal_section.h"
#include "ui/chat/components/legal/norm_tile.h"
#include "ui/chat/components/chrome/prop_readers.h"
#include "ui/chat/components/chrome/selectable_text.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/source_link.h"
#include "ui/common/theme_watch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace quillory {

namespace {

// Accepts any JSON type: the number 3 gives "3", whereas textOr would treat it as missing. A
// missing key gives empty text, which callers test to leave out optional rows.
QString field(const Json& map, const char* key)
{
    return propStr(propAt(map, key));
}

// A property typed as text: any other type counts as missing.
QString textOr(const Json& value, const QString& fallback)
{
    // propStr still trims, so a blank text takes the fallback too.
    return value.is_string() ? propStr(value, fallback) : fallback;
}

// Compares exactly, without trimming or folding case: " norm" and "Norm" both differ from "norm".
// The type test comes first because get would throw on a value that is not a string.
bool isText(const Json& value, const char* text)
{
    return value.is_string() && value.get<std::string>() == text;
}

QFont semiBold(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}

// A widget with the child inside the margins.
QWidget* inset(QWidget* child, QMargins margins)
{
    // Made without a parent: the layout or tile that takes the box has to adopt it. The child
    // itself moves into the box through the layout.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->addWidget(child);
    return box;
}

// The effect of a link: a dot of 8 by 8.
class EffectDot : public QWidget {
public:
    // The watch only has to ask for a repaint, since paintEvent resolves the role to a colour anew
    // each time.
    EffectDot(ColorRole color, const QString& tooltip) : color_(color), theme_(this, [this] { update(); })
    {
        setObjectName(QStringLiteral("LinkEffect"));
        setFixedSize(8, 8);
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        // Makes the role readable from outside as a plain number, without looking at pixels.
        setProperty("colorRole", static_cast<int>(color));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorOf(color_));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    ColorRole color_;
    ThemeWatch theme_;
};

// One row of a link's elements: an icon, a text column and, for a norm with a url, a link at the
// right end. A norm shows its reference and optional rubrica; a document shows its quote and,
// below it, a source link or a caption.
QWidget* element(const AppLocalizations& l10n, const std::shared_ptr<const AppLocalizations>& texts, const Json& item)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("LinkElement"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(0);
    // Whatever is not exactly "norm", a missing kind included, is laid out as a document quote.
    const bool norm = isText(propAt(item, "kind"), "norm");
    auto* glyph = new IconGlyph(norm ? CaseAnalysisCard::normIcon : CaseAnalysisCard::documentIcon, 13,
                                ColorRole::muted, row);
    glyph->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inset(glyph, QMargins(0, 2, 0, 0)), 0, Qt::AlignTop);
    layout->addSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    const QFont small = TextTheme::of().bodySmall.font();
    if (norm) {
        auto* ref = new SelectableText(field(item, "ref"), semiBold(small), ColorRole::text, row);
        ref->setObjectName(QStringLiteral("ElementRef"));
        column->addWidget(ref);
        if (const QString rubrica = field(item, "rubrica"); !rubrica.isEmpty()) {
            auto* label = new ElidedLabel(rubrica, TextTheme::of().labelSmall.font(), row);
            label->setObjectName(QStringLiteral("ElementRubrica"));
            label->setTint(ColorRole::faint);
            column->addWidget(label);
        }
    } else {
        QFont italic = small;
        italic.setItalic(true);
        auto* quote = new SelectableText(QStringLiteral("«") + field(item, "quote") + QStringLiteral("»"), italic,
                                         ColorRole::text, row);
        quote->setObjectName(QStringLiteral("ElementQuote"));
        column->addWidget(quote);
        const Json& doc = propAt(item, "doc");
        const Json& page = propAt(item, "page");
        const QString name = field(item, "name");
        // A doc of 0 marks a quote taken from the request itself. The number test guards the
        // conversion, which would throw on a text; the text "0" therefore does not count.
        const bool fromRequest = doc.is_number() && doc.get<double>() == 0;
        // A source link needs a name and a numeric page. With doc 2, name "Lease" and the page
        // given as the text "4", the row falls back to the caption "doc. 2 · Lease · p. 4".
        if (!fromRequest && !name.isEmpty() && page.is_number()) {
            SourceReference reference;
            reference.name = name;
            // Clamped before narrowing, since propInt can give values an int cannot hold: page
            // 5000000000 becomes INT_MAX instead of some unrelated number.
            reference.page = int(std::clamp<std::int64_t>(propInt(page), INT_MIN, INT_MAX));
            reference.quote = field(item, "quote");
            auto* link = new SourceLink(reference, row, texts);
            link->setObjectName(QStringLiteral("ElementSource"));
            column->addWidget(link, 0, Qt::AlignLeft);
        } else {
            // The caption writes a missing value as a dash.
            auto valueOf = [](const Json& value) {
                // Already trimmed, so a blank value gets the dash as well.
                const QString text = propStr(value);
                return text.isEmpty() ? QStringLiteral("–") : text;
            };
            const QString caption = fromRequest ? l10n.caseFromRequest()
                                                : QStringLiteral("doc. ") + valueOf(doc) + QStringLiteral(" · ") +
                                                      (name.isEmpty() ? QStringLiteral("–") : name) +
                                                      QStringLiteral(" · p. ") + valueOf(page);
            auto* label = new ElidedLabel(caption, TextTheme::of().labelSmall.font(), row);
            label->setObjectName(QStringLiteral("ElementCaption"));
            label->setTint(ColorRole::faint);
            column->addWidget(label);
        }
    }
    layout->addLayout(column, 1);
    // The outer test has no else; a document element never gets this link, even when it carries a
    // url.
    if (norm)
        if (const QString url = field(item, "url"); !url.isEmpty())
            layout->addWidget(new LegalOpenLink(l10n, url, {}, row), 0, Qt::AlignTop);
    return row;
}

// One expandable tile for a link: the effect dot leads, id and title form the heading, and the
// reasoning serves both as the subtitle and as the first section inside. The elements follow below
// their count.
CardExpansion* linkTile(const AppLocalizations& l10n, const std::shared_ptr<const AppLocalizations>& texts, const Json& link)
{
    const CaseAnalysisCard::Effect effect = CaseAnalysisCard::effectOf(l10n, field(link, "effect"));
    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    const QFont font = semiBold(TextTheme::of().labelLarge.font());
    if (const QString id = field(link, "id"); !id.isEmpty()) {
        // The row has no spacing of its own; the two spaces make the gap to the title, which thus
        // vanishes together with a missing id.
        auto* idLabel = new ElidedLabel(id + QStringLiteral("  "), font, title);
        idLabel->setObjectName(QStringLiteral("LinkId"));
        idLabel->setMaxLines(1);
        idLabel->setTint(ColorRole::faint);
        // Keeps the id at its own width, so the title, with the stretch of 1, takes what is left.
        idLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        titleRow->addWidget(idLabel, 0, Qt::AlignTop);
    }
    auto* titleLabel = new ElidedLabel(field(link, "title"), font, title);
    titleLabel->setObjectName(QStringLiteral("LinkTitle"));
    titleRow->addWidget(titleLabel, 1);
    auto* dot = new EffectDot(effect.color, effect.tooltip);
    const QString reasoning = field(link, "reasoning");
    auto* tile = new CardExpansion({.title = title, .subtitle = reasoning, .leading = inset(dot, QMargins(0, 0, 4, 0))});
    tile->setObjectName(QStringLiteral("LinkTile"));
    tile->addChild(new LegalSection(l10n.caseReasoning(), reasoning));
    // Entries that are not maps are dropped before counting, so the count matches the rows below:
    // two maps and a text give 2.
    const std::vector<Json> elements = propMaps(propAt(link, "elements"));
    auto* count = new ElidedLabel(l10n.caseElements(static_cast<long long>(elements.size())),
                                  TextTheme::of().labelSmall.font());
    count->setObjectName(QStringLiteral("LinkElementsCount"));
    count->setTint(ColorRole::muted);
    tile->addChild(inset(count, QMargins(0, 0, 0, 4)));
    for (const Json& item : elements)
        tile->addChild(element(l10n, texts, item));
    return tile;
}

// One expandable tile for a strategy, its move shown as the subtitle and again as the first
// section. The client flag changes only the heading of the counter: the reply to expect against
// our own strategy, our countermove against the opponent's.
CardExpansion* strategyTile(const AppLocalizations& l10n, const Json& strategy, bool client)
{
    // A kind other than "attacco" takes the icon and labels of a defence; partyColumn passes on
    // only "attacco" and "difesa".
    const bool attack = isText(propAt(strategy, "kind"), "attacco");
    auto* glyph = new IconGlyph(attack ? CaseAnalysisCard::attackIcon : CaseAnalysisCard::defenceIcon, 14,
                                ColorRole::muted);
    glyph->setObjectName(QStringLiteral("StrategyKind"));
    glyph->setToolTip(attack ? l10n.caseAttack() : l10n.caseDefence());
    auto* title = new ElidedLabel(field(strategy, "title"), semiBold(TextTheme::of().labelLarge.font()));
    title->setObjectName(QStringLiteral("StrategyTitle"));
    const QString move = field(strategy, "move");
    auto* tile = new CardExpansion({.title = title, .subtitle = move, .leading = glyph});
    tile->setObjectName(QStringLiteral("StrategyTile"));
    tile->addChild(new LegalSection(attack ? l10n.caseMove() : l10n.caseDefence(), move));
    if (const QString counter = field(strategy, "counter"); !counter.isEmpty())
        tile->addChild(new LegalSection(client ? l10n.caseLikelyReply() : l10n.caseOurCountermove(), counter));
    // The ids may be texts or numbers: [1, "L2"] is joined as "1, L2".
    if (const QStringList links = propStrings(propAt(strategy, "links")); !links.isEmpty()) {
        auto* basis = new ElidedLabel(l10n.caseBasedOn() + links.join(QStringLiteral(", ")),
                                      TextTheme::of().labelSmall.font());
        basis->setObjectName(QStringLiteral("StrategyBasis"));
        basis->setTint(ColorRole::faint);
        tile->addChild(basis);
    }
    return tile;
}

QWidget* partyColumn(const AppLocalizations& l10n, const QString& name, bool client, const std::vector<Json>& strategies)
{
    auto* column = new QWidget;
    column->setObjectName(client ? QStringLiteral("ClientColumn") : QStringLiteral("OpponentColumn"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new ElidedLabel(client ? l10n.caseOurClientOf(name) : l10n.caseOpponentOf(name),
                                   semiBold(TextTheme::of().labelMedium.font()));
    header->setObjectName(QStringLiteral("PartyHeader"));
    header->setMaxLines(1);
    header->setTint(ColorRole::muted);
    layout->addWidget(inset(header, QMargins(12, 6, 12, 2)));
    // The note replaces the tiles, so a party without strategies still has a visible column beside
    // the other.
    if (strategies.empty()) {
        auto* none = new ElidedLabel(l10n.caseNoStrategy(), TextTheme::of().bodySmall.font());
        none->setObjectName(QStringLiteral("PartyNoStrategy"));
        none->setTint(ColorRole::faint);
        layout->addWidget(inset(none, QMargins(12, 2, 12, 8)));
    }
    // Two passes put attacks before defences and keep the order of the props within each group. A
    // strategy of another kind gets no tile.
    for (const char* kind : {"attacco", "difesa"})
        for (const Json& strategy : strategies)
            if (isText(propAt(strategy, "kind"), kind))
                layout->addWidget(strategyTile(l10n, strategy, client));
    // Takes up any surplus height, so the header and tiles stay together at the top.
    layout->addStretch(1);
    return column;
}

// The two party columns: side by side, half each, from a width of 560;
// stacked, the client's first, below it.
class PartyColumns : public QWidget {
public:
    // Both columns become children and are deleted with this widget. There is no layout object, so
    // place() has to set their geometry whenever the width or a column's content changes.
    PartyColumns(QWidget* client, QWidget* opponent) : client_(client), opponent_(opponent)
    {
        setObjectName(QStringLiteral("PartyColumns"));
        client_->setParent(this);
        opponent_->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without this flag the surrounding layout would not ask for heightForWidth, and the
        // height would not follow the switch between the two arrangements.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool sideBySide() const { return width() >= CaseAnalysisCard::sideBySideWidth; }
    bool hasHeightForWidth() const override { return true; }
    // Has to mirror place(), or a column would be cut off or leave a gap. Side by side the taller
    // column counts; stacked, the heights add up: columns of 200 and 300 need 300 or 500.
    int heightForWidth(int width) const override
    {
        if (width >= CaseAnalysisCard::sideBySideWidth) {
            const int half = width / 2;
            return std::max(client_->heightForWidth(half), opponent_->heightForWidth(width - half));
        }
        return client_->heightForWidth(width) + opponent_->heightForWidth(width);
    }
    QSize sizeHint() const override { return {CaseAnalysisCard::maxWidth, heightForWidth(CaseAnalysisCard::maxWidth)}; }
    // Lets the surrounding layout make the widget as narrow as it likes; the columns then stack.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool event(QEvent* event) override
    {
        // A column that opens or closes a tile asks for a new layout.
        if (event->type() == QEvent::LayoutRequest) {
            // With no layout to answer the request, the columns are placed again at the current
            // width, and updateGeometry passes the changed height on to the layout outside.
            place();
            updateGeometry();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    // The opponent's column gets the rest of the division, so no pixel is lost: a width of 561
    // splits into 280 and 281.
    void place()
    {
        const int w = width();
        if (sideBySide()) {
            const int half = w / 2;
            client_->setGeometry(0, 0, half, client_->heightForWidth(half));
            opponent_->setGeometry(half, 0, w - half, opponent_->heightForWidth(w - half));
        } else {
            // The client's height is also the top edge of the opponent's column.
            const int top = client_->heightForWidth(w);
            client_->setGeometry(0, 0, w, top);
            opponent_->setGeometry(0, top, w, opponent_->heightForWidth(w));
        }
    }

    QWidget* client_;
    QWidget* opponent_;
};

// A compact section for the footer with the number of dropped links in its title and one
// selectable line for each. The caller leaves it out when the list is empty.
CardExpansion* droppedLinks(const AppLocalizations& l10n, const QStringList& items)
{
    auto* title = new ElidedLabel(l10n.caseDropped(items.size()), TextTheme::of().labelMedium.font());
    title->setObjectName(QStringLiteral("DroppedTitle"));
    title->setTint(ColorRole::muted);
    auto* section = new CardExpansion({.title = title, .compact = true});
    section->setObjectName(QStringLiteral("DroppedLinks"));
    for (const QString& item : items) {
        auto* line = new SelectableText(QStringLiteral("• ") + item, TextTheme::of().bodySmall.font(), ColorRole::muted);
        line->setObjectName(QStringLiteral("DroppedLink"));
        section->addChild(inset(line, QMargins(0, 0, 0, 4)));
    }
    return section;
}

} // namespace

// The words are matched exactly; an empty, missing or unknown effect counts as neutral, so each
// link gets a dot and a tooltip.
CaseAnalysisCard::Effect CaseAnalysisCard::effectOf(const AppLocalizations& l10n, const QString& effect)
{
    if (effect == QLatin1String("favorevole"))
        return {ColorRole::success, l10n.caseFavourable()};
    if (effect == QLatin1String("sfavorevole"))
        return {ColorRole::danger, l10n.caseUnfavourable()};
    return {ColorRole::faint, l10n.caseNeutral()};
}

// Compares instead of truncating: 2 and 2.0 give 2, while 2.5, 4 and the text "2" give 0, which
// stands for no degree.
int CaseAnalysisCard::degreeOf(const Json& value)
{
    if (!value.is_number())
        return 0;
    const double degree = value.get<double>();
    for (int d = 1; d <= 3; ++d)
        if (degree == d)
            return d;
    return 0;
}

CaseAnalysisCard::CaseAnalysisCard(CardContext context, const Json& props, QWidget* parent)
    : ComponentCard(std::move(context), parent)
{
    setObjectName(QStringLiteral("CaseAnalysisCard"));
    frame_ = new ComponentFrame({.icon = icon});
    width_ = CardWidth::fillCard(this, maxWidth, frame_);
    // Comes last, because showProps works on frame_ and width_.
    setProps(props);
}

void CaseAnalysisCard::showProps(const Json& props, const Json*)
{
    const AppLocalizations& l10n = context().texts();
    const std::vector<Json> links = propMaps(propAt(props, "links"));
    // Cleared before the frame replaces its body: the old columns belong to that body and are
    // deleted with it, which would leave this pointer dangling.
    columns_ = nullptr;
    empty_ = links.empty();
    width_->setVisible(!empty_);
    if (empty_) {
        // Frees the tiles of earlier props, so a hidden card holds no stale content.
        frame_->setBody(nullptr);
        frame_->setFooter(nullptr);
        return;
    }
    const std::vector<Json> strategies = propMaps(propAt(props, "strategies"));
    const std::vector<Json> norms = propMaps(propAt(props, "norms"));
    const QStringList dropped = propStrings(propAt(props, "dropped"));
    // A reference into props or to a static empty map, so both names below fall back to their
    // defaults when "parties" is missing.
    const Json& parties = propMap(propAt(props, "parties"));
    const QString client = textOr(propAt(parties, "client"), l10n.caseDefaultClient());
    const QString opponent = textOr(propAt(parties, "opponent"), l10n.caseDefaultOpponent());
    frame_->setProps({.icon = icon,
                      .title = textOr(propAt(props, "title"), l10n.caseDefaultTitle()),
                      .subtitle = client + QStringLiteral(" · ") + opponent,
                      .accent = std::nullopt,
                      .bodyInset = QMargins()});

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("CaseAnalysisBody"));
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 4);
    list->setSpacing(0);
    list->addWidget(new LegalHeading(linksIcon, l10n.caseLinks()));
    const QString labels[] = {l10n.caseDegreeDirect(), l10n.caseDegreeLinks(), l10n.caseDegreeArguments()};
    // One pass for each degree groups the links and keeps their order within a group. Degrees 2,
    // 1, 2 give the first label with the second link, then the second label with the first and
    // third links. A link for which degreeOf gives 0 matches no pass.
    for (int degree = 1; degree <= 3; ++degree) {
        bool labelled = false;
        for (const Json& link : links) {
            if (degreeOf(propAt(link, "degree")) != degree)
                continue;
            // The label waits for the first link of its degree, so a degree without links leaves
            // no empty heading.
            if (!labelled) {
                list->addWidget(new LegalDegreeLabel(labels[degree - 1]));
                labelled = true;
            }
            list->addWidget(linkTile(l10n, context().l10n, link));
        }
    }
    if (!strategies.empty()) {
        list->addWidget(new LegalHeading(attackIcon, l10n.caseStrategies()));
        std::vector<Json> ours;
        std::vector<Json> theirs;
        // Splits the strategies by party in their given order; one that names neither party is
        // left out.
        for (const Json& strategy : strategies) {
            if (isText(propAt(strategy, "party"), "assistito"))
                ours.push_back(strategy);
            else if (isText(propAt(strategy, "party"), "controparte"))
                theirs.push_back(strategy);
        }
        // The body owns the columns once they are in its layout; columns_ merely points at them.
        columns_ = new PartyColumns(partyColumn(l10n, client, true, ours), partyColumn(l10n, opponent, false, theirs));
        list->addWidget(columns_);
    }
    if (!norms.empty()) {
        list->addWidget(new LegalHeading(normIcon, l10n.caseNorms()));
        for (const Json& norm : norms)
            list->addWidget(new NormTile(l10n, norm));
    }
    // Handed over only when complete, which also deletes the body shown so far.
    frame_->setBody(body);
    // Set on every pass, so a footer from earlier props goes away when nothing was dropped this
    // time.
    frame_->setFooter(dropped.isEmpty() ? nullptr : droppedLinks(l10n, dropped));
}

} // namespace quillory
