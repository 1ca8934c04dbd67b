#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace quillory {

// SHA-256 over bytes fed in order, for archives that are hashed as they
// arrive and never held in memory whole.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const QByteArray& bytes);
    // The digest as lower-case hexadecimal text; the hash is spent afterwards.
    QString finish();

    // The digest of a file's content, read in slices. Throws
    // FileSystemException when the file cannot be read.
    static QString ofFile(const QString& path);

    // Each byte as two lower-case hexadecimal digits, without separators.
    static QString hex(const QByteArray& bytes);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quillory
