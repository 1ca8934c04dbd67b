#include "support/screen_shot.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLayout>
#include <QMap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace quillory::testing {

namespace {

// Animations that end, given a moment; the endless ones are held.
// An animation that runs until it is stopped: an endless loop, or a
// skeleton's pulse, which turns round each time it ends.
bool endless(const QAbstractAnimation* a)
{
    return a->loopCount() == -1 || (a->parent() && a->parent()->inherits("quillory::Skeleton"));
}

bool settling(QWidget* window)
{
    for (const QAbstractAnimation* a : window->findChildren<QAbstractAnimation*>())
        if (a->state() == QAbstractAnimation::Running && !endless(a))
            return true;
    return false;
}

void holdStill(QWidget* window)
{
    QDeadlineTimer deadline(3000);
    do {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!settling(window))
            break;
        QThread::msleep(5);
    } while (!deadline.hasExpired());
    if (deadline.hasExpired())
        qWarning("screen shot: animations still running after 3 s");
    for (QAbstractAnimation* a : window->findChildren<QAbstractAnimation*>())
        if (a->state() != QAbstractAnimation::Stopped && endless(a)) {
            a->pause();
            a->setCurrentTime(0);
        }
    // Whatever that changed paints the way a change always does.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Qt's own controls place their parts themselves (a line edit's icon
// button, a scroll area's bars): only a layout's minimum binds those.
bool placedByQt(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    auto ours = [](const QWidget* x) { return QByteArray(x->metaObject()->className()).contains("::"); };
    if (!parent || ours(w) || ours(parent))
        return false;
    return !(parent->layout() && parent->layout()->indexOf(const_cast<QWidget*>(w)) >= 0);
}

int leastWidthOf(const QWidget* w)
{
    if (placedByQt(w))
        return 0;
    int least = w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored ? 0 : w->minimumSizeHint().width();
    if (w->minimumWidth() > 0)
        least = w->minimumWidth();
    return std::clamp(least, 0, w->maximumWidth());
}

QString nameOf(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1);
    if (!w->objectName().isEmpty())
        name += QLatin1Char(' ') + w->objectName();
    return name;
}

QString textOf(const QWidget* w)
{
    const QVariant text = w->property("text");
    return text.canConvert<QString>() ? text.toString() : QString();
}

// Collects w and what it shows, placed in root; true when any of it painted.
bool collect(QWidget* root, QWidget* w, const QRect& clip, const PaintLog& paints, std::vector<ShownWidget>& out,
             int parent = -1)
{
    const QRect rect(w->mapTo(root, QPoint(0, 0)), w->size());
    const QRect visible = rect & clip;
    if (visible.isEmpty())
        return false;
    const std::size_t at = out.size();
    out.push_back({.name = nameOf(w),
                   .text = textOf(w),
                   .rect = rect,
                   .visible = visible,
                   .leastWidth = leastWidthOf(w),
                   .parent = parent});
    bool painted = paints.painted(w);
    for (QObject* child : w->children()) {
        auto* c = qobject_cast<QWidget*>(child);
        if (c && !c->isWindow() && c->isVisible())
            painted = collect(root, c, visible, paints, out, int(at)) || painted;
    }
    out[at].painted = painted;
    return painted;
}

QString quoted(const QString& text)
{
    const QString line = text.simplified();
    return line.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(line.size() > 40 ? line.left(39) + QChar(0x2026) : line);
}

QString box(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool uniform(const QImage& picture, const QRect& r)
{
    const QRect inside = r & picture.rect();
    if (inside.isEmpty())
        return false;
    const QRgb first = picture.pixel(inside.topLeft());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (picture.pixel(x, y) != first)
                return false;
    return true;
}

// At most this many lines of one kind; the rest is counted.
QStringList capped(QStringList lines, int most = 12)
{
    if (lines.size() > most) {
        const qsizetype more = lines.size() - most;
        lines = lines.mid(0, most);
        lines << QStringLiteral("… and %1 more").arg(more);
    }
    return lines;
}

} // namespace

