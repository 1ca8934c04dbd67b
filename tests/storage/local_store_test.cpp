/*
 * Exercises the data store against a real folder on disk: bytes are planted directly under the
 * root, a store call runs, then the returned object, the files left behind, the published notice
 * and the pending names are compared. Damaged content is renamed aside and reading goes on, while
 * a file that cannot be read, or one from a newer version, turns the store read-only so later
 * writes stay pending. The fixture supplies the store, its root, a pause counter and captured
 * debug lines, which several tests reset between cases. Tests that check an exact set-aside name
 * must install a manual clock before the read, because the name carries the time.
 */
#include "store_fixture.h"

#include "core/time/date_time.h"

#include <QRegularExpression>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace quillory::testing {
namespace {

using StoreReading = StoreFixture;
using StoreWriting = StoreFixture;
using StoreIndex = StoreFixture;
using StoreReadOnly = StoreFixture;
using StoreListing = StoreFixture;

// Microseconds, while set-aside names use milliseconds: 1700000000123000 / 1000 gives the
// 1700000000123 that ends kAside. The two constants must change together.
constexpr std::int64_t kNowMicros = 1'700'000'000'123'000; // 1700000000123 ms
// The name expected for the first file moved aside at kNowMicros. If that name is already taken
// the store picks another, so a test that reuses it must clear it first.
const QString kAside = QStringLiteral("documents/d.json.corrupt-1700000000123");

// One row of the damaged-content table. A row expects either the object back with the file in
// place, or no object and the file moved aside.
struct HostileCase {
    const char* name;
    // Held as a byte array rather than a C string so that rows can contain NUL bytes and invalid
    // UTF-8.
    QByteArray bytes;
    bool returned;   // the object comes back
    bool setAside;   // the file is moved to its .corrupt- name
};

// The brackets balance, 100000 opened and 100000 closed, so the text is well-formed JSON. The
// table expects it to be refused all the same, which leaves the depth as the only ground.
QByteArray deepNesting()
{
    return "{\"a\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
}

QByteArray hugeDocument()
{
    // About 24 MB of valid JSON: read back whole, nothing moved aside.
    return "{\"version\":1,\"text\":\"" + QByteArray(24 * 1024 * 1024, 'x') + "\"}";
}

// Gives each table row the whole fixture, so every row starts with its own store and one row's
// moved file cannot affect the next.
class HostileFiles : public StoreFixture, public ::testing::WithParamInterface<HostileCase> {};

// Damaged content is a final verdict about the bytes, unlike a failed read: the file is moved
// aside at the first attempt and the store stays writable.
TEST_P(HostileFiles, AreReadOrMovedAsideAsTheirContentAllows)
{
    const HostileCase& c = GetParam();
    ManualClock clock(kNowMicros);
    // Has to be in place before the read, since the time is taken when the file is moved and
    // kAside is compared exactly.
    ScopedClock scoped(clock);
    put(QStringLiteral("documents/d.json"), c.bytes);

    const std::optional<Json> read = store->readDocument(QStringLiteral("d"));

    EXPECT_EQ(read.has_value(), c.returned);
    EXPECT_EQ(has(kAside), c.setAside);
    // Together with the check above, this proves a move and not a copy: the file is found under
    // one of the two names, not both and not neither.
    EXPECT_EQ(has(QStringLiteral("documents/d.json")), !c.setAside);
    if (c.setAside) {
        EXPECT_EQ(bytesOf(kAside), c.bytes) << "the file moved aside keeps every byte";
    }
    // Damage in one document must not hold the store, or a single bad file would stop every later
    // save.
    EXPECT_FALSE(store->heldUnreadable());
    EXPECT_FALSE(store->isReadOnly());
    EXPECT_EQ(store->notices().value(), nullptr);
    // No pause means no retry: reading the same bytes again would give the same result, so only
    // failed reads are worth repeating.
    EXPECT_EQ(pauses, 0);
}

// Only a missing version counts as 1: an explicit null, a real 1.0, the text "1" and true are all
// refused. The NUL rows pass explicit lengths, 13 + 1 = 14 and 13 + 1 + 7 = 21, because a length
// taken from the C string would stop at the NUL and leave valid JSON. The row names become test
// names, so they must be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileFiles,
    ::testing::Values(
        HostileCase{"VersionOne", R"({"version":1,"a":2})", true, false},
        HostileCase{"NoVersionCountsAsOne", R"({"a":2})", true, false},
        HostileCase{"NullVersion", R"({"version":null})", false, true},
        HostileCase{"Empty", "", false, true},
        HostileCase{"OnlyBlanks", " \n\t ", false, true},
        HostileCase{"InvalidUtf8InString", "{\"a\":\"\xff\xfe\"}", false, true},
        HostileCase{"OverlongUtf8", "{\"a\":\"\xc0\xaf\"}", false, true},
        HostileCase{"EncodedSurrogate", "{\"a\":\"\xed\xa0\x80\"}", false, true},
        HostileCase{"TruncatedSequence", "{\"a\":\"\xe2\x82\"}", false, true},
        HostileCase{"ByteOrderMark", "\xEF\xBB\xBF{\"version\":1}", false, true},
        HostileCase{"Latin1Text", "{\"a\":\"caf\xe9\"}", false, true},
        HostileCase{"Array", "[1,2]", false, true},
        HostileCase{"String", "\"text\"", false, true},
        HostileCase{"Number", "1", false, true},
        HostileCase{"Null", "null", false, true},
        HostileCase{"Truncated", R"({"version":1,"a":)", false, true},
        HostileCase{"TrailingContent", R"({"version":1} {})", false, true},
        HostileCase{"NulByte", QByteArray("{\"version\":1}\0", 14), false, true},
        HostileCase{"NulThenGarbage", QByteArray("{\"version\":1}\0garbage", 21), false, true},
        HostileCase{"VersionZero", R"({"version":0})", false, true},
        HostileCase{"VersionNegative", R"({"version":-1})", false, true},
        HostileCase{"VersionReal", R"({"version":1.0})", false, true},
        HostileCase{"VersionText", R"({"version":"1"})", false, true},
        HostileCase{"VersionBool", R"({"version":true})", false, true},
        HostileCase{"VersionObject", R"({"version":{}})", false, true},
        HostileCase{"DeepNesting", deepNesting(), false, true},
        HostileCase{"Huge", hugeDocument(), true, false}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// Pages long enough that a document's head is read without them.
QByteArray longPages(const QByteArray& tail = "]")
{
    // Each page takes a little over 113 bytes, so 400 of them make about 46 KB. An empty tail
    // leaves the array unclosed, which is how a case gets damage behind an intact head.
    QByteArray pages = "[";
    for (int i = 0; i < 400; ++i)
        pages += (i ? "," : "") + QByteArray(R"({"id":"p)") + QByteArray::number(i) + R"(","blocks":[{"text":")" + QByteArray(80, 'w') + "\"}]}";
    return pages + tail;
}

// Covers both ways of reading a head: a long file yields just the members before "pages", a short
// one yields the complete object. In the first case "theme" is missing from the result because it
// stands after the pages.
TEST_F(StoreReading, ADocumentsHeadIsReadWithoutItsPagesWhereItsFileAllows)
{
    // Left without its closing brace on purpose: each case appends the pages and the rest of the
    // object.
    const QByteArray head = R"({"version":1,"id":"d","metadata":{"title":"T"})";
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<std::string> object; // as dumped; none: nothing comes back
        // True when the object holds the entire file, so a caller knows whether a missing member
        // is really absent or just not read yet.
        bool whole;
        bool setAside;
    };
    // Damage counts only where the head read meets it. The third case lacks both the closing
    // bracket and the closing brace and still succeeds, while the bad literal or version 0 before
    // the pages sends the file aside.
    const Case cases[] = {
        {"long file, pages behind the head", head + R"(,"pages":)" + longPages() + R"(,"theme":"t"})",
         R"({"version":1,"id":"d","metadata":{"title":"T"}})", false, false},
        {"short file, read whole", head + R"(,"pages":[],"theme":"t"})",
         R"({"version":1,"id":"d","metadata":{"title":"T"},"pages":[],"theme":"t"})", true, false},
        // Damage behind the head is not seen here: the pages' own read meets it.
        {"damage behind the head", head + R"(,"pages":)" + longPages("") , R"({"version":1,"id":"d","metadata":{"title":"T"}})", false, false},
        {"damaged head", R"({"version":1,"id":"d","metadata":{"title":tru},"pages":)" + longPages() + "}", std::nullopt, false, true},
        {"invalid version in the head", R"({"version":0,"id":"d","pages":)" + longPages() + "}", std::nullopt, false, true},
        {"byte-order mark, read whole and refused", "\xEF\xBB\xBF" + head + R"(,"pages":)" + longPages() + "}", std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new clock for each case starts again from the same instant, so every case can expect
        // the same set-aside name.
        ManualClock clock(kNowMicros);
        ScopedClock scoped(clock);
        put(QStringLiteral("documents/d.json"), c.bytes);
        const std::optional<LocalStore::DocumentHead> read = store->readDocumentHead(QStringLiteral("d"));
        // Stops the test on a mismatch, because the lines below dereference both optionals after
        // testing only one of them.
        ASSERT_EQ(read.has_value(), c.object.has_value());
        if (read) {
            EXPECT_EQ(json::dump(read->object), *c.object);
            EXPECT_EQ(read->whole, c.whole);
        }
        EXPECT_EQ(has(kAside), c.setAside);
        if (c.setAside) {
            // Even when only the head was examined, the file moved aside must be complete, with
            // the long pages included.
            EXPECT_EQ(bytesOf(kAside), c.bytes);
        }
        // Without this, a leftover from one case would make the next one find kAside already
        // there, and a new move would end up under a different name. Removing an absent file just
        // returns false.
        QFile::remove(path(kAside));
    }
}

TEST_F(StoreReading, ADocumentWithItsPagesFirstHasAnEmptyHead)
{
    // What a reader needs and the head lacks is read from the whole file.
    put(QStringLiteral("documents/d.json"), R"({"pages":)" + longPages() + R"(,"version":1,"id":"d"})");
    const std::optional<LocalStore::DocumentHead> read = store->readDocumentHead(QStringLiteral("d"));
    ASSERT_TRUE(read.has_value());
    // An empty object with whole unset means "not read yet", not "empty document". The version and
    // id are in this file, but after the pages.
    EXPECT_FALSE(read->whole);
    EXPECT_EQ(json::dump(read->object), "{}");
}

TEST_F(StoreReading, AbsentFileReadsAsNoneWithoutSideEffects)
{
    EXPECT_FALSE(store->readDocument(QStringLiteral("nope")).has_value());
    EXPECT_FALSE(store->readWorkspace().has_value());
    EXPECT_FALSE(store->readPreferences().has_value());
    // Reading must not create the root's subfolders or any file; a store that is only looked at
    // leaves the disk as it was.
    EXPECT_EQ(namesIn(), QStringList());
    EXPECT_EQ(store->notices().value(), nullptr);
}

TEST_F(StoreReading, ReturnsTheWholeObjectWithTheVersionKeyInItsOrder)
{
    // The order of the members is what matters here: a container sorted by key would dump
    // "messages" and "turns" before "version" and fail the comparison.
    put(QStringLiteral("chats/t.json"), R"({"version":1,"messages":[],"turns":[1]})");
    const std::optional<Json> chat = store->readChat(QStringLiteral("t"));
    ASSERT_TRUE(chat.has_value());
    EXPECT_EQ(json::dump(*chat), R"({"version":1,"messages":[],"turns":[1]})");
}

// Contrast with damaged content: here the bytes were never seen, so the store retries, then goes
// read-only instead of moving the file. Writing on could replace work that merely could not be
// opened at that moment.
TEST_F(StoreReading, AFileThatStaysUnreadableHoldsTheStoreAfterThreeAttempts)
{
    // A folder where a file is expected cannot be read, even by root.
    QDir().mkpath(path(QStringLiteral("documents/d.json")));

    EXPECT_FALSE(store->readDocument(QStringLiteral("d")).has_value());

    EXPECT_EQ(pauses, 2) << "three attempts with a pause after each failed one but the last";
    EXPECT_TRUE(store->heldUnreadable());
    EXPECT_TRUE(store->isReadOnly());
    // Checked before the cast below, which takes the raw pointer out of the notice.
    ASSERT_TRUE(store->notices().value());
    const auto* notice = dynamic_cast<const UnreadableNotice*>(store->notices().value().get());
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->message().isEmpty());
    // One line for the whole read, not one for each of the three attempts.
    ASSERT_EQ(debugLines.size(), 1);
    EXPECT_TRUE(debugLines[0].startsWith(QStringLiteral("Quillory: cannot read documents/d.json now: "))) << debugLines[0].toStdString();
    EXPECT_TRUE(has(QStringLiteral("documents/d.json"))) << "an unreadable file is never moved or deleted";

    // Every later hold publishes again.
    store->notices().clear();
    // The store is already held at this point, so a new notice shows that publishing does not
    // depend on the change from writable to held.
    QDir().mkpath(path(QStringLiteral("chats/c.json")));
    store->readChat(QStringLiteral("c"));
    EXPECT_TRUE(store->notices().value() && store->notices().value()->isA<UnreadableNotice>());
}

// A FIFO would block the read (and the start-up) forever, a link to a device
// would read until memory runs out, a file past the size cap would fill the
// memory: each is refused as unreadable, without reading it, and left where
// it is.
TEST_F(StoreReading, WhatIsNotARegularFileOrPassesTheCapIsUnreadable)
{
    const struct {
        const char* name;
        // Builds the odd file at the given path. An ASSERT inside one of these functions leaves
        // only that function, so the test body goes on after a failed set-up.
        std::function<void(const QString&)> make;
        QString message;
    } cases[] = {
        {"fifo", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         QStringLiteral("not a regular file")},
        {"link to an endless device", [](const QString& p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); },
         QStringLiteral("not a regular file")},
        {"past the cap", [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // 1 << 30 is 1073741824, the cap named in the message; one byte more is the smallest
             // size that must be refused. The cast to qint64 keeps the arithmetic in 64 bits.
             ASSERT_TRUE(f.resize((qint64(1) << 30) + 1)); // sparse: takes no room on the disk
         },
         QStringLiteral("larger than 1073741824 bytes")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A held store stays held, so each case needs a new one; otherwise the second case would
        // pass on the state left by the first.
        auto fresh = makeStore();
        // The counter belongs to the fixture and is shared by the stores of all cases, so it has
        // to start from zero for the count of 2 to hold.
        pauses = 0;
        const QString file = path(QStringLiteral("preferences.json"));
        // Removes the entry of the previous case itself. For a link that means the link, not the
        // device it points to.
        QFile::remove(file);
        c.make(file);

        EXPECT_FALSE(fresh->readPreferences().has_value());

        EXPECT_EQ(pauses, 2);
        EXPECT_TRUE(fresh->heldUnreadable());
        const auto* notice = dynamic_cast<const UnreadableNotice*>(fresh->notices().value().get());
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->message(), c.message);
        // exists() follows a link and answers for its target, so isSymLink() is needed to accept
        // the link in its own right.
        EXPECT_TRUE(QFileInfo(file).exists() || QFileInfo(file).isSymLink()) << "never moved or deleted";
        EXPECT_EQ(namesIn(), QStringList{QStringLiteral("preferences.json")});
    }
}

