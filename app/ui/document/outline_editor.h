#pragma once

// The hand editor of the active document: a details card, one card per page
// with its block rows and an "Add page" button, in a scrolling column at
// most 760 wide. It holds no document state: every control sends its
// operations through DocumentEdit and the editor rebuilds from the new
// document.
//
// A long document is shown lazily, as the transcript is: cards are built
// only for the pages on screen and a margin above and below, the other
// pages stand by their height alone (measured once built, estimated
// before). Cards are keyed by document and page id, so a card and the
// typing in its fields stay with their page when pages move; a card that
// holds the focus or typing not yet committed stays built off screen.
//
// A card costs some milliseconds to build, so a frame of scrolling builds
// none: the margin is built ahead, one card per turn of the event loop while
// it is idle, and a page that comes into view before its card is ready
// (a jump of a screen or more) shows the outline of a card until it is.

#include "core/state/provider_container.h"
#include "features/document/model/quill_document.h"
#include "ui/common/binding.h"
#include "ui/common/lazy_column.h"
#include "ui/common/lazy_scroll_area.h"

#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QPushButton;

namespace quillory {

class DetailsCard;
class PageCard;

class OutlineEditor : public LazyScrollArea {
    Q_OBJECT
public:
    static constexpr int margin = 24;
    static constexpr int maxContentWidth = 760;
    static constexpr int cardGap = 16;
    static constexpr int endGap = 48;
    // Cards are built this far beyond the viewport's edges, above and below.
    static constexpr int buildMargin = 600;

    explicit OutlineEditor(ProviderContainer& container, QWidget* parent = nullptr);
    ~OutlineEditor() override;

    DetailsCard* detailsCard() const { return details_; }
    // The page cards built now, in page order.
    std::vector<PageCard*> pageCards() const;
    // The card of a page when it is built.
    PageCard* pageCardFor(const QString& pageId) const;
    int pageCount() const { return column_.rowCount(); }
    // The page at this height of the viewport (0: its top), or -1.
    int rowAtScroll(int y = 0) const { return column_.rowAtY(scrollY() + y); }
    // Scrolls the page's card into view (building it) and gives it.
    PageCard* revealPage(int index);
    // Scrolls a widget of a built card into view.
    void ensureVisible(const QWidget* widget, int yMargin = 50);
    QPushButton* addPageButton() const { return addPage_; }

    // The column's width for the viewport's width.
    int columnWidth() const;
    int contentHeight() const;
    int scrollY() const;
    // Page heights measured at the current width.
    int measuredPages() const;
    // Builds and lays out now every card the window wants, without waiting
    // for the turns of the event loop that would build them one by one.
    void flushLayout();
    // Cards the window wants that are not built yet.
    bool buildsPending() const { return buildTimer_.isActive(); }

protected:
    void relayout() override { layoutNow(); }
    void userScrolled(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What stays still while heights change: a page's top (or, with no
    // key, the top of the column) and how far below it the view starts.
    using Anchor = LazyColumn::Anchor;

    // Which cards a layout pass builds: every one on screen (a new
    // document, a new size, a jump asked for), none (a scroll: the frame
    // moves what is built and outlines what is not), one (a turn of the
    // idle loop: on screen first, then the nearest), or every one the
    // window wants.
    enum class Builds { onScreen, none, one, window };

    void showDocument(const DocumentPtr& document);
    void scheduleLayout();
    void layoutNow(Builds builds = Builds::onScreen);
    void setDetailsHeight(int height);
    Anchor anchorAt(int scroll) const;
    int scrollFor(const Anchor& anchor) const;
    int estimate(const DocPage& page, int width) const;
    PageCard* ensureCard(int row);
    PageCard* cardAt(int row) const;
    int measure(QWidget* card, int width) const;
    // Builds what the budget allows of a page's card and measures it.
    void buildAndMeasure(int row, bool shown, bool onScreenOnly, int& budget);
    // The cards that wait to go: those out of the rows from..to, but not
    // one that holds typing.
    QStringList leaving(int from, int to) const;
    // Whether the cards of the rows from..to are all built.
    bool builtAll(int from, int to) const;
    // An idle turn's taking down of one card that waits to go: gives
    // whether it took one (and so builds nothing else).
    bool dropOneLeaving(const LazyColumn::Window& window);
    void placeCards(int scroll, int width);
    bool holdsEditing(const PageCard* card) const;
    void dropCard(const QString& key, bool now = false);

    ProviderContainer& container_;
    DetailsCard* details_ = nullptr;
    QString detailsDocument_;
    int detailsHeight_ = 0;
    QPushButton* addPage_;
    QString documentId_;
    // The pages below the details card, each room a gap and a card, keyed
    // by page id; pages_ holds each row's page.
    LazyColumn column_;
    std::vector<PagePtr> pages_;
    std::optional<Anchor> anchor_;
    QTimer layoutTimer_;
    QTimer buildTimer_;
    int laidWidth_ = -1;
    bool laying_ = false;
    Binding<DocumentPtr> document_;
};

} // namespace quillory
