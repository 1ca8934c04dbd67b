#pragma once

#include <QLayout>

#include <vector>

namespace quillory {

// A column of widgets, each with its own gap above and full width, whose
// height follows the width (text that wraps). The heights it computed are
// remembered per width until something changes.
class GapColumnLayout : public QLayout {
    Q_OBJECT
public:
    explicit GapColumnLayout(QWidget* parent = nullptr);
    ~GapColumnLayout() override;

    void addWidget(QWidget* widget, int gapAbove);
    void insertWidget(int index, QWidget* widget, int gapAbove);
    void setGapAbove(int index, int gap);
    int gapAbove(int index) const;
    QWidget* widgetAt(int index) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void invalidate() override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    struct Entry {
        QLayoutItem* item;
        int gap;
    };
    int layoutHeight(int width, const QRect* place) const;

    std::vector<Entry> items_;
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
};

} // namespace quillory
