/*
 * Drives the window channel from the application's end of a LocalMessengerPair and checks what
 * WindowChannelHost answers from the other end. The parameterised cases run under both Execution
 * values over a MemoryCredentialVault, so inline and background handling are held to the same
 * replies. Replies may come from a worker, so the tests turn the Qt event loop until they arrive.
 * The last two tests bring vaults of their own to observe timing: one blocks inside a read, the
 * other counts how often its connection is prepared and released.
 */
#include "credential_request.h"
#include "engine/method_channel.h"
#include "engine/window_channel.h"
#include "memory_credential_vault.h"
#include "window_channel_host.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

using namespace quillory::engine;
using namespace quillory::runner;

namespace {

// The application's side of the channel against the runner's handler with an
// in-memory vault, in one process.
struct WindowChannel : ::testing::TestWithParam<WindowChannelHost::Execution> {
    // Members are built from top to bottom and destroyed in reverse. The host needs the pair and
    // the vault, and the application's channel needs the pair, so these two must stay declared
    // first.
    LocalMessengerPair pair;
    std::shared_ptr<MemoryCredentialVault> vault = std::make_shared<MemoryCredentialVault>();
    WindowChannelHost host{pair.host(), vault, GetParam()};
    MethodChannel app{pair.app(), window_channel::name};

    // Sends one call and turns the event loop until the reply callback has run, for at most 5
    // seconds. On a timeout the failure is recorded and the caller gets an error with code "test",
    // so it never has to deal with an empty optional.
    MethodReply call(const std::string& method, const Value& args)
    {
        std::optional<MethodReply> reply;
        app.invokeMethod(method, args, [&](const MethodReply& r) { reply = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000)) << method;
        return reply.value_or(MethodReply::error("test", "no reply"));
    }
};

// A valid name of exactly the given length: the prefix takes 7 bytes, so name(80) adds 73 letters.
// The argument must be at least 7, since the subtraction is unsigned and would wrap below that.
std::string name(std::size_t bytes) { return "jelvor." + std::string(bytes - 7, 'a'); }

// One call and the answer it must get. The label only identifies the row in failure messages.
struct ArgumentCase {
    const char* label;
    std::string method;
    Value arguments;
    // Expected: an error code and message, or (empty code) success with null.
    std::string code;
    std::string message;
};

} // namespace

