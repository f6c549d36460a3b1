/*
 * Answers which add-on services the cart can offer for a service, using the catalogue's links and
 * pickable services. ensureLinks() and addOnsFor() start the watches on first use, while
 * hasLinks() and linksLoaded() only look at what is already there.
 */
#include "features/cart/data/cart_add_ons.h"

#include <QDebug>

namespace glimmerpad::checkin {

namespace {

std::vector<AddOnService> cartAddOnsOf(const std::vector<models::ServiceDto>& services) {
    std::vector<AddOnService> out;
    out.reserve(services.size());
    for (const auto& s : services)
        out.push_back(addOnServiceOf(s));
    return out;
}

} // namespace

AddOnService addOnServiceOf(const models::ServiceDto& s) {
    AddOnService a;
    a.service.id = s.id;
    a.service.name = s.name;
    a.service.price = s.price;
    a.service.categoryId = s.categoryId;
    a.service.priceType = s.priceType;
    a.service.commissionType = s.commissionType;
    a.service.commissionFlat = s.commissionFlat;
    a.nameAlt = s.nameAlt;
    return a;
}

void CartAddOns::watchCatalogue() {
    // Each watch is taken once and its handle kept as long as this object lives, so repeated calls
    // add no further watches.
    if (!links_)
        links_ = catalogue_->serviceAddOnLinks().watch();
    if (!pickable_)
        pickable_ = catalogue_->watchPickableServices();
}

QCoro::Task<bool> CartAddOns::ensureLinks() {
    if (!catalogue_)
        co_return false;
    // A read that failed before starts again; a first watch starts the first.
    catalogue_->retryFailedAddOnLinks();
    watchCatalogue();
    try {
        // The value is dropped; the wait only shows whether the read succeeds.
        co_await catalogue_->serviceAddOnLinks().get();
    } catch (...) {
        qWarning() << "[CartAddOns] the add-on links could not be read";
        co_return false;
    }
    co_return true;
}

bool CartAddOns::hasLinks(std::int64_t serviceId) const {
    // Links not yet read also answer false, so linksLoaded() is needed to tell that from a service
    // without add-ons.
    if (!catalogue_ || !catalogue_->serviceAddOnLinks().value())
        return false;
    return !catalogue_->serviceAddOnLinks().value()->of(serviceId).empty();
}

bool CartAddOns::linksLoaded() const { return catalogue_ && catalogue_->serviceAddOnLinks().hasValue(); }

QCoro::Task<CartAddOns::Offer> CartAddOns::addOnsFor(std::int64_t serviceId) {
    Offer offer;
    if (!catalogue_)
        co_return offer;
    watchCatalogue();
    if (const auto loaded = catalogue_->loadedAddOnsFor(serviceId)) {
        offer.addOns = cartAddOnsOf(*loaded);
        co_return offer;
    }
    // The flag is shared with the callback, so it stays valid even if a copy of the callback
    // outlives this coroutine. It lets the caller tell an empty offer from a failed read.
    const auto failed = std::make_shared<bool>(false);
    const std::function<void()> onFailed = [failed] { *failed = true; };
    const auto found = co_await catalogue_->reloadAddOnsFor(serviceId, onFailed);
    offer.addOns = cartAddOnsOf(found);
    offer.loadFailed = *failed;
    co_return offer;
}

} // namespace glimmerpad::checkin
