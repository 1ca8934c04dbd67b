#pragma once

#include <QAbstractButton>

#include <functional>

namespace quillory {

// The look every link to a source or a web page shares: a flat text button
// whose label (reading style, weight 500, underlined, in the info colour)
// takes at most two lines of 290 wide and ends with an ellipsis when longer.
// Announced as a link; its tooltip shows on hover; without an action it is
// disabled.
class ReferenceLink : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int maxWidth = 290;
    static constexpr int minHeight = 32;
    static constexpr int padX = 3;
    static constexpr int padY = 2;

    ReferenceLink(QString label, QString tooltip, std::function<void()> action, QWidget* parent = nullptr);

    void setLink(QString label, QString tooltip, std::function<void()> action);
    const QString& label() const { return label_; }
    // The tooltip's text as given (the widget's toolTip() may be it escaped).
    const QString& tooltipText() const { return tooltip_; }
    // The label as drawn: whole, or cut with an ellipsis on its second line.
    QStringList visibleLines() const;
    // The distance from the top to the baseline of the label's first line.
    int firstBaseline() const;
    // Where the label lies in the button: its left edge, its width, and how
    // far its lines reach above the first baseline and below it. Text that
    // holds the link leaves room for the label alone; the padding around it
    // may reach into the text.
    struct LabelBox {
        double left = 0;
        double width = 0;
        double ascent = 0;
        double descent = 0;
    };
    LabelBox labelBox() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Plain: the label alone in the surrounding text's font and colour, not
    // a link (what a source link is where nothing can open it).
    void setPlain(bool plain);
    bool isPlain() const { return plain_; }

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Layout {
        QStringList lines;
        double width = 0;
        double lineHeight = 0;
        double ascent = 0;
    };
    Layout layoutLabel() const;
    QFont labelFont() const;

    QString label_;
    QString tooltip_;
    std::function<void()> action_;
    bool hovered_ = false;
    bool plain_ = false;
};

} // namespace quillory
