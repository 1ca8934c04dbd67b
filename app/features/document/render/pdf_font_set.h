#pragma once

#include <QByteArray>
#include <QString>

namespace quillory {

// The raw bytes of the four faces every PDF is drawn with. Loaded once from
// the application's assets, read-only afterwards, and copied (cheaply: the
// bytes are shared, never written) into every background render.
struct PdfFontSet {
    QByteArray regular;
    QByteArray medium;
    QByteArray semiBold;
    QByteArray bold;

    // Reads "assets/fonts/Inter-Regular.ttf", "Inter-Medium.ttf",
    // "Inter-SemiBold.ttf" and "Inter-Bold.ttf", in that order, below the
    // asset root (the application's data folder, which holds "assets").
    // A file that cannot be read throws AssetReadError naming it; there is no
    // fallback font.
    static PdfFontSet load(const QString& assetRoot);

    // Where a font file of the set lies below the asset root.
    static QString fontPath(const QString& assetRoot, const QString& fileName);
};

} // namespace quillory
