#pragma once

// Writes and reads of the store database that several server handlers and workers share, so that
// they behave the same for all of them. None of them checks permissions or business input: the
// calling handler does that first. All run on the store thread (AppDatabase::run from elsewhere) and
// inside the caller's transaction when it holds one.

#include "core/database/ops/extra_times.h"
#include "core/database/table_layer.h"
#include "core/database/tables/store_settings_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {

class AppDatabase;
class AppointmentsTable;
struct AppointmentsCompanion;

struct CustomerRowOptions {
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> notes; // becomes a customer note, never a column of the customer
    std::optional<std::string> referralSource;
    std::optional<DateTime> birthday;
    std::optional<std::vector<std::string>> tags;
    bool isGuest = false;
    std::string deviceId = "local";
};

// A customer (and its first note, when the notes have text), both or neither. A blank name becomes
// "Guest"; phone and e-mail are stored in their matching forms. Returns the new customer's id.
std::int64_t createCustomerRow(AppDatabase& db, const std::string& name, const CustomerRowOptions& options = {});

// A category at the end of the list (after every category, active or not). Returns its id.
std::int64_t createCategoryRow(AppDatabase& db, const std::string& name, const std::string& type,
                               const std::optional<std::string>& nameAlt = std::nullopt);

struct ServiceRowOptions {
    std::string priceType = "fixed";
    std::optional<double> defaultCommissionRate; // 0.4 when not given
    std::optional<std::string> commissionType;   // "percent" when not given
    std::optional<double> commissionFlat;
    bool depositRequired = false;
    std::optional<std::string> depositMode;
    std::optional<std::int64_t> depositValue;
    bool addOnAutoPrompt = false;
    std::vector<ExtraTimeSegment> extraTimes;
};

// A service at the end of its category, with its appointment block computed from its minutes and
// extra times (45 minutes each when not given). Returns its id.
std::int64_t createServiceRow(AppDatabase& db, std::int64_t categoryId, const std::string& name,
                              const std::optional<std::string>& nameAlt, double price,
                              std::optional<std::int64_t> durationMinutes, std::optional<std::int64_t> estimatedMinutes,
                              const ServiceRowOptions& options = {});

// The store settings row (id 1); a file without it gets the default row first.
StoreSetting readStoreSettings(AppDatabase& db);

// "<epoch>:<version>": changes when the settings row is written with a raised version or the store's
// mutation epoch changes. The epoch and the row are looked up when not given.
std::string storeSettingsRevision(AppDatabase& db, const std::string& storeId,
                                  const std::optional<std::string>& epoch = std::nullopt,
                                  const std::optional<StoreSetting>& row = std::nullopt);

// Raises the version of each listed appointment by one, changing nothing else. Returns rows changed.
int bumpAppointmentVersion(AppDatabase& db, const std::vector<std::int64_t>& appointmentIds);

// Writes the present columns of `partial` on the appointments `where` selects and raises their
// version by one in the same statement, whatever version the partial row carries. Returns the rows
// changed.
int writeBumpingVersion(AppointmentsTable& appointments, const AppointmentsCompanion& partial, const Where& where);

} // namespace glimmerpad::db
