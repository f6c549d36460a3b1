/*
 * Works out the commission that the service, product, package and certificate lines of a sale
 * would earn and returns it as JSON. commissionPreview first splits the ticket discount over the
 * product and service rows, then figures each group from the store settings and the database rows
 * its ids point at. The output arrays run parallel to the request lines, so a service, product or
 * package line without a commission holds null instead of being dropped. The base helpers value a
 * service line that is paid by a package session or a certificate, with the package taking
 * precedence.
 */
#include "core/sales/commission_preview.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/pricing/commission_calc.h"
#include "core/utils/cents_math.h"
#include "core/utils/commission_resolve.h"
#include "core/utils/discount_share.h"

#include <algorithm>
#include <numeric>

namespace glimmerpad::network {

namespace {


// Line ids first, ascending; lines without one after them in request order.
std::vector<std::size_t> commissionWriteOrder(const std::vector<std::optional<std::int64_t>>& ids) {
    // Sorts positions, not ids, so the result can index the caller's rows. Ids {none, 7, none, 3}
    // give {3, 1, 0, 2}: row 3 (id 3), row 1 (id 7), then the two rows without an id, which the
    // stable sort leaves in request order.
    std::vector<std::size_t> order(ids.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (ids[a] && ids[b])
            return *ids[a] < *ids[b];
        return ids[a].has_value() && !ids[b].has_value();
    });
    return order;
}

std::optional<QString> commissionText(const std::optional<std::string>& v) {
    return v ? std::optional<QString>(QString::fromStdString(*v)) : std::nullopt;
}

} // namespace

Money packageRedemptionCommissionBase(const db::CustomerPackage& card) {
    // A recorded base wins even over the period check below.
    if (card.redemptionBase)
        return *card.redemptionBase;
    // A missing session count is read as one, so the whole paid amount becomes the base. The test
    // below also keeps zero from reaching the division.
    const std::int64_t sessions = card.totalSessions.value_or(1);
    if (card.type == "period" || sessions < 1)
        return {};
    return card.paidAmount.mulDiv(1, sessions);
}

Money voucherRedemptionCommissionBase(const db::Voucher& voucher) {
    return voucher.redemptionBase.value_or(voucher.price);
}

std::optional<Money> redeemedLineCommissionBase(db::AppDatabase& db, const db::TicketService& line) {
    // The package is looked at first and decides alone: if its row is not found the answer is
    // none, even when the line also carries a voucher id.
    if (line.customerPackageId) {
        const auto card = db.customerPackages().selectOne(db::Where("id = ?", {*line.customerPackageId}));
        return card ? std::optional(packageRedemptionCommissionBase(*card)) : std::nullopt;
    }
    if (line.voucherId) {
        const auto voucher = db.vouchers().selectOne(db::Where("id = ?", {*line.voucherId}));
        return voucher ? std::optional(voucherRedemptionCommissionBase(*voucher)) : std::nullopt;
    }
    return std::nullopt;
}

