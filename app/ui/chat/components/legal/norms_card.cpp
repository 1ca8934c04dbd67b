/*
 * Shows a list of norms as tiles in a frame, with the discarded ones in a compact expandable
 * footer. The constructor creates the frame and its width wrapper once; showProps() then refills
 * them from the JSON, replacing body and footer as a whole. The pointers to the tiles and the
 * footer are kept only for the accessors and are renewed on each pass. Subtitle counts and tiles
 * come from the same vector, so they agree.
 */
#include "ui/chat/components/legal/norms_card.h"

#include "core/json/json.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "ui/chat/components/chrome/card_expansion.h"
#include "ui/chat/components/chrome/card_width.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/legal/norm_tile.h"
#include "ui/chat/components/chrome/prop_readers.h"
#include "ui/common/elided_label.h"
#include "ui/common/theme_watch.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillory {

namespace {

// One discarded norm: the reference in semi-bold, the heading in the faint
// colour, then ": " and the reason. Mixed weights need markup, so every
// text from the agent is escaped.
QLabel* discardedLine(const Json& item)
{
    const QString ref = propStr(propAt(item, "ref"));
    const QString rubrica = propStr(propAt(item, "rubrica"));
    const QString reason = propStr(propAt(item, "reason"));
    // The accessible name is this plain version, free of markup: reference "A", heading "B" and
    // reason "C" give "A (B): C".
    QString plain = ref;
    if (!rubrica.isEmpty())
        plain += QStringLiteral(" (") + rubrica + QLatin1Char(')');
    plain += QStringLiteral(": ") + reason;

    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("DiscardedNorm"));
    label->setAccessibleName(plain);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(TextTheme::of().bodySmall.font());
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Captures copies of the texts, because it runs again later, when the JSON item may be gone.
    // The colours are written into the markup as names, so new theme colours need the whole text
    // built anew.
    auto apply = [label, ref, rubrica, reason] {
        // arg() is applied to the fixed literal alone, before the agent's text is appended, so a
        // "%1" inside a reference stays as it is.
        QString html = QStringLiteral("<span style=\"color:%1\"><span style=\"font-weight:600\">")
                           .arg(colorOf(ColorRole::text).name()) +
                       ref.toHtmlEscaped() + QStringLiteral("</span>");
        if (!rubrica.isEmpty())
            html += QStringLiteral(" <span style=\"color:%1\">(").arg(colorOf(ColorRole::faint).name()) +
                    rubrica.toHtmlEscaped() + QStringLiteral(")</span>");
        html += QStringLiteral(": ") + reason.toHtmlEscaped() + QStringLiteral("</span>");
        label->setText(html);
    };
    apply();
    auto* watch = new ThemeWatch(label, apply);
    // A plain QLabel has no member to own the watch, so the destroyed signal ends it together with
    // the label its callback points to.
    QObject::connect(label, &QObject::destroyed, [watch] { delete watch; });
    return label;
}

// The title carries the number of items; the caller makes sure that there is at least one.
CardExpansion* discardedNorms(const AppLocalizations& l10n, const std::vector<Json>& items)
{
    auto* title = new ElidedLabel(l10n.normsDiscarded(static_cast<long long>(items.size())),
                                  TextTheme::of().labelMedium.font());
    title->setObjectName(QStringLiteral("DiscardedNormsTitle"));
    title->setTint(ColorRole::muted);
    auto* section = new CardExpansion({.title = title, .compact = true});
    section->setObjectName(QStringLiteral("DiscardedNorms"));
    for (const Json& item : items) {
        // 8 of space below each paragraph.
        auto* paragraph = new QWidget;
        auto* layout = new QVBoxLayout(paragraph);
        layout->setContentsMargins(0, 0, 0, 8);
        layout->addWidget(discardedLine(item));
        section->addChild(paragraph);
    }
    return section;
}

} // namespace

NormsCard::NormsCard(CardContext context, const Json& props, QWidget* parent)
    : ComponentCard(std::move(context), parent)
{
    setObjectName(QStringLiteral("NormsCard"));
    // showProps() uses both frame_ and width_, so they must be set before any props are passed on.
    frame_ = new ComponentFrame({.icon = icon});
    width_ = CardWidth::fillCard(this, maxWidth, frame_);
    setProps(props);
}

QString NormsCard::subtitle(const AppLocalizations& l10n, const std::vector<Json>& norms)
{
    QStringList parts{l10n.normsArticles(static_cast<long long>(norms.size())), l10n.normsOfficialTextPart()};
    long long toVerify = 0;
    // A norm counts once even with two reasons: "full", "full" with a warning and "unfit" with a
    // warning give 2.
    for (const Json& norm : norms)
        toVerify += NormTile::toVerify(norm) ? 1 : 0;
    // At zero the part is left out instead of reading as a count of none.
    if (toVerify > 0)
        parts << l10n.normsToVerify(toVerify);
    return parts.join(QStringLiteral(" · "));
}

void NormsCard::showProps(const Json& props, const Json*)
{
    const AppLocalizations& l10n = context().texts();
    const std::vector<Json> norms = propMaps(propAt(props, "norms"));
    // Both members are plain pointers, so this deletes nothing. They are dropped before the
    // frame's body and footer are replaced below, and the early return then leaves isEmpty() true
    // and discarded() null.
    tiles_.clear();
    discarded_ = nullptr;
    // Hides the whole card without norms, and shows it again when later props bring some.
    width_->setVisible(!norms.empty());
    if (norms.empty()) {
        frame_->setBody(nullptr);
        frame_->setFooter(nullptr);
        return;
    }
    // A title of another type than text counts as missing.
    const Json& title = propAt(props, "title");
    // The type is tested here, since a title that is a number, for example, should give the
    // default and not its digits.
    frame_->setProps({.icon = icon,
                      .title = title.is_string() ? propStr(title, l10n.normsDefaultTitle()) : l10n.normsDefaultTitle(),
                      .subtitle = subtitle(l10n, norms),
                      .accent = std::nullopt,
                      .bodyInset = QMargins()});
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("NormTiles"));
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const Json& norm : norms) {
        // The tiles are new on each pass, so what the user had expanded is not carried over.
        auto* tile = new NormTile(l10n, norm, body);
        list->addWidget(tile);
        tiles_.append(tile);
    }
    frame_->setBody(body);
    const std::vector<Json> discarded = propMaps(propAt(props, "discarded"));
    if (!discarded.empty()) {
        discarded_ = discardedNorms(l10n, discarded);
        frame_->setFooter(discarded_);
    } else {
        // Clears the footer that earlier props may have left.
        frame_->setFooter(nullptr);
    }
}

} // namespace quillory
