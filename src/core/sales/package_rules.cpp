#include "core/sales/package_rules.h"

#include "core/database/app_database.h"

#include <QDate>

namespace glimmerpad::network {

std::pair<std::int64_t, std::int64_t> countPeriodRedemptions(db::AppDatabase& db, std::int64_t customerPackageId,
                                                             const db::DateTime& now) {
    const QDate today = now.toLocalTime().date();
    const std::int64_t dayStart = today.startOfDay().toSecsSinceEpoch();
    const std::int64_t weekStart = today.addDays(1 - today.dayOfWeek()).startOfDay().toSecsSinceEpoch();
    const auto rows = db.select(
        "SELECT COALESCE(SUM(r.created_at >= ?), 0), COUNT(*) FROM customer_package_transactions r "
        "WHERE r.customer_package_id = ? AND r.type = 'redeem' AND r.created_at >= ? AND (r.ticket_service_id IS NULL "
        "OR NOT EXISTS (SELECT 1 FROM customer_package_transactions g WHERE g.customer_package_id = "
        "r.customer_package_id AND g.type = 'redeem_reversal' AND g.ticket_service_id = r.ticket_service_id))",
        {dayStart, customerPackageId, weekStart});
    return {std::get<std::int64_t>(rows.at(0).at(0)), std::get<std::int64_t>(rows.at(0).at(1))};
}

bool hasCertificateShape(std::optional<std::int64_t> serviceId, std::optional<std::int64_t> totalSessions,
                         std::string_view type) {
    return type == "sessions" && totalSessions == 1 && serviceId.has_value();
}

} // namespace glimmerpad::network
