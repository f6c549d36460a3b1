/*
 * Prices a cart as sent by the client and sorts the result into tax buckets, commission lines and
 * per-line prices for the answer. Lines with a ticketLineId take their figures from the stored
 * row, while unwritten ones are checked against the catalogue. Services come first, with their
 * certificate codes gathered beforehand so that repeats are known; packages, sold certificates,
 * products and gift cards follow. Product lines are folded into the rows the ticket would hold
 * before they reach the buckets. A CartLineRefusal ends the whole pricing, whereas a refused
 * certificate redemption is reported in the result and its line is priced as an ordinary one.
 */
#include "core/sales/cart_pricing.h"

#include "core/database/app_database.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/network/server/action_tokens.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/sales/request_readers.h"
#include "core/sales/ticket_vouchers.h"

#include <cmath>

namespace glimmerpad::network {

namespace {

using Json = nlohmann::json;

// A list member of objects; none when missing or null.
std::vector<JsonBody> cartList(const JsonBody& lines, const char* name) {
    std::vector<JsonBody> out;
    if (const auto list = lines.optionalArray(name))
        for (std::size_t i = 0; i < list->size(); ++i)
            out.push_back(list->object(i));
    return out;
}

// A flag that is left out counts as false.
bool cartFlag(const JsonBody& line, const char* name) {
    return line.optionalBool(name).value_or(false);
}

// One product line of the request. For an unwritten line the price is replaced by the one
// newLinePrice settles on before the line is folded.
struct CartProductLine {
    Money price;
    std::optional<std::int64_t> productId;
    std::int64_t quantity = 1;
    std::optional<std::int64_t> staffId;
    std::optional<std::int64_t> ticketLineId;
};

// What the folding needs from a product row already on the ticket.
struct CartStoredProduct {
    std::int64_t id = 0;
    // True when the row has no tax, no commission rate and no commission reversal time set; new
    // lines may join only such a row.
    bool mergeable = false;
    Money price;
    std::int64_t productId = 0;
    std::optional<std::int64_t> sellerStaffId;
};

// One row after folding. The entries are positions in the request's product list, so the row can
// be traced back to each line that went into it; storedId is empty for a row not yet written.
struct CartProductRow {
    std::vector<std::size_t> entries;
    std::optional<std::int64_t> storedId;
    std::optional<std::int64_t> productId;
    std::optional<std::int64_t> sellerStaffId;
    Money price;
    std::int64_t quantity = 0;
};

// The product rows the ticket would hold once the cart is written.
std::vector<CartProductRow> cartFoldProductRows(const std::vector<CartProductLine>& lines,
                                                const std::vector<CartStoredProduct>& stored) {
    // Lines fall into three kinds: those naming a stored row, those without a product, and new
    // product lines grouped by product, seller and price.
    std::vector<CartProductRow> named;
    std::vector<CartProductRow> separate;
    std::vector<CartProductRow> groups;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const auto& line = lines[index];
        if (line.ticketLineId) {
            auto it = std::find_if(named.begin(), named.end(),
                                   [&](const auto& r) { return r.storedId == line.ticketLineId; });
            if (it == named.end()) {
                // The quantity starts at 0, not at the stored quantity, because the cart's lines
                // state the whole amount: two lines naming row 7 with quantities 2 and 1 give one
                // row of 3. When the row was loaded, its own product, seller and price replace
                // what the line says.
                CartProductRow row{{}, line.ticketLineId, line.productId, line.staffId, line.price, 0};
                for (const auto& s : stored)
                    if (s.id == *line.ticketLineId)
                        row = {{}, s.id, s.productId, s.sellerStaffId, s.price, 0};
                named.push_back(row);
                it = named.end() - 1;
            }
            it->quantity += line.quantity;
            it->entries.push_back(index);
        } else if (!line.productId) {
            // Without a product there is nothing to match on, so even two identical lines stay two
            // rows.
            separate.push_back({{index}, std::nullopt, std::nullopt, line.staffId, line.price, line.quantity});
        } else {
            // Product, seller and price must all agree. Two lines of product 5 for the same seller
            // at 12.00, with quantities 1 and 2, become one group of 3; at 12.00 and 10.00 they
            // stay apart.
            auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
                return g.productId == line.productId && g.sellerStaffId == line.staffId &&
                       g.price == line.price;
            });
            if (it == groups.end()) {
                groups.push_back({{index}, std::nullopt, line.productId, line.staffId, line.price, line.quantity});
            } else {
                it->quantity += line.quantity;
                it->entries.push_back(index);
            }
        }
    }
    std::vector<CartProductRow> unjoined;
    // A group of new lines then joins a stored row that the cart also names, if one matches. This
    // has to wait until all lines are read, since the naming line may come after the new one.
    for (const auto& g : groups) {
        CartProductRow* target = nullptr;
        std::int64_t bestId = 0;
        for (auto& row : named) {
            const auto s =
                std::find_if(stored.begin(), stored.end(), [&](const auto& x) { return x.id == row.storedId; });
            if (s == stored.end() || !s->mergeable || s->productId != g.productId ||
                s->sellerStaffId != g.sellerStaffId || s->price != g.price)
                continue;
            // When several stored rows match, the lowest id wins, so the outcome does not depend
            // on the order of the lines. The pointer stays valid because named does not grow in
            // this loop.
            if (!target || s->id < bestId) {
                target = &row;
                bestId = s->id;
            }
        }
        if (target) {
            target->quantity += g.quantity;
            target->entries.insert(target->entries.end(), g.entries.begin(), g.entries.end());
        } else
            unjoined.push_back(g);
    }
    // Named rows come first, then lines without a product, then groups that found no stored row;
    // the product buckets and the commission rows both follow this order.
    std::vector<CartProductRow> out = named;
    out.insert(out.end(), separate.begin(), separate.end());
    out.insert(out.end(), unjoined.begin(), unjoined.end());
    return out;
}

