/*
 * Drives commitUnderOneKey through scripted replies and checks what each sequence of tries ends
 * in. A MoneyCommitScript supplies the steps as closures over its own queues, runMoneyCommit runs
 * them to the end and turns a thrown failure into data, and the tests then compare the outcome
 * with what the script recorded. The rule pinned throughout is that one commit makes one key and
 * sends it on every try, however often the user chooses to retry. The last test checks the wording
 * shown for an unconfirmed commit, in English and Simplified Chinese.
 */
#include "core/network/client/api_client.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/money_commit.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <deque>

using namespace glimmerpad;
using network::ApiError;
using network::ApiErrorKind;
using network::ApiReply;

namespace {

// A primary that answers each try from a script: a transport failure, a reply status with an
// error code, or success. It records the key every try carried.
struct MoneyCommitScript {
    // The defaults make {} a success, {K::cancel} a transport failure, and {std::nullopt, 409,
    // "x"} a refusal with a code.
    struct Step {
        Step(std::optional<ApiErrorKind> transport = std::nullopt, int status = 200, std::string code = {})
            : transport(transport), status(status), code(std::move(code)) {}
        std::optional<ApiErrorKind> transport;
        int status = 200;
        std::string code;
    };
    // Each try takes the front step and removes it, so a script needs at least as many steps as
    // the commit makes tries.
    std::deque<Step> steps;
    std::vector<std::string> keys;
    int questions = 0;
    // One answer is used up per question, under the same rule as the steps.
    std::deque<bool> answers;
    bool mayContinue = true;
    int keysMade = 0;

