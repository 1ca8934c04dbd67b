#pragma once

// The agent's side of the transcript for a message without a card: its text
// through the agent text renderer, streaming while "isStreaming" is true; a
// failure message in a box filled with the danger colour at 8 %, with a
// border at 30 % and corners of 8, after an error glyph of 15 px.

#include <QWidget>

#include <memory>

namespace quillory {

class AgentText;
class AppLocalizations;
class IconGlyph;

class AgentMessage : public QWidget {
    Q_OBJECT
public:
    static constexpr int failureRadius = 8;
    static constexpr int failureIcon = 15;

    explicit AgentMessage(std::shared_ptr<const AppLocalizations> l10n, QWidget* parent = nullptr);

    void showText(const QString& text, bool streaming, bool failure);
    bool isFailure() const { return failure_; }
    AgentText* text() const { return text_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void contentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AgentText* text_;
    IconGlyph* icon_;
    bool failure_ = false;
};

} // namespace quillory
