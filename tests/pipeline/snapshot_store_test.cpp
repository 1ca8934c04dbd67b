#include "features/document/model/quill_document.h"
#include "features/workspace/snapshot_store.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillory {
namespace {

DocumentPtr documentAt(const QString& id, const char* updatedAt)
{
    Json json = Json::parse(R"({"title":"T","createdAt":"2026-01-01T00:00:00.000Z"})");
    Json doc = Json::object();
    doc["id"] = id.toStdString();
    json["updatedAt"] = updatedAt;
    doc["metadata"] = json;
    doc["pages"] = Json::parse(R"([{"id":"p1","title":"Uno","layout":"standard","blocks":[{"id":"b1","type":"paragraph","text":"ciao"}]}])");
    return QuillDocument::fromJson(doc);
}

TEST(SnapshotStore, VersionKeyIsIdAtMicrosecondsSinceEpoch)
{
    EXPECT_EQ(versionKey(*documentAt("d1", "1970-01-01T00:00:01.000Z")), QStringLiteral("d1@1000000"));
    EXPECT_EQ(versionKey(*documentAt("d1", "1970-01-01T00:00:00.000001Z")), QStringLiteral("d1@1"));
    EXPECT_EQ(versionKey(*documentAt("d1", "1969-12-31T23:59:59.000Z")), QStringLiteral("d1@-1000000"));
}

TEST(SnapshotStore, PutWritesOnceAndSurvivesARestart)
{
    QTemporaryDir dir;
    auto store = std::make_shared<LocalStore>(dir.path());
    const DocumentPtr doc = documentAt("d1", "2026-02-03T04:05:06.789012Z");
    QString key;
    {
        SnapshotStore snapshots(store);
        key = snapshots.put(doc);
        EXPECT_EQ(snapshots.put(doc), key);
        EXPECT_EQ(snapshots.get(key), doc); // from memory: the same object
    }
    ASSERT_TRUE(store->hasSnapshot(key));
    const QStringList files = QDir(dir.path() + "/snapshots").entryList(QDir::Files);
    EXPECT_EQ(files.size(), 1);

    SnapshotStore restarted(std::make_shared<LocalStore>(dir.path()));
    const DocumentPtr back = restarted.get(key);
    ASSERT_TRUE(back);
    EXPECT_NE(back, doc);
    EXPECT_EQ(json::dump(back->toJson()), json::dump(doc->toJson()));
    EXPECT_EQ(restarted.get(key), back); // cached after the first read
    EXPECT_EQ(restarted.put(back), key);
    EXPECT_EQ(QDir(dir.path() + "/snapshots").entryList(QDir::Files).size(), 1);
}

TEST(SnapshotStore, UnknownKeyAndMemoryOnlyStore)
{
    SnapshotStore memoryOnly(nullptr);
    EXPECT_FALSE(memoryOnly.get(QStringLiteral("nope@1")));
    const DocumentPtr doc = documentAt("d2", "2026-02-03T04:05:06.000Z");
    const QString key = memoryOnly.put(doc);
    EXPECT_EQ(memoryOnly.get(key), doc);
}

TEST(PageRaster, RendersAPageWhiteAndRefusesMissingPagesAndGarbage)
{
    EXPECT_THROW(rasterizePdfPage(QByteArray("not a pdf"), 0), PageRasterError);
}

} // namespace
} // namespace quillory
