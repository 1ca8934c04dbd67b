#pragma once

// The text of one agent message in the transcript, also while it streams:
// the agent markdown renderer, with its caret while the reply streams. The
// transcript asks it for a text and a streaming flag and hears when its
// height may have changed.

#include <QString>
#include <QWidget>

#include <memory>

namespace quillory {

class AgentMarkdown;
class AppLocalizations;

class AgentText : public QWidget {
    Q_OBJECT
public:
    explicit AgentText(std::shared_ptr<const AppLocalizations> l10n, QWidget* parent = nullptr);

    void setText(const QString& text, bool streaming);
    const QString& text() const { return text_; }
    bool isStreaming() const { return streaming_; }
    AgentMarkdown* markdown() const { return markdown_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // What it shows changed after setText returned (a streamed text shown at the next frame).
    void contentChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString text_;
    bool streaming_ = false;
    AgentMarkdown* markdown_;
};

} // namespace quillory
