#pragma once

#include <QByteArray>
#include <QList>

#include <stdexcept>

namespace quillory {

// A streamed body that is not valid UTF-8, or a line over the reader's cap.
class HttpLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits a streamed body into lines at LF, CR LF or CR, whatever the chunk
// boundaries, and checks every line as strict UTF-8. A CR at the end of a
// chunk waits for the next one, so a CR LF split across chunks stays one break.
class HttpLineReader {
public:
    // maxLineBytes < 0: no cap.
    explicit HttpLineReader(qsizetype maxLineBytes = -1) : maxLineBytes_(maxLineBytes) {}

    // Adds the next bytes and returns the lines they complete, without their
    // line breaks. Throws HttpLineError.
    QList<QByteArray> feed(const QByteArray& bytes);

    // End of the body: the last line when it did not end with a break.
    QList<QByteArray> finish();

    // Bytes held for a line not yet complete.
    qsizetype pendingBytes() const { return buffer_.size() - start_; }

private:
    QByteArray take(qsizetype end);

    qsizetype maxLineBytes_;
    QByteArray buffer_;
    qsizetype start_ = 0; // first byte of the current line
    qsizetype scan_ = 0;  // where the search for the next break resumes
};

} // namespace quillory
