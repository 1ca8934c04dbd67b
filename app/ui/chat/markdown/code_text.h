#pragma once

#include "ui/chat/markdown/code_highlighter.h"
#include "ui/common/selectable_text_view.h"

#include <QTextCharFormat>
#include <QTextCursor>

#include <memory>
#include <optional>

class QTextDocument;
class QTimer;

namespace quillory {

// The code of a code block: one unwrapped line per line of code in the
// code style, coloured by its tokens when it has them; selectable with the
// mouse and the keyboard. Long code goes into its document in slices of a
// few milliseconds, one at once and the rest on the next turns of the event
// loop, its lines in view drawn plain meanwhile and its size measured from
// its lines, so that no frame waits for it.
class CodeText : public SelectableTextView {
    Q_OBJECT
    Q_PROPERTY(QString text READ code)
public:
    explicit CodeText(QWidget* parent = nullptr);
    ~CodeText() override;

    // Code up to this length goes in at once; its size is its layout's.
    static constexpr qsizetype syncLimit = 8'000;
    static constexpr int sliceMs = 6;

    // Lays the code out again; `tokens` none: plain in the root colour.
    void setCode(const QString& code, std::optional<std::vector<CodeToken>> tokens);
    // Whether all of the code is in its document (long code: once the last slice went in).
    bool isLaidOut() const { return doc_ && !fill_; }
    // Puts in what is left at once.
    void finishFilling();
    // Adds text at the end of plain code (a fence that streams).
    void append(const QString& more);
    const QString& code() const { return code_; }
    bool isHighlighted() const { return highlighted_; }
    // The colour drawn at a position of the code (for the tests).
    QColor colorAt(int position) const;
    // The whole format drawn at a position of the code (for the tests).
    QTextCharFormat formatAt(int position) const;

    // Space around the code, inside the widget.
    void setPadding(QMargins padding);

    QSize sizeHint() const override;

signals:
    // The last slice of long code went in: it is drawn in its colours.
    void laidOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool selectsText() const override { return doc_ != nullptr && !fill_; }
    int positionAt(QPoint point) override;
    std::pair<int, int> wordAt(int position) override { return wordIn(doc_.get(), position); }
    QString textBetween(int from, int to) const override;
    int endPosition() const override;

private:
    // Puts the next slice of the code in (all of it when `whole`); whether all is in.
    bool fillSlice(bool whole);
    bool estimatesSize() const;
    QSize estimatedSize() const;
    void paintPlainLines(QRect area);

    // The code still to go in.
    struct Fill {
        QTextCursor cursor;
        QTextCharFormat plain;
        QTextCharFormat formats[32];
        std::vector<CodeToken> tokens;
        std::size_t next = 0;
        qsizetype at = 0;
    };

    QString code_;
    std::unique_ptr<Fill> fill_;
    QTimer* sliceTimer_ = nullptr;
    qreal lineHeight_ = 1;
    qreal advance_ = 1;
    qreal tabStop_ = 80;
    mutable std::optional<QSize> estimate_; // of long code, measured once
    QMargins padding_;
    bool highlighted_ = false;
    std::unique_ptr<QTextDocument> doc_;
};

} // namespace quillory