// The retry starts from scratch each time: the first attempt meets a folder, the pause deletes it,
// and the second finds nothing. The outcome of the last attempt decides, so there is no hold,
// notice or debug line.
TEST_F(StoreReading, AFileThatVanishesDuringTheAttemptsIsSimplyAbsent)
{
    QDir().mkpath(path(QStringLiteral("documents/d.json")));
    LocalStore::Options options;
    // The pause callback doubles as a hook between two attempts, which makes the disappearance
    // happen at a known moment without threads or real waiting.
    options.retryPause = [this] { QDir(path(QStringLiteral("documents/d.json"))).removeRecursively(); };
    LocalStore vanishing(root, options);

    EXPECT_FALSE(vanishing.readDocument(QStringLiteral("d")).has_value());
    EXPECT_FALSE(vanishing.heldUnreadable());
    EXPECT_EQ(vanishing.notices().value(), nullptr);
    EXPECT_TRUE(debugLines.isEmpty());
}

TEST_F(StoreReading, SettingAsideTwiceInOneMillisecondKeepsBothFiles)
{
    // This clock does not move by itself, so both files are set aside at the same instant and
    // compete for the same name.
    ManualClock clock(kNowMicros);
    ScopedClock scoped(clock);
    put(QStringLiteral("documents/d.json"), "first");
    store->readDocument(QStringLiteral("d"));
    put(QStringLiteral("documents/d.json"), "second");
    store->readDocument(QStringLiteral("d"));

    EXPECT_EQ(bytesOf(kAside), "first");
    // The first name is taken, so the number goes up by one, from ...123 to ...124. Renaming over
    // the existing file would lose "first".
    EXPECT_EQ(bytesOf(QStringLiteral("documents/d.json.corrupt-1700000000124")), "second");
}

