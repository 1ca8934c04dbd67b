#pragma once

// The credential vault of one test, in memory.

#include "features/access/credential_vault.h"

#include <QMap>
#include <QString>

#include <optional>

namespace quillory::testing {

class MemoryVault : public CredentialVault {
public:
    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        if (!entries.contains(name))
            co_return std::nullopt;
        co_return entries.value(name);
    }
    QCoro::Task<void> write(QString name, QString text) override
    {
        entries.insert(name, text);
        co_return;
    }
    QMap<QString, QString> entries;
};

} // namespace quillory::testing
