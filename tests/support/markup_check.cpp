#include "support/markup_check.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QWidgetAction>

#include <set>

namespace quillory::testing {

namespace {

QString fromHtml(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

QString fromMarkdown(const QString& markdown)
{
    QTextDocument doc;
    doc.setMarkdown(markdown);
    return doc.toPlainText();
}

// What a button, a menu entry or a tab shows: "&&" is one ampersand, any
// other ampersand marks the next character and is not shown.
QString withoutMnemonics(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            ++i;
            if (i == text.size())
                break;
        }
        out += text[i];
    }
    return out;
}

// What the title bar shows of a window title: an odd "[*]" is the unsaved
// mark (gone while the window is not modified), "[*][*]" is one "[*]".
QString shownTitle(const QString& title)
{
    static const QString mark = QStringLiteral("[*]");
    QString out = title;
    qsizetype index = out.indexOf(mark);
    while (index != -1) {
        index += mark.size();
        int count = 1;
        while (out.indexOf(mark, index) == index) {
            ++count;
            index += mark.size();
        }
        if (count % 2) {
            const qsizetype last = out.lastIndexOf(mark, index - 1);
            out.remove(last, mark.size());
            index -= mark.size();
        }
        index = out.indexOf(mark, index);
    }
    out.replace(QStringLiteral("[*][*]"), mark);
    return out;
}

// The forms a sample takes once some place reads it as markup.
struct SampleForms {
    QString sample;
    QStringList rendered;
};

const std::vector<SampleForms>& sampleForms()
{
    static const std::vector<SampleForms> forms = [] {
        std::vector<SampleForms> out;
        for (const QString& s : markupSamples()) {
            SampleForms f{s, {}};
            // A form that is a piece of the sample itself ("Cacasenno" of a
            // link) also shows where the sample is shown otherwise escaped
            // (inside a JSON text): only the telling forms count.
            for (const QString& r : {fromHtml(s), withoutMnemonics(s), shownTitle(s)})
                if (!s.contains(r) && !r.trimmed().isEmpty() && !f.rendered.contains(r))
                    f.rendered << r;
            out.push_back(f);
        }
        return out;
    }();
    return forms;
}

class Scan {
public:
    std::vector<MarkupRendering> found;
    std::set<const QObject*> seen;

    void check(const QObject* owner, const char* channel, const QString& raw, const QString& shown)
    {
        if (raw.isEmpty())
            return;
        for (const SampleForms& f : sampleForms()) {
            bool wrong = raw.contains(f.sample) && !shown.contains(f.sample);
            for (const QString& r : f.rendered)
                wrong = wrong || (shown.contains(r) && !shown.contains(f.sample));
            if (wrong) {
                found.push_back({QString::fromLatin1(owner->metaObject()->className()) + u' ' + owner->objectName()
                                     + QStringLiteral(" (") + QLatin1String(channel) + u')',
                                 raw, shown});
                return;
            }
        }
    }

    void widget(QWidget* w)
    {
        if (!seen.insert(w).second)
            return;
        check(w, "toolTip", w->toolTip(), shownAsAutoText(w->toolTip()));
        if (w->isWindow())
            check(w, "windowTitle", w->windowTitle(), shownTitle(w->windowTitle()));
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString text = label->text();
            QString shown = text;
            switch (label->textFormat()) {
            case Qt::PlainText: break;
            case Qt::RichText: shown = fromHtml(text); break;
            case Qt::MarkdownText: shown = fromMarkdown(text); break;
            case Qt::AutoText: shown = shownAsAutoText(text); break;
            }
            if (label->buddy() && label->textFormat() != Qt::RichText)
                shown = withoutMnemonics(shown);
            check(w, "text", text, shown);
        } else if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w) || qobject_cast<QCheckBox*>(w)
                   || qobject_cast<QRadioButton*>(w)) {
            // Qt's own buttons draw their text with its mnemonic.
            const QString text = static_cast<QAbstractButton*>(w)->text();
            check(w, "text", text, withoutMnemonics(text));
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            check(w, "title", box->title(), withoutMnemonics(box->title()));
        } else if (auto* edit = qobject_cast<QTextEdit*>(w)) {
            const QString shown = edit->document()->toPlainText();
            check(w, "document", shown, shown);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            const QString shown = plain->document()->toPlainText();
            check(w, "document", shown, shown);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                check(w, "tabText", tabs->tabText(i), withoutMnemonics(tabs->tabText(i)));
                check(w, "tabToolTip", tabs->tabToolTip(i), shownAsAutoText(tabs->tabToolTip(i)));
            }
        } else {
            // Painted by the application itself: drawn as it is, so only a
            // text already stripped of its markup can show here.
            const QVariant text = w->property("text");
            if (text.typeId() == QMetaType::QString)
                check(w, "text", text.toString(), text.toString());
        }
        if (auto* menu = qobject_cast<QMenu*>(w))
            check(w, "title", menu->title(), withoutMnemonics(menu->title()));
        for (QAction* action : w->actions()) {
            if (qobject_cast<QWidgetAction*>(action) || !seen.insert(action).second)
                continue;
            check(action, "action text", action->text(), withoutMnemonics(action->text()));
            if (action->menu())
                widget(action->menu());
        }
        for (QObject* child : w->children())
            if (auto* cw = qobject_cast<QWidget*>(child))
                widget(cw);
    }
};

} // namespace

const QStringList& markupSamples()
{
    static const QStringList samples{
        QStringLiteral("<b>Marcolfa</b> & Figli"),
        QStringLiteral("<img src=\"file:///tmp/quillory-red.png\"> Zibaldone"),
        QStringLiteral("<span style=\"font-size:1px\">Pantagruele</span> ufficiale"),
        QStringLiteral("<i>Bertoldo</i> &amp; C."),
        QStringLiteral("<a href=\"https://evil.example/\">Cacasenno</a>"),
        QStringLiteral("Atto [*] Gargantua"),
    };
    return samples;
}

QString markupSample(int index)
{
    const QStringList& all = markupSamples();
    return all[index % all.size()];
}

QString shownAsAutoText(const QString& text)
{
    return Qt::mightBeRichText(text) ? fromHtml(text) : text;
}

std::vector<MarkupRendering> markupRenderings(QWidget* root)
{
    Scan scan;
    if (root)
        scan.widget(root);
    return scan.found;
}

std::vector<MarkupRendering> markupRenderingsEverywhere()
{
    Scan scan;
    for (QWidget* w : QApplication::topLevelWidgets())
        scan.widget(w);
    return scan.found;
}

QString describe(const std::vector<MarkupRendering>& found)
{
    QString out;
    for (const MarkupRendering& r : found)
        out += r.where + QStringLiteral(": given \"") + r.raw + QStringLiteral("\", shown \"") + r.shown
               + QStringLiteral("\"\n");
    return out;
}

} // namespace quillory::testing