// Runs on the ordinary clock, so only the shape of the name can be checked: thirteen digits are
// milliseconds since 1970, where seconds would give ten.
TEST_F(StoreReading, SetAsideOfTheIndexGetsThirteenDigits)
{
    put(QStringLiteral("workspace.json"), "garbage");
    store->setAside(QStringLiteral("workspace.json"));
    const QStringList names = namesIn();
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^workspace\\.json\\.corrupt-\\d{13}$")).match(names[0]).hasMatch()) << names[0].toStdString();
    EXPECT_NO_THROW(store->setAside(QStringLiteral("workspace.json"))) << "an absent file is left alone";
    // A relative name that climbs out of the data folder is refused with an exception, unlike an
    // absent file, which is silently accepted.
    EXPECT_THROW(store->setAside(QStringLiteral("../outside.json")), std::invalid_argument);
}

// Reading and writing treat a link differently: a read goes to the target, a write replaces the
// link itself with a regular file.
TEST_F(StoreReading, ALinkIsFollowedForReadingButNeverWrittenThrough)
{
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("elsewhere.json"));
    {
        // The inner scope closes the file, so its bytes are on disk before the store reads through
        // the link.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"version":1,"kept":true})");
    }
    QDir().mkpath(path(QStringLiteral("documents")));
    ASSERT_TRUE(QFile::link(target, path(QStringLiteral("documents/d.json"))));

    EXPECT_TRUE(store->readDocument(QStringLiteral("d")).has_value());
    EXPECT_EQ(store->documentIds(), QStringList()) << "links are not listed as documents";

    // Writes a different value from the one in the target, so that a write through the link would
    // show up in the final comparison.
    store->writeDocument(QStringLiteral("d"), Json{{"kept", false}});
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("documents/d.json"))).isSymLink());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), R"({"version":1,"kept":true})") << "the file outside the data folder is untouched";
}

