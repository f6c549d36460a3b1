#pragma once

// The reference rows a new store needs before its screens make sense (system roles, time-off types,
// void reasons, membership tiers) and the default staff and menu of the demonstration store. Each
// seed writes only into an empty table, so every seed may run again at any time; a store that holds
// rows of that kind (its own or restored from the cloud) is never touched.
//
// Store thread (AppDatabase::run from elsewhere); database errors reach the caller.

#include "core/database/table_layer.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace glimmerpad::db {

class AppDatabase;

// True when the table holds no row. The name is pasted into the statement: fixed names only.
bool isTableEmpty(AppDatabase& db, std::string_view tableName);

// Owner, Manager, Receptionist, Stylist, when roles is empty.
void seedDefaultRolesIfEmpty(AppDatabase& db);
// leave, sick, extra, when time_off_types has no row (soft-deleted rows count). Rows are stamped `at`,
// or now.
void seedDefaultTimeOffTypesIfEmpty(AppDatabase& db, std::optional<DateTime> at = std::nullopt);
// The four system void reasons, when void_reason_types is empty; stamped `at`, or now.
void seedVoidReasonTypesIfEmpty(AppDatabase& db, std::optional<DateTime> at = std::nullopt);
// Silver, Gold, VIP, when membership_tiers is empty.
void seedDefaultMembershipTiersIfEmpty(AppDatabase& db);

struct DefaultStaffMember {
    const char* name;
    const char* roleName;
    double defaultCommissionRate;
};
// The six default staff in seeding order. The demonstration store keys schedules and skills on
// these names.
extern const std::array<DefaultStaffMember, 6> kDefaultStaff;

// The six default staff, when staff is empty, with the PINs of the first-run configuration
// (first_run.json in the application data directory, or the given file). Seeds the roles first.
// Refuses (FirstRunConfigError) a configuration without six distinct four-digit PINs, and fails
// (std::logic_error) when a role of the table is missing; either way no staff row is written. The
// members are created `at`, or now.
void seedDefaultStaffIfEmpty(AppDatabase& db);
void seedDefaultStaffIfEmpty(AppDatabase& db, const QString& firstRunConfigPath,
                             std::optional<DateTime> at = std::nullopt);
// The same with the six PINs given, in the default staff's order; no configuration is read.
void seedDefaultStaffIfEmpty(AppDatabase& db, const std::array<std::string, 6>& pins,
                             std::optional<DateTime> at = std::nullopt);

// Six categories, fourteen services and six products, when categories is empty; created `at`, or now.
void seedDefaultMenuIfEmpty(AppDatabase& db, std::optional<DateTime> at = std::nullopt);

} // namespace glimmerpad::db
