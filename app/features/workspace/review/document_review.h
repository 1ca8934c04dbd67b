#pragma once

#include "core/json/json.h"
#include "core/state/app_exception.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <stdexcept>

namespace quillory {

// One language finding of a document review.
struct LanguageIssue {
    int page = 0;       // 0 for the title and details, else the one-based page
    QString text;       // the passage found
    QString message;    // the service's explanation or suggestion
    QString key;        // identity within its review: path:offset:rule:text
    std::optional<bool> blocking;   // true holds the export back until confirmed
    std::optional<bool> protected_; // a verbatim quotation or sourced figure (a note only)

    // One element of the reply's "issues". Throws DocumentReviewReadError.
    static LanguageIssue fromJson(const Json& element);
};

// The service's review of one document version: language and layout.
struct DocumentReview {
    QString revision;            // confirmations are tied to it
    bool complete = false;       // the language check is complete
    QList<LanguageIssue> issues; // in the service's order
    bool pdfComplete = false;    // the layout check of the PDF is complete
    QStringList pdfIssues;       // layout findings, one sentence each

    // The service's reply. Throws DocumentReviewReadError for an unreadable one.
    static DocumentReview fromJson(const Json& reply);

    // The export gate: both checks complete, no layout finding, and every
    // blocking language finding confirmed for this very revision.
    bool canExportWith(const QSet<QString>& confirmed) const;

    // Throws DocumentReviewFailure (export held back) when the gate is shut.
    void requireExport(const QSet<QString>& confirmed) const;

    // The confirmation entry of a finding of this review.
    QString confirmationOf(const LanguageIssue& issue) const { return revision + u':' + issue.key; }
};

// A review failure the user acts on; the message is the user's text.
class DocumentReviewFailure : public AppException {
public:
    explicit DocumentReviewFailure(const QString& message) : AppException(message) {}

    // The four situations, by their texts.
    static QString noReviewer();           // no reviewing service connected
    static QString exportHeldBack();       // the review does not allow the export
    static QString changedDuringReview();  // the document changed while it was reviewed
    static QString changedDuringDialog();  // it changed while the save dialog was open
};

// An unreadable review reply: a type error of the data that reading again
// cannot mend, so the state container does not retry it.
class DocumentReviewReadError : public JsonTypeError {
public:
    using JsonTypeError::JsonTypeError;
};

} // namespace quillory
