#include "features/agent/domain/source_reference.h"

#include <QUrl>
#include <QUrlQuery>

namespace quillory {

namespace {

// \s follows Unicode white space (as in the agent's own citation rules);
// digits are ASCII only.
constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;

const QRegularExpression& hashPattern()
{
    static const QRegularExpression re(QStringLiteral("^[a-f0-9]{64}$"));
    return re;
}

const QRegularExpression& quotePattern()
{
    static const QRegularExpression re(
        QStringLiteral("[«“\"]([^«»“”\"\\n]{8,400})[»”\"]\\s*[.,;:]?\\s*$"), kUnicode);
    return re;
}

const QRegularExpression& linkPattern()
{
    static const QRegularExpression re(QStringLiteral("\\[([^\\]\\n]+)\\]\\((jelvor-source://[^\\s)]+)\\)"), kUnicode);
    return re;
}

const QRegularExpression& extensionPattern()
{
    static const QRegularExpression re(QStringLiteral("\\.(pdf|docx?|txt|md|p7m|png|jpe?g)$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A decimal integer of at least one ASCII digit, optionally signed.
std::optional<qint64> decimal(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (value > 1'000'000'000'000LL)
            return std::nullopt; // far beyond any page; avoids overflow
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

// Query values are form-encoded: "+" is a space.
std::optional<QString> queryValue(const QString& query, const QString& key)
{
    const QStringList pairs = query.split(u'&');
    for (const QString& pair : pairs) {
        const qsizetype eq = pair.indexOf(u'=');
        const QString rawKey = eq < 0 ? pair : pair.left(eq);
        const QString rawValue = eq < 0 ? QString() : pair.mid(eq + 1);
        auto decode = [](QString s) {
            s.replace(u'+', u' ');
            return QUrl::fromPercentEncoding(s.toUtf8());
        };
        if (decode(rawKey) == key)
            return decode(rawValue);
    }
    return std::nullopt;
}

} // namespace

std::optional<SourceReference> SourceReference::fromUri(const QString& text)
{
    // Split by the generic URI grammar ourselves: a general URL parser refuses
    // a 64-character host, which is longer than a DNS label may be.
    static const QRegularExpression uriPattern(
        QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?://([^/?#]*))?([^?#]*)(?:\\?([^#]*))?(?:#.*)?$"));
    const QRegularExpressionMatch uri = uriPattern.match(text);
    if (!uri.hasMatch() || text.contains(u' ') || text.contains(u'\n'))
        return std::nullopt;
    if (uri.captured(1).toLower() != QLatin1String("jelvor-source") || !uri.hasCaptured(2))
        return std::nullopt;
    QString authority = uri.captured(2);
    if (authority.contains(u'@'))
        return std::nullopt; // user information
    if (const qsizetype colon = authority.indexOf(u':'); colon >= 0) {
        if (colon + 1 < authority.size())
            return std::nullopt; // a port
        authority.truncate(colon);
    }
    const QString host = QUrl::fromPercentEncoding(authority.toUtf8()).toLower();
    if (!hashPattern().match(host).hasMatch())
        return std::nullopt;
    const QString path = uri.captured(3);
    if (!path.startsWith(u'/'))
        return std::nullopt;
    const QString segment = path.mid(1);
    if (segment.isEmpty() || segment.contains(u'/'))
        return std::nullopt;

    const std::optional<qint64> page = decimal(QUrl::fromPercentEncoding(segment.toUtf8()));
    const QString query = uri.captured(4);
    const QString name = queryValue(query, QStringLiteral("name")).value_or(QString());
    std::optional<qint64> last;
    if (const auto lastText = queryValue(query, QStringLiteral("last")))
        last = decimal(*lastText);

    if (!page || *page < 1 || *page > INT_MAX)
        return std::nullopt;
    if (name.isEmpty() || name.size() > 256)
        return std::nullopt;
    if (last && (*last < *page || *last > INT_MAX))
        return std::nullopt;

    SourceReference ref;
    ref.name = name;
    ref.page = int(*page);
    if (last)
        ref.last = int(*last);
    ref.sourceHash = host;
    ref.wholeDocument = *page == 1 && queryValue(query, QStringLiteral("document")) == QStringLiteral("1");
    if (queryValue(query, QStringLiteral("unit")) == QStringLiteral("section"))
        ref.unit = QStringLiteral("section");
    return ref;
}

const QRegularExpression& SourceReference::expression()
{
    static const QRegularExpression re(
        QStringLiteral("\\[([^\\[\\]\\n]{1,256}?),\\s*(?:pp?\\.|pag(?:ina|ine)?\\.?)\\s*([0-9]{1,5})"
                       "(?:\\s*[-–]\\s*([0-9]{1,5}))?\\s*\\]"),
        QRegularExpression::CaseInsensitiveOption | kUnicode);
    return re;
}

std::optional<SourceReference> SourceReference::fromMatch(const QRegularExpressionMatch& match, const QString& before)
{
    const int page = match.captured(2).toInt();
    if (page < 1)
        return std::nullopt;
    SourceReference ref;
    ref.name = match.captured(1).trimmed();
    ref.page = page;
    if (match.hasCaptured(3) && !match.captured(3).isEmpty())
        ref.last = match.captured(3).toInt();
    const QRegularExpressionMatch quoted = quotePattern().match(before);
    if (quoted.hasMatch())
        ref.quote = quoted.captured(1);
    return ref;
}

QString SourceReference::readable(const QString& text, const std::function<QString(const SourceReference&)>& render)
{
    QString linked;
    qsizetype at = 0;
    for (auto it = linkPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        linked += QStringView(text).mid(at, m.capturedStart(0) - at);
        if (const auto ref = fromUri(m.captured(2)))
            linked += render(*ref);
        else
            linked += m.captured(1);
        at = m.capturedEnd(0);
    }
    linked += QStringView(text).mid(at);

    QString out;
    at = 0;
    for (auto it = expression().globalMatch(linked); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(linked).mid(at, m.capturedStart(0) - at);
        if (const auto ref = fromMatch(m))
            out += render(*ref);
        else
            out += m.captured(0);
        at = m.capturedEnd(0);
    }
    out += QStringView(linked).mid(at);
    return out;
}

QString SourceReference::title() const
{
    QString t = name;
    t.remove(extensionPattern());
    static const QRegularExpression underscores(QStringLiteral("_+"));
    t.replace(underscores, QStringLiteral(" "));
    t = t.trimmed();
    if (t.isEmpty())
        return name;
    const qsizetype first = t.at(0).isHighSurrogate() && t.size() > 1 ? 2 : 1;
    return t.left(first).toUpper() + t.mid(first);
}

} // namespace quillory
