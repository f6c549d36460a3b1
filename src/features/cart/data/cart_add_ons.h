#pragma once

// The add-ons the cart offers on a service line, through the catalogue's one links read and its
// pickable services: nothing is kept here, so a catalogue write shows at the next tap.

#include "features/cart/data/cart_model.h"
#include "features/settings/data/catalogue_queries.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::checkin {

struct AddOnService {
    CartService service;
    std::optional<QString> nameAlt;
};

// The cart's line of a catalogue service.
AddOnService addOnServiceOf(const models::ServiceDto& service);

class CartAddOns {
public:
    explicit CartAddOns(settings::CatalogueQueries* catalogue) : catalogue_(catalogue) {}

    // Reads the links when they are not at hand (again after a failed read); false when they could
    // not be read.
    QCoro::Task<bool> ensureLinks();
    bool hasLinks(std::int64_t serviceId) const;
    bool linksLoaded() const;

    struct Offer {
        std::vector<AddOnService> addOns; // the service's active add-ons, in link order
        bool loadFailed = false;          // they could not be read within 1.5 s
    };
    // At once from what is loaded, else loaded within 1.5 s.
    QCoro::Task<Offer> addOnsFor(std::int64_t serviceId);

private:
    // Keeps the links and the services that pickers offer loaded from the first use on, so that a
    // catalogue write reads them again at once.
    void watchCatalogue();

    settings::CatalogueQueries* catalogue_;
    std::shared_ptr<void> links_;
    std::shared_ptr<void> pickable_;
};

} // namespace glimmerpad::checkin
