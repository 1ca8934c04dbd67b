#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>

#include <memory>
#include <stdexcept>

namespace quillory::pdf {

// The bytes given as a font are not a usable TrueType font.
class FontLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One TrueType face made from the bytes of its file, for drawing into PDFs.
//
// The face is registered with the platform's font database under a family
// name of its own, so that text drawn with it uses exactly these bytes even
// where an installed font has the same family name. Registrations are kept
// for the life of the process and shared by equal bytes, so making the same
// face again (every render does) costs a comparison, not a registration.
// Safe to use from any thread.
class PdfFont {
public:
    PdfFont() = default;

    // Throws FontLoadError when the bytes are not a TrueType font.
    static PdfFont fromTrueType(const QByteArray& bytes);

    bool isNull() const { return !face_; }
    // The same for every copy of one face.
    const void* identity() const { return face_.get(); }
    // The PostScript name of the face (e.g. "Inter-Medium").
    QString postScriptName() const;
    // The face's weight class (400 regular, 700 bold).
    int weight() const;

    // The face at a size in points, for a text layout made without a paint
    // device: one pixel of such a layout is one point of the page.
    QFont font(qreal size) const;

    struct Face;

private:
    explicit PdfFont(std::shared_ptr<const Face> face) : face_(std::move(face)) {}
    std::shared_ptr<const Face> face_;
};

} // namespace quillory::pdf
