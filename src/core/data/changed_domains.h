#pragma once

#include "core/models/data_domain.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace glimmerpad::data {

using models::DataDomain;
using models::DataDomainSet;

// The header of every reply of the primary that names what the request committed: the data domains
// of the tables it wrote ("tickets,sessions,membership"), with those of commits made by work running beside
// it, or "*" when they cannot be known (a stored replay). A reply during which nothing committed
// carries none.
inline constexpr const char* kChangedDomainsHeader = "X-Changed-Domains";
inline constexpr const char* kEveryDomain = "*";

// The domains a table's rows show in: every table of the store has a row (a table no screen shows,
// such as the receipts of idempotent writes or the sync queues, maps to none). nullopt for a name that
// is no table of the store.
std::optional<DataDomainSet> domainsOfTable(std::string_view table);

// The domains of committed tables, in the order of kAllDataDomains. A name that is no table of the
// store (one an upgrade step made and dropped) names every domain: nothing it holds is known.
DataDomainSet domainsOfTables(const std::set<std::string, std::less<>>& tables);

// The header's value for a set of domains; "" for none.
std::string changedDomainsText(const DataDomainSet& domains);

// What a reply's header names: every domain for "*", the named ones otherwise (a name this device
// does not know is left out), none for an empty or missing value.
DataDomainSet parseChangedDomains(std::string_view text);

} // namespace glimmerpad::data
