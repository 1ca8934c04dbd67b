// quillory-render-document <document.json> <out.pdf> [asset root]
#include "features/document/model/quill_document.h"
#include "features/document/render/pdf_renderer.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    // Set before the QGuiApplication exists, since its constructor loads the platform plugin; a
    // platform named by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // argc counts the program name, so 3 means that both paths are there. Wrong usage ends with 2,
    // failed work with 1.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s document.json out.pdf [asset root]\n", argv[0]);
        return 2;
    }
    try {
        QFile in(QString::fromLocal8Bit(argv[1]));
        if (!in.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the document");
        const auto document = quillory::QuillDocument::fromJsonText(in.readAll());
        const QString root = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(QUILLORY_TEST_DATA_DIR);
        const QByteArray pdf = quillory::PdfRenderer(quillory::PdfFontSet::load(root)).render(*document);
        QFile out(QString::fromLocal8Bit(argv[2]));
        // Opened only after the render succeeded, because WriteOnly empties an existing file; a
        // short write is a failure too.
        if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size())
            throw std::runtime_error("cannot write the PDF");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
