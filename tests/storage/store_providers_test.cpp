#include "features/storage/local_store_provider.h"
#include "features/workspace/first_run_workspace_provider.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

TEST(StoreProviders, OneStoreForTheContainerAtTheDataFolder)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("QUILLORY_DATA");
    qputenv("QUILLORY_DATA", dir.path().toUtf8());
    ProviderContainer container;
    const std::shared_ptr<LocalStore> store = container.read(localStoreProvider);
    qputenv("QUILLORY_DATA", saved);
    if (saved.isNull())
        qunsetenv("QUILLORY_DATA");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->root(), dir.path());
    EXPECT_EQ(container.read(localStoreProvider), store);
}

TEST(StoreProviders, TheFirstRunProjectIsNamedInTheRunningLanguage)
{
    ProviderContainer container;
    const StoredWorkspacePtr first = container.read(firstRunWorkspaceProvider);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->projects.size(), 1);
    EXPECT_EQ(first->projects[0]->name(), QStringLiteral("Generale"));
    EXPECT_EQ(container.read(firstRunWorkspaceProvider), first);

    const auto english = lookupAppLocalizations(QStringLiteral("en"));
    EXPECT_EQ(firstRunWorkspace(english->firstProject())->projects[0]->name(), QStringLiteral("General"));
    EXPECT_EQ(NewerDataNotice().text(*english).left(9), QStringLiteral("This data"));
    EXPECT_EQ(NewerDataNotice().text(*lookupAppLocalizations(QStringLiteral("it"))).left(11), QStringLiteral("Questi dati"));
}

} // namespace
} // namespace quillory::testing
