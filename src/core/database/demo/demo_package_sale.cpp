/*
 * Adds one package sale to an existing completed cash ticket, so that the ticket, its payments,
 * the customer's spend, the session's close-out and the customer's new package all agree. The seed
 * picks a package definition, then walks earlier tickets from the newest back until one passes the
 * candidate check. That check also guarantees the session, the single customer link and the cash
 * payment which the later steps dereference without testing. Everything is written in one
 * transaction, and nothing is written when no definition or ticket fits.
 */
#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"

#include "core/database/ops/package_definitions.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/customer_package_transactions_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/refunds_table.h"
#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/database/tables/tickets_table.h"

namespace glimmerpad::db {

using namespace demo;

namespace {

// What of the package's price and tax the customer paid in cash; the card took the rest.
constexpr std::int64_t kPackageSaleCashCents = 4000;

// A completed ticket of a closed day's session that a package sale may join without touching a
// discount, surcharge, refund, certificate or package: paid once, in cash, by one customer on the books.
bool isPackageSaleCandidate(AppDatabase& db, const Ticket& ticket, Money cashBelow) {
    // The ticket's own fields are tested first, which spares the queries below for most
    // rejections. A session is required because the booking step dereferences sessionId.
    if (!ticket.sessionId || ticket.surcharge.isPositive() || ticket.discountAmount || ticket.packageSubtotal)
        return false;
    if (db.refunds().countWhere(Where("order_id = ?", {ticket.id})) > 0 ||
        db.ticketVouchers().countWhere(Where("ticket_id = ?", {ticket.id})) > 0 ||
        db.ticketServices().countWhere(Where(
            "ticket_id = ? AND (voucher_id IS NOT NULL OR customer_package_id IS NOT NULL)", {ticket.id})) > 0)
        return false;
    // Only a closed session qualifies, so the drawer figures of a session still open are never
    // changed.
    const auto session = db.businessSessions().selectOne(Where("id = ?", {*ticket.sessionId}));
    if (!session || session->status != "closed")
        return false;
    // Exactly one link with a customer id: the seed later takes this customer as the package's
    // owner without checking again.
    const auto links = db.ticketCustomers().select(Where("ticket_id = ?", {ticket.id}));
    if (links.size() != 1 || !links[0].customerId)
        return false;
    const auto customer = db.customers().selectOne(Where("id = ?", {*links[0].customerId}));
    if (!customer || customer->isGuest)
        return false;
    const auto payments = db.payments().select(Where("ticket_id = ?", {ticket.id}));
    // The size test must come before payments[0] is read. The limit is strict: a cash payment
    // equal to cashBelow is refused.
    return payments.size() == 1 && payments[0].method == "cash" && payments[0].amount < cashBelow;
}

// The ticket grows by the package's price and tax, and so do its customer's spend and its session's
// sales; the cash part joins the ticket's cash payment and the drawer, the card part is a payment of its
// own with its card journal entry.
void bookPackageSaleMoney(AppDatabase& db, const Ticket& ticket, Money price, Money tax, const DateTime& paidAt) {
    // For a price of 100.00 and tax of 8.00, added is 108.00, cash 40.00 and card 68.00. If added
    // were only 30.00, cash would take it all and card would be zero, so no card payment is
    // written.
    const Money added = price + tax;
    const Money cash = min(added, Money::fromCents(kPackageSaleCashCents));
    const Money card = added - cash;

    // The total is the ticket's old total plus the added amount, so calling this twice for one
    // sale would count it twice. The package's price and tax go into their own fields; the
    // ticket's subtotal and tax are not set here.
    TicketsCompanion figures;
    figures.total = ticket.total + added;
    figures.packageSubtotal = price;
    figures.packageTax = tax;
    db.tickets().update(figures, Where("id = ?", {ticket.id}));

    // Read before the card payment is inserted, while the ticket still has the one payment that
    // the candidate check found.
    const auto cashPayment = db.payments().selectOne(Where("ticket_id = ?", {ticket.id}), "ORDER BY id LIMIT 1");
    PaymentsCompanion paidInCash;
    paidInCash.amount = cashPayment->amount + cash;
    db.payments().update(paidInCash, Where("id = ?", {cashPayment->id}));
    if (card.isPositive()) {
        auto byCard = PaymentsCompanion::insert(ticket.id, "credit_card", card, paidAt);
        byCard.sessionId = *ticket.sessionId;
        // Inserted before the journal entry, which needs the new payment's id for its link and
        // both of its reference numbers.
        const std::int64_t paymentId = db.payments().insert(byCard);
        auto journal = CardTransactionsCompanion::insert("DEMO-CARD-" + std::to_string(paymentId), card, paidAt);
        journal.ticketId = ticket.id;
        journal.paymentId = paymentId;
        journal.transType = std::string("sale");
        journal.transStatus = std::string("approved");
        journal.authCode = std::string("A204816");
        journal.transNo = "DEMO-TN-" + std::to_string(paymentId);
        journal.cardLast4 = std::string("4242");
        journal.cardBrand = std::string("Visa");
        db.cardTransactions().insert(journal);
    }

    for (const auto& link : db.ticketCustomers().select(Where("ticket_id = ?", {ticket.id}))) {
        const auto customer = db.customers().selectOne(Where("id = ?", {link.customerId.value_or(0)}));
        if (!customer)
            continue;
        CustomersCompanion spend;
        spend.totalSpend = customer->totalSpend + added;
        db.customers().update(spend, Where("id = ?", {customer->id}));
    }

    // Sales grow by the full amount with tax, the drawer figures by the cash part only. Expected
    // and counted cash rise equally, so an existing difference between them stays the same. A
    // figure that is null is left null.
    const auto session = db.businessSessions().selectOne(Where("id = ?", {*ticket.sessionId}));
    BusinessSessionsCompanion close;
    if (session->grossSales)
        close.grossSales = *session->grossSales + added;
    if (session->netSales)
        close.netSales = *session->netSales + added;
    if (session->expectedCash)
        close.expectedCash = *session->expectedCash + cash;
    if (session->countedCash)
        close.countedCash = *session->countedCash + cash;
    if (session->grossSales || session->expectedCash)
        db.businessSessions().update(close, Where("id = ?", {session->id}));
}

} // namespace

void seedDemoPackageSaleIfEmpty(AppDatabase& db, const QDateTime& nowIn) {
    if (db.ticketPackages().countWhere(Where::all()) > 0)
        return;
    // The lowest id wins among active sessions packages. totalSessions must be set because it is
    // dereferenced for the purchase entry below.
    const auto definitions = packageDefinitions(db, PackageDefinitionKind::package).orderBy("id").get();
    const ServicePackage* definition = nullptr;
    for (const auto& d : definitions)
        if (d.type == "sessions" && d.isActive && d.totalSessions) {
            // Points into definitions, which must stay alive and unchanged until the transaction
            // has finished; sale points into tickets in the same way.
            definition = &d;
            break;
        }
    if (!definition)
        return;
    // A refund of the whole package goes back over the ticket's cash first: the ticket's own cash stays
    // below the card part, so such a refund reaches the card whichever ticket is chosen.
    const Money cashBelow = definition->price + definition->price.mulDiv(8, 100) - Money::fromCents(kPackageSaleCashCents);
    // The latest such sale before today.
    const auto tickets =
        db.tickets().select(Where("status = 'completed' AND created_at < ?", {sqlTime(midnightOf(localTime(nowIn)))}),
                            "ORDER BY created_at DESC, id DESC");
    const Ticket* sale = nullptr;
    for (const auto& ticket : tickets)
        if (isPackageSaleCandidate(db, ticket, cashBelow)) {
            sale = &ticket;
            break;
        }
    // With no fitting ticket the package lines stay empty, so a later run can try again.
    if (!sale)
        return;
    const std::int64_t ownerId = *db.ticketCustomers().selectOne(Where("ticket_id = ?", {sale->id}))->customerId;
    // The card payment, its journal entry, the sold package and its purchase entry all take the
    // time of the ticket's cash payment, which keeps the sale on the ticket's own day.
    const DateTime paidAt = db.payments().selectOne(Where("ticket_id = ?", {sale->id}), "ORDER BY id LIMIT 1")->paidAt;
    const auto sellers = serviceStaff(db);
    const Money price = definition->price;
    // Must use the same rate as cashBelow above, since that limit stands for the card part
    // computed when the money is booked.
    const Money tax = price.mulDiv(8, 100);

    // The order follows the ids: the ticket's package line comes first, the customer's package
    // refers to it, and the purchase entry refers to that package.
    db.transaction([&] {
        auto line = TicketPackagesCompanion::insert(sale->id, definition->id, ownerId, price);
        line.tax = tax;
        if (!sellers.empty())
            line.sellerStaffId = sellers.front().id;
        line.saleCommissionType = definition->saleCommissionType;
        line.saleCommissionRate = Value<double>(definition->saleCommissionRate);
        line.saleCommissionFlat = Value<Money>(definition->saleCommissionFlat);
        const std::int64_t lineId = db.ticketPackages().insert(line);
        bookPackageSaleMoney(db, *sale, price, tax, paidAt);

        auto sold = CustomerPackagesCompanion::insert(ownerId, definition->id, definition->name, definition->type,
                                                      price, paidAt);
        // The terms are copied from the definition onto the customer's package, as the commission
        // terms were onto the line.
        sold.serviceId = definition->serviceId;
        sold.categoryIds = definition->categoryIds;
        sold.allowProducts = definition->allowProducts;
        sold.totalSessions = definition->totalSessions;
        // Nothing has been used yet, so remaining equals total.
        sold.remainingSessions = definition->totalSessions;
        sold.dailyLimit = definition->dailyLimit;
        sold.weeklyLimit = definition->weeklyLimit;
        sold.status = std::string("active");
        sold.ticketId = sale->id;
        sold.ticketPackageId = lineId;
        if (!sellers.empty())
            sold.sellerStaffId = sellers.front().id;
        sold.updatedAt = paidAt;
        const std::int64_t cardId = db.customerPackages().insert(sold);
        auto purchase = CustomerPackageTransactionsCompanion::insert(cardId, "purchase", paidAt);
        // For a package of 10 sessions the entry reads a change of 10 and 10 afterwards, matching
        // remainingSessions on the package.
        purchase.sessionsDelta = *definition->totalSessions;
        purchase.sessionsAfter = *definition->totalSessions;
        purchase.ticketId = sale->id;
        db.customerPackageTransactions().insert(purchase);
    });
}

} // namespace glimmerpad::db
