/*
 * Lists the accessors of the legal cards in two macros, one for texts without values and one for
 * texts with parameters, each applying a macro given by the caller to its entries. TEXT and FORMAT
 * are just parameter names here, so the caller may pass a macro of any name. The notes that group
 * the entries use the block comment form because a line comment would swallow the rest of the
 * list: the backslashes join the lines before comments are removed. The last entry has no
 * backslash, so adding one after it means giving the old last line a backslash first.
 */
#pragma once

// Texts of the legal card parts, norms, case analysis and evidence cards.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_legal_cards_it.cpp and ui_legal_cards_en.cpp beside this file.
// The evidence card's texts are Italian in both sets.

#define QUILLORY_UI_LEGAL_CARDS_FIXED_TEXTS(TEXT)                                                                    \
    /* legal card parts */                                                                                         \
    TEXT(legalOfficialText)                                                                                        \
    TEXT(legalOpenOfficialText)                                                                                    \
    TEXT(legalPortalName)                                                                                          \
    TEXT(legalFitFull)                                                                                             \
    TEXT(legalFitUnfit)                                                                                            \
    TEXT(legalFitDoubtful)                                                                                         \
    TEXT(legalFitUnknown)                                                                                          \
    /* norms card */                                                                                               \
    TEXT(normsDefaultTitle)                                                                                        \
    TEXT(normsOfficialTextPart)                                                                                    \
    TEXT(normWhatItSays)                                                                                           \
    TEXT(normHowItApplies)                                                                                         \
    TEXT(normWhyThisNorm)                                                                                          \
    /* case analysis card */                                                                                       \
    TEXT(caseDefaultTitle)                                                                                         \
    TEXT(caseDefaultClient)                                                                                        \
    TEXT(caseDefaultOpponent)                                                                                      \
    TEXT(caseLinks)                                                                                                \
    TEXT(caseStrategies)                                                                                           \
    TEXT(caseNorms)                                                                                                \
    TEXT(caseDegreeDirect)                                                                                         \
    TEXT(caseDegreeLinks)                                                                                          \
    TEXT(caseDegreeArguments)                                                                                      \
    TEXT(caseFavourable)                                                                                           \
    TEXT(caseUnfavourable)                                                                                         \
    TEXT(caseNeutral)                                                                                              \
    TEXT(caseReasoning)                                                                                            \
    TEXT(caseFromRequest)                                                                                          \
    TEXT(caseNoStrategy)                                                                                           \
    TEXT(caseAttack)                                                                                               \
    TEXT(caseDefence)                                                                                              \
    TEXT(caseMove)                                                                                                 \
    TEXT(caseLikelyReply)                                                                                          \
    TEXT(caseOurCountermove)                                                                                       \
    TEXT(caseBasedOn)                                                                                              \
    /* evidence card */                                                                                            \
    TEXT(evidenceTitle)                                                                                            \
    TEXT(evidenceNote)                                                                                             \
    TEXT(evidenceNoClaims)                                                                                         \
    TEXT(evidenceIncomplete)                                                                                       \
    TEXT(evidenceTraceable)                                                                                        \
    TEXT(evidenceInference)                                                                                        \
    TEXT(evidenceUnsupported)                                                                                      \
    TEXT(evidenceUndetermined)                                                                                     \
    TEXT(evidenceNoPassage)                                                                                        \
    TEXT(evidenceSupportNote)                                                                                      \
    TEXT(evidenceCitedSource)                                                                                      \
    TEXT(evidenceVoiceLaw)                                                                                         \
    TEXT(evidenceVoiceJudge)                                                                                       \
    TEXT(evidenceVoiceParty)                                                                                       \
    TEXT(evidenceUncertain)

// Each entry gives a name, a parenthesised parameter list and a parenthesised set of sample
// arguments, which a caller can join into a signature or a call. For normsArticles that means
// normsArticles(long long count) and normsArticles(3), which reads "3 articles" in English and "3
// articoli" in Italian. The samples must fit the parameters in number and type; the small integers
// convert to long long. All count samples are 2 or 3, so the singular wordings of normsArticles
// and caseDropped need a separate call with 1. Dates are passed as QString, which leaves their
// format to the caller.
#define QUILLORY_UI_LEGAL_CARDS_FORMATTED_TEXTS(FORMAT)                                                              \
    FORMAT(legalOfficialTextOf, (const QString& caption), (QStringLiteral("D.Lgs. 81/2008")))                      \
    FORMAT(normsArticles, (long long count), (3))                                                                  \
    FORMAT(normsToVerify, (long long count), (2))                                                                  \
    FORMAT(normTextInForce, (const QString& date), (QStringLiteral("01/03/2024")))                                 \
    FORMAT(normsDiscarded, (long long count), (2))                                                                 \
    FORMAT(caseOurClientOf, (const QString& name), (QStringLiteral("Rossi")))                                      \
    FORMAT(caseOpponentOf, (const QString& name), (QStringLiteral("Bianchi")))                                     \
    FORMAT(caseElements, (long long count), (3))                                                                   \
    FORMAT(caseDropped, (long long count), (2))                                                                    \
    FORMAT(evidenceVersionOn, (const QString& date), (QStringLiteral("05/03/2024")))
