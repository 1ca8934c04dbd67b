/*
 * Tests a text's length, prefix and characters locally, without asking the service.
 */
#include "ui/access/access_key.h"

namespace quillory {

bool hasAccessKeyForm(const QString& text)
{
    if (text.size() != accessKeyLength || !text.startsWith(AccessKeyPrefix))
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Explicit ASCII ranges, since QChar::isLetterOrNumber would also accept letters such as
        // é.
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                             u == u'_' || u == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace quillory
