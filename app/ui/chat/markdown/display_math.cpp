#include "ui/chat/markdown/display_math.h"

#include "ui/chat/markdown/markdown_style.h"
#include "ui/chat/markdown/tex/tex_formula.h"

#include <QPainter>

#include <cmath>

namespace quillory {

namespace {

QFont fallbackFont()
{
    const MarkdownStyle style = markdownStyle();
    TextStyle code = style.codeBlock;
    code.size = style.math.size;
    return code.font();
}

} // namespace

// Draws the formula (or its source) centred in whatever width it is given.
class DisplayMath::View : public QWidget {
public:
    explicit View(DisplayMath* owner) : owner_(owner) {}
    QSize sizeHint() const override { return owner_->contentSize() + QSize(0, 2 * DisplayMath::margin); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const MarkdownStyle style = markdownStyle();
        const QSize content = owner_->contentSize();
        const double x = std::max(0.0, (width() - content.width()) / 2.0);
        if (owner_->formula_) {
            owner_->formula_->paint(p, QPointF(x, DisplayMath::margin + owner_->formula_->ascent()), style.math.color);
            return;
        }
        p.setFont(fallbackFont());
        p.setPen(style.codeBlock.color);
        p.drawText(QRectF(x, DisplayMath::margin, content.width(), content.height()), Qt::AlignLeft | Qt::TextDontClip,
                   owner_->tex_);
    }

private:
    DisplayMath* owner_;
};

DisplayMath::DisplayMath(QString tex, QWidget* parent) : ScrollBox(parent), tex_(std::move(tex))
{
    setObjectName(QStringLiteral("DisplayMath"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const MarkdownStyle style = markdownStyle();
    if (std::optional<TexFormula> f = TexFormula::typeset(tex_, true, style.math.size))
        formula_ = std::make_unique<TexFormula>(*f);
    setContent(new View(this), /*stretch=*/true);
}

DisplayMath::~DisplayMath() = default;

QSize DisplayMath::contentSize() const
{
    if (formula_)
        return {int(std::ceil(formula_->width())), int(std::ceil(formula_->ascent() + formula_->descent()))};
    const QFontMetrics m(fallbackFont());
    return m.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, tex_).size();
}

} // namespace quillory
