#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

namespace quillory::testing {

// A PDF of A4 pages, each with a black block at its top left and a line of
// text ("Pagina N", and the extra text on the pages that have one).
inline QByteArray samplePdf(int pages, const QString& extraOnPage = {}, int extraPage = 0)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPixelSize(18);
    painter.setFont(font);
    for (int i = 1; i <= pages; ++i) {
        painter.fillRect(QRect(40, 40, 200, 200), Qt::black);
        painter.drawText(60, 300, QStringLiteral("Pagina %1").arg(i));
        if (i == extraPage)
            painter.drawText(60, 400, extraOnPage);
        if (i < pages)
            writer.newPage();
    }
    painter.end();
    return bytes;
}

} // namespace quillory::testing
