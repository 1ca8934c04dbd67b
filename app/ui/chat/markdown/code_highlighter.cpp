#include "ui/chat/markdown/code_highlighter.h"

#include "ui/chat/markdown/code_grammars.h"

#include <QHash>

#include <map>

namespace quillory {

namespace {

// ---------------------------------------------------------------- registry

using Grammar = void (*)(CodeScanner&);

const std::map<QString, Grammar>& grammars()
{
    namespace g = code_grammars;
    static const std::map<QString, Grammar> all{
        {QStringLiteral("json"), g::json},     {QStringLiteral("bash"), g::bash}, {QStringLiteral("python"), g::python},
        {QStringLiteral("javascript"), g::javascript}, {QStringLiteral("dart"), g::dart}, {QStringLiteral("sql"), g::sql},
        {QStringLiteral("xml"), g::xml}, {QStringLiteral("yaml"), g::yaml}, {QStringLiteral("markdown"), g::markdown},
    };
    return all;
}

} // namespace

QString CodeHighlighter::mapLanguage(const QString& written)
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("py"), QStringLiteral("python")},   {QStringLiteral("js"), QStringLiteral("javascript")},
        {QStringLiteral("ts"), QStringLiteral("javascript")}, {QStringLiteral("sh"), QStringLiteral("bash")},
        {QStringLiteral("shell"), QStringLiteral("bash")},  {QStringLiteral("yml"), QStringLiteral("yaml")},
        {QStringLiteral("html"), QStringLiteral("xml")},    {QStringLiteral("md"), QStringLiteral("markdown")},
    };
    const QString lower = written.toLower();
    return aliases.value(lower, lower);
}

bool CodeHighlighter::isRegistered(const QString& language)
{
    return grammars().count(language) > 0;
}

std::optional<std::vector<CodeToken>> CodeHighlighter::highlight(QStringView code, const QString& language)
{
    const auto found = grammars().find(language);
    if (found == grammars().end())
        return std::nullopt;
    std::vector<CodeToken> out;
    // Room for a token every few characters at once: growing the list step
    // by step copied it and touched fresh memory at every step.
    out.reserve(std::size_t(code.size() / 4 + 16));
    CodeScanner scanner(code, out);
    found->second(scanner);
    return out;
}

} // namespace quillory