TEST_P(WindowChannel, ArgumentRules)
{
    // The rows fix the order of the checks as well as the rules: arguments that are not a map are
    // reported before a bad name, and a bad name before a bad value; the first two also come
    // before an unknown method. Limits are tried on both sides: a name passes at 80 bytes and
    // fails at 81, a value passes at 2560 and fails at 2561.
    const std::vector<ArgumentCase> cases = {
        {"no argument", "readCredential", Value(), "invalid", "Missing credential arguments"},
        {"list argument", "readCredential", ValueList{"jelvor.device.v1"}, "invalid", "Missing credential arguments"},
        {"string argument", "writeCredential", "jelvor.device.v1", "invalid", "Missing credential arguments"},
        {"list argument, unknown method", "somethingElse", ValueList{}, "invalid", "Missing credential arguments"},
        {"no argument, unknown method", "somethingElse", Value(), "invalid", "Missing credential arguments"},
        {"key missing", "readCredential", ValueMap{{"name", "jelvor.device.v1"}}, "invalid", "Invalid credential name"},
        {"key not a string", "readCredential", ValueMap{{"key", 7}}, "invalid", "Invalid credential name"},
        {"6 bytes", "readCredential", ValueMap{{"key", "jelvor"}}, "invalid", "Invalid credential name"},
        {"7 bytes", "readCredential", ValueMap{{"key", "jelvor."}}, "", ""},
        {"80 bytes", "readCredential", ValueMap{{"key", name(80)}}, "", ""},
        {"81 bytes", "readCredential", ValueMap{{"key", name(81)}}, "invalid", "Invalid credential name"},
        {"no prefix", "readCredential", ValueMap{{"key", "quillory.device"}}, "invalid", "Invalid credential name"},
        {"upper case", "readCredential", ValueMap{{"key", "jelvor.Device"}}, "invalid", "Invalid credential name"},
        {"upper-case prefix", "readCredential", ValueMap{{"key", "Jelvor.device"}}, "invalid", "Invalid credential name"},
        {"space", "readCredential", ValueMap{{"key", "jelvor.a b"}}, "invalid", "Invalid credential name"},
        {"slash", "readCredential", ValueMap{{"key", "jelvor./x"}}, "invalid", "Invalid credential name"},
        {"non-ASCII", "readCredential", ValueMap{{"key", "jelvor.è"}}, "invalid", "Invalid credential name"},
        {"all allowed characters", "readCredential", ValueMap{{"key", "jelvor.az09._-"}}, "", ""},
        {"bad name, unknown method", "somethingElse", ValueMap{{"key", "bad"}}, "invalid", "Invalid credential name"},
        {"bad name before bad value", "writeCredential", ValueMap{{"key", "bad"}}, "invalid", "Invalid credential name"},
        {"value missing", "writeCredential", ValueMap{{"key", "jelvor.x"}}, "invalid", "Invalid credential length"},
        {"value not a string", "writeCredential", ValueMap{{"key", "jelvor.x"}, {"value", 5}}, "invalid",
         "Invalid credential length"},
        {"value as bytes", "writeCredential", ValueMap{{"key", "jelvor.x"}, {"value", Value::bytes("x")}}, "invalid",
         "Invalid credential length"},
        {"value 2560 bytes", "writeCredential", ValueMap{{"key", "jelvor.x"}, {"value", std::string(2560, 'v')}}, "",
         ""},
        {"value 2561 bytes", "writeCredential", ValueMap{{"key", "jelvor.x"}, {"value", std::string(2561, 'v')}},
         "invalid", "Invalid credential length"},
        // 1280 two-byte characters: 2560 bytes; one more is over, though far
        // fewer than 2560 characters.
        {"2560 bytes of è", "writeCredential", ValueMap{{"key", "jelvor.x"}, {"value", [] {
                                                              std::string s;
                                                              for (int i = 0; i < 1280; ++i)
                                                                  s += "è";
                                                              return s;
                                                          }()}},
         "", ""},
        {"2562 bytes of è", "writeCredential", ValueMap{{"key", "jelvor.x"}, {"value", [] {
                                                              std::string s;
                                                              for (int i = 0; i < 1281; ++i)
                                                                  s += "è";
                                                              return s;
                                                          }()}},
         "invalid", "Invalid credential length"},
        {"empty value", "writeCredential", ValueMap{{"key", "jelvor.x"}, {"value", ""}}, "", ""},
        {"delete missing entry", "deleteCredential", ValueMap{{"key", "jelvor.never"}}, "", ""},
    };
    // The rows share one vault and see what earlier rows stored. The valid reads expect null
    // because the names they use are never written; a read of jelvor.x placed after a successful
    // write would not get null.
    for (const ArgumentCase& c : cases) {
        MethodReply reply = call(c.method, c.arguments);
        if (c.code.empty()) {
            EXPECT_TRUE(reply.isSuccess()) << c.label << ": " << reply.code << " " << reply.message;
            EXPECT_TRUE(reply.value.isNull()) << c.label;
        } else {
            // An assertion that ends the test, because the code and message compared next mean
            // something only on an error reply.
            ASSERT_TRUE(reply.isError()) << c.label;
            EXPECT_EQ(reply.code, c.code) << c.label;
            EXPECT_EQ(reply.message, c.message) << c.label;
            EXPECT_TRUE(reply.details.isNull()) << c.label;
        }
    }
    // Three writes succeed (2560 letters, 2560 bytes of è and the empty value), all under
    // jelvor.x, so each replaces the one before and a single entry remains. The delete names
    // jelvor.never and leaves that entry alone.
    EXPECT_EQ(vault->size(), 1u) << "only the valid writes of jelvor.x were stored";
}

TEST_P(WindowChannel, UnknownMethodWithAValidKeyIsNotImplemented)
{
    // The key is valid here, so the method name decides the answer. With a bad key the same kind
    // of call answers "invalid", as the rows of ArgumentRules show.
    EXPECT_TRUE(call("listCredentials", ValueMap{{"key", "jelvor.device.v1"}}).isNotImplemented());
}

