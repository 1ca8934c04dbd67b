// links: q_ui
// A keyed list of 1,000 rows (a glyph, a title and a time, as in the sidebar)
// built and laid out, then 10 of its items replaced: the time of each, and
// how many rows and widgets each update created, updated and moved. The
// target is that an update touches only the changed rows and recreates none.
#include "core/theme/app_theme.h"
#include "core/state/identity.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/keyed_list.h"
#include "offscreen_bench_main.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace quillory;

// The id is the list's key and is not displayed. A change is a new Item under the same id, not an
// edit in place.
struct Item {
    QString id;
    QString title;
    QString when;
};
using ItemPtr = Ptr<Item>;

class Row : public QWidget {
public:
    // The labels start empty and get their text from show(). The title has the stretch, so it
    // takes the spare width while the time keeps its own.
    Row()
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(8);
        row->addWidget(new IconGlyph(icons::messageSquare, 14, ColorRole::muted));
        title_ = new ElidedLabel({}, AppText::of().navLabel.font());
        title_->setMaxLines(1);
        when_ = new ElidedLabel({}, TextTheme::of().labelSmall.font());
        when_->setMaxLines(1);
        row->addWidget(title_, 1);
        row->addWidget(when_);
    }
    // Hides QWidget::show() for calls made through a Row, so making the widget visible is left to
    // the list and its layout.
    void show(const ItemPtr& item)
    {
        title_->setText(item->title);
        when_->setText(item->when);
    }

private:
    ElidedLabel* title_;
    ElidedLabel* when_;
};

using Rows = KeyedList<ItemPtr, Row>;

// Ids run from t0 to t(n-1), so no two items share a key.
std::vector<ItemPtr> makeItems(int n)
{
    std::vector<ItemPtr> items;
    items.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        items.push_back(std::make_shared<const Item>(
            Item{QStringLiteral("t%1").arg(i), QStringLiteral("Parere sul contratto n. %1").arg(i), QStringLiteral("3 h fa")}));
    return items;
}

// Declaration order is initialization order: the host, its layout and the counter exist before the
// rows that use them, and the rows are destroyed first. The create hook captures this, so a List
// must stay where it was built.
struct List {
    QWidget host;
    QVBoxLayout* layout = new QVBoxLayout(&host);
    int created = 0;
    Rows rows{layout, Rows::Hooks{
                          .key = [](const ItemPtr& i) { return i->id; },
                          .create = [this](const ItemPtr&) {
                              ++created;
                              return new Row;
                          },
                          .update = [](Row* row, const ItemPtr& i) { row->show(i); },
                      }};
    List()
    {
        layout->setSpacing(0);
        host.resize(320, 800);
        host.show();
    }
    void layOut()
    {
        // The queued show of each new row, then the layout itself.
        QCoreApplication::sendPostedEvents();
        layout->activate();
    }
};

void BM_Build1000RowsAndLayOut(benchmark::State& state)
{
    // Made once outside the loop: the measure covers building rows, not items.
    const std::vector<ItemPtr> items = makeItems(1000);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh, empty list per round, made and later destroyed with the timer paused.
        auto list = std::make_unique<List>();
        state.ResumeTiming();
        list->rows.reconcile(items);
        list->layOut();
        benchmark::DoNotOptimize(list->rows.size());
        state.PauseTiming();
        state.counters["rowsCreated"] = list->created;
        // Counts descendants at every depth. A Row brings itself, a glyph and two labels, so 1,000
        // rows come to at least 4,000.
        state.counters["widgets"] = double(list->host.findChildren<QWidget*>().size());
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Build1000RowsAndLayOut)->Unit(benchmark::kMillisecond);

void BM_Change10Of1000Rows(benchmark::State& state)
{
    List list;
    std::vector<ItemPtr> items = makeItems(1000);
    list.rows.reconcile(items);
    list.layOut();
    // The baselines are taken after the first build, so its rows and widgets stay out of the
    // figures below.
    const int widgetsBefore = int(QApplication::allWidgets().size());
    const int createdBefore = list.created;
    int round = 0;
    double updated = 0, moved = 0, kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int k = 0; k < 10; ++k) {
            // Spreads the changes over the list: 7, 107 and so on up to 907. The same ten rows
            // change in each round.
            const std::size_t i = std::size_t(k * 100 + 7);
            // The id is carried over, so key and position stay the same. The round number makes
            // each title new: in round 2, item 307 becomes "Rinominato 307 (2)".
            items[i] = std::make_shared<const Item>(
                Item{items[i]->id, QStringLiteral("Rinominato %1 (%2)").arg(i).arg(round), QStringLiteral("adesso")});
        }
        state.ResumeTiming();
        list.rows.reconcile(items);
        list.layOut();
        // Read after each reconcile and summed, since the stats describe the last update.
        const KeyedListStats& s = list.rows.lastStats();
        updated += s.updated;
        moved += s.moved;
        kept += s.kept;
    }
    const double rounds = double(state.iterations());
    // Averages per round, while rowsCreated and widgetsCreated below are totals over the whole
    // run, so even one row created in any round shows up.
    state.counters["rowsUpdated"] = updated / rounds;
    state.counters["rowsMoved"] = moved / rounds;
    state.counters["rowsKept"] = kept / rounds;
    state.counters["rowsCreated"] = double(list.created - createdBefore);
    state.counters["widgetsCreated"] = double(int(QApplication::allWidgets().size()) - widgetsBefore);
}
BENCHMARK(BM_Change10Of1000Rows)->Unit(benchmark::kMicrosecond);

} // namespace

QUILLORY_OFFSCREEN_WIDGET_BENCHMARK_MAIN()
