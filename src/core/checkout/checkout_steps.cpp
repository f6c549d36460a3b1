/*
 * Writes a checkout's decisions to the database: it draws on balances, books payments, issues sold
 * cards and packages, then settles lines, ticket, tips, appointment and customers. CheckoutScope
 * gives the steps one ticket, session and time, so the rows of a sale agree. Refusals are thrown
 * as HttpError, some after earlier rows were written, and no transaction is opened here; the
 * caller must hold one around the whole run and roll it back. Package sessions are drawn before
 * the lines are written, since their commission bases feed that step, and the ticket is completed
 * before its appointment.
 */
#include "core/checkout/checkout_steps.h"

#include "core/database/app_database.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/customer_package_transactions_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/deposit_forfeits_table.h"
#include "core/database/tables/egift_deductions_table.h"
#include "core/database/tables/gift_card_transactions_table.h"
#include "core/database/tables/gift_cards_table.h"
#include "core/database/tables/loyalty_transactions_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/store_credit_transactions_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_gift_cards_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/network/http/server_errors.h"
#include "core/pricing/commission_calc.h"
#include "core/pricing/commission_discount.h"
#include "core/pricing/tip_allocation.h"
#include "core/pricing/value_card.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/sales/package_rules.h"
#include "core/sales/commission_preview.h"
#include "core/sales/row_expressions.h"
#include "core/sales/ticket_hydration.h"
#include "core/sales/ticket_visits.h"
#include "core/sales/tip_rows.h"
#include "core/utils/commission_resolve.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <set>

