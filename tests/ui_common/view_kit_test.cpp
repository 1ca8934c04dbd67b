/*
 * Exercises the building blocks of the views: bindings from state to widgets, lists of rows
 * matched by key, a wrapping layout, eliding labels, a page stack that cross-fades, and callbacks
 * that follow the theme. A small board model feeds the binding tests through a provider, and its
 * cards feed the keyed list. Model objects are immutable and get replaced as a whole, so object
 * identity tells whether anything can have changed, and the tests count runs to see that unchanged
 * parts stay alone. The widget tests use real fonts and sizes, and those that need focus or fading
 * wait for an exposed window.
 */
#include "ui/common/view_kit.h"

#include "core/state/state.h"
#include "ui/common/plain_text.h"
#include "ui_common_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::UiTest;

// A small model: a board with a title and a list of cards by id.
struct Card {
    // The key of a row in KeyedListTest: two cards with one id stand for the same row, even when
    // they are different objects.
    QString id;
    QString text;
};
using CardPtr = Ptr<Card>;

// Held through pointers to const, so a change means building another Board; the old one stays as
// it was for whoever still holds it.
struct Board {
    QString title;
    int count = 0;
    QList<CardPtr> cards;
};
using BoardPtr = Ptr<Board>;

class BoardNotifier : public Notifier<BoardPtr> {
public:
    BoardPtr build(Ref&) override { return std::make_shared<const Board>(Board{QStringLiteral("Pratiche"), 0, {}}); }
    void replace(Board next) { setState(std::make_shared<const Board>(std::move(next))); }
    void touch() { setState(std::make_shared<const Board>(*state())); } // another object, same content
};
// Shared by the tests, but each test watches it through its own ProviderContainer and so starts
// again from the title and count given by build.
const NotifierProvider<BoardNotifier> boardProvider;

// Each call makes a new object, so two cards with equal arguments are equal in content but not in
// identity. The tests rely on this to present an item as replaced.
CardPtr card(const char* id, const char* text)
{
    return std::make_shared<const Card>(Card{QString::fromLatin1(id), QString::fromUtf8(text)});
}

// A view of the kit's pattern: one binding, a title and a count label that
// each run only when their projection changes.
class BoardView : public QWidget {
public:
    explicit BoardView(ProviderContainer& container)
    {
        auto* column = new QVBoxLayout(this);
        title = new ElidedLabel;
        count = new ElidedLabel;
        column->addWidget(title);
        column->addWidget(count);
        // Both projections are bound before there is a value, so nothing runs yet. The watch at
        // the end brings the first value and runs each of them once; that is why the counters
        // stand at 1 after construction.
        board_.bind([](const BoardPtr& b) { return b->title; },
                    [this](const QString& t) {
                        title->setText(t);
                        ++titleRuns;
                    });
        board_.bind([](const BoardPtr& b) { return b->count; },
                    [this](int n) {
                        count->setText(QString::number(n));
                        ++countRuns;
                    });
        board_.watch(container, boardProvider);
    }
    ElidedLabel* title;
    ElidedLabel* count;
    int titleRuns = 0;
    int countRuns = 0;
    // The callbacks capture this view and write to its labels. As a member, the binding is
    // destroyed before the QWidget base deletes the child labels, so no update can reach a label
    // that is gone.
    Binding<BoardPtr> board_;
};

TEST(Binding, FirstPaintAndUpdatesRunThroughTheProjectionsAndOnlyChangedOnesApply)
{
    ProviderContainer container;
    BoardView view(container);
    // First paint: every child once.
    EXPECT_EQ(view.title->text(), "Pratiche");
    EXPECT_EQ(view.count->text(), "0");
    EXPECT_EQ(view.titleRuns, 1);
    EXPECT_EQ(view.countRuns, 1);

    auto& board = *container.notifier(boardProvider);
    board.replace({QStringLiteral("Pratiche"), 3, {}});
    EXPECT_EQ(view.count->text(), "3");
    EXPECT_EQ(view.countRuns, 2);
    EXPECT_EQ(view.titleRuns, 1) << "the title's projection did not change";

    board.touch(); // another object with the same projections
    EXPECT_EQ(view.titleRuns, 1);
    EXPECT_EQ(view.countRuns, 2);

    // Now the other projection changes: the count stays 3, so only the title is applied again.
    board.replace({QStringLiteral("Cause"), 3, {}});
    EXPECT_EQ(view.title->text(), "Cause");
    EXPECT_EQ(view.titleRuns, 2);
    EXPECT_EQ(view.countRuns, 2);
}

