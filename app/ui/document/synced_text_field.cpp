#include "ui/document/synced_text_field.h"

#include "ui/common/paste_guarded.h"

#include <QAbstractTextDocumentLayout>
#include <QStyle>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

QString colorName(ColorRole role)
{
    switch (role) {
    case ColorRole::success: return QStringLiteral("success");
    default: return QStringLiteral("text");
    }
}

// The fields on screen, for closeBursts.
std::vector<SyncedTextField*>& liveFields()
{
    static std::vector<SyncedTextField*> fields;
    return fields;
}

} // namespace

SyncedTextField::SyncedTextField(Scheduler& scheduler, Config config, QWidget* parent)
    : QWidget(parent), scheduler_(scheduler), config_(std::move(config))
{
    setObjectName(QStringLiteral("SyncedTextField"));
    build();
    liveFields().push_back(this);
}

SyncedTextField::~SyncedTextField()
{
    // Stop hearing of focus first: the input's own teardown must not commit
    // a second time.
    if (QWidget* in = input())
        in->removeEventFilter(this);
    if (area_)
        area_->viewport()->removeEventFilter(this);
    std::erase(liveFields(), this);
    flush();
}

namespace {

// The live fields that pass the test, held so that one going meanwhile (a
// commit rebuilds the editor) is passed over.
template<typename Test>
QList<QPointer<SyncedTextField>> liveFieldsWhere(Test test)
{
    QList<QPointer<SyncedTextField>> fields;
    for (SyncedTextField* f : liveFields())
        if (test(f))
            fields.push_back(f);
    return fields;
}

} // namespace

int SyncedTextField::closeBursts()
{
    const auto fields = liveFieldsWhere([](SyncedTextField* f) { return f->hasPendingCommit() || f->inputHasFocus(); });
    for (const QPointer<SyncedTextField>& f : fields)
        if (f)
            f->following_ = true;
    return flushAll();
}

int SyncedTextField::flushAll()
{
    int flushed = 0;
    for (const QPointer<SyncedTextField>& f : liveFieldsWhere([](SyncedTextField* f) { return f->hasPendingCommit(); })) {
        if (!f || !f->hasPendingCommit())
            continue;
        f->flush();
        ++flushed;
    }
    return flushed;
}

void SyncedTextField::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (config_.multiline) {
        area_ = new PasteGuarded<QTextEdit>(this);
        area_->setObjectName(QStringLiteral("fieldInput"));
        area_->setAcceptRichText(false);
        area_->setLineWrapMode(QTextEdit::WidgetWidth);
        area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area_->setTabChangesFocus(true);
        area_->setFrameShape(QFrame::NoFrame);
        area_->document()->setDocumentMargin(0);
        area_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setBuffer(config_.value);
        connect(area_, &QTextEdit::textChanged, this, [this] {
            if (!settingText_)
                userEdited();
            showColor();
        });
        // The edit lays its text out at its own width; the field follows
        // the height that takes.
        connect(area_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this](const QSizeF&) { fitHeight(); });
        area_->viewport()->installEventFilter(this);
        area_->installEventFilter(this);
        column->addWidget(area_);
    } else {
        line_ = new QLineEdit(this);
        line_->setObjectName(QStringLiteral("fieldInput"));
        setBuffer(config_.value);
        // textEdited comes only from the user, never from setText.
        connect(line_, &QLineEdit::textEdited, this, [this] { userEdited(); });
        connect(line_, &QLineEdit::textChanged, this, [this] { showColor(); });
        connect(line_, &QLineEdit::returnPressed, this, [this] { flush(); });
        line_->installEventFilter(this);
        column->addWidget(line_);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyLook();
}

void SyncedTextField::applyLook()
{
    QWidget* in = input();
    const Style style = config_.style.value_or(Style{});
    in->setProperty("dense", !config_.boxed);
    in->setProperty("fieldStyle", config_.boxed && !config_.style ? QString() : style.name);
    in->setProperty("fieldWeight", style.weight ? QString::number(*style.weight) : QString());
    in->setProperty("fieldColor", style.color && !text().isEmpty() ? colorName(*style.color) : QString());
    if (line_)
        line_->setPlaceholderText(config_.hint);
    else
        area_->setPlaceholderText(config_.hint);
    // The application's style sheet reads these properties: a field on
    // screen takes them now, one not yet shown when it is first polished.
    if (in->testAttribute(Qt::WA_WState_Polished)) {
        in->style()->unpolish(in);
        in->style()->polish(in);
    }
    fitHeight();
}