// A link to nothing counts as a missing file, not an unreadable one. Otherwise one stale link
// would put the whole store in read-only mode.
TEST_F(StoreReading, ADanglingLinkIsAbsent)
{
    QDir().mkpath(path(QStringLiteral("documents")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere")), path(QStringLiteral("documents/d.json"))));
    EXPECT_FALSE(store->readDocument(QStringLiteral("d")).has_value());
    EXPECT_FALSE(store->isReadOnly());
}

TEST_F(StoreReading, ChatTimesAndSnapshotPresence)
{
    EXPECT_FALSE(store->chatModifiedAt(QStringLiteral("t")).has_value());
    store->writeChat(QStringLiteral("t"), Json{{"messages", Json::array()}});
    const std::optional<DateTime> at = store->chatModifiedAt(QStringLiteral("t"));
    ASSERT_TRUE(at.has_value());
    // The instant is the file's own modification time, expressed in local time; the comparison
    // below uses epoch milliseconds and so does not depend on the zone.
    EXPECT_FALSE(at->isUtc());
    EXPECT_EQ(at->millisSinceEpoch(), QFileInfo(path(QStringLiteral("chats/t.json"))).lastModified().toMSecsSinceEpoch());

    EXPECT_FALSE(store->hasSnapshot(QStringLiteral("d@1")));
    store->writeSnapshot(QStringLiteral("d@1"), Json{{"id", "d"}});
    EXPECT_TRUE(store->hasSnapshot(QStringLiteral("d@1")));
    EXPECT_TRUE(has(QStringLiteral("snapshots/d@1.json")));
}

// Files are compared byte for byte, so member order and the absence of spaces are part of the
// format being checked.
TEST_F(StoreWriting, WritesTheCompactEnvelopeWithVersionFirst)
{
    store->writePreferences(Json{{"themeMode", "dark"}, {"locale", "it"}});
    EXPECT_EQ(bytesOf(QStringLiteral("preferences.json")), R"({"version":1,"themeMode":"dark","locale":"it"})");

    // A payload that carries its own version (an object read back) keeps one key, first.
    store->writePreferences(Json{{"a", 1}, {"version", 7}, {"b", "è"}});
    EXPECT_EQ(bytesOf(QStringLiteral("preferences.json")), "{\"version\":1,\"a\":1,\"b\":\"\xc3\xa8\"}");

    store->writePreferences(Json::object());
    EXPECT_EQ(bytesOf(QStringLiteral("preferences.json")), R"({"version":1})");
    EXPECT_EQ(namesIn(), QStringList{QStringLiteral("preferences.json")}) << "no temporary file is left";
}

// The copy trails the index by one write: after n=2 is written it holds n=1, after n=3 it holds
// n=2. On the first write there is nothing to copy, so no .bak appears.
TEST_F(StoreWriting, TheFirstIndexWriteMakesNoCopyAndTheSecondKeepsTheFirst)
{
    store->writeWorkspace(Json{{"n", 1}});
    EXPECT_FALSE(has(QStringLiteral("workspace.json.bak")));
    store->writeWorkspace(Json{{"n", 2}});
    EXPECT_EQ(bytesOf(QStringLiteral("workspace.json.bak")), R"({"version":1,"n":1})");
    EXPECT_EQ(bytesOf(QStringLiteral("workspace.json")), R"({"version":1,"n":2})");
    store->writeWorkspace(Json{{"n", 3}});
    EXPECT_EQ(bytesOf(QStringLiteral("workspace.json.bak")), R"({"version":1,"n":2})");
    EXPECT_EQ(namesIn(), (QStringList{QStringLiteral("workspace.json"), QStringLiteral("workspace.json.bak")}));

    // The copy is a file of its own: a later index never changes it.
    store->writeWorkspace(Json{{"n", 4}});
    EXPECT_EQ(bytesOf(QStringLiteral("workspace.json.bak")), R"({"version":1,"n":3})");
}

// The temporary name is predictable, the final name plus ".tmp", so something may already be
// there. Opening a link at that place for writing would empty the file it points to, hence the
// check on "precious".
TEST_F(StoreWriting, AStaleTemporaryFileOrLinkIsReplacedNotWrittenThrough)
{
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("victim"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    QDir().mkpath(path(QStringLiteral("documents")));
    ASSERT_TRUE(QFile::link(target, path(QStringLiteral("documents/a.json.tmp"))));
    put(QStringLiteral("documents/b.json.tmp"), "half a write from an earlier run");

    store->writeDocument(QStringLiteral("a"), Json{{"x", 1}});
    store->writeDocument(QStringLiteral("b"), Json{{"x", 2}});

    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "precious");
    EXPECT_EQ(bytesOf(QStringLiteral("documents/a.json")), R"({"version":1,"x":1})");
    // The exact listing shows that the old link and the old half-written file are both gone, not
    // just bypassed.
    EXPECT_EQ(namesIn(QStringLiteral("documents")), (QStringList{QStringLiteral("a.json"), QStringLiteral("b.json")}));
}

// ASCII letters, digits and the characters . - _ @ in these ids survive; the rest become one
// underscore per UTF-16 unit. That is why the emoji, a surrogate pair, gives two underscores. Dots
// can stay because separators are replaced and ".json" is appended: ".." becomes the plain file
// name "...json".
TEST_F(StoreWriting, UnsafeIdsBecomeSafeNamesInsideTheirFolder)
{
    struct Case {
        QString id;
        QString safe;
    };
    const Case cases[] = {
        {QStringLiteral("a/b"), QStringLiteral("a_b")},
        {QStringLiteral("../../escape"), QStringLiteral(".._.._escape")},
        {QStringLiteral("..\\..\\escape"), QStringLiteral(".._.._escape")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("_etc_passwd")},
        {QStringLiteral("C:\\x"), QStringLiteral("C__x")},
        {QStringLiteral("a b\tc\n"), QStringLiteral("a_b_c_")},
        {QStringLiteral("città"), QStringLiteral("citt_")},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("__")},
        {QString(QChar(0)) + QStringLiteral("x"), QStringLiteral("_x")},
        {QStringLiteral("doc-1_A.b@2"), QStringLiteral("doc-1_A.b@2")},
        {QStringLiteral(".."), QStringLiteral("..")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalStore::safeName(c.id), c.safe) << c.id.toStdString();
        store->writeDocument(c.id, Json{{"id", json::toStd(c.id)}});
        EXPECT_TRUE(has(QStringLiteral("documents/") + c.safe + QStringLiteral(".json"))) << c.safe.toStdString();
        // Reads back with the raw id, which shows that reading and writing map it to the same
        // name.
        EXPECT_TRUE(store->readDocument(c.id).has_value()) << c.safe.toStdString();
    }
    // Nothing was written outside the documents folder.
    EXPECT_EQ(namesIn(), QStringList{QStringLiteral("documents")});
    // Looks one level above the root, where an id with ".." would have left its file.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("data")});
    EXPECT_TRUE(store->documentIds().contains(QStringLiteral("a_b")));
}

// A name becomes pending when a write starts and is dropped only on success. The exception from
// the failed write therefore leaves the name behind, and a later write of the same file clears it.
TEST_F(StoreWriting, PendingNamesLastFromTheStartOfAWriteUntilItSucceeds)
{
    // A file where the documents folder should be makes every document write fail.
    put(QStringLiteral("documents"), "not a folder");
    EXPECT_THROW(store->writeDocument(QStringLiteral("d"), Json{{"a", 1}}), FileSystemException);
    EXPECT_TRUE(store->hasUnsavedWrites());
    // Pending entries are paths relative to the root, with the folder and the extension, not bare
    // ids.
    EXPECT_EQ(store->pendingWrites(), QSet<QString>{QStringLiteral("documents/d.json")});

    QFile::remove(path(QStringLiteral("documents")));
    store->writeDocument(QStringLiteral("d"), Json{{"a", 1}});
    EXPECT_FALSE(store->hasUnsavedWrites());
}

TEST_F(StoreWriting, DeletingRemovesTheFileAndAMissingOneIsNoError)
{
    store->writeChat(QStringLiteral("t"), Json::object());
    store->deleteChat(QStringLiteral("t"));
    EXPECT_FALSE(has(QStringLiteral("chats/t.json")));
    // An absent file already is in the state a deletion aims for, so the call succeeds and leaves
    // no pending name.
    store->deleteChat(QStringLiteral("never"));
    store->deleteDocument(QStringLiteral("never"));
    EXPECT_FALSE(store->hasUnsavedWrites());
}

// The notice carries just the system's message; the path given to the exception is not part of it.
TEST_F(StoreWriting, SaveFailedReportsTheOperatingSystemMessage)
{
    store->saveFailed(FileSystemException(QStringLiteral("/x/documents/d.json.tmp"), QStringLiteral("No space left on device")));
    const auto* notice = dynamic_cast<const SaveFailedNotice*>(store->notices().value().get());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message(), QStringLiteral("No space left on device"));
    ASSERT_EQ(debugLines.size(), 1);
    EXPECT_TRUE(debugLines[0].startsWith(QStringLiteral("Quillory: could not save: No space left on device"))) << debugLines[0].toStdString();
    EXPECT_FALSE(store->isReadOnly()) << "a failed save does not stop later writes";
}