namespace glimmerpad::network {

namespace {

// Being noreturn, this lets the callers dereference a card right after the check that refuses a
// missing one.
[[noreturn]] void checkoutStepRefuse(int status, const std::string& code) {
    throw HttpError(status, code);
}

// No row, a null and a value that is not an integer all read as 0, so a caller cannot tell a
// missing row from a real zero.
std::int64_t checkoutStepCount(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds) {
    const auto value = db.selectValue(sql, binds);
    if (!value)
        return 0;
    if (const auto* n = std::get_if<std::int64_t>(&*value))
        return *n;
    return 0;
}

std::optional<std::int64_t> checkoutStepOptionalInt(const db::SqlValue& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return *n;
    return std::nullopt;
}

// The rows of stored value a draw changes are marked for the cloud again.
db::CustomerPackagesCompanion checkoutStepPackageChange(const db::DateTime& now) {
    db::CustomerPackagesCompanion change;
    change.updatedAt = now;
    change.syncedToCloud = false;
    return change;
}

// The lines of this ticket are not in the ledger yet, so they are added to the redemptions counted
// there. With a daily limit of 2 and one visit today, one line passes and two are refused;
// reaching the limit exactly is allowed.
void checkoutStepCheckPeriodCaps(db::AppDatabase& db, const db::CustomerPackage& card, std::int64_t lines,
                                 const db::DateTime& now) {
    // A card without limits skips the count and its query.
    if (!card.dailyLimit && !card.weeklyLimit)
        return;
    const auto [today, week] = countPeriodRedemptions(db, card.id, now);
    if (card.dailyLimit && *card.dailyLimit < lines + today)
        checkoutStepRefuse(400, "package_daily_limit_reached");
    if (card.weeklyLimit && *card.weeklyLimit < lines + week)
        checkoutStepRefuse(400, "package_weekly_limit_reached");
}

// Lines whose package draw is recorded and not given back.
std::set<std::int64_t> checkoutStepDrawnPackageLines(db::AppDatabase& db, std::int64_t ticketId) {
    // Redemptions count +1 and reversals -1 per service line. A line redeemed, given back and
    // redeemed again sums to 1 and counts as drawn; after just the first two steps it sums to 0
    // and may be drawn again.
    std::set<std::int64_t> drawn;
    for (const auto& row : db.select("SELECT t.ticket_service_id, SUM(CASE WHEN t.type = 'redeem' THEN 1 ELSE -1 END) "
                                     "FROM customer_package_transactions t JOIN ticket_services s ON s.id = "
                                     "t.ticket_service_id WHERE s.ticket_id = ? AND t.type IN ('redeem', "
                                     "'redeem_reversal') GROUP BY t.ticket_service_id",
                                     {ticketId}))
        if (std::get<std::int64_t>(row.at(1)) > 0)
            drawn.insert(std::get<std::int64_t>(row.at(0)));
    return drawn;
}

// The balance given is the new total, not an amount to add: the caller has already done the sum
// and writes the same figure to the ledger.
void checkoutStepCreditGiftCard(db::AppDatabase& db, std::int64_t cardId, Money balance, const db::DateTime& now) {
    db::GiftCardsCompanion change;
    change.balance = balance;
    change.updatedAt = now;
    change.syncedToCloud = false;
    db.giftCards().update(versionRaised(change), db::Where("id = ?", {cardId}));
}

// The amount is signed from the card's side, negative for a redemption and positive for an issue,
// a top-up or a bonus. balanceAfter must be the balance written to the card in the same step, or
// the ledger stops matching it.
void checkoutStepGiftLedger(db::AppDatabase& db, const CheckoutScope& at, std::int64_t cardId, const char* type,
                            Money amount, Money balanceAfter, std::optional<std::int64_t> promoRuleId = {}) {
    auto row = db::GiftCardTransactionsCompanion::insert(cardId, type, amount, balanceAfter, at.now);
    row.ticketId = at.ticketId;
    if (promoRuleId)
        row.promoRuleId = *promoRuleId;
    db.giftCardTransactions().insert(row);
}

} // namespace

// ---- the legs ----

void drawStoreCredit(db::AppDatabase& db, const CheckoutScope& at, std::int64_t customerId, Money amount) {
    // The balance is read here, right before the draw, so a second store credit leg on the same
    // ticket sees what the first one left.
    const Money balance =
        db::moneyOrZero(db.selectValue("SELECT store_credit FROM customers WHERE id = ?", {customerId}));
    if (balance < amount)
        checkoutStepRefuse(409, "store_credit_insufficient");
    // One figure goes to both the customer row and the ledger entry, which keeps the two in step.
    // Drawing 30.00 from 50.00 stores 20.00 and logs -30.00 with 20.00 after it.
    const Money after = balance - amount;
    db::CustomersCompanion change;
    change.storeCredit = after;
    change.syncedToCloud = false;
    db.customers().update(versionRaised(change), db::Where("id = ?", {customerId}));
    auto entry = db::StoreCreditTransactionsCompanion::insert(customerId, "redeem", -amount, after, at.now);
    entry.ticketId = at.ticketId;
    db.storeCreditTransactions().insert(entry);
}

void drawGiftCard(db::AppDatabase& db, const CheckoutScope& at, const std::string& code, Money amount) {
    // checkoutRequestRefusal passes over gift card legs, so their sign is judged here. Without
    // this check a negative amount would pass the balance test below and raise the card's balance.
    if (!amount.isPositive())
        checkoutStepRefuse(409, "gift_card_amount_invalid");
    // The active condition is part of the lookup, so an unknown code and a switched-off card give
    // the same refusal.
    const auto card = db.giftCards().selectOne(db::Where("code = ? AND active = 1", {code}));
    if (!card)
        checkoutStepRefuse(409, "gift_card_invalid");
    const Money balance = card->balance;
    // A draw of the full balance is allowed. The card then stays active at 0.00, unlike a package,
    // which changes its status when used up.
    if (balance < amount)
        checkoutStepRefuse(409, "gift_card_insufficient");
    const Money after = balance - amount;
    db::GiftCardsCompanion change;
    change.balance = after;
    change.syncedToCloud = false;
    db.giftCards().update(versionRaised(change), db::Where("id = ?", {card->id}));
    checkoutStepGiftLedger(db, at, card->id, "redeem", -amount, after);
}

void consumeEgiftDeduction(db::AppDatabase& db, const CheckoutScope& at, std::int64_t deductionId, Money amount) {
    // The update is the check as well. Its condition asks for this ticket, this exact amount in
    // cents and the status "succeeded", and the row leaves that status in the same statement, so a
    // second leg or a repeated request naming the same deduction matches nothing.
    db::EgiftDeductionsCompanion change;
    change.status = std::string("consumed");
    change.updatedAt = at.now;
    change.syncedToCloud = false;
    const int changed = db.egiftDeductions().update(
        versionRaised(change), db::Where("id = ? AND ticket_id = ? AND status = 'succeeded' AND amount_cents = ?",
                                         {deductionId, at.ticketId, amount.cents()}));
    // Zero rows changed covers an unknown id, another ticket's deduction, another amount and one
    // already consumed, all under one code.
    if (changed != 1)
        checkoutStepRefuse(409, "egift_deduction_invalid");
}

void drawValuePackage(db::AppDatabase& db, const CheckoutScope& at, std::optional<std::int64_t> customerPackageId,
                      Money amount, std::optional<std::int64_t> customerId, const db::StoreSetting& settings,
                      bool taxExempt) {
    // A leg without a package id leaves the card empty and gets the same refusal as an unknown id.
    // The checks run from the card's own state to its owner to its balance, so the first one that
    // fails names the code.
    std::optional<db::CustomerPackage> card;
    if (customerPackageId)
        card = db.customerPackages().selectOne(db::Where("id = ?", {*customerPackageId}));
    if (!card || card->status != "active" || card->type != "value")
        checkoutStepRefuse(400, "package_invalid");
    // The comparison is strict and in seconds: a card that expires in this very second can still
    // pay.
    if (card->expiresAt && card->expiresAt->storedSeconds() < at.now.storedSeconds())
        checkoutStepRefuse(400, "package_expired");
    // A ticket without a customer cannot draw on a package, even when the id is right.
    if (!customerId || *customerId != card->customerId)
        checkoutStepRefuse(400, "package_wrong_customer");
    const Money remaining = card->remainingValue.value_or(Money());
    if (remaining < amount)
        checkoutStepRefuse(400, "package_insufficient");

    // The scope is the card's own copy of what it may pay for, taken from the definition at the
    // sale by sellPackages, so the current definition plays no part here.
    pricing::ValueCardScope scope;
    scope.serviceId = card->serviceId;
    scope.categoryIds = pricing::categoryIdsFromJson(card->categoryIds);
    scope.allowProducts = card->allowProducts;
    std::vector<pricing::ScopedServiceLine> lines;
    // The left join keeps lines whose service row is gone, with no category. The last column is 1
    // for a line already settled by a package or a voucher, which lets the scope rule tell such
    // lines from those still to be paid.
    for (const auto& row : db.select("SELECT s.price, s.service_id, v.category_id, (s.customer_package_id IS NOT NULL "
                                     "OR s.voucher_id IS NOT NULL) FROM ticket_services s LEFT JOIN services v ON "
                                     "v.id = s.service_id WHERE s.ticket_id = ? ORDER BY s.id",
                                     {at.ticketId})) {
        pricing::ScopedServiceLine line;
        line.price = db::moneyOrZero(row.at(0));
        line.serviceId = checkoutStepOptionalInt(row.at(1)).value_or(-1);
        line.categoryId = checkoutStepOptionalInt(row.at(2));
        line.paidByPackageOrCertificate = checkoutStepOptionalInt(row.at(3)).value_or(0) != 0;
        lines.push_back(line);
    }
    std::vector<Money> productAmounts;
    for (const auto& row : db.select("SELECT price, quantity FROM ticket_products WHERE ticket_id = ? ORDER BY id",
                                     {at.ticketId}))
        productAmounts.push_back(
            db::moneyOrZero(row.at(0)).times(checkoutStepOptionalInt(row.at(1)).value_or(0)));
    // An exempt sale has no tax for the card to cover, so both rates drop to 0 before the amount
    // is held against the lines in scope.
    const double productRate = taxExempt ? 0 : settings.productTaxRate;
    const double serviceRate = taxExempt ? 0 : settings.serviceTaxRate;
    if (const auto refusal =
            pricing::valueCardScopeRefusal(scope, lines, productAmounts, productRate, serviceRate, amount))
        checkoutStepRefuse(refusal->status, refusal->error);

    // A card of 80.00 that pays 80.00 ends at 0.00 and becomes "depleted", and the status check
    // above then refuses the next draw. At 79.99 it stays "active" with 0.01.
    const Money after = remaining - amount;
    auto change = checkoutStepPackageChange(at.now);
    change.remainingValue = after;
    change.status = std::string(after.isPositive() ? "active" : "depleted");
    db.customerPackages().update(versionRaised(change), db::Where("id = ?", {card->id}));
    // The entry names the ticket but no service line. Session draws do name one, and
    // checkoutStepDrawnPackageLines joins on it, so a value draw does not mark a line as drawn.
    auto entry = db::CustomerPackageTransactionsCompanion::insert(card->id, "redeem", at.now);
    entry.valueDelta = -amount;
    entry.valueAfter = after;
    entry.ticketId = at.ticketId;
    entry.sessionId = at.sessionId;
    db.customerPackageTransactions().insert(entry);
}

// Writes the payment row and, when the leg has a terminal result, a card row linked to it. The
// return value is the id of the card row, not of the payment; none means that the leg had no
// terminal result.
std::optional<std::int64_t> writeTenderPayment(db::AppDatabase& db, const CheckoutScope& at, const CheckoutLeg& leg,
                        const PlannedTender& planned, std::optional<std::int64_t> egiftDeductionId) {
    // Amounts come from the plan and not from the leg, since planning may have put in the
    // booking's credit or corrected the adjustment to the terminal's charge.
    auto payment = db::PaymentsCompanion::insert(at.ticketId, planned.method, planned.amount, at.now);
    payment.adjustment = planned.adjustment;
    payment.sessionId = at.sessionId;
    // The package id is read from a leg whatever its tender, so it is kept for package payments
    // and stored as null otherwise.
    payment.customerPackageId =
        db::Value<std::int64_t>(planned.method == "package" ? leg.customerPackageId : std::nullopt);
    payment.tenderedAmount = db::Value<Money>(leg.tendered);
    payment.egiftDeductionId = db::Value<std::int64_t>(egiftDeductionId);
    // The payment goes in first because the card row needs its id.
    const std::int64_t paymentId = db.payments().insert(payment);
    if (!leg.card)
        return std::nullopt;
    const CheckoutCardResult& card = *leg.card;
    auto row = db::CardTransactionsCompanion::insert(card.merchantOrderNo, planned.cardAmount, at.now);
    const auto text = [](const std::optional<std::string>& v) { return db::Value<std::string>(v); };
    row.ticketId = at.ticketId;
    row.paymentId = paymentId;
    row.transNo = text(card.transNo);
    row.transType = card.transType;
    row.transStatus = text(card.transStatus);
    // This is the planned tip: the terminal's figure when it sent one, else the single paid leg's
    // share. Reading the tip from the card itself would lose that fallback.
    row.tipAmount = db::Value<Money>(planned.cardTip);
    row.authCode = text(card.authCode);
    row.refNo = text(card.refNo);
    row.cardLast4 = text(card.cardLast4);
    row.cardBrand = text(card.cardBrand);
    row.payScenario = text(card.payScenario);
    row.responseCode = text(card.responseCode);
    row.transport = text(card.transport);
    row.terminalIp = text(card.terminalIp);
    row.batchNo = text(card.batchNo);
    row.merchantNo = text(card.merchantNo);
    return db.cardTransactions().insert(row);
}

// Gives the ticket a payment row in this session although no money changed hands. The adjustment
// is set to zero as well, so the row adds nothing to either figure.
void writeZeroCashPayment(db::AppDatabase& db, const CheckoutScope& at) {
    auto payment = db::PaymentsCompanion::insert(at.ticketId, "cash", Money(), at.now);
    payment.adjustment = Money();
    payment.sessionId = at.sessionId;
    db.payments().insert(payment);
}

void recordDepositLedger(db::AppDatabase& db, const CheckoutScope& at, std::int64_t cents,
                         std::optional<std::int64_t> appointmentId, const std::string& cloudBookingId,
                         const std::string& kind) {
    // The source key ties the entry to the ticket, "ticket:42" for ticket 42. insertOrIgnore
    // leaves a row that already holds a unique key in place and reports no failure, so a clash
    // does not stop the checkout.
    auto row = db::DepositForfeitsCompanion::insert(cloudBookingId, kind, cents, at.now);
    row.appointmentId = db::Value<std::int64_t>(appointmentId);
    row.sourceKey = "ticket:" + std::to_string(at.ticketId);
    db.depositForfeits().insertOrIgnore(row);
}

// ---- the sales of stored value ----

Money issueSoldGiftCards(db::AppDatabase& db, const CheckoutScope& at) {
    // Counts the amounts sold and leaves promotion bonuses out, because a bonus is given and not
    // paid for.
    Money total;
    const std::int64_t nowSecs = at.now.storedSeconds();
    for (const auto& line : db.ticketGiftCards().select(db::Where("ticket_id = ?", {at.ticketId}), "ORDER BY id")) {
        const Money amount = line.amount;
        total += amount;
        // The card is looked up per line, after the earlier lines were written, so two lines with
        // the same code issue the card once and then top it up. The lookup ignores the active
        // flag: a switched-off card must be found and refused below, not issued a second time.
        const auto card = db.giftCards().selectOne(db::Where("code = ?", {line.code}));
        std::int64_t cardId = 0;
        Money balance;
        if (!card) {
            auto issued = db::GiftCardsCompanion::insert(line.code);
            issued.balance = amount;
            issued.active = true;
            issued.createdAt = at.now;
            issued.updatedAt = at.now;
            cardId = db.giftCards().insert(issued);
            balance = amount;
            checkoutStepGiftLedger(db, at, cardId, "issue", amount, amount);
        } else {
            cardId = card->id;
            if (!card->active)
                checkoutStepRefuse(409, "card_inactive");
            // The running balance is kept for the bonus step, which adds to this figure without
            // reading the card again.
            balance = card->balance + amount;
            checkoutStepCreditGiftCard(db, cardId, balance, at.now);
            checkoutStepGiftLedger(db, at, cardId, "topup", amount, balance);
        }
        if (!line.promoRuleId)
            continue;
        // A promotion's bonus goes with a sale of exactly its threshold while it runs.
        const auto rule = db.select("SELECT bonus, threshold FROM gift_card_promo_rules WHERE id = ? AND enabled = 1 "
                                    "AND (starts_at IS NULL OR starts_at <= ?) AND (ends_at IS NULL OR ends_at > ?)",
                                    {*line.promoRuleId, nowSecs, nowSecs});
        // The sale must equal the threshold: with a threshold of 100.00 a sale of 120.00 gets no
        // bonus. A rule counts from its start second up to, but not including, its end second; a
        // missing bound leaves that side open.
        if (rule.empty() || amount != db::moneyOrZero(rule.front().at(1)))
            continue;
        const Money bonus = db::moneyOrZero(rule.front().at(0));
        // A bonus is a second change with its own ledger row. A card holding 20.00 that is topped
        // up by 100.00 with a bonus of 10.00 logs 120.00 after the top-up and 130.00 after the
        // promotion.
        const Money after = balance + bonus;
        checkoutStepCreditGiftCard(db, cardId, after, at.now);
        checkoutStepGiftLedger(db, at, cardId, "promo", bonus, after, line.promoRuleId);
    }
    return total;
}

// Turns each package line of the ticket into a card for its customer, with a purchase entry and
// the seller's commission on the line. The total returned is the sum of the line prices, not of
// the face values the cards can spend.
Money sellPackages(db::AppDatabase& db, const CheckoutScope& at) {
    Money total;
    for (const auto& line : db.ticketPackages().select(db::Where("ticket_id = ?", {at.ticketId}), "ORDER BY id")) {
        total += line.price;
        const auto definition = db.servicePackages().selectOne(db::Where("id = ?", {line.packageId}));
        // A missing definition is broken data and not something the device can correct, so a plain
        // runtime_error is thrown instead of a refusal with a code.
        if (!definition)
            throw std::runtime_error("a package sale line names no package definition");
        // The definition's terms are copied onto the card. The draws read the card's copy, so a
        // later change to the definition leaves cards already sold as they were.
        auto card = db::CustomerPackagesCompanion::insert(line.customerId, definition->id, definition->name,
                                                          definition->type, line.price, at.now);
        card.serviceId = db::Value<std::int64_t>(definition->serviceId);
        card.categoryIds = db::Value<std::string>(definition->categoryIds);
        card.allowProducts = definition->allowProducts;
        card.totalSessions = db::Value<std::int64_t>(definition->totalSessions);
        card.dailyLimit = db::Value<std::int64_t>(definition->dailyLimit);
        card.weeklyLimit = db::Value<std::int64_t>(definition->weeklyLimit);
        card.redemptionBase = db::Value<Money>(definition->redemptionBase);
        card.faceValue = db::Value<Money>(definition->faceValue);
        // A new card starts full: the remaining sessions and value equal the totals, and whichever
        // of them the definition lacks stays null.
        card.remainingSessions = db::Value<std::int64_t>(definition->totalSessions);
        card.remainingValue = db::Value<Money>(definition->faceValue);
        card.expiresAt = db::Value<db::DateTime>::null();
        // The days are added in local time, which keeps the hour of sale: a card sold at 15:00
        // expires at 15:00 local time even when the clocks change in between. Adding 24 hours per
        // day would shift it by an hour. Without validDays the card has no expiry.
        if (definition->validDays)
            card.expiresAt = db::DateTime::fromSecsSinceEpoch(
                at.now.toLocalTime().addDays(*definition->validDays).toSecsSinceEpoch());
        card.ticketId = at.ticketId;
        card.ticketPackageId = line.id;
        card.sellerStaffId = db::Value<std::int64_t>(line.sellerStaffId);
        card.updatedAt = at.now;
        // The card is inserted before its purchase entry, which needs the new id.
        const std::int64_t cardId = db.customerPackages().insert(card);

        // The opening entry carries the full sessions and value as both the change and the state
        // after it, so the card's ledger starts from its first balance.
        auto purchase = db::CustomerPackageTransactionsCompanion::insert(cardId, "purchase", at.now);
        purchase.sessionsDelta = db::Value<std::int64_t>(definition->totalSessions);
        purchase.sessionsAfter = db::Value<std::int64_t>(definition->totalSessions);
        purchase.valueDelta = db::Value<Money>(definition->faceValue);
        purchase.valueAfter = db::Value<Money>(definition->faceValue);
        purchase.ticketId = at.ticketId;
        purchase.staffId = db::Value<std::int64_t>(line.sellerStaffId);
        purchase.sessionId = at.sessionId;
        db.customerPackageTransactions().insert(purchase);

        // The commission terms are fixed on the sale line together with the amount they gave, so
        // the figure can be explained after the definition changes. A missing flat sum or rate
        // counts as zero in the calculation and stays null in its column.
        db::TicketPackagesCompanion commission;
        commission.saleCommissionRate = db::Value<double>(definition->saleCommissionRate);
        commission.saleCommissionType = definition->saleCommissionType;
        commission.saleCommissionFlat = db::Value<Money>(definition->saleCommissionFlat);
        commission.saleCommissionAmount =
            pricing::earnedPackageSaleCommission(
                definition->saleCommissionType, definition->saleCommissionFlat.value_or(Money()),
                line.price, definition->saleCommissionRate.value_or(0))
                ;
        db.ticketPackages().update(commission, db::Where("id = ?", {line.id}));
    }
    return total;
}

// Works in three passes: group the lines by package, check each group, then write. All checks come
// before the first write, so a later package's refusal does not follow a half-made draw. The map
// returned holds the commission base per package line and is passed on to writeCheckoutLines.
std::map<std::int64_t, Money> redeemPackageSessions(db::AppDatabase& db, const CheckoutScope& at,
                                                     const db::Ticket& ticket,
                                                     std::optional<std::int64_t> customerId) {
    std::map<std::int64_t, Money> bases;
    const auto lines =
        db.ticketServices().select(db::Where("ticket_id = ? AND customer_package_id IS NOT NULL", {ticket.id}),
                                   "ORDER BY id");
    if (lines.empty())
        return bases;
    // Lines already drawn, for instance in an earlier settlement of this ticket, must not take a
    // second session.
    const auto drawn = checkoutStepDrawnPackageLines(db, ticket.id);
    // A list keeps the packages in the order their first line appears, and the cards below share
    // its index. The pointers lead into lines, which stays unchanged for as long as they are used.
    std::vector<std::pair<std::int64_t, std::vector<const db::TicketService*>>> groups;
    for (const auto& line : lines) {
        const auto card = db.customerPackages().selectOne(db::Where("id = ?", {*line.customerPackageId}));
        // The base is noted before drawn lines are skipped, because the commission of a line is
        // written again even when its session is not taken again.
        if (card)
            bases[line.id] = packageRedemptionCommissionBase(*card);
        if (drawn.count(line.id))
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return g.first == *line.customerPackageId; });
        if (group == groups.end())
            group = groups.insert(groups.end(),
                                  std::make_pair(*line.customerPackageId, std::vector<const db::TicketService*>{}));
        group->second.push_back(&line);
    }

    // In a party the guests may use their own cards, so the expected owner is worked out per line
    // from the guests, the line's customer and the ticket's customer.
    const std::set<std::int64_t> guests = partyGuestCustomerIdsOf(db, ticket);
    std::vector<db::CustomerPackage> cards;
    for (const auto& [packageId, groupLines] : groups) {
        const auto card = db.customerPackages().selectOne(db::Where("id = ?", {packageId}));
        // The card is judged once per group and not per line, since one card may serve several
        // lines.
        if (!card || card->status != "active")
            checkoutStepRefuse(400, "package_invalid");
        for (const auto* line : groupLines)
            if (redemptionCardOwner(guests, line->customerId, customerId) != card->customerId)
                checkoutStepRefuse(400, "package_wrong_customer");
        if (card->expiresAt && card->expiresAt->storedSeconds() < at.now.storedSeconds())
            checkoutStepRefuse(400, "package_expired");
        for (const auto* line : groupLines) {
            const auto category = db.selectValue("SELECT category_id FROM services WHERE id = ?", {line->serviceId});
            const std::optional<std::int64_t> categoryId =
                category ? checkoutStepOptionalInt(*category) : std::nullopt;
            // One service the card does not cover refuses the whole checkout. A service that is
            // missing or has no category is passed on without one.
            if (!packageCoversCategory(card->categoryIds, card->serviceId, categoryId, line->serviceId))
                checkoutStepRefuse(400, "package_wrong_service");
        }
        // The lines of a group are counted together: three lines on a card with two sessions left
        // are refused as a whole, where a check line by line would let each of them pass.
        const auto count = static_cast<std::int64_t>(groupLines.size());
        // A value card pays by amount through drawValuePackage, so it cannot settle a line by
        // session.
        if (card->type == "value")
            checkoutStepRefuse(400, "package_invalid");
        if (card->type == "period")
            checkoutStepCheckPeriodCaps(db, *card, count, at.now);
        else if (card->remainingSessions.value_or(0) < count)
            checkoutStepRefuse(400, "package_insufficient");
        cards.push_back(*card);
    }

    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& card = cards[g];
        // A period package counts its visits against its caps; its sessions are not numbered.
        const bool period = card.type == "period";
        // The count runs down within the group so that each entry shows its own state: five
        // sessions and two lines give entries of -1 with 4 and -1 with 3 after them, and the card
        // is stored with 3.
        std::int64_t remaining = card.remainingSessions.value_or(0);
        for (const auto* line : groups[g].second) {
            auto entry = db::CustomerPackageTransactionsCompanion::insert(card.id, "redeem", at.now);
            entry.sessionsDelta = db::Value<std::int64_t>::null();
            entry.sessionsAfter = db::Value<std::int64_t>::null();
            if (!period) {
                --remaining;
                entry.sessionsDelta = std::int64_t{-1};
                entry.sessionsAfter = remaining;
            }
            // The link to the service line is what checkoutStepDrawnPackageLines reads the next
            // time to see that this session was taken.
            entry.ticketId = ticket.id;
            entry.ticketServiceId = line->id;
            entry.sessionId = at.sessionId;
            db.customerPackageTransactions().insert(entry);
        }
        auto change = checkoutStepPackageChange(at.now);
        // A period card has no sessions to lower, so its status is left alone and the update just
        // stamps the time and marks it for the cloud.
        if (!period) {
            change.remainingSessions = remaining;
            change.status = std::string(remaining > 0 ? "active" : "depleted");
        }
        db.customerPackages().update(versionRaised(change), db::Where("id = ?", {card.id}));
    }
    return bases;
}

