#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace quillory {

// Tells a lazy view (one that builds only the part of itself on screen)
// when the view around it moves: a move, resize or show of any ancestor up
// to its window changes the part on screen. Reparented, an ancestor is
// watched afresh while the view still wants it.
class AncestorWatch : public QObject {
public:
    // `moved` runs on each such event, `wanted` says on a reparenting
    // whether to go on watching.
    AncestorWatch(QWidget* owner, std::function<void()> moved, std::function<bool()> wanted);
    ~AncestorWatch() override;

    // Watches the ancestors as they stand now when `on`, none otherwise.
    void watch(bool on);
    void unwatch() { watch(false); }
    // Whether any ancestor is watched (it may have gone since).
    bool watchesAny() const { return !watched_.empty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* owner_;
    std::function<void()> moved_;
    std::function<bool()> wanted_;
    std::vector<QPointer<QWidget>> watched_;
};

} // namespace quillory
