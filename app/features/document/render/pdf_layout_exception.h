#pragma once

#include "core/state/app_exception.h"

#include <QString>

namespace quillory {

// A page's content is larger than its area. The whole document is refused:
// nothing is clipped and no page flows onto a second sheet.
class PdfLayoutException : public AppException {
public:
    // `page` counts from 1.
    explicit PdfLayoutException(int page);

    int page() const { return page_; }
    // The user's text, the same in every interface language.
    QString toString() const { return message(); }

private:
    int page_;
};

// An image block holds bytes that cannot be decoded as an image.
class PdfImageException : public AppException {
public:
    // `page` counts from 1.
    explicit PdfImageException(int page);

    int page() const { return page_; }
    QString toString() const { return message(); }

private:
    int page_;
};

} // namespace quillory
