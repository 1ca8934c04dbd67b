#pragma once

// The one text input of the document editor. The user types into a buffer of
// the field's own; it becomes one commit (one document operation, one undo
// step) 500 ms after the last keystroke, on Enter in a one-line field, when
// the field loses focus or when it goes away. While the field has focus an
// outside change of the document does not touch the buffer, so the cursor
// and the typing stay; without focus the buffer follows the document.
//
// The field knows nothing of documents: its owner gives it the text the
// document holds and a callback that turns a committed text into
// operations. That callback outlives the field when it commits as it goes
// away, so it must hold what it needs (the notifier, the document id), never
// the widget.

#include "core/async/scheduler.h"
#include "ui/common/color_role.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QTextEdit;

namespace quillory {

class SyncedTextField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    static constexpr int commitDelayMs = 500;
    static constexpr int denseSpacing = 6;

    // A text style of the theme by name ("titleSmall", "bodyMedium"…), with
    // an optional weight (500 or 600) and colour (success or text).
    struct Style {
        QString name = QStringLiteral("bodyMedium");
        std::optional<int> weight;
        std::optional<ColorRole> color;
    };

    struct Config {
        QString value;
        std::function<void(const QString&)> onCommit;
        std::optional<Style> style;
        QString hint;
        bool multiline = false;
        bool boxed = false;
    };

    // Timers run on the scheduler (a fake one in tests).
    SyncedTextField(Scheduler& scheduler, Config config, QWidget* parent = nullptr);
    ~SyncedTextField() override;

    // The owner's rebuild with the document's current text. With focus
    // nothing changes (a pending commit keeps running); without it a value
    // other than the buffer replaces the buffer.
    void configure(Config config);

    // The buffer.
    QString text() const;
    const Config& config() const { return config_; }
    bool hasPendingCommit() const { return timer_.isActive(); }
    // Commits now when a commit is pending; else nothing.
    void flush();

    // Before an undo or redo from the toolbar: every field that holds a
    // burst of typing commits it now, as a step of its own, and the fields
    // (the focused one too) show what the document holds from then on, even
    // with the focus, until the user types again: the undo's text, then a
    // redo's. The number of fields that committed.
    static int closeBursts();
    // Every field that holds a burst of typing commits it now: before a
    // control acts on what the fields show (a page's or a block's buttons,
    // which leave the focus where it is). The number of fields flushed.
    static int flushAll();
    // Whether the field shows the document's text while it has the focus.
    bool followsDocument() const { return following_; }

    // The input inside: a QLineEdit (one line) or a QTextEdit (multi-line).
    QWidget* input() const;
    QLineEdit* lineEdit() const { return line_; }
    QTextEdit* textEdit() const { return area_; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void applyLook();
    void userEdited();
    void commit();
    void setBuffer(const QString& text);
    void fitHeight();
    bool inputHasFocus() const;
    void showColor();

    Scheduler& scheduler_;
    Config config_;
    QLineEdit* line_ = nullptr;
    QTextEdit* area_ = nullptr;
    TimerHandle timer_;
    bool settingText_ = false;
    bool following_ = false;
};

} // namespace quillory
