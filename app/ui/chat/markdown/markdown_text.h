#pragma once

#include "ui/chat/markdown/markdown_block.h"
#include "ui/chat/markdown/markdown_body.h"
#include "ui/chat/markdown/markdown_style.h"
#include "ui/common/selectable_text_view.h"

#include <memory>
#include <optional>
#include <vector>

class QTextBlockFormat;
class QTextDocument;

namespace quillory {

class MarkdownTextObjects;
class SourceScopeWatch;
class TexFormula;

// One run of inline markdown laid out as text: a paragraph, a heading, a
// table cell. Styled runs become text formats (never Qt rich text: the
// characters are inserted as they are), formulas are typeset and drawn on
// the text's baseline, citations and followable links are link widgets
// placed inline. Selectable with the mouse and the keyboard when allowed.
class MarkdownText : public SelectableTextView {
    Q_OBJECT
    Q_PROPERTY(QString text READ visibleText)
public:
    struct Content {
        MarkdownInlines inlines;
        TextStyle style;              // the base style of the run
        Qt::Alignment align = Qt::AlignLeft;
        bool wrap = true;             // table cells keep to one line per break
        friend bool operator==(const Content& a, const Content& b)
        {
            return a.inlines == b.inlines && a.align == b.align && a.wrap == b.wrap && a.style.size == b.style.size
                && a.style.weight == b.style.weight && a.style.color == b.style.color
                && a.style.lineHeight == b.style.lineHeight;
        }
    };

    explicit MarkdownText(QWidget* parent = nullptr);
    ~MarkdownText() override;

    void setContent(Content content, const MarkdownContext& context);
    const Content& content() const { return content_; }
    void setSelectable(bool selectable);
    bool isSelectable() const { return selectable_; }

    // The characters shown, formulas as their source between dollar signs
    // when typeset too, link widgets as their label.
    QString visibleText() const;
    // The distance from the top to the first line's baseline.
    int firstBaseline() const;
    // The widgets placed in the text (source and web links), in text order.
    const std::vector<QWidget*>& inlineWidgets() const { return widgets_; }
    // The zero-width breaks put into words too long for a line, which the
    // text shown and copied leaves out.
    int softBreakCount() const { return int(softBreaks_.size()); }
    // How often the text has been laid out since its content was set (for
    // the tests: a streamed paragraph is laid out once, at its width).
    int layoutPasses() const { return layoutPasses_; }

    bool hasHeightForWidth() const override { return content_.wrap; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool selectsText() const override { return selectable_; }
    int positionAt(QPoint point) override;
    std::pair<int, int> wordAt(int position) override;
    QString textBetween(int from, int to) const override { return textOf(from, to); }
    int endPosition() const override;

private:
    // Reads offsets, the layout and the selection for screen readers.
    friend class MarkdownTextAccessible;
    struct Formula;
    class RunWriter;

    // Builds the document from the content again; the steps, in order.
    void rebuild();
    void dropBuiltText();
    // A fresh document and the width it is likely laid out at; whether the
    // text is placed already.
    bool startDocument(const QFont& baseFont);
    QTextBlockFormat blockFormat() const;
    // Whether the text breaks anywhere (words too long for a line get no
    // breaks of ours), set as the document's wrap mode.
    bool chooseWrapMode(const RunWriter& writer);
    // Laid out now, or later, or by the caller of a rebuild for a width.
    void finishRebuild(bool placed);
    void relayout(int width) const;
    bool wordsNeedBreaksOfOurs(int width) const;
    void placeWidgets();
    QString textOf(int from, int to) const;
    double halfLeading() const;
    std::optional<double> baselineAt(int position) const;
    QSizeF objectSize(const QTextFormat& format) const;
    void drawObject(QPainter* painter, const QRectF& rect, int position, const QTextFormat& format) const;

    Content content_;
    MarkdownStyle style_;
    std::shared_ptr<const AppLocalizations> l10n_;
    bool selectable_ = false;
    double textAscent_ = 0;
    double textDescent_ = 0;
    std::unique_ptr<QTextDocument> doc_;
    std::unique_ptr<MarkdownTextObjects> objects_;
    std::vector<Formula> formulas_;
    std::vector<QWidget*> widgets_;
    std::vector<QString> widgetTexts_;
    // Where the text holds a break of our own (a zero-width space inside a
    // word too long for any line), in ascending order: not the agent's text.
    std::vector<int> softBreaks_;
    SourceScopeWatch* scope_;
    mutable int laidOutWidth_ = -1;
    int guessedWidth_ = -1;
    mutable int layoutPasses_ = 0;
    mutable std::vector<std::pair<int, int>> heights_;
    mutable std::optional<QSize> natural_; // unwrapped text: its own size
    // Words, then one long word: the words' width. Such a text breaks
    // anywhere where they fit a line, and takes breaks of ours elsewhere.
    std::optional<double> wordsBeforeWordWidth_;
    bool builtToBreakAnywhere_ = false;
    int modeWidth_ = -1; // the width the text is built again for
    mutable bool rebuilding_ = false;
};

} // namespace quillory