// The copy steps in whenever the index gives no object, but the reason decides the rest. Damage
// moves the index aside and announces the restore, an absent index is replaced silently, and an
// unreadable one stays in place with the store held. If the copy is no use either, nothing is
// returned and no restore is announced.
TEST_F(StoreIndex, FallsBackToTheCopyAsTheIndexStateRequires)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> index; // none: absent
        // A folder at the index's path stands for a locked file: it cannot be read as a file,
        // whatever the user's permissions.
        bool indexIsFolder;
        std::optional<QByteArray> copy;
        // The index carries n=1 and the copy n=0, so this number tells which of the two was
        // returned.
        std::optional<int> expectedN;
        const char* notice; // "restored", "unreadable" or ""
        bool indexMovedAside;
    };
    const Case cases[] = {
        {"valid index", QByteArray(R"({"version":1,"n":1})"), false, QByteArray(R"({"version":1,"n":0})"), 1, "", false},
        {"damaged index, valid copy", QByteArray("{\"n\":"), false, QByteArray(R"({"version":1,"n":0})"), 0, "restored", true},
        {"index of the wrong version, valid copy", QByteArray(R"({"version":"1"})"), false, QByteArray(R"({"n":0})"), 0, "restored", true},
        {"absent index, valid copy", std::nullopt, false, QByteArray(R"({"version":1,"n":0})"), 0, "", false},
        {"locked index, valid copy", std::nullopt, true, QByteArray(R"({"version":1,"n":0})"), 0, "unreadable", false},
        {"damaged index, damaged copy", QByteArray("x"), false, QByteArray("y"), std::nullopt, "", true},
        {"damaged index, no copy", QByteArray("x"), false, std::nullopt, std::nullopt, "", true},
        {"nothing at all", std::nullopt, false, std::nullopt, std::nullopt, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate root for each case, because files moved aside and a held store would
        // otherwise carry over to the next.
        QTemporaryDir dir;
        const QString r = dir.filePath(QStringLiteral("data"));
        QDir().mkpath(r);
        // The file closes when the function returns, so the bytes are complete before the store
        // opens them.
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(QDir(r).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        if (c.index)
            write(QStringLiteral("workspace.json"), *c.index);
        if (c.indexIsFolder)
            QDir().mkpath(QDir(r).filePath(QStringLiteral("workspace.json")));
        if (c.copy)
            write(QStringLiteral("workspace.json.bak"), *c.copy);
        LocalStore::Options options;
        // Keeps the locked case from really waiting between its attempts.
        options.retryPause = [] {};
        LocalStore s(r, options);

        const std::optional<Json> index = s.readWorkspace();

        ASSERT_EQ(index.has_value(), c.expectedN.has_value());
        if (index) {
            EXPECT_EQ(index->at("n").get<int>(), *c.expectedN);
        }
        const StoreNoticePtr& notice = s.notices().value();
        // Converted to std::string because comparing two C strings with == would compare their
        // addresses.
        if (std::string(c.notice) == "restored")
            EXPECT_TRUE(notice && notice->isA<IndexRestoredNotice>());
        else if (std::string(c.notice) == "unreadable")
            EXPECT_TRUE(notice && notice->isA<UnreadableNotice>() && s.isReadOnly());
        else
            EXPECT_EQ(notice, nullptr);
        const bool indexLeft = QFileInfo::exists(QDir(r).filePath(QStringLiteral("workspace.json")));
        // The index remains if it was there in some form and was not moved. The locked case has no
        // bytes but a folder, so it gives (false || true) && !false, which is true.
        EXPECT_EQ(indexLeft, (c.index || c.indexIsFolder) && !c.indexMovedAside);
        const QStringList aside = QDir(r).entryList({QStringLiteral("workspace.json.corrupt-*")});
        EXPECT_EQ(aside.size(), c.indexMovedAside ? 1 : 0);
    }
}

// Newer data is returned so that it can be shown, but from then on writes and deletions are
// skipped without an exception. The skipped names stay pending, so the caller can tell that work
// is unsaved.
TEST_F(StoreReadOnly, ANewerVersionIsShownButNothingIsWrittenAfterwards)
{
    store->writeDocument(QStringLiteral("early"), Json{{"a", 1}});
    EXPECT_TRUE(has(QStringLiteral("documents/early.json"))) << "writes before the newer file is read go through";

    put(QStringLiteral("documents/new.json"), R"({"version":2,"future":true})");
    const std::optional<Json> read = store->readDocument(QStringLiteral("new"));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->at("future").get<bool>());
    EXPECT_TRUE(store->newerData());
    ASSERT_TRUE(store->notices().value());
    EXPECT_TRUE(store->notices().value()->isA<NewerDataNotice>());

    // Going read-only is not an unsaved change in itself; names become pending only with the calls
    // that follow.
    EXPECT_FALSE(store->hasUnsavedWrites());
    store->writeWorkspace(Json{{"n", 1}});
    store->writeDocument(QStringLiteral("early"), Json{{"a", 2}});
    store->deleteDocument(QStringLiteral("early"));
    EXPECT_FALSE(has(QStringLiteral("workspace.json")));
    EXPECT_EQ(bytesOf(QStringLiteral("documents/early.json")), R"({"version":1,"a":1})");
    EXPECT_TRUE(store->hasUnsavedWrites());
    // Three skipped calls leave two names: the write and the deletion of the same document share
    // one entry in the set.
    EXPECT_EQ(store->pendingWrites(),
              (QSet<QString>{QStringLiteral("workspace.json"), QStringLiteral("documents/early.json")}));

    // The newer-data notice comes once per process.
    store->notices().clear();
    put(QStringLiteral("documents/newer.json"), R"({"version":3})");
    EXPECT_TRUE(store->readDocument(QStringLiteral("newer")).has_value());
    EXPECT_EQ(store->notices().value(), nullptr);
    EXPECT_TRUE(store->hasUnsavedWrites());
}

