#pragma once

#include "features/document/render/pdf_layout/pdf_font.h"

#include <QColor>
#include <QString>

namespace quillory::pdf {

// The document's default faces: text without a face of its own uses
// `normal`.
struct TextTheme {
    PdfFont normal;
    PdfFont bold;
};

// How a run of text looks. Spacings are in points: letter spacing is added
// after every character, line spacing between two lines.
struct TextStyle {
    PdfFont font; // null: the theme's normal face
    qreal size = 10;
    QColor color = Qt::black;
    qreal letterSpacing = 0;
    qreal lineSpacing = 0;
};

// A run of text with its style, one piece of a rich text.
struct TextSpan {
    QString text;
    TextStyle style;
};

} // namespace quillory::pdf
