#pragma once

// What the member-benefits sheet of the checkout works out from the sale: which service lines may
// take or give back a package session, and the stored value that can pay for the order.

#include "core/models/checkout_models.h"
#include "core/models/customer_package.h"
#include "features/checkout/data/checkout_quote.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::checkout {

struct BenefitPackageLine {
    QString key;
    QString name;
    std::int64_t serviceId = 0;
    std::optional<std::int64_t> categoryId;
    std::optional<std::int64_t> redeemedPackageId;
    // What a tap on its chip does: redeem this package, or (none) take the redemption off.
    std::optional<std::int64_t> offeredPackageId;
    // Sessions left across the line's eligible packages; none when any is unlimited.
    std::optional<int> sessionsLeft;
};

// Sessions the sale's lines already redeem, per customer package.
models::StagedSessions committedSessions(const std::vector<models::CheckoutServiceLine>& services);

// The lines the package block lists, in the lines' order: no line redeeming a gift certificate; a
// line that redeems a package always (so it can be taken off); another only when its service's
// category is known and some package can take one more session for it.
std::vector<BenefitPackageLine> benefitPackageLines(const std::vector<models::CheckoutServiceLine>& services,
                                                    const std::vector<models::CustomerPackageDto>& packages,
                                                    const std::map<std::int64_t, std::int64_t>& serviceCategories,
                                                    const QDateTime& now = QDateTime::currentDateTime());

struct StoredValueSummary {
    QString names; // joined by ", "; "—" when there is none
    Money total;
};
StoredValueSummary storedValueSummary(const std::vector<QuotedValueCard>& cards);

// Service id → category id over every service of the catalogue, deactivated ones included.
QCoro::Task<std::map<std::int64_t, std::int64_t>> readServiceCategories(std::shared_ptr<network::ApiClient> client);

} // namespace glimmerpad::checkout
