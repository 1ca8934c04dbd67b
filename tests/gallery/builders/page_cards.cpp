// Page thumbnails and the page and document cards.

#include "gallery.h"

#include "core/async/completer.h"
#include "core/state/provider_container.h"
#include "features/document/export/snapshot_store.h"
#include "features/workspace/workspace_notifier.h"
#include "ui/chat/components/chrome/card_context.h"
#include "ui/chat/components/chrome/component_card.h"
#include "ui/chat/components/component_registry.h"
#include "ui/common/live_page_thumbnail.h"
#include "ui/common/page_thumbnail.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <list>

namespace quillory::gallery {
namespace {

// Waits, with the event loop running, until no thumbnail under the widget
// is still loading: page images are rendered for real.
void settleThumbnails(QWidget* root)
{
    // Waits in two phases: up to 60 seconds for loading to end, then 300 ms in every case. Running
    // out of time is not reported; the picture then shows whatever has arrived.
    QElapsedTimer clock;
    clock.start();
    // findChildren leaves out the root itself, so a root that is a thumbnail is tested separately.
    // Thumbnails of zero height are not waited for.
    auto loading = [root] {
        for (const PageThumbnail* t : root->findChildren<PageThumbnail*>())
            if (t->state() == PageThumbnail::State::loading && t->height() > 0)
                return true;
        if (auto* self = qobject_cast<PageThumbnail*>(root))
            return self->state() == PageThumbnail::State::loading && self->height() > 0;
        return false;
    };
    while (loading() && clock.elapsed() < 60'000)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // Growing bars and decoded images finish on later turns.
    QElapsedTimer rest;
    rest.start();
    while (rest.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

// A container whose page images never arrive, to picture the skeleton.
class HeldBack : public QObject {
public:
    // The owner is the QObject parent, so the container and its store live as long as the holder
    // widget.
    explicit HeldBack(QObject* owner, const DocumentPtr& document) : QObject(owner)
    {
        container = std::make_unique<ProviderContainer>(ContainerOptions{
            .overrides = {snapshotStoreProvider.overrideWithValue(snapshots),
                          pageImageProvider.overrideWith([this](Ref, PageImageKey) -> Task<QByteArray> {
                              // Nothing here completes this future, so each image request stays
                              // pending and its thumbnail stays in the loading state.
                              return never.future();
                          })}});
        // The key belongs to this object's own store, so it must be used with this container and
        // not the gallery's.
        key = snapshots->put(document);
    }
    // Member order matters: members are destroyed in reverse, so the container goes before the
    // completer and the store that its overrides use.
    std::shared_ptr<SnapshotStore> snapshots = std::make_shared<SnapshotStore>(nullptr);
    Completer<QByteArray> never;
    std::unique_ptr<ProviderContainer> container;
    QString key;
};

// The index is clamped to the sample list: with three documents, 7 gives the last one and -1 the
// first.
DocumentPtr sampleDocument(const Json& spec, GalleryContext& context)
{
    const QStringList& ids = context.workspace().documents;
    const int index = std::clamp(integer(spec, "document", 0), 0, int(ids.size()) - 1);
    return context.container().read(workspaceProvider)->documents().value(ids.value(index));
}

// "state" is "loading" or "failed"; any other value is treated as "ready". Loading uses a HeldBack
// container, the other two the gallery's own.
const Registrar pageThumbnail("PageThumbnail", [](const Json& spec, GalleryContext& context) -> QWidget* {
    const QString state = str(spec, "state", QStringLiteral("ready"));
    const int page = integer(spec, "page", 1);
    const double width = integer(spec, "thumbWidth", 190);
    const DocumentPtr document = sampleDocument(spec, context);
    // This branch registers no settleThumbnails call: the image never comes, so the wait would run
    // its full 60 seconds.
    if (state == u"loading") {
        auto* holder = new QWidget;
        auto* held = new HeldBack(holder, document);
        auto* thumb = new PageThumbnail(*held->container, held->key, page, width, {}, holder);
        thumb->move(0, 0);
        // The holder has no layout, so it takes its size from the thumbnail by hand.
        holder->setFixedSize(thumb->size());
        return holder;
    }
    // The failed state uses a key that was not obtained from put, so there is no snapshot of the
    // sample document behind it.
    const QString key = state == u"failed" ? QStringLiteral("missing@0")
                                            : context.container().read(snapshotStoreProvider)->put(document);
    // "tappable" passes an action that does nothing, which still differs from the empty TapAction:
    // the thumbnail has an action to offer, but a tap changes nothing in the picture.
    auto* thumb = new PageThumbnail(context.container(), key, page, width, flag(spec, "tappable") ? [] {} : PageThumbnail::TapAction{});
    // Settling has to wait until the widget is shown, as it needs laid-out heights to tell which
    // thumbnails count.
    context.afterShow([thumb] { settleThumbnails(thumb); });
    return thumb;
});

// Takes a document id where PageThumbnail takes a snapshot key, so nothing is put in the store
// here. "documentId" wins over "document" and is passed on unchecked, while the index is clamped.
const Registrar livePageThumbnail("LivePageThumbnail", [](const Json& spec, GalleryContext& context) -> QWidget* {
    const QStringList& ids = context.workspace().documents;
    const QString id = spec.contains("documentId") ? str(spec, "documentId")
                                                   : ids.value(std::clamp(integer(spec, "document", 0), 0, int(ids.size()) - 1));
    auto* thumb = new LivePageThumbnail(context.container(), id, integer(spec, "page", 1), integer(spec, "thumbWidth", 124));
    context.afterShow([thumb] { settleThumbnails(thumb); });
    return thumb;
});

// A card of the registry: "type" and "props"; "$doc0"… in a text prop name
// the sample documents, "$version0"… a recorded version of one.
const Registrar pageCard("PageCard", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& container = context.container();
    const QStringList& ids = context.workspace().documents;
    // Works on a copy, so the placeholders are replaced without touching the spec. Props that are
    // not an object count as empty.
    Json props = spec.contains("props") && spec["props"].is_object() ? spec["props"] : Json::object();
    // Only top-level string values are replaced; nested objects and lists pass through as they
    // are.
    for (auto& [key, value] : props.items()) {
        if (!value.is_string())
            continue;
        const QString text = QString::fromStdString(value.get<std::string>());
        // The digits after the prefix are the index: "$doc1" becomes the second document's id.
        // Without a readable number toInt gives 0, the first document; an index past the end gives
        // an empty id.
        if (text.startsWith(u"$doc"))
            value = ids.value(text.mid(4).toInt()).toStdString();
        else if (text.startsWith(u"$version"))
            value = container.read(snapshotStoreProvider)
                        ->put(container.read(workspaceProvider)->documents().value(ids.value(text.mid(8).toInt())))
                        .toStdString();
    }
    auto* host = new QWidget;
    // The scope goes on the host before the card is built and added beneath it, with the same
    // container that CardContext carries.
    CardScope::install(host, container);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    ComponentCard* card = buildComponent(CardContext{.container = &container, .l10n = context.l10nPtr()},
                                         str(spec, "type"), props);
    // With no card built, the host stays empty and the picture is still made, whereas LegalCard
    // throws.
    if (card)
        column->addWidget(card);
    context.afterShow([host] { settleThumbnails(host); });
    return host;
});

} // namespace
} // namespace quillory::gallery
