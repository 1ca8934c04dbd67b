/*
 * Shows a preview tab on a provider container and compares its toolbar, status bar, title area and
 * main view with the state behind them. Most tests call open(), which starts the container and
 * then builds the tab on it; the layout test does both steps itself, once for each language.
 * Changes go in through the workspace, the viewer, key presses or button clicks, and the results
 * are read back from the widgets, the document or the undo history. Expected texts are Italian
 * except where a test asks for the English localizations.
 */
#include "ui/panel/preview_tab.h"

#include "features/document/model/doc_block.h"
#include "features/document/model/new_id.h"
#include "features/workspace/ui_notifier.h"
#include "l10n/l10n_provider.h"
#include "panel_fixture.h"
#include "ui/common/cross_fade_stack.h"
#include "ui/common/elided_label.h"
#include "ui/common/panel_toolbar.h"
#include "ui/common/toolbar_button.h"
#include "ui/document/block_row.h"
#include "ui/document/outline_editor.h"
#include "ui/document/page_card.h"
#include "ui/pdf/pdf_page_view.h"
#include "ui/pdf/pdf_preview.h"
#include "ui/document/synced_text_field.h"
#include "ui/document/text_block_editor.h"
#include "ui_common/fit_checks.h"

#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace quillory::testing {
namespace {

class PreviewTabView : public PanelFixture {
protected:
    // begin() has to come first, because the tab's constructor takes the container it sets up. An
    // empty initial pointer leaves the choice of starting workspace to the base fixture.
    void open(StoredWorkspacePtr initial = {}, QSize size = QSize(600, 800))
    {
        begin({}, initial);
        tab = showView(new PreviewTab(*container), size);
    }
    // Gives null while the main view shows something other than a PdfPreview, as in edit mode, so
    // callers test it before they go on to the page view.
    PdfPreview* pdf() const { return qobject_cast<PdfPreview*>(tab->mainView()->current()); }

