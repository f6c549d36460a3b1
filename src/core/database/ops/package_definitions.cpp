/*
 * Builds selects over service_packages limited to one kind of definition and translates kinds to
 * and from their names. The constructor sets the kind's condition, later calls narrow or order it,
 * and the database is not read until get() runs.
 */
#include "core/database/ops/package_definitions.h"

#include "core/database/app_database.h"
#include "core/database/tables/service_packages_table.h"

namespace glimmerpad::db {

namespace {

constexpr const char* kOrdinaryRow = "is_certificate = 0";
// Negates the ordinary test instead of asking for 1, so a value such as 2 counts as a certificate.
constexpr const char* kCertificateRow = "NOT (is_certificate = 0)";

} // namespace

std::string_view packageDefinitionKindName(PackageDefinitionKind kind) {
    switch (kind) {
    case PackageDefinitionKind::package:
        return "package";
    case PackageDefinitionKind::certificate:
        return "certificate";
    case PackageDefinitionKind::all:
        return "all";
    }
    // Reached only by a value outside the three enumerators.
    return "package";
}

// Compares against packageDefinitionKindName, so the names are spelled in one place. Case matters:
// "Package" gives nullopt.
std::optional<PackageDefinitionKind> packageDefinitionKindFromName(std::string_view name) {
    for (auto kind : {PackageDefinitionKind::package, PackageDefinitionKind::certificate, PackageDefinitionKind::all})
        if (packageDefinitionKindName(kind) == name)
            return kind;
    return std::nullopt;
}

// Kind all matches neither branch and keeps the default Where::all().
PackageDefinitionQuery::PackageDefinitionQuery(AppDatabase& db, PackageDefinitionKind kind) : db_(&db) {
    if (kind == PackageDefinitionKind::package)
        where_ = Where(kOrdinaryRow);
    else if (kind == PackageDefinitionKind::certificate)
        where_ = Where(kCertificateRow);
}

PackageDefinitionQuery& PackageDefinitionQuery::where(const Where& condition) {
    where_ = where_ && condition;
    return *this;
}

PackageDefinitionQuery& PackageDefinitionQuery::orderBy(std::string ordering) {
    // A second call replaces the ordering, whereas where() adds to its condition.
    ordering_ = std::move(ordering);
    return *this;
}

std::vector<ServicePackage> PackageDefinitionQuery::get() const {
    return db_->servicePackages().select(where_, ordering_.empty() ? std::string() : "ORDER BY " + ordering_);
}

PackageDefinitionQuery packageDefinitions(AppDatabase& db, PackageDefinitionKind kind) {
    return PackageDefinitionQuery(db, kind);
}

bool ticketSellsCertificateAsPackage(AppDatabase& db, std::int64_t ticketId) {
    // The condition repeats kCertificateRow with a table prefix; change both together.
    return db
        .selectValue("SELECT 1 FROM ticket_packages INNER JOIN service_packages "
                     "ON service_packages.id = ticket_packages.package_id "
                     "WHERE ticket_packages.ticket_id = ? AND NOT (service_packages.is_certificate = 0) LIMIT 1",
                     {ticketId})
        .has_value();
}

} // namespace glimmerpad::db
