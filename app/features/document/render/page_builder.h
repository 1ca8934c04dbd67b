#pragma once

// The layout of one document page in terms of the box-layout layer. Used by
// PdfRenderer only; the pure rules are here so they can be tested alone.

#include "core/time/date_time.h"
#include "features/document/model/quill_document.h"
#include "features/document/render/pdf_layout/element.h"
#include "features/document/render/pdf_layout/pdf_font.h"
#include "features/document/render/pdf_layout/text_style.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

namespace quillory::pdfpage {

// The four faces of one render.
struct Fonts {
    pdf::PdfFont regular;
    pdf::PdfFont medium;
    pdf::PdfFont semiBold;
    pdf::PdfFont bold;
};

// The fixed colours of every page.
namespace palette {
inline const QColor ink{0x0F, 0x17, 0x2A};
inline const QColor body{0x33, 0x41, 0x55};
inline const QColor muted{0x64, 0x74, 0x8B};
inline const QColor rule{0xE2, 0xE8, 0xF0};
inline const QColor zebra{0xF8, 0xFA, 0xFC};
inline const QColor loss{0xDC, 0x26, 0x26};
inline const QColor gain{0x05, 0x96, 0x69};
QColor white();
QColor white72();
} // namespace palette

// The styling of one render: the theme accent and its two tints, the faces.
class Style {
public:
    Style(std::uint32_t accentArgb, Fonts fonts);

    // x of the colour laid over white: each channel 1 − (1 − c) × x, opaque.
    static QColor mix(const QColor& color, qreal fraction);

    const QColor& accent() const { return accent_; }
    const QColor& soft() const { return soft_; }
    const QColor& line() const { return line_; }
    const Fonts& fonts() const { return fonts_; }

    // Every text style of the renderer; nothing else is set.
    pdf::TextStyle text(qreal size, const QColor& color = palette::body, const pdf::PdfFont* face = nullptr,
                        qreal letterSpacing = 0, qreal lineSpacing = 0) const;

private:
    QColor accent_;
    QColor soft_;
    QColor line_;
    Fonts fonts_;
};

// The weight by which a two-column page balances its columns.
std::int64_t blockWeight(const DocBlock& block);

// Given the weights of a two-column page's sections in order: how many go
// to the left column (the rest go right, keeping document order).
std::size_t leftSectionCount(const std::vector<std::int64_t>& weights);

// The cover's date: the Italian month name and the year, e.g. "marzo 2025".
QString coverDate(const DateTime& when);

// Builds the content of the page at `index` (from 0).
class PageBuilder {
public:
    PageBuilder(const QuillDocument& document, std::size_t index, const Style& style);

    pdf::ElementPtr build() const;

private:
    const DocPage& page() const { return *document_.pages()[index_]; }
    int pageNumber() const { return int(index_) + 1; }

    pdf::ElementPtr frame(pdf::ElementPtr content) const;
    pdf::ElementPtr header() const;
    pdf::ElementPtr footer() const;
    pdf::ElementPtr cover() const;
    pdf::ElementPtr coverFact(const QString& label, const QString& value) const;
    pdf::ElementPtr twoColumns() const;
    pdf::ElementPtr blockList(const std::vector<BlockPtr>& blocks, bool premium) const;
    pdf::ElementPtr block(const DocBlock& block, bool premium) const;
    pdf::ElementPtr heading(const HeadingBlock& block, bool premium) const;
    pdf::ElementPtr bullets(const BulletListBlock& block, bool premium) const;
    pdf::ElementPtr table(const TableBlock& block) const;
    pdf::ElementPtr metrics(const MetricsBlock& block, bool premium) const;
    pdf::ElementPtr quote(const QuoteBlock& block, bool premium) const;
    pdf::ElementPtr callout(const CalloutBlock& block) const;
    pdf::ElementPtr image(const ImageBlock& block) const;

    const QuillDocument& document_;
    std::size_t index_;
    const Style& style_;
    bool premium_;
};

} // namespace quillory::pdfpage