TEST_P(WindowChannel, WriteReadDeleteRoundTrip)
{
    const Value key = "jelvor.access.v1";
    // A name that was never stored reads as null, which must stay distinct from the stored empty
    // string read further down.
    EXPECT_EQ(call("readCredential", ValueMap{{"key", key}}).value, Value());

    // The text mixes characters of two, three and four UTF-8 bytes (è, €, 😀) with JSON quotes, so
    // a change of encoding or escaping on the way would show in the comparison.
    const std::string text = R"({"key":"sk-è€😀","validated":true,"disclosure":"1"})";
    EXPECT_TRUE(call("writeCredential", ValueMap{{"key", key}, {"value", text}}).isSuccess());
    EXPECT_EQ(call("readCredential", ValueMap{{"key", key}}).value, Value(text));
    std::string stored;
    std::string detail;
    // Reads the vault directly, bypassing the channel. The target is the channel's key with
    // "Jelvor/" in front, so a change to that prefix would leave entries stored earlier unfound.
    ASSERT_EQ(vault->read("Jelvor/jelvor.access.v1", stored, detail), CredentialVault::Status::Ok);
    EXPECT_EQ(stored, text) << "stored under the target with its exact UTF-8 bytes";

    EXPECT_TRUE(call("writeCredential", ValueMap{{"key", key}, {"value", "second"}}).isSuccess());
    EXPECT_EQ(call("readCredential", ValueMap{{"key", key}}).value, Value("second"));
    EXPECT_TRUE(call("writeCredential", ValueMap{{"key", key}, {"value", ""}}).isSuccess());
    EXPECT_EQ(call("readCredential", ValueMap{{"key", key}}).value, Value("")) << "empty, not missing";

    EXPECT_TRUE(call("deleteCredential", ValueMap{{"key", key}}).isSuccess());
    EXPECT_EQ(call("readCredential", ValueMap{{"key", key}}).value, Value());
    // The entry is already gone, and deleting it again still succeeds: callers need not check
    // first.
    EXPECT_TRUE(call("deleteCredential", ValueMap{{"key", key}}).isSuccess());
}

TEST_P(WindowChannel, UnavailableVaultAnswersVault)
{
    vault->setUnavailable(true);
    const ValueMap key{{"key", "jelvor.device.v1"}};
    // The error code is the same for all three operations, so the message is what tells them
    // apart. The texts are compared exactly and must change together with the handler's.
    struct {
        const char* method;
        Value args;
        const char* message;
    } cases[] = {
        {"readCredential", key, "Windows credential store unavailable"},
        {"writeCredential", ValueMap{{"key", "jelvor.device.v1"}, {"value", "x"}}, "Windows credential write failed"},
        {"deleteCredential", key, "Windows credential deletion failed"},
    };
    for (const auto& c : cases) {
        MethodReply reply = call(c.method, c.args);
        ASSERT_TRUE(reply.isError()) << c.method;
        EXPECT_EQ(reply.code, "vault") << c.method;
        EXPECT_EQ(reply.message, c.message) << c.method;
    }
    // Bad arguments are still told apart from a vault failure.
    EXPECT_EQ(call("readCredential", ValueMap{{"key", "bad"}}).code, "invalid");
}

TEST_P(WindowChannel, VisibleReachesTheApplicationWithItsReason)
{
    std::vector<Value> reasons;
    // Here the calls go the other way: the host calls and the application answers. Every call is
    // answered with success, but only "visible" is recorded, and its argument is the bare reason
    // string rather than a map.
    app.setMethodCallHandler([&](const MethodCall& c, const MethodResult& r) {
        if (c.method == "visible")
            reasons.push_back(c.arguments);
        r.success();
    });
    host.postVisible("display changed");
    host.postVisible("resume");
    ASSERT_TRUE(QTest::qWaitFor([&] { return reasons.size() == 2; }, 5000));
    // Both were posted before the loop turned, so comparing the whole list shows that neither was
    // merged into the other and that their order was kept.
    EXPECT_EQ(reasons, (std::vector<Value>{"display changed", "resume"}));
}

INSTANTIATE_TEST_SUITE_P(Execution, WindowChannel,
                         ::testing::Values(WindowChannelHost::Execution::Inline,
                                           WindowChannelHost::Execution::Background),
                         [](const auto& info) {
                             // GoogleTest puts this text at the end of the test's name and
                             // requires it to be unique within the suite. A third Execution value
                             // would also come out as "Background" here, so it needs a name of its
                             // own.
                             return info.param == WindowChannelHost::Execution::Inline ? "Inline" : "Background";
                         });

