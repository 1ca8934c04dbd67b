#include "ui/chat/composer/prompt_field.h"

#include "core/theme/app_theme.h"
#include "ui/chat/composer/composer_inputs.h"
#include "ui/common/theme_watch.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextDocument>

#include <cmath>

namespace quillory {

PromptField::PromptField(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QString::fromLatin1(ComposerInputs::focusLabel));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The application's field rule draws a border, a fill and 13-px text; this
    // field has none of them and the reading style. It is not inside a list.
    theme_ = std::make_unique<ThemeWatch>(this, [this] {
        const TextStyle& prose = AppText::of().prose;
        setFont(prose.font());
        setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; background: transparent; padding: 0px; "
                                     "font-size: %1px; color: %2; }")
                          .arg(prose.size)
                          .arg(ThemeColors::of().onSurface.name()));
        fit();
    });
    connect(this, &QPlainTextEdit::textChanged, this, &PromptField::fit);
}

PromptField::~PromptField() = default;

void PromptField::setDraft(QTextDocument* draft)
{
    if (!draft || draft == document())
        return;
    disconnect(sizeConnection_);
    setDocument(draft);
    // Drafts are laid out again at this field's width; their line count decides the height.
    sizeConnection_ = connect(draft->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                              &PromptField::fit);
    moveCursor(QTextCursor::End);
    fit();
}

int PromptField::textLines() const
{
    // The plain-text layout counts laid-out lines as its height.
    return int(std::lround(document()->documentLayout()->documentSize().height()));
}

int PromptField::shownLines() const { return std::clamp(textLines(), 1, maxLines); }

int PromptField::heightFor(int lines) const
{
    const QFontMetricsF metrics(font());
    const double margins = 2 * document()->documentMargin() + contentsMargins().top() + contentsMargins().bottom();
    return int(std::ceil(lines * metrics.lineSpacing() + margins));
}

void PromptField::fit()
{
    const int h = heightFor(shownLines());
    if (h != height() || minimumHeight() != h)
        setFixedHeight(h);
    // Up to eight lines the field grows instead of scrolling.
    const Qt::ScrollBarPolicy policy = textLines() > maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
}

QSize PromptField::sizeHint() const { return {240, heightFor(shownLines())}; }

QSize PromptField::minimumSizeHint() const { return {60, heightFor(1)}; }

void PromptField::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::NoModifier) {
        event->accept();
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void PromptField::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    fit();
}

} // namespace quillory