TEST(Binding, TheSameObjectChangesNothingAndRefreshReappliesEverything)
{
    // Used without a container: set hands over the values directly, where a view would get them
    // from watch.
    Binding<BoardPtr> binding;
    int projections = 0;
    int applies = 0;
    // Projections and applies are counted apart, because an unchanged apply count alone could also
    // mean that the projection ran and gave an equal result.
    binding.bind(
        [&](const BoardPtr& b) {
            ++projections;
            return b->count;
        },
        [&](int) { ++applies; });
    auto value = std::make_shared<const Board>(Board{QStringLiteral("x"), 1, {}});
    binding.set(value);
    binding.set(value); // identity first: not even projected again
    EXPECT_EQ(projections, 1);
    EXPECT_EQ(applies, 1);
    // The value is still the same object, so set would do nothing with it; refresh applies it all
    // the same.
    binding.refresh();
    EXPECT_EQ(applies, 2);
    // A child bound after the first value shows it at once.
    int late = 0;
    binding.bind([](const BoardPtr& b) { return b->title; }, [&](const QString&) { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(Binding, EndsWithItsViewAndAfterStop)
{
    ProviderContainer container;
    auto view = std::make_unique<BoardView>(container);
    // After stop the view keeps what it last showed, even though the state moves on.
    view->board_.stop();
    container.notifier(boardProvider)->replace({QStringLiteral("Nuovo"), 9, {}});
    EXPECT_EQ(view->title->text(), "Pratiche");
    view->board_.watch(container, boardProvider);
    // Watching again brings the current value at once, including the change made while the binding
    // was stopped.
    EXPECT_EQ(view->title->text(), "Nuovo");
    // The container outlives the view on purpose. A subscription left behind would run callbacks
    // that point into the destroyed view at the next replace.
    view.reset();
    // The subscription died with the view: changing the state reaches nobody.
    container.notifier(boardProvider)->replace({QStringLiteral("Dopo"), 1, {}});
    // There is no view left to look at, so getting this far without a crash is the result.
    SUCCEED();
}

// A card row: a field the user can type in.
class CardRow : public QLineEdit {
public:
    // Takes a card and hides QWidget::show for calls made through a CardRow. setText would move
    // the cursor to the end and drop the selection, even with an equal text, hence the comparison
    // before it.
    void show(const CardPtr& c)
    {
        ++updates;
        // Never fight the user's cursor: the text changes only when it differs.
        if (text() != c->text)
            setText(c->text);
    }
    int updates = 0;
};

using Cards = KeyedList<CardPtr, CardRow>;

// Puts a keyed list below a header in a shown window. The host owns the layout and the widgets in
// it, while the list only manages the rows after the header.
class KeyedListTest : public UiTest {
protected:
    void SetUp() override
    {
        // The theme and the fonts must be in place before any widget is built and measured.
        UiTest::SetUp();
        host = std::make_unique<QWidget>();
        layout = new QVBoxLayout(host.get());
        header = new ElidedLabel(QStringLiteral("Carte"));
        layout->addWidget(header);
        // The key decides which row belongs to which card. create returns an empty row and only
        // counts, so the text of a new row comes from update too. The last argument is the layout
        // index of the first row: 1, because the header holds index 0.
        list = std::make_unique<Cards>(layout,
                                       Cards::Hooks{
                                           .key = [](const CardPtr& c) { return c->id; },
                                           .create = [this](const CardPtr&) {
                                               ++created;
                                               return new CardRow;
                                           },
                                           .update = [](CardRow* row, const CardPtr& c) { row->show(c); },
                                       },
                                       1);
        host->resize(300, 400);
        host->show();
        // The focus test needs a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    // The texts of the rows in layout order, after the header.
    QStringList rowTexts() const
    {
        // Read from the layout rather than from the list, so that a row in the wrong place shows
        // up. Index 0 is the header.
        QStringList texts;
        for (int i = 1; i < layout->count(); ++i)
            if (auto* row = qobject_cast<QLineEdit*>(layout->itemAt(i)->widget()))
                texts << row->text();
        return texts;
    }

    // Declared before the list, so it is destroyed after it: the list goes while its layout and
    // rows still exist.
    std::unique_ptr<QWidget> host;
    QVBoxLayout* layout = nullptr;
    ElidedLabel* header = nullptr;
    std::unique_ptr<Cards> list;
    int created = 0;
};

TEST_F(KeyedListTest, ReusesReordersCreatesAndRemovesByKey)
{
    const auto a = card("a", "Atto"), b = card("b", "Bozza"), c = card("c", "Citazione");
    list->reconcile(QList<CardPtr>{a, b, c});
    EXPECT_EQ(rowTexts(), (QStringList{"Atto", "Bozza", "Citazione"}));
    EXPECT_EQ(created, 3);
    CardRow* rowB = list->widgetFor("b");
    CardRow* rowC = list->widgetFor("c");
    // The row of a will be deleted, so it is held by a QPointer, which turns null at that moment.
    // The rows of b and c live through the whole test and can be compared as plain pointers.
    QPointer<CardRow> rowA = list->widgetFor("a");

    struct Step {
        const char* name;
        QList<CardPtr> items;
        QStringList texts;
        KeyedListStats stats;
    };
    const auto b2 = card("b", "Bozza rivista"), d = card("d", "Delibera");
    // The steps build on each other: each starts from the rows the previous one left. A row counts
    // as either kept or updated, so replacing one of three cards gives one updated and two kept.
    // In the last step four items give three rows, because the second c adds none.
    const Step steps[] = {
        {"the same items", {a, b, c}, {"Atto", "Bozza", "Citazione"}, {.kept = 3}},
        {"reversed", {c, b, a}, {"Citazione", "Bozza", "Atto"}, {.moved = 2, .kept = 3}},
        {"one item replaced", {c, b2, a}, {"Citazione", "Bozza rivista", "Atto"}, {.updated = 1, .kept = 2}},
        {"one added in the middle", {c, d, b2, a}, {"Citazione", "Delibera", "Bozza rivista", "Atto"},
         {.created = 1, .moved = 3, .kept = 3}},
        {"one removed", {c, d, b2}, {"Citazione", "Delibera", "Bozza rivista"}, {.removed = 1, .kept = 3}},
        {"a repeated id shows once", {c, c, d, b2}, {"Citazione", "Delibera", "Bozza rivista"}, {.kept = 3}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        list->reconcile(step.items);
        EXPECT_EQ(rowTexts(), step.texts);
        // The counts describe only the latest reconcile, so they are read before the next step.
        const KeyedListStats& s = list->lastStats();
        EXPECT_EQ(s.created, step.stats.created);
        EXPECT_EQ(s.updated, step.stats.updated);
        EXPECT_EQ(s.removed, step.stats.removed);
        EXPECT_EQ(s.kept, step.stats.kept);
        // Only whether rows moved is checked, not how many: the numbers in the steps stand for
        // "some", since one order can be reached by different moves.
        if (step.stats.moved)
            EXPECT_GT(s.moved, 0);
        else
            EXPECT_EQ(s.moved, 0);
    }
    // The rows of b and c are the same widgets throughout; a's is gone.
    EXPECT_EQ(list->widgetFor("b"), rowB);
    EXPECT_EQ(list->widgetFor("c"), rowC);
    // The list forgets the key at once, even though the widget itself may still wait for its
    // deletion.
    EXPECT_EQ(list->widgetFor("a"), nullptr);
    // Removed rows are deleted through a posted event, and it is delivered here by hand because no
    // event loop runs to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rowA.isNull());
    EXPECT_EQ(layout->itemAt(0)->widget(), header) << "the header before the list stays first";
}

TEST_F(KeyedListTest, FocusCursorSelectionAndTypingSurviveReorderAndUpdates)
{
    const auto a = card("a", "Atto"), b = card("b", "Bozza"), c = card("c", "Citazione");
    list->reconcile(QList<CardPtr>{a, b, c});
    CardRow* row = list->widgetFor("b");
    row->setFocus();
    // Focus can arrive only after the window is activated, so it is waited for rather than read at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->hasFocus(); }));
    // With the cursor after "Bo", typing xx turns "Bozza" into "Boxxzza", and selecting three
    // characters from the start marks "Box".
    row->setCursorPosition(2);
    QTest::keyClicks(row, "xx");
    row->setSelection(0, 3);
    const QString typed = row->text();
    ASSERT_EQ(typed, "Boxxzza");

    // Reordered, and another item replaced: the typing row is untouched.
    list->reconcile(QList<CardPtr>{c, a, b});
    // The card b is still the same object, so its row must not be updated. An update would find
    // "Boxxzza" different from the card's "Bozza" and overwrite what the user typed.
    list->reconcile(QList<CardPtr>{card("c", "Citazione nuova"), a, b});
    EXPECT_EQ(list->widgetFor("b"), row);
    EXPECT_TRUE(row->hasFocus());
    EXPECT_EQ(row->text(), typed);
    EXPECT_EQ(row->selectedText(), "Box");
    EXPECT_EQ(rowTexts(), (QStringList{"Citazione nuova", "Atto", "Boxxzza"}));
    // Its item, replaced by the same text the user already has, keeps cursor and selection.
    list->reconcile(QList<CardPtr>{c, a, card("b", "Boxxzza")});
    // The new card b is another object, so its row is updated, but the texts are equal and setText
    // is skipped.
    EXPECT_EQ(row->selectedText(), "Box");
    // Typing replaces the selection: "Boxxzza" without "Box" is "xzza", and the new character goes
    // in front.
    QTest::keyClicks(row, "!");
    EXPECT_EQ(row->text(), "!xzza") << "the selection was still there";
}

TEST_F(KeyedListTest, ARowRemovedFromItsOwnSignalHandlerIsDeletedSafelyLater)
{
    const auto a = card("a", "Atto"), b = card("b", "Bozza");
    list->reconcile(QList<CardPtr>{a, b});
    CardRow* row = list->widgetFor("a");
    // Tells whether the row still exists without touching it.
    QPointer<CardRow> guard(row);
    // The row's own signal changes the model that removes it.
    QObject::connect(row, &QLineEdit::returnPressed, row, [this, b] { list->reconcile(QList<CardPtr>{b}); });
    row->setFocus();
    // The key is delivered synchronously, so reconcile removes the row while its returnPressed
    // signal is still being emitted. Deleting it right there would destroy the object whose code
    // is running.
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_FALSE(guard.isNull()) << "still alive inside its handler";
    // The row leaves the screen at once; only its memory waits for the posted deletion.
    EXPECT_FALSE(guard->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(rowTexts(), QStringList{"Bozza"});
}

TEST_F(UiTest, FlowLayoutWrapsIntoRunsWithItsSpacing)
{
    QWidget host;
    // The first number is the gap between items in a run, the second the gap between runs. They
    // differ, so mixing them up would show in the positions below.
    auto* flow = new FlowLayout(8, 6, &host);
    QList<QWidget*> items;
    for (int i = 0; i < 5; ++i) {
        auto* w = new QWidget;
        w->setFixedSize(60, 20);
        flow->addWidget(w);
        items << w;
    }
    // 60 + 8 + 60 + 8 + 60 = 196 fits in 200; the fourth starts a new run.
    flow->setGeometry(QRect(0, 0, 200, 100));
    EXPECT_EQ(items[0]->geometry(), QRect(0, 0, 60, 20));
    EXPECT_EQ(items[1]->geometry(), QRect(68, 0, 60, 20));
    EXPECT_EQ(items[2]->geometry(), QRect(136, 0, 60, 20));
    // The second run starts below the first one and its gap: 20 + 6 = 26.
    EXPECT_EQ(items[3]->geometry(), QRect(0, 26, 60, 20));
    EXPECT_EQ(items[4]->geometry(), QRect(68, 26, 60, 20));
    // Two runs give 20 + 6 + 20 = 46. At 400 all five fit in one run, since 5 * 60 + 4 * 8 = 332,
    // and the height is that of a single item.
    EXPECT_EQ(flow->heightForWidth(200), 46);
    EXPECT_EQ(flow->heightForWidth(400), 20);
    // Inserting at an index puts the widget there.
    auto* first = new QWidget;
    first->setFixedSize(10, 10);
    flow->insertWidget(0, first);
    EXPECT_EQ(flow->itemAt(0)->widget(), first);
    // The widgets after the inserted one move up by one index.
    EXPECT_EQ(flow->indexOf(items[0]), 1);
}

// A widget whose height follows its width through its layout, as a card of
// labels does, and that asks for a taller minimum than its content needs.
QWidget* cardOf(int minHeight, int lines)
{
    // Returned without a parent: the caller must give it to a layout or a parent, which then owns
    // it.
    auto* card = new QWidget;
    card->setFixedWidth(100);
    card->setMinimumHeight(minHeight);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    // The number of lines only scales the text, two words for each. How many lines really come out
    // depends on the font, so the test measures the height instead of assuming it.
    auto* text = new ElidedLabel(QStringLiteral("parola ").repeated(lines * 2).trimmed(), TextTheme::of().bodySmall.font());
    column->addWidget(text);
    return card;
}

TEST_F(UiTest, FlowLayoutGivesItemsTheirMinimumHeightAndPlacesThemInTheirRunAsAsked)
{
    struct Case {
        const char* what;
        std::optional<Qt::Alignment> alignment; // none: the default
        int tops[2];                            // of a 112-high card and a taller one in one run
        int heights[2];
    };
    QWidget probe;
    // Measured on a copy inside the probe, because the expected positions need the height before
    // the cards of each case exist. The probe deletes it.
    auto* tall = cardOf(0, 12);
    tall->setParent(&probe);
    const int tallHeight = tall->layout()->totalHeightForWidth(100);
    // The taller card must really be taller than 112, or the offsets below would be zero or
    // negative and the cases could not be told apart.
    ASSERT_GT(tallHeight, 112);
    // Half of the free height goes above the short card: in a run of 192 it would start at (192 -
    // 112) / 2 = 40.
    const int centred = (tallHeight - 112) / 2;
    // No alignment and an empty one are different things: the first leaves the layout's default,
    // which centres, while the empty set of flags stretches the items to the height of the run.
    const Case cases[] = {
        {"centred by default", std::nullopt, {centred, 0}, {112, tallHeight}},
        {"top", Qt::AlignTop, {0, 0}, {112, tallHeight}},
        {"bottom", Qt::AlignBottom, {tallHeight - 112, 0}, {112, tallHeight}},
        {"stretched to the run", Qt::Alignment(), {0, 0}, {tallHeight, tallHeight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget host;
        auto* flow = new FlowLayout(10, 10, &host);
        if (c.alignment)
            flow->setItemAlignment(*c.alignment);
        // Its text needs one line, far less than the 112 it asks for.
        QWidget* shortCard = cardOf(112, 1);
        QWidget* tallCard = cardOf(0, 12);
        flow->addWidget(shortCard);
        flow->addWidget(tallCard);
        // Both cards fit in one run: 100 + 10 + 100 = 210 of 400.
        flow->setGeometry(QRect(0, 0, 400, 400));
        EXPECT_EQ(shortCard->y(), c.tops[0]);
        EXPECT_EQ(tallCard->y(), c.tops[1]);
        EXPECT_EQ(shortCard->height(), c.heights[0]);
        EXPECT_EQ(tallCard->height(), c.heights[1]);
        // A run is as high as its tallest item. At a width of 100 each card gets a run of its own,
        // so both heights and the gap between them add up.
        EXPECT_EQ(flow->heightForWidth(400), tallHeight);
        // On runs of their own, the short card still keeps its minimum.
        EXPECT_EQ(flow->heightForWidth(100), 112 + 10 + tallHeight);
    }
}

// Where a widget's painting leaves ink: the bounds of its non-transparent pixels.
QRect inkOf(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    // Starting from transparent, and rendering without the flag that draws the window background,
    // leaves only what the widget itself paints.
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Starts as a null rectangle, which a union ignores, so the first pixel found sets the bounds.
    // A widget that paints nothing gives an invalid rectangle. The alpha limit of 40 out of 255
    // leaves out the faint edges of antialiased glyphs.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 40)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST_F(UiTest, ElidedLabelKeepsItsContentsMarginsFreeInItsSizeAndItsPaint)
{
    // Four different values, in the order left, top, right, bottom, so that swapped sides are
    // noticed. They add 34 + 10 = 44 to the width and 6 + 8 = 14 to the height, the numbers used
    // below.
    const QMargins margins(34, 6, 10, 8);
    struct Case {
        const char* what;
        // 1 keeps the text on a single line, 0 lets it wrap without a limit.
        int maxLines;
        Qt::Alignment alignment;
    };
    const Case cases[] = {
        {"one line, left", 1, Qt::AlignLeft},
        {"one line, right", 1, Qt::AlignRight},
        {"wrapped, centred", 0, Qt::AlignHCenter},
    };
    const QString text = QStringLiteral("Nessuna conversazione");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same label without margins gives the sizes to compare with, so no pixel size of the
        // font has to be written here.
        ElidedLabel bare(text, TextTheme::of().labelSmall.font());
        bare.setMaxLines(c.maxLines);
        ElidedLabel label(text, TextTheme::of().labelSmall.font());
        label.setMaxLines(c.maxLines);
        label.setAlignment(c.alignment);
        label.setContentsMargins(margins);
        EXPECT_EQ(label.sizeHint(), bare.sizeHint().grownBy(margins));
        EXPECT_EQ(label.minimumSizeHint(), bare.minimumSizeHint().grownBy(margins));
        if (c.maxLines != 1) {
            EXPECT_EQ(label.heightForWidth(200 + 44), bare.heightForWidth(200) + 14);
        }
        label.resize(label.sizeHint());
        EXPECT_FALSE(label.isElided()) << "at its size hint the whole text shows";
        const QRect ink = inkOf(label);
        // Without ink there is no position to check, so a blank painting must stop the case here.
        ASSERT_TRUE(ink.isValid());
        EXPECT_TRUE(label.contentsRect().contains(ink)) << "ink " << ink.x() << "," << ink.y() << " " << ink.width()
                                                        << "x" << ink.height();
        // At its size hint the label has no spare width, so right-aligned and centred texts begin
        // at the left margin too. The two extra pixels allow for the space a glyph may leave
        // before its ink.
        EXPECT_LE(ink.left(), margins.left() + 2) << "the text starts at the margin, not further in";
        // Narrower than the text: it elides, or wraps, within the margins.
        const int narrow = margins.left() + margins.right() + 60;
        // 60 pixels remain for the text. A label that wraps needs more lines there and so a new
        // height, while a single line keeps its own.
        label.resize(narrow, label.hasHeightForWidth() ? label.heightForWidth(narrow) : label.height());
        EXPECT_EQ(label.isElided(), c.maxLines == 1);
        EXPECT_TRUE(label.contentsRect().contains(inkOf(label)));
    }
}

TEST_F(UiTest, ElidedLabelShowsItsWholeTextAsAPlainTooltipOnlyWhileItIsCut)
{
    // Has a tag and an ampersand, because Qt would read such a tooltip as rich text if it were
    // passed on unchanged.
    const QString title = QStringLiteral("<b>Parere</b> & note sul contratto di fornitura");
    ElidedLabel label(title, TextTheme::of().labelLarge.font());
    label.setMaxLines(1);
    label.setToolTipWhenElided(true);
    label.resize(label.sizeHint());
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    EXPECT_TRUE(label.toolTip().isEmpty()) << "the whole text shows";
    label.resize(80, label.height());
    ASSERT_TRUE(label.isElided());
    EXPECT_EQ(label.toolTip(), plainToolTip(title));
    // Reads the tooltip as rich text, the way a tooltip with markup is displayed. Only if the
    // title was escaped does its plain text come back with the tags in it.
    QTextDocument shown;
    shown.setHtml(label.toolTip());
    EXPECT_EQ(shown.toPlainText(), title) << "the markup shows as it is written, never as bold";
    // A text without markup is its own tooltip.
    label.setText(QStringLiteral("Parere sul contratto di fornitura e sulle clausole penali"));
    EXPECT_EQ(label.toolTip(), label.text());
    // A shorter text that fits takes the tooltip away; the option off keeps none.
    label.setText(QStringLiteral("Breve"));
    EXPECT_TRUE(label.toolTip().isEmpty());
    label.setText(title);
    // The label is still 80 wide, so the long title is cut again and the tooltip returns without
    // any resize.
    EXPECT_FALSE(label.toolTip().isEmpty());
    label.setToolTipWhenElided(false);
    // Turning the option off clears the tooltip that is already set, and the narrower resize after
    // it must not bring one back.
    EXPECT_TRUE(label.toolTip().isEmpty());
    label.resize(60, label.height());
    EXPECT_TRUE(label.toolTip().isEmpty());
}

TEST_F(UiTest, ElidedLabelWrapsAndCutsItsLastLine)
{
    const QString text = QStringLiteral("Il presente contratto disciplina i rapporti tra le parti con obblighi, "
                                        "termini e condizioni di recesso, e ogni altra clausola.");
    ElidedLabel label(text, TextTheme::of().bodyMedium.font());
    label.resize(160, 200);
    label.setMaxLines(0);
    EXPECT_FALSE(label.isElided());
    // The height of the whole wrapped text, against which the two-line limit is compared.
    const int free = label.heightForWidth(160);
    label.setMaxLines(2);
    EXPECT_TRUE(label.isElided());
    EXPECT_LT(label.heightForWidth(160), free);
    // The height of a line can be a fraction, so the sum is rounded up once: two lines of 15.4
    // take 30.8 and give 31, where rounding each line first would give 32.
    EXPECT_EQ(label.heightForWidth(160), int(std::ceil(2 * QFontMetricsF(label.font()).height())));
    label.setMaxLines(1);
    EXPECT_TRUE(label.isElided());
    // A single line is equally high at every width, so layouts need not ask for a height by width.
    EXPECT_FALSE(label.hasHeightForWidth());
    EXPECT_EQ(label.text(), text) << "the full text is kept";
    label.setText(QStringLiteral("Breve"));
    EXPECT_FALSE(label.isElided());
    // The lines laid out at a width are kept for it: a new font at the same
    // width lays them out again.
    label.setText(QStringLiteral("Parere breve"));
    EXPECT_FALSE(label.isElided());
    QFont large = label.font();
    large.setPixelSize(48);
    // The width stays 160, so only the larger font can make the text overflow.
    label.setFont(large);
    EXPECT_TRUE(label.isElided());
    // Markup is shown as it is.
    label.setText(QStringLiteral("<b>non grassetto</b>"));
    EXPECT_EQ(label.text(), "<b>non grassetto</b>");
}

TEST_F(UiTest, CrossFadeStackSwitchesAtOnceAndFadesTheOldPageOut)
{
    CrossFadeStack stack;
    auto* first = new QLineEdit(QStringLiteral("uno"));
    auto* second = new QLineEdit(QStringLiteral("due"));
    stack.addPage(first);
    stack.addPage(second);
    stack.resize(200, 100);
    stack.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));
    // The first page added is current without a call to setCurrent.
    EXPECT_EQ(stack.current(), first);
    stack.setCurrent(second);
    // The new page is current and takes input while the old one fades.
    EXPECT_EQ(stack.current(), second);
    EXPECT_TRUE(stack.isFading());
    // The veil is found by its object name, so renaming it in the stack breaks this lookup.
    auto* veil = stack.findChild<QWidget*>("CrossFadeVeil");
    ASSERT_TRUE(veil);
    EXPECT_TRUE(veil->isVisible());
    EXPECT_TRUE(veil->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The veil lies above the new page but lets the mouse through, so the widget found at this
    // point is already the new page.
    EXPECT_EQ(QApplication::widgetAt(stack.mapToGlobal(QPoint(50, 50))), second);
    // The spy must exist before the event loop runs in wait, or the end of the fade could pass
    // unseen. The 2000 ms are only an upper limit.
    QSignalSpy done(&stack, &CrossFadeStack::fadeFinished);
    ASSERT_TRUE(done.wait(2000));
    EXPECT_FALSE(veil->isVisible());
    // Without animation: at once, no veil.
    stack.setCurrent(first, false);
    EXPECT_EQ(stack.current(), first);
    EXPECT_FALSE(stack.isFading());
    EXPECT_FALSE(veil->isVisible());
}

TEST_F(UiTest, ThemeWatchRunsNowAndOnEverySwitchUntilItsOwnerGoes)
{
    auto owner = std::make_unique<QObject>();
    int runs = 0;
    QColor seen;
    // The callback runs already during construction, so the variables it captures by reference
    // have to be declared before the watch.
    ThemeWatch watch(owner.get(), [&] {
        ++runs;
        seen = colorOf(ColorRole::canvas);
    });
    EXPECT_EQ(runs, 1);
    testing::useTheme(Brightness::dark);
    EXPECT_EQ(runs, 2);
    // The colour is read inside the callback, so this also shows that the new theme is in place
    // before the watch runs.
    EXPECT_EQ(seen, AppTokens::dark().canvas);
    // Only the owner is destroyed; the watch object itself is still in scope, so it is the owner's
    // end that stops the callback.
    owner.reset();
    testing::useTheme(Brightness::light);
    EXPECT_EQ(runs, 2);
}

} // namespace
} // namespace quillory

namespace quillory {
namespace {

TEST_F(UiTest, ElidedLabelAtItsSizeHintShowsItsTextOnOneLine)
{
    for (const char* text : {"normale", "al passaggio", "selezionato", "Nuova conversazione"}) {
        ElidedLabel label(QString::fromLatin1(text), TextTheme::of().labelSmall.font());
        const QSize hint = label.sizeHint();
        // The hinted width must hold the whole text. If it were even slightly too narrow, a text
        // of two words would wrap and the height would be that of two lines.
        EXPECT_EQ(label.heightForWidth(hint.width()), int(std::ceil(QFontMetricsF(label.font()).height()))) << text << " " << hint.width();
        // Also inside a centred column, shown.
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        auto* inner = new ElidedLabel(QString::fromLatin1(text), TextTheme::of().labelSmall.font());
        auto* other = new QWidget;
        other->setFixedSize(32, 32);
        layout->addWidget(other, 0, Qt::AlignHCenter);
        layout->addWidget(inner, 0, Qt::AlignHCenter);
        column.adjustSize();
        column.show();
        // Lets the posted layout and show events run, so that the sizes read next are the final
        // ones.
        QApplication::processEvents();
        // A centred item gets its size hint rather than the full width of the column, so a hint
        // that is too small would show here as a label that wraps or is cut.
        EXPECT_GE(inner->width(), inner->sizeHint().width()) << text;
        EXPECT_EQ(inner->height(), hint.height()) << text;
    }
}

} // namespace
} // namespace quillory
