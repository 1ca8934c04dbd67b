#pragma once

#include <QRawFont>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace quillory {

// The faces of the KaTeX fonts that formulas are drawn with.
enum class TexFace {
    main, mainBold, mainItalic, mathItalic, mathBoldItalic, ams, caligraphic, fraktur, script,
    sansSerif, typewriter, size1, size2, size3, size4
};

// The KaTeX fonts, read once from the program's assets (data/assets/fonts/
// katex beside the program, where the build puts them) or from the folder
// given to load(); a glyph no KaTeX face has comes from a fallback serif font.
class MathFonts {
public:
    static MathFonts& instance();

    // Reads every face from `folder`; false (and a debug line naming what is
    // missing) when one cannot be read. The first use without a load looks
    // in the default places.
    bool load(const QString& folder);
    bool available();

    // The face at a pixel size; the reference stays valid for the program's life.
    const QRawFont& font(TexFace face, double pixelSize);
    // A font that has `code`, at the pixel size: the face itself when it has
    // the character, else the first fallback font that has it; none when no
    // font has it.
    const QRawFont* fontFor(TexFace face, char32_t code, double pixelSize);

private:
    MathFonts() = default;
    void ensureLoaded();
    const QRawFont& cached(int key, const QRawFont& base, double pixelSize);

    bool tried_ = false;
    bool available_ = false;
    std::map<TexFace, QRawFont> faces_;
    std::vector<QRawFont> fallbacks_;
    std::map<std::pair<int, int>, std::unique_ptr<QRawFont>> sized_;
};

} // namespace quillory
