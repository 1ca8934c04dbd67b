/*
 * Checks which Qt messages FontProbeFilter swallows, first through its plain predicate and then as
 * an installed message handler. The second test puts its own collecting handler in place, creates
 * the filter on top of it and sends warnings through Qt. What reaches the collector while the
 * filter lives, and again after it ends, shows both the forwarding and the restoring of the
 * previous handler.
 */
#include "core/theme/font_probe_filter.h"

#include <gtest/gtest.h>


namespace quillory {
namespace {

TEST(FontProbeFilter, tellsQtsProbeLinesFromEveryOtherMessage)
{
    struct Case {
        QtMsgType type;
        const char* category;
        const char* message;
        bool dropped;
    };
    // A message is dropped only if type, category and the whole text pattern fit. A null category
    // counts like the default one, the quoted name may be empty or contain quotes, and the script
    // must be a number. The pattern must start the message, so a sentence quoting it passes.
    const Case cases[] = {
        // Qt's own lines, with the indent it prints them with and without.
        {QtWarningMsg, "default", "  OpenType support missing for \"DejaVu Sans\", script 11", true},
        {QtWarningMsg, "default", "OpenType support missing for \"Quillory PDF face 1\", script 9", true},
        {QtWarningMsg, "default", "  OpenType support missing for \"\", script 32", true},
        {QtWarningMsg, "default", "  OpenType support missing for \"Noto \"Sans\"\", script 20", true},
        {QtWarningMsg, nullptr, "  OpenType support missing for \"Inter\", script 12", true},
        // Anything else passes.
        {QtCriticalMsg, "default", "  OpenType support missing for \"Inter\", script 12", false},
        {QtWarningMsg, "qt.text.font.db", "  OpenType support missing for \"Inter\", script 12", false},
        {QtWarningMsg, "default", "  OpenType support missing for \"Inter\", script", false},
        {QtWarningMsg, "default", "  OpenType support missing for \"Inter\", script twelve", false},
        {QtWarningMsg, "default", "  OpenType support missing for Inter, script 12", false},
        {QtWarningMsg, "default", "The document says: OpenType support missing for \"Inter\", script 12", false},
        {QtWarningMsg, "default", "QFont::setPointSizeF: Point size <= 0 (0.000000), must be greater than 0", false},
        {QtWarningMsg, "default", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontProbeFilter::isProbeNotice(c.type, c.category, QString::fromUtf8(c.message)), c.dropped)
            << c.message;
    }
}

// Qt takes a plain function pointer as handler, which cannot capture a local list, so the lines
// live in a static one. It outlasts a test and has to be cleared before use.
QStringList& passed()
{
    static QStringList lines;
    return lines;
}

void keep(QtMsgType, const QMessageLogContext&, const QString& message)
{
    passed().append(message);
}

TEST(FontProbeFilter, passesTheRestOnAndPutsTheHandlerBackWhenItEnds)
{
    passed().clear();
    // Must come before the filter is created, so that the filter finds this handler as the one to
    // pass messages to and to restore.
    const QtMessageHandler before = qInstallMessageHandler(keep);
    {
        const FontProbeFilter filter;
        // Qt fills in the number before calling the handler, so the filter sees "script 11" and
        // drops the line.
        qWarning("  OpenType support missing for \"Inter\", script %d", 11);
        qWarning("a warning of the program");
        qInfo("a notice");
    }
    // The same warning as inside the block now arrives, which proves that the filter ended with
    // its scope.
    qWarning("  OpenType support missing for \"Inter\", script %d", 11);
    // Put back before the comparison, so the collector does not stay installed for later tests.
    qInstallMessageHandler(before);
    EXPECT_EQ(passed(), (QStringList{QStringLiteral("a warning of the program"), QStringLiteral("a notice"),
                                     QStringLiteral("  OpenType support missing for \"Inter\", script 11")}));
}

} // namespace
} // namespace quillory
