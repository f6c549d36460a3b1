#include "core/till/session_service.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/store_settings_table.h"
#include "core/reports/figures_out_of_range.h"
#include "core/models/report_json.h"
#include "core/reports/session_report_service.h"
#include "core/utils/calendar_days.h"

#include <QStringList>

namespace glimmerpad::till {

std::string SessionService::businessDate(const QDateTime& moment, const std::string& cutoff) {
    const QStringList parts = QString::fromStdString(cutoff).split(QLatin1Char(':'));
    bool hourOk = false, minuteOk = false;
    const int hour = parts.size() >= 2 ? parts[0].toInt(&hourOk) : 0;
    const int minute = parts.size() >= 2 ? parts[1].toInt(&minuteOk) : 0;
    if (!hourOk || !minuteOk)
        throw std::invalid_argument("the session cut-off is not a time of day");
    const QTime time = moment.time();
    // A calendar day back, not 24 hours: a daylight-saving change must not move the day.
    const QDateTime day = time.hour() * 60 + time.minute() < hour * 60 + minute ? utils::addCalendarDays(moment, -1) : moment;
    const QDate d = day.date();
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day()).toStdString();
}

std::optional<db::BusinessSession> SessionService::currentOpenSession() {
    // The status is written out, not bound: only a literal lets SQLite use the partial index of the one
    // open session without planning the statement again on every call.
    return db_.businessSessions().selectOne(db::Where("status = 'open'"),
                                            "ORDER BY opened_at DESC, id DESC LIMIT 1");
}

std::int64_t SessionService::openSession(const QDateTime& time, std::optional<std::string> businessDate,
                                         const std::string& trigger, std::optional<std::int64_t> staffId,
                                         std::optional<Money> startingFloat) {
    if (!businessDate)
        businessDate = SessionService::businessDate(time, db::readStoreSettings(db_).sessionCutoffTime);
    const db::DateTime at = db::DateTime::fromQDateTime(time);
    auto row = db::BusinessSessionsCompanion::insert("open", *businessDate, at, trigger);
    row.createdAt = at;
    row.updatedAt = at;
    row.openedByStaffId = staffId;
    row.startingFloat = startingFloat;
    row.version = std::int64_t{1};
    row.deviceId = std::string();
    return db_.businessSessions().insert(row);
}

std::int64_t SessionService::openSessionAtomic(const QDateTime& time, std::optional<std::int64_t> staffId,
                                               std::optional<Money> startingFloat) {
    return db_.transaction([&] {
        if (currentOpenSession())
            throw SessionException("session_already_open");
        return openSession(time, std::nullopt, "manual", staffId, startingFloat);
    });
}

void SessionService::closeSession(std::int64_t sessionId, const QDateTime& time, const std::string& trigger,
                                  std::optional<Money> countedCash, std::optional<std::string> notes,
                                  std::optional<std::int64_t> staffId) {
    db_.transaction([&] {
        const auto session = db_.businessSessions().selectOne(db::Where("id = ?", {sessionId}));
        if (!session || session->status != "open")
            throw SessionException("session_not_open");
        const db::DateTime at = db::DateTime::fromQDateTime(time);
        db::BusinessSessionsCompanion close;
        close.status = std::string("closed");
        close.closedAt = at;
        close.closedByStaffId = staffId;
        close.closeTrigger = trigger;
        close.countedCash = countedCash;
        close.notes = notes;
        close.syncedToCloud = false;
        close.updatedAt = at;
        db_.businessSessions().update(close, db::Where("id = ?", {sessionId}));

        // Computed after the close, so the report shows the session closed, by whom and when. Figures
        // that cannot be made (sums beyond what figures hold) refuse the Z report, never the close: the
        // drawer is closed and the next day can open whatever the rows hold. The session then keeps no
        // figures and no frozen report, and its Z report, read later, is refused for what it is.
        std::optional<reports::SessionZReport> made;
        try {
            made = reports::SessionReportService(db_, outside_).compute(sessionId, countedCash);
        } catch (const reports::FiguresOutOfRange&) {
            return;
        }
        const reports::SessionZReport& z = *made;
        db::BusinessSessionsCompanion figures;
        figures.expectedCash = z.expectedCash;
        figures.cashVariance = z.cashVariance;
        figures.ticketCount = z.revenue.ticketCount;
        figures.grossSales = z.revenue.grossSales;
        figures.netSales = z.revenue.netSales;
        figures.zReportJson = reports::toJson(z).dump();
        figures.syncedToCloud = false;
        figures.updatedAt = at;
        db_.businessSessions().update(figures, db::Where("id = ?", {sessionId}));
    });
}

std::int64_t SessionService::ensureOpenSession(const QDateTime& time) {
    const db::StoreSetting settings = db::readStoreSettings(db_);
    const std::string today = businessDate(time, settings.sessionCutoffTime);
    if (const auto open = currentOpenSession()) {
        if (!settings.sessionAutoClose || !(today > open->businessDate))
            return open->id;
        closeSession(open->id, time, "auto");
        // After an automatic close a new day's session opens whatever the automatic open says.
    } else if (!settings.sessionAutoOpen) {
        throw SessionException("no_open_session");
    }
    return openSession(time, today, "auto");
}

bool SessionService::canWriteTo() {
    if (currentOpenSession())
        return true;
    const auto row = db_.storeSettings().selectOne(db::Where("id = ?", {std::int64_t{1}}));
    return row ? row->sessionAutoOpen : true;
}

} // namespace glimmerpad::till