    // Null until open(), or a test's own showView() call, has set it.
    PreviewTab* tab = nullptr;
};

TEST_F(PreviewTabView, WithoutAnActiveDocumentOnlyDocumentNotFound)
{
    open();
    // The thread is switched after the tab is already up, so the check covers a live tab losing
    // its document. The toolbar and the status bar are then expected to be null, not merely
    // hidden.
    workspace().selectThread(QStringLiteral("tn"));
    ASSERT_TRUE(tab->emptyState());
    EXPECT_TRUE(tab->emptyState()->isVisible());
    EXPECT_FALSE(tab->toolbar());
    EXPECT_FALSE(tab->statusBar());
}

TEST_F(PreviewTabView, StatusBarTexts)
{
    // Set before open() so that the first render cannot finish, which keeps the status bar in its
    // updating state for the checks below.
    holdRenders = true;
    open();
    // Before the viewer loaded: page 1 of the document's own count.
    EXPECT_EQ(tab->pageText(), QStringLiteral("Pagina 1 di 10"));
    EXPECT_EQ(tab->zoomText(), QStringLiteral("100%"));
    EXPECT_EQ(tab->renderText(), QStringLiteral("Aggiornamento…"));
    viewer().setZoom(1.25);
    EXPECT_EQ(tab->zoomText(), QStringLiteral("125%"));
    viewer().goTo(3);

    releaseRenders();
    // The viewer and its page view may each still be missing while this polls, so every pointer is
    // tested before the next one is followed.
    ASSERT_TRUE(waitUntil([&] { return pdf() && pdf()->pageView() && pdf()->pageView()->isSettled(); }));
    // Just the prefix is compared; what follows the dot is left open.
    EXPECT_TRUE(tab->renderText().startsWith(QStringLiteral("Aggiornato · "))) << tab->renderText().toStdString();

    // Words: the sum over the document's pages, with the locale's plural forms.
    auto words = [&] {
        long long n = 0;
        // The active document is read anew on each call, so the same lambda gives the count before
        // and after the insertion.
        for (const auto& page : container->read(workspaceProvider)->activeDocument()->pages())
            n += page->wordCount();
        return n;
    };
    const long long before = words();
    EXPECT_EQ(tab->wordsText(), italian()->previewWordCount(before));
    // "Uno due" holds two words, so the sum must rise by exactly 2. The total is then at least 2,
    // which is why the plural "parole" can be written out in the expected text.
    workspace().apply({InsertBlock{.pageIndex = 0, .block = std::make_shared<ParagraphBlock>(newId(), QStringLiteral("Uno due"))}});
    EXPECT_EQ(words(), before + 2);
    EXPECT_EQ(tab->wordsText(), QString::number(before + 2) + QStringLiteral(" parole"));
    // One takes the singular and zero the plural in both languages. These edge forms are asked of
    // the localizations directly, with no need for a document of that length.
    EXPECT_EQ(italian()->previewWordCount(1), QStringLiteral("1 parola"));
    EXPECT_EQ(italian()->previewWordCount(0), QStringLiteral("0 parole"));
    EXPECT_EQ(english()->previewWordCount(1), QStringLiteral("1 word"));
    EXPECT_EQ(english()->previewWordCount(0), QStringLiteral("0 words"));
}

TEST_F(PreviewTabView, UndoAndRedoFollowTheHistory)
{
    open();
    EXPECT_FALSE(tab->undoButton()->isEnabled());
    EXPECT_FALSE(tab->redoButton()->isEnabled());
    // With nothing to undo, the tooltip is the plain command name with its keys; once a step
    // exists it names that step, as checked after the edit.
    EXPECT_EQ(tab->undoButton()->toolTip(),
              ToolbarButton::tooltipFor(AppShortcut(AppShortcut::undo).label(*italian()), AppShortcut::undo));

    workspace().apply({UpdateMetadata{.title = QStringLiteral("Nuovo titolo")}});
    ASSERT_TRUE(tab->undoButton()->isEnabled());
    // Taken from the history instead of being written out, so the test holds whatever wording the
    // step is given. The same label must appear on undo now and on redo after the click, since one
    // step moves from one side to the other.
    const QString label = container->read(workspaceProvider)->historyOf(QStringLiteral("a"))->lastUndo()->label;
    EXPECT_EQ(tab->undoButton()->props().tooltip, QStringLiteral("Annulla: ") + label);
    EXPECT_EQ(tab->title()->text(), QStringLiteral("Nuovo titolo"));

    QTest::mouseClick(tab->undoButton(), Qt::LeftButton);
    EXPECT_FALSE(tab->undoButton()->isEnabled());
    ASSERT_TRUE(tab->redoButton()->isEnabled());
    EXPECT_EQ(tab->redoButton()->props().tooltip, QStringLiteral("Ripeti: ") + label);
}

// Undo from the toolbar while a field of the editor still holds a burst of
// typing: the burst becomes a step of its own and is what goes; redo brings
// it back, and the field shows each, so that the next keystroke builds on
// what the document holds.
TEST_F(PreviewTabView, ToolbarUndoWithTypingPendingUndoesThatTyping)
{
    open();
    tab->modeButton(EditorMode::edit)->click();
    auto* editor = qobject_cast<OutlineEditor*>(tab->mainView()->current());
    ASSERT_NE(editor, nullptr);
    // Lets queued events run before the editor's page cards and rows are reached.
    QCoreApplication::processEvents();
    // The static_cast is unchecked: it relies on the second block of the first page being one that
    // a TextBlockEditor edits. Sample data with another kind of block there would make the cast
    // invalid.
    SyncedTextField* field = static_cast<TextBlockEditor*>(editor->pageCards().at(0)->rows().at(1)->editor())->first();
    const QString blockId = doc("a")->pages().at(0)->blocks().at(1)->id();
    // This lambda and the next go back to the state on every call, so each check sees the document
    // and the history as the latest step left them.
    auto text = [&] { return doc("a")->pages().at(0)->blocks().at(1)->plainText(); };
    auto history = [&] { return state()->historyOf(QStringLiteral("a")); };
    const QString before = text();
    field->input()->setFocus();
    // With the cursor at the end the typed characters are appended, so each expected text is the
    // old one plus a suffix.
    field->textEdit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field->input(), QStringLiteral(" uno"));
    // Moving the test scheduler on by the commit delay commits the first burst without real
    // waiting. The second burst gets no such advance and so is still pending when undo is clicked.
    scheduler.advance(SyncedTextField::commitDelayMs);
    ASSERT_EQ(text(), before + QStringLiteral(" uno"));
    QTest::keyClicks(field->input(), QStringLiteral(" due"));
    ASSERT_TRUE(field->hasPendingCommit());

    // At the click the document holds " uno" and the field " uno due". The pending " due" is
    // committed as a second step and that step is undone, which leaves one step to undo and one to
    // redo.
    QTest::mouseClick(tab->undoButton(), Qt::LeftButton);
    // The click on the toolbar must not take the focus from the field being typed in.
    EXPECT_TRUE(field->input()->hasFocus());
    EXPECT_EQ(text(), before + QStringLiteral(" uno"));
    EXPECT_EQ(field->text(), before + QStringLiteral(" uno"));
    EXPECT_FALSE(field->hasPendingCommit());
    EXPECT_EQ(history()->undoCount(), 1);
    ASSERT_TRUE(tab->redoButton()->isEnabled());

