#pragma once

#include <QRegularExpressionMatch>
#include <QString>

#include <utility>
#include <vector>

namespace quillory {

// Our two inline syntaxes, citations and inline math, must win over
// markdown's own inline rules (escapes aside: an escaped "\$" is a dollar
// sign). cmark-gfm handles "[" itself before any extension is asked, so the
// raw inline text is read first: where a citation or a formula starts, its
// characters are replaced by a token ("\x01", a number, "\x02") that markdown
// treats as an ordinary word and the parser's extension turns back into a
// citation or a formula node. Code spans, autolinks, HTML tags and link
// destinations are skipped, as markdown would take them first, and table
// cells are read one by one. Every other place that keeps raw text (code,
// addresses, HTML) gets its characters back through restore().
class InlineTokens {
public:
    struct Token {
        enum class Kind { literal, math, citation };
        Kind kind = Kind::literal;
        QString source; // the characters the token stands for
        QString tex;    // math: group 1
        QRegularExpressionMatch match; // citation: its match of SourceReference::expression()
    };

    // `tableRows` are the lines (start, end) that belong to tables.
    static InlineTokens mark(QStringView text, const std::vector<std::pair<qsizetype, qsizetype>>& tableRows);

    const QString& text() const { return text_; }
    const std::vector<Token>& tokens() const { return tokens_; }
    const Token* token(int index) const
    {
        return index >= 0 && std::size_t(index) < tokens_.size() ? &tokens_[std::size_t(index)] : nullptr;
    }

    // The text with every well-formed token replaced by its characters.
    QString restore(QStringView text) const;

    static constexpr char16_t kOpen = 0x01;
    static constexpr char16_t kClose = 0x02;

private:
    void scan(QStringView text, qsizetype from, qsizetype to);
    void add(Token token, qsizetype from, qsizetype to);

    QString source_;
    QString text_;
    qsizetype copied_ = 0;
    std::vector<Token> tokens_;
};

} // namespace quillory
