/*
 * Checks the sentences logged for what staff do on the walk-in screen. walkInSelectionSteps
 * compares the selection before and after a change and derives the steps from the difference,
 * while staff, customer and waiting-list steps are built directly from ids and optional names.
 * Names come through lookups that may find nothing, in which case the sentence falls back to the
 * id.
 */
#include "features/check_in/data/walk_in_step_log.h"

#include <gtest/gtest.h>

namespace glimmerpad::checkin {
namespace {

// Knows only services 1 and 2 and package 77; any other id returns nullopt and brings out the
// fallback wording.
WalkInStepNames logNames() {
    WalkInStepNames n;
    n.service = [](std::int64_t id) -> std::optional<QString> {
        if (id == 1)
            return QStringLiteral("Cut");
        if (id == 2)
            return QStringLiteral("Colour");
        return std::nullopt;
    };
    n.package = [](std::int64_t id) -> std::optional<QString> {
        if (id == 77)
            return QStringLiteral("Colour x5");
        return std::nullopt;
    };
    return n;
}

WalkInSelection logPicked(std::vector<std::int64_t> ids, std::map<std::int64_t, std::int64_t> packages = {}) {
    WalkInSelection s;
    s.picked = std::move(ids);
    s.packageByService = std::move(packages);
    return s;
}

// Flattens the steps into one string, one line each, so a single comparison checks their number,
// order, action and wording. The package id is added in brackets only when the step carries one.
std::string logTold(const std::vector<WalkInStep>& steps) {
    std::string out;
    for (const auto& s : steps) {
        out += s.action + ": " + s.sentence.toStdString();
        if (s.customerPackageId)
            out += " [" + std::to_string(*s.customerPackageId) + "]";
        out += "\n";
    }
    return out;
}

TEST(WalkInStepLog, TellsEachChangeOfTheSelection) {
    struct Case {
        const char* name;
        WalkInSelection before, after;
        std::string steps;
    };
    // A change to a service and its package together gives one step, not two. Dropping service 2
    // with package 77 logs only the removal, without a package id, and picking it by card logs
    // only the package step, marked "(added to the cart)". In the case of names that are gone, the
    // fallback "package #5" follows the sentence's own word "package", hence the doubled word.
    const Case cases[] = {
        {"a service picked", logPicked({}), logPicked({1}), "cart_item_added: Added service \"Cut\" to the cart\n"},
        {"a service dropped with its package", logPicked({1, 2}, {{2, 77}}), logPicked({1}),
         "cart_item_removed: Removed service \"Colour\" from the cart\n"},
        {"a package card picks the service", logPicked({1}), logPicked({1, 2}, {{2, 77}}),
         "service_package_applied: Applied package Colour x5 to service \"Colour\" (added to the cart) [77]\n"},
        {"a package put on a picked service", logPicked({2}), logPicked({2}, {{2, 77}}),
         "service_package_applied: Applied package Colour x5 to service \"Colour\" [77]\n"},
        {"a package released", logPicked({2}, {{2, 77}}), logPicked({2}),
         "service_package_removed: Removed package Colour x5 from service \"Colour\" [77]\n"},
        {"names that are gone", logPicked({}), logPicked({9}, {{9, 5}}),
         "service_package_applied: Applied package package #5 to service \"service #9\" (added to the cart) [5]\n"},
        {"nothing changed", logPicked({1, 2}, {{2, 77}}), logPicked({1, 2}, {{2, 77}}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(logTold(walkInSelectionSteps(c.before, c.after, logNames())), c.steps);
    }
}

TEST(WalkInStepLog, StaffCustomerAndWaitingListSentences) {
    // The three calls differ in what is known: staff id and name, id only, which prints "staff
    // #4", and no staff id, which means the assignment was cleared.
    EXPECT_EQ(walkInStaffStep(1, 4, QStringLiteral("Amy"), logNames()).sentence, QStringLiteral("Assigned Amy to \"Cut\""));
    EXPECT_EQ(walkInStaffStep(1, 4, std::nullopt, logNames()).sentence, QStringLiteral("Assigned staff #4 to \"Cut\""));
    EXPECT_EQ(walkInStaffStep(2, std::nullopt, std::nullopt, logNames()).sentence,
              QStringLiteral("Cleared the staff on \"Colour\""));

    const auto selected = walkInCustomerSelectedStep(12, QStringLiteral("Mei Lin"));
    EXPECT_EQ(selected.action, "customer_selected_for_checkin");
    EXPECT_EQ(selected.sentence, QStringLiteral("Selected customer Mei Lin (#12) for check-in"));
    EXPECT_EQ(selected.customerId, 12);

    // The arguments are customer id, name, ticket id and service count. The count also picks
    // singular or plural, "1 service" here and "3 services" below.
    const auto named = walkInWaitingListStep(12, QStringLiteral("Mei Lin"), 301, 1);
    EXPECT_EQ(named.sentence, QStringLiteral("Added customer Mei Lin to the waiting list as ticket #301 (1 service)"));
    EXPECT_FALSE(named.liveCustomerFallback) << "the ticket's own customer, never the one selected later";
    EXPECT_EQ(walkInWaitingListStep(12, std::nullopt, 302, 3).sentence,
              QStringLiteral("Added customer #12 to the waiting list as ticket #302 (3 services)"));
    // The guest value passed as the customer id must not reach the log as a customer, so the
    // step's customerId stays empty while the ticket id and quantity are still filled in.
    const auto guest = walkInWaitingListStep(kWalkInGuest, std::nullopt, 303, 2);
    EXPECT_EQ(guest.sentence, QStringLiteral("Added a walk-in guest to the waiting list as ticket #303 (2 services)"));
    EXPECT_FALSE(guest.customerId.has_value());
    EXPECT_EQ(guest.qty, 2);
    EXPECT_EQ(guest.ticketId, 303);
}

} // namespace
} // namespace glimmerpad::checkin
