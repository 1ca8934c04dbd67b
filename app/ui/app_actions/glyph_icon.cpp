#include "ui/app_actions/glyph_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace quillory {

namespace {

class GlyphIconEngine final : public QIconEngine {
public:
    explicit GlyphIconEngine(int codePoint) : codePoint_(codePoint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const char32_t ucs = char32_t(codePoint_);
        QFont font(QStringLiteral("Material Icons"));
        font.setPixelSize(rect.height());
        painter->save();
        painter->setFont(font);
        const QPalette palette = QApplication::palette();
        painter->setPen(palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                      QPalette::WindowText));
        painter->drawText(rect, Qt::AlignCenter, QString::fromUcs4(&ucs, 1));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(codePoint_); }
    QString key() const override { return QStringLiteral("quillory-glyph"); }

private:
    int codePoint_;
};

} // namespace

QIcon glyphIcon(int codePoint) { return QIcon(new GlyphIconEngine(codePoint)); }

} // namespace quillory
