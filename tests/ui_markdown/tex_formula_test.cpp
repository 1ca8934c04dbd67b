#include "ui/chat/markdown/tex/tex_formula.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace quillory;

namespace {

constexpr double kSize = 16;

std::optional<TexFormula> display(const char* tex)
{
    return TexFormula::typeset(QString::fromUtf8(tex), true, kSize);
}

std::optional<TexFormula> inlineFormula(const char* tex)
{
    return TexFormula::typeset(QString::fromUtf8(tex), false, kSize);
}

// The subset agents write typesets in both styles.
class TexSubset : public ::testing::TestWithParam<const char*> {};

TEST_P(TexSubset, TypesetsInDisplayAndTextStyle)
{
    for (const bool isDisplay : {true, false}) {
        const std::optional<TexFormula> f = TexFormula::typeset(QString::fromUtf8(GetParam()), isDisplay, kSize);
        ASSERT_TRUE(f) << GetParam();
        EXPECT_GT(f->width(), 0);
        EXPECT_GT(f->ascent() + f->descent(), 0);
    }
}

const char* const kSubset[] = {
    "x", "a+b=c", "E = mc^2", "x_i^2", "x_{i,j}^{n+1}", "f'(x)", "\\frac{a}{b}", "\\dfrac{1}{2} + \\tfrac{3}{4}",
    "\\frac{\\frac{a}{b}}{c}", "\\binom{n}{k}", "\\sqrt{2}", "\\sqrt[3]{x^2+1}", "\\sqrt{\\frac{a}{b}}",
    "\\alpha\\beta\\gamma\\Delta\\Omega\\varepsilon\\varphi", "\\sum_{i=1}^{n} i", "\\prod_{k} a_k",
    "\\int_0^1 f(x)\\,dx", "\\oint_C", "\\lim_{x \\to 0} \\frac{\\sin x}{x} = 1", "\\max_{i} x_i",
    "\\log_2 n + \\ln x + \\exp(y)", "\\operatorname{rank}(A)", "\\left( \\frac{a}{b} \\right)",
    "\\left[ x \\right]", "\\left\\{ x \\right\\}", "\\left| x \\right|", "\\left\\langle u, v \\right\\rangle",
    "\\left. \\frac{df}{dx} \\right|_{x=0}", "\\bigl( x \\bigr) \\Big[ y \\Big] \\bigg\\{ z \\bigg\\} \\Bigg|",
    "\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}", "\\begin{bmatrix} 1 & 0 \\\\ 0 & 1 \\end{bmatrix}",
    "\\begin{vmatrix} a & b \\\\ c & d \\end{vmatrix}", "\\begin{matrix} 1 & 2 & 3 \\end{matrix}",
    "f(x) = \\begin{cases} 1 & \\text{se } x > 0 \\\\ 0 & \\text{altrimenti} \\end{cases}",
    "\\begin{aligned} a &= b + c \\\\ &= d \\end{aligned}", "\\begin{array}{lcr} a & b & c \\end{array}",
    "\\text{Totale: } 1.000 \\text{ €}", "\\mathbb{R}^n \\mathcal{L} \\mathbf{v} \\mathrm{d}x \\mathit{ab}",
    "\\hat{x} \\bar{y} \\tilde{z} \\vec{v} \\dot{a} \\ddot{b} \\widehat{xyz} \\overline{AB} \\underline{c}",
    "a\\,b\\:c\\;d\\!e\\quad f\\qquad g~h\\ i", "x \\leq y \\geq z \\neq w \\approx v \\equiv u \\in S \\notin T",
    "A \\subseteq B \\cup C \\cap D \\setminus E", "p \\Rightarrow q \\iff r \\implies s \\to t \\mapsto u",
    "\\forall x \\exists y : x < y", "\\infty \\partial \\nabla \\hbar \\ell \\emptyset", "a \\pm b \\times c \\div d \\cdot e",
    "1, 2, \\ldots, n \\cdots", "\\overset{!}{=} \\underset{x}{\\max} \\stackrel{def}{=}", "x \\bmod 3, \\; y \\pmod{5}",
    "\\displaystyle\\sum_{n} \\textstyle\\sum_n", "\\left( \\begin{matrix} a \\\\ b \\\\ c \\\\ d \\\\ e \\end{matrix} \\right)",
    "\\left( \\left( \\left( x \\right) \\right) \\right)", "a \\\\ b", "\\not\\subset", "x^{y^{z^{w}}}",
    "\\textcolor{red}{x} + \\color{blue} y", "\\%\\ \\$\\ \\#\\ \\&\\ \\_\\ \\{\\}", "α + β ≤ γ · 2 × 3 → ∞",
};

INSTANTIATE_TEST_SUITE_P(Formulas, TexSubset, ::testing::ValuesIn(kSubset));

// What this layer cannot typeset gives nothing, so that the caller shows the
// source; it never throws.
class TexOutsideSubset : public ::testing::TestWithParam<const char*> {};

TEST_P(TexOutsideSubset, GivesNothing)
{
    EXPECT_FALSE(display(GetParam())) << GetParam();
    EXPECT_FALSE(inlineFormula(GetParam())) << GetParam();
}

const char* const kOutside[] = {
    "\\unknowncommand", "\\frac{a}", "{a", "a}", "x^", "x^^2", "x_1_2", "a & b", "\\left( x", "x \\right)",
    "\\begin{pmatrix} a", "\\begin{foo} a \\end{foo}", "\\begin{matrix} a \\end{pmatrix}", "\\sqrt[3", "\\text{a",
    "\\text{\\alpha}", "\\", "$", "#", "\\hspace{1furlong}", "\\not\\frac{a}{b}",
};

INSTANTIATE_TEST_SUITE_P(Formulas, TexOutsideSubset, ::testing::ValuesIn(kOutside));

TEST(TexLimits, DeepNestingAndLongSourceGiveNothing)
{
    EXPECT_FALSE(display(std::string(200, '{').append(200, '}').c_str()));
    std::string scripts = "x";
    for (int i = 0; i < 100; ++i)
        scripts += "^{x";
    scripts += std::string(100, '}');
    EXPECT_FALSE(display(scripts.c_str()));
    EXPECT_FALSE(display(std::string(30000, 'x').c_str()));
}

TEST(TexLayout, FollowsTheRulesOfTex)
{
    const auto x = inlineFormula("x");
    const auto square = inlineFormula("x^2");
    const auto index = inlineFormula("x_2");
    ASSERT_TRUE(x && square && index);
    EXPECT_GT(square->width(), x->width());
    EXPECT_GT(square->ascent(), x->ascent());   // the exponent is raised
    EXPECT_GT(index->descent(), x->descent());  // the index is lowered

    const auto displayFraction = display("\\frac{a}{b}");
    const auto textFraction = inlineFormula("\\frac{a}{b}");
    ASSERT_TRUE(displayFraction && textFraction);
    EXPECT_GT(displayFraction->ascent() + displayFraction->descent(), textFraction->ascent() + textFraction->descent());

    // In display style the limits of a sum go above and below it; in text
    // style they are scripts beside it.
    const auto displaySum = display("\\sum_{i=1}^{n}");
    const auto textSum = inlineFormula("\\sum_{i=1}^{n}");
    ASSERT_TRUE(displaySum && textSum);
    EXPECT_GT(displaySum->ascent() + displaySum->descent(), textSum->ascent() + textSum->descent());
    EXPECT_LT(displaySum->width(), textSum->width() * 1.2);

    // \left and \right grow with what they hold.
    const auto plain = display("(x)");
    const auto grown = display("\\left( \\frac{\\frac{a}{b}}{\\frac{c}{d}} \\right)");
    ASSERT_TRUE(plain && grown);
    EXPECT_GT(grown->ascent() + grown->descent(), 2 * (plain->ascent() + plain->descent()));

    // A relation stands between thick spaces, a binary operator between
    // medium ones, and a leading minus is ordinary.
    const auto relation = inlineFormula("a=b");
    const auto binary = inlineFormula("a+b");
    const auto tight = inlineFormula("ab");
    ASSERT_TRUE(relation && binary && tight);
    EXPECT_GT(binary->width(), tight->width());
    const auto unary = inlineFormula("-b");
    const auto spaced = inlineFormula("a-b");
    ASSERT_TRUE(unary && spaced);
    EXPECT_GT(spaced->width() - unary->width(), x->width());
}

TEST(TexLayout, InkStaysInsideTheReportedExtent)
{
    for (const char* tex : {"\\frac{a}{b}", "\\sqrt{x^2+1}", "\\sum_{i=1}^{n} i^2", "\\left( \\frac{a}{b} \\right)",
                            "\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}", "\\int_0^1 f", "\\hat{x}"}) {
        const auto f = display(tex);
        ASSERT_TRUE(f) << tex;
        const int margin = 4;
        QImage image(int(std::ceil(f->width())) + 2 * margin, int(std::ceil(f->ascent() + f->descent())) + 2 * margin,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            f->paint(p, QPointF(margin, margin + f->ascent()), Qt::black);
        }
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) < 128)
                    continue;
                const bool in = x >= margin - 1 && x <= image.width() - margin && y >= margin - 1 && y <= image.height() - margin;
                (in ? inside : outside)++;
            }
        }
        EXPECT_GT(inside, 10) << tex;
        EXPECT_EQ(outside, 0) << tex;
    }
}

} // namespace