    QTest::mouseClick(tab->redoButton(), Qt::LeftButton);
    EXPECT_EQ(text(), before + QStringLiteral(" uno due"));
    EXPECT_EQ(field->text(), before + QStringLiteral(" uno due"));
    // After the redo two steps are in the history, and this keystroke, once committed, makes the
    // third.
    QTest::keyClicks(field->input(), QStringLiteral("!"));
    scheduler.advance(SyncedTextField::commitDelayMs);
    EXPECT_EQ(text(), before + QStringLiteral(" uno due!"));
    EXPECT_EQ(history()->undoCount(), 3);

    // Undone twice, the field shows the text from before the first burst.
    QTest::mouseClick(tab->undoButton(), Qt::LeftButton);
    // Of the three steps, the first click takes back "!" and this one " due", so the text ends on
    // the first burst, " uno", with one step still in place.
    QTest::mouseClick(tab->undoButton(), Qt::LeftButton);
    EXPECT_EQ(text(), before + QStringLiteral(" uno"));
    EXPECT_EQ(field->text(), text());
    // The block keeps its id and its index 1 through all the commits, undos and redos.
    EXPECT_EQ(doc("a")->findBlock(blockId)->block, 1u);
}

TEST_F(PreviewTabView, ModeSwitchReplacesTheMainViewAndKeepsTheRest)
{
    open();
    EXPECT_TRUE(tab->modeButton(EditorMode::preview)->isChecked());
    EXPECT_FALSE(tab->modeButton(EditorMode::edit)->isChecked());
    EXPECT_EQ(tab->mainView()->current()->objectName(), QStringLiteral("preview"));
    EXPECT_EQ(tab->modeButton(EditorMode::edit)->toolTip(),
              PreviewTab::withKeys(AppShortcut(AppShortcut::edit).label(*italian()), AppShortcut::edit));
    // The pointers are kept so that identity can be compared after the switch: a toolbar or strip
    // that was rebuilt would fail even if it looked the same.
    QWidget* toolbar = tab->toolbar();
    QWidget* strip = tab->reviewStrip();

    tab->modeButton(EditorMode::edit)->click();
    EXPECT_EQ(container->read(uiProvider)->editorMode(), EditorMode::edit);
    EXPECT_EQ(tab->mainView()->current()->objectName(), QStringLiteral("edit"));
    EXPECT_EQ(tab->mainView()->fadeDuration(), PreviewTab::fadeMs);
    // Read straight after the click, with no events processed in between, while the fade is still
    // under way.
    EXPECT_TRUE(tab->mainView()->isFading());
    EXPECT_TRUE(tab->modeButton(EditorMode::edit)->isChecked());
    EXPECT_FALSE(tab->modeButton(EditorMode::preview)->isChecked());
    EXPECT_EQ(tab->toolbar(), toolbar);
    EXPECT_EQ(tab->reviewStrip(), strip);

    // The selected segment stays selected when clicked again.
    tab->modeButton(EditorMode::edit)->click();
    // A checkable button on its own turns off at a second click, so the pair of segments has to
    // hold the selection.
    EXPECT_TRUE(tab->modeButton(EditorMode::edit)->isChecked());
}

TEST_F(PreviewTabView, TheTitleAreaDropsThePillWhenNarrow)
{
    open({}, QSize(600, 800));
    EXPECT_TRUE(tab->statusPill()->isVisible());
    EXPECT_EQ(tab->exportButton()->toolTip(), PreviewTab::withKeys(QStringLiteral("Esporta PDF"), AppShortcut::export_));
    window->resize(300, 800);
    tab->resize(300, 800);
    QCoreApplication::processEvents();
    // Confirms the premise first: if the title area were still wide enough for the pill, finding
    // it hidden would say nothing about the width rule.
    ASSERT_LT(tab->statusPill()->parentWidget()->width(), PreviewTab::pillMinTitleArea);
    EXPECT_FALSE(tab->statusPill()->isVisible());
}

