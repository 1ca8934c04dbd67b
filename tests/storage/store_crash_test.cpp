#include "features/workspace/workspace_repository.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

namespace quillory::testing {
namespace {

// The generation of the last save the child reported as complete.
int lastSaved(const QByteArray& output)
{
    int last = -1;
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("saved "))
            last = line.mid(6).toInt();
    return last;
}

int generationOf(const QString& text) { return text.mid(1).toInt(); } // "g12" -> 12

// 200 kills in four chains of 50, each on a data folder of its own from a
// seed of its own, so that the chains can run side by side.
constexpr int kChains = 4;
constexpr int kRoundsPerChain = 50;

class CrashDuringSave : public ::testing::TestWithParam<int> {};

TEST_P(CrashDuringSave, AlwaysLeavesTheLastCompleteStateOrTheNextOneWhole)
{
    const QString child = QStringLiteral(QUILLORY_BINARY_DIR "/store_crash_writer");
    ASSERT_TRUE(QFileInfo::exists(child)) << child.toStdString();
    // SIGKILL leaves the page cache alone, so memory-backed files show the
    // same outcome while making each save fast enough for kills to land at
    // many different points of it.
    const QString shm = QStringLiteral("/dev/shm");
    QTemporaryDir dir(QFileInfo(shm).isWritable() ? shm + QStringLiteral("/store_crash-XXXXXX") : QString());
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("data"));
    const std::uint32_t seed = 20240611 + std::uint32_t(GetParam());
    std::mt19937 random(seed);
    // A first complete save, so that every kill lands on a stored workspace.
    ASSERT_EQ(QProcess::execute(child, {root, QStringLiteral("1"), QStringLiteral("init")}), 0);
    int completed = 0; // the newest generation known to be fully saved
    int kills = 0;
    // Rounds whose kill came after a completed save, deep in the save loop
    // rather than in its first save.
    int afterASave = 0;

    for (int round = 0; round < kRoundsPerChain; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        QProcess process;
        process.start(child, {root, QString::number(random())});
        ASSERT_TRUE(process.waitForStarted());
        QByteArray output;
        while (!output.contains("ready\n")) {
            ASSERT_TRUE(process.waitForReadyRead(20000)) << "the child did not load: " << process.readAllStandardError().toStdString();
            output += process.readAllStandardOutput();
        }
        // Every other round waits for a first completed save, so that kills
        // land deep inside the save loop however slow the machine is today.
        const bool deep = round % 2 == 0;
        while (deep && lastSaved(output) < 0) {
            ASSERT_TRUE(process.waitForReadyRead(20000)) << "the child saved nothing";
            output += process.readAllStandardOutput();
        }
        QThread::usleep(1000 + random() % 19000);
        process.kill(); // SIGKILL
        ASSERT_TRUE(process.waitForFinished(20000));
        ASSERT_EQ(process.exitStatus(), QProcess::CrashExit) << "exit code " << process.exitCode();
        ++kills;
        output += process.readAllStandardOutput();
        const int saved = lastSaved(output);
        if (saved >= 0) {
            completed = saved;
            ++afterASave;
        }

        // A fresh store sees a whole state: nothing damaged, nothing moved
        // aside, nothing missing.
        auto store = std::make_shared<LocalStore>(root);
        const std::optional<Json> index = store->readWorkspace();
        ASSERT_TRUE(index.has_value()) << "the index was lost";
        WorkspaceRepository repository(store);
        const StoredWorkspacePtr w = repository.load();
        ASSERT_TRUE(w);
        EXPECT_EQ(store->notices().value(), nullptr);
        QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString name = files.next();
            ASSERT_FALSE(name.contains(QStringLiteral(".corrupt-"))) << name.toStdString();
        }
        ASSERT_EQ(qsizetype(index->at("documents").size()), w->documents.size()) << "a listed document has no file";
        ASSERT_GE(w->documents.size(), 60) << index->dump().substr(0, 3000) << "\n" << output.toStdString();

        // The index is the last completed save or the one in progress.
        const int onDisk = w->projects.front()->description().mid(4).toInt();
        EXPECT_GE(onDisk, completed) << "a completed save was lost";
        EXPECT_LE(onDisk, completed + 1);
        for (const auto& [id, document] : w->documents) {
            const int g = generationOf(document->metadata().title());
            ASSERT_LE(g, onDisk + 1) << id.toStdString();
            const std::string tag = " g" + std::to_string(g);
            for (const auto& page : document->pages())
                for (const auto& block : page->blocks())
                    ASSERT_TRUE(block->toJson()["text"].get<std::string>().ends_with(tag))
                        << "document " << id.toStdString() << " mixes two versions";
        }
        if (onDisk > completed)
            completed = onDisk; // the next round starts from here
    }
    EXPECT_EQ(kills, kRoundsPerChain);
    // Every other round waits for a completed save before its kill, however
    // slow the build: those kills land deep inside the save loop. How many
    // of the others do depends on the machine's speed, so they are not
    // counted on (nor is where inside a save a kill falls: in a slow build
    // most land while the save still encodes, before it writes).
    EXPECT_GE(afterASave, kRoundsPerChain / 2);
}

INSTANTIATE_TEST_SUITE_P(Chains, CrashDuringSave, ::testing::Range(0, kChains));

} // namespace
} // namespace quillory::testing
