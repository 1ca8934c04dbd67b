/*
 * Encodes a text into a square grid of dark and light modules and paints that grid. setText does
 * the encoding and stores the result row by row in dark_, with modules_ as the side length.
 * paintEvent reads the grid through isDark, so a repaint does not encode again.
 */
#include "ui/whatsapp/qr_code.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace quillory {

QrCode::QrCode(int size, QWidget* parent) : QWidget(parent), size_(size)
{
    setObjectName(QStringLiteral("QrCode"));
    setFixedSize(size_, size_);
}

void QrCode::setText(const QString& text)
{
    // An unchanged text is skipped only if it has a symbol or is empty; one that failed to encode
    // is tried again.
    if (text == text_ && (modules_ > 0 || text.isEmpty()))
        return;
    text_ = text;
    modules_ = 0;
    dark_.clear();
    setAccessibleName(text_);
    const QByteArray utf8 = text_.toUtf8();
    if (!utf8.isEmpty()) {
        // The pairing code is 8-bit data; the low level keeps the modules large.
        std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_L),
                                                       QRcode_free);
        // A null result leaves modules_ at 0, and only the white ground is painted.
        if (code) {
            modules_ = code->width;
            dark_.resize(std::size_t(modules_) * std::size_t(modules_));
            // The lowest bit of each byte tells dark from light; the higher bits describe the
            // module's role and are dropped.
            for (int i = 0; i < modules_ * modules_; ++i)
                dark_[std::size_t(i)] = (code->data[i] & 1) != 0;
        }
    }
    update();
}

bool QrCode::isDark(int x, int y) const
{
    if (x < 0 || y < 0 || x >= modules_ || y >= modules_)
        return false;
    return dark_[std::size_t(y) * std::size_t(modules_) + std::size_t(x)];
}

void QrCode::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    if (modules_ <= 0)
        return;
    // Whole pixels per module keep the edges sharp; the rest is shared out
    // around the symbol.
    const int side = std::min(width(), height());
    // With side 240 and 33 modules, unit is 240 / 41 = 5 and offset is (240 - 165) / 2 = 37, more
    // than the 20 pixels the quiet zone needs.
    const int unit = std::max(1, side / (modules_ + 2 * quietZone));
    const int offset = (side - unit * modules_) / 2;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::black);
    for (int y = 0; y < modules_; ++y)
        for (int x = 0; x < modules_; ++x)
            if (isDark(x, y))
                p.drawRect(offset + x * unit, offset + y * unit, unit, unit);
}

} // namespace quillory
