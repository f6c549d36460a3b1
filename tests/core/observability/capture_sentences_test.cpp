#include "core/observability/capture/capture_budget.h"
#include "core/observability/capture/capture_sentences.h"
#include "core/observability/capture/label_table.h"
#include "core/observability/capture/obs_user_action.h"
#include "core/observability/capture/screen_names.h"
#include "obs_test_logger.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace glimmerpad::obs {
namespace {

struct ActionCase {
    const char* action;
    const char* screen;
    std::optional<std::string> value;
    const char* sentence;
};

TEST(CaptureSentences, UserActionsReadAsTheirSentences) {
    const ActionCase cases[] = {
        {"tap_void", "ticket_detail", std::nullopt, "Tapped \"Void\" on Ticket detail"},
        {"select_tender", "checkout", "gift_card", "Selected a payment method (gift card) on Checkout"},
        {"select_tender", "checkout", "egiftCard", "Selected a payment method (egift card) on Checkout"},
        {"escalate_permission", "privilege_dialog", std::nullopt,
         "Entered a manager PIN for permission on Manager permission dialog"},
        {"add_to_waiting", "checkin", "2", "Tried to add the customer to the waiting list (2 services) on Check-in"},
        {"add_to_waiting", "checkin", "1", "Tried to add the customer to the waiting list (1 service) on Check-in"},
        {"add_to_waiting", "checkin", "01", "Tried to add the customer to the waiting list (01 services) on Check-in"},
        {"select_customer", "checkin", "42", "Selected a customer (customer #42) on Check-in"},
        {"toggle_service", "checkin", "9", "Toggled a service (service #9) on Check-in"},
        {"enter_gift_card_code", "checkout", "GC-1234", "Entered a gift card code on Checkout"},
        {"unknown_step", "cash_drawer", std::nullopt, "Did \"unknown step\" on cash drawer"},
        {"select_tip", "checkout", std::nullopt, "Selected a tip on Checkout"},
        {"select_tender", "checkout", "", "Selected a payment method () on Checkout"},
        {"enter_cash_amount", "checkout", "20.00", "Entered a cash amount (20.00) on Checkout"},
        {"tap_pay", "Odd_Screen", std::nullopt, "Tapped \"Pay\" on Odd Screen"},
        {"service_started", "dashboard", std::nullopt, "Started a service on Dashboard"},
    };
    for (const ActionCase& c : cases)
        EXPECT_EQ(describeUserAction(c.action, c.screen, c.value), c.sentence) << c.action;
}

TEST(CaptureSentences, TapsSwitchesAndSelections) {
    EXPECT_EQ(tapSentence(TapKind::button, "Save", "Checkout dialog", false, std::nullopt),
              "Tapped \"Save\" on Checkout dialog");
    EXPECT_EQ(tapSentence(TapKind::card, "Haircut", "Sales", true, std::nullopt), "Long-pressed \"Haircut\" on Sales");
    EXPECT_EQ(tapSentence(TapKind::toggle, "Tax Exempt", "Checkout", false, false),
              "Turned off \"Tax Exempt\" in Checkout");
    EXPECT_EQ(tapSentence(TapKind::toggle, "Tax Exempt", "Checkout", false, std::nullopt),
              "Turned on \"Tax Exempt\" in Checkout");
    EXPECT_EQ(tapSentence(TapKind::chip, "Cash", "Checkout", true, std::nullopt), "Selected \"Cash\" on Checkout");
    EXPECT_EQ(tapSentence(TapKind::select, "Edit", "Sales", false, std::nullopt), "Selected \"Edit\" on Sales");
}

TEST(CaptureSentences, Formatters) {
    EXPECT_EQ(moneyCents(125), "$1.25");
    EXPECT_EQ(moneyCents(0), "$0.00");
    EXPECT_EQ(moneyCents(-5), "-$0.05");
    EXPECT_EQ(moneyCents(100), "$1.00");
    EXPECT_EQ(moneyCents(123456789), "$1234567.89");
    EXPECT_EQ(moneyCents(INT64_MIN), "-$92233720368547758.08");
    EXPECT_EQ(moneyDollars(12.5), "$12.50");
    EXPECT_EQ(moneyDollars(0.125), "$0.13");
    EXPECT_EQ(moneyDollars(-0.125), "-$0.13");
    const QDateTime at(QDate(2026, 3, 5), QTime(9, 7, 59));
    EXPECT_EQ(obsDateTime(at), "2026-03-05 09:07");
    EXPECT_EQ(obsDate(at), "2026-03-05");
    EXPECT_EQ(obsDateTime(QDateTime(QDate(987, 12, 31), QTime(23, 0), Qt::UTC)), "0987-12-31 23:00");
    EXPECT_EQ(customerRef("  VIP guest ", 7), "customer VIP guest");
    EXPECT_EQ(customerRef("", 7), "customer #7");
    EXPECT_EQ(customerRef("\xE2\x80\xA6", 7), "customer #7");
    EXPECT_EQ(customerRef("   ", 7), "customer #7");
}

TEST(CaptureSentences, ScreenNamesOfTypesAndRoutes) {
    EXPECT_EQ(humanizeClassName("TicketListScreen"), "Ticket list screen");
    EXPECT_EQ(humanizeClassName("_CheckoutDialog"), "Checkout dialog");
    EXPECT_EQ(humanizeClassName("POSSettingsPage"), "POSSettings page");
    EXPECT_EQ(humanizeClassName("Z2ReportSheet"), "Z2 report sheet");
    EXPECT_EQ(humanizeClassName("VoucherRedeemDialog"), "Redeem Gift Certificate dialog");
    EXPECT_EQ(humanizeClassName("__"), "Unknown screen");

    EXPECT_EQ(qmlTypeBaseName("KitButton_QMLTYPE_12"), "KitButton");
    EXPECT_EQ(qmlTypeBaseName("QQuickRectangle_QML_3"), "QQuickRectangle");
    EXPECT_EQ(qmlTypeBaseName("My_QMLTYPE_x"), "My_QMLTYPE_x");

    EXPECT_EQ(screenTypeInfo("ConfirmVoidDialog").role, ScreenRole::primary);
    EXPECT_EQ(screenTypeInfo("ConfirmVoidDialog").name, "Confirm void dialog");
    EXPECT_EQ(screenTypeInfo("DashboardPanel").role, ScreenRole::secondary);
    EXPECT_EQ(screenTypeInfo("KitDialog").role, ScreenRole::none);
    EXPECT_EQ(screenTypeInfo("QQuickPopup").role, ScreenRole::none);
    EXPECT_EQ(screenTypeInfo("KitButton").role, ScreenRole::none);
    EXPECT_FALSE(isScreenClass("GlassPanel"));
    EXPECT_TRUE(isScreenClass("CustomerPickerSheet"));

    const std::pair<const char*, const char*> routes[] = {
        {"", "Unknown page"},
        {"/", "Home"},
        {"/dashboard", "Dashboard"},
        {"/check-in", "Check-in board"},
        {"/checkin", "Check-in"},
        {"/settings/staff-roles", "Settings > Staff roles"},
        {"/tickets/:id", "Tickets > Detail"},
        {"/customers/:id/edit", "Customers > Edit"},
        {"/settings/certificate-records/:id", "Settings > Gift Certificate Records > Detail"},
        {"/REPORTS/daily_close", "Reports > Daily close"},
    };
    for (const auto& [pattern, name] : routes)
        EXPECT_EQ(routeEnglishName(pattern), name) << pattern;
}

TEST(CaptureSentences, BudgetReadsTheClockEverySixtyFourSteps) {
    int reads = 0;
    std::int64_t now = 0;
    CaptureBudget zero(std::chrono::microseconds(0), [&] {
        ++reads;
        return now;
    });
    for (int i = 0; i < 63; ++i)
        EXPECT_TRUE(zero.step());
    EXPECT_EQ(reads, 0);
    EXPECT_FALSE(zero.step());   // the 64th step reads the clock and finds the budget spent
    EXPECT_TRUE(zero.exhausted());
    EXPECT_FALSE(zero.step());
    EXPECT_EQ(reads, 1);

    CaptureBudget eight(std::chrono::microseconds(8000), [&] { return now; });
    for (int i = 0; i < 64 * 3; ++i)
        ASSERT_TRUE(eight.step());
    now = 8000;
    for (int i = 0; i < 63; ++i)
        ASSERT_TRUE(eight.step());
    EXPECT_FALSE(eight.step());
}

TEST(CaptureSentences, EnglishLabelsOfTheProgramsOwnTextsOnly) {
    EXPECT_EQ(englishLabel(std::string_view("+ Add")), "+ Add");
    EXPECT_EQ(englishLabel(QString::fromUtf8("  +   增加 ")), "+ Add");
    EXPECT_EQ(englishLabel(QString::fromUtf8("取消")), "Cancel");
    EXPECT_EQ(englishLabel(QString::fromUtf8("Cancel\n")), "Cancel");
    EXPECT_EQ(englishLabel(QStringLiteral("Maria Gonzalez")), std::nullopt);   // a customer's name
    EXPECT_EQ(englishLabel(QStringLiteral("$42.50")), std::nullopt);
    EXPECT_EQ(englishLabel(QStringLiteral("7")), std::nullopt);   // a digit key
    EXPECT_EQ(englishLabel(QString::fromUtf8("应找零")), std::nullopt);   // Simplified Chinese is no key
    EXPECT_EQ(englishLabel(QString::fromUtf8("應找零")), "Change due");
    EXPECT_EQ(englishLabel(QString()), std::nullopt);
    EXPECT_EQ(englishLabel(QStringLiteral("   ")), std::nullopt);
    // Every value is itself a key, and no key is digits alone.
    for (int i = 0; i < labels::kEntryCount; ++i) {
        const labels::LabelEntry& e = labels::kEntries[i];
        const std::string key(e.key, std::size_t(e.length));
        const labels::LabelEntry& en = labels::kEntries[e.english];
        ASSERT_EQ(englishLabel(std::string_view(en.key, std::size_t(en.length))),
                  std::string(en.key, std::size_t(en.length)));
        ASSERT_EQ(labels::find(key), i);
        ASSERT_NE(key.find_first_not_of("0123456789"), std::string::npos) << key;
    }
}

TEST(CaptureSentences, UserActionAndOperationBreadcrumbs) {
    test::ObsTestLogger log;
    const ObsUserAction actions(log.logger);
    actions.userAction("select_tender", "checkout", std::string("cash"));
    actions.userAction("enter_gift_card_code", "checkout", std::string("GC-1"));
    OperationRefs refs;
    refs.ticketId = 12;
    refs.amountCents = 2500;
    refs.bookOnly = false;
    actions.operation("payment_completed", "checkout", "Paid " + moneyCents(2500) + " on ticket #12", refs);
    ObsUserAction(nullptr).userAction("tap_pay", "checkout");   // no logger: nothing, no failure

    const auto crumbs = log.crumbs("user_action");
    ASSERT_EQ(crumbs.size(), 3u);
    EXPECT_EQ(crumbs[0]["data"].dump(), R"({"action":"select_tender","screen":"checkout","value":"cash"})");
    EXPECT_EQ(crumbs[0]["text"], "Selected a payment method (cash) on Checkout");
    EXPECT_EQ(crumbs[1]["data"]["value"], "GC-1");
    EXPECT_EQ(crumbs[1]["text"], "Entered a gift card code on Checkout");
    EXPECT_EQ(crumbs[2]["data"].dump(),
              R"({"action":"payment_completed","screen":"checkout","ticketId":12,"amountCents":2500,"bookOnly":false})");
    EXPECT_EQ(crumbs[2]["text"], "Paid $25.00 on ticket #12");
}

} // namespace
} // namespace glimmerpad::obs
