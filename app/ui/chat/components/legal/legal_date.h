#pragma once

#include <QString>

namespace quillory {

// The date at the start of an ISO text as day/month/year ("2024-03-01T10:00"
// → "01/03/2024"), as written: no zone is applied and the date is not checked.
// A text that does not begin with YYYY-MM-DD comes back unchanged.
QString legalDate(const QString& text);

} // namespace quillory
