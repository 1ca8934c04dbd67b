#include "ui/chat/composer/prompt_field.h"

#include "core/theme/app_theme.h"
#include "ui/chat/composer/composer_inputs.h"
#include "ui/common/theme_watch.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <utility>

#include <cmath>

namespace quillory {

PromptField::PromptField(QWidget* parent) : PasteGuarded<QPlainTextEdit>(parent)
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
        // A prompt can be a pasted document of a hundred thousand characters
        // in one paragraph, laid out again on every key. Shaping it through
        // the face's tables takes four fifths of that (40 ms a key at that
        // length); scripts that need shaping to be legible keep it.
        QFont face = prose.font();
        face.setStyleStrategy(QFont::StyleStrategy(face.styleStrategy() | QFont::PreferNoShaping));
        setFont(face);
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
    // A document keeps the font it was made with; the field passes its own
    // to the document it shows only when its font changes. A draft made
    // before (or shown first in another field) would type smaller than the
    // placeholder. Setting a font lays the whole draft out again: only when
    // it differs.
    if (draft->defaultFont() != font())
        draft->setDefaultFont(font());
    // Drafts are laid out again at this field's width; their line count decides the height.
    sizeConnection_ = connect(draft->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                              &PromptField::fit);
    moveCursor(QTextCursor::End);
    fit();
}

int PromptField::textLines() const
{
    // Only the first lines decide the height, so the count stops one past the
    // most the field shows. A paragraph the layout has not reached yet (after
    // a change of width it lays out on paint) is laid out here.
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    int lines = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid() && lines <= maxLines; block = block.next()) {
        if (!block.isVisible())
            continue;
        if (block.layout()->lineCount() == 0)
            layout->blockBoundingRect(block);
        lines += std::max(1, block.layout()->lineCount());
    }
    return std::min(lines, maxLines + 1);
}

int PromptField::shownLines() const { return std::clamp(textLines(), 1, maxLines); }

int PromptField::heightFor(int lines) const
{
    const QFontMetricsF metrics(font());
    const double margins = 2 * document()->documentMargin() + contentsMargins().top() + contentsMargins().bottom();
    // The layout gives each line a whole number of pixels, and the edit
    // scrolls so that the last line clears the bottom margin by one more:
    // short of either, eight lines show as seven and a blank.
    return int(std::ceil(lines * std::ceil(metrics.lineSpacing()) + margins)) + 1;
}

void PromptField::fit()
{
    // A fit changes the height and perhaps the scroll bar, and both resize
    // the field; asked for while that runs, it waits for the loop.
    if (fitting_ || resizing_) {
        queueFit();
        return;
    }
    fitting_ = true;
    const int lines = textLines();
    const int h = heightFor(std::clamp(lines, 1, maxLines));
    if (h != height() || minimumHeight() != h || maximumHeight() != h)
        setFixedHeight(h);
    // Beyond eight lines the field scrolls. The bar narrows the text, which
    // can only add lines: it comes when the text at the full width takes more
    // than eight and goes only when the text beside it fits in eight, so
    // neither change can undo itself whatever the width.
    const bool bar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    if (!bar && lines > maxLines)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    else if (bar && lines <= maxLines)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fitting_ = false;
}

void PromptField::queueFit()
{
    if (fitQueued_)
        return;
    fitQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            fitQueued_ = false;
            fit();
        },
        Qt::QueuedConnection);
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
    // The text is laid out again at the new width here; the height follows
    // from the loop, never from inside the resize.
    const bool outer = !std::exchange(resizing_, true);
    QPlainTextEdit::resizeEvent(event);
    if (outer)
        resizing_ = false;
    queueFit();
}

} // namespace quillory