// The answer to a certificate redeemed on a new line: the certificate when accepted, the refusal's
// code otherwise.
nlohmann::ordered_json redemptionAnswer(db::AppDatabase& db, std::size_t index, const Json& code,
                                        std::optional<std::int64_t> voucherId, const std::optional<std::string>& error) {
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    answer["serviceIndex"] = index;
    // A code that is not a string is echoed as its JSON text, so the number 123 comes back as
    // "123".
    answer["code"] = code.is_string() ? code.get<std::string>() : code.dump();
    // Without an accepted certificate the three fields below are null but still present, so an
    // answer has the same keys either way.
    const auto voucher = voucherId ? db.vouchers().selectOne(db::Where("id = ?", {*voucherId})) : std::nullopt;
    answer["voucherId"] = voucher ? nlohmann::ordered_json(voucher->id) : nlohmann::ordered_json();
    answer["name"] = voucher ? nlohmann::ordered_json(voucher->name) : nlohmann::ordered_json();
    answer["redemptionValue"] =
        voucher ? nlohmann::ordered_json(voucherRedemptionCommissionBase(*voucher).dollars()) : nlohmann::ordered_json();
    answer["error"] = error ? nlohmann::ordered_json(*error) : nlohmann::ordered_json();
    return answer;
}

} // namespace

