#include "features/document/render/pdf_font_set.h"

#include "core/state/app_exception.h"

#include <QDir>
#include <QFile>

namespace quillory {

namespace {

QByteArray readFont(const QString& assetRoot, const QString& fileName)
{
    const QString path = PdfFontSet::fontPath(assetRoot, fileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AssetReadError(QStringLiteral("Impossibile leggere il carattere %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AssetReadError(QStringLiteral("Impossibile leggere il carattere %1: %2").arg(path, file.errorString()));
    return bytes;
}

} // namespace

QString PdfFontSet::fontPath(const QString& assetRoot, const QString& fileName)
{
    return QDir(assetRoot).filePath(QStringLiteral("assets/fonts/") + fileName);
}

PdfFontSet PdfFontSet::load(const QString& assetRoot)
{
    PdfFontSet set;
    set.regular = readFont(assetRoot, QStringLiteral("Inter-Regular.ttf"));
    set.medium = readFont(assetRoot, QStringLiteral("Inter-Medium.ttf"));
    set.semiBold = readFont(assetRoot, QStringLiteral("Inter-SemiBold.ttf"));
    set.bold = readFont(assetRoot, QStringLiteral("Inter-Bold.ttf"));
    return set;
}

} // namespace quillory
