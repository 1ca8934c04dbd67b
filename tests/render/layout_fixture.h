#pragma once

#include "features/document/render/pdf_layout/element.h"
#include "features/document/render/pdf_layout/pdf_font.h"
#include "features/document/render/pdf_layout/text_style.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <stdexcept>

// The generated Inter faces of the build and a layout context, for laying
// elements out without writing a document.
namespace layoutfixture {

inline QString fontPath(const QString& face)
{
    return QStringLiteral(QUILLORY_TEST_DATA_DIR "/assets/fonts/Inter-%1.ttf").arg(face);
}

inline QByteArray fontBytes(const QString& face)
{
    QFile file(fontPath(face));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("missing font " + fontPath(face)).toStdString());
    return file.readAll();
}

inline quillory::pdf::PdfFont face(const QString& name)
{
    return quillory::pdf::PdfFont::fromTrueType(fontBytes(name));
}

inline quillory::pdf::TextTheme interTheme()
{
    return {face(QStringLiteral("Regular")), face(QStringLiteral("Bold"))};
}

struct Measure {
    quillory::pdf::TextTheme theme = interTheme();
    quillory::pdf::LayoutContext context{&theme};
};

} // namespace layoutfixture
