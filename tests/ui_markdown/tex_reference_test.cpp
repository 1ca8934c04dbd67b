// Our TeX typesetter held against KaTeX itself, run with node on formulas of
// our own tables: what share of KaTeX's documented examples we typeset, and
// how closely our boxes agree with KaTeX's where both typeset.

#include "ui/chat/markdown/tex/tex_formula.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace quillory;

namespace {

constexpr double kTexPixels = 16;      // KaTeX's em at this size is our pixel size
constexpr double kBoxTolerance = 1.0;  // px

const QString kTableDir = QStringLiteral(QUILLORY_SOURCE_DIR "/tests/ui_markdown/tex_reference/");

struct TexCase {
    QString tex;
    bool display = false;
};

// KaTeX's box of a formula in em; a width of -1 is one KaTeX's output leaves
// to the page (an equation tag).
struct KatexBox {
    bool ok = false;
    double width = -1;
    double height = 0;
    double depth = 0;
    bool lines = false; // lines broken at the top: KaTeX gives no box of the whole
};

std::vector<TexCase> readTable(const QString& name)
{
    QFile file(kTableDir + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<TexCase> out;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        TexCase c;
        if (line.startsWith(QLatin1String("display:"))) {
            c.display = true;
            line = line.mid(8).trimmed();
        }
        c.tex = line;
        out.push_back(c);
    }
    return out;
}

// Runs KaTeX on the formulas; an empty result (and a message) when node or
// the reference is missing or fails.
std::vector<KatexBox> katexBoxes(const std::vector<TexCase>& cases, QString* error)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString katex = QStringLiteral(QUILLORY_SOURCE_DIR "/tests/references/node_modules/katex");
    if (node.isEmpty() || !QFile::exists(katex + QStringLiteral("/dist/katex.js"))) {
        *error = QStringLiteral("node and the KaTeX reference (scripts/setup installs both) are needed");
        return {};
    }
    QTemporaryDir dir;
    QJsonArray input;
    for (const TexCase& c : cases)
        input.append(QJsonObject{{QStringLiteral("tex"), c.tex}, {QStringLiteral("display"), c.display}});
    QFile file(dir.filePath(QStringLiteral("formulas.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(input).toJson()) < 0) {
        *error = QStringLiteral("cannot write the formulas for KaTeX");
        return {};
    }
    file.close();
    QProcess process;
    process.start(node, {kTableDir + QStringLiteral("katex_boxes.mjs"), file.fileName(), katex});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        *error = QStringLiteral("KaTeX failed: ") + QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    const QJsonArray output = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    if (output.size() != qsizetype(cases.size())) {
        *error = QStringLiteral("KaTeX gave %1 boxes for %2 formulas").arg(output.size()).arg(cases.size());
        return {};
    }
    std::vector<KatexBox> out;
    for (const QJsonValue& v : output) {
        const QJsonObject o = v.toObject();
        KatexBox b;
        b.ok = o.value(QStringLiteral("ok")).toBool();
        b.width = o.value(QStringLiteral("width")).isDouble() ? o.value(QStringLiteral("width")).toDouble() : -1;
        b.lines = b.ok && o.value(QStringLiteral("height")).isNull();
        b.height = o.value(QStringLiteral("height")).toDouble();
        b.depth = o.value(QStringLiteral("depth")).toDouble();
        out.push_back(b);
    }
    return out;
}

struct Comparison {
    TexCase formula;
    KatexBox katex;
    std::optional<TexFormula> ours;
    // Ours minus KaTeX's, in px; width NaN when KaTeX's is the page's.
    double width = 0;
    double height = 0;
    double depth = 0;
    bool agrees() const
    {
        return (std::isnan(width) || std::abs(width) <= kBoxTolerance) && std::abs(height) <= kBoxTolerance
               && std::abs(depth) <= kBoxTolerance;
    }
};

std::vector<Comparison> compare(const std::vector<TexCase>& cases, QString* error)
{
    const std::vector<KatexBox> boxes = katexBoxes(cases, error);
    if (boxes.empty())
        return {};
    std::vector<Comparison> out;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Comparison c{cases[i], boxes[i], TexFormula::typeset(cases[i].tex, cases[i].display, kTexPixels)};
        if (c.ours && c.katex.ok && !c.katex.lines) {
            c.width = c.katex.width < 0 ? std::nan("") : c.ours->width() - c.katex.width * kTexPixels;
            c.height = c.ours->ascent() - c.katex.height * kTexPixels;
            c.depth = c.ours->descent() - c.katex.depth * kTexPixels;
        }
        out.push_back(std::move(c));
    }
    return out;
}

QString describe(const Comparison& c)
{
    if (!c.ours)
        return QStringLiteral("not typeset: %1").arg(c.formula.tex);
    return QStringLiteral("%1  (width %2, height %3, depth %4 px off)")
        .arg(c.formula.tex)
        .arg(c.width, 0, 'f', 2)
        .arg(c.height, 0, 'f', 2)
        .arg(c.depth, 0, 'f', 2);
}

struct Figures {
    int referenced = 0; // formulas KaTeX typesets
    int typeset = 0;    // of those, formulas we typeset too
    int compared = 0;   // of those, formulas KaTeX gives one box for
    int agreeing = 0;   // of those, boxes within the tolerance
    double medianWidthRatio = 0;
    double coverage() const { return referenced ? double(typeset) / referenced : 0; }
    double agreement() const { return compared ? double(agreeing) / compared : 0; }
};

Figures figures(const std::vector<Comparison>& all)
{
    Figures f;
    std::vector<double> ratios;
    for (const Comparison& c : all) {
        if (!c.katex.ok)
            continue;
        ++f.referenced;
        if (!c.ours)
            continue;
        ++f.typeset;
        if (c.katex.lines)
            continue;
        ++f.compared;
        if (c.agrees())
            ++f.agreeing;
        if (c.katex.width > 0)
            ratios.push_back(c.ours->width() / (c.katex.width * kTexPixels));
    }
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        f.medianWidthRatio = ratios[ratios.size() / 2];
    }
    return f;
}