TEST(WindowChannelHost, ReplyOfAVaultCallStillRunningWhenTheHostGoesIsDropped)
{
    // A vault that blocks until released, like an unresponsive daemon.
    struct SlowVault final : CredentialVault {
        // Both flags are atomic because the worker's thread and the test's thread share them: read
        // sets entered and polls release, while the test does the opposite.
        std::atomic<bool> release{false};
        std::atomic<bool> entered{false};
        Status read(const std::string&, std::string& value, std::string&) override
        {
            entered = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            value = "late";
            return Status::Ok;
        }
        Status write(const std::string&, const std::string&, std::string&) override { return Status::Ok; }
        Status remove(const std::string&, std::string&) override { return Status::Ok; }
    };
    auto vault = std::make_shared<SlowVault>();
    LocalMessengerPair pair;
    MethodChannel app(pair.app(), window_channel::name);
    // Held by pointer so that the test can end the host in the middle of a call. The test keeps
    // its own share of the vault, which it still has to release afterwards.
    auto host = std::make_unique<WindowChannelHost>(pair.host(), vault);

    std::optional<MethodReply> reply;
    app.invokeMethod("readCredential", ValueMap{{"key", "jelvor.device.v1"}}, [&](const MethodReply& r) { reply = r; });
    // Waits until the worker is really inside read. Otherwise the host could go before the call
    // had started, and the test would cover a different case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vault->entered.load(); }, 5000));
    // The interface thread keeps turning while the vault blocks.
    QTest::qWait(20);
    EXPECT_FALSE(reply.has_value());
    // The host must go while read is still blocked; releasing the vault first could let the reply
    // through in time. It also means that destroying the host must not wait for the read, since
    // the flag that ends it is set only on the next line.
    host.reset();
    vault->release = true;
    QTest::qWait(50);
    // The host is gone: the late value is not delivered; the call ends as
    // not implemented because its answer was dropped.
    if (reply) {
        // No reply at all is accepted too; a success would mean that the late value got through.
        EXPECT_FALSE(reply->isSuccess());
    }
}

// The worker's vault opens its connection before the first call, keeps it
// over calls that follow closely, and lets it go once they stop; calls made
// inline let it go at once.
TEST(WindowChannelHost, VaultConnectionIsOpenedAheadAndLetGoWhenCallsStop)
{
    struct CountingVault final : CredentialVault {
        std::atomic<int> prepares{0}, releases{0}, calls{0};
        // Holds -1 until the first read, then the number of prepare calls made by that moment.
        std::atomic<int> preparesAtFirstCall{-1};
        Status read(const std::string&, std::string& value, std::string&) override
        {
            int unset = -1;
            // The exchange takes effect only while the field is still -1, so later reads leave the
            // first count in place. A failed exchange overwrites unset with the current value,
            // which is why it is a fresh local in each call.
            preparesAtFirstCall.compare_exchange_strong(unset, prepares.load());
            ++calls;
            value = "v";
            return Status::Ok;
        }
        Status write(const std::string&, const std::string&, std::string&) override { return Status::Ok; }
        Status remove(const std::string&, std::string&) override { return Status::Ok; }
        void prepare() override { ++prepares; }
        void release() override { ++releases; }
    };
    const ValueMap args{{"key", "jelvor.device.v1"}};
    {
        auto vault = std::make_shared<CountingVault>();
        LocalMessengerPair pair;
        MethodChannel app(pair.app(), window_channel::name);
        WindowChannelHost host(pair.host(), vault);
        int answered = 0;
        for (int i = 0; i < 3; ++i)
            app.invokeMethod("readCredential", args, [&](const MethodReply&) { ++answered; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 3; }, 5000));
        EXPECT_EQ(vault->preparesAtFirstCall.load(), 1) << "opened before the first call";
        // Half the keep-open time passes, then a fourth call, then three quarters more. That is
        // 1.25 times the limit since the third answer but only 0.75 since the fourth, so having no
        // release yet proves that a call starts the wait anew.
        QTest::qWait(WindowChannelHost::keepVaultOpenMs / 2);
        app.invokeMethod("readCredential", args, [&](const MethodReply&) { ++answered; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 4; }, 5000));
        QTest::qWait(WindowChannelHost::keepVaultOpenMs * 3 / 4);
        EXPECT_EQ(vault->releases.load(), 0) << "kept while calls follow closely";
        EXPECT_TRUE(QTest::qWaitFor([&] { return vault->releases.load() == 1; }, WindowChannelHost::keepVaultOpenMs * 2))
            << "let go once they stop";
        // Four calls and still one prepare: the fourth used the connection opened for the first
        // three.
        EXPECT_EQ(vault->prepares.load(), 1);
    }
    {
        // A new vault, so the counts start from zero for the inline case.
        auto vault = std::make_shared<CountingVault>();
        LocalMessengerPair pair;
        MethodChannel app(pair.app(), window_channel::name);
        WindowChannelHost host(pair.host(), vault, WindowChannelHost::Execution::Inline);
        int answered = 0;
        app.invokeMethod("readCredential", args, [&](const MethodReply&) { ++answered; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 1; }, 5000));
        // Inline execution opens nothing ahead of the call.
        EXPECT_EQ(vault->prepares.load(), 0);
        EXPECT_EQ(vault->releases.load(), 1) << "an inline call lets it go at once";
    }
}
