#pragma once

#include "l10n/app_localizations.h"

#include <QString>

#include <memory>

namespace quillory {

// The one message of the local store that the application frame shows as a
// banner. Immutable; held as std::shared_ptr<const StoreNotice>. The kind is
// told apart by type (dynamic_cast / isA).
class StoreNotice {
public:
    virtual ~StoreNotice() = default;

    virtual QString italianText() const = 0;
    virtual QString englishText() const = 0;

    // The Italian text for the Italian string set, the English one otherwise.
    QString text(const AppLocalizations& l10n) const { return text(l10n.localeTag() == QStringLiteral("it")); }
    QString text(bool italian) const { return italian ? italianText() : englishText(); }

    template <class Kind>
    bool isA() const { return dynamic_cast<const Kind*>(this) != nullptr; }
};

using StoreNoticePtr = std::shared_ptr<const StoreNotice>;

// A file carried a newer format version; the store no longer writes.
class NewerDataNotice final : public StoreNotice {
public:
    QString italianText() const override;
    QString englishText() const override;
};

// The index was damaged and its previous copy was used.
class IndexRestoredNotice final : public StoreNotice {
public:
    QString italianText() const override;
    QString englishText() const override;
};

// A write failed; `message` is the operating system's message when there was one.
class SaveFailedNotice final : public StoreNotice {
public:
    explicit SaveFailedNotice(QString message) : message_(std::move(message)) {}
    const QString& message() const { return message_; }
    QString italianText() const override;
    QString englishText() const override;

private:
    QString message_;
};

// A present file could not be read or moved aside; the store no longer writes.
class UnreadableNotice final : public StoreNotice {
public:
    explicit UnreadableNotice(QString message) : message_(std::move(message)) {}
    const QString& message() const { return message_; }
    QString italianText() const override;
    QString englishText() const override;

private:
    QString message_;
};

// The index was unusable and the workspace was rebuilt from the loose files.
class IndexRecoveredNotice final : public StoreNotice {
public:
    IndexRecoveredNotice(int documents, int conversations, QString projectName)
        : documents_(documents), conversations_(conversations), projectName_(std::move(projectName)) {}
    int documents() const { return documents_; }
    int conversations() const { return conversations_; }
    const QString& projectName() const { return projectName_; }
    QString italianText() const override;
    QString englishText() const override;

private:
    int documents_;
    int conversations_;
    QString projectName_;
};

} // namespace quillory
