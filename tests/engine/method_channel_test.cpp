/*
 * Checks method calls between the two ends of an in-process LocalMessengerPair, from the handler's
 * answer to the reply the caller sees. The fixture puts a channel with the same name on each end,
 * and its helper runs the event loop until the reply arrives. Some tests go below the channels and
 * hand raw bytes to a messenger, to see how undecodable messages are reported. The last ones
 * destroy a channel or the whole pair and check what a later call gets.
 */
#include "engine/method_channel.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace quillory::engine;

namespace {

// The pair is declared first because members are destroyed in reverse order: both channels go
// before the messengers they were built on.
struct ChannelPair : ::testing::Test {
    LocalMessengerPair pair;
    MethodChannel host{pair.host(), "test/channel"};
    MethodChannel app{pair.app(), "test/channel"};

    // Invokes and waits for the reply; the reply must not come synchronously.
    MethodReply call(MethodChannel& from, const std::string& method, const Value& args = {})
    {
        std::optional<MethodReply> reply;
        from.invokeMethod(method, args, [&](const MethodReply& r) { reply = r; });
        // Callers may rely on their code after invokeMethod running before the reply, so a reply
        // at this point is a failure even if its content is right.
        EXPECT_FALSE(reply.has_value()) << "reply delivered before the event loop turned";
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
        // After a timeout this gives an error reply, so the calling test fails on its own checks
        // instead of reading an empty optional.
        return reply.value_or(MethodReply::error("test", "no reply"));
    }
};

} // namespace

TEST_F(ChannelPair, CallsGoBothWaysWithTheirArguments)
{
    // Each side keeps its own list and puts its own tag in the answer, so a call that came back to
    // the caller's own handler would show in both.
    std::vector<std::string> seenByHost, seenByApp;
    host.setMethodCallHandler([&](const MethodCall& c, const MethodResult& r) {
        seenByHost.push_back(c.method);
        r.success(ValueList{"host", c.arguments});
    });
    app.setMethodCallHandler([&](const MethodCall& c, const MethodResult& r) {
        seenByApp.push_back(c.method);
        r.success(ValueList{"app", c.arguments});
    });

    MethodReply fromApp = call(app, "readCredential", ValueMap{{"key", "jelvor.device.v1"}});
    ASSERT_TRUE(fromApp.isSuccess());
    EXPECT_EQ(fromApp.value, Value(ValueList{"host", ValueMap{{"key", "jelvor.device.v1"}}}));

    MethodReply fromHost = call(host, "visible", "display changed");
    ASSERT_TRUE(fromHost.isSuccess());
    EXPECT_EQ(fromHost.value, Value(ValueList{"app", "display changed"}));

    EXPECT_EQ(seenByHost, std::vector<std::string>{"readCredential"});
    EXPECT_EQ(seenByApp, std::vector<std::string>{"visible"});
}

TEST_F(ChannelPair, ErrorAndNotImplementedReplies)
{
    host.setMethodCallHandler([](const MethodCall& c, const MethodResult& r) {
        if (c.method == "fail")
            r.error("vault", "store unavailable", ValueMap{{"n", 1}});
        else
            r.notImplemented();
    });
    MethodReply error = call(app, "fail");
    ASSERT_TRUE(error.isError());
    EXPECT_EQ(error.code, "vault");
    EXPECT_EQ(error.message, "store unavailable");
    EXPECT_EQ(error.details, Value(ValueMap{{"n", 1}}));
    EXPECT_TRUE(call(app, "other").isNotImplemented());

    // No handler was ever set for this name on the other end, and the caller must still get an
    // answer.
    MethodChannel unheard(pair.app(), "test/nobody");
    EXPECT_TRUE(call(unheard, "anything").isNotImplemented());
}

TEST_F(ChannelPair, LaterAnswersArriveAndOnlyTheFirstCounts)
{
    host.setMethodCallHandler([](const MethodCall&, const MethodResult& r) {
        // The handler returns at once and the timer answers 20 ms later, so the result object is
        // captured by copy to stay usable.
        QTimer::singleShot(20, [r] {
            r.success("first");
            // The second answer contradicts the first, so if it got through the reply would be an
            // error.
            r.error("late", "ignored");
        });
    });
    MethodReply reply = call(app, "slow");
    EXPECT_TRUE(reply.isSuccess());
    EXPECT_EQ(reply.value, Value("first"));
}

TEST_F(ChannelPair, AnUnansweredCallEndsAsNotImplementedInsteadOfHanging)
{
    // The handler neither answers nor keeps a copy of the result, so nobody is left who could
    // answer later.
    host.setMethodCallHandler([](const MethodCall&, const MethodResult&) {});
    EXPECT_TRUE(call(app, "dropped").isNotImplemented());
}