ScreenShot ScreenShot::of(QWidget* root, const PaintLog& paints)
{
    QWidget* window = root->window();
    holdStill(window);
    ScreenShot shot;
    const QRect place(root->mapTo(window, QPoint(0, 0)), root->size());
    shot.picture = window->screen()
                       ->grabWindow(window->winId(), place.x(), place.y(), place.width(), place.height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
    collect(root, root, root->rect(), paints, shot.widgets);
    return shot;
}

QStringList ScreenShot::faults() const
{
    // Children come after their parent: a parent of a narrow widget is known
    // once the list was walked backwards.
    std::vector<bool> narrow(widgets.size());
    std::vector<bool> narrowInside(widgets.size());
    for (std::size_t i = widgets.size(); i-- > 0;) {
        const ShownWidget& w = widgets[i];
        narrow[i] = w.rect.width() < w.leastWidth;
        if ((narrow[i] || narrowInside[i]) && w.parent >= 0)
            narrowInside[std::size_t(w.parent)] = true;
    }
    QStringList lines;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const ShownWidget& w = widgets[i];
        if (narrow[i] && !narrowInside[i])
            lines << QStringLiteral("narrower than it may be: %1%2 is %3 wide, at least %4, at %5")
                         .arg(w.name, quoted(w.text))
                         .arg(w.rect.width())
                         .arg(w.leastWidth)
                         .arg(box(w.rect));
        if (!w.painted)
            lines << QStringLiteral("paints nothing: %1%2 at %3").arg(w.name, quoted(w.text), box(w.rect));
        else if (!w.text.trimmed().isEmpty() && w.visible == w.rect && w.rect.width() * w.rect.height() >= 64 &&
                 uniform(picture, w.rect))
            lines << QStringLiteral("its text is not drawn: %1%2 at %3").arg(w.name, quoted(w.text), box(w.rect));
    }
    return capped(lines, 40);
}

QStringList ScreenShot::differencesTo(const ScreenShot& other) const
{
    auto byName = [](const ScreenShot& shot) {
        QMap<QString, QList<QRect>> all;
        for (const ShownWidget& w : shot.widgets)
            all[w.name + quoted(w.text)] << w.rect;
        for (QList<QRect>& rects : all)
            std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) {
                return std::tuple(a.y(), a.x(), a.width(), a.height()) < std::tuple(b.y(), b.x(), b.width(), b.height());
            });
        return all;
    };
    const QMap<QString, QList<QRect>> mine = byName(*this);
    const QMap<QString, QList<QRect>> theirs = byName(other);
    QStringList moved;
    QStringList gone;
    QStringList came;
    auto boxes = [](const QList<QRect>& rects) {
        QStringList out;
        for (const QRect& r : rects)
            out << box(r);
        return out.join(QStringLiteral("; "));
    };
    for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
        const QList<QRect> there = theirs.value(it.key());
        if (there.isEmpty())
            gone << QStringLiteral("gone: %1 at %2").arg(it.key(), boxes(it.value()));
        else if (there != it.value())
            moved << QStringLiteral("moved: %1 from %2 to %3").arg(it.key(), boxes(it.value()), boxes(there));
    }
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it)
        if (!mine.contains(it.key()))
            came << QStringLiteral("came: %1 at %2").arg(it.key(), boxes(it.value()));
    QStringList lines = capped(moved) + capped(gone) + capped(came);

    if (picture.size() != other.picture.size()) {
        lines << QStringLiteral("the pictures are %1x%2 and %3x%4")
                     .arg(picture.width())
                     .arg(picture.height())
                     .arg(other.picture.width())
                     .arg(other.picture.height());
        return lines;
    }
    int differing = 0;
    QRect where;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(other.picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x]))});
            if (d > 40) {
                ++differing;
                where |= QRect(x, y, 1, 1);
            }
        }
    }
    // A few pixels are noise (a glyph's edge); a screen that changed is more.
    if (differing > 50)
        lines << QStringLiteral("the pictures differ in %1 pixels within %2").arg(differing).arg(box(where));
    return lines;
}

} // namespace quillory::testing
