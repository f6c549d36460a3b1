#pragma once

// What the history panel under a selected check-in customer shows of their spend summary: the last
// three visits, the services they most often had (each tappable when the screen offers it) and the
// staff they prefer.

#include "core/models/customer_package.h"
#include "core/utils/app_language.h"

#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace glimmerpad::checkin {

struct CheckinHistoryVisit {
    QString headline; // "MMM d · services"
    QString staff;    // staff names, or "—"
    QString amount;   // "$46", or the payer label of a guest visit
};

struct CheckinFrequentService {
    QString name;
    std::optional<std::int64_t> serviceId; // none: the screen offers no service of that name
};

struct CheckinHistoryContent {
    std::vector<CheckinHistoryVisit> visits;
    std::vector<CheckinFrequentService> frequentServices;
    QStringList preferredStaff;
    // No visits, no favourites: the panel says "No visit history".
    bool empty() const { return visits.empty() && frequentServices.empty() && preferredStaff.empty(); }
};

// The amount label of a guest visit: who paid, or a guest label when the payer is unknown.
using PaidByLabel = std::function<QString(const std::optional<QString>& payer)>;

// `serviceIdsByName` maps the exact name of every offered service to its id (case counts).
// Each visit's day reads in the language's month-and-day pattern (Mar 5, 3月5日).
CheckinHistoryContent checkinHistoryContent(const models::CustomerSpendSummaryDto& summary,
                                            const QMap<QString, std::int64_t>& serviceIdsByName,
                                            const PaidByLabel& paidBy, AppLanguage language);

} // namespace glimmerpad::checkin