void SyncedTextField::configure(Config config)
{
    const bool lookChanged = config.hint != config_.hint || config.boxed != config_.boxed ||
                             (config.style.has_value() != config_.style.has_value()) ||
                             (config.style && config_.style &&
                              (config.style->name != config_.style->name || config.style->weight != config_.style->weight ||
                               config.style->color != config_.style->color));
    config_ = std::move(config);
    if (lookChanged)
        applyLook();
    if (inputHasFocus() && !following_)
        return;
    if (config_.value != text())
        setBuffer(config_.value);
}

void SyncedTextField::showColor()
{
    // A text colour of its own (a metric's change in the success colour)
    // is the typed text's: the hint of an empty field stays a hint, in the
    // style's own placeholder colour.
    const std::optional<ColorRole> color = config_.style ? config_.style->color : std::nullopt;
    if (!color)
        return;
    QWidget* in = input();
    const QString wanted = text().isEmpty() ? QString() : colorName(*color);
    if (in->property("fieldColor").toString() == wanted)
        return;
    in->setProperty("fieldColor", wanted);
    if (in->testAttribute(Qt::WA_WState_Polished)) {
        in->style()->unpolish(in);
        in->style()->polish(in);
    }
}

QString SyncedTextField::text() const
{
    return line_ ? line_->text() : area_->toPlainText();
}

QWidget* SyncedTextField::input() const
{
    return line_ ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(area_);
}

namespace {

// Where the cursor goes when a field the user is in shows another text: at
// the end of what changed (an undo's or a redo's text).
int cursorAfterChange(const QString& before, const QString& after)
{
    const int most = int(std::min(before.size(), after.size()));
    int suffix = 0;
    while (suffix < most && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;
    return int(after.size()) - suffix;
}

} // namespace

void SyncedTextField::setBuffer(const QString& text)
{
    settingText_ = true;
    const bool focused = inputHasFocus();
    const int cursor = focused ? cursorAfterChange(this->text(), text) : 0;
    if (line_) {
        line_->setText(text);
        line_->setCursorPosition(cursor);
    } else {
        area_->setPlainText(text);
        if (focused) {
            QTextCursor c = area_->textCursor();
            c.setPosition(cursor);
            area_->setTextCursor(c);
        }
    }
    settingText_ = false;
}

void SyncedTextField::userEdited()
{
    following_ = false;
    timer_ = scheduler_.start(commitDelayMs, [this] {
        timer_ = TimerHandle();
        commit();
    });
}

void SyncedTextField::flush()
{
    if (!timer_.isActive())
        return;
    timer_.cancel();
    commit();
}

void SyncedTextField::commit()
{
    const QString current = text();
    if (current == config_.value || !config_.onCommit)
        return;
    // The callback may rebuild the owner, which may configure this field
    // again: call a copy.
    const auto onCommit = config_.onCommit;
    onCommit(current);
}

bool SyncedTextField::inputHasFocus() const
{
    const QWidget* in = input();
    return in && in->hasFocus();
}

bool SyncedTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == input()) {
        if (event->type() == QEvent::FocusOut) {
            following_ = false;
            flush();
        }
    } else if (area_ && watched == area_->viewport() && event->type() == QEvent::Resize) {
        fitHeight();
    }
    return QWidget::eventFilter(watched, event);
}

bool SyncedTextField::event(QEvent* event)
{
    // The input took its style (and with it its font) as it was first
    // shown: its text's height changed with it.
    if (event->type() == QEvent::ChildPolished)
        fitHeight();
    return QWidget::event(event);
}

void SyncedTextField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void SyncedTextField::fitHeight()
{
    if (!area_)
        return;
    // Grows with its text: as many lines as the text takes at this width,
    // at least one.
    // The frame and the padding are what the input has beyond its viewport.
    const int chrome = std::max(0, area_->height() - area_->viewport()->height());
    const int lines = int(std::ceil(area_->document()->documentLayout()->documentSize().height()));
    const int one = area_->fontMetrics().lineSpacing();
    const int height = std::max(lines, one) + chrome;
    if (area_->height() != height || area_->minimumHeight() != height) {
        area_->setFixedHeight(height);
        updateGeometry();
    }
}

QSize SyncedTextField::sizeHint() const
{
    const QSize inner = input()->sizeHint();
    if (area_)
        return QSize(inner.width(), area_->height());
    return inner;
}

} // namespace quillory
