// The bells the demonstration store starts with: a cancelled booking of a party, an appointment
// made from the merchant portal and an e-gift notice, each unread and pointing at a record that
// exists, so that the toasts, the drawer and their targets can be tried at once.

#include "core/database/app_database.h"
#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"
#include "core/database/tables/app_notifications_table.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/tickets_table.h"

#include <QLocale>

#include <optional>
#include <string>

namespace glimmerpad::db {

using namespace demo;

namespace {

// " · " between the pieces of a bell's body, and its time as the bells write it ("Mar 5, 2025 3:07 PM").
constexpr const char* kDemoBellSeparator = " \u00b7 ";

std::string demoBellTime(const DateTime& at) {
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(localTime(at), QStringLiteral("MMM d, yyyy h:mm AP"))
        .toStdString();
}

void insertDemoBell(AppDatabase& db, const char* type, const char* title, const std::string& body,
                    std::int64_t relatedId, const QDateTime& at) {
    auto bell = AppNotificationsCompanion{};
    bell.type = std::string(type);
    bell.title = std::string(title);
    bell.body = body;
    bell.relatedId = relatedId;
    bell.dedupKey = std::string("demo:") + type + ":" + std::to_string(relatedId);
    bell.isRead = false;
    bell.createdAt = stored(at);
    db.appNotifications().insertOrIgnore(bell);
}

} // namespace

void seedDemoBellsIfEmpty(AppDatabase& db, const QDateTime& nowIn) {
    if (db.appNotifications().countWhere(Where("dedup_key GLOB 'demo:*'")) > 0)
        return;
    const QDateTime now = localTime(nowIn);
    db.transaction([&] {
        if (const auto cancelled =
                db.appointments().selectOne(Where("status = 'cancelled'"), "ORDER BY scheduled_at DESC, id DESC"))
            insertDemoBell(db, "booking_cancelled", "Online booking cancelled",
                           std::string("Online Guest") + kDemoBellSeparator + demoBellTime(cancelled->scheduledAt) +
                               kDemoBellSeparator + "3 guests",
                           cancelled->id, now.addSecs(-40 * 60));
        if (const auto upcoming = db.appointments().selectOne(Where("status = 'scheduled' AND scheduled_at > ?",
                                                                    {sqlTime(now)}),
                                                              "ORDER BY scheduled_at, id")) {
            const auto customer = db.customers().selectOne(Where("id = ?", {upcoming->customerId}));
            insertDemoBell(db, "merchant_appointment_created", "Appointment created from the merchant portal",
                           (customer ? customer->name : std::string("Online Guest")) + kDemoBellSeparator +
                               demoBellTime(upcoming->scheduledAt),
                           upcoming->id, now.addSecs(-25 * 60));
        }
        if (const auto ticket = db.tickets().selectOne(Where("status = 'completed'"), "ORDER BY id DESC"))
            insertDemoBell(db, "egift_attention", "E-gift needs attention",
                           "An e-gift return failed. Pay it back in cash from the ticket.", ticket->id,
                           now.addSecs(-5 * 60));
    });
}

} // namespace glimmerpad::db