nlohmann::ordered_json commissionPreview(db::AppDatabase& db, const CommissionInputs& inputs,
                                         Money effectiveDiscount) {
    const db::StoreSetting settings = db::readStoreSettings(db);

    // The discount share of each line, split in the order the checkout writes the lines.
    std::vector<Money> productShares(inputs.productRows.size());
    std::vector<Money> serviceShares(inputs.services.size());
    // Without this setting, or without a positive discount, the shares keep their default value
    // and commission is figured on undiscounted prices.
    if (settings.commissionOnDiscounted && effectiveDiscount.isPositive()) {
        std::vector<std::optional<std::int64_t>> productIds, serviceIds;
        for (const auto& row : inputs.productRows)
            productIds.push_back(row.id);
        for (const auto& row : inputs.services)
            serviceIds.push_back(row.ticketLineId);
        // The split is made over amounts in write order, because the order of the lines can decide
        // where a rounding cent lands. These index lists are needed again below to bring the
        // shares back.
        const auto productOrder = commissionWriteOrder(productIds);
        const auto serviceOrder = commissionWriteOrder(serviceIds);
        std::vector<Money> productAmounts, servicePrices;
        for (std::size_t i : productOrder)
            productAmounts.push_back(inputs.productRows[i].price.times(inputs.productRows[i].quantity));
        for (std::size_t i : serviceOrder)
            servicePrices.push_back(inputs.services[i].price);
        const auto [products, services] =
            utils::allocateDiscountShares(productAmounts, servicePrices, effectiveDiscount);
        // Share k belongs to the k-th line in write order, so it is put back at that line's
        // request position, where the loops below look it up by row index.
        for (std::size_t k = 0; k < productOrder.size() && k < products.size(); ++k)
            productShares[productOrder[k]] = products[k];
        for (std::size_t k = 0; k < serviceOrder.size() && k < services.size(); ++k)
            serviceShares[serviceOrder[k]] = services[k];
    }

    nlohmann::ordered_json services = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < inputs.services.size(); ++i) {
        const auto& row = inputs.services[i];
        std::optional<std::int64_t> packageCard = row.customerPackageId;
        std::optional<std::int64_t> certificate = row.voucherId;
        if (row.ticketLineId) {
            // For a line already stored, the stored package id replaces the request's even when it
            // is empty, while the stored voucher id replaces it only when set. A stored line with
            // neither therefore still uses a voucher named in the request.
            if (const auto stored = db.ticketServices().selectOne(db::Where("id = ?", {*row.ticketLineId}))) {
                packageCard = stored->customerPackageId;
                if (stored->voucherId)
                    certificate = stored->voucherId;
            }
        }
        const auto staff = row.staffId ? db.staff().selectOne(db::Where("id = ?", {*row.staffId})) : std::nullopt;
        // No staff id, or one without a row, gives null and not 0, and the push keeps later
        // services at their own index.
        if (!staff) {
            services.push_back(nullptr);
            continue;
        }
        const auto service =
            row.serviceId ? db.services().selectOne(db::Where("id = ?", {*row.serviceId})) : std::nullopt;
        // A service that is not found falls back to a percent type with rate 0 and no flat amount,
        // leaving the staff member's values to be weighed by the resolver.
        const auto resolved = utils::resolveLineCommission(
            QString::fromStdString(settings.commissionMode), service ? service->commissionFlat : std::nullopt,
            service ? std::optional<QString>(QString::fromStdString(service->commissionType))
                    : std::optional<QString>(QStringLiteral("percent")),
            staff->commissionFlat, commissionText(std::optional<std::string>(staff->commissionType)),
            service ? service->defaultCommissionRate : 0.0, staff->defaultCommissionRate);
        // Stays empty for a line that is not redeemed, and also when the package or voucher row
        // cannot be found. Only one of the two sources is tried.
        std::optional<Money> base;
        if (packageCard) {
            if (const auto card = db.customerPackages().selectOne(db::Where("id = ?", {*packageCard})))
                base = packageRedemptionCommissionBase(*card);
        } else if (certificate) {
            if (const auto voucher = db.vouchers().selectOne(db::Where("id = ?", {*certificate})))
                base = voucherRedemptionCommissionBase(*voucher);
        }
        const std::string type = resolved.type.toStdString();
        // The flat amount is converted only for the flat type; for other types zero is passed. The
        // line's discount share goes in separately from its price.
        const auto earned =
            pricing::earnedServiceCommission(base, type, serviceShares[i],
                                             Money::fromDollarsChecked(type == "flat" ? resolved.flat : 0.0),
                                             row.price, resolved.rate, 1.0);
        services.push_back(earned ? nlohmann::ordered_json(earned->dollars()) : nlohmann::ordered_json());
    }

    // One null per request product line is set up front, because several lines can be folded into
    // one row and are filled in by index. Entries of rows without a seller stay null.
    nlohmann::ordered_json products = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < inputs.productQuantities.size(); ++i)
        products.push_back(nullptr);
    const bool flatProducts = settings.productCommissionType == "flat";
    for (std::size_t r = 0; r < inputs.productRows.size(); ++r) {
        const auto& row = inputs.productRows[r];
        if (!row.sellerStaffId)
            continue;
        // A seller with nothing sold shows 0 instead of null. Leaving here also keeps the quantity
        // from being a zero divisor below.
        if (row.quantity <= 0) {
            for (std::size_t e : row.entries)
                if (e < products.size())
                    products[e] = 0.0;
            continue;
        }
        // The flat commission depends on units alone and ignores the discount; the percent one is
        // taken from the row's total less its discount share.
        const std::int64_t commission =
            flatProducts ? pricing::flatCommissionCents(Money::fromDollarsChecked(settings.productCommissionFlat).cents(), row.quantity)
                         : pricing::percentCommissionCents((row.price.times(row.quantity) - productShares[r]).cents(),
                                                           pricing::fractionToPpm(settings.productCommissionRate));
        // Spreads the row's commission over its entries by rounding running totals and taking
        // differences, so no cent is lost when the entry quantities add up to the row's. With 100
        // cents over three entries of one unit, the totals 33, 67 and 100 give 33, 34 and 33.
        // Rounding each entry alone would give 99.
        std::int64_t before = 0;
        for (std::size_t e : row.entries) {
            const std::int64_t quantity = e < inputs.productQuantities.size() ? inputs.productQuantities[e] : 0;
            const std::int64_t after = before + quantity;
            const auto upTo = [&](std::int64_t k) {
                return utils::narrowCents(
                    utils::divHalfAwayFromZero(static_cast<utils::Int128>(commission) * k, row.quantity));
            };
            if (e < products.size())
                products[e] = Money::fromCents(upTo(after) - upTo(before)).dollars();
            before = after;
        }
    }

    nlohmann::ordered_json packages = nlohmann::ordered_json::array();
    for (const auto& line : inputs.packages) {
        const auto definition = line.definitionId
                                    ? db.servicePackages().selectOne(db::Where("id = ?", {*line.definitionId}))
                                    : std::nullopt;
        // An unknown or unset definition yields null, again to keep the positions aligned.
        if (!definition) {
            packages.push_back(nullptr);
            continue;
        }
        if (definition->saleCommissionType == "flat")
            packages.push_back(definition->saleCommissionFlat.value_or(Money()).dollars());
        else
            packages.push_back(pricing::percentCommission(line.price,
                                                          definition->saleCommissionRate.value_or(0))
                                   .dollars());
    }

    nlohmann::ordered_json out;
    out["services"] = services;
    out["products"] = products;
    out["packages"] = packages;
    // The key is left out entirely when the sale has no certificate lines, so readers must not
    // expect an empty array.
    if (!inputs.certificates.empty()) {
        nlohmann::ordered_json certificates = nlohmann::ordered_json::array();
        // These lines carry their own terms, with no database lookup: a missing type counts as
        // percent, a missing flat amount or rate as zero.
        for (const auto& line : inputs.certificates)
            certificates.push_back(pricing::earnedPackageSaleCommission(
                                       line.type.value_or("percent"), line.flat.value_or(Money()), line.price,
                                       line.rate.value_or(0))
                                       .dollars());
        out["certificates"] = certificates;
    }
    return out;
}

} // namespace glimmerpad::network
