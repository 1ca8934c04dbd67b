#pragma once

#include "features/access/credential_vault.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace quillory::testing {

// The runner's side of the credential channel over an in-memory vault: the
// same name and size rules and error codes, answered on a later turn of the
// event loop. Faults can be switched on per test.
class MemoryCredentialChannel : public CredentialChannel {
public:
    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override;

    QMap<QString, QString> entries;
    bool failReads = false;   // every read answers "vault"
    bool failWrites = false;  // every write answers "vault"
    // Reads of this entry return another text than the one stored.
    QString corruptReadsOf;
    // Method and entry name of every call, in order (never the value).
    QStringList calls;

    static bool validName(const QVariant& name);
};

} // namespace quillory::testing
