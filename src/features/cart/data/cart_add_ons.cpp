#include "features/cart/data/cart_add_ons.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"

#include <QDebug>

namespace glimmerpad::checkin {

namespace json = models::json;

QCoro::Task<AddOnLinks> ApiAddOnCatalogue::links() {
    const auto reply = co_await client_()->get("/api/service-add-ons");
    const auto body = nlohmann::ordered_json::parse(reply.body, nullptr, false);
    if (!body.is_array())
        throw models::JsonDecodeError("add-on links", "not a list");
    AddOnLinks out;
    for (const auto& link : body)
        out[json::integer(link, "serviceId")].push_back(json::integer(link, "addOnServiceId"));
    co_return out;
}

QCoro::Task<std::vector<AddOnService>> ApiAddOnCatalogue::activeServices() {
    const auto reply = co_await client_()->get("/api/services");
    const auto body = nlohmann::ordered_json::parse(reply.body, nullptr, false);
    if (!body.is_array())
        throw models::JsonDecodeError("services", "not a list");
    std::vector<AddOnService> out;
    for (const auto& s : body) {
        AddOnService a;
        a.service.id = json::integer(s, "id");
        a.service.name = json::text(s, "name");
        a.service.price = json::optMoney(s, "price").value_or(Money());
        a.service.categoryId = json::optInteger(s, "categoryId").value_or(0);
        a.service.priceType = json::optText(s, "priceType").value_or(QStringLiteral("fixed"));
        a.service.commissionType = json::optText(s, "commissionType");
        a.service.commissionFlat = json::optMoney(s, "commissionFlat");
        a.nameAlt = json::optText(s, "nameAlt");
        out.push_back(std::move(a));
    }
    co_return out;
}

QCoro::Task<bool> CartAddOns::ensureLinks() {
    if (links_)
        co_return true;
    try {
        links_ = co_await catalogue_->links();
    } catch (...) {
        qWarning() << "[CartAddOns] the add-on links could not be read";
        co_return false;
    }
    co_return true;
}

bool CartAddOns::hasLinks(std::int64_t serviceId) const {
    if (!links_)
        return false;
    const auto it = links_->find(serviceId);
    return it != links_->end() && !it->second.empty();
}

QCoro::Task<CartAddOns::Offer> CartAddOns::addOnsFor(std::int64_t serviceId) {
    Offer offer;
    const auto ensureLinksResult = co_await ensureLinks();
    if (!ensureLinksResult) {
        offer.loadFailed = true;
        co_return offer;
    }
    const auto it = links_->find(serviceId);
    if (it == links_->end() || it->second.empty())
        co_return offer;
    if (!services_) {
        try {
            std::map<std::int64_t, AddOnService> byId;
            for (auto& s : co_await catalogue_->activeServices())
                byId.emplace(s.service.id, std::move(s));
            services_ = std::move(byId);
        } catch (...) {
            qWarning() << "[CartAddOns] the services could not be read";
            offer.loadFailed = true;
            co_return offer;
        }
    }
    for (const auto id : it->second)
        if (const auto found = services_->find(id); found != services_->end())
            offer.addOns.push_back(found->second);
    co_return offer;
}

} // namespace glimmerpad::checkin
