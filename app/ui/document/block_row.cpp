/*
 * Builds a row of icon, block editor and action buttons, and turns what the user does there into
 * document operations. The constructor lays out the fixed parts and ends in showBlock(), which
 * creates or reuses the editor and ties the callbacks to the block's id. Edits leave through the
 * DocumentEdit, and the row shows a changed block only when showBlock() is called again.
 * placeActions() decides after each block and each resize whether the buttons sit in the layout or
 * float, and setHovered() shows or hides them.
 */
#include "ui/document/block_row.h"

#include "l10n/app_localizations.h"
#include "l10n/model_labels.h"
#include "ui/common/color_role.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/toolbar_button.h"
#include "ui/document/document_blocks.h"
#include "ui/document/synced_text_field.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillory {

namespace {

constexpr char32_t kMoveUpIcon = 57418;
constexpr char32_t kMoveDownIcon = 57410;
constexpr char32_t kRemoveIcon = 57742;
constexpr int kKindIconSize = 14;

} // namespace

// The move and remove buttons; floating, on a backing of the row's own
// hovered colour, so the editor's text does not show through them.
class BlockRow::Actions : public QWidget {
public:
    using QWidget::QWidget;
    bool floating = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // In their own column the buttons stand on the row's background and need none here.
        if (!floating)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The surface colour goes first: the hover tint alone, at 0.6, would let the text below
        // through.
        p.setBrush(colorOf(ColorRole::surface));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        p.setBrush(withAlpha(colorOf(ColorRole::hover), 0.6));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

BlockRow::BlockRow(EditorContext context, DocumentEdit edit, const BlockPtr& block, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), edit_(std::move(edit))
{
    setObjectName(QStringLiteral("BlockRow"));
    setAttribute(Qt::WA_Hover);
    const AppLocalizations& l10n = *context_.l10n;
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 2, 4, 2);
    row_->setSpacing(0);

    auto* iconBox = new QWidget(this);
    iconBox->setFixedWidth(iconColumn);
    auto* iconColumnLayout = new QVBoxLayout(iconBox);
    iconColumnLayout->setContentsMargins(0, 9, 0, 0);
    icon_ = new IconGlyph(0, kKindIconSize, ColorRole::faint, iconBox);
    icon_->setObjectName(QStringLiteral("blockKindIcon"));
    iconColumnLayout->addWidget(icon_, 0, Qt::AlignHCenter | Qt::AlignTop);
    iconColumnLayout->addStretch(1);
    row_->addWidget(iconBox);

    actions_ = new Actions(this);
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(4, 2, 0, 0);
    actionRow->setSpacing(0);
    auto button = [this](const QString& name, char32_t glyph, const QString& tooltip) {
        // No action yet; showBlock() supplies it, as it needs the block's id.
        auto* b = new ToolbarButton({.icon = glyph, .tooltip = tooltip}, actions_);
        b->setObjectName(name);
        return b;
    };
    up_ = button(QStringLiteral("blockMoveUp"), kMoveUpIcon, l10n.editorMoveUp());
    down_ = button(QStringLiteral("blockMoveDown"), kMoveDownIcon, l10n.editorMoveDown());
    remove_ = button(QStringLiteral("blockRemove"), kRemoveIcon, l10n.editorRemove());
    for (ToolbarButton* b : {up_, down_, remove_})
        actionRow->addWidget(b, 0, Qt::AlignTop);
    // The buttons keep their room while hidden, so the editor's width (and
    // the wrapping of its text) does not change with the pointer.
    QSizePolicy keep = actions_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    actions_->setSizePolicy(keep);
    actions_->setVisible(false);
    row_->addWidget(actions_, 0, Qt::AlignTop);

    // Last, because it uses the icon, the buttons and the layout made above.
    showBlock(block);
}

void BlockRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeActions();
}

// Floats the buttons when the editor's least width does not fit beside them. In a row 400 wide,
// the margins and the icon column leave 364; the buttons ask for 100 (three of 32 and a margin of
// 4), so an editor that needs 264 keeps the column beside it and one that needs 265 makes them
// float.
void BlockRow::placeActions()
{
    const QMargins m = row_->contentsMargins();
    const int room = width() - m.left() - m.right() - iconColumn;
    const bool floating = editor_ && editor_->leastWidth() > room - actions_->sizeHint().width();
    // The layout is touched only when the answer changes, not at each resize.
    if (floating != floating_) {
        floating_ = floating;
        actions_->floating = floating;
        if (floating)
            row_->removeWidget(actions_);
        else
            row_->addWidget(actions_, 0, Qt::AlignTop);
        actions_->setVisible(hovered_);
    }
    if (floating_) {
        // Outside the layout nothing else sizes or places the buttons, so this runs on every call
        // while they float. An editor created after them would lie above them without raise().
        actions_->resize(actions_->sizeHint());
        actions_->move(width() - m.right() - actions_->width(), m.top());
        actions_->raise();
    }
}

void BlockRow::showBlock(const BlockPtr& block)
{
    // A block of the same kind keeps its editor, and with it the state of its fields. The first
    // call finds no editor and makes one.
    if (!editor_ || !block_ || block_->kind() != block->kind()) {
        delete editor_;
        editor_ = BlockEditor::forBlock(context_, block, this);
        row_->insertWidget(1, editor_, 1); // after the icon column
        const QString label = ModelLabels(*context_.l10n).blockKind(block->type());
        icon_->setGlyph(blockKindIcon(block->kind()));
        icon_->setToolTip(label);
    }
    block_ = block;
    // The callbacks below capture copies of the edit and the id rather than the row, so they
    // depend neither on its lifetime nor on the version of the block shown now.
    const DocumentEdit edit = edit_;
    const QString blockId = block->id();
    editor_->showBlock(block, [edit, blockId](BlockEditor::Change change) { edit.onBlock(blockId, std::move(change)); });
    // The buttons leave the focus where it is: typing not yet committed
    // is committed first, as a step of its own.
    auto acting = [edit](DocOperation operation) {
        return [edit, operation] {
            SyncedTextField::flushAll();
            edit.apply(operation);
        };
    };
    // The second value is the step on the page: -1 is one place up, 1 one place down.
    up_->setProps({.icon = kMoveUpIcon, .tooltip = context_.l10n->editorMoveUp(), .onPressed = acting(MoveBlock{blockId, -1})});
    down_->setProps(
        {.icon = kMoveDownIcon, .tooltip = context_.l10n->editorMoveDown(), .onPressed = acting(MoveBlock{blockId, 1})});
    remove_->setProps(
        {.icon = kRemoveIcon, .tooltip = context_.l10n->editorRemove(), .onPressed = acting(RemoveBlock{blockId})});
    // The new block may have another least width, which can change whether the buttons fit.
    placeActions();
}

// Hides QWidget::update(), so a repaint of the row has to name the base class, as setHovered()
// does.
void BlockRow::update(const BlockPtr& block) const { edit_.apply(UpdateBlock{block}); }

void BlockRow::setPosition(bool first, bool last)
{
    // A page's only block is both first and last and gets both buttons disabled.
    up_->setEnabled(!first);
    down_->setEnabled(!last);
}

void BlockRow::paintEvent(QPaintEvent*)
{
    if (!hovered_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(colorOf(ColorRole::hover), 0.6));
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}

void BlockRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void BlockRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void BlockRow::setHovered(bool hovered)
{
    if (hovered_ == hovered)
        return;
    // placeActions() reads this too, to restore the buttons' visibility after it has moved them in
    // or out of the layout.
    hovered_ = hovered;
    actions_->setVisible(hovered);
    QWidget::update();
}

} // namespace quillory