void print(const char* what, const Figures& f)
{
    std::printf("%s: %d of %d typeset (%.1f %%); of %d with one box, %d within %.0f px of KaTeX's (%.1f %%); "
                "median width ratio %.3f\n",
                what, f.typeset, f.referenced, 100 * f.coverage(), f.compared, f.agreeing, kBoxTolerance,
                100 * f.agreement(), f.medianWidthRatio);
}

TEST(TexAgainstKatex, TypesetsTheDocumentedExamples)
{
    const std::vector<TexCase> cases = readTable(QStringLiteral("documented_functions.txt"));
    ASSERT_GT(cases.size(), 900u) << "the table of documented examples is missing";
    QString error;
    const std::vector<Comparison> all = compare(cases, &error);
    ASSERT_FALSE(all.empty()) << error.toStdString();
    const Figures f = figures(all);
    print("KaTeX's documented examples", f);
    QStringList missing;
    for (const Comparison& c : all) {
        if (c.katex.ok && !c.ours)
            missing << c.formula.tex;
    }
    EXPECT_GE(f.coverage(), 0.85) << "not typeset:\n" << missing.join(u'\n').toStdString();
    // Every formula KaTeX refuses is one we refuse too, rather than drawing
    // something of our own.
    for (const Comparison& c : all)
        EXPECT_FALSE(!c.katex.ok && c.ours) << c.formula.tex.toStdString();
}

TEST(TexAgainstKatex, AgentFormulasTypesetAsKatexDoes)
{
    // Formulas as answers hold them, measured and not tuned to: the figures
    // are printed for the record; the bar only catches a large slide.
    const std::vector<TexCase> cases = readTable(QStringLiteral("agent_formulas.txt"));
    ASSERT_GT(cases.size(), 100u);
    QString error;
    const std::vector<Comparison> all = compare(cases, &error);
    ASSERT_FALSE(all.empty()) << error.toStdString();
    const Figures f = figures(all);
    print("formulas of agents' answers", f);
    for (const Comparison& c : all) {
        if (c.katex.ok && (!c.ours || !c.agrees()))
            std::printf("  %s\n", describe(c).toUtf8().constData());
    }
    EXPECT_GE(f.coverage(), 0.9);
}

