#pragma once

#include "ui/chat/markdown/code_theme.h"

#include <QString>

#include <optional>
#include <vector>

namespace quillory {

struct CodeToken {
    qsizetype start = 0;
    qsizetype length = 0;
    CodeTokenKind kind = CodeTokenKind::keyword;

    friend bool operator==(const CodeToken&, const CodeToken&) = default;
};

// A small tokenizer per language of code blocks: json, dart, python, yaml,
// bash, javascript, sql, xml and markdown. Each is a loop over small
// scanners, one per kind of token (comments, strings, numbers and the
// like), with keyword tables for words.
class CodeHighlighter {
public:
    // The language a code block is highlighted as: the written language
    // lower-cased, through the alias table (py, js, ts, sh, shell, yml,
    // html, md); any other text unchanged.
    static QString mapLanguage(const QString& written);
    static bool isRegistered(const QString& language);

    // The tokens of `code` in a registered language, in text order and not
    // overlapping; none for a language that is not registered.
    static std::optional<std::vector<CodeToken>> highlight(QStringView code, const QString& language);
};

} // namespace quillory
