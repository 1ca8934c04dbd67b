#pragma once

#include "core/state/app_exception.h"

#include <QString>
#include <QStringView>
#include <QVariantList>

#include <concepts>
#include <stdexcept>

namespace quillory {

enum class DocumentFailure { lastPage, noPage, noBlock, emptySearch, noDocument };

// The one failure that document operations raise. `message` is the Italian
// text, sent as is to the agent; `localized` is the user's text.
class DocumentOperationException : public AppException {
public:
    DocumentOperationException(DocumentFailure failure, QVariantList arguments);

    static DocumentOperationException lastPage();
    // `pageNumber` is the index asked for plus 1.
    static DocumentOperationException noPage(qint64 pageNumber, qint64 pageCount);
    static DocumentOperationException noBlock(const QString& blockId);
    static DocumentOperationException emptySearch();
    static DocumentOperationException noDocument();

    DocumentFailure failure() const { return failure_; }
    const QVariantList& arguments() const { return arguments_; }
    QString toString() const { return message(); }

    // The message in the language of a string set: the Italian message for
    // the locale tag "it", the English text for any other.
    QString localized(QStringView localeTag) const;
    // The same for a string set that tells its locale (AppLocalizations).
    template <class L10n>
        requires requires(const L10n& l) { { l.localeTag() } -> std::convertible_to<QString>; }
    QString localized(const L10n& l10n) const
    {
        return localized(QString(l10n.localeTag()));
    }

    static QString italianText(DocumentFailure failure, const QVariantList& arguments);
    static QString englishText(DocumentFailure failure, const QVariantList& arguments);

private:
    DocumentFailure failure_;
    QVariantList arguments_;
};

} // namespace quillory
