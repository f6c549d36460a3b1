#include "core/settings/store_settings_repository.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/time_clocks_table.h"
#include "core/database/upgrade/settings_move.h"
#include "core/settings/deposit_rules.h"

#include <QDate>

#include <nlohmann/json.hpp>

namespace glimmerpad::network {

namespace {

using db::upgrade::isCalendarDate;
using db::upgrade::StoreHoliday;

constexpr int kMaxHolidayRangeDays = 90;

template <class T> std::optional<T> effective(const db::Value<T>& patch, const std::optional<T>& stored) {
    return patch.present() ? patch.optional() : stored;
}

template <class T> T effective(const db::Value<T>& patch, const T& stored) {
    return patch.hasValue() ? patch.value() : stored;
}

bool isEmptyJsonList(const std::string& text) {
    if (text.find_first_not_of(" \t\r\n\f\v") == std::string::npos)
        return true;
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    return !parsed.is_discarded() && parsed.is_array() && parsed.empty();
}

bool anyDepositValue(const db::StoreSettingsCompanion& p) {
    return p.bookingDepositEnabled.present() || p.bookingDepositMode.present() || p.bookingDepositValue.present() ||
           p.bookingDepositNewCustomersOnly.present() || p.bookingDepositMinTotalCents.present() ||
           p.bookingDepositPeakWindows.present() || p.bookingDepositServicesScope.present() ||
           p.bookingDepositStaffScope.present();
}

QDate dateOf(const std::string& text) {
    return QDate::fromString(QString::fromStdString(text), Qt::ISODate);
}

} // namespace

HolidayMerge mergeClosedRange(const std::string& holidaysJson, const std::string& startDate, const std::string& endDate,
                              const std::optional<std::string>& today) {
    HolidayMerge out;
    if (!isCalendarDate(startDate) || !isCalendarDate(endDate) || endDate < startDate) {
        out.outcome.refusal = "invalid_range";
        return out;
    }
    if (today && startDate < *today) {
        out.outcome.refusal = "past_date";
        return out;
    }
    const QDate start = dateOf(startDate), end = dateOf(endDate);
    if (start.daysTo(end) + 1 > kMaxHolidayRangeDays) {
        out.outcome.refusal = "range_too_large";
        return out;
    }
    std::vector<std::string> days;
    for (QDate d = start; d <= end; d = d.addDays(1))
        days.push_back(d.toString(Qt::ISODate).toStdString());
    auto list = StoreHoliday::parseListStrict(holidaysJson).value_or(std::vector<StoreHoliday>{});
    auto merged = db::upgrade::mergeClosedDates(std::move(list), days);
    out.outcome.created = merged.created;
    out.outcome.skipped = std::move(merged.skipped);
    out.holidaysJson = StoreHoliday::encodeList(std::move(merged.holidays));
    return out;
}

db::StoreSetting StoreSettingsRepository::read() {
    return db::readStoreSettings(db_);
}

db::StoreSettingsCompanion StoreSettingsRepository::validatedDepositPatch(const db::StoreSetting& current,
                                                                          db::StoreSettingsCompanion patch) {
    if (!anyDepositValue(patch))
        return patch;
    std::optional<std::string> peakWindows = patch.bookingDepositPeakWindows.optional();
    if (peakWindows && isEmptyJsonList(*peakWindows))
        peakWindows.reset();

    DepositConfigInput in;
    in.enabled = effective(patch.bookingDepositEnabled, current.bookingDepositEnabled);
    in.mode = effective(patch.bookingDepositMode, current.bookingDepositMode);
    in.value = effective(patch.bookingDepositValue, current.bookingDepositValue);
    in.minTotalCents = effective(patch.bookingDepositMinTotalCents, current.bookingDepositMinTotalCents);
    in.servicesScope = effective(patch.bookingDepositServicesScope, current.bookingDepositServicesScope);
    in.staffScope = effective(patch.bookingDepositStaffScope, current.bookingDepositStaffScope);
    in.peakWindows = peakWindows;
    in.selectedServiceCount = in.servicesScope == "selected" ? countSelectedDepositServices(db_) : 0;
    in.selectedStaffCount = in.staffScope == "selected" ? countSelectedDepositStaff(db_) : 0;
    if (auto refusal = validateDepositConfig(in))
        throw DepositConfigException(std::move(*refusal));

    if (patch.bookingDepositPeakWindows.present())
        patch.bookingDepositPeakWindows = db::Value<std::string>(peakWindows);
    return patch;
}

void StoreSettingsRepository::update(const db::StoreSettingsCompanion& requested) {
    db_.transaction([&] {
        const db::StoreSetting current = read();
        db::StoreSettingsCompanion patch = validatedDepositPatch(current, requested);

        // Switching online booking off keeps the appointment module as it was.
        if (patch.onlineBookingEnabled.hasValue() && !patch.onlineBookingEnabled.value())
            patch.appointmentModuleEnabled = db::Value<bool>::absent();
        if (patch.onlineBookingEnabled.present() || patch.appointmentModuleEnabled.present())
            patch.appointmentRemindersEnabled =
                effective(patch.onlineBookingEnabled, current.onlineBookingEnabled) &&
                effective(patch.appointmentModuleEnabled, current.appointmentModuleEnabled);

        patch.id = std::int64_t{1};
        patch.version = current.version + 1;
        patch.syncedToCloud = false;
        db_.storeSettings().update(patch, db::Where("id = ?", {std::int64_t{1}}));

        if (current.authShiftMode && patch.authShiftMode.hasValue() && !patch.authShiftMode.value()) {
            db::TimeClocksCompanion closing;
            closing.clockedOutAt = now_();
            db_.timeClocks().update(closing, db::Where("clocked_out_at IS NULL"));
        }
    });
}

bool StoreSettingsRepository::depositsPresent() {
    const auto traced = db_.selectValue("SELECT EXISTS (SELECT 1 FROM appointments WHERE deposit_status IS NOT NULL) "
                                        "OR EXISTS (SELECT 1 FROM booking_requests WHERE deposit_status IS NOT NULL)");
    if (traced && std::holds_alternative<std::int64_t>(*traced) && std::get<std::int64_t>(*traced) != 0)
        return true;
    return depositRefundIntentsExist(db_) || depositRefundProofsExist(db_);
}

HolidayRangeOutcome StoreSettingsRepository::addClosedHolidayRange(const std::string& startDate,
                                                                   const std::string& endDate) {
    return db_.transaction([&] {
        const db::StoreSetting current = read();
        const bool readable = StoreHoliday::parseListStrict(current.holidaysJson).has_value();
        HolidayMerge merge = mergeClosedRange(current.holidaysJson, startDate, endDate);
        if (merge.outcome.refusal)
            return merge.outcome;
        if (!readable)
            throw HolidaysJsonMalformedException();
        if (merge.outcome.created > 0) {
            db::StoreSettingsCompanion patch;
            patch.holidaysJson = merge.holidaysJson;
            update(patch);
        }
        return merge.outcome;
    });
}

} // namespace glimmerpad::network
