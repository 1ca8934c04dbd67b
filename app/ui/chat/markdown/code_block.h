#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;

namespace quillory {

class AppLocalizations;
class CodeText;
class CopyFeedback;
class ToolbarButton;

// A code block: a header 32 high with the language and a copy button, then
// the code in the code style, highlighted once the fence is closed, scrolling
// sideways for long lines and downwards beyond 420; inside an outlined box of
// radius 8 on the inset colour.
class CodeBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr int headerHeight = 32;
    static constexpr int maxCodeHeight = 420;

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
    ToolbarButton* copyButton() const { return copy_; }
    CopyFeedback* copyFeedback() const { return feedback_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Header;
    void highlight();
    void refreshButton();
    int codeAreaHeight(int width) const;

    const AppLocalizations& texts() const;

    QString code_;
    std::shared_ptr<const AppLocalizations> l10n_;
    QString language_;
    bool streaming_;
    Header* header_;
    QLabel* label_;
    ToolbarButton* copy_;
    CopyFeedback* feedback_;
    QScrollArea* scroll_;
    CodeText* text_;
};

} // namespace quillory