    // The closures hold a pointer to this script, so it must outlive the commit. runMoneyCommit
    // takes it by reference and waits for the end before returning.
    MoneyCommitSteps<int> commitSteps() {
        MoneyCommitSteps<int> s;
        // Numbering the keys makes a second call visible: a retry under a fresh key would be
        // recorded as "key-2".
        s.makeKey = [this] {
            ++keysMade;
            return std::string("key-") + std::to_string(keysMade);
        };
        // This is a plain function returning a finished task, not a coroutine, so the key is
        // recorded and the step consumed at the call itself.
        s.commit = [this](std::string key) -> QCoro::Task<int> {
            keys.push_back(key);
            const Step step = steps.front();
            steps.pop_front();
            // A transport failure is checked first and carries no reply, so the step's status
            // plays no part in it.
            if (step.transport)
                return test::failed<int>(
                    std::make_exception_ptr(ApiError(*step.transport, {}, std::nullopt, "transport failure")));
            // A refusal carries its reply, and the code travels in the body: "ticket_closed"
            // becomes {"error":"ticket_closed"}, while an empty code gives {} with no error field.
            if (step.status >= 400) {
                ApiReply reply;
                reply.status = step.status;
                reply.body = step.code.empty() ? std::string("{}") : "{\"error\":\"" + step.code + "\"}";
                return test::failed<int>(
                    std::make_exception_ptr(ApiError(ApiErrorKind::badResponse, {}, reply, "refused")));
            }
            return test::ready<int>(42);
        };
        s.ask = [this](std::exception_ptr) -> QCoro::Task<bool> {
            ++questions;
            const bool a = answers.front();
            answers.pop_front();
            return test::ready<bool>(a);
        };
        s.mayContinue = [this] { return mayContinue; };
        return s;
    }
};

// Runs the commit and gives back either its result or the failure it ended with.
struct MoneyCommitOutcome {
    std::optional<int> result;
    std::exception_ptr failure;
};

// Exactly one of result and failure is set on return, because anything thrown is caught here.
MoneyCommitOutcome runMoneyCommit(MoneyCommitScript& script) {
    MoneyCommitOutcome out;
    try {
        out.result = test::waitFor(commitUnderOneKey(script.commitSteps()));
    } catch (...) {
        out.failure = std::current_exception();
    }
    return out;
}

// Rethrowing is how the type behind an exception_ptr is found. A null pointer or another type
// gives nullopt, and a match is returned as a copy.
template <class E> std::optional<E> moneyCommitFailureAs(const std::exception_ptr& p) {
    try {
        if (p)
            std::rethrow_exception(p);
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

// Trace: try 1 times out, the one question is answered yes, and try 2 repeats key-1 and is told
// 409 operation_already_applied. That proves the first try took effect, so the message must not
// claim that nothing changed.
TEST(MoneyCommit, TimeoutRetryThenAlreadyAppliedIsUnconfirmedButAppliedUnderOneKey) {
    MoneyCommitScript script;
    script.steps = {{ApiErrorKind::receiveTimeout}, {std::nullopt, 409, "operation_already_applied"}};
    script.answers = {true};
    const auto out = runMoneyCommit(script);
    const auto unconfirmed = moneyCommitFailureAs<UnconfirmedCommit>(out.failure);
    ASSERT_TRUE(unconfirmed);
    EXPECT_TRUE(unconfirmed->afterRetry);
    EXPECT_TRUE(unconfirmed->alreadyApplied);
    EXPECT_EQ(script.keysMade, 1);
    EXPECT_EQ(script.keys, (std::vector<std::string>{"key-1", "key-1"}));
    EXPECT_EQ(script.questions, 1);
    setActiveLanguage(AppLanguage::English);
    EXPECT_FALSE(unconfirmedCommitMessage(*unconfirmed).contains(QStringLiteral("Nothing was changed")));
    EXPECT_TRUE(unconfirmedCommitMessage(*unconfirmed).contains(QStringLiteral("already recorded")));
}

TEST(MoneyCommit, OutcomesOfTheTries) {
    using K = ApiErrorKind;
    struct Case {
        const char* name;
        std::deque<MoneyCommitScript::Step> steps;
        std::deque<bool> answers;
        bool mayContinue;
        // what ends it: 0 result, 1 unconfirmed (afterRetry false), 2 unconfirmed (afterRetry true), 3 the failure as
        // it was
        int ending;
        int tries;
        int questions;
    };
    // Connection errors and time-outs raise a question, while a bad certificate, a cancel or a
    // refusal on the first try does not. After a retry, 401, 403 and operation_needs_review leave
    // the first try's result unknown (ending 2), but a 500 or another 409 code comes back as the
    // ApiError itself.
    const Case cases[] = {
        {"first answer 409 conflict is passed on, no question",
         {{std::nullopt, 409, "idempotency_conflict"}},
         {},
         true,
         3,
         1,
         0},
        {"connection error then cancel", {{K::connectionError}}, {false}, true, 1, 1, 1},
        {"retry chosen but the screen is gone", {{K::receiveTimeout}}, {true}, false, 1, 1, 1},
        {"three time-outs, three retries, then success",
         {{K::connectionTimeout}, {K::sendTimeout}, {K::receiveTimeout}, {}},
         {true, true, true},
         true,
         0,
         4,
         3},
        {"certificate failure is passed on", {{K::badCertificate}}, {}, true, 3, 1, 0},
        {"cancelled request is passed on", {{K::cancel}}, {}, true, 3, 1, 0},
        {"retry answered 500 is passed on", {{K::receiveTimeout}, {std::nullopt, 500, ""}}, {true}, true, 3, 2, 1},
        {"retry answered 409 with another code is passed on",
         {{K::receiveTimeout}, {std::nullopt, 409, "ticket_closed"}},
         {true},
         true,
         3,
         2,
         1},
        {"retry answered 401 stays unknown", {{K::receiveTimeout}, {std::nullopt, 401, ""}}, {true}, true, 2, 2, 1},
        {"retry answered 403 stays unknown", {{K::connectionError}, {std::nullopt, 403, ""}}, {true}, true, 2, 2, 1},
        {"retry answered needs review stays unknown",
         {{K::receiveTimeout}, {std::nullopt, 409, "operation_needs_review"}},
         {true},
         true,
         2,
         2,
         1},
        {"a retry that succeeds returns the reply", {{K::receiveTimeout}, {}}, {true}, true, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoneyCommitScript script;
        script.steps = c.steps;
        script.answers = c.answers;
        script.mayContinue = c.mayContinue;
        const auto out = runMoneyCommit(script);
        const auto unconfirmed = moneyCommitFailureAs<UnconfirmedCommit>(out.failure);
        switch (c.ending) {
        case 0:
            EXPECT_EQ(out.result, 42);
            break;
        case 1:
            // The assertion guards the dereference below, and its failure leaves the whole test,
            // so later cases do not run.
            ASSERT_TRUE(unconfirmed);
            EXPECT_FALSE(unconfirmed->afterRetry);
            break;
        case 2:
            ASSERT_TRUE(unconfirmed);
            EXPECT_TRUE(unconfirmed->afterRetry);
            EXPECT_FALSE(unconfirmed->alreadyApplied);
            break;
        case 3:
            // Both checks are needed: the failure must not be wrapped, and must still be the
            // ApiError from the script.
            EXPECT_FALSE(unconfirmed);
            EXPECT_TRUE(moneyCommitFailureAs<ApiError>(out.failure));
            break;
        }
        EXPECT_EQ(int(script.keys.size()), c.tries);
        EXPECT_EQ(script.questions, c.questions);
        EXPECT_EQ(script.keysMade, 1);
        for (const auto& key : script.keys)
            EXPECT_EQ(key, "key-1");
    }
}

TEST(MoneyCommit, TextsSayTheResultIsBeingChecked) {
    setActiveLanguage(AppLanguage::English);
    EXPECT_TRUE(MoneyCommitTexts::mayBeRecorded().contains(QStringLiteral("may already be recorded")));
    const UnconfirmedCommit cancelled(
        std::make_exception_ptr(ApiError(ApiErrorKind::receiveTimeout, {}, std::nullopt, "t")), false);
    EXPECT_FALSE(cancelled.alreadyApplied);
    EXPECT_EQ(unconfirmedCommitMessage(cancelled),
              QStringLiteral(
                  "This may already be recorded; the result is being checked. Check the record before trying again."));
    EXPECT_EQ(QString::fromStdString(cancelled.what()), QStringLiteral("UnconfirmedCommit(afterRetry: false): t"));
    EXPECT_EQ(MoneyCommitTexts::holdSaleReference(QString(), 57), QStringLiteral("#57"));
    EXPECT_TRUE(MoneyCommitTexts::clearHoldWarning(QStringLiteral("#57"))
                    .endsWith(QStringLiteral("Contact support with sale #57.")));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_TRUE(
        MoneyCommitTexts::clearHoldWarning(QStringLiteral("#57")).endsWith(QString::fromUtf8("告知交易 #57。")));
    // English is put back for whatever runs next. The checks above use EXPECT, so a failed one
    // still reaches this line.
    setActiveLanguage(AppLanguage::English);
}
