/*
 * Keeps a failure as a code with a list of values and writes its text from the two. The
 * constructor makes the Italian text at once and hands it to the base as the message, while
 * localized() writes the English one on request. The factory functions fix the order of the values
 * and both text functions read them by position, so a change of that order must be made in all of
 * them.
 */
#include "features/document/service/document_operation_exception.h"

namespace quillory {

namespace {

// The public constructor takes a list of any length, so a missing value becomes an empty string
// here instead of an index out of range.
QString arg(const QVariantList& arguments, qsizetype i)
{
    return i < arguments.size() ? arguments.at(i).toString() : QString();
}

} // namespace

QString DocumentOperationException::italianText(DocumentFailure failure, const QVariantList& arguments)
{
    // There is no default label, so a compiler can warn about an enumerator left out; the return
    // after the switch serves values outside the enumeration.
    switch (failure) {
    case DocumentFailure::lastPage:
        return QStringLiteral("Un documento deve avere almeno una pagina.");
    case DocumentFailure::noPage:
        return QStringLiteral("La pagina ") + arg(arguments, 0) + QStringLiteral(" non esiste (il documento ne ha ") +
               arg(arguments, 1) + QStringLiteral(").");
    case DocumentFailure::noBlock:
        return QStringLiteral("Blocco ") + arg(arguments, 0) + QStringLiteral(" non trovato.");
    case DocumentFailure::emptySearch:
        return QStringLiteral("Il testo da cercare è vuoto.");
    case DocumentFailure::noDocument:
        return QStringLiteral("Nessun documento aperto.");
    }
    return {};
}

QString DocumentOperationException::englishText(DocumentFailure failure, const QVariantList& arguments)
{
    switch (failure) {
    case DocumentFailure::lastPage:
        return QStringLiteral("A document must have at least one page.");
    case DocumentFailure::noPage:
        return QStringLiteral("Page ") + arg(arguments, 0) + QStringLiteral(" does not exist (the document has ") +
               arg(arguments, 1) + QStringLiteral(").");
    case DocumentFailure::noBlock:
        return QStringLiteral("Block ") + arg(arguments, 0) + QStringLiteral(" not found.");
    case DocumentFailure::emptySearch:
        return QStringLiteral("The text to search for is empty.");
    case DocumentFailure::noDocument:
        return QStringLiteral("No document is open.");
    }
    return {};
}

// The base is built before the members, so italianText reads `arguments` before the list is moved
// into arguments_.
DocumentOperationException::DocumentOperationException(DocumentFailure failure, QVariantList arguments)
    : AppException(italianText(failure, arguments))
    , failure_(failure)
    , arguments_(std::move(arguments))
{
}

DocumentOperationException DocumentOperationException::lastPage()
{
    return DocumentOperationException(DocumentFailure::lastPage, {});
}

DocumentOperationException DocumentOperationException::noPage(qint64 pageNumber, qint64 pageCount)
{
    return DocumentOperationException(DocumentFailure::noPage, {QVariant(pageNumber), QVariant(pageCount)});
}

DocumentOperationException DocumentOperationException::noBlock(const QString& blockId)
{
    return DocumentOperationException(DocumentFailure::noBlock, {QVariant(blockId)});
}

DocumentOperationException DocumentOperationException::emptySearch()
{
    return DocumentOperationException(DocumentFailure::emptySearch, {});
}

DocumentOperationException DocumentOperationException::noDocument()
{
    return DocumentOperationException(DocumentFailure::noDocument, {});
}

QString DocumentOperationException::localized(QStringView localeTag) const
{
    // Only the exact tag matches: "it_IT" gets the English text.
    return localeTag == u"it" ? message() : englishText(failure_, arguments_);
}

} // namespace quillory
