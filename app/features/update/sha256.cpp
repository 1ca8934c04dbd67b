/*
 * Computes SHA-256 digests with libsodium and gives them as lower-case hexadecimal text. The
 * constructor starts a running state, add() feeds it and finish() closes it; ofFile() drives the
 * same three steps over a file.
 */
#include "features/update/sha256.h"

#include "core/platform/file_system_exception.h"

#include <QFile>

#include <sodium.h>

namespace quillory {

// Defined here so that the header does not need sodium.h.
struct Sha256::State {
    crypto_hash_sha256_state hash;
};

Sha256::Sha256() : state_(std::make_unique<State>())
{
    // Idempotent; hashing works either way, so its result does not matter here.
    [[maybe_unused]] const int initialised = sodium_init();
    crypto_hash_sha256_init(&state_->hash);
}

// Must stay in this file: unique_ptr can delete State only where the type is complete.
Sha256::~Sha256() = default;

void Sha256::add(const QByteArray& bytes)
{
    crypto_hash_sha256_update(&state_->hash, reinterpret_cast<const unsigned char*>(bytes.constData()),
                              static_cast<unsigned long long>(bytes.size()));
}

QString Sha256::finish()
{
    QByteArray digest(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256_final(&state_->hash, reinterpret_cast<unsigned char*>(digest.data()));
    return hex(digest);
}

QString Sha256::ofFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException(path, file.errorString());
    Sha256 hash;
    // Slices of at most 1 MiB bound the memory used; a file of 2.5 MiB takes three reads.
    while (!file.atEnd()) {
        const QByteArray slice = file.read(1 << 20);
        // An empty slice alone is no failure, so the error state decides.
        if (slice.isEmpty() && file.error() != QFileDevice::NoError)
            throw FileSystemException(path, file.errorString());
        hash.add(slice);
    }
    return hash.finish();
}

QString Sha256::hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace quillory
