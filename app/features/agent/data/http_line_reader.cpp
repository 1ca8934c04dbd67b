#include "features/agent/data/http_line_reader.h"

#include <QStringDecoder>

namespace quillory {

QByteArray HttpLineReader::take(qsizetype end)
{
    QByteArray line = buffer_.mid(start_, end - start_);
    // A BOM is kept as a character: it is not ours to drop.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(line); // decoding is lazy: convert to run it
    Q_UNUSED(text);
    if (decoder.hasError())
        throw HttpLineError("the reply is not valid UTF-8");
    return line;
}

QList<QByteArray> HttpLineReader::feed(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    buffer_ += bytes;
    const qsizetype size = buffer_.size();
    const char* data = buffer_.constData(); // no detach check per byte
    qsizetype i = scan_;
    while (i < size) {
        const char c = data[i];
        if (c == '\n') {
            lines.append(take(i));
            start_ = i + 1;
        } else if (c == '\r') {
            if (i + 1 == size)
                break; // is it CR or CR LF? The next chunk tells.
            lines.append(take(i));
            start_ = data[i + 1] == '\n' ? i + 2 : i + 1;
            i = start_;
            continue;
        }
        ++i;
    }
    scan_ = i;
    if (maxLineBytes_ >= 0 && scan_ - start_ > maxLineBytes_)
        throw HttpLineError("a line of the reply is too long");
    // Drop consumed bytes now and then instead of on every line.
    if (start_ > 0 && (start_ == size || start_ > 65536)) {
        buffer_.remove(0, start_);
        scan_ -= start_;
        start_ = 0;
    }
    return lines;
}

QList<QByteArray> HttpLineReader::finish()
{
    QList<QByteArray> lines;
    qsizetype end = buffer_.size();
    if (end > start_ && buffer_[end - 1] == '\r')
        --end; // a CR that ended the body
    if (end > start_ || (end < buffer_.size()))
        lines.append(take(end));
    buffer_.clear();
    start_ = scan_ = 0;
    return lines;
}

} // namespace quillory
