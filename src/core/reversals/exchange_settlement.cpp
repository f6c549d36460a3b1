/*
 * Prices the goods coming back and going out, then splits the difference over tenders. The
 * request's lines are parsed, priced against the ticket and the catalogue into one bill-space
 * amount, and settled into legs whose adjustments lead from bill space to the money that really
 * moves. The sign of the amount gives the direction, while the legs carry their amounts without
 * it. On a deposit ticket the cash legs of a give-back are renamed to the payout's method before
 * the preview is built from them. Refusals are thrown, so a result that is returned is complete.
 */
#include "core/reversals/exchange_settlement.h"

#include "core/pricing/tax_share_sum.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/network/http/server_errors.h"
#include "core/sales/cart_pricing.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/reversals/refund_conflict.h"
#include "core/reversals/refund_tender_capacities.h"
#include "core/sales/reversal_figures.h"
#include "core/utils/money_cents.h"
#include "core/pricing/refund_cap.h"
#include "core/utils/money_format.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

namespace glimmerpad::network {

using ojson = nlohmann::ordered_json;

namespace {

// The entries of a list member; none when missing or null.
std::vector<JsonBody> exchangeList(const JsonBody& body, const char* name) {
    std::vector<JsonBody> out;
    if (const auto list = body.optionalArray(name))
        for (std::size_t i = 0; i < list->size(); ++i)
            out.push_back(list->object(i));
    return out;
}

// A returned quantity: a whole number from 1 to 2^31 − 1. A fraction is refused rather than cut, so a
// device can never return fewer units than the person at the desk typed.
std::int64_t exchangeReturnQuantity(const JsonBody& entry) {
    // No quantity means one unit. A bad one has to end in refuse throwing, because *q is read
    // right after it.
    const auto sent = entry.optionalNumber("quantity", "invalid_quantity");
    if (!sent)
        return 1;
    const auto q = validQuantity(*sent);
    if (!q)
        entry.refuse("quantity", "invalid_quantity");
    return *q;
}

// The units of an added line at its price; an amount too large for any sale prices no line.
Money exchangeAddedAmount(Money price, std::int64_t quantity) {
    // The product is formed in 128 bits because the check itself would overflow in 64: 10^10 cents
    // times 10^9 units is 10^19, past the limit. The limit lies just below the largest 64-bit
    // value, so the multiplication that follows fits.
    const utils::Int128 cents = static_cast<utils::Int128>(price.cents()) * quantity;
    if (cents >= 9'000'000'000'000'000'000 || cents <= -9'000'000'000'000'000'000)
        throw RefundConflictException("invalid_line");
    return price.times(quantity);
}

// A running total of added lines' money; one that passes what any sale holds prices no line.
Money exchangeAddedTotal(Money total, Money amount) {
    std::int64_t sum = 0;
    // Each amount may pass its own limit and the sum still fail, so every addition is checked
    // again. The overflow test comes first because sum only means something once it has passed.
    if (__builtin_add_overflow(total.cents(), amount.cents(), &sum) || sum >= 9'000'000'000'000'000'000 ||
        sum <= -9'000'000'000'000'000'000)
        throw RefundConflictException("invalid_line");
    return Money::fromCents(sum);
}

bool exchangeIsStoredValueLeg(const std::string& method) {
    return method == "package" || method == "gift_card" || method == "egift_card" || method == "store_credit";
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test.
bool exchangeIsCustom(const std::string& method) { return method.rfind("custom:", 0) == 0; }

} // namespace

// Both lists are checked for emptiness before a member of an entry is read, so an empty "adds" is
// reported ahead of a bad quantity in "returns". Later code relies on at least one returned line
// being there.
ExchangeLines parseExchangeLines(const JsonBody& body) {
    const auto returns = exchangeList(body, "returns");
    const auto adds = exchangeList(body, "adds");
    if (returns.empty() || adds.empty())
        throw RefundConflictException("empty_exchange");
    ExchangeLines lines;
    // Braces evaluate left to right, so a bad sourceId is reported before a bad quantity in the
    // same entry.
    for (const auto& entry : returns)
        lines.returns.push_back({entry.requiredInt("sourceId"), exchangeReturnQuantity(entry)});
    for (const auto& entry : adds)
        lines.adds.push_back(
            {entry.optionalId("productId"), entry.optionalNumber("quantity"), entry.optionalMoney("price")});
    return lines;
}

// Returned lines are valued from the ticket's own rows, at the price, discount and tax they were
// sold with. Added lines use today's catalogue and the store's current tax rate. The settings read
// here travel in the result, so the settlement uses the same ones.
ExchangePricing exchangeMoney(db::AppDatabase& db, const db::Ticket& ticket, const ExchangeLines& lines) {
    ExchangePricing out;
    const LineDiscountShares shares = lineDiscountShares(db, ticket.id, ticket.discountAmount);
    out.settings = db::readStoreSettings(db);

    // Lines sold before each line kept its tax carry the ticket's tax in proportion; the returned lines'
    // taxes are summed exactly and rounded once.
    pricing::TaxShareSum returnedTax(ticket.subtotal + ticket.productsSubtotal.value_or(Money()), ticket.tax);
    // Units claimed by earlier entries of this same request, by ticket line. The database does not
    // know them yet, so without this map a line listed twice could be returned twice.
    std::map<std::int64_t, std::int64_t> earlierUnits;
    std::int64_t returnedCents = 0;
    for (const ExchangeReturnRequest& entry : lines.returns) {
        // The lookup is bound to the ticket as well as the id, so a line of another ticket is
        // refused as invalid_line.
        const auto row = db.ticketProducts().selectOne(db::Where("id = ? AND ticket_id = ?", {entry.sourceId, ticket.id}));
        if (!row || entry.quantity < 1)
            throw RefundConflictException("invalid_line");
        const std::int64_t units = entry.quantity;
        const std::int64_t earlier = earlierUnits[row->id];
        // Units that already left the line through refunds and through exchanges both count. With
        // 5 sold, 1 gone and entries of 2 and 2, the second entry sees 5 − 1 − 2 = 2 and passes; a
        // third entry of 1 sees 0 and is over_return.
        const std::int64_t gone = refundedProductQty(db, ticket.id, row->id) + exchangeReturnedQty(db, ticket.id, row->id);
        if (row->quantity - gone - earlier < units)
            throw RefundConflictException("over_return");

        // The units' part of the line's discount comes off the full price. Passing earlier + gone
        // tells the share function which units have been returned before these, in this request or
        // an older one.
        Money amount = row->price.times(units);
        if (row->quantity > 0)
            amount -= pricing::returnedUnitsShare(row->quantity, earlier + gone, units, shares.productShare(row->id));
        Money tax;
        // A line with its own tax gives back the part belonging to these units, even when that tax
        // is zero. One without it takes a share of the ticket's tax, or none when there is nothing
        // to share. The line's figure is for its snapshot only; the total comes from returnedTax,
        // so the snapshots' taxes need not add up to it exactly.
        if (row->tax) {
            tax = pricing::returnedUnitsShare(row->quantity, earlier + gone, units, *row->tax);
            returnedTax.addOwn(tax);
        } else if (returnedTax.shareable() && amount.isPositive()) {
            tax = returnedTax.shareOf(amount);
            returnedTax.addShareOf(amount);
        }
        // Raised only after the discount and tax above have used the old count; raising it sooner
        // would count these units as already returned.
        earlierUnits[row->id] += units;
        returnedCents += amount.cents();

        ExchangeReturnedLine snap;
        snap.sourceId = row->id;
        snap.productId = row->productId;
        snap.name = row->productName;
        snap.price = row->price;
        snap.quantity = units;
        snap.amount = amount;
        snap.tax = tax;
        snap.sellerStaffId = row->sellerStaffId;
        snap.commissionType = row->commissionType;
        snap.commissionRate = row->commissionRate;
        snap.commissionFlat = row->commissionFlat;
        out.returnSnaps.push_back(std::move(snap));
    }
    out.returnedValue = Money::fromCents(returnedCents);
    out.returnedTax = returnedTax.rounded();

    Money added;
    Money addedTax;
    for (const ExchangeAddRequest& entry : lines.adds) {
        // Here a missing quantity is one unit and a bad one is a conflict, bad_quantity, unlike a
        // returned quantity, which was already refused while parsing.
        const auto quantity = entry.quantity ? validQuantity(*entry.quantity) : std::optional<std::int64_t>(1);
        if (!quantity)
            throw RefundConflictException("bad_quantity");
        const auto product = catalogProduct(db, entry.productId);
        if (!product || !product->isActive)
            throw RefundConflictException("invalid_line");
        // A price sent in the entry counts only for an open-priced product; for others it is
        // ignored and the catalogue price stands.
        Money price = Money::fromDollarsChecked(product->price);
        if (product->priceType == "open") {
            // An open-priced product has no catalogue price to fall back on.
            if (!entry.price || !isValidLinePrice(*entry.price))
                throw RefundConflictException("invalid_line");
            price = *entry.price;
        }
        ExchangeAddedLine snap;
        snap.productId = product->id;
        snap.name = product->name;
        snap.price = price;
        snap.quantity = *quantity;
        const Money amount = exchangeAddedAmount(price, *quantity);
        // Tax is rounded on each added line and the rounded figures are summed, so addedTax always
        // equals the sum of the snapshots' taxes.
        const Money tax = utils::amountAtRate(amount, out.settings.productTaxRate);
        added = exchangeAddedTotal(added, amount);
        addedTax = exchangeAddedTotal(addedTax, tax);
        snap.amount = amount;
        snap.tax = tax;
        out.addSnaps.push_back(std::move(snap));
    }
    out.addedValue = added;
    out.addedTax = addedTax;

    // Returning 20.00 with 1.60 tax for 30.00 with 2.40 tax gives 10.00 net, 0.80 tax and 10.80 in
    // bill space, which the customer pays. Swapped round, it is −10.80 and the store gives back.
    out.productNetAmount = out.addedValue - out.returnedValue;
    out.exchangeTax = out.addedTax - out.returnedTax;
    out.billSpaceAmount = out.productNetAmount + out.exchangeTax;
    return out;
}

// Runs the whole amount through the same split as a sale with a single tender, so the one leg that
// comes back holds the entire adjustment.
Money singleTenderAdjustment(const db::StoreSetting& settings, const std::string& method, Money amount) {
    const pricing::AdjustmentChoice choice = pricing::storeAdjustmentChoice(
        settings.pricingAdjustmentMode, settings.surchargeRate, settings.cashDiscountRate);
    const pricing::TenderAdjustment adjusted =
        pricing::adjustTenders({{amount, method}}, choice.mode, amount, choice.rate, Money::zero(), amount);
    return adjusted.legs.front().adjustment;
}

ExchangeSettlement resolveExchangeSettlement(const std::optional<std::string>& collectMethod,
                                             const db::StoreSetting& settings, Money billSpaceAmount,
                                             const GiveBackTenders& tenders) {
    ExchangeSettlement out;
    const std::int64_t x = billSpaceAmount.cents();
    if (x > 0) {
        // Without a tender the surcharge or discount cannot be known. The bill-space amount stands
        // in as the net, no leg is made, and adjustmentKnown tells the caller not to treat the
        // figure as final.
        if (!collectMethod) {
            out.adjustmentKnown = false;
            out.netAmount = Money::fromCents(x);
            return out;
        }
        const Money collected = Money::fromCents(x);
        const Money adjustment = singleTenderAdjustment(settings, *collectMethod, collected);
        out.legs.push_back({*collectMethod, std::nullopt, collected, adjustment});
        // With 10.80 to collect and a surcharge of 0.32 the customer is charged 11.12; a cash
        // discount is negative and lowers the charge instead.
        out.netAmount = collected + adjustment;
        return out;
    }
    // An even exchange has no legs and a net of zero, even if a collect method was sent.
    if (x == 0)
        return out;

    // The keys of the tenders with capacity, matched by method and card together. Legs on these
    // keep the adjustment the gross-up gave them; the rest have none to go by and are figured at
    // the store's current rate.
    std::set<std::string> known;
    for (const auto* list : {&tenders.storedValue, &tenders.cashLike})
        for (const TenderCapacity& c : *list)
            known.insert(c.key());
    // The split works on a positive amount, so the negative bill-space figure is turned round here
    // and the sign is put back on the net at the end.
    const std::vector<GrossUpLeg> grossed =
        grossUpBillSpaceReversal(tenders.cashLike, tenders.residualHasNoAdjustment, tenders.residualMethod,
                                 tenders.storedValue, Money::fromCents(-x));
    Money total;
    for (const GrossUpLeg& g : grossed) {
        Money adjustment = g.adjustment;
        // This test must come first: a residual method may be missing from the known tenders, and
        // the next branch would then give it an adjustment.
        if (g.residual && tenders.residualHasNoAdjustment)
            adjustment = Money::zero();
        else if (!known.contains(TenderCapacity{g.method, g.cardId}.key()))
            adjustment = singleTenderAdjustment(settings, g.method, g.billSpaceAmount);
        SettlementLeg leg{g.method, g.cardId, g.billSpaceAmount, adjustment};
        total += leg.total();
        out.legs.push_back(std::move(leg));
    }
    // Legs of 10.00 with 0.30 adjustment and 5.00 with none total 15.30, so the net is −15.30 for
    // a bill-space amount of −15.00.
    out.netAmount = -total;
    return out;
}

ExchangeSettlement settleExchange(db::AppDatabase& db, std::int64_t ticketId, const ExchangePricing& pricing,
                                  const std::optional<std::string>& collectMethod) {
    GiveBackTenders tenders;
    // Only a give-back needs the ticket's tenders; for a collection or an even exchange the reads
    // are skipped and the defaults go unused.
    if (pricing.billSpaceAmount.isNegative()) {
        tenders.storedValue = storedValueCapacitiesFor(db, ticketId);
        tenders.cashLike = reversalCashLikeCapacitiesFor(db, ticketId);
        tenders.residualMethod = residualRefundMethodFor(db, ticketId);
        // A deposit ticket's residual goes back through the payout, which carries no adjustment.
        tenders.residualHasNoAdjustment = ticketTookOnlineDeposit(db, ticketId);
    }
    return resolveExchangeSettlement(collectMethod, pricing.settings, pricing.billSpaceAmount, tenders);
}

namespace {

Money exchangeTotalOf(const std::vector<SettlementLeg>& legs, const char* method) {
    Money sum;
    for (const SettlementLeg& leg : legs)
        if (leg.method == method)
            sum += leg.total();
    return sum;
}

} // namespace

// Matches the method "cash" exactly. Once mergePayoutLegs has renamed the cash legs to another
// method, their money no longer counts here.
Money exchangeMoneyTotal(const std::vector<SettlementLeg>& legs) {
    return exchangeTotalOf(legs, "cash");
}

Money exchangeCardSlice(const std::vector<SettlementLeg>& legs) {
    return exchangeTotalOf(legs, "credit_card");
}

// Amounts and adjustments are summed apart, so the total does not change: cash legs of 10.00 +
// 0.30 and 5.00 + 0.00 become one leg of 15.00 + 0.30. The other legs keep their order behind it.
std::vector<SettlementLeg> mergePayoutLegs(const std::vector<SettlementLeg>& legs, const std::string& method) {
    Money amount;
    Money adjustment;
    bool anyCash = false;
    std::vector<SettlementLeg> rest;
    for (const SettlementLeg& leg : legs) {
        if (leg.method == "cash") {
            anyCash = true;
            amount += leg.amount;
            adjustment += leg.adjustment;
        } else {
            rest.push_back(leg);
        }
    }
    if (!anyCash)
        return legs;
    std::vector<SettlementLeg> out{{method, std::nullopt, amount, adjustment}};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::vector<SettlementLeg> exchangeGiveBackLegs(const std::vector<SettlementLeg>& legs, bool tookOnlineDeposit,
                                                const std::string& method) {
    return tookOnlineDeposit ? mergePayoutLegs(legs, method) : legs;
}

bool isKnownCollectMethod(db::AppDatabase& db, const std::string& method) {
    if (method == "cash" || method == "credit_card")
        return true;
    if (!exchangeIsCustom(method))
        return false;
    // Skips the 7 characters of "custom:". A bare prefix leaves an empty name and is refused
    // without a query; any other name must be in the store's payment types.
    const std::string name = method.substr(7);
    return !name.empty() && db.selectValue("SELECT 1 FROM payment_types WHERE name = ?", {name}).has_value();
}

// The give-back legs come in apart from the settlement because their cash may have been renamed
// for a payout. The net still comes from the settlement, which the renaming leaves equal.
ojson exchangePreviewFigures(const ExchangePricing& pricing, const ExchangeSettlement& settlement,
                             const std::vector<SettlementLeg>& giveBackLegs,
                             const std::optional<std::string>& cardRefundSale) {
    ojson out = ojson::object();
    out["returnedValue"] = pricing.returnedValue.dollars();
    out["addedValue"] = pricing.addedValue.dollars();
    out["returnedTax"] = pricing.returnedTax.dollars();
    out["addedTax"] = pricing.addedTax.dollars();
    out["billSpaceAmount"] = pricing.billSpaceAmount.dollars();
    ojson returns = ojson::array();
    for (const auto& r : pricing.returnSnaps)
        returns.push_back(ojson{{"sourceId", r.sourceId},
                                {"quantity", r.quantity},
                                {"amount", r.amount.dollars()},
                                {"tax", r.tax.dollars()}});
    out["returns"] = returns;
    ojson adds = ojson::array();
    for (const auto& a : pricing.addSnaps)
        adds.push_back(ojson{{"productId", a.productId},
                             {"quantity", a.quantity},
                             {"price", a.price},
                             {"amount", a.amount.dollars()},
                             {"tax", a.tax.dollars()}});
    out["adds"] = adds;
    const pricing::AdjustmentChoice choice = pricing::storeAdjustmentChoice(
        pricing.settings.pricingAdjustmentMode, pricing.settings.surchargeRate, pricing.settings.cashDiscountRate);
    out["adjustmentMode"] = std::string(pricing::wireName(choice.mode));

    const std::int64_t x = pricing.billSpaceAmount.cents();
    if (x > 0) {
        ojson options = ojson::object();
        // Both tenders are quoted whatever the caller chose, so the desk can compare the charges
        // before picking one. A collection with a method always has exactly one leg, which is why
        // front() can be read.
        for (const char* method : {"cash", "credit_card"}) {
            const ExchangeSettlement s = resolveExchangeSettlement(std::string(method), pricing.settings,
                                                                   pricing.billSpaceAmount);
            options[method] = ojson{{"adjustment", s.legs.front().adjustment.dollars()}, {"charge", s.netAmount.dollars()}};
        }
        out["collectOptions"] = options;
    } else if (x < 0) {
        ojson legs = ojson::array();
        Money cashTotal;
        Money storedValueTotal;
        std::vector<TenderAmount> amounts;
        for (const SettlementLeg& leg : giveBackLegs) {
            legs.push_back(ojson{{"method", leg.method},
                                 {"cardId", leg.cardId ? ojson(*leg.cardId) : ojson()},
                                 {"amount", leg.amount.dollars()},
                                 {"adjustment", leg.adjustment.dollars()},
                                 {"total", leg.total().dollars()}});
            amounts.push_back({leg.total(), leg.method});
            // Each leg falls into one group. The cash total takes whatever is not stored value,
            // card or custom, so a payout method that replaced "cash" is counted there, while a
            // store_credit payout counts as stored value.
            if (exchangeIsStoredValueLeg(leg.method))
                storedValueTotal += leg.total();
            else if (leg.method != "credit_card" && !exchangeIsCustom(leg.method))
                cashTotal += leg.total();
        }
        ojson custom = ojson::array();
        for (const CustomTenderTotal& t : customTenderTotals(amounts))
            custom.push_back(ojson{{"method", t.method}, {"total", t.total.dollars()}});
        out["giveBack"] = ojson{{"legs", legs},
                                {"cardTotal", exchangeCardSlice(giveBackLegs).dollars()},
                                {"cashTotal", cashTotal.dollars()},
                                {"customTotals", custom},
                                {"storedValueTotal", storedValueTotal.dollars()},
                                {"cardRefundSale", cardRefundSale ? ojson(*cardRefundSale) : ojson()}};
    }
    out["canSubmit"] = true;
    out["productNetAmount"] = pricing.productNetAmount.dollars();
    out["exchangeTax"] = pricing.exchangeTax.dollars();
    // What the adjustments add to the bill-space amount, with the same sign rule: 11.12 − 10.80 is
    // 0.32 on a collection, and −15.30 − (−15.00) is −0.30 on a give-back. It is 0 while the
    // tender is unknown.
    out["exchangeSurcharge"] = Money::fromCents(settlement.netAmount.cents() - x).dollars();
    out["netAmount"] = settlement.netAmount.dollars();
    out["adjustmentKnown"] = settlement.adjustmentKnown;
    return out;
}

} // namespace glimmerpad::network
