// Saves a large workspace through the repository again and again, changing,
// adding and removing documents, until it is killed. Prints "ready" once the
// stored workspace is loaded and "saved <generation>" after each completed
// save. Usage: store_crash_writer <data folder> <seed> [init]; with "init"
// it saves the first workspace once and exits.

#include "features/workspace/workspace_repository.h"
#include "workspace_builders.h"

#include <cstdio>
#include <random>

using namespace quillory;
using namespace quillory::testing;

namespace {

constexpr int kDocuments = 60;

// Every text of the document carries the generation, so a document made of
// two versions would show it.
DocumentPtr documentAt(const QString& id, int generation)
{
    Json j = documentJson(id, QStringLiteral("p"), 20, 4);
    const std::string tag = " g" + std::to_string(generation);
    j["metadata"]["title"] = "g" + std::to_string(generation);
    for (Json& page : j["pages"])
        for (Json& block : page["blocks"])
            block["text"] = block["text"].get<std::string>() + tag;
    return QuillDocument::fromJson(j);
}

StoredWorkspace withGeneration(StoredWorkspace w, int generation)
{
    w.projects = {std::make_shared<const Project>(QStringLiteral("p"), QStringLiteral("Studio"),
                                                  QStringLiteral("gen %1").arg(generation))};
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    const QString root = QString::fromLocal8Bit(argv[1]);
    std::mt19937 random(std::uint32_t(std::stoul(argv[2])));

    auto store = std::make_shared<LocalStore>(root);
    WorkspaceRepository repository(store);
    StoredWorkspacePtr loaded = repository.load();
    int generation = 0;
    StoredWorkspace w;
    if (loaded) {
        w = *loaded;
        generation = w.projects.front()->description().mid(4).toInt();
    } else {
        for (int i = 0; i < kDocuments; ++i) {
            const QString id = QStringLiteral("doc-%1").arg(i);
            w.documents.append({id, documentAt(id, 0)});
        }
        w.threads.append({QStringLiteral("t"), makeThread(QStringLiteral("t"), QStringLiteral("p"))});
        w.activeThreadId = QStringLiteral("t");
        w = withGeneration(std::move(w), 0);
    }
    if (argc == 4) {
        repository.save(w);
        return store->notices().value() ? 3 : 0;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    int next = 1000 + generation * 2;
    for (;;) {
        ++generation;
        // Change three documents, now and then add one and remove another.
        for (int k = 0; k < 3 && !w.documents.isEmpty(); ++k) {
            auto& entry = w.documents[qsizetype(random() % std::uint32_t(w.documents.size()))];
            entry.second = documentAt(entry.first, generation);
        }
        if (generation % 4 == 0) {
            const QString id = QStringLiteral("doc-%1").arg(next++);
            w.documents.append({id, documentAt(id, generation)});
            w.documents.removeAt(qsizetype(random() % std::uint32_t(w.documents.size() - 1)));
        }
        w = withGeneration(std::move(w), generation);
        repository.save(w);
        if (store->notices().value())
            return 3; // a failed save: the test reports it
        std::printf("saved %d\n", generation);
        std::fflush(stdout);
    }
}