// ---- the lines ----

namespace {

// A priced figure of a line; a list the pricing left short reads as 0.
Money checkoutStepAt(const std::vector<Money>& values, std::size_t i) {
    // A short list yields a zero instead of a read past its end.
    return i < values.size() ? values[i] : Money();
}

// The tax and discount share the quote priced for a line it holds, put into the line's write; returns
// the share the line is left with (what it held, for a line the quote does not price).
template <typename Write, typename Line>
std::optional<Money> writeQuotedPricing(Write& write, const Line& line,
                                         const std::map<std::int64_t, std::size_t>& quotedAt,
                                         const std::vector<Money>& taxes, const std::vector<Money>& shares) {
    // Positions come from the bucket the quote was priced from, so taxes and shares are read at
    // the same index as the line id.
    const auto i = quotedAt.find(line.id);
    // A line the quote does not price has no tax or share set in its write, so those columns keep
    // their values. Its held share is still returned, because the commission is figured on it.
    if (i == quotedAt.end())
        return line.discountShare;
    write.tax = checkoutStepAt(taxes, i->second);
    const Money share = checkoutStepAt(shares, i->second);
    write.discountShare = share;
    return share;
}

} // namespace

// Collects all writes first and sends them at the end. The lines' discounts must be settled before
// the staff shares, which read them from commissionDiscountOf; the redeemed bases must come from
// redeemPackageSessions on this ticket.
void writeCheckoutLines(db::AppDatabase& db, const CheckoutScope& at, const PricingBuckets& buckets,
                        const pricing::CheckoutQuote& quote, const db::StoreSetting& settings,
                        const std::map<std::int64_t, Money>& redeemedBases) {
    // Each line is written once with all the sale gives it (its tax and discount share, the discount its
    // commission is figured on, its commission and, for a service, that its work is done), so the sync
    // outbox holds one entry per line and not one per step. The lines are read after the package sessions
    // were drawn, which may have repriced them.
    const std::int64_t ticketId = at.ticketId;
    const bool onDiscounted = settings.commissionOnDiscounted;
    // These maps turn a line id into its place in the quote's lists. The line ids and the priced
    // figures must be in the same order, or one line would be given another's tax.
    std::map<std::int64_t, std::size_t> serviceAt, productAt;
    for (std::size_t i = 0; i < buckets.serviceLineIds.size(); ++i)
        serviceAt.emplace(buckets.serviceLineIds[i], i);
    for (std::size_t i = 0; i < buckets.productLineIds.size(); ++i)
        productAt.emplace(buckets.productLineIds[i], i);

    const auto lines = db.ticketServices().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id");
    std::vector<std::pair<std::int64_t, db::TicketServicesCompanion>> serviceWrites;
    serviceWrites.reserve(lines.size());
    std::map<std::int64_t, std::optional<Money>> commissionDiscountOf;
    for (const auto& line : lines) {
        db::TicketServicesCompanion write;
        const std::optional<Money> share =
            writeQuotedPricing(write, line, serviceAt, quote.serviceLineTaxes, quote.serviceDiscountShares);
        // The commission's discount is the line's share of the sale's discount, when the store pays on it.
        const std::optional<Money> commissionDiscount = pricing::serviceCommissionDiscount(onDiscounted, share);
        write.commissionDiscount = db::Value<Money>(commissionDiscount);
        commissionDiscountOf[line.id] = commissionDiscount;
        // A line finished earlier keeps its own completion time; just the lines still open take
        // the time of the checkout.
        if (line.status != "completed") {
            write.status = std::string("completed");
            write.completedAt = at.now;
            write.syncedToCloud = false;
        }
        serviceWrites.emplace_back(line.id, std::move(write));
    }

    const QString mode = QString::fromStdString(settings.commissionMode);
    // The sale's lines, their staff and the services and staff they name are read in one query each,
    // not once per line.
    std::map<std::int64_t, std::vector<db::StaffAssignment>> assignmentsOf;
    std::vector<std::int64_t> serviceIds, staffIds;
    for (const auto& line : lines)
        serviceIds.push_back(line.serviceId);
    // Put in id order here (each line's staff are snapshotted in that order), leaving SQLite free to
    // find them through the lines' index. The lines are all of the ticket's: the condition names the
    // ticket rather than a list of their ids, which SQLite would first copy into an index of its own.
    auto assignments =
        lines.empty() ? std::vector<db::StaffAssignment>{}
                      : db.staffAssignments().select(db::Where(
                            "ticket_service_id IN (SELECT id FROM ticket_services WHERE ticket_id = ?)", {ticketId}));
    std::sort(assignments.begin(), assignments.end(),
              [](const db::StaffAssignment& a, const db::StaffAssignment& b) { return a.id < b.id; });
    // The staff id is taken before the assignment is moved into its line's list. As the
    // assignments are already sorted, each list comes out in id order.
    for (auto& assignment : assignments) {
        staffIds.push_back(assignment.staffId);
        assignmentsOf[assignment.ticketServiceId].push_back(std::move(assignment));
    }
    std::map<std::int64_t, db::Service> services;
    // The guard skips the lookup when there are no ids to ask for; the staff lookup below does the
    // same.
    if (!serviceIds.empty())
        for (auto& service : db.services().select(inIds("id", serviceIds)))
            services.emplace(service.id, std::move(service));
    std::map<std::int64_t, db::StaffData> staffById;
    if (!staffIds.empty())
        for (auto& member : db.staff().select(inIds("id", staffIds)))
            staffById.emplace(member.id, std::move(member));
    std::vector<std::pair<std::int64_t, db::StaffAssignmentsCompanion>> snapshots;
    snapshots.reserve(assignments.size());
    for (const auto& line : lines) {
        const auto serviceAtId = services.find(line.serviceId);
        // A service that cannot be found gives a null pointer, not a refusal: its commission type
        // and flat sum are then none and its rate 0.
        const db::Service* service = serviceAtId == services.end() ? nullptr : &serviceAtId->second;
        // The base stays none for a line not paid by a package session. Its commission is then
        // figured with no redemption base, from the line's price and discount among the other
        // inputs.
        std::optional<Money> base;
        if (auto it = redeemedBases.find(line.id); it != redeemedBases.end())
            base = it->second;
        const auto assigned = assignmentsOf.find(line.id);
        // A line without staff has no snapshot to write.
        if (assigned == assignmentsOf.end())
            continue;
        for (const auto& assignment : assigned->second) {
            const auto staffAt = staffById.find(assignment.staffId);
            const db::StaffData* staff = staffAt == staffById.end() ? nullptr : &staffAt->second;
            std::optional<QString> serviceType;
            if (service)
                serviceType = QString::fromStdString(service->commissionType);
            std::optional<QString> staffType;
            if (staff)
                staffType = QString::fromStdString(staff->commissionType);
            // Both the service's and the staff member's terms are handed over, and the store's
            // mode decides between them. The result is stored on the assignment, so later changes
            // to either do not alter this sale.
            const auto resolved = utils::resolveLineCommission(
                mode, service ? service->commissionFlat : std::nullopt, serviceType,
                staff ? staff->commissionFlat : std::nullopt, staffType, service ? service->defaultCommissionRate : 0.0,
                staff ? staff->defaultCommissionRate : 0.0);
            const std::string type = resolved.type.toStdString();
            const bool flat = type == "flat";
            db::StaffAssignmentsCompanion snapshot;
            snapshot.commissionRate = resolved.rate;
            snapshot.commissionType = type;
            // The flat sum is converted just for the flat type. For other types the calculation
            // gets zero and the column null, so a leftover sum cannot look as if it had been paid.
            const Money flatAmount = flat ? Money::fromDollarsChecked(resolved.flat) : Money();
            snapshot.commissionFlat = flat ? db::Value<Money>(flatAmount) : db::Value<Money>::null();
            snapshot.commissionBase = db::Value<Money>(base);
            // The ratio is this assignment's part of the line, so each of several staff on one
            // service gets an amount of their own.
            const auto earned = pricing::earnedServiceCommission(base, type, commissionDiscountOf[line.id].value_or(Money()),
                                                                 flatAmount, line.price, resolved.rate, assignment.ratio);
            snapshot.commissionAmount = db::Value<Money>(earned);
            // The three reversal columns are cleared because this commission is newly earned. Left
            // in place, an earlier reversal would still mark it as taken back.
            snapshot.commissionReversedAt = db::Value<db::DateTime>::null();
            snapshot.commissionReversedSessionId = db::Value<std::int64_t>::null();
            snapshot.commissionReversedAmount = db::Value<Money>::null();
            snapshots.emplace_back(assignment.id, std::move(snapshot));
        }
    }

    std::vector<std::pair<std::int64_t, db::TicketProductsCompanion>> productWrites;
    for (const auto& line : db.ticketProducts().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id")) {
        db::TicketProductsCompanion write;
        const std::optional<Money> share =
            writeQuotedPricing(write, line, productAt, quote.productLineTaxes, quote.productDiscountShares);
        // Without a seller the commission columns are not set in the write, while the line's tax
        // and discount share still are.
        if (line.sellerStaffId) {
            // The share is passed on along with the store's choice, so it is this call that
            // decides if the discount lowers the commission. Services settle that earlier, through
            // serviceCommissionDiscount.
            const auto snap = pricing::productCommissionSnapshot(
                onDiscounted, settings.productCommissionType, Money::fromDollarsChecked(settings.productCommissionFlat),
                settings.productCommissionRate, line.price, line.quantity, share);
            write.commissionType = snap.commissionType;
            // The column a type does not use keeps what it held.
            write.commissionRate = db::Value<double>(snap.commissionRate ? snap.commissionRate : line.commissionRate);
            write.commissionFlat = db::Value<Money>(snap.commissionFlat ? snap.commissionFlat : line.commissionFlat);
            write.commissionDiscount = db::Value<Money>(snap.commissionDiscount);
            write.commissionAmount = snap.commissionAmount;
            write.commissionReversedAt = db::Value<db::DateTime>::null();
            write.commissionReversedSessionId = db::Value<std::int64_t>::null();
            write.commissionReversedAmount = db::Value<Money>::null();
        }
        productWrites.emplace_back(line.id, std::move(write));
    }

    // Written in the order the sync has always seen them: service lines, product lines, then staff shares.
    db.ticketServices().updateEach(serviceWrites);
    db.ticketProducts().updateEach(productWrites);
    db.staffAssignments().updateEach(snapshots);
}

