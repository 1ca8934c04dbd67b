#include "ui/common/paste_guarded.h"

#include <QStringList>

#include <algorithm>

namespace quillory::paste {

namespace {

bool isPlainText(const QString& format)
{
    return format == u"text/plain" || format.startsWith(u"text/plain;");
}

} // namespace

bool offersText(const QMimeData* data)
{
    if (!data)
        return false;
    const QStringList formats = data->formats();
    return std::any_of(formats.begin(), formats.end(), isPlainText);
}

QString textOf(const QMimeData* data)
{
    // A list of URLs also reads as text; only real text is pasted.
    if (!offersText(data))
        return {};
    return data->text();
}

} // namespace quillory::paste
