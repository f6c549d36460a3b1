/*
 * Works out what a ticket can still give back, from its stored rows. The cap combines the ticket's
 * money columns, its taxed prepaid lines and the nets of its exchanges; the amounts and units
 * already returned come from refunds and exchanges together. Discount shares come from the lines
 * themselves or, failing that, from a split computed again over the lines originally sold.
 * Functions taking the database load rows and hand them to the pricing helpers or to variants
 * working on rows already read, so a caller holding the rows can skip the queries. The exchange
 * nets, and the order of product lines by id, are what several of these figures share.
 */
#include "core/sales/reversal_figures.h"

#include "core/database/app_database.h"
#include "core/database/tables/exchanges_table.h"
#include "core/database/tables/refunds_table.h"
#include "core/sales/stored_discount_share.h"
#include "core/pricing/refund_cap.h"
#include "core/utils/commission_discount_alloc.h"

#include <algorithm>
#include <cstddef>

namespace glimmerpad::network {

namespace {

// Runs a query that yields one integer. No value, or a value of another type such as SQL NULL,
// counts as 0, so callers need no check of their own.
std::int64_t figuresSumOf(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds) {
    const auto v = db.selectValue(sql, binds);
    if (!v)
        return 0;
    if (const auto* i = std::get_if<std::int64_t>(&*v))
        return *i;
    return 0;
}

} // namespace

pricing::TicketMoney ticketMoneyOf(const db::Ticket& t) {
    pricing::TicketMoney m;
    m.subtotal = t.subtotal;
    m.tax = t.tax;
    m.surcharge = t.surcharge;
    m.cashDiscount = t.cashDiscount;
    m.tip = t.tip;
    m.total = t.total;
    m.productsSubtotal = t.productsSubtotal;
    m.giftCardSubtotal = t.giftCardSubtotal;
    m.packageSubtotal = t.packageSubtotal;
    m.packageTax = t.packageTax;
    m.pointsValue = t.pointsValue;
    return m;
}

Money refundCap(db::AppDatabase& db, std::int64_t ticketId, const db::Ticket& ticket) {
    std::vector<db::TicketPackage> packageLines;
    std::vector<db::TicketVoucher> voucherLines;
    // Prepaid lines matter only to a ticket with package money, so other tickets save two queries.
    // Their lists stay empty and capOf then figures with a taxable prepaid amount of zero.
    if (ticket.packageSubtotal.value_or(Money()).isPositive() ||
        ticket.packageTax.value_or(Money()).isPositive()) {
        packageLines = db.ticketPackages().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
        voucherLines = db.ticketVouchers().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
    }
    return capOf(ticket, packageLines, voucherLines, exchangeNets(db, ticketId));
}

Money capOf(const db::Ticket& ticket, const std::vector<db::TicketPackage>& packageLines,
            const std::vector<db::TicketVoucher>& voucherLines, const std::vector<Money>& nets) {
    // Only the prices of prepaid lines with tax set are added up. With packages of 100.00 taxed
    // and 50.00 untaxed and a taxed voucher of 30.00, the cap is figured with 130.00.
    Money taxablePrepaid;
    for (const auto& p : packageLines)
        if (p.tax)
            taxablePrepaid += p.price;
    for (const auto& v : voucherLines)
        if (v.tax)
            taxablePrepaid += v.price;
    return pricing::ticketRefundCap(nets, ticketMoneyOf(ticket), taxablePrepaid);
}

std::vector<Money> exchangeNets(db::AppDatabase& db, std::int64_t ticketId) {
    std::vector<Money> nets;
    for (const auto& e : db.exchanges().select(db::Where("order_id = ?", {ticketId}), "ORDER BY id"))
        nets.push_back(e.netAmount);
    return nets;
}

Money exchangeCollectedTotal(db::AppDatabase& db, std::int64_t ticketId) {
    return pricing::ticketExchangeCollected(exchangeNets(db, ticketId));
}

Money refundedTotal(db::AppDatabase& db, std::int64_t ticketId) {
    std::vector<pricing::RefundAmount> refunds;
    // Every refund is passed on with its kind, because the kind decides whether
    // ticketRefundedTotal counts it. Filtering here as well would put that rule in two places.
    for (const auto& r : db.refunds().select(db::Where("order_id = ?", {ticketId}), "ORDER BY id"))
        refunds.push_back(pricing::RefundAmount{r.amount, r.kind});
    return pricing::ticketRefundedTotal(exchangeNets(db, ticketId), refunds);
}

std::int64_t exchangeReturnedQty(db::AppDatabase& db, std::int64_t ticketId, std::int64_t productLineId) {
    // Only 'return' lines count: an exchange also has 'add' lines for what it hands out, and those
    // are not units coming back. The source type is needed beside the id, as ids of different line
    // tables can coincide.
    return figuresSumOf(db,
                        "SELECT COALESCE(SUM(el.quantity), 0) FROM exchange_lines el JOIN exchanges e "
                        "ON e.id = el.exchange_id WHERE e.order_id = ? AND el.direction = 'return' "
                        "AND el.source_type = 'product' AND el.source_id = ?",
                        {ticketId, productLineId});
}

std::int64_t refundedProductQty(db::AppDatabase& db, std::int64_t ticketId, std::int64_t productLineId) {
    return figuresSumOf(db,
                        "SELECT COALESCE(SUM(rl.quantity), 0) FROM refund_lines rl JOIN refunds r "
                        "ON r.id = rl.refund_id WHERE r.order_id = ? AND rl.source_type = 'product' "
                        "AND rl.source_id = ?",
                        {ticketId, productLineId});
}

std::int64_t TicketLineReturns::unitsGoneBack(std::int64_t productLineId) const {
    const auto it = productUnits.find(productLineId);
    return it == productUnits.end() ? 0 : it->second;
}

TicketLineReturns ticketLineReturns(db::AppDatabase& db, std::int64_t ticketId) {
    TicketLineReturns out;
    const auto integer = [](const db::SqlValue& v) -> std::int64_t {
        const auto* i = std::get_if<std::int64_t>(&v);
        return i ? *i : 0;
    };
    for (const auto& row : db.select("SELECT rl.source_type, rl.source_id, rl.quantity FROM refund_lines rl "
                                     "JOIN refunds r ON r.id = rl.refund_id WHERE r.order_id = ? "
                                     "AND rl.source_type IN ('product', 'service')",
                                     {ticketId})) {
        const auto* type = std::get_if<std::string>(&row.at(0));
        const std::int64_t line = integer(row.at(1));
        // The query admits only 'product' and 'service', so the else branch sees product lines.
        // Another source type added to the query would be counted as product units unless it gets
        // a branch here.
        if (type && *type == "service")
            out.refundedServices.insert(line);
        else
            out.productUnits[line] += integer(row.at(2));
    }
    for (const auto& row : db.select("SELECT el.source_id, el.quantity FROM exchange_lines el JOIN exchanges e "
                                     "ON e.id = el.exchange_id WHERE e.order_id = ? AND el.direction = 'return' "
                                     "AND el.source_type = 'product'",
                                     {ticketId}))
        out.productUnits[integer(row.at(0))] += integer(row.at(1));
    return out;
}

std::vector<db::TicketProduct> soldProductLines(const std::vector<db::TicketProduct>& products,
                                                std::size_t addedByExchanges) {
    // Of 5 lines with 2 added by exchanges, the first 3 remain. The comparison comes first because
    // the subtraction is unsigned: 2 minus 3 would wrap to a huge count and run past the end of
    // the list.
    const std::size_t sold = products.size() > addedByExchanges ? products.size() - addedByExchanges : 0;
    return {products.begin(), products.begin() + static_cast<std::ptrdiff_t>(sold)};
}

std::size_t productLinesAddedByExchanges(db::AppDatabase& db, std::int64_t ticketId) {
    const std::int64_t added = figuresSumOf(db,
                                            "SELECT COUNT(*) FROM exchange_lines el JOIN exchanges e "
                                            "ON e.id = el.exchange_id WHERE e.order_id = ? AND el.direction = 'add'",
                                            {ticketId});
    // Clamped before the cast, as a negative number would turn into a huge size.
    return static_cast<std::size_t>(std::max<std::int64_t>(added, 0));
}

LineDiscountShares lineDiscountShares(db::AppDatabase& db, std::int64_t ticketId,
                                      std::optional<Money> discountAmount) {
    // The order by id is required: soldProductLines cuts the exchanges' lines off the end and can
    // tell them apart only by position.
    const auto products = db.ticketProducts().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
    return lineDiscountSharesOf(db.ticketServices().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id"),
                                soldProductLines(products, productLinesAddedByExchanges(db, ticketId)),
                                discountAmount);
}

LineDiscountShares lineDiscountSharesOf(const std::vector<db::TicketService>& services,
                                        const std::vector<db::TicketProduct>& products,
                                        std::optional<Money> discountAmount) {
    // All or nothing: stored and recomputed shares are never mixed within one ticket. The check
    // must also stay ahead of the loops below, which dereference each share without testing it.
    if (!hasStoredDiscountShares(services, products))
        return legacyLineDiscountShares(services, products, discountAmount);
    LineDiscountShares out;
    for (const auto& s : services)
        out.services[s.id] = *s.discountShare;
    for (const auto& p : products)
        out.products[p.id] = *p.discountShare;
    return out;
}

Money LineDiscountShares::serviceShare(std::int64_t id) const {
    const auto it = services.find(id);
    return it == services.end() ? Money::zero() : it->second;
}

Money LineDiscountShares::productShare(std::int64_t id) const {
    const auto it = products.find(id);
    return it == products.end() ? Money::zero() : it->second;
}

// Splits the discount in two passes, one over services and one over products, each told the other
// side's total. Services of 60.00 and 40.00 with 3 units of a 10.00 product give service prices
// {60, 40} beside a product total of 30, then product amounts {30} beside a service total of 100.
LineDiscountShares legacyLineDiscountShares(const std::vector<db::TicketService>& services,
                                            const std::vector<db::TicketProduct>& products,
                                            std::optional<Money> discountAmount) {
    LineDiscountShares out;
    const double discount = discountAmount.value_or(Money()).dollars();
    // Without a positive discount both maps stay empty, which serviceShare and productShare read
    // as zero for every line. Written as a negation so that NaN would end here too.
    if (!(discount > 0))
        return out;
    std::vector<double> servicePrices;
    std::vector<double> productAmounts;
    double serviceTotal = 0;
    double productTotal = 0;
    // The allocation figures as it always has, in dollars: the shares it gave stay as they were.
    for (const auto& s : services) {
        servicePrices.push_back(s.price.dollars());
        serviceTotal += s.price.dollars();
    }
    for (const auto& p : products) {
        productAmounts.push_back(p.price.dollars() * static_cast<double>(p.quantity));
        productTotal += productAmounts.back();
    }
    const auto serviceShares = utils::legacyAllocateCommissionDiscount(servicePrices, discount, productTotal);
    // Shares are matched to lines by position, so the price lists must keep the order of the
    // lines. The second bound guards against a shorter result; lines beyond it get no entry and
    // carry 0.
    for (std::size_t i = 0; i < services.size() && i < serviceShares.size(); ++i)
        out.services[services[i].id] = Money::fromDollarsChecked(serviceShares[i]);
    const auto productShares = utils::legacyAllocateCommissionDiscount(productAmounts, discount, serviceTotal);
    for (std::size_t i = 0; i < products.size() && i < productShares.size(); ++i)
        out.products[products[i].id] = Money::fromDollarsChecked(productShares[i]);
    return out;
}

} // namespace glimmerpad::network
