/*
 * Turns the customer overview's JSON into plain structs and answers a few questions about them.
 * Both repository reads go through the API client: summary() decodes one object, whose fromJson
 * decodes its visits, favourites and spend breakdown in turn, while appointments() decodes a list
 * and then sorts it. The free functions work on data that is already decoded, and
 * appointmentOwnLine() relies on appointmentGuestIndex() to tell which service line belongs to a
 * customer. The repository keeps no results between calls.
 */
#include "features/customers/data/customer_overview.h"

#include "core/network/client/api_client.h"
#include "features/customers/data/customer_package_repository.h"

#include <algorithm>

namespace glimmerpad::customers {

namespace js = models::json;

namespace {

QStringList textsOr(models::JsonView o, const char* key) { return js::optTextList(o, key).value_or(QStringList()); }

} // namespace

OverviewVisit OverviewVisit::fromJson(models::JsonView o) {
    js::requireObject(o, "visit");
    OverviewVisit v;
    v.ticketId = js::integer(o, "ticketId");
    v.visitDate = js::dateTime(o, "visitDate");
    v.serviceNames = textsOr(o, "serviceNames");
    v.staffNames = textsOr(o, "staffNames");
    v.totalAmount = js::optMoney(o, "totalAmount").value_or(Money::zero());
    v.isGuestVisit = js::flag(o, "isGuestVisit");
    v.paidBy = js::optText(o, "paidBy");
    return v;
}

FavoriteServiceDto FavoriteServiceDto::fromJson(models::JsonView o) {
    js::requireObject(o, "favourite service");
    FavoriteServiceDto f;
    f.name = js::text(o, "name");
    f.count = js::optInteger(o, "count").value_or(0);
    f.lastAt = js::optDateTime(o, "lastAt");
    f.lastPrice = js::optMoney(o, "lastPrice");
    return f;
}

CustomerOverviewSummary CustomerOverviewSummary::fromJson(models::JsonView o) {
    js::requireObject(o, "spend summary");
    CustomerOverviewSummary s;
    s.recentVisits = js::list<OverviewVisit>(o, "recentVisits");
    s.favoriteServiceDetails = js::list<FavoriteServiceDto>(o, "favoriteServiceDetails");
    // The breakdown stays none when the reply has no such member, so callers can tell "not
    // reported" from "nothing spent". Once it is present, a part it leaves out counts as zero:
    // with only "services" given, products and packages are zero.
    if (const auto b = js::member(o, "spendBreakdown")) {
        js::requireObject(*b, "spendBreakdown");
        s.spendBreakdown = SpendBreakdownDto{js::optMoney(*b, "services").value_or(Money::zero()),
                                             js::optMoney(*b, "products").value_or(Money::zero()),
                                             js::optMoney(*b, "packages").value_or(Money::zero())};
    }
    s.noShowCount12m = js::optInteger(o, "noShowCount12m").value_or(0);
    return s;
}

CustomerAppointment CustomerAppointment::fromJson(models::JsonView o) {
    js::requireObject(o, "appointment");
    CustomerAppointment a;
    a.id = js::optInteger(o, "id").value_or(0);
    a.customerId = js::optInteger(o, "customerId").value_or(0);
    a.scheduledAt = js::dateTime(o, "scheduledAt");
    a.status = js::optText(o, "status").value_or(QString());
    // Lenient on purpose of the type checks: a "services" that is not a list leaves the vector
    // empty, and elements that are not objects are skipped. A line without a guestIndex gets 0,
    // the booker's index. The guests below are read the same way.
    if (const auto services = js::member(o, "services"); services && services->isList())
        for (const models::JsonView s : services->elements())
            if (s.isObject())
                a.services.push_back({js::optText(s, "serviceName").value_or(QString()),
                                      js::optText(s, "staffName").value_or(QString()),
                                      js::optInteger(s, "guestIndex").value_or(0)});
    if (const auto guests = js::member(o, "guests"); guests && guests->isList())
        for (const models::JsonView g : guests->elements())
            if (g.isObject())
                a.guests.push_back({js::optInteger(g, "guestIndex").value_or(0), js::optInteger(g, "customerId").value_or(0)});
    return a;
}

std::optional<std::int64_t> appointmentGuestIndex(const CustomerAppointment& a, std::int64_t customerId) {
    if (a.guests.empty())
        return std::nullopt;
    // The booker is tested before the guest list, so a booker who is also listed as a guest still
    // gets 0. With booker 7 and one guest of index 1 and customer 9, customer 7 gives 0, 9 gives 1
    // and 5 gives none.
    if (a.customerId == customerId)
        return 0;
    for (const AppointmentGuest& g : a.guests)
        if (g.customerId == customerId)
            return g.guestIndex;
    return std::nullopt;
}

const AppointmentServiceLine* appointmentOwnLine(const CustomerAppointment& a, std::int64_t customerId) {
    if (a.services.empty())
        return nullptr;
    // Falls through to the first line both when the customer has no guest index and when no line
    // carries that index. The result points into a.services, so it is valid only while that vector
    // lives unchanged.
    if (const auto index = appointmentGuestIndex(a, customerId))
        for (const AppointmentServiceLine& s : a.services)
            if (s.guestIndex == *index)
                return &s;
    return &a.services.front();
}

int activePackageCount(const std::vector<CustomerPackageDto>& packages, const QDateTime& now) {
    return int(std::count_if(packages.begin(), packages.end(), [&](const CustomerPackageDto& p) {
        return p.status == u"active" && (!p.expiresAt || *p.expiresAt > now);
    }));
}

QCoro::Task<CustomerOverviewSummary> CustomerOverviewRepository::summary(std::int64_t customerId) {
    const network::ApiReply reply =
        co_await client_->get("/api/customers/" + std::to_string(customerId) + "/spend-summary");
    co_return js::decodeObject<CustomerOverviewSummary>(reply.body, "spend summary");
}

QCoro::Task<std::vector<CustomerAppointment>> CustomerOverviewRepository::appointments(std::int64_t customerId) {
    const network::ApiReply reply = co_await client_->get("/api/appointments?customerId=" + std::to_string(customerId));
    std::vector<CustomerAppointment> out;
    // An empty body means no appointments; any other body must be a JSON list.
    if (!reply.body.empty()) {
        const models::JsonDocument list(reply.body, "appointments");
        if (!list.root().isList())
            throw models::JsonDecodeError("appointments", "must be a list");
        for (const models::JsonView e : list.root().elements())
            out.push_back(CustomerAppointment::fromJson(e));
    }
    // Stable, so appointments at the same time keep the order of the reply.
    std::stable_sort(out.begin(), out.end(),
                     [](const CustomerAppointment& x, const CustomerAppointment& y) { return x.scheduledAt > y.scheduledAt; });
    co_return out;
}

} // namespace glimmerpad::customers
