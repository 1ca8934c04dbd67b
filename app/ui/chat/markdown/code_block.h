#pragma once

#include <QWidget>

#include <memory>

namespace quillory {

class AppLocalizations;
class CodeText;
class CopyFeedback;
class ScrollBox;
class ToolbarButton;

// A code block: a header 32 high with the language and a copy button, then
// the code in the code style, highlighted once the fence is closed, scrolling
// sideways for long lines and downwards beyond 420; inside an outlined box of
// radius 8 on the inset colour. The box, the header's line and the label are
// painted here rather than made of widgets: a reply can hold many blocks, and
// under the application's style sheet every widget is dear to make.
class CodeBlock : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ label)
public:
    static constexpr int headerHeight = 32;
    static constexpr int maxCodeHeight = 420;
    static constexpr int radius = 8;

    CodeBlock(QString code, QString language, bool streaming, QWidget* parent = nullptr,
              std::shared_ptr<const AppLocalizations> l10n = nullptr);

    // New code for the same block: code that only grew while it streams is
    // appended, so the copy state and the scroll position stay.
    void setCode(QString code, QString language, bool streaming);

    const QString& code() const { return code_; }
    const QString& language() const { return language_; }
    bool isStreaming() const { return streaming_; }
    // The header's label: the language as written, or "text" (it: "testo").
    QString label() const;
    bool isHighlighted() const;
    CodeText* codeView() const { return text_; }
    ScrollBox* codeArea() const { return scroll_; }
    ToolbarButton* copyButton() const { return copy_; }
    CopyFeedback* copyFeedback() const { return feedback_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    const AppLocalizations& texts() const;
    void highlight();
    void refreshButton();
    void arrange();
    int codeAreaHeight(int width) const;

    QString code_;
    std::shared_ptr<const AppLocalizations> l10n_;
    QString language_;
    bool streaming_;
    ToolbarButton* copy_;
    CopyFeedback* feedback_;
    ScrollBox* scroll_;
    CodeText* text_;
};

} // namespace quillory
