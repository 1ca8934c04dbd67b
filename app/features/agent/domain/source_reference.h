#pragma once

#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

namespace quillory {

// A citation of one of the agent's sources: a source link
// (jelvor-source://<sha-256 hex>/<page>?name=...) or a bracket citation in
// plain text such as "[contratto.pdf, p. 4]".
struct SourceReference {
    QString name;                  // as the reply gives it, usually a file name
    int page = 1;                  // first page, or section when unit is "section"
    std::optional<int> last;       // last page or section of a range
    QString quote;                 // the quoted passage before a bracket citation
    QString sourceHash;            // 64 lower-case hex characters; empty for bracket citations
    bool wholeDocument = false;    // the link points at the whole document
    QString unit = QStringLiteral("page"); // "page" or "section"

    // A source link; none when it is not one or breaks a rule of its form.
    static std::optional<SourceReference> fromUri(const QString& text);

    // A match of expression(); `before` is the text preceding the citation,
    // searched for the quoted passage that ends it.
    static std::optional<SourceReference> fromMatch(const QRegularExpressionMatch& match, const QString& before = {});

    // The bracket-citation pattern (letter case ignored); groups: name, page, last.
    static const QRegularExpression& expression();

    // The text with every source link and bracket citation replaced by
    // render's text for its reference.
    static QString readable(const QString& text, const std::function<QString(const SourceReference&)>& render);

    // A display title for name: no known extension, underscores as spaces,
    // first letter in upper case.
    QString title() const;
};

} // namespace quillory
