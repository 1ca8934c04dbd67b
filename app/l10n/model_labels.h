#pragma once

#include "l10n/app_localizations.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace quillory {

// The eleven kinds of document operation, as far as their labels need them.
enum class OperationLabelKind {
    updateMetadata,
    setTheme,
    insertBlock,
    updateBlock,
    moveBlock,
    removeBlock,
    replaceText,
    addPage,
    updatePage,
    movePage,
    deletePage,
};

// What the label of one operation is made of.
struct OperationLabelFacts {
    OperationLabelKind kind = OperationLabelKind::updateMetadata;
    // insertBlock, updateBlock: the JSON type of the inserted or new block.
    QString blockType;
    // replaceText: the searched text.
    QString find;
    // updatePage, deletePage: pageIndex; movePage: from (all zero-based).
    int pageIndex = 0;
};

// The display labels of model values on a string set. This layer sits below
// the document and agent models, so values come in by their names (the JSON
// names of the enumerations: "draft", "twoColumn", "bullets", "thinking"…);
// the areas above map their enums onto these names.
class ModelLabels {
public:
    explicit ModelLabels(const AppLocalizations& l10n) : l10n_(l10n) {}

    // "draft", "review", "approved"; "" for another name.
    QString docStatus(QStringView statusName) const;
    // "cover", "standard", "twoColumn", "premium"; "" for another name.
    QString layout(QStringView layoutName) const;
    // A layout written freely (a card's property), compared lower-cased:
    // "cover", "standard", "twocolumn" / "two_column" / "two columns", "premium"; else "".
    QString layoutValue(QStringView text) const;
    // A block kind by its JSON type; "" for another type.
    QString blockKind(QStringView typeName) const;
    // The undo and redo label of an operation.
    QString operation(const OperationLabelFacts& facts) const;

    // Agent labels, Italian in both string sets.
    // idle, thinking, working, waiting, error; "" for another name.
    QString phaseLabel(QStringView phaseName) const;
    // The kind of an agent log entry; "Evento" for any other kind.
    QString eventLabel(QStringView kind) const;
    // A chat card type, compared exactly; "Scheda" for any other type.
    QString componentLabel(QStringView cardType) const;
    // The agent back end: the client's display name, or "not connected" when
    // the client has a reason for being unavailable.
    QString agentBackend(const std::optional<QString>& reason, const QString& displayName) const;

private:
    const AppLocalizations& l10n_;
};

} // namespace quillory
