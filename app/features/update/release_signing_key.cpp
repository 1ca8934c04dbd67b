/*
 * Returns the text of the build macro QUILLORY_RELEASE_KEY, which must be a quoted literal.
 */
#include "features/update/release_signing_key.h"

#ifndef QUILLORY_RELEASE_KEY
#define QUILLORY_RELEASE_KEY ""
#endif

namespace quillory {

QString releaseSigningKey()
{
    return QStringLiteral(QUILLORY_RELEASE_KEY);
}

} // namespace quillory
