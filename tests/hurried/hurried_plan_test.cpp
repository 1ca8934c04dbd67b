/*
 * Holds the plan to what a replay needs: a seed fixes the drawn actions, an action survives the
 * trip through JSON, and a paste's text can be made again from its clip, length and seed. The draw
 * helper collects actions from a fresh Plan, and the tests scan thousands of them to see which
 * kinds and clips turn up. The seeds are fixed, so the outcome does not vary between runs.
 */
#include "hurried_plan.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <set>

namespace hurried {
namespace {

std::vector<Action> draw(quint64 seed, int count, Avoid avoid = {})
{
    Plan plan(seed, avoid);
    std::vector<Action> actions;
    for (int i = 0; i < count; ++i)
        actions.push_back(plan.next());
    return actions;
}

TEST(HurriedPlan, aSeedDrawsTheSameActionsEveryTimeAndAnotherSeedOthers)
{
    EXPECT_EQ(draw(7, 500), draw(7, 500));
    EXPECT_NE(draw(7, 500), draw(8, 500));
}

TEST(HurriedPlan, everyActionReadsBackFromItsLogLineAsItWasDrawn)
{
    // A replay sees only the log: every kind and every clipboard must come
    // back whole from a line of JSON text.
    std::set<QString> kinds, clips;
    // The draw has to be long enough for the rarest kind and clip to turn up, or the counts below
    // fail.
    for (const Action& a : draw(3, 5000)) {
        const QByteArray line = QJsonDocument(a.toJson()).toJson(QJsonDocument::Compact);
        const std::optional<Action> back = Action::fromJson(QJsonDocument::fromJson(line).object());
        ASSERT_TRUE(back) << line.toStdString();
        // Fields a kind does not use are not written: compare what is.
        EXPECT_EQ(back->toJson(), a.toJson()) << line.toStdString();
        kinds.insert(kindName(a.kind));
        if (a.kind == Kind::paste)
            clips.insert(clipName(a.clip));
    }
    // A new kind or clip changes these totals, so they must be raised together with the enums.
    EXPECT_EQ(kinds.size(), 10u);
    EXPECT_EQ(clips.size(), 7u);
    // An unknown name gives no action at all, rather than some default one that a replay would
    // then send.
    EXPECT_FALSE(Action::fromJson(QJsonObject{{"action", "dance"}}));
    EXPECT_FALSE(Action::fromJson(QJsonObject{{"action", "paste"}, {"clip", "nothing"}}));
}

TEST(HurriedPlan, aPlanLeavesOutWhatItIsToldToAvoid)
{
    struct Case {
        Avoid avoid;
        bool emptyPastes, restarts;
    };
    const Case cases[] = {
        {{}, true, true},
        {{.emptyPastes = true}, false, true},
        {{.restarts = true}, true, false},
    };
    for (const Case& c : cases) {
        bool empty = false, restart = false;
        for (const Action& a : draw(11, 5000, c.avoid)) {
            // Empty here means without text, so images and file links count as well as cleared
            // clipboards.
            empty = empty || (a.kind == Kind::paste && a.clip != Clip::text && a.clip != Clip::scripts);
            restart = restart || a.kind == Kind::restart;
        }
        EXPECT_EQ(empty, c.emptyPastes);
        EXPECT_EQ(restart, c.restarts);
    }
}

TEST(HurriedPlan, aPastesTextIsTheSameForItsSeedAndAsLongAsAsked)
{
    for (const Clip clip : {Clip::text, Clip::scripts}) {
        for (const int length : {1, 57, 3000, 100000}) {
            const QString text = clipText(clip, length, 42);
            EXPECT_EQ(text, clipText(clip, length, 42));
            // Asked for 57 units, the text may have 56: a pair that would straddle the end is
            // dropped whole.
            EXPECT_GE(text.size(), length - 1); // less a half surrogate pair
            EXPECT_LE(text.size(), length);
            EXPECT_TRUE(text.isEmpty() || !text.back().isHighSurrogate());
        }
    }
    EXPECT_NE(clipText(Clip::scripts, 500, 1), clipText(Clip::scripts, 500, 2));
    EXPECT_TRUE(clipText(Clip::image, 500, 1).isEmpty());
}

} // namespace
} // namespace hurried
