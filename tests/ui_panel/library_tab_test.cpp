/*
 * Checks how LibraryTab groups documents around the active thread's project and what its tiles do.
 * open() starts the container from the sample workspace, or from one the test has altered, and
 * shows the tab. The tests then select threads or use tiles, and read the tab and the workspace
 * state straight away, without running the event loop in between. The tab therefore has to follow
 * each of these workspace changes synchronously.
 */
#include "ui/panel/library_tab.h"

#include "features/document/data/doc_templates.h"
#include "ui/common/live_page_thumbnail.h"
#include "panel_fixture.h"

#include <QAbstractButton>
#include <QTest>

namespace quillory::testing {
namespace {

class Library : public PanelFixture {
protected:
    // A null `initial` makes begin() take panelSample(). An altered sample must be passed in here,
    // since the container is started from it.
    void open(StoredWorkspacePtr initial = {})
    {
        begin({}, initial);
        tab = showView(new LibraryTab(*container), QSize(480, 900));
    }
    WorkspaceStatePtr state() { return container->read(workspaceProvider); }

    LibraryTab* tab = nullptr;
};

TEST_F(Library, SectionsByTheActiveThreadsProject)
{
    open();
    // Thread ta in "Studio" (a, b); c belongs to "Cause".
    EXPECT_EQ(tab->headings(), (QStringList{QStringLiteral("Studio"), QStringLiteral("Altri progetti"), QStringLiteral("Modelli")}));
    EXPECT_EQ(tab->projectDocuments(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(tab->otherDocuments(), QStringList{QStringLiteral("c")});
    EXPECT_EQ(tab->templateTiles().size(), qsizetype(docTemplates().size()));

    // Only the bound document's tile is framed, and the frame follows the thread.
    EXPECT_TRUE(tab->tile(QStringLiteral("a"))->isActive());
    EXPECT_FALSE(tab->tile(QStringLiteral("b"))->isActive());
    const QSize size = tab->tile(QStringLiteral("a"))->sizeHint();
    EXPECT_EQ(tab->tile(QStringLiteral("b"))->sizeHint(), size) << "the frame takes no room of its own";
    workspace().selectThread(QStringLiteral("tb"));
    EXPECT_FALSE(tab->tile(QStringLiteral("a"))->isActive());
    EXPECT_TRUE(tab->tile(QStringLiteral("b"))->isActive());

    // tn, in "Cause", has no bound document: c is its project's, nothing framed.
    workspace().selectThread(QStringLiteral("tn"));
    // The first heading carries the name of the active thread's project, so moving from Studio to
    // Cause swaps the groups: c becomes the project's, a and b the others.
    EXPECT_EQ(tab->headings().first(), QStringLiteral("Cause"));
    EXPECT_EQ(tab->projectDocuments(), QStringList{QStringLiteral("c")});
    EXPECT_EQ(tab->otherDocuments(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    for (const char* id : {"a", "b", "c"})
        EXPECT_FALSE(tab->tile(QString::fromLatin1(id))->isActive()) << id;

    // No active thread: no project section, every document under the others.
    workspace().selectThread(std::nullopt);
    EXPECT_EQ(tab->headings(), (QStringList{QStringLiteral("Altri progetti"), QStringLiteral("Modelli")}));
    EXPECT_EQ(tab->otherDocuments(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(Library, AProjectWithoutDocumentsAndNoOthers)
{
    auto initial = panelSample();
    // c is the only document outside Studio, so without it the group of other projects is empty
    // and its heading must go too.
    initial->documents.removeIf([](const auto& entry) { return entry.first == u"c"; });
    open(initial);
    EXPECT_EQ(tab->headings(), (QStringList{QStringLiteral("Studio"), QStringLiteral("Modelli")}))
        << "every document is the project's: no other projects";

    workspace().selectThread(QStringLiteral("tn"));
    // Cause now has no document: its section shows the empty note, while a and b still appear
    // under the other projects.
    EXPECT_TRUE(tab->showsNoDocuments());
    EXPECT_TRUE(tab->projectDocuments().isEmpty());
    EXPECT_EQ(tab->otherDocuments(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(Library, TileTextsAndMenuActions)
{
    auto initial = panelSample();
    // One page for b gives the singular "1 pagina", next to the plural of a with its ten pages.
    initial->documents[1].second = makeDocument(QStringLiteral("b"), QStringLiteral("p1"), 1);
    open(initial);
    LibraryDocTile* a = tab->tile(QStringLiteral("a"));
    EXPECT_EQ(a->titleText(), state()->documents().value(QStringLiteral("a"))->metadata().title());
    EXPECT_TRUE(a->detailText().startsWith(QStringLiteral("10 pagine · "))) << a->detailText().toStdString();
    EXPECT_TRUE(tab->tile(QStringLiteral("b"))->detailText().startsWith(QStringLiteral("1 pagina · ")));
    EXPECT_EQ(a->thumbnail()->width(), LibraryDocTile::thumbnailWidth);
    // The cast gives null for a thumbnail of another class, so the assertion also guards the calls
    // below it.
    auto* live = qobject_cast<LivePageThumbnail*>(a->thumbnail());
    ASSERT_TRUE(live) << "the document's live first page";
    EXPECT_EQ(live->documentId(), QStringLiteral("a"));
    EXPECT_EQ(live->page(), 1);
    EXPECT_EQ(tab->tile(QStringLiteral("b"))->height(), a->height()) << "one height whatever the title";

    EXPECT_EQ(a->menuLabels(), (QStringList{QStringLiteral("Apri l'anteprima"), QStringLiteral("Esporta PDF"),
                                            QStringLiteral("Duplica"), QString(), QStringLiteral("Elimina")}));

    // Open preview: the document's preview tab in the active thread.
    tab->tile(QStringLiteral("c"))->chooseMenu(QStringLiteral("Apri l'anteprima"));
    // c belongs to Cause, yet its preview opens in the active thread ta, which is in Studio.
    EXPECT_EQ(state()->activeThread()->activeTab(), PanelTab::preview(QStringLiteral("c")));

    // A click on the thumbnail does the same.
    QTest::mouseClick(tab->tile(QStringLiteral("b"))->thumbnail(), Qt::LeftButton);
    EXPECT_EQ(state()->activeThread()->activeTab(), PanelTab::preview(QStringLiteral("b")));

    // Duplicate adds the copy to the same project's grid at once.
    const int before = int(tab->projectDocuments().size());
    tab->tile(QStringLiteral("a"))->chooseMenu(QStringLiteral("Duplica"));
    EXPECT_EQ(tab->projectDocuments().size(), before + 1);

    // Open preview without an active thread does nothing.
    workspace().selectThread(std::nullopt);
    // The tile of a still exists without an active thread, under the other projects, so its menu
    // can be used and must not make a thread active.
    tab->tile(QStringLiteral("a"))->chooseMenu(QStringLiteral("Apri l'anteprima"));
    EXPECT_FALSE(state()->activeThread());
}

TEST_F(Library, ATemplateMakesADocument)
{
    open();
    const qsizetype before = state()->documents().size();
    // The cast is unchecked, so template tiles have to stay QAbstractButton objects. click() emits
    // its signal before it returns, which is why the counts can be read at once.
    static_cast<QAbstractButton*>(tab->templateTiles().first())->click();
    EXPECT_EQ(state()->documents().size(), before + 1);
    // The new document joins Studio, the project of the active thread ta: a and b make two, the
    // new one three.
    EXPECT_EQ(tab->projectDocuments().size(), 3);
}

} // namespace
} // namespace quillory::testing