// A store held by an unreadable file behaves like one that met newer data: the write makes no
// file, and the deletion is recorded as pending even though its target does not exist.
TEST_F(StoreReadOnly, AHeldStoreSkipsWritesAndDeletionsAndKeepsThemPending)
{
    QDir().mkpath(path(QStringLiteral("chats/locked.json")));
    store->readChat(QStringLiteral("locked"));
    ASSERT_TRUE(store->isReadOnly());

    store->writeChat(QStringLiteral("t"), Json::object());
    store->deleteChat(QStringLiteral("other"));
    EXPECT_FALSE(has(QStringLiteral("chats/t.json")));
    EXPECT_EQ(store->pendingWrites(), (QSet<QString>{QStringLiteral("chats/t.json"), QStringLiteral("chats/other.json")}));
}

// Just regular files ending in ".json" directly in the folder count. Backups, temporary files,
// files set aside, subfolders and links are left out, even a link to a listed document.
TEST_F(StoreListing, ListsOnlyTheJsonFilesOfTheFolderSorted)
{
    EXPECT_EQ(store->documentIds(), QStringList()) << "no folder, no ids";
    put(QStringLiteral("documents/b.json"), "{}");
    put(QStringLiteral("documents/B.json"), "{}");
    put(QStringLiteral("documents/a.json"), "{}");
    put(QStringLiteral("documents/_z.json"), "{}");
    put(QStringLiteral("documents/d.json.bak"), "{}");
    put(QStringLiteral("documents/d.json.tmp"), "{}");
    put(QStringLiteral("documents/d.json.corrupt-1700000000123"), "{}");
    put(QStringLiteral("documents/notes.txt"), "{}");
    put(QStringLiteral("documents/sub/inner.json"), "{}");
    QDir().mkpath(path(QStringLiteral("documents/folder.json")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("documents/a.json")), path(QStringLiteral("documents/link.json"))));
    put(QStringLiteral("chats/t2.json"), "{}");
    put(QStringLiteral("chats/t1.json"), "{}");

    // Ordered by character code, not alphabetically for a reader: B is 66, _ is 95, a is 97 and b
    // is 98. Having both b.json and B.json needs a case-sensitive file system.
    EXPECT_EQ(store->documentIds(), (QStringList{QStringLiteral("B"), QStringLiteral("_z"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(store->chatIds(), (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));
}

// The first variable is used exactly as given, with its inner and trailing spaces. Set but empty,
// it counts as not set, and the folder is derived from APPDATA.
TEST(StoreOpening, TakesTheDataFolderFromTheEnvironmentUnlessEmpty)
{
    // Both values are saved because the environment belongs to the whole process and other tests
    // may open a store later.
    const QByteArray saved = qgetenv("QUILLORY_DATA");
    const QByteArray savedAppData = qgetenv("APPDATA");
    qputenv("APPDATA", "/tmp/appdata-for-test");
    qputenv("QUILLORY_DATA", "/tmp/some where/data ");
    EXPECT_EQ(LocalStore::open()->root(), QStringLiteral("/tmp/some where/data "));
    qputenv("QUILLORY_DATA", "");
    EXPECT_EQ(LocalStore::open()->root(), QStringLiteral("/tmp/appdata-for-test/Quillory/data"));
    qputenv("QUILLORY_DATA", saved);
    qputenv("APPDATA", savedAppData);
    // A null array means the variable did not exist. Putting it back through qputenv would leave
    // it set but empty, so it is removed instead.
    if (saved.isNull())
        qunsetenv("QUILLORY_DATA");
    if (savedAppData.isNull())
        qunsetenv("APPDATA");
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/appdata-for-test"))) << "opening creates nothing";
}

// Pairs one notice with its two expected texts. The pointer is to the base type, so a single loop
// can check every kind.
struct NoticeCase {
    const char* name;
    std::shared_ptr<const StoreNotice> notice;
    const char* italian;
    const char* english;
};

// The comparison is exact down to punctuation: the restored text uses curly apostrophes where
// others use straight ones. The project name is an argument, so it stays in Italian inside the
// English sentence too.
TEST(StoreNotices, SpeakTheirExactTexts)
{
    const NoticeCase cases[] = {
        {"newer", std::make_shared<NewerDataNotice>(),
         "Questi dati sono stati salvati da una versione più recente di Quillory: puoi consultarli, ma le modifiche non verranno salvate finché non aggiorni l'app.",
         "This data was saved by a newer version of Quillory: you can read it, but changes will not be saved until you update the app."},
        {"restored", std::make_shared<IndexRestoredNotice>(),
         "L’indice del lavoro salvato era danneggiato: ho ripristinato l’ultimo salvataggio valido. L’originale è rimasto nella cartella dati.",
         "The saved work index was damaged: I restored the last valid save. The damaged file was left in the data folder."},
        {"save failed", std::make_shared<SaveFailedNotice>(QStringLiteral("No space left on device")),
         "Non riesco a salvare il lavoro sul disco (No space left on device). Le modifiche restano aperte: riprovo alla prossima modifica.",
         "Cannot save your work to disk (No space left on device). Your changes stay open: I will try again at the next change."},
        {"unreadable", std::make_shared<UnreadableNotice>(QStringLiteral("Permission denied")),
         "Non riesco a leggere una parte del lavoro salvato (Permission denied): forse è aperta in un altro programma. Ti mostro quello che ho letto, ma non salvo le modifiche finché non riapri Quillory.",
         "Cannot read part of your saved work (Permission denied): another program may have it open. I show what I could read, but changes are not saved until you reopen Quillory."},
        {"recovered", std::make_shared<IndexRecoveredNotice>(3, 2, QStringLiteral("Lavoro recuperato")),
         "L'indice del lavoro salvato era illeggibile: ho recuperato 3 documenti e 2 conversazioni nel progetto «Lavoro recuperato».",
         "The saved work index was unreadable: I recovered 3 documents and 2 conversations into the project \"Lavoro recuperato\"."},
    };
    for (const NoticeCase& c : cases) {
        // True selects Italian and false English. The expected literals hold accented letters as
        // UTF-8 and are decoded before the comparison.
        EXPECT_EQ(c.notice->text(true), QString::fromUtf8(c.italian)) << c.name;
        EXPECT_EQ(c.notice->text(false), QString::fromUtf8(c.english)) << c.name;
    }
}

} // namespace
} // namespace quillory::testing
