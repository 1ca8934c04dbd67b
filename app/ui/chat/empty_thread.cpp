#include "ui/chat/empty_thread.h"

#include "core/theme/app_theme.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/l10n_provider.h"
#include "ui/chat/chat_icons.h"
#include "ui/chat/chat_suggestions.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/hover_plate.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/scroll_page.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillory {

namespace {

// One suggested prompt: a small glyph and the text, a row that tints on hover.
class SuggestionRow : public QAbstractButton {
public:
    SuggestionRow(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("ChatSuggestion"));
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 9, 12, 9);
        row->setSpacing(10);
        row->addWidget(new IconGlyph(chat_icons::sparkles, 14, ColorRole::faint, this), 0, Qt::AlignTop);
        auto* label = new ElidedLabel(text, TextTheme::of().bodyMedium.font(), this);
        label->setTint(ColorRole::muted);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (underMouse() || hasFocus())
            paintHoverPlate(*this, QRectF(rect()), 8);
    }
    void enterEvent(QEnterEvent* e) override { update(), QAbstractButton::enterEvent(e); }
    void leaveEvent(QEvent* e) override { update(), QAbstractButton::leaveEvent(e); }
};

} // namespace

EmptyThread::EmptyThread(ProviderContainer& container, ChatThreadPtr thread,
                         std::function<void(QString)> onSuggestion, QWidget* parent)
    : QScrollArea(parent), container_(container), onSuggestion_(std::move(onSuggestion))
{
    setObjectName(QStringLiteral("EmptyThread"));
    setUpScrollPage(*this);
    viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(page);
    column->setMaximumWidth(maxWidth);
    auto* inner = new QVBoxLayout(column);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(16);
    inner->addStretch(1);
    title_ = new ElidedLabel({}, TextTheme::of().titleLarge.font(), column);
    title_->setObjectName(QStringLiteral("EmptyThreadTitle"));
    title_->setMaxLines(3);
    inner->addWidget(title_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(2);
    inner->addLayout(rows_);
    inner->addStretch(1);
    outer->addWidget(column, 1);
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    outer->setAlignment(column, Qt::AlignHCenter);
    setWidget(page);
    // The view's own background shows through (the scroll area fills its page).
    page->setAutoFillBackground(false);
    setThread(std::move(thread));
}

void EmptyThread::setThread(ChatThreadPtr thread)
{
    thread_ = std::move(thread);
    const std::optional<QString> documentId = thread_ ? thread_->documentId() : std::nullopt;
    document_ = std::make_unique<Binding<WorkspaceStatePtr>>();
    document_->bind(
        [documentId](const WorkspaceStatePtr& s) {
            return documentId ? s->documents().value(*documentId) : DocumentPtr();
        },
        [this](const DocumentPtr& d) { showDocument(d); });
    document_->watch(container_, workspaceProvider);
}

QString EmptyThread::title() const { return title_->text(); }

void EmptyThread::showDocument(const DocumentPtr& document)
{
    const auto l10n = container_.read(l10nProvider);
    title_->setText(document ? l10n->chatWhatToDoWith(document->metadata().title()) : l10n->chatWhatToWrite());
    const QStringList next = document ? chatSuggestions(*l10n) : chatCreateSuggestions(*l10n);
    if (next == suggestions_)
        return;
    suggestions_ = next;
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < suggestions_.size(); ++i) {
        auto* row = new SuggestionRow(suggestions_[i], widget());
        const QString text = suggestions_[i];
        connect(row, &QAbstractButton::clicked, this, [this, text] {
            if (onSuggestion_)
                onSuggestion_(text);
        });
        rows_->addWidget(row);
    }
}

void EmptyThread::choose(int index)
{
    if (index < 0 || index >= suggestions_.size() || !onSuggestion_)
        return;
    onSuggestion_(suggestions_[index]);
}

} // namespace quillory
