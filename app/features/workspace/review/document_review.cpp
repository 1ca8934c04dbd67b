/*
 * Turns the service's JSON reply into a DocumentReview and decides whether that review lets the
 * document be exported. Parsing is strict about structure: one malformed element throws and
 * discards the whole reply, so no partial review reaches the export gate. Completeness flags are
 * read leniently instead, with whatever is not true counting as incomplete, which keeps the gate
 * shut.
 */
#include "features/workspace/review/document_review.h"

#include <algorithm>
#include <climits>

namespace quillory {

namespace {

[[noreturn]] void unreadable(const std::string& what)
{
    throw DocumentReviewReadError("unreadable document review: " + what);
}

// The pointer refers into the object itself, so it is valid only while that object lives
// unchanged. Null means the key is absent; a stored JSON null still gives a pointer.
const Json* member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString requiredText(const Json& object, const char* key, const char* where)
{
    const Json* v = member(object, key);
    if (!v || !v->is_string())
        unreadable(std::string(where) + "\"" + key + "\" must be a string");
    return json::toQString(v->get_ref<const std::string&>());
}

// Only the JSON value true counts as true.
bool isTrue(const Json& object, const char* key)
{
    const Json* v = member(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

std::optional<bool> optionalFlag(const Json& object, const char* key)
{
    // Absent and null both become no value, which is kept apart from an explicit false.
    const Json* v = member(object, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_boolean())
        unreadable(std::string("issue \"") + key + "\" must be a boolean or null");
    return v->get<bool>();
}

// A key part as text: a string as is, a number as its digits, a missing
// member as the four letters null.
QString keyPart(const Json& object, const char* key)
{
    const Json* v = member(object, key);
    return v ? json::scalarText(*v) : QStringLiteral("null");
}

} // namespace

LanguageIssue LanguageIssue::fromJson(const Json& element)
{
    if (!element.is_object())
        unreadable("every element of \"issues\" must be an object");
    LanguageIssue issue;
    const Json* page = member(element, "page");
    if (!page || !(page->is_number_integer() || page->is_number_unsigned()))
        unreadable("issue \"page\" must be an integer");
    // Values above INT_MAX are capped while still unsigned, because one beyond the signed 64-bit
    // range would turn negative in the conversion and then clamp to the wrong end. So 3000000000
    // becomes 2147483647.
    const std::int64_t p = page->is_number_unsigned() && page->get<std::uint64_t>() > std::uint64_t(INT_MAX)
        ? INT_MAX
        : page->get<std::int64_t>();
    // Brings signed values into the range of int before narrowing; a negative page such as -5 is
    // kept as it is.
    issue.page = int(std::clamp<std::int64_t>(p, INT_MIN, INT_MAX));
    issue.text = requiredText(element, "text", "issue ");
    issue.message = requiredText(element, "message", "issue ");
    // Path body, offset 12, rule R1 and text teh give body:12:R1:teh; without an offset it is
    // body:null:R1:teh. Confirmations are matched on this string, so changing its form makes
    // earlier entries stop matching.
    issue.key = keyPart(element, "path") + u':' + keyPart(element, "offset") + u':' + keyPart(element, "rule") + u':'
        + issue.text;
    issue.blocking = optionalFlag(element, "blocking");
    issue.protected_ = optionalFlag(element, "protected");
    return issue;
}

DocumentReview DocumentReview::fromJson(const Json& reply)
{
    if (!reply.is_object())
        unreadable("the reply must be a JSON object");
    DocumentReview review;
    review.revision = requiredText(reply, "revision", "");
    review.complete = isTrue(reply, "complete");
    const Json* issues = member(reply, "issues");
    if (!issues || !issues->is_array())
        unreadable("\"issues\" must be an array");
    for (const Json& element : *issues)
        review.issues.append(LanguageIssue::fromJson(element));
    const Json* pdf = member(reply, "pdf");
    // A missing or null pdf is accepted here, but pdfComplete then stays false and the export is
    // held back.
    if (pdf && !pdf->is_null()) {
        if (!pdf->is_object())
            unreadable("\"pdf\" must be an object");
        review.pdfComplete = isTrue(*pdf, "complete");
        // A missing or null list of findings counts as no findings.
        if (const Json* pdfIssues = member(*pdf, "issues"); pdfIssues && !pdfIssues->is_null()) {
            if (!pdfIssues->is_array())
                unreadable("\"pdf\".\"issues\" must be an array");
            for (const Json& finding : *pdfIssues) {
                if (!finding.is_string())
                    unreadable("every element of \"pdf\".\"issues\" must be a string");
                review.pdfIssues.append(json::toQString(finding.get_ref<const std::string&>()));
            }
        }
    }
    return review;
}

bool DocumentReview::canExportWith(const QSet<QString>& confirmed) const
{
    // These conditions cannot be confirmed away: the confirmed set is consulted only for language
    // findings.
    if (!complete || !pdfComplete || !pdfIssues.isEmpty())
        return false;
    for (const LanguageIssue& issue : issues) {
        // A finding without a blocking flag does not block. Since the entry begins with the
        // revision, r1:k in the set does not release the same finding in revision r2. The
        // protected flag plays no part.
        if (issue.blocking.value_or(false) && !confirmed.contains(confirmationOf(issue)))
            return false;
    }
    return true;
}

void DocumentReview::requireExport(const QSet<QString>& confirmed) const
{
    // Shares the test with canExportWith, so asking and enforcing cannot disagree.
    if (!canExportWith(confirmed))
        throw DocumentReviewFailure(DocumentReviewFailure::exportHeldBack());
}

// These texts exist only in Italian.
QString DocumentReviewFailure::noReviewer()
{
    return QStringLiteral("Collega il server per verificare il documento prima dell’esportazione.");
}

QString DocumentReviewFailure::exportHeldBack()
{
    return QStringLiteral("Esportazione sospesa: completa la verifica e correggi i rilievi nel documento.");
}

QString DocumentReviewFailure::changedDuringReview()
{
    return QStringLiteral("Il documento è stato modificato durante la verifica. Ripeti l’esportazione.");
}

QString DocumentReviewFailure::changedDuringDialog()
{
    return QStringLiteral("Il documento è stato modificato. Ripeti l’esportazione della versione aggiornata.");
}

} // namespace quillory
