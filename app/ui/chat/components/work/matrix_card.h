#pragma once

// A judgment matrix: entries grouped by section, each checked against the
// text of a document. One collapsed section per group under a frame whose
// subtitle counts the entries and names the pages read. Nothing at all
// without sections.
//
// Props: "title" (default "Matrice della sentenza"), "sections" (maps with
// "title" and "items", a list of texts), "pages" (texts).

#include "ui/chat/components/chrome/component_card.h"

#include <QList>

namespace quillory {

class CardExpansion;
class CardWidth;
class ComponentFrame;

class MatrixCard : public ComponentCard {
    Q_OBJECT
public:
    static constexpr int maxWidth = 640;
    static constexpr char32_t icon = 58587;

    MatrixCard(CardContext context, const Json& props, QWidget* parent = nullptr);

    ComponentFrame* frame() const { return frame_; }
    const QList<CardExpansion*>& sections() const { return sections_; }
    bool isEmpty() const { return sections_.isEmpty(); }

protected:
    void showProps(const Json& props, const Json* previous) override;

private:
    CardWidth* width_;
    ComponentFrame* frame_;
    QList<CardExpansion*> sections_;
};

} // namespace quillory
