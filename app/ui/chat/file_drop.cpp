#include "ui/chat/file_drop.h"

#include "core/theme/app_theme.h"
#include "features/agent/attachments/attachable_file.h"
#include "features/agent/attachments/attachment_operations.h"
#include "features/agent/session/agent_controller.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/l10n_provider.h"
#include "ui/chat/chat_icons.h"
#include "ui/chat/show_left_out.h"
#include "ui/common/app_messenger.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace quillory {

// The veil over the covered part while files are dragged over it.
class FileDrop::Overlay : public QWidget {
public:
    Overlay(const AppLocalizations& l10n, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("FileDropOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(frameInset + 24, frameInset + 24, frameInset + 24, frameInset + 24);
        column->setSpacing(10);
        column->addStretch(1);
        column->addWidget(new IconGlyph(chat_icons::upload, iconSize, ColorRole::primary, this), 0, Qt::AlignHCenter);
        auto* title = new ElidedLabel(l10n.dropTitle(), TextTheme::of().titleMedium.font(), this);
        title->setObjectName(QStringLiteral("FileDropTitle"));
        title->setAlignment(Qt::AlignHCenter);
        auto* help = new ElidedLabel(l10n.dropHelp(), TextTheme::of().bodySmall.font(), this);
        help->setObjectName(QStringLiteral("FileDropHelp"));
        help->setAlignment(Qt::AlignHCenter);
        column->addWidget(title);
        column->addWidget(help);
        column->addStretch(1);
        for (QObject* c : children())
            if (auto* w = qobject_cast<QWidget*>(c))
                w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), withAlpha(colorOf(ColorRole::surface), 0.85));
        const double half = frameBorder / 2.0;
        const QRectF frame = QRectF(rect()).adjusted(frameInset + half, frameInset + half, -frameInset - half,
                                                     -frameInset - half);
        p.setPen(QPen(colorOf(ColorRole::primary), frameBorder));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, frameRadius, frameRadius);
    }
};

FileDrop::FileDrop(ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), container_(container), child_(child)
{
    setObjectName(QStringLiteral("FileDrop"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child_)
        layout->addWidget(child_);
    overlay_ = new Overlay(*container_.read(l10nProvider), this);
    overlay_->hide();
    ui_.bind([](const UiStatePtr& ui) { return ui->section() == AppSection::chat; },
             [this](bool chat) {
                 chatSection_ = chat;
                 refreshTarget();
             });
    thread_.bind([](const ChatThreadPtr& t) { return t ? std::optional<QString>(t->id()) : std::nullopt; },
                 [this](const std::optional<QString>& id) {
                     activeThread_ = id;
                     refreshTarget();
                 });
    ui_.watch(container_, uiProvider);
    thread_.watch(container_, activeThreadProvider);
    // Drags go to the widget under the pointer first; file drags that a field
    // would take are caught on their way there.
    qApp->installEventFilter(this);
    setAcceptDrops(true);
}

FileDrop::~FileDrop()
{
    qApp->removeEventFilter(this);
}

QWidget* FileDrop::overlay() const { return overlay_; }

void FileDrop::refreshTarget()
{
    if (!chatSection_)
        target_.reset();
    else
        target_ = activeThread_.value_or(kDraftThreadId);
    if (!target_)
        setDragging(false);
}

void FileDrop::setDragging(bool dragging)
{
    if (dragging == dragging_)
        return;
    dragging_ = dragging;
    overlay_->setGeometry(rect());
    overlay_->setVisible(dragging_);
    if (dragging_)
        overlay_->raise();
}

QStringList FileDrop::localPaths(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

void FileDrop::dropPaths(const QStringList& paths)
{
    setDragging(false);
    if (!target_ || paths.isEmpty())
        return;
    // Looked up before the files are read, so the report still reaches the
    // window if it changes meanwhile.
    AppMessenger* notices = messengerKey().current();
    const auto l10n = container_.read(l10nProvider);
    QList<AttachableFile> files;
    for (const QString& path : paths)
        files << AttachableFile::atPath(path);
    const LeftOut leftOut = container_.notifier(agentProvider)->addFiles(*target_, files);
    showLeftOut(notices, *l10n, leftOut);
}

bool FileDrop::handleDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!target_ || localPaths(drag->mimeData()).isEmpty())
            return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        setDragging(true);
        return true;
    }
    case QEvent::DragLeave:
        if (!dragging_)
            return false;
        // Moving on to another child inside the area enters it again at once.
        setDragging(false);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = localPaths(drop->mimeData());
        if (!target_ || paths.isEmpty()) {
            setDragging(false);
            return false;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        dropPaths(paths);
        return true;
    }
    default: return false;
    }
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !(widget == this || isAncestorOf(widget)))
        return false;
    return handleDrag(event);
}

void FileDrop::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    overlay_->setGeometry(rect());
}

} // namespace quillory
