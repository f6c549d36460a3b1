#pragma once

#include "core/network/http/pipeline.h"

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// Opens a change capture on the store for the request and names, on its reply whatever its status,
// the data domains of the tables it committed (X-Changed-Domains, core/data/changed_domains.h), or
// "*" when the store could not tell them apart. A reply that committed nothing carries no header; one
// whose route already named "*" (its work ran beside the request) keeps it.
// Without a store it passes the request on untouched.
Middleware changedDomainsMiddleware(db::AppDatabase* store);

} // namespace glimmerpad::network
