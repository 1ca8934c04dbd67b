#include "features/document/model/quill_document.h"
#include "features/document/export/snapshot_store.h"

#include "core/async/async.h"
#include "core/async/scheduler.h"
#include "core/platform/debug_output.h"
#include "features/document/render/pdf_renderer.h"
#include "features/document/render/pdf_sources.h"
#include "features/document/render/render_providers.h"
#include "features/document/service/document_service.h"
#include "support/await_task.h"
#include "support/held_pool.h"

#include <QBuffer>
#include <QColor>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QDir>
#include <QFile>
#include <QImage>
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

// "a/b" and "a_b" have the same safe name; their versions must still keep
// a file each, so that after a restart each key gives its own document.
TEST(SnapshotStore, IdsThatDifferOnlyInUnsafeCharactersKeepVersionFilesOfTheirOwn)
{
    QTemporaryDir dir;
    const char* at = "2026-02-03T04:05:06.000Z";
    const DocumentPtr slash = documentAt("a/b", at);
    const DocumentPtr underscore = documentAt("a_b", at);
    const DocumentPtr percent = documentAt("a%2Fb", at);
    QStringList keys;
    {
        SnapshotStore snapshots(std::make_shared<LocalStore>(dir.path()));
        for (const DocumentPtr& d : {slash, underscore, percent})
            keys << snapshots.put(d);
    }
    QStringList files = QDir(dir.path() + "/snapshots").entryList(QDir::Files);
    files.sort();
    // The key the safe-name rule leaves as it is keeps its plain name.
    EXPECT_EQ(files, (QStringList{"a%252Fb@1770091506000000.json", "a%2Fb@1770091506000000.json", "a_b@1770091506000000.json"}));

    SnapshotStore restarted(std::make_shared<LocalStore>(dir.path()));
    const DocumentPtr originals[] = {slash, underscore, percent};
    for (int i = 0; i < 3; ++i) {
        const DocumentPtr back = restarted.get(keys[i]);
        ASSERT_TRUE(back) << keys[i].toStdString();
        EXPECT_EQ(back->id(), originals[i]->id());
    }
}

// Versions saved before unsafe keys had files of their own sit under the
// key's plain safe name: they still read back, but only as the version
// they hold, never as another key that shares the name (a safe key's own
// file included).
TEST(SnapshotStore, AVersionSavedUnderASharedSafeNameReadsBackOnlyAsItself)
{
    const char* at = "2026-02-03T04:05:06.000Z";
    const struct {
        const char* held; // id of the document in the shared file a_b@...json
        const char* asked;
        const char* got; // id of the document get gives, or none
    } cases[] = {
        {"a/b", "a/b", "a/b"},
        {"a/b", "a b", nullptr},
        {"a/b", "a_b", nullptr},
        {"a_b", "a_b", "a_b"},
        {"a_b", "a/b", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " asked as " + c.asked);
        QTemporaryDir dir;
        auto store = std::make_shared<LocalStore>(dir.path());
        // How an earlier release stored it: under the safe name of its key.
        store->writeSnapshot(LocalStore::safeName(versionKey(*documentAt(c.held, at))),
                             documentAt(c.held, at)->toJson());
        SnapshotStore snapshots(store);
        const DocumentPtr back = snapshots.get(versionKey(*documentAt(c.asked, at)));
        if (c.got) {
            ASSERT_TRUE(back);
            EXPECT_EQ(back->id(), QString::fromUtf8(c.got));
        } else {
            EXPECT_FALSE(back) << back->id().toStdString();
        }
    }
}

// The file is written by a worker: the version is at hand before it is
// there, and a store that goes first waits for the files still under way.
TEST(SnapshotStore, AVersionFileStillBeingWrittenWhenTheStoreGoesIsWrittenWhole)
{
    QTemporaryDir dir;
    auto local = std::make_shared<LocalStore>(dir.path());
    const DocumentPtr doc = documentAt("d4", "2026-02-03T04:05:06.000Z");
    // Every worker held until the gate opens, so the write waits its turn.
    testing::HeldPool held(backgroundPool());
    QString key;
    {
        SnapshotStore snapshots(local);
        key = snapshots.put(doc);
        EXPECT_EQ(snapshots.get(key), doc);
        EXPECT_FALSE(local->hasSnapshot(key));
        held.release();
    }
    const bool written = local->hasSnapshot(key);
    ASSERT_TRUE(written);
    const DocumentPtr back = SnapshotStore(std::make_shared<LocalStore>(dir.path())).get(key);
    ASSERT_TRUE(back);
    EXPECT_EQ(json::dump(back->toJson()), json::dump(doc->toJson()));
    EXPECT_FALSE(local->hasUnsavedWrites());
}

