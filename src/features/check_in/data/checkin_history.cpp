/*
 * Turns a customer's spend summary into texts ready for the history panel. Visits and favourites
 * keep the summary's order; nothing is sorted here, so the visits shown are the first three it
 * lists.
 */
#include "features/check_in/data/checkin_history.h"

#include "core/utils/date_time_text.h"

namespace glimmerpad::checkin {

namespace {

constexpr std::size_t kShownVisits = 3;

QString joinedOrDash(const QStringList& names) {
    return names.isEmpty() ? QStringLiteral("—") : names.join(QStringLiteral(", "));
}

} // namespace

// paidBy must be set when the summary can hold guest visits, since calling an empty function
// throws.
CheckinHistoryContent checkinHistoryContent(const models::CustomerSpendSummaryDto& summary,
                                            const QMap<QString, std::int64_t>& serviceIdsByName,
                                            const PaidByLabel& paidBy, AppLanguage language) {
    CheckinHistoryContent out;
    for (std::size_t i = 0; i < summary.recentVisits.size() && i < kShownVisits; ++i) {
        const auto& v = summary.recentVisits[i];
        CheckinHistoryVisit row;
        // A visit without a date leaves this part empty, so its headline starts with the
        // separator.
        const QString date = v.visitDate ? dateText(v.visitDate->date(), DateTimePattern::MonthDay, language) : QString();
        row.headline = date + QStringLiteral(" · ") + joinedOrDash(v.serviceNames);
        row.staff = joinedOrDash(v.staffNames);
        // Whole dollars, half a dollar rounding up.
        row.amount = v.isGuestVisit ? paidBy(v.paidBy)
                                    : QStringLiteral("$") + QString::number(v.totalAmount.mulDiv(1, 100).cents());
        out.visits.push_back(std::move(row));
    }
    for (const auto& name : summary.favoriteServices) {
        // The lookup needs the exact name. A favourite that is not offered keeps its place in the
        // list without an id.
        const auto found = serviceIdsByName.constFind(name);
        out.frequentServices.push_back(
            {name, found == serviceIdsByName.constEnd() ? std::nullopt : std::optional<std::int64_t>(*found)});
    }
    out.preferredStaff = summary.favoriteStaff;
    return out;
}

} // namespace glimmerpad::checkin
