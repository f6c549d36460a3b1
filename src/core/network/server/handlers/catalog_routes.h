#pragma once

#include "core/network/http/router.h"

namespace glimmerpad::network {

struct ServerDeps;

// Mounts the catalogue, settings and reference handlers (services, products, categories, add-ons,
// payment types, reasons, store and app settings, holidays, bells, the booking slug, administration),
// then the cloud bridges and the event intake when the dependencies provide them. Needs the store and
// the action tokens.
void mountCatalogueAndSettings(Router& router, const ServerDeps& deps);

} // namespace glimmerpad::network