// The formulas agents write that were drawn wrongly or not at all: each is
// typeset, and its box is KaTeX's within a pixel at 16 px.
const char* const kHeldFormulas[] = {
    // Limits of integrals beside the sign.
    "display:\\int_0^T r(t) \\, dt", "display:\\int_a^b f(x)\\,dx", "\\int_a^b f(x)\\,dx",
    // Bars that grow.
    "display:\\left| \\frac{x - \\mu}{\\sigma} \\right| < 2", "display:\\left\\| \\frac{a}{b} \\right\\|",
    "display:\\left\\lvert \\frac{a}{b} \\right\\rvert",
    // Long arrows.
    "a \\longrightarrow b", "a \\Longrightarrow b", "a \\Longleftarrow b", "a \\Longleftrightarrow b",
    "a \\iff b", "a \\implies b", "a \\longleftrightarrow b", "a \\longmapsto b", "a \\dashrightarrow b",
    // Cases and matrices.
    "display:f(x) = \\begin{cases} 1 & x > 0 \\\\ 0 & x \\le 0 \\end{cases}",
    "display:\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}",
    "display:\\begin{pmatrix} 1 & 0 & 0 \\\\ 0 & 1 & 0 \\\\ 0 & 0 & 1 \\end{pmatrix}",
    "display:\\begin{bmatrix} x_1 \\\\ x_2 \\end{bmatrix}",
    // Radicals over tall bodies.
    "display:\\sqrt{\\sum_i v_i^2}", "display:\\sqrt{\\frac{a}{b}}",
    // The body at the sign's advance, a narrow index pulling the sign back.
    "\\sqrt{x^2+y^2}", "\\sqrt[3]{8} = 2", "\\sqrt[n]{a}", "\\sqrt{}",
    // Arrays: outer padding and rules.
    "display:\\begin{array}{cc}a & b\\\\c & d\\end{array}", "display:\\begin{array}{|c|c|}a & b\\\\c & d\\end{array}",
    "display:\\begin{array}{c|c} a & b \\\\ \\hline c & d \\end{array}",
    // Fractions in a given style.
    "\\dfrac{1}{2}", "display:\\tfrac{1}{2}", "\\dfrac{a+b}{c}",
    // Once shown as their source.
    "display:\\underbrace{a+\\cdots+a}_{n \\text{ volte}}", "display:\\overbrace{1+2+3}^{6}",
    "display:A \\xrightarrow{\\text{30 giorni}} B", "display:\\boxed{M = 11.576{,}25}", "\\cancel{x}",
    "\\text{\\'e}", "\\text{perch\\'e}", "display:{n \\choose k}", "display:a \\over b", "display:a \\atop b",
    "display:\\sum_{\\substack{0<i<m\\\\0<j<n}} a_{ij}", "display:\\tag{1} x + y = 2", "\\phantom{x}y",
    "\\bf x + y", "\\small x", "\\overrightarrow{AB}", "a \\xleftarrow{f} b",
    "display:\\operatornamewithlimits{argmax}_{x} f(x)", "a \\lt b", "\\rule{1em}{0.5em}",
    "\\def\\f{x^2} \\f + \\f", "\\square", "a \\succeq b", "a \\approxeq b", "A \\subsetneqq B", "\\Alpha",
    "\\varGamma",
    // A \\middle delimiter grows with the \\left and \\right around it.
    "display:P\\left( \\frac{a}{b} \\middle| c \\right)",
    // Where scripts of operators go: beside a starred name in text style,
    // below \\mathop only when told, below the names that carry \\limits.
    "\\operatorname*{arg\\,max}_x f", "display:\\mathop{x}_n^2", "\\mathop{x}\\limits_n",
    "\\plim_{n\\to\\infty} x", "\\varliminf_{n\\to\\infty} x_n", "display:\\varinjlim_n",
    // Italic corrections: of math italic letters, of calligraphic capitals,
    // of the partial sign and of an upright run's last letter only.
    "P(A \\mid B) = \\frac{P(B \\mid A)\\,P(A)}{P(B)}", "\\hat{\\beta} = (X^\\top X)^{-1} X^\\top y",
    "\\mathcal{N}(0, \\sigma^2)", "\\frac{\\partial f}{\\partial x}", "\\mathrm{fx} + \\operatorname{diff}",
    "\\boldsymbol{\\beta}_0 + \\boldsymbol{X}\\boldsymbol{\\beta}", "\\boldsymbol{fV}",
    // Fractions spaced as ordinary atoms.
    "S_n = a_1 \\frac{1 - q^n}{1 - q}", "P(X = k) = \\binom{n}{k} p^k",
    // The boxes of arrows built of two pieces, the colon of maps, the dots
    // of matrices.
    "\\longrightarrow", "\\Longleftrightarrow", "\\hookrightarrow", "f\\colon A\\to B",
    "display:\\begin{bmatrix} a_{11} & \\cdots & a_{1n} \\\\ \\vdots & \\ddots & \\vdots \\\\ a_{m1} & \\cdots & "
    "a_{mn} \\end{bmatrix}",
    // Blanks in text after a dimension and after commands named by letters
    // are taken by them.
    "\\text{a\\kern1em b}", "\\text{a \\scriptsize A}", "\\text{a\\quad b}", "\\text{a\\, b}", "\\LaTeX",
    // Continued fractions: display style, text-style parts, the numerator
    // on a strut, no space after.
    "display:\\cfrac{1}{1+\\cfrac{1}{1+\\cfrac{1}{x}}}", "x = a_0 + \\cfrac{1}{a_1 + \\cfrac{1}{a_2}}",
    // Null delimiters keep the text size in scripts.
    "f(x) = \\frac{1}{\\sigma\\sqrt{2\\pi}} e^{-\\frac{(x-\\mu)^2}{2\\sigma^2}}", "x_{\\left. a \\right|}",
    // Colon relations typed as themselves.
    "a \xe2\x89\x94 b \xe2\x89\x95 c \xe2\xa9\xb4 d",
    // A relation of the AMS face whose ink is not its box.
    "\\eqcirc", "display:x \\eqcirc y",
    // Mathematical italic letters typed in text and in math.
    "\\text{\xf0\x9d\x90\xb4-\xf0\x9d\x91\x8d \xf0\x9d\x91\x8e-\xf0\x9d\x91\xa7}",
    "\xf0\x9d\x90\xb4 + \xf0\x9d\x91\x8e", "\xf0\x9d\x91\x8d_{\xf0\x9d\x91\x97}",
    "\\text{\xf0\x9d\x90\x80\xf0\x9d\x90\x9a \xf0\x9d\x96\xa0\xf0\x9d\x96\xba \xf0\x9d\x9a\x8a \xf0\x9d\x9f\x8f}",
};