CartPricing bucketsFromRequest(db::AppDatabase& db, ActionTokenService& tokens, TicketVoucherService& vouchers,
                               const HttpRequest& request, const JsonBody& lines) {
    CartPricing out;
    const auto services = cartList(lines, "services");
    const auto products = cartList(lines, "products");
    const auto packages = cartList(lines, "packages");
    const auto giftCards = cartList(lines, "giftCards");
    const auto certificates = cartList(lines, "certificates");
    // A certificate redeemed on a service line not yet written: the line may carry no package as well,
    // and no certificate is named by two lines.
    std::vector<Json> voucherCodes;
    // Every service line adds one entry, null when it redeems nothing, so that a position in
    // voucherCodes is also the position of the line. The repeat check and the pricing loop below
    // both rely on this.
    for (const auto& line : services) {
        const bool redeems = !line.optionalInt("ticketLineId") && cartFlag(line, "unwritten") && line.has("voucherCode");
        if (redeems && line.has("customerPackageId"))
            throw CartLineRefusal(400, "invalid_body");
        voucherCodes.push_back(redeems ? line.json().at("voucherCode") : Json(nullptr));
    }
    // A serial repeated on a later line is refused there; the earlier line keeps it.
    const auto repeated = vouchers.repeatedSerials(voucherCodes);

    Json servicePrices = Json::array();
    for (std::size_t index = 0; index < services.size(); ++index) {
        const JsonBody& line = services[index];
        std::optional<Money> preRedeem = line.optionalMoney("preRedeemPrice");
        Money price = line.money("price");
        const auto serviceId = line.optionalInt("serviceId");
        const bool certificate = !voucherCodes[index].is_null();
        bool redeemed = cartFlag(line, "isRedeemed") || certificate;
        std::optional<std::int64_t> voucherId;
        const auto ticketLineId = line.optionalInt("ticketLineId");
        // When the stored row is found, its prices replace the ones in the request, so a later
        // catalogue change does not reprice a line already on the ticket.
        if (ticketLineId) {
            if (const auto row = db.ticketServices().selectOne(db::Where("id = ?", {*ticketLineId}))) {
                preRedeem = row->preRedeemPrice;
                price = row->price;
            }
        } else if (cartFlag(line, "unwritten")) {
            const auto service = serviceId ? db.services().selectOne(db::Where("id = ?", {*serviceId})) : std::nullopt;
            if (!service)
                throw CartLineRefusal(409, "invalid_line");
            const Money cataloguePrice = Money::fromDollarsChecked(service->price);
            // The refusals are tried in order: a serial repeated from an earlier line, a code that
            // cannot be normalized, then the certificate service's own check. Whichever applies is
            // kept as a code instead of ending the pricing.
            if (certificate) {
                const auto code = normalizeVoucherCode(voucherCodes[index]);
                std::optional<std::string> refusal;
                if (const auto it = repeated.find(index); it != repeated.end())
                    refusal = it->second.code;
                else if (!code)
                    refusal = "invalid_voucher_code";
                else {
                    try {
                        // A VoucherRefusal is caught here so that one bad certificate does not
                        // stop the other lines from being priced.
                        voucherId = vouchers.checkForNewLine(db, *code, service->id);
                    } catch (const VoucherRefusal& refused) {
                        refusal = refused.code;
                    }
                }
                out.redemptions.push_back(redemptionAnswer(db, index, voucherCodes[index], voucherId, refusal));
                // The outcome of the check overrides the isRedeemed flag: after a refusal the line
                // is charged like any other new line.
                redeemed = voucherId.has_value();
            }
            // A redeemed service costs nothing but keeps its catalogue price beside it: at 45.00,
            // preRedeem is 45.00 and price is 0.00. A custom price plays no part here.
            if (redeemed) {
                preRedeem = cataloguePrice;
                price = Money();
            } else {
                // The custom price, the sent price and the catalogue price are weighed together
                // with the price type; an empty result refuses the cart.
                const auto priced = newLinePrice(request, tokens, line.optionalMoney("customPrice"), service->priceType,
                                                 line.optionalMoney("price"), cataloguePrice);
                if (!priced)
                    throw CartLineRefusal(409, "invalid_line");
                // An unredeemed new line has no earlier price, so one sent by the client is
                // dropped.
                preRedeem.reset();
                price = priced->price;
            }
        }
        // From here the line's final price goes to the tax bucket, the answer, the redemption
        // lists and the commission. Each list gets one entry per service line in request order, so
        // their positions agree.
        out.buckets.serviceLinePrices.push_back(price);
        servicePrices.push_back(price.dollars());
        out.serviceRedemptions.push_back({redeemed, price, serviceId});
        out.redeemedPrices.push_back({redeemed, preRedeem, price});
        out.commission.services.push_back(
            {line.optionalInt("customerPackageId"), price, serviceId, line.optionalInt("staffId"), ticketLineId,
             voucherId});
    }

    Json packagePrices = Json::array();
    for (const auto& line : packages) {
        Money price = line.money("price");
        std::optional<std::int64_t> definitionId = line.optionalInt("definitionId");
        std::string type = line.optionalText("type").value_or("sessions");
        if (const auto stored = line.optionalInt("ticketLineId")) {
            // A sold package keeps the price on its row. The definition is read just to turn
            // certificates away, so a definition that no longer exists does not stop the line.
            if (const auto row = db.ticketPackages().selectOne(db::Where("id = ?", {*stored}))) {
                const auto definition = db.servicePackages().selectOne(db::Where("id = ?", {row->packageId}));
                if (definition && definition->isCertificate)
                    throw CartLineRefusal(409, "certificate_not_a_package");
                price = row->price;
                definitionId = row->packageId;
            }
        } else if (const auto packageId = line.optionalInt("packageId")) {
            const auto definition = db.servicePackages().selectOne(db::Where("id = ?", {*packageId}));
            // A new package takes price, type and id from its definition, so here a missing one
            // refuses the cart.
            if (!definition)
                throw CartLineRefusal(409, "invalid_line");
            if (definition->isCertificate)
                throw CartLineRefusal(409, "certificate_not_a_package");
            price = definition->price;
            type = definition->type;
            definitionId = definition->id;
        }
        packagePrices.push_back(price.dollars());
        out.commission.packages.push_back({definitionId, price});
        // Value packages are summed into a bucket of their own, while others are kept line by
        // line: a value package of 100.00 and a sessions package of 60.00 add 100.00 to packages
        // and one entry of 60.00 to the list.
        if (type == "value")
            out.buckets.packages += price;
        else
            out.buckets.taxablePackageLinePrices.push_back(price);
    }

    // Certificates sold: a written line at its stored price, a new one at the price of a definition
    // that may be sold as a certificate, under a serial it may carry.
    Json certificatePrices = Json::array();
    for (const auto& line : certificates) {
        CommissionCertificateLine sale;
        if (const auto stored = line.optionalInt("ticketLineId")) {
            const auto row = db.ticketVouchers().selectOne(db::Where("id = ?", {*stored}));
            if (!row)
                throw CartLineRefusal(409, "invalid_line");
            // The commission terms come from the sold row, so a later change to the definition
            // leaves this sale's terms as they were.
            sale = {row->saleCommissionFlat, row->price, row->saleCommissionRate, row->saleCommissionType};
        } else {
            const auto packageId = line.optionalInt("packageId");
            const auto definition =
                packageId ? db.servicePackages().selectOne(db::Where("id = ?", {*packageId})) : std::nullopt;
            if (!definition || !isVoucherEligibleDefinition(*definition))
                throw CartLineRefusal(409, "voucher_definition_invalid");
            if (!normalizeVoucherCode(line.optionalText("code")))
                throw CartLineRefusal(400, "invalid_voucher_code");
            sale = {definition->saleCommissionFlat, definition->price, definition->saleCommissionRate,
                    definition->saleCommissionType};
        }
        certificatePrices.push_back(sale.price.dollars());
        // Sold certificates share this list with the packages that are not of type "value", and
        // follow them in it.
        out.buckets.taxablePackageLinePrices.push_back(sale.price);
        out.commission.certificates.push_back(sale);
    }

    std::vector<CartProductLine> productLines;
    Json productPrices = Json::array();
    std::vector<db::SqlValue> storedIds;
    for (const auto& line : products) {
        CartProductLine p;
        p.price = line.money("price");
        p.productId = line.optionalInt("productId");
        p.staffId = line.optionalInt("staffId");
        p.ticketLineId = line.optionalInt("ticketLineId");
        // Without a quantity the line keeps the default of 1.
        if (const auto quantity = optionalTruncated(line, "quantity"))
            p.quantity = *quantity;
        if (!p.ticketLineId && cartFlag(line, "unwritten")) {
            const auto product =
                p.productId ? db.products().selectOne(db::Where("id = ?", {*p.productId})) : std::nullopt;
            if (!product)
                throw CartLineRefusal(409, "invalid_line");
            const auto priced = newLinePrice(request, tokens, line.optionalMoney("customPrice"), product->priceType,
                                             line.optionalMoney("price"), Money::fromDollarsChecked(product->price));
            if (!priced)
                throw CartLineRefusal(409, "invalid_line");
            p.price = priced->price;
        }
        // Ids are gathered while the lines are read, because the folding needs every line and
        // every stored row at once.
        if (p.ticketLineId)
            storedIds.emplace_back(*p.ticketLineId);
        productLines.push_back(p);
        // Quantities stay one per request line, unlike the folded productRows below, whose entries
        // point back to these positions.
        out.commission.productQuantities.push_back(p.quantity);
    }
    std::vector<CartStoredProduct> stored;
    // A row named by two lines is loaded twice; this does no harm, as lookups stop at the first
    // match and both copies carry the same id.
    for (const auto& id : storedIds) {
        if (const auto row = db.ticketProducts().selectOne(db::Where("id = ?", {id})))
            stored.push_back({row->id, !row->tax && !row->commissionRate && !row->commissionReversedAt,
                              row->price,
                              row->productId, row->sellerStaffId});
    }
    // The answer lists one unit price per request line, not per folded row. A new line has an
    // empty ticketLineId, which equals no stored id, so it keeps its own price.
    for (const auto& p : productLines) {
        const auto s =
            std::find_if(stored.begin(), stored.end(), [&](const auto& x) { return x.id == p.ticketLineId; });
        productPrices.push_back((s != stored.end() ? s->price : p.price).dollars());
    }
    for (const auto& row : cartFoldProductRows(productLines, stored)) {
        // The bucket gets the row's total: two matching new lines at 12.00 with quantity 1 each
        // show as 12.00 and 12.00 in the answer, but as a single 24.00 here.
        out.buckets.productLinePrices.push_back(row.price.times(row.quantity));
        out.commission.productRows.push_back({row.entries, row.storedId, row.price, row.quantity, row.sellerStaffId});
    }

    // Gift cards count at the amount sent, as one sum, and have no entry in linePrices.
    for (const auto& line : giftCards)
        out.buckets.giftCards += line.money("amount");

    out.linePrices = {{"services", servicePrices}, {"products", productPrices}, {"packages", packagePrices}};
    // The certificates key appears only when the cart sells some; the other three are present even
    // when their lists are empty.
    if (!certificatePrices.empty())
        out.linePrices["certificates"] = std::move(certificatePrices);
    return out;
}

} // namespace glimmerpad::network
