// The store credit routes of MembershipHandler: a staff member's adjustment of a balance, and the
// last rows of its ledger.

#include "core/customers/customer_records.h"
#include "core/customers/membership_handler.h"
#include "core/database/app_database.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/store_credit_transactions_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/request_values.h"

#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

constexpr int kStoreCreditHistoryRows = 50;

// The balance asked for: present, a finite number, not negative and within the money range.
Money storeCreditTarget(const JsonBody& body) {
    const Money target = body.money("targetBalance", "invalid_target_balance");
    if (target.isNegative())
        body.refuse("targetBalance", "invalid_target_balance");
    return target;
}

} // namespace

// Accepts either an absolute targetBalance or a relative amount. The permission check comes before
// the path and body are read, and the body is parsed before the transaction opens.
HttpResponse MembershipHandler::adjustStoreCredit(HttpRequest& request) {
    const std::int64_t actor = requirePermission(request, Permission::manageGiftCards, tokens_);
    const std::int64_t customerId = pathId(request);
    const JsonBody body = JsonBody::parseObject(request.body);
    std::optional<Money> target;
    std::optional<Money> amount;
    // The test is for absence, so a targetBalance sent in any other state is judged by
    // storeCreditTarget and does not fall back to `amount`. When both are sent, `amount` is not
    // read.
    if (body.state("targetBalance") != JsonBody::State::absent) {
        target = storeCreditTarget(body);
    } else {
        amount = body.money("amount", "invalid_amount");
    }
    const std::optional<std::string> reason = body.optionalText("reason");
    const db::DateTime now = wholeSeconds(instantOf(clock_));

    return db_.transaction([&] {
        // The balance is read inside the transaction that writes it, so the new balance is worked
        // out from the row as it stands there. refuseUnknownCustomer does not return, which makes
        // the dereferences below valid.
        const auto customer = db_.customers().selectOne(db::Where("id = ?", {customerId}));
        if (!customer)
            refuseUnknownCustomer();
        const Money current = customer->storeCredit;
        // From 20.00, a target of 15.00 gives an applied change of -5.00, while an amount of
        // -25.00 gives a balance of -5.00 and ends in the 409.
        const Money balance = target ? *target : current + *amount;
        if (balance.isNegative())
            throw HttpError(409, "store_credit_insufficient");
        const Money applied = balance - current;
        // A target equal to the current balance writes nothing: no version step and no ledger row.
        // An explicit amount is recorded even when it is zero.
        if (amount || !applied.isZero()) {
            db::CustomersCompanion change;
            change.storeCredit = balance;
            change.version = customer->version + 1;
            change.syncedToCloud = false;
            db_.customers().update(change, db::Where("id = ?", {customerId}));
            // The ledger row shares the transaction with the customer update, so this route cannot
            // change a balance without an entry that holds both the change and the resulting
            // balance.
            auto entry = db::StoreCreditTransactionsCompanion::insert(customerId, "adjust", applied, balance, now);
            entry.reason = reason;
            entry.staffId = actor;
            db_.storeCreditTransactions().insert(entry);
        }
        ordered_json out = ordered_json::object();
        out["storeCredit"] = balance.dollars();
        out["applied"] = applied.dollars();
        return HttpResponse::json(200, out);
    });
}

HttpResponse MembershipHandler::storeCreditHistory(HttpRequest& request) {
    const std::int64_t customerId = pathId(request);
    // Adjustments are stamped in whole seconds, so several can share created_at; the id puts the
    // later one first. A customer without ledger rows gets an empty array.
    const auto rows = db_.storeCreditTransactions().select(
        db::Where("customer_id = ?", {customerId}),
        "ORDER BY created_at DESC, id DESC LIMIT " + std::to_string(kStoreCreditHistoryRows));
    // Collecting the ids in a set lets one query name the whole list: 50 rows by three staff
    // members bind three ids.
    std::set<std::int64_t> staffIds;
    for (const auto& row : rows)
        if (row.staffId)
            staffIds.insert(*row.staffId);
    const auto names = staffNamesOf(db_, staffIds);
    ordered_json out = ordered_json::array();
    for (const auto& row : rows) {
        const auto name = staffNameIn(names, row.staffId);
        ordered_json entry = ordered_json::object();
        entry["id"] = row.id;
        entry["type"] = row.type;
        entry["amount"] = row.amount.dollars();
        entry["balanceAfter"] = row.balanceAfter.dollars();
        entry["reason"] = row.reason ? ordered_json(*row.reason) : ordered_json(nullptr);
        entry["staffName"] = name ? ordered_json(*name) : ordered_json(nullptr);
        entry["createdAt"] = customerTimeText(row.createdAt);
        out.push_back(std::move(entry));
    }
    return HttpResponse::json(200, out);
}

} // namespace glimmerpad::network
