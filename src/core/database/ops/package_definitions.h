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

    PackageDefinitionQuery& where(const Where& condition);
    // A fixed SQL ordering ("sort_order, id").
    PackageDefinitionQuery& orderBy(std::string ordering);

    std::vector<ServicePackage> get() const;

private:
    AppDatabase* db_;
    Where where_ = Where::all();
    std::string ordering_;
};

PackageDefinitionQuery packageDefinitions(AppDatabase& db, PackageDefinitionKind kind);

// True when a package line of the ticket sells a certificate definition. Lines whose definition is
// gone do not count. Store thread.
bool ticketSellsCertificateAsPackage(AppDatabase& db, std::int64_t ticketId);

} // namespace glimmerpad::db