void writePackageLineTaxes(db::AppDatabase& db, const PricingBuckets& buckets, const pricing::CheckoutQuote& quote) {
    for (std::size_t i = 0; i < buckets.taxablePackageLineIds.size(); ++i) {
        db::TicketPackagesCompanion line;
        line.tax = checkoutStepAt(quote.packageLineTaxes, i);
        db.ticketPackages().update(line, db::Where("id = ?", {buckets.taxablePackageLineIds[i]}));
    }
    // The certificates follow the packages among the taxable prepaid lines.
    const std::size_t offset = buckets.taxablePackageLineIds.size();
    for (std::size_t i = 0; i < buckets.voucherLineIds.size(); ++i) {
        db::TicketVouchersCompanion line;
        line.tax = checkoutStepAt(quote.packageLineTaxes, offset + i);
        db.ticketVouchers().update(line, db::Where("id = ?", {buckets.voucherLineIds[i]}));
    }
}

// ---- the ticket and the customer ----

void writeCompletedTicket(db::AppDatabase& db, std::int64_t ticketId, const db::TicketsCompanion& values) {
    // Columns the values leave unset stay as they are, among them the points figures, which
    // bookCheckoutPoints writes on its own.
    db.tickets().update(values, db::Where("id = ?", {ticketId}));
}

