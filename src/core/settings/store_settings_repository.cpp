/*
 * Changes the settings row by reading it, checking the outcome and writing it inside one
 * transaction. update() lays the patch over the stored row, lets the deposit rules judge the
 * combination, then sets the derived fields and writes. addClosedHolidayRange() turns a date range
 * into a patch and sends it through update(), so holidays get the same version and sync marks as
 * other changes.
 */
#include "core/settings/store_settings_repository.h"

#include "core/booking/store_hours.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/time_clocks_table.h"
#include "core/settings/deposit_rules.h"

#include <nlohmann/json.hpp>

#include <variant>

namespace glimmerpad::network {

namespace {

// For columns that may be null: a null that was sent counts as a value and clears the column, and
// the stored value stands only when the member is absent.
template <class T> std::optional<T> effective(const db::Value<T>& patch, const std::optional<T>& stored) {
    return patch.present() ? patch.optional() : stored;
}

// For columns that cannot be null: without an actual value in the patch the stored one stands, so
// there is a result in either case.
template <class T> T effective(const db::Value<T>& patch, const T& stored) {
    return patch.hasValue() ? patch.value() : stored;
}

// Blank text and "[ ]" both count as empty. Text that is not JSON does not: parsing without
// exceptions gives a discarded value, and the text goes on to the deposit rules as it was sent.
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

} // namespace

db::StoreSetting StoreSettingsRepository::read() {
    return db::readStoreSettings(db_);
}

db::StoreSettingsCompanion StoreSettingsRepository::validatedDepositPatch(const db::StoreSetting& current,
                                                                          db::StoreSettingsCompanion patch) {
    // A patch without deposit members skips the rules, so a stored deposit setup that they would
    // refuse does not block an unrelated change.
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
    // The selections are counted in the database, not taken from the patch, and only for a scope
    // of "selected".
    in.selectedServiceCount = in.servicesScope == "selected" ? countSelectedDepositServices(db_) : 0;
    in.selectedStaffCount = in.staffScope == "selected" ? countSelectedDepositStaff(db_) : 0;
    if (auto refusal = validateDepositConfig(in))
        throw DepositConfigException(std::move(*refusal));

    // Written back only when the patch named it, with an empty list now stored as null. Without
    // this condition, a patch that changes only the mode would wipe the stored windows.
    if (patch.bookingDepositPeakWindows.present())
        patch.bookingDepositPeakWindows = db::Value<std::string>(peakWindows);
    return patch;
}

void StoreSettingsRepository::update(const db::StoreSettingsCompanion& requested) {
    // The row is read inside the transaction, so the rules and the new version rest on the same
    // state that the write replaces.
    db_.transaction([&] {
        const db::StoreSetting current = read();
        db::StoreSettingsCompanion patch = validatedDepositPatch(current, requested);

        // Switching online booking off keeps the appointment module as it was.
        if (patch.onlineBookingEnabled.hasValue() && !patch.onlineBookingEnabled.value())
            patch.appointmentModuleEnabled = db::Value<bool>::absent();
        // Replaces any reminders value the caller sent. With the module stored as on, a patch that
        // switches both online booking and the module off loses its module change above, and
        // reminders become false && true, which is false.
        if (patch.onlineBookingEnabled.present() || patch.appointmentModuleEnabled.present())
            patch.appointmentRemindersEnabled =
                effective(patch.onlineBookingEnabled, current.onlineBookingEnabled) &&
                effective(patch.appointmentModuleEnabled, current.appointmentModuleEnabled);

        // Set after the merge, so an id, version or sync mark in the caller's patch has no effect:
        // a row at version 7 goes to 8.
        patch.id = std::int64_t{1};
        patch.version = current.version + 1;
        patch.syncedToCloud = false;
        db_.storeSettings().update(patch, db::Where("id = ?", {std::int64_t{1}}));

        // Acts only on the change from on to off; sending "off" again leaves the clock entries
        // alone. The update has no staff filter, so it closes the open entries of the whole store.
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
        // A damaged list gives no value here, yet the merge still runs on an empty list, so that a
        // bad range is reported as a refusal before the damage is raised as an exception.
        const auto stored = booking::StoreHoliday::parseListStrict(current.holidaysJson);
        const auto outcome = booking::mergeClosedRange(stored.value_or(std::vector<booking::StoreHoliday>{}),
                                                       startDate, endDate);
        HolidayRangeOutcome out;
        if (const auto* refused = std::get_if<booking::HolidayBatchError>(&outcome)) {
            out.refusal = booking::holidayBatchErrorCode(*refused);
            return out;
        }
        if (!stored)
            throw HolidaysJsonMalformedException();
        const auto& merged = std::get<booking::HolidayBatchMerged>(outcome);
        out.created = merged.created;
        out.skipped = merged.skipped;
        // When the days are all listed already, nothing is written and the version stays. For
        // three days with one already listed, created is 2 and the row is written once.
        if (merged.created > 0) {
            db::StoreSettingsCompanion patch;
            patch.holidaysJson = booking::StoreHoliday::encodeList(merged.holidays);
            update(patch);
        }
        return out;
    });
}

} // namespace glimmerpad::network
