/*
 * Words walk-in check-in events as log entries, each with an action code, an English sentence and
 * the ids involved. The selection diff compares two snapshots: it tests which services are in each
 * picked list, then compares the package on each service that stayed. Nothing is stored or written
 * here; the callers get plain values and pass them on. Names come from lookups that may be unset
 * or find nothing, and then the sentence falls back to the id.
 */
#include "features/check_in/data/walk_in_step_log.h"

#include <algorithm>

namespace glimmerpad::checkin {

namespace {

// The quotes go around the fallback too, so id 12 without a name reads "service #12" in quotes. An
// unset lookup counts as no name found.
QString stepServiceName(std::int64_t id, const WalkInStepNames& names) {
    std::optional<QString> name = names.service ? names.service(id) : std::nullopt;
    return QStringLiteral("\"") + name.value_or(QStringLiteral("service #") + QString::number(id)) +
           QStringLiteral("\"");
}

// Package names stay unquoted, which sets them apart from service names in the same sentence.
QString stepPackageName(std::int64_t id, const WalkInStepNames& names) {
    std::optional<QString> name = names.package ? names.package(id) : std::nullopt;
    return name.value_or(QStringLiteral("package #") + QString::number(id));
}

// None means that no package pays for the service.
std::optional<std::int64_t> stepPackageOf(const WalkInSelection& s, std::int64_t serviceId) {
    const auto it = s.packageByService.find(serviceId);
    return it == s.packageByService.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
}

bool stepPicks(const WalkInSelection& s, std::int64_t serviceId) {
    return std::find(s.picked.begin(), s.picked.end(), serviceId) != s.picked.end();
}

// At least one of the two ids must be set, because the removal branch reads `previous` without
// testing it. When both are set the new one wins: a change from package 5 to 7 is told only as
// applying 7.
WalkInStep stepPackageChange(std::int64_t serviceId, std::optional<std::int64_t> previous, std::optional<std::int64_t> now,
                       bool addedToCart, const WalkInStepNames& names) {
    WalkInStep step;
    if (now) {
        step.action = "service_package_applied";
        step.sentence = QStringLiteral("Applied package ") + stepPackageName(*now, names) + QStringLiteral(" to service ") +
                        stepServiceName(serviceId, names);
        if (addedToCart)
            step.sentence += QStringLiteral(" (added to the cart)");
        step.customerPackageId = now;
    } else {
        step.action = "service_package_removed";
        step.sentence = QStringLiteral("Removed package ") + stepPackageName(*previous, names) +
                        QStringLiteral(" from service ") + stepServiceName(serviceId, names);
        // The id is the package that was taken off, so the entry can still be traced to it.
        step.customerPackageId = previous;
    }
    return step;
}

} // namespace

std::vector<WalkInStep> walkInSelectionSteps(const WalkInSelection& before, const WalkInSelection& after,
                                             const WalkInStepNames& names) {
    std::vector<WalkInStep> out;
    // Example: before has services 1 (on package 5) and 2, after has 1 (no package) and 3. The
    // result is package 5 removed from 1, service 3 added, then service 2 removed by the second
    // loop.
    for (const auto id : after.picked) {
        const auto now = stepPackageOf(after, id);
        if (!stepPicks(before, id)) {
            if (now) {
                out.push_back(stepPackageChange(id, std::nullopt, now, true, names));
            } else {
                // The four empty values are the ids, and the final true lets the caller fill in
                // the selected customer.
                out.push_back({"cart_item_added",
                               QStringLiteral("Added service ") + stepServiceName(id, names) + QStringLiteral(" to the cart"),
                               {}, {}, {}, {}, true});
            }
            continue;
        }
        const auto previous = stepPackageOf(before, id);
        if (previous != now)
            out.push_back(stepPackageChange(id, previous, now, false, names));
    }
    // A dropped service gives one step even if it had a package; the package removal is not told
    // separately.
    for (const auto id : before.picked)
        if (!stepPicks(after, id))
            out.push_back({"cart_item_removed",
                           QStringLiteral("Removed service ") + stepServiceName(id, names) + QStringLiteral(" from the cart"),
                           {}, {}, {}, {}, true});
    return out;
}

WalkInStep walkInStaffStep(std::int64_t serviceId, std::optional<std::int64_t> staffId,
                           const std::optional<QString>& staffName, const WalkInStepNames& names) {
    WalkInStep step;
    step.action = "service_staff_assigned";
    // Clearing uses the same action code as assigning, so only the sentence tells them apart.
    if (!staffId) {
        step.sentence = QStringLiteral("Cleared the staff on ") + stepServiceName(serviceId, names);
        return step;
    }
    // An empty name is treated like a missing one, giving for example "staff #7".
    const QString who = staffName && !staffName->isEmpty() ? *staffName
                                                           : QStringLiteral("staff #") + QString::number(*staffId);
    step.sentence = QStringLiteral("Assigned ") + who + QStringLiteral(" to ") + stepServiceName(serviceId, names);
    return step;
}

WalkInStep walkInCustomerSelectedStep(std::int64_t customerId, const QString& customerName) {
    WalkInStep step;
    step.action = "customer_selected_for_checkin";
    step.sentence = QStringLiteral("Selected customer ") + customerName + QStringLiteral(" (#") +
                    QString::number(customerId) + QStringLiteral(") for check-in");
    // An id below 1 still shows in the sentence but is not recorded as a customer.
    if (customerId >= 1)
        step.customerId = customerId;
    return step;
}

WalkInStep walkInWaitingListStep(std::optional<std::int64_t> customerId, const std::optional<QString>& customerName,
                                 std::int64_t ticketId, std::int64_t serviceCount) {
    WalkInStep step;
    step.action = "waiting_list_added";
    // A guest's ticket must not pick up whichever customer is selected when the step is written,
    // so the fallback is off.
    step.liveCustomerFallback = false;
    if (customerId && *customerId >= 1)
        step.customerId = customerId;
    // The choice rests on the recorded id, so an id below 1 reads as a guest even when a name was
    // passed.
    const QString who = !step.customerId ? QStringLiteral("a walk-in guest")
                        : customerName  ? QStringLiteral("customer ") + *customerName
                                        : QStringLiteral("customer #") + QString::number(*step.customerId);
    // One service reads "(1 service)"; 0 and 2 both take the plural.
    step.sentence = QStringLiteral("Added ") + who + QStringLiteral(" to the waiting list as ticket #") +
                    QString::number(ticketId) + QStringLiteral(" (") + QString::number(serviceCount) +
                    QStringLiteral(" service") + (serviceCount == 1 ? QString() : QStringLiteral("s")) +
                    QStringLiteral(")");
    step.ticketId = ticketId;
    step.qty = serviceCount;
    return step;
}

} // namespace glimmerpad::checkin