TEST_F(ChannelPair, AnswerFromAnotherThreadIsDeliveredOnTheEventLoopThread)
{
    QThread* loopThread = QThread::currentThread();
    host.setMethodCallHandler([](const MethodCall&, const MethodResult& r) {
        std::thread([r] { r.success("from worker"); }).detach();
    });
    // Written out instead of using the helper, because the thread has to be noted inside the
    // callback itself.
    std::optional<MethodReply> reply;
    QThread* deliveredOn = nullptr;
    app.invokeMethod("work", {}, [&](const MethodReply& rr) {
        reply = rr;
        deliveredOn = QThread::currentThread();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
    EXPECT_EQ(reply->value, Value("from worker"));
    EXPECT_EQ(deliveredOn, loopThread);
}

TEST_F(ChannelPair, MalformedCallNeverReachesTheHandler)
{
    bool called = false;
    host.setMethodCallHandler([&](const MethodCall&, const MethodResult& r) {
        called = true;
        r.success();
    });
    std::optional<QByteArray> raw;
    // Sent through the messenger directly, since a channel would encode a well-formed call. The
    // reply is raw bytes as well and has to be decoded by hand below.
    pair.app()->send("test/channel", QByteArray::fromHex("0605616263"), [&](const QByteArray& b) { raw = b; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return raw.has_value(); }, 5000));
    EXPECT_FALSE(called);
    MethodReply reply = MethodCodec::decodeReply(*raw);
    ASSERT_TRUE(reply.isError());
    EXPECT_EQ(reply.code, "malformed");
    EXPECT_NE(reply.message.find("truncated string"), std::string::npos) << reply.message;
}

TEST_F(ChannelPair, MalformedReplyReachesTheCallerAsAnError)
{
    // Sets a handler on the messenger itself, under the channel's name, so that the answer skips
    // the codec. The caller must get an error that names the bad byte, not silence.
    pair.host()->setHandler("test/channel",
                            [](const QByteArray&, const BinaryReply& reply) { reply(QByteArray::fromHex("07")); });
    MethodReply reply = call(app, "any");
    ASSERT_TRUE(reply.isError());
    EXPECT_EQ(reply.code, "malformed");
    EXPECT_NE(reply.message.find("unknown reply envelope 0x07"), std::string::npos) << reply.message;
}

TEST_F(ChannelPair, ThrowingHandlerAnswersWithAnError)
{
    // The exception must not escape into the event loop: its text becomes the message of the
    // reply, under the general code "error".
    host.setMethodCallHandler([](const MethodCall&, const MethodResult&) { throw std::runtime_error("broken"); });
    MethodReply reply = call(app, "any");
    ASSERT_TRUE(reply.isError());
    EXPECT_EQ(reply.code, "error");
    EXPECT_EQ(reply.message, "broken");
}

TEST_F(ChannelPair, DestroyedChannelTakesItsHandlerAway)
{
    {
        MethodChannel temporary(pair.host(), "test/temporary");
        temporary.setMethodCallHandler([](const MethodCall&, const MethodResult& r) { r.success(1); });
        MethodChannel caller(pair.app(), "test/temporary");
        EXPECT_TRUE(call(caller, "x").isSuccess());
    }
    // The host channel ended with the block above and took its handler along, so the same name now
    // behaves like one nobody listens on.
    MethodChannel caller(pair.app(), "test/temporary");
    EXPECT_TRUE(call(caller, "x").isNotImplemented());
}

// Does without the fixture because the pair has to be destroyed while both channels still exist,
// the reverse of the fixture's order.
TEST(MethodChannel, AfterTheMessengersAreGoneCallsFailAtOnce)
{
    auto pair = std::make_unique<LocalMessengerPair>();
    MethodChannel app(pair->app(), "test/channel");
    MethodChannel host(pair->host(), "test/channel");
    host.setMethodCallHandler([](const MethodCall&, const MethodResult& r) { r.success(); });

    // A call in flight when the pair goes is dropped, not delivered to freed state.
    bool inFlightAnswered = false;
    app.invokeMethod("x", {}, [&](const MethodReply&) { inFlightAnswered = true; });
    pair.reset();
    // Two turns, so that something queued during the first one would show as well.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(inFlightAnswered);

    std::optional<MethodReply> reply;
    app.invokeMethod("x", {}, [&](const MethodReply& r) { reply = r; });
    // No waiting here: with the messengers gone no event can bring the reply, so it must be there
    // when invokeMethod returns.
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->code, "unavailable");
}
