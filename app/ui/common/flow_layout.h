#pragma once

// Lays its items out in rows from the left, starting a new row (a run) when
// the next item does not fit; items keep their size hints, and an item whose
// height follows its width never gets less than its minimum height.
//
//   auto* actions = new FlowLayout(8, 8);   // 8 px between items and between runs
//   cards->setItemAlignment({});            // every card as high as its row

#include <QLayout>
#include <QList>

namespace quillory {

class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(int spacing = 8, int runSpacing = 8, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void insertWidget(int index, QWidget* widget);
    int spacing() const { return spacing_; }
    int runSpacing() const { return runSpacing_; }
    // Where each row starts; centred rows for centred content.
    void setRowAlignment(Qt::Alignment alignment);
    // Where an item sits in a row higher than itself: top, centre (the
    // default) or bottom; with no vertical flag it is stretched to the row's
    // height, as far as its maximum allows.
    void setItemAlignment(Qt::Alignment alignment);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int spacing_;
    int runSpacing_;
    Qt::Alignment rowAlignment_ = Qt::AlignLeft;
    Qt::Alignment itemAlignment_ = Qt::AlignVCenter;
};

} // namespace quillory
