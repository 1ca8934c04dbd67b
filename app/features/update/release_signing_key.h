#pragma once

#include <QString>

namespace quillory {

// The public half of the key pair that signs every manifest of the feed: 32
// bytes as 44 characters of Base64. A build setting (QUILLORY_RELEASE_KEY);
// a build without one verifies no manifest, so it never updates itself.
QString releaseSigningKey();

} // namespace quillory
