/*
 * Runs one guarded write at a time and checks its result, the text put on screen and the report
 * filed. GuardedScreen builds the mutation, whose callbacks write into that same screen, so the
 * screen must outlive the run. The cases differ only in what the write throws and whether the
 * screen is still mounted.
 */
#include "core/network/client/api_client.h"
#include "ready_task.h"
#include "shared/ui/guarded_mutation.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using network::ApiError;
using network::ApiErrorKind;
using network::ApiReply;

namespace {

// A settings screen around one guarded write: what it showed and what it filed.
struct GuardedScreen {
    QStringList shown;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> filed;
    bool mounted = true;

    GuardedMutation mutation(std::function<void()> fail) {
        GuardedMutation m;
        // Not a coroutine, so an exception from fail leaves the call itself rather than the
        // returned task; the guard has to cover both the call and the wait.
        m.mutation = [fail]() -> QCoro::Task<> {
            if (fail)
                fail();
            return test::ready();
        };
        m.failureMessage = QStringLiteral("Couldn't save.");
        // The reason here clashes with m.reason on purpose: the filed context keeps this value,
        // while m.reason opens the report's message.
        m.eventContext = {{"reason", "overridden"}, {"typeId", 4}};
        m.show = [this](const QString& text) { shown << text; };
        m.reason = "payment_type_save";
        // A missing code compares unequal to the literal, so it gets nullopt like an unknown code
        // and failureMessage is shown.
        m.messageFor = [](const std::optional<std::string>& code) -> std::optional<QString> {
            if (code == "payment_type_name_taken")
                return QStringLiteral("That name is taken.");
            return std::nullopt;
        };
        m.mounted = [this] { return mounted; };
        m.report = [this](const std::string& message, const nlohmann::ordered_json& context, std::exception_ptr) {
            filed.emplace_back(message, context);
        };
        return m;
    }
};

void guardedRefusal(int status, std::string body) {
    ApiReply reply;
    reply.status = status;
    reply.body = std::move(body);
    throw ApiError(ApiErrorKind::badResponse, {}, reply, "refused");
}

} // namespace

TEST(GuardedMutation, SuccessShowsNothing) {
    GuardedScreen screen;
    EXPECT_TRUE(test::waitFor(runGuardedMutation(screen.mutation({}))));
    EXPECT_TRUE(screen.shown.isEmpty());
    EXPECT_TRUE(screen.filed.empty());
}

TEST(GuardedMutation, FailuresAreFiledOnceAndShownInWords) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* shown;
    };
    const Case cases[] = {
        {"a known code", [] { guardedRefusal(409, R"({"error":"payment_type_name_taken"})"); }, "That name is taken."},
        {"a reply of plain text", [] { guardedRefusal(409, "name taken"); }, "Couldn't save."},
        {"no reply at all", [] { throw ApiError(ApiErrorKind::connectionError, {}, std::nullopt, "down"); },
         "Couldn't save."},
        {"not a request failure", [] { throw std::logic_error("bug"); }, "Couldn't save."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedScreen screen;
        EXPECT_FALSE(test::waitFor(runGuardedMutation(screen.mutation(c.fail))));
        EXPECT_EQ(screen.shown, QStringList{QString::fromLatin1(c.shown)});
        ASSERT_EQ(screen.filed.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix check that leaves the rest of the message free.
        EXPECT_EQ(screen.filed[0].first.rfind("payment_type_save failed (", 0), 0u);
        EXPECT_EQ(screen.filed[0].second.dump(), R"({"reason":"overridden","typeId":4})")
            << "the screen's reason replaces the first entry";
    }
}

TEST(GuardedMutation, ClosedScreenReportsButShowsNothing) {
    GuardedScreen screen;
    screen.mounted = false;
    EXPECT_FALSE(test::waitFor(runGuardedMutation(screen.mutation([] { guardedRefusal(500, "{}"); }))));
    EXPECT_TRUE(screen.shown.isEmpty());
    EXPECT_EQ(screen.filed.size(), 1u);
}
