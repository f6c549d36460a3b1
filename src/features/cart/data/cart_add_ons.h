#pragma once

// The catalogue's add-on links and the services they name, as the cart offers them on a line.

#include "features/cart/data/cart_model.h"
#include "features/cart/data/check_in_repository.h"

#include <QCoro/QCoroTask>

#include <map>

namespace glimmerpad::checkin {

struct AddOnService {
    CartService service;
    std::optional<QString> nameAlt;
};

using AddOnLinks = std::map<std::int64_t, std::vector<std::int64_t>>;

class AddOnCatalogue {
public:
    virtual ~AddOnCatalogue() = default;
    // Every link: service id -> its add-on service ids, in their order.
    virtual QCoro::Task<AddOnLinks> links() = 0;
    // The active services.
    virtual QCoro::Task<std::vector<AddOnService>> activeServices() = 0;
};

class ApiAddOnCatalogue : public AddOnCatalogue {
public:
    explicit ApiAddOnCatalogue(ClientSource client) : client_(std::move(client)) {}
    QCoro::Task<AddOnLinks> links() override;
    QCoro::Task<std::vector<AddOnService>> activeServices() override;

private:
    ClientSource client_;
};

// Links and services are read once and kept; a failed read is tried again at the next use.
class CartAddOns {
public:
    explicit CartAddOns(AddOnCatalogue* catalogue) : catalogue_(catalogue) {}

    // Loads the links when they are not at hand; false when they could not be read.
    QCoro::Task<bool> ensureLinks();
    bool hasLinks(std::int64_t serviceId) const;
    bool linksLoaded() const { return links_.has_value(); }

    struct Offer {
        std::vector<AddOnService> addOns; // the service's active add-ons, in link order
        bool loadFailed = false;
    };
    QCoro::Task<Offer> addOnsFor(std::int64_t serviceId);

private:
    AddOnCatalogue* catalogue_;
    std::optional<AddOnLinks> links_;
    std::optional<std::map<std::int64_t, AddOnService>> services_;
};

} // namespace glimmerpad::checkin
