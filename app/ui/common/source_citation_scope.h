#pragma once

#include "features/agent/domain/source_reference.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillory {

// The scope above a transcript (or any view) that carries the one action
// opening a cited source; every SourceLink below it opens sources through it.
//
//   auto* scope = new SourceCitationScope(list, [](const SourceReference& r) { ... });
class SourceCitationScope : public QWidget {
    Q_OBJECT
public:
    using OpenSource = std::function<void(const SourceReference&)>;

    explicit SourceCitationScope(QWidget* child = nullptr, OpenSource openSource = {}, QWidget* parent = nullptr);

    // Takes the child (a previous one is deleted).
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }

    // Replacing the action tells every link below, which shows itself anew.
    void setOpenSource(OpenSource openSource);
    const OpenSource& openSource() const { return openSource_; }
    bool canOpen() const { return bool(openSource_); }

    // The nearest scope above `widget`, or none.
    static SourceCitationScope* maybeOf(const QWidget* widget);

signals:
    void openSourceChanged();

private:
    QWidget* child_ = nullptr;
    OpenSource openSource_;
};

// Follows the scope above a widget: which one it is (the widget may be put
// into a tree later) and whether its action changes. Asked again whenever
// the widget is shown or moved to another parent.
class SourceScopeWatch : public QObject {
    Q_OBJECT
public:
    explicit SourceScopeWatch(QWidget* widget);

    SourceCitationScope* scope() const { return scope_; }
    // A scope with an action is above the widget.
    bool canOpen() const { return scope_ && scope_->canOpen(); }
    // Looks for the scope now; signals when the answer changed.
    void refresh();

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    QPointer<SourceCitationScope> scope_;
    QMetaObject::Connection connection_;
    bool canOpen_ = false;
};

} // namespace quillory
