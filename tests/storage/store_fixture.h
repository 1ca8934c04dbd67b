#pragma once

#include "core/platform/debug_output.h"
#include "features/storage/local_store.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quillory::testing {

// A data folder in a fresh temporary directory, a store over it whose read
// retries do not sleep (they are counted instead), and the debug lines.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        root = temp.filePath(QStringLiteral("data"));
        QDir().mkpath(root);
        store = makeStore();
    }

    std::unique_ptr<LocalStore> makeStore()
    {
        LocalStore::Options options;
        options.retryPause = [this] { ++pauses; };
        return std::make_unique<LocalStore>(root, options);
    }

    QString path(const QString& relative) const { return QDir(root).filePath(relative); }

    void put(const QString& relative, const QByteArray& bytes) const
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QByteArray bytesOf(const QString& relative) const
    {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool has(const QString& relative) const { return QFileInfo::exists(path(relative)); }

    // Names in a folder of the data folder, sorted.
    QStringList namesIn(const QString& folder = QString()) const
    {
        QStringList names = QDir(path(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    QTemporaryDir temp;
    QString root;
    int pauses = 0;
    QStringList debugLines;
    ScopedDebugCapture capture{[this](const QString& line) { debugLines.append(line); }};
    std::unique_ptr<LocalStore> store;
};

} // namespace quillory::testing
