/*
 * Checks how the outcome of a form save becomes a result and a report, and how a deposit refusal
 * is worded for the user. The first test gives runFormSave a save that either succeeds or fails
 * with a prepared exception, then compares the returned result with the events its callback
 * collected. The second passes error codes and field names to depositFormErrorText and compares
 * whole sentences. That wording follows the active language, which is shared state, so the test
 * sets it before comparing and puts English back at the end.
 */
#include "features/booking/presentation/deposit_form_save.h"

#include "core/network/http/api_error.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using booking::DepositConfigError;

// Wraps a status and a JSON body in a badResponse ApiError and returns it as an exception_ptr, so
// a table row can carry a failure without throwing it.
std::exception_ptr replyFailure(int status, const std::string& body) {
    network::ApiRequest request;
    return std::make_exception_ptr(
        network::ApiError(network::ApiErrorKind::badResponse, request, network::ApiReply{status, {}, body, {}}, "HTTP"));
}

TEST(RunFormSave, EveryFailureBecomesItsResultAndOnlyTheUnexpectedAreFiled) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool ok;
        std::optional<std::string> depositCode;
        std::optional<std::string> filed;
    };
    network::ApiRequest request;
    // The two 409 rows differ in their error code: pin_in_use files nothing, while name_taken
    // files a warning, so the status alone doesn't decide.
    const Case cases[] = {
        {"saved", nullptr, true, std::nullopt, std::nullopt},
        {"pin in use", replyFailure(409, R"({"error":"pin_in_use"})"), false, std::nullopt, std::nullopt},
        {"deposit refusal", replyFailure(400, R"({"error":"deposit_mode_required","field":"bookingDepositMode"})"),
         false, "deposit_mode_required", std::nullopt},
        {"connection failure",
         std::make_exception_ptr(network::ApiError(network::ApiErrorKind::connectionError, request, std::nullopt, "down")),
         false, std::nullopt, "staff: save failed (ApiError)"},
        {"another conflict", replyFailure(409, R"({"error":"name_taken"})"), false, std::nullopt,
         "staff: save failed (ApiError)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<obs::ObsEventDraft> events;
        // Null means the save succeeds. The lambda captures this copy by value.
        const std::exception_ptr failure = c.failure;
        const booking::FormSaveResult result = test::waitFor(booking::runFormSave(
            [&](obs::ObsEventDraft d) { events.push_back(std::move(d)); }, "staff",
            [failure]() { return failure ? test::failed<>(failure) : test::ready(); }));
        EXPECT_EQ(result.ok, c.ok);
        // A missing deposit error maps to nullopt, so nothing is read through an empty
        // result.deposit.
        EXPECT_EQ(result.deposit ? std::optional<std::string>(result.deposit->error) : std::nullopt, c.depositCode);
        if (c.depositCode) {
            EXPECT_EQ(result.deposit->field, "bookingDepositMode");
        }
        // An assertion that stops the test, because events[0] below would read past the end of an
        // empty vector.
        ASSERT_EQ(events.size(), c.filed ? 1u : 0u);
        if (c.filed) {
            EXPECT_EQ(events[0].message, *c.filed);
            EXPECT_EQ(events[0].severity, obs::ObsSeverity::warning);
            // The "staff" argument shows up in the message, while the context names the screen
            // "settings".
            EXPECT_EQ(events[0].context.dump(), R"({"reason":"save","screen":"settings"})");
        }
    }
}

TEST(DepositFormErrorText, TheWordsOfEachRefusal) {
    setActiveLanguage(AppLanguage::English);
    struct Case {
        DepositConfigError error;
        bool percent;
        const char* text;
    };
    // The code alone doesn't pick the sentence: deposit_scope_selected_empty depends on the field
    // and deposit_value_out_of_range on the percent flag.
    const Case cases[] = {
        {{"deposit_service_unpriced", "bookingDepositRequired"}, false,
         "This service doesn't have a fixed price, so it can't require a deposit. Set a fixed price or turn the deposit off."},
        {{"deposit_scope_selected_empty", "bookingDepositStaffScope"}, false,
         "The store rule is set to Selected staff and this is the last one marked. Choose All staff in Appointment settings first, or mark another staff member."},
        {{"deposit_scope_selected_empty", "bookingDepositServicesScope"}, false,
         "The store rule is set to Selected services and this is the last one marked. Choose All services in Appointment settings first, or mark another service."},
        {{"deposit_mode_required", "bookingDepositMode"}, false, "Choose Percent or Fixed amount."},
        {{"deposit_value_out_of_range", "bookingDepositValue"}, true, "Enter a percent from 1 to 100."},
        {{"deposit_value_out_of_range", "bookingDepositValue"}, false, "Enter an amount above $0."},
        {{"deposit_scope_invalid", "bookingDepositStaffScope"}, false,
         "These deposit settings could not be saved. Check them and try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.text());
        EXPECT_EQ(booking::depositFormErrorText(c.error, c.percent).toStdString(), c.text);
    }
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(booking::depositFormErrorText({"deposit_mode_required", "bookingDepositMode"}),
              QString::fromUtf8("请选择百分比或固定金额。"));
    // The language outlives this test, so tests that run later in the same process would otherwise
    // get Chinese texts.
    setActiveLanguage(AppLanguage::English);
}

} // namespace
} // namespace glimmerpad::test
