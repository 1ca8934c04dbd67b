#include "ui/document/table_editor.h"

#include "l10n/app_localizations.h"
#include "ui/common/color_role.h"
#include "ui/common/flow_layout.h"
#include "ui/common/icon_glyph.h"
#include "ui/document/synced_text_field.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace quillory {

namespace {

constexpr int kIconSize = 13;

QList<QStringList> fittedRows(const QList<QStringList>& rows, int n)
{
    QList<QStringList> out;
    out.reserve(rows.size());
    for (const QStringList& row : rows)
        out.push_back(TableEditor::fitted(row, n));
    return out;
}

} // namespace

// The table's box: outlined, rounded, the header row on the hover colour and
// a line between consecutive rows, no other lines.
class TableEditor::Grid : public QWidget {
public:
    explicit Grid(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("tableGrid")); }

    // The rows on show, the header included.
    int rows = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outline;
        outline.addRoundedRect(box, radius, radius);
        p.save();
        p.setClipPath(outline);
        auto* grid = static_cast<QGridLayout*>(layout());
        if (rows > 0 && grid->columnCount() > 0) {
            // The 1-pixel gap under each row but the last holds its line.
            p.fillRect(QRect(0, 0, width(), grid->cellRect(0, 0).bottom() + 1), colorOf(ColorRole::hover));
            p.setPen(QPen(colorOf(ColorRole::border), 1));
            for (int r = 0; r + 1 < rows; ++r) {
                const double y = grid->cellRect(r, 0).bottom() + 1.5;
                p.drawLine(QPointF(0, y), QPointF(width(), y));
            }
        }
        p.restore();
        p.setPen(QPen(colorOf(ColorRole::border), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(outline);
    }
};

TableEditor::TableEditor(EditorContext context, QWidget* parent) : BlockEditor(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("TableEditor"));
    const AppLocalizations& l10n = *context_.l10n;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    grid_ = new Grid(this);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(1, 1, 1, 1);
    gridLayout_->setHorizontalSpacing(0);
    gridLayout_->setVerticalSpacing(1); // room for the line between rows
    column->addWidget(grid_);

    // The buttons wrap and the caption drops below them in a narrow panel,
    // so each keeps its whole text at any width the panel allows.
    auto* buttons = new QWidget(this);
    auto* buttonFlow = new FlowLayout(4, 2, buttons);
    buttonFlow->setContentsMargins(0, 0, 0, 0);
    auto button = [this, buttons](const QString& name, const QString& text, bool icon) {
        auto* b = new QPushButton(text, buttons);
        b->setObjectName(name);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setProperty("buttonKind", QStringLiteral("text"));
        b->setCursor(Qt::PointingHandCursor);
        if (icon) {
            b->setIcon(glyphIcon(addIcon, colorOf(ColorRole::text)));
            b->setIconSize(QSize(kIconSize, kIconSize));
        }
        return b;
    };
    addRow_ = button(QStringLiteral("tableAddRow"), l10n.editorRow(), true);
    addColumn_ = button(QStringLiteral("tableAddColumn"), l10n.editorColumn(), true);
    removeRow_ = button(QStringLiteral("tableRemoveRow"), l10n.editorRemoveLastRow(), false);
    connect(addRow_, &QPushButton::clicked, this, [this] { if (onAddRow_) onAddRow_(); });
    connect(addColumn_, &QPushButton::clicked, this, [this] { if (onAddColumn_) onAddColumn_(); });
    connect(removeRow_, &QPushButton::clicked, this, [this] { if (onRemoveRow_) onRemoveRow_(); });
    for (QPushButton* b : {addRow_, addColumn_, removeRow_})
        buttonFlow->addWidget(b);
    buttons_ = buttons;

    caption_ = new SyncedTextField(*context_.scheduler, {}, this);
    caption_->setObjectName(QStringLiteral("tableCaption"));
    // 220 wide where there is room, never narrower than 96 beside the buttons.
    caption_->setMaximumWidth(captionWidth);
    caption_->setMinimumWidth(captionMinWidth);
    caption_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    actions_ = new QGridLayout();
    actions_->setContentsMargins(0, 0, 0, 0);
    actions_->setHorizontalSpacing(4);
    actions_->setVerticalSpacing(6);
    actions_->setColumnStretch(0, 1);
    column->addLayout(actions_);
    placeActions(true);
}

bool TableEditor::actionsOnOneLine() const
{
    return actions_->itemAtPosition(0, 1) != nullptr;
}