void writeCheckoutTipSplit(db::AppDatabase& db, const CheckoutScope& at, const db::Ticket& ticket, Money tipAmount,
                           const std::optional<std::vector<CheckoutTipShare>>& shares) {
    // No list and an empty list differ: none leaves the split to the rules, while an empty one
    // still counts as a choice the cashier made.
    std::optional<std::vector<pricing::ManualTipShare>> manual;
    if (shares) {
        manual.emplace();
        for (const auto& share : *shares)
            manual->push_back({share.staffId, share.cents});
    }
    // The sellers are gathered in line order, including lines without one, to find who takes a tip
    // that no service line can claim.
    std::vector<std::optional<std::int64_t>> packageSellers, productSellers;
    for (const auto& line : db.ticketPackages().select(db::Where("ticket_id = ?", {at.ticketId}), "ORDER BY id"))
        packageSellers.push_back(line.sellerStaffId);
    for (const auto& line : db.ticketProducts().select(db::Where("ticket_id = ?", {at.ticketId}), "ORDER BY id"))
        productSellers.push_back(line.sellerStaffId);
    const auto fallback = pricing::tipFallbackStaffId(packageSellers, productSellers, ticket.checkoutStaffId);
    const auto split = pricing::checkoutTipSplit(tipAmount, manual, tipWeightLinesOf(db, at.ticketId), fallback,
                                                 ticket.checkoutStaffId);
    // The split is either a refusal or a result, so the refusal has to be ruled out before the
    // result is taken from it.
    if (const auto* refusal = pricing::refusalOf(split))
        checkoutStepRefuse(refusal->status, refusal->error);
    const auto& tip = std::get<pricing::CheckoutTipSplit>(split);
    // A split without allocations writes nothing, and tip rows the ticket may already have are not
    // touched.
    if (!tip.allocations.empty())
        writeTipAllocations(db, tip.allocations, at.now.msSinceEpoch(), at.sessionId, std::string(tip.source),
                            at.ticketId);
}

