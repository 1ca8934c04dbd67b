#pragma once

#include <QObject>
#include <QTextObjectInterface>

#include <functional>

namespace quillory {

// The handler of a MarkdownText's inline objects (formulas and link
// widgets), which the text document asks for their size and their drawing.
class MarkdownTextObjects : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using Size = std::function<QSizeF(const QTextFormat&)>;
    using Draw = std::function<void(QPainter*, const QRectF&, int, const QTextFormat&)>;

    MarkdownTextObjects(Size size, Draw draw) : size_(std::move(size)), draw_(std::move(draw)) {}

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override { return size_(format); }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int position, const QTextFormat& format) override
    {
        draw_(painter, rect, position, format);
    }

private:
    Size size_;
    Draw draw_;
};

} // namespace quillory