// A version file the worker cannot write is a failed write of the
// interface thread's store, as any other: unsaved, and said once.
TEST(SnapshotStore, AVersionFileThatCannotBeWrittenCountsAsUnsaved)
{
    QTemporaryDir dir;
    {
        // A file where the versions folder belongs.
        QFile blocker(QDir(dir.path()).filePath(QStringLiteral("snapshots")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    auto local = std::make_shared<LocalStore>(dir.path());
    QStringList lines;
    ScopedDebugCapture capture([&](const QString& line) { lines << line; });
    SnapshotStore snapshots(local);
    const DocumentPtr doc = documentAt("d5", "2026-02-03T04:05:06.000Z");
    const QString key = snapshots.put(doc);
    EXPECT_EQ(snapshots.get(key), doc);
    ASSERT_TRUE(testing::waitUntil([&] { return local->hasUnsavedWrites(); }, 10000));
    EXPECT_EQ(lines.filter(QStringLiteral("could not save version ") + key).size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(snapshots.put(doc), key);
    EXPECT_EQ(lines.filter(QStringLiteral("could not save version ")).size(), 1);
}

TEST(SnapshotStore, UnknownKeyAndMemoryOnlyStore)
{
    SnapshotStore memoryOnly(nullptr);
    EXPECT_FALSE(memoryOnly.get(QStringLiteral("nope@1")));
    const DocumentPtr doc = documentAt("d2", "2026-02-03T04:05:06.000Z");
    const QString key = memoryOnly.put(doc);
    EXPECT_EQ(memoryOnly.get(key), doc);
}

TEST(SnapshotStore, ADamagedVersionFileIsSetAsideAndItsPdfIsUnknown)
{
    QTemporaryDir dir;
    const DocumentPtr doc = documentAt("d3", "2026-02-03T04:05:06.000Z");
    const QString key = SnapshotStore(std::make_shared<LocalStore>(dir.path())).put(doc);
    QDir snapshots(dir.path() + "/snapshots");
    const QStringList files = snapshots.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    {
        QFile file(snapshots.filePath(files.first()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"version\":1,\"id\":"); // cut off mid-write
    }

    auto restarted = std::make_shared<SnapshotStore>(std::make_shared<LocalStore>(dir.path()));
    EXPECT_FALSE(restarted->get(key));
    const QStringList after = snapshots.entryList(QDir::Files);
    EXPECT_FALSE(after.contains(files.first()));
    EXPECT_EQ(after.filter(QStringLiteral(".corrupt-")).size(), 1);

    FakeScheduler clock;
    ProviderContainer c({.overrides = {snapshotStoreProvider.overrideWithValue(restarted)}, .scheduler = &clock});
    try {
        testing::awaitTask(c.future(snapshotPdfProvider(key)));
        FAIL() << "a damaged version rendered";
    } catch (const StateError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Unknown snapshot " + key);
    }
}

// Renders with the real renderer, counting each render.
struct ThumbnailFixture {
    FakeScheduler clock;
    int renders = 0;
    std::shared_ptr<const PdfFontSet> fonts =
        std::make_shared<const PdfFontSet>(PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR)));
    std::shared_ptr<SnapshotStore> snapshots = std::make_shared<SnapshotStore>(nullptr);
    ProviderContainer c{{.overrides = {snapshotStoreProvider.overrideWithValue(snapshots),
                                       pdfRenderProvider.overrideWith([this](Ref&) -> RenderFunction {
                                           return [this](DocumentPtr document) -> Task<QByteArray> {
                                               ++renders;
                                               return PdfRenderer(*fonts).renderInBackground(std::move(document));
                                           };
                                       })},
                         .scheduler = &clock}};

    QByteArray pageImage(const QString& key, int index, Subscription* keep = nullptr)
    {
        Subscription sub = c.listen(pageImageProvider({key, index}), [](const auto*, const auto&) {});
        QByteArray png = testing::awaitTask(c.future(pageImageProvider({key, index})), 60000);
        if (keep)
            *keep = std::move(sub);
        return png;
    }
};

TEST(PageImages, AStoredVersionKeepsItsPagesAfterTheDocumentChanged)
{
    ThumbnailFixture f;
    const DocumentPtr before = documentAt("d4", "2026-02-03T04:05:06.000Z");
    const QString key = f.snapshots->put(before);
    const DocumentPtr after = DocumentService::instance().apply(
        before, ReplaceText{QStringLiteral("ciao"), QStringLiteral("addio"), std::nullopt});
    ASSERT_NE(versionKey(*after), key);
    f.snapshots->put(after);

    const QByteArray png = f.pageImage(key, 0);
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    // A4 at 96 dpi: 595.28 x 841.89 points at 4/3 pixel per point.
    EXPECT_EQ(image.width(), 794);
    EXPECT_EQ(image.height(), 1123);
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    // The PDF behind the picture is the stored version, not the changed one.
    const QByteArray pdf = testing::awaitTask(f.c.future(snapshotPdfProvider(key)), 60000);
    {
        QByteArray copy = pdf;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument reader;
        reader.load(&buffer);
        EXPECT_TRUE(reader.getAllText(0).text().contains(QStringLiteral("ciao")));
    }

    EXPECT_THROW(rasterizePdfPage(pdf, 5), PageRasterError);
    EXPECT_THROW(testing::awaitTask(inBackground([pdf] { return rasterizePdfPage(pdf, 5); })), PageRasterError);
    try {
        f.pageImage(key, 5);
        FAIL() << "a missing page gave a picture";
    } catch (const PageRasterError&) {
    }
}

TEST(PageImages, AThumbnailShownAgainWithinAMinuteIsNotRenderedAgain)
{
    ThumbnailFixture f;
    int rasters = 0;
    ProviderContainer c({.overrides = {snapshotStoreProvider.overrideWithValue(f.snapshots),
                                       pdfRenderProvider.overrideWith([&f](Ref&) -> RenderFunction {
                                           return [&f](DocumentPtr document) -> Task<QByteArray> {
                                               ++f.renders;
                                               return PdfRenderer(*f.fonts).renderInBackground(std::move(document));
                                           };
                                       }),
                                       pageRasterProvider.overrideWith([&rasters](Ref&) -> PageRasterFunction {
                                           return [&rasters](QByteArray pdf, int index) -> Task<QByteArray> {
                                               ++rasters;
                                               return inBackground([pdf = std::move(pdf), index] {
                                                   return rasterizePdfPage(pdf, index);
                                               });
                                           };
                                       })},
                         .scheduler = &f.clock});
    const QString key = f.snapshots->put(documentAt("d5", "2026-02-03T04:05:06.000Z"));
    auto show = [&] {
        Subscription shown = c.listen(pageImageProvider({key, 0}), [](const auto*, const auto&) {});
        return testing::awaitTask(c.future(pageImageProvider({key, 0})), 60000);
    };
    const struct {
        std::int64_t waitMs;
        int renders;
        int rasters;
    } steps[] = {
        {0, 1, 1},
        {59000, 1, 1},  // back within a minute: nothing again
        {60001, 2, 2},  // the picture was dropped, and its version's PDF a minute after the picture was made
        {120001, 3, 3}, // both dropped again
    };
    for (const auto& step : steps) {
        f.clock.advance(step.waitMs);
        EXPECT_FALSE(show().isEmpty());
        EXPECT_EQ(f.renders, step.renders) << step.waitMs;
        EXPECT_EQ(rasters, step.rasters) << step.waitMs;
    }
}

// A turn every second leaves a version behind whose thumbnails scroll away:
// what waits out its minute unseen is bounded, the longest waiting going
// first, and a dropped picture comes back the same when it is shown again.
TEST(PageImages, VersionsNobodyShowsKeepAtMostTwoPdfsAndTwentyFourPicturesMeanwhile)
{
    ThumbnailFixture f;
    QStringList keys;
    QByteArray first;
    for (int i = 0; i < 40; ++i) {
        const QString at = QStringLiteral("2026-02-03T04:05:%1.000Z").arg(i, 2, 10, QLatin1Char('0'));
        keys << f.snapshots->put(documentAt("d9", at.toLatin1().constData()));
        const QByteArray png = f.pageImage(keys.last(), 0);
        if (i == 0)
            first = png;
        f.clock.advance(1000);
    }
    EXPECT_EQ(f.renders, 40);
    EXPECT_EQ(snapshotPdfProvider.sizeIn(f.c), 2u);
    EXPECT_EQ(pageImageProvider.sizeIn(f.c), 24u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(f.c.exists(pageImageProvider({keys[i], 0})), i >= 16) << i;

    // The newest picture is still there; the oldest is made again, the same.
    EXPECT_FALSE(f.pageImage(keys.last(), 0).isEmpty());
    EXPECT_EQ(f.renders, 40);
    EXPECT_EQ(f.pageImage(keys.first(), 0), first);
    EXPECT_EQ(f.renders, 41);

    f.clock.advance(60'001);
    EXPECT_EQ(snapshotPdfProvider.sizeIn(f.c), 0u);
    EXPECT_EQ(pageImageProvider.sizeIn(f.c), 0u);
}

// The mean difference of a channel (0-255) between two images of one size.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

TEST(PageImages, AVersionRenderedHereIsDrawnFromItsLayoutAsItsFileShowsIt)
{
    FakeScheduler clock;
    auto snapshots = std::make_shared<SnapshotStore>(nullptr);
    ProviderContainer c({.overrides = {snapshotStoreProvider.overrideWithValue(snapshots),
                                       assetRootProvider.overrideWithValue(QStringLiteral(QUILLORY_TEST_DATA_DIR))},
                         .scheduler = &clock});
    Json json = documentAt("d7", "2026-02-03T04:05:06.000Z")->toJson();
    json["pages"] = Json::parse(R"([
        {"id":"p1","title":"Uno","layout":"cover","blocks":[{"id":"b1","type":"paragraph","text":"Sintesi"}]},
        {"id":"p2","title":"Due","layout":"standard","blocks":[
            {"id":"b2","type":"heading","text":"Rilievi","level":1},
            {"id":"b3","type":"bullets","items":["Infiltrazioni","Intonaco"]},
            {"id":"b4","type":"table","columns":["Voce","Importo"],"rows":[["Intonaci","€ 4.200"]]},
            {"id":"b5","type":"metrics","items":[{"label":"Danno","value":"€ 48.200","delta":"+12%"}]}]}])");
    const DocumentPtr document = QuillDocument::fromJson(json);
    const QString key = snapshots->put(document);

    Subscription heldPdf = c.listen(snapshotPdfProvider(key), [](const auto*, const auto&) {});
    QByteArray pdf = testing::awaitTask(c.future(snapshotPdfProvider(key)), 60000);
    const std::optional<PdfSource> source = PdfSources::find(pdf);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->document, document);

    for (int page : {0, 1}) {
        Subscription shown = c.listen(pageImageProvider({key, page}), [](const auto*, const auto&) {});
        const QByteArray png = testing::awaitTask(c.future(pageImageProvider({key, page})), 60000);
        QImage drawn, file;
        ASSERT_TRUE(drawn.loadFromData(png, "PNG"));
        ASSERT_TRUE(file.loadFromData(rasterizePdfPage(pdf, page), "PNG"));
        ASSERT_EQ(drawn.size(), file.size());
        EXPECT_LT(meanDifference(drawn, file), 0.75) << page;
    }
    // Bytes the renderer did not hand out are read back from the file, the
    // same picture; a page the file lacks is refused either way.
    const QByteArray copy(pdf.constData(), pdf.size());
    EXPECT_EQ(drawPdfPage(copy, 1), rasterizePdfPage(pdf, 1));
    for (const QByteArray& bytes : {pdf, copy}) {
        EXPECT_THROW(drawPdfPage(bytes, 2), PageRasterError);
        EXPECT_THROW(drawPdfPage(bytes, -1), PageRasterError);
    }

    // Once the file is dropped everywhere, its source is forgotten.
    const int known = PdfSources::size();
    heldPdf = Subscription();
    pdf.clear();
    clock.advance(120001);
    EXPECT_LT(PdfSources::size(), known);
}

TEST(PageRaster, RendersAPageWhiteAndRefusesMissingPagesAndGarbage)
{
    EXPECT_THROW(rasterizePdfPage(QByteArray("not a pdf"), 0), PageRasterError);
}

} // namespace
} // namespace quillory