void completeTicketAppointment(db::AppDatabase& db, const db::Ticket& ticket) {
    // Several tickets may share one appointment, and it stays open while one of them is waiting or
    // in service. This ticket's row must be completed before the call, or it would count itself
    // and hold its own appointment open.
    if (!ticket.appointmentId ||
        checkoutStepCount(db, "SELECT COUNT(*) FROM tickets WHERE appointment_id = ? AND status IN ('waiting', "
                              "'in_service')",
                          {*ticket.appointmentId}))
        return;
    db::AppointmentsCompanion completed;
    // The change applies just to an appointment still checked in, so one that was cancelled or
    // already completed is left alone.
    completed.status = std::string("completed");
    completed.syncedToCloud = false;
    // The visit keeps the room or station it used, for its sheet and the resource report; a finished
    // appointment holds nothing against new bookings, which count scheduled and checked-in ones only.
    db.appointments().update(versionRaised(completed), db::Where("id = ? AND status = 'checked_in'", {*ticket.appointmentId}));
}

// Counts a visit for the ticket's customers and the party guests, and books the spend to a single
// spender. The two are separate: a sale with no spender or a zero base still counts its visits.
void countCheckoutVisits(db::AppDatabase& db, const CheckoutScope& at, std::optional<std::int64_t> spender,
                         Money spendBase) {
    db::CustomersCompanion visited;
    visited.lastVisitAt = at.now;
    visited.updatedAt = at.now;
    visited.syncedToCloud = false;
    // The count is raised inside the SQL statement from the stored value, so no earlier read is
    // needed.
    const auto visit = withExpressions(visited).plus("visit_count", "visit_count + 1");
    for (const auto& row : db.ticketCustomers().select(
             db::Where("ticket_id = ? AND customer_id IS NOT NULL", {at.ticketId}), "ORDER BY id"))
        db.customers().update(visit, db::Where("id = ?", {*row.customerId}));
    // Party guests come from their own lookup, beside the customers listed on the ticket, and get
    // the same visit change.
    for (const auto guest : partyGuestVisitorIds(db, at.ticketId))
        db.customers().update(visit, db::Where("id = ?", {guest}));
    if (!spender || spendBase.isZero())
        return;
    db::CustomersCompanion spent;
    // The new total is the stored spend plus this base: 240.00 and a sale of 60.00 give 300.00.
    spent.totalSpend =
        db::moneyOrZero(db.selectValue("SELECT total_spend FROM customers WHERE id = ?", {*spender})) + spendBase;
    spent.updatedAt = at.now;
    spent.syncedToCloud = false;
    db.customers().update(spent, db::Where("id = ?", {*spender}));
}

