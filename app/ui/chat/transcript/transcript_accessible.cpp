#include "ui/chat/transcript/transcript_accessible.h"

#include "ui/chat/transcript/transcript_row.h"
#include "ui/chat/transcript/transcript_view.h"
#include "ui/common/live_region.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <vector>

namespace quillory {

namespace {

TranscriptView* viewOf(const TranscriptRow* row)
{
    for (QWidget* w = row->parentWidget(); w; w = w->parentWidget())
        if (auto* view = qobject_cast<TranscriptView*>(w))
            return view;
    return nullptr;
}

// The conversation: the rows in their order, then what it announces. Its
// viewport and scroll bars stand between it and its rows on screen, not for
// a reader.
class ConversationAccessible : public QAccessibleWidget {
public:
    explicit ConversationAccessible(TranscriptView* view) : QAccessibleWidget(view, QAccessible::List) {}

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<QWidget*> all = children();
        return index >= 0 && index < int(all.size()) ? QAccessible::queryAccessibleInterface(all[std::size_t(index)])
                                                     : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        const std::vector<QWidget*> all = children();
        const auto it = std::find(all.begin(), all.end(), child->object());
        return it == all.end() ? -1 : int(it - all.begin());
    }

private:
    std::vector<QWidget*> children() const
    {
        auto* view = static_cast<TranscriptView*>(widget());
        std::vector<QWidget*> out;
        for (TranscriptRow* row : view->liveRowsInOrder())
            if (row->isVisibleTo(view))
                out.push_back(row);
        if (LiveRegion* announcer = view->announcer())
            out.push_back(announcer);
        return out;
    }
};

// One message, named by who wrote it; its parent is the conversation.
class MessageAccessible : public QAccessibleWidget {
public:
    explicit MessageAccessible(TranscriptRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<TranscriptRow*>(widget())->author();
        return QAccessibleWidget::text(t);
    }
    QAccessibleInterface* parent() const override
    {
        if (TranscriptView* view = viewOf(static_cast<TranscriptRow*>(widget())))
            return QAccessible::queryAccessibleInterface(view);
        return QAccessibleWidget::parent();
    }
};

QAccessibleInterface* create(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<TranscriptView*>(object))
        return new ConversationAccessible(view);
    if (auto* row = qobject_cast<TranscriptRow*>(object))
        return new MessageAccessible(row);
    return nullptr;
}

} // namespace

void TranscriptAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&create);
        return true;
    }();
    (void)installed;
}

} // namespace quillory