TEST_F(PreviewTabView, FromTheNarrowestPanelUpEveryControlKeepsItsSizeAndLabelAndOnlyTheTitleAndTheRenderStatusGiveWay)
{
    struct Case {
        const char* locale;
        std::shared_ptr<const AppLocalizations> l10n;
        QStringList labels; // the mode segments and export
    };
    const Case cases[] = {
        {"it", italian(), {QStringLiteral("Anteprima"), QStringLiteral("Modifica"), QStringLiteral("Esporta")}},
        {"en", english(), {QStringLiteral("Preview"), QStringLiteral("Edit"), QStringLiteral("Export")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The window goes before the container, because the tab inside it was built on that
        // container and must not outlive it.
        window.reset();
        container.reset();
        // The language is overridden as the container starts, so the tab is built with its labels
        // in that language from the beginning.
        begin({l10nProvider.overrideWithValue(c.l10n)});
        // A title longer than any panel, to see it give way.
        workspace().apply({UpdateMetadata{.title = QStringLiteral("Parere <b>pro veritate</b> sul contratto di "
                                                                  "fornitura e sulle clausole penali")}});
        tab = showView(new PreviewTab(*container), QSize(900, 700));
        auto* title = tab->findChild<ElidedLabel*>(QStringLiteral("previewTitle"));
        auto* toolbar = qobject_cast<PanelToolbar*>(tab->toolbar());
        ASSERT_TRUE(title && toolbar);
        QPushButton* labelled[] = {tab->modeButton(EditorMode::preview), tab->modeButton(EditorMode::edit),
                                   tab->exportButton()};
        // The narrowest panel, wider ones, and back: each width as a fresh one.
        for (const int width : {360, 420, 560, 900, 360, 1200}) {
            // The width 360 comes up twice, the second time after 900, and 1200 follows it. A
            // layout that kept something from the previous width would fail on the way down or on
            // the way up.
            SCOPED_TRACE(width);
            window->resize(width, 700);
            tab->resize(width, 700);
            settleLayouts();
            EXPECT_EQ(squeezed(tab->toolbar()), QStringList());
            EXPECT_EQ(squeezed(tab->statusBar()), QStringList());
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(wholeWithItsLabel(labelled[i], c.labels[i]));
            for (QWidget* button : {static_cast<QWidget*>(tab->undoButton()), static_cast<QWidget*>(tab->redoButton())})
                EXPECT_EQ(button->size(), button->sizeHint()) << button->objectName().toStdString();
            // Where one row cannot hold the controls and the title's least
            // width, undo, redo and export take a second row; never below 560.
            const bool wraps = width < toolbar->oneRowWidth();
            // The limit comes from the toolbar's own oneRowWidth(), so the exact point where it
            // wraps may differ between the languages.
            EXPECT_EQ(toolbar->isWrapped(), wraps);
            EXPECT_EQ(toolbar->height(), wraps ? toolbar->wrappedHeight() : PanelToolbar::barHeight);
            // From 560 px the bar must be on one row and at 360 it must wrap. At 420 the last
            // condition is true either way, so both layouts are accepted there.
            EXPECT_TRUE(width >= 560 ? !wraps : width > 360 || wraps) << "one row from 560 px, two at 360";
            if (wraps) {
                EXPECT_GT(tab->undoButton()->y(), labelled[1]->geometry().bottom()) << "undo starts the second row";
            }
            EXPECT_EQ(misplacedInToolbar(toolbar, tab->mainView()), QStringList());
            if (tab->reviewStrip()->isVisible()) {
                EXPECT_EQ(misplacedInToolbar(toolbar, tab->reviewStrip()), QStringList());
            }
            // The button's right edge is mapped into the toolbar's coordinates, so the check works
            // on either row. At a width of 360 it must lie at 348.
            EXPECT_EQ(tab->exportButton()->mapTo(toolbar, QPoint(tab->exportButton()->width(), 0)).x(), width - 12)
                << "export ends its row at the bar's margin";
            // A title that is cut must be readable in full in its tooltip. The check after this
            // one demands a cut at 360, 420 and 560 and accepts either result at 900.
            EXPECT_TRUE(wholeOrInItsTooltip(title));
            // Cut up to 560 px, whole at 1200 (at 900 it depends on the labels' language).
            EXPECT_TRUE(width >= 1200 ? !title->isElided() : width > 560 || title->isElided());
            EXPECT_GE(title->parentWidget()->width(), 96) << "the title area keeps its least width";
            // Page, words and zoom have to stay whole at every width; the render status is the one
            // status text that may be cut, and then its tooltip has to carry it.
            for (const char* name : {"previewPage", "previewWords", "previewZoom"})
                EXPECT_FALSE(tab->statusBar()->findChild<ElidedLabel*>(QString::fromLatin1(name))->isElided()) << name;
            EXPECT_TRUE(
                wholeOrInItsTooltip(tab->statusBar()->findChild<ElidedLabel*>(QStringLiteral("previewRenderStatus"))));
        }
    }
}

} // namespace
} // namespace quillory::testing
