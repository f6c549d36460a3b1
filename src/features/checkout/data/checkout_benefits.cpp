/*
 * Works out from the sale's service lines which customer packages they use or could still use.
 * benefitPackageLines first has committedSessions count the sessions the whole sale takes, then
 * decides line by line, looking categories up in the map readServiceCategories fetches.
 * storedValueSummary is separate and condenses a quote's value cards into one name list and one
 * total.
 */
#include "features/checkout/data/checkout_benefits.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"

namespace glimmerpad::checkout {

// A line with a package id counts as one session: two lines on package 7 and one on package 9 give
// 7 → 2 and 9 → 1.
models::StagedSessions committedSessions(const std::vector<models::CheckoutServiceLine>& services) {
    models::StagedSessions out;
    for (const auto& line : services)
        if (line.customerPackageId)
            ++out[*line.customerPackageId];
    return out;
}

// A returned row carries either redeemedPackageId or offeredPackageId, not both.
std::vector<BenefitPackageLine> benefitPackageLines(const std::vector<models::CheckoutServiceLine>& services,
                                                    const std::vector<models::CustomerPackageDto>& packages,
                                                    const std::map<std::int64_t, std::int64_t>& serviceCategories,
                                                    const QDateTime& now) {
    // Counted over the whole sale before the loop, so an offer also allows for sessions taken by
    // lines further down the list.
    const models::StagedSessions committed = committedSessions(services);
    std::vector<BenefitPackageLine> out;
    for (const auto& line : services) {
        if (line.voucherId)
            continue;
        BenefitPackageLine row;
        row.key = line.key;
        row.name = line.name;
        row.serviceId = line.serviceId;
        if (const auto c = serviceCategories.find(line.serviceId); c != serviceCategories.end())
            row.categoryId = c->second;
        row.redeemedPackageId = line.customerPackageId;
        // Decided before the category check, so a redemption can be taken off even when the
        // category map is empty. offeredPackageId and sessionsLeft stay unset on such a row.
        if (row.redeemedPackageId) {
            out.push_back(std::move(row));
            continue;
        }
        if (!row.categoryId)
            continue; // its category is not known yet
        const auto eligible =
            models::eligiblePackagesForService(row.categoryId, packages, committed, line.serviceId, now);
        if (eligible.empty())
            continue;
        // The first eligible package is the one offered, so the order eligiblePackagesForService
        // returns decides which package a tap redeems.
        row.offeredPackageId = eligible.front().id;
        row.sessionsLeft = models::redeemableSessionsAcross(eligible, committed);
        out.push_back(std::move(row));
    }
    return out;
}

// Adds up remainingValue, not eligibleAmount: a card with 80 left of which 30 is eligible adds 80.
StoredValueSummary storedValueSummary(const std::vector<QuotedValueCard>& cards) {
    StoredValueSummary out;
    QStringList names;
    for (const auto& c : cards) {
        names << c.name;
        out.total = out.total + c.remainingValue;
    }
    out.names = names.isEmpty() ? QStringLiteral("—") : names.join(QStringLiteral(", "));
    return out;
}

// A body that does not parse and a root that is no list end in the same JsonDecodeError. A service
// without a category gets no entry, so benefitPackageLines treats its category as unknown.
QCoro::Task<std::map<std::int64_t, std::int64_t>> readServiceCategories(std::shared_ptr<network::ApiClient> client) {
    const auto reply = co_await client->get("/api/services?includeInactive=true");
    const auto document = models::JsonDocument::tryParse(reply.body);
    if (!document || !document->root().isList())
        throw models::JsonDecodeError("services", "not a list");
    std::map<std::int64_t, std::int64_t> out;
    for (const models::JsonView s : document->root().elements())
        if (const auto category = models::json::optInteger(s, "categoryId"))
            out[models::json::integer(s, "id")] = *category;
    co_return out;
}

} // namespace glimmerpad::checkout
