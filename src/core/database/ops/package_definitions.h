#pragma once

// service_packages holds ordinary packages and gift certificate definitions side by side, told apart
// by is_certificate. Every reader decides the kind by the one rule here: a row is an ordinary package
// exactly when is_certificate = 0; any other row is a certificate definition.

#include "core/database/table_layer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerpad::db {

class AppDatabase;
struct ServicePackage;

enum class PackageDefinitionKind { package, certificate, all };

// "package", "certificate", "all".
std::string_view packageDefinitionKindName(PackageDefinitionKind kind);
// The kind of a wire name; nullopt for any other text.
std::optional<PackageDefinitionKind> packageDefinitionKindFromName(std::string_view name);

// A select over service_packages, not yet run. Further conditions join the kind's with AND.
class PackageDefinitionQuery {
public:
    PackageDefinitionQuery(AppDatabase& db, PackageDefinitionKind kind);

    // A fixed SQL condition with `?` placeholders; values travel as bound parameters.
    PackageDefinitionQuery& where(std::string condition, std::vector<SqlValue> binds = {});
    // A fixed SQL ordering ("sort_order, id").
    PackageDefinitionQuery& orderBy(std::string ordering);

    // What follows FROM service_packages.
    std::string tail() const;
    const std::vector<SqlValue>& binds() const { return binds_; }

    std::vector<ServicePackage> get() const;

private:
    AppDatabase* db_;
    std::vector<std::string> conditions_;
    std::vector<SqlValue> binds_;
    std::string ordering_;
};

PackageDefinitionQuery packageDefinitions(AppDatabase& db, PackageDefinitionKind kind);

// True when a package line of the ticket sells a certificate definition. Lines whose definition is
// gone do not count. Store thread.
bool ticketSellsCertificateAsPackage(AppDatabase& db, std::int64_t ticketId);

} // namespace glimmerpad::db