// Glyphs whose ink reaches below the box TeX's font gives them (the stroke
// under the not-equal of these relations): our box holds the ink, so it is
// deeper than KaTeX's, never shallower.
bool inkBelowKatexBox(const QString& tex)
{
    return tex.contains(QLatin1String("neqq"));
}

TEST(TexAgainstKatex, HeldFormulasDrawAsKatexDraws)
{
    std::vector<TexCase> cases;
    for (const char* raw : kHeldFormulas) {
        QString tex = QString::fromUtf8(raw);
        const bool display = tex.startsWith(QLatin1String("display:"));
        cases.push_back({display ? tex.mid(8) : tex, display});
    }
    QString error;
    const std::vector<Comparison> all = compare(cases, &error);
    ASSERT_FALSE(all.empty()) << error.toStdString();
    for (const Comparison& c : all) {
        ASSERT_TRUE(c.katex.ok) << c.formula.tex.toStdString();
        if (c.ours && inkBelowKatexBox(c.formula.tex)) {
            EXPECT_TRUE(std::abs(c.width) <= kBoxTolerance && std::abs(c.height) <= kBoxTolerance && c.depth >= 0)
                << describe(c).toStdString();
            continue;
        }
        EXPECT_TRUE(c.ours && c.agrees()) << describe(c).toStdString();
    }
}

} // namespace