// An unknown customer and a null balance both give 0, so redeeming points against either is
// refused as insufficient.
std::int64_t customerPointsBalance(db::AppDatabase& db, std::int64_t customerId) {
    return checkoutStepCount(db, "SELECT points_balance FROM customers WHERE id = ?", {customerId});
}

void bookCheckoutPoints(db::AppDatabase& db, const CheckoutScope& at, std::int64_t customerId, std::int64_t balance,
                        const CheckoutPoints& points) {
    db::CustomersCompanion change;
    // The balance comes from the caller and is not read again, so it must be the current one,
    // already tested by checkoutPointsRefusal. With 120 points, 30 earned and 100 redeemed, 50 are
    // stored.
    change.pointsBalance = balance + points.earned - points.redeemed;
    change.syncedToCloud = false;
    db.customers().update(versionRaised(change), db::Where("id = ?", {customerId}));
    // Both kinds are logged with a positive count, and the type tells which way the points went.
    // Summing the ledger without looking at the type would add redeemed points instead of taking
    // them off.
    const auto ledger = [&](const char* type, std::int64_t count) {
        auto row = db::LoyaltyTransactionsCompanion::insert(customerId, type, count, at.now);
        row.ticketId = at.ticketId;
        db.loyaltyTransactions().insert(row);
    };
    // The redemption is logged before the points earned, and a count of zero leaves no row.
    if (points.redeemed > 0)
        ledger("redeem", points.redeemed);
    if (points.earned > 0)
        ledger("earn", points.earned);
    db::TicketsCompanion figures;
    // Zero is stored as null in all three figures, so a ticket without points looks the same as
    // one on which points were not used.
    figures.pointsEarned = points.earned >= 1 ? db::Value<std::int64_t>(points.earned) : db::Value<std::int64_t>::null();
    figures.pointsRedeemed =
        points.redeemed >= 1 ? db::Value<std::int64_t>(points.redeemed) : db::Value<std::int64_t>::null();
    figures.pointsValue = points.value.isPositive() ? db::Value<Money>(points.value) : db::Value<Money>::null();
    db.tickets().update(figures, db::Where("id = ?", {at.ticketId}));
}

} // namespace glimmerpad::network
