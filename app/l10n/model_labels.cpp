#include "l10n/model_labels.h"

#include "l10n/card_types.h"

#include <utility>

namespace quillory {

namespace {

template <std::size_t N>
const char* lookupLabel(const std::pair<const char*, const char*> (&table)[N], QStringView key)
{
    for (const auto& [name, label] : table) {
        if (key == QLatin1String(name))
            return label;
    }
    return nullptr;
}

} // namespace

QString ModelLabels::docStatus(QStringView statusName) const
{
    if (statusName == u"draft")
        return l10n_.statusDraft();
    if (statusName == u"review")
        return l10n_.statusReview();
    if (statusName == u"approved")
        return l10n_.statusApproved();
    return QString();
}

QString ModelLabels::layout(QStringView layoutName) const
{
    if (layoutName == u"cover")
        return l10n_.layoutCover();
    if (layoutName == u"standard")
        return l10n_.layoutStandard();
    if (layoutName == u"twoColumn")
        return l10n_.layoutTwoColumn();
    if (layoutName == u"premium")
        return l10n_.layoutPremium();
    return QString();
}

QString ModelLabels::layoutValue(QStringView text) const
{
    const QString lower = text.toString().toLower();
    if (lower == u"cover")
        return l10n_.layoutCover();
    if (lower == u"standard")
        return l10n_.layoutStandard();
    if (lower == u"twocolumn" || lower == u"two_column" || lower == u"two columns")
        return l10n_.layoutTwoColumn();
    if (lower == u"premium")
        return l10n_.layoutPremium();
    return QString();
}

QString ModelLabels::blockKind(QStringView typeName) const
{
    if (typeName == u"heading")
        return l10n_.blockHeading();
    if (typeName == u"paragraph")
        return l10n_.blockParagraph();
    if (typeName == u"bullets")
        return l10n_.blockBullets();
    if (typeName == u"table")
        return l10n_.blockTable();
    if (typeName == u"metrics")
        return l10n_.blockMetrics();
    if (typeName == u"quote")
        return l10n_.blockQuote();
    if (typeName == u"callout")
        return l10n_.blockCallout();
    if (typeName == u"image")
        return l10n_.blockImage();
    return QString();
}

QString ModelLabels::operation(const OperationLabelFacts& facts) const
{
    switch (facts.kind) {
    case OperationLabelKind::updateMetadata: return l10n_.opUpdateMetadata();
    case OperationLabelKind::setTheme: return l10n_.opSetTheme();
    case OperationLabelKind::moveBlock: return l10n_.opMoveBlock();
    case OperationLabelKind::removeBlock: return l10n_.opRemoveBlock();
    case OperationLabelKind::addPage: return l10n_.opAddPage();
    case OperationLabelKind::updateBlock: return l10n_.opUpdateBlock(blockKind(facts.blockType).toLower());
    case OperationLabelKind::insertBlock: return l10n_.opInsertBlock(blockKind(facts.blockType).toLower());
    case OperationLabelKind::replaceText: return l10n_.opReplaceText(facts.find);
    case OperationLabelKind::updatePage: return l10n_.opUpdatePage(facts.pageIndex + 1);
    case OperationLabelKind::movePage: return l10n_.opMovePage(facts.pageIndex + 1);
    case OperationLabelKind::deletePage: return l10n_.opDeletePage(facts.pageIndex + 1);
    }
    return QString();
}

QString ModelLabels::phaseLabel(QStringView phaseName) const
{
    static const std::pair<const char*, const char*> labels[] = {
        {"idle", "Pronto"}, {"thinking", "Elaborazione"}, {"working", "Esecuzione"},
        {"waiting", "In attesa"}, {"error", "Errore"},
    };
    const char* label = lookupLabel(labels, phaseName);
    return label ? QString::fromUtf8(label) : QString();
}

QString ModelLabels::eventLabel(QStringView kind) const
{
    static const std::pair<const char*, const char*> labels[] = {
        {"request", "Richiesta"}, {"status", "Attività"},   {"text", "Risposta"},
        {"tool", "Operazione"},   {"result", "Risultato"},  {"ui", "Scheda"},
        {"approval", "Conferma"}, {"attachment", "Allegato"}, {"error", "Errore"},
        {"done", "Conclusione"},
    };
    const char* label = lookupLabel(labels, kind);
    return QString::fromUtf8(label ? label : "Evento");
}

QString ModelLabels::componentLabel(QStringView cardType) const
{
    const CardType* card = findCardType(cardType);
    return card ? card->label.toString() : QStringLiteral("Scheda");
}

QString ModelLabels::agentBackend(const std::optional<QString>& reason, const QString& displayName) const
{
    return reason ? l10n_.agentNotConnected() : displayName;
}

} // namespace quillory
