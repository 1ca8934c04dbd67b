#include "ui/chat/markdown/markdown_list_view.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quillory {

namespace {

constexpr int kMarkerGap = 6;
constexpr int kTaskBox = 14;

} // namespace

MarkdownListView::MarkdownListView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MarkdownList"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MarkdownListView::setList(const MarkdownBlock& list, const MarkdownContext& context)
{
    const bool sameLook = list.ordered == list_.ordered && list.start == list_.start && list.tight == list_.tight;
    std::size_t keep = 0;
    if (sameLook) {
        while (keep < items_.size() && keep < list.items.size() && list.items[keep] == list_.items[keep])
            ++keep;
    }
    while (items_.size() > keep) {
        delete items_.back();
        items_.pop_back();
    }
    list_ = list;
    context_ = context;
    // A list that has its width gives each new item its own before the item
    // is filled, so that the item's text is laid out once, at that width.
    const bool placed = testAttribute(Qt::WA_Resized) && width() > 0;
    const int itemWidth = placed ? std::max(1, width() - indent()) : 0;
    for (std::size_t i = keep; i < list_.items.size(); ++i) {
        auto* body = new MarkdownBody(this);
        if (placed)
            body->resize(itemWidth, 1);
        body->setBlocks(list_.items[i].blocks, context_);
        body->show();
        items_.push_back(body);
    }
    updateGeometry();
    arrange(width(), true);
    update();
}

void MarkdownListView::setSelectable(bool selectable)
{
    context_.selectable = selectable;
    for (MarkdownBody* body : items_)
        body->setSelectable(selectable);
}

QStringList MarkdownListView::markers() const
{
    QStringList out;
    for (std::size_t i = 0; i < list_.items.size(); ++i) {
        if (list_.items[i].task)
            out << (*list_.items[i].task ? QStringLiteral("[x]") : QStringLiteral("[ ]"));
        else if (list_.ordered)
            out << QString::number(qint64(list_.start) + qint64(i)) + u'.';
        else
            out << QStringLiteral("\u2022");
    }
    return out;
}

int MarkdownListView::indent() const
{
    const QFontMetricsF m(context_.style.bullet.font());
    double widest = 0;
    for (const QString& marker : markers())
        widest = std::max(widest, marker.startsWith(u'[') ? double(kTaskBox) : m.horizontalAdvance(marker));
    return std::max(int(context_.style.listIndent), int(std::ceil(widest)) + kMarkerGap);
}

int MarkdownListView::itemGap() const
{
    return list_.tight ? 6 : int(context_.style.blockSpacing);
}

int MarkdownListView::arrange(int width, bool place) const
{
    const int left = indent();
    const int w = std::max(1, width - left);
    tops_.clear();
    int y = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0)
            y += itemGap();
        const int h = items_[i]->heightForWidth(w);
        tops_.push_back(y);
        if (place)
            items_[i]->setGeometry(left, y, w, h);
        y += h;
    }
    return y;
}

int MarkdownListView::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize MarkdownListView::sizeHint() const
{
    int w = 0;
    for (MarkdownBody* body : items_)
        w = std::max(w, body->sizeHint().width());
    w += indent();
    return {w, heightForWidth(w)};
}

int MarkdownListView::firstBaseline() const
{
    return items_.empty() ? 0 : items_.front()->firstBaseline();
}

void MarkdownListView::resizeEvent(QResizeEvent* event)
{
    arrange(width(), true);
    QWidget::resizeEvent(event);
}

bool MarkdownListView::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange(width(), true);
        update();
    }
    return QWidget::event(event);
}

void MarkdownListView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = context_.style.bullet.font();
    const QFontMetricsF m(font);
    const QColor colour = context_.textColor.value_or(context_.style.bullet.color);
    const int left = indent();
    const QStringList texts = markers();
    arrange(width(), false);
    for (std::size_t i = 0; i < items_.size() && i < tops_.size(); ++i) {
        const double baseline = tops_[i] + items_[i]->firstBaseline();
        const QString& marker = texts[qsizetype(i)];
        if (marker.startsWith(u'[')) {
            // A task box on the line's middle: outlined when open, filled and
            // checked when done.
            const double centre = baseline - m.xHeight() / 2;
            const QRectF box(left - kMarkerGap - kTaskBox, centre - kTaskBox / 2.0, kTaskBox, kTaskBox);
            const bool done = marker == u"[x]";
            const QColor primary = context_.style.link;
            p.setPen(QPen(done ? primary : context_.style.quoteBorderColor, 1.5));
            p.setBrush(done ? primary : Qt::transparent);
            p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
            if (done) {
                QPainterPath tick;
                tick.moveTo(box.left() + 3.5, box.center().y());
                tick.lineTo(box.left() + 6, box.bottom() - 4);
                tick.lineTo(box.right() - 3.2, box.top() + 4);
                p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                p.drawPath(tick);
            }
            continue;
        }
        p.setFont(font);
        p.setPen(colour);
        const double x = left - kMarkerGap - m.horizontalAdvance(marker);
        p.drawText(QPointF(x, baseline), marker);
    }
}

} // namespace quillory