void TableEditor::placeActions(bool oneLine)
{
    if (actions_->count() && oneLine == actionsOnOneLine())
        return;
    actions_->removeWidget(buttons_);
    actions_->removeWidget(caption_);
    actions_->addWidget(buttons_, 0, 0);
    if (oneLine)
        actions_->addWidget(caption_, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    else
        actions_->addWidget(caption_, 1, 0, 1, 2, Qt::AlignLeft);
}

void TableEditor::resizeEvent(QResizeEvent* event)
{
    BlockEditor::resizeEvent(event);
    const int oneLine = buttons_->sizeHint().width() + actions_->horizontalSpacing() + captionMinWidth;
    placeActions(width() >= oneLine);
}

QStringList TableEditor::fitted(QStringList row, int n)
{
    if (row.size() > n)
        row = row.mid(0, n);
    while (row.size() < n)
        row.push_back(QString());
    return row;
}

SyncedTextField* TableEditor::header(int column) const
{
    return column >= 0 && column < shownColumns() ? headers_[std::size_t(column)] : nullptr;
}

SyncedTextField* TableEditor::cell(int row, int column) const
{
    if (row < 0 || row >= shownRows() || column < 0 || column >= shownColumns())
        return nullptr;
    return cells_[std::size_t(row)][std::size_t(column)];
}

SyncedTextField* TableEditor::makeField(const QString& name)
{
    auto* f = new SyncedTextField(*context_.scheduler, {}, grid_);
    f->setObjectName(name);
    f->setContentsMargins(2, 0, 2, 0);
    return f;
}

void TableEditor::shape(int rows, int columns)
{
    // Fields are reused by position, so typing in a cell survives a change
    // elsewhere in the table; those beyond the new shape go (and commit).
    while (int(headers_.size()) > columns) {
        delete headers_.back();
        headers_.pop_back();
        for (auto& row : cells_) {
            delete row.back();
            row.pop_back();
        }
    }
    while (int(cells_.size()) > rows) {
        for (SyncedTextField* f : cells_.back())
            delete f;
        cells_.pop_back();
    }
    while (int(headers_.size()) < columns) {
        const int c = int(headers_.size());
        headers_.push_back(makeField(QStringLiteral("tableHeader%1").arg(c)));
        gridLayout_->addWidget(headers_.back(), 0, c);
        for (int r = 0; r < int(cells_.size()); ++r) {
            cells_[std::size_t(r)].push_back(makeField(QStringLiteral("tableCell%1_%2").arg(r).arg(c)));
            gridLayout_->addWidget(cells_[std::size_t(r)].back(), r + 1, c);
        }
    }
    while (int(cells_.size()) < rows) {
        const int r = int(cells_.size());
        std::vector<SyncedTextField*> row;
        for (int c = 0; c < columns; ++c) {
            row.push_back(makeField(QStringLiteral("tableCell%1_%2").arg(r).arg(c)));
            gridLayout_->addWidget(row.back(), r + 1, c);
        }
        cells_.push_back(std::move(row));
    }
    // The first column is one and a half times as wide as each other one.
    for (int c = 0; c < gridLayout_->columnCount(); ++c)
        gridLayout_->setColumnStretch(c, c < columns ? (c == 0 ? 3 : 2) : 0);
}

void TableEditor::showBlock(const BlockPtr& block, OnChanged onChanged)
{
    const auto table = std::static_pointer_cast<const TableBlock>(block);
    const int n = int(table->columns().size());
    shape(int(table->rows().size()), n);
    const AppLocalizations& l10n = *context_.l10n;
    const SyncedTextField::Style headerStyle{.name = QStringLiteral("labelSmall"), .weight = 600};
    const SyncedTextField::Style bodyStyle{.name = QStringLiteral("bodySmall"), .color = ColorRole::text};
    for (int c = 0; c < n; ++c) {
        headers_[std::size_t(c)]->configure({.value = table->columns().at(c),
                                             .onCommit =
                                                 [table, onChanged, c](const QString& t) {
                                                     QStringList columns = table->columns();
                                                     columns[c] = t;
                                                     onChanged(table->copyWith(columns));
                                                 },
                                             .style = headerStyle});
    }
    for (int r = 0; r < table->rows().size(); ++r) {
        const QStringList row = fitted(table->rows().at(r), n);
        for (int c = 0; c < n; ++c) {
            cells_[std::size_t(r)][std::size_t(c)]->configure(
                {.value = row.at(c),
                 .onCommit =
                     [table, onChanged, r, c, n](const QString& t) {
                         QList<QStringList> rows = fittedRows(table->rows(), n);
                         rows[r][c] = t;
                         onChanged(table->copyWith(std::nullopt, rows));
                     },
                 .style = bodyStyle});
        }
    }
    onAddRow_ = [table, onChanged, n] {
        QList<QStringList> rows = table->rows();
        rows.push_back(fitted({}, n));
        onChanged(table->copyWith(std::nullopt, rows));
    };
    onAddColumn_ = [table, onChanged, n, name = l10n.editorColumn()] {
        QStringList columns = table->columns();
        columns.push_back(name);
        QList<QStringList> rows = fittedRows(table->rows(), n);
        for (QStringList& row : rows)
            row.push_back(QString());
        onChanged(table->copyWith(columns, rows));
    };
    onRemoveRow_ = [table, onChanged] {
        QList<QStringList> rows = table->rows();
        if (rows.isEmpty())
            return;
        rows.removeLast();
        onChanged(table->copyWith(std::nullopt, rows));
    };
    removeRow_->setVisible(table->rows().size() >= 2);
    caption_->configure({.value = table->caption(),
                         .onCommit = [table, onChanged](const QString& t) {
                             onChanged(table->copyWith(std::nullopt, std::nullopt, t));
                         },
                         .style = SyncedTextField::Style{.name = QStringLiteral("bodySmall")},
                         .hint = l10n.editorCaption()});
    grid_->rows = int(table->rows().size()) + 1;
    grid_->update();
}

} // namespace quillory
