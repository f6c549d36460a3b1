/*
 * Gives the demonstration customers loyalty points, gift cards, prepaid packages and store credit,
 * writing ledger rows together with the balances they lead to. Loyalty and gift cards draw on
 * completed tickets created since the start of a gap, so those tickets, their payments and their
 * customer links must be stored first. A gift card redemption can also rewrite a ticket's cash
 * payment and the cash figures of its closed session. Random choices come from the generator
 * passed in, so adding, removing or reordering a draw changes the ones that follow.
 */
#include "core/database/demo/demo_random.h"
#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"

#include "core/database/ops/package_definitions.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/customer_package_transactions_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/gift_card_transactions_table.h"
#include "core/database/tables/gift_cards_table.h"
#include "core/database/tables/loyalty_transactions_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/store_credit_transactions_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/tickets_table.h"

#include <cmath>
#include <map>

namespace glimmerpad::db {

using namespace demo;

namespace {

// A ticket created exactly at gapStart belongs to the gap. The id order gives the random picks a
// fixed list to choose from.
std::vector<Ticket> demoGapTickets(AppDatabase& db, const QDateTime& gapStart) {
    return db.tickets().select(Where("status = ? AND created_at >= ?", {std::string("completed"), sqlTime(gapStart)}),
                               "ORDER BY id");
}

// A card spent on a ticket pays part of its bill: the ticket's cash payment that covers the amount
// gives that much to a gift card payment of the same instant and session, and a closed session's
// drawer expected (and counted) that much less cash. A ticket without such a payment keeps its
// payments, and the redemption names no ticket.
bool payPartWithDemoGiftCard(AppDatabase& db, std::int64_t ticketId, Money amount) {
    // The lowest id wins when several cash payments are large enough. With $40 in cash and $25 on
    // the card, the cash payment becomes $15 and a $25 gift card payment joins it, so the ticket
    // is still paid $40. Equal amounts leave a cash payment of zero.
    const auto cash = db.payments().selectOne(
        Where("ticket_id = ? AND method = 'cash' AND amount >= ?", {ticketId, toSqlValue(amount)}), "ORDER BY id LIMIT 1");
    if (!cash || !amount.isPositive())
        return false;
    PaymentsCompanion less;
    less.amount = cash->amount - amount;
    db.payments().update(less, Where("id = ?", {cash->id}));
    auto card = PaymentsCompanion::insert(ticketId, "gift_card", amount, cash->paidAt);
    card.sessionId = cash->sessionId;
    db.payments().insert(card);
    // Both figures drop by the same amount, which keeps the drawer's difference: $200 expected and
    // $198 counted become $175 and $173 for a $25 card, still $2 short. A session that is not
    // closed, or has no expected cash, is left alone.
    if (cash->sessionId)
        db.execute("UPDATE business_sessions SET expected_cash = expected_cash - ?, counted_cash = counted_cash - ? "
                   "WHERE id = ? AND status = 'closed' AND expected_cash IS NOT NULL",
                   {toSqlValue(amount), toSqlValue(amount), *cash->sessionId});
    return true;
}

// One move on a gift card at an instant: a top-up, an adjustment or (with a balance) a redemption on
// one of the tickets. Returns the new balance.
double insertDemoGiftCardMove(AppDatabase& db, DemoRandom& random, const GiftCard& card, const QDateTime& at,
                              const std::vector<Ticket>& tickets, double balance) {
    // With money on the card, both 2 and 3 lead to the redemption below. On an empty card the draw
    // is limited to 0 and 1, so only a top-up or an adjustment can follow.
    const int kind = random.nextInt(balance > 0 ? 4 : 2);
    // The amount carries its sign, negative for money leaving the card, and after is the balance
    // once the move is done. Nothing is inserted until the caller has filled in the optional
    // columns.
    auto write = [&](const std::string& type, double amount, double after) {
        return GiftCardTransactionsCompanion::insert(card.id, type, Money::fromDollarsChecked(amount),
                                                     Money::fromDollarsChecked(after), stored(at));
    };
    if (kind == 0) {
        // A top-up is $25, $50, $75 or $100.
        const double amount = 25.0 * random.uniform(1, 4);
        const double after = round2(balance + amount);
        db.giftCardTransactions().insert(write("topup", amount, after));
        return after;
    }
    if (kind == 1) {
        const int sign = random.nextBool() ? 1 : -1;
        // Adjusts by $5, $10 or $15 either way. A balance of $5 with a delta of -15 is cut to -5
        // and ends at zero. On an empty card a negative draw becomes a move of zero, which is
        // still recorded.
        double delta = sign * 5.0 * random.uniform(1, 3);
        if (balance + delta < 0)
            delta = 0.0 - balance; // never below zero
        const double after = round2(balance + delta);
        auto row = write("adjust", delta, after);
        row.reason = std::string("Demo adjustment");
        db.giftCardTransactions().insert(row);
        return after;
    }
    // Redeems $10 to $30 in steps of $5, but no more than the card holds: a draw of $25 against
    // $20 takes $20 and leaves zero.
    const double redeemed = std::min(10.0 + 5.0 * random.nextInt(5), balance);
    const double after = round2(balance - redeemed);
    auto row = write("redeem", -redeemed, after);
    if (!tickets.empty()) {
        const Ticket& ticket = random.pick(tickets);
        // The balance falls by the redeemed amount whether or not the ticket has a cash payment to
        // give up. Only the link to the ticket depends on it.
        if (payPartWithDemoGiftCard(db, ticket.id, Money::fromDollarsChecked(redeemed)))
            row.ticketId = ticket.id;
    }
    db.giftCardTransactions().insert(row);
    return after;
}

// The tickets that existed at an instant: a card is redeemed only on a ticket already written.
std::vector<Ticket> demoTicketsBy(const std::vector<Ticket>& tickets, const QDateTime& at) {
    // A ticket created at the very instant of the move counts as existing.
    std::vector<Ticket> before;
    for (const auto& ticket : tickets)
        if (!(localTime(ticket.createdAt) > at))
            before.push_back(ticket);
    return before;
}

// The ledger inserts do not touch the card row, so this must run after the last move, with that
// move's balance and instant.
void setDemoGiftCardBalance(AppDatabase& db, std::int64_t cardId, double balance, const QDateTime& at) {
    GiftCardsCompanion change;
    change.balance = Money::fromDollarsChecked(balance);
    change.updatedAt = stored(at);
    db.giftCards().update(change, Where("id = ?", {cardId}));
}

// A card of an earlier run whose ledger ends before this gap gets one to three moves inside it.
void topUpDemoGiftCard(AppDatabase& db, DemoRandom& random, const GiftCard& card, const QDateTime& now,
                       const QDateTime& gapStart, const std::vector<Ticket>& tickets) {
    if (!card.active)
        return;
    // The id breaks ties between moves of the same instant, where the later insert holds the
    // current balance.
    const auto newest = db.giftCardTransactions().selectOne(Where("gift_card_id = ?", {card.id}),
                                                            "ORDER BY created_at DESC, id DESC LIMIT 1");
    // A card with no ledger, or with a move at or after gapStart, is skipped. A second run over
    // the same gap therefore adds nothing to a card that was already topped up.
    if (!newest || !(localTime(newest->createdAt) < gapStart))
        return;
    // Whole minutes only: a gap shorter than one minute gives zero and leaves the card as it is,
    // since the draw below needs a positive range.
    const qint64 minutes = gapStart.secsTo(now) / 60;
    if (minutes <= 0)
        return;
    const int moves = random.uniform(1, 3);
    std::vector<QDateTime> instants;
    // Each instant lies between one minute after gapStart and the last whole minute up to now. A
    // gap of 90 minutes gives offsets 1 to 90, so no move is in the future.
    for (int i = 0; i < moves; ++i)
        instants.push_back(
            gapStart.addSecs(60 * (1 + random.nextInt(static_cast<int>(std::min<qint64>(minutes, INT32_MAX))))));
    // Each move starts from the balance the one before it left, so the instants must be in time
    // order before any is written.
    std::sort(instants.begin(), instants.end());
    // Continues from the ledger's last balance, not from the figure on the card row.
    double balance = newest->balanceAfter.dollars();
    for (const auto& at : instants)
        balance = insertDemoGiftCardMove(db, random, card, at, demoTicketsBy(tickets, at), balance);
    setDemoGiftCardBalance(db, card.id, balance, instants.back());
}

} // namespace

// Adds to the ledger and balances already there without looking for earlier rows, so each call
// should cover a gap that has not been handled before.
void seedDemoLoyaltyIfEmpty(AppDatabase& db, DemoRandom& random, const QDateTime& gapStart) {
    const auto customers = db.customers().selectAll("ORDER BY id");
    if (customers.empty())
        return;
    // ticketsOf keeps pointers to the tickets in this map, so it must outlive that index and lose
    // no entries while the index is in use.
    std::map<std::int64_t, Ticket> inGap;
    for (auto& ticket : demoGapTickets(db, gapStart))
        inGap.emplace(ticket.id, std::move(ticket));
    std::map<std::int64_t, std::vector<const Ticket*>> ticketsOf;
    for (const auto& link : db.ticketCustomers().selectAll("ORDER BY id")) {
        // Links without a customer, and links to tickets outside the gap, earn nothing.
        const auto ticket = inGap.find(link.ticketId);
        if (link.customerId && ticket != inGap.end())
            ticketsOf[*link.customerId].push_back(&ticket->second);
    }

    db.transaction([&] {
        for (const auto& customer : customers) {
            // A customer without tickets gets an empty list here and is skipped before the 40
            // percent draw is made.
            const auto& list = ticketsOf[customer.id];
            if (list.empty() || !random.chance(0.4))
                continue;
            const int earns = random.uniform(1, 3);
            std::int64_t earned = 0;
            for (int i = 0; i < earns; ++i) {
                // The same ticket may be picked more than once and then earns again.
                const Ticket& ticket = *random.pick(list);
                // One point for each ten dollars, rounded, and at least one: $47 earns 5 points
                // and $3 earns 1.
                const auto points = std::max<std::int64_t>(1, std::llround(ticket.total.dollars() / 10.0));
                auto row = LoyaltyTransactionsCompanion::insert(customer.id, "earn", points, ticket.createdAt);
                row.ticketId = ticket.id;
                db.loyaltyTransactions().insert(row);
                earned += points;
            }
            // Points are stored as positive numbers for both types, so the type tells whether they
            // were gained or spent. With 15 points earned, even the smallest draw of 50 is cut to
            // 15 and the balance does not change.
            std::int64_t redeemed = 0;
            if (random.chance(0.2)) {
                const Ticket& ticket = *random.pick(list);
                // A customer redeems no more than the points the visits earned.
                redeemed = std::min<std::int64_t>(random.uniform(50, 200), earned);
                auto row = LoyaltyTransactionsCompanion::insert(customer.id, "redeem", redeemed, ticket.createdAt);
                row.ticketId = ticket.id;
                db.loyaltyTransactions().insert(row);
            }
            // The balance is what the ledger leaves.
            db.execute("UPDATE customers SET points_balance = points_balance + ? WHERE id = ?",
                       {earned - redeemed, customer.id});
        }
    });
}

void seedDemoGiftCardTransactionsIfEmpty(AppDatabase& db, const QDateTime& nowIn, DemoRandom& random,
                                         const QDateTime& gapStartIn) {
    const QDateTime now = localTime(nowIn);
    const QDateTime gapStart = localTime(gapStartIn);
    const QDateTime today = midnightOf(now);
    const auto tickets = demoGapTickets(db, gapStart);
    auto cards = db.giftCards().selectAll("ORDER BY id");
    // Decided before any card is inserted, because the list is reloaded afterwards. New cards get
    // a ledger from their issue onwards, while existing ones only get moves inside the gap.
    const bool created = cards.empty();
    if (created) {
        const int count = random.uniform(3, 5);
        // Codes are drawn again until one is new to this set. The table was empty, so uniqueness
        // within the run is enough.
        std::set<std::string> codes;
        for (int i = 0; i < count; ++i) {
            const QDateTime date = utils::addCalendarDays(today, -random.uniform(1, 60));
            std::string code;
            do
                code = "GC-" + std::to_string(random.uniform(1000, 9999));
            while (!codes.insert(code).second);
            auto row = GiftCardsCompanion::insert(code);
            // Stays zero until the ledger below is written and its final balance is copied to the
            // card.
            row.balance = Money();
            row.active = true;
            row.createdAt = stored(date);
            row.updatedAt = stored(date);
            db.giftCards().insert(row);
        }
        // Reads the cards back for their ids, which the ledger rows need.
        cards = db.giftCards().selectAll("ORDER BY id");
    }

    for (const auto& card : cards) {
        if (!created) {
            topUpDemoGiftCard(db, random, card, now, gapStart, tickets);
            continue;
        }
        QDateTime cursor = localTime(card.createdAt);
        // Cards are issued with $25 to $200, in steps of $25.
        const double issued = 25.0 * random.uniform(1, 8);
        double balance = round2(0 + issued);
        db.giftCardTransactions().insert(
            GiftCardTransactionsCompanion::insert(card.id, "issue", Money::fromDollarsChecked(issued),
                                                  Money::fromDollarsChecked(balance), stored(cursor)));
        const int moves = random.uniform(1, 3);
        for (int i = 0; i < moves; ++i) {
            const QDateTime next = cursor.addSecs(86400LL * random.uniform(1, 10));
            // Moves are one to ten days apart but never later than now. Once the cursor reaches
            // now, the remaining moves share that instant and only their ids keep them in order. A
            // move before gapStart finds no tickets, so its redemption names none.
            cursor = next < now ? next : now;
            balance = insertDemoGiftCardMove(db, random, card, cursor, demoTicketsBy(tickets, cursor), balance);
        }
        setDemoGiftCardBalance(db, card.id, balance, cursor);
    }
}

void seedDemoCustomerPackagesIfEmpty(AppDatabase& db, const QDateTime& nowIn, DemoRandom& random) {
    if (db.customerPackages().countWhere(Where::all()) > 0)
        return;
    const QDateTime now = localTime(nowIn);
    const auto definitions = packageDefinitions(db, PackageDefinitionKind::package).orderBy("id").get();
    const auto customers = db.customers().selectAll("ORDER BY id");
    auto firstOfType = [&](const char* type) -> const ServicePackage* {
        for (const auto& definition : definitions)
            if (definition.type == type)
                return &definition;
        return nullptr;
    };
    const ServicePackage* sessions = firstOfType("sessions");
    const ServicePackage* value = firstOfType("value");
    const ServicePackage* period = firstOfType("period");
    // The seeds need a definition of each type and use the first six shuffled customers, one per
    // card. If anything is missing, no card is written at all.
    if (!sessions || !value || !period || customers.size() < 6)
        return;
    const auto owners = random.shuffled(customers);

    // An empty optional leaves its column unset, which differs from zero. The void entry, for
    // example, records the sessions left but no change.
    struct FollowUp {
        const char* type;
        std::optional<std::int64_t> sessionsDelta;
        std::optional<std::int64_t> sessionsAfter;
        std::optional<double> valueDelta;
        std::optional<double> valueAfter;
        std::optional<double> refundAmount;
        int hoursAgo;
    };
    // The remaining figures are written to the card and the follow-up to its ledger, so the two
    // must be kept in step by hand.
    struct CardSeed {
        const ServicePackage* definition;
        const char* status;
        std::optional<std::int64_t> remainingSessions;
        std::optional<double> remainingValue;
        std::optional<int> expiredHoursAgo;
        std::optional<FollowUp> followUp;
    };
    // The figures are fixed, not computed from the definitions. Using 4 sessions and leaving 6
    // fits a package of 10, so a first sessions definition of another size would no longer match
    // its purchase entry. The last card expired 120 hours ago, yet its status is still active.
    const CardSeed seeds[] = {
        {sessions, "active", 6, {}, {}, FollowUp{"redeem", -4, 6, {}, {}, {}, 72}},
        {value, "active", {}, 45.5, {}, FollowUp{"redeem", {}, {}, -154.5, 45.5, {}, 48}},
        {sessions, "depleted", 0, {}, {}, FollowUp{"redeem", -10, 0, {}, {}, {}, 120}},
        {value, "refunded", {}, 0.0, {}, FollowUp{"refund", {}, {}, -180.0, 0.0, 180.0, 24}},
        {sessions, "void", 10, {}, {}, FollowUp{"void", {}, 10, {}, {}, {}, 12}},
        {period, "active", {}, {}, 120, {}},
    };

    db.transaction([&] {
        for (std::size_t i = 0; i < std::size(seeds); ++i) {
            const CardSeed& seed = seeds[i];
            const ServicePackage& definition = *seed.definition;
            // At least ten days ago, while the oldest follow-up and the expiry lie 120 hours back,
            // so both come after the purchase.
            const QDateTime purchased = now.addSecs(-86400LL * random.uniform(10, 49));
            auto card = CustomerPackagesCompanion::insert(owners[i].id, definition.id, definition.name, definition.type,
                                                          definition.price, stored(purchased));
            // The card carries its own copy of the package's terms beside the definition's id.
            card.serviceId = definition.serviceId;
            card.categoryIds = definition.categoryIds;
            card.allowProducts = definition.allowProducts;
            card.totalSessions = definition.totalSessions;
            card.dailyLimit = definition.dailyLimit;
            card.weeklyLimit = definition.weeklyLimit;
            card.faceValue = definition.faceValue;
            if (seed.remainingSessions)
                card.remainingSessions = *seed.remainingSessions;
            if (seed.remainingValue)
                card.remainingValue = Money::fromDollarsChecked(*seed.remainingValue);
            if (seed.expiredHoursAgo)
                card.expiresAt = stored(now.addSecs(-3600LL * *seed.expiredHoursAgo));
            card.status = std::string(seed.status);
            card.updatedAt = stored(now);
            const std::int64_t cardId = db.customerPackages().insert(card);

            auto purchase = CustomerPackageTransactionsCompanion::insert(cardId, "purchase", stored(purchased));
            // The opening entry takes its figures from the definition, so it shows the full
            // package before the follow-up reduces it.
            if (definition.totalSessions) {
                purchase.sessionsDelta = *definition.totalSessions;
                purchase.sessionsAfter = *definition.totalSessions;
            }
            if (definition.faceValue) {
                purchase.valueDelta = *definition.faceValue;
                purchase.valueAfter = *definition.faceValue;
            }
            db.customerPackageTransactions().insert(purchase);

            if (!seed.followUp)
                continue;
            const FollowUp& f = *seed.followUp;
            auto row =
                CustomerPackageTransactionsCompanion::insert(cardId, f.type, stored(now.addSecs(-3600LL * f.hoursAgo)));
            if (f.sessionsDelta)
                row.sessionsDelta = *f.sessionsDelta;
            if (f.sessionsAfter)
                row.sessionsAfter = *f.sessionsAfter;
            if (f.valueDelta)
                row.valueDelta = Money::fromDollarsChecked(*f.valueDelta);
            if (f.valueAfter)
                row.valueAfter = Money::fromDollarsChecked(*f.valueAfter);
            if (f.refundAmount)
                row.refundAmount = Money::fromDollarsChecked(*f.refundAmount);
            db.customerPackageTransactions().insert(row);
        }
    });
}

namespace {

// One hand-set change of a customer's store credit, days before now.
struct DemoCreditMove {
    int daysAgo;
    // Signed: -1250 takes $12.50 away.
    std::int64_t cents;
    const char* reason;
};

struct DemoCreditHistory {
    const char* customer;
    // Listed oldest first, because the running balance follows this order and not the dates.
    std::vector<DemoCreditMove> moves;
};

// Starting from no credit, the first customer goes through $50.00 and $37.50 to $52.50, and the
// second from $25.00 to $15.00.
std::vector<DemoCreditHistory> demoCreditHistories() {
    return {{"Keira Lindgren",
             {{20, 5000, "Goodwill \u2014 waited 30 minutes past her booking"}, {12, -1250, "Corrected a double entry"},
              {3, 1500, "Referral reward"}}},
            {"Violet Ambrose", {{9, 2500, "Birthday credit"}, {2, -1000, "Price match on a returned serum"}}}};
}

} // namespace

void seedDemoStoreCreditIfEmpty(AppDatabase& db, const QDateTime& now) {
    // A single existing row, whoever it belongs to, stops the whole seed.
    if (!db.storeCreditTransactions().selectAll("LIMIT 1").empty())
        return;
    // The staff member with the lowest id is recorded for every change. Without staff the rows are
    // written with that column unset.
    const auto staff = db.staff().selectAll("ORDER BY id LIMIT 1");
    db.transaction([&] {
        for (const DemoCreditHistory& history : demoCreditHistories()) {
            // A customer who is not in the store is passed over, and of several with the same name
            // the lowest id is used.
            const auto found = db.customers().select(Where("name = ?", {std::string(history.customer)}), "ORDER BY id LIMIT 1");
            if (found.empty())
                continue;
            const Customer& customer = found.front();
            // Builds on the credit the customer already has, so each row's balance and the final
            // figure include it.
            Money balance = customer.storeCredit;
            for (const DemoCreditMove& move : history.moves) {
                const Money amount = Money::fromCents(move.cents);
                balance = balance + amount;
                // The extra hour back puts the change one hour before now's time of day on its
                // date.
                auto row = StoreCreditTransactionsCompanion::insert(customer.id, "adjust", amount, balance,
                                                                    stored(now.addDays(-move.daysAgo).addSecs(-3600)));
                row.reason = std::string(move.reason);
                if (!staff.empty())
                    row.staffId = staff.front().id;
                db.storeCreditTransactions().insert(row);
            }
            CustomersCompanion change;
            change.storeCredit = balance;
            db.customers().update(change, Where("id = ?", {customer.id}));
        }
    });
}

} // namespace glimmerpad::db
