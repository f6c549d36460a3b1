#include "core/reversals/reversal_steps.h"

#include "core/database/app_database.h"
#include "core/reversals/refund_conflict.h"
#include "core/reversals/reversal_plan.h"
#include "core/pricing/money_rounding.h"

#include <cmath>
#include <stdexcept>

namespace glimmerpad::network {

namespace {

using pricing::round2;

db::SqlValue revstepOptional(std::optional<std::int64_t> v) {
    return v ? db::SqlValue(*v) : db::SqlValue(nullptr);
}

db::SqlValue revstepText(const nlohmann::json& result, const char* name) {
    const auto it = result.find(name);
    if (it == result.end() || !it->is_string())
        return nullptr;
    return it->get<std::string>();
}

db::SqlValue revstepNumber(const nlohmann::json& result, const char* name) {
    const auto it = result.find(name);
    if (it == result.end() || !it->is_number())
        return nullptr;
    return it->get<double>();
}

} // namespace

void creditGiftCardBack(db::AppDatabase& db, std::int64_t giftCardId, const db::DateTime& time, std::int64_t ticketId,
                        double amount) {
    const auto redeem = db.selectValue("SELECT id FROM gift_card_transactions WHERE ticket_id = ? AND gift_card_id = ? "
                                       "AND type = 'redeem' ORDER BY id LIMIT 1",
                                       {ticketId, giftCardId});
    const auto balance = db.selectValue("SELECT balance FROM gift_cards WHERE id = ?", {giftCardId});
    if (!balance)
        throw std::runtime_error("gift card to credit back is missing");
    const double before = std::holds_alternative<double>(*balance) ? std::get<double>(*balance)
                                                                   : static_cast<double>(std::get<std::int64_t>(*balance));
    const double after = round2(before + amount);
    db.execute("UPDATE gift_cards SET balance = ?, updated_at = ?, version = version + 1, synced_to_cloud = 0 "
               "WHERE id = ?",
               {after, time.storedSeconds(), giftCardId});
    db.execute("INSERT INTO gift_card_transactions (gift_card_id, type, amount, balance_after, reversed_txn_id, "
               "ticket_id, created_at) VALUES (?, 'refund', ?, ?, ?, ?, ?)",
               {giftCardId, amount, after, redeem ? *redeem : db::SqlValue(nullptr), ticketId, time.storedSeconds()});
}

void creditPackageCardBack(db::AppDatabase& db, std::int64_t customerPackageId, const db::DateTime& time,
                           std::optional<std::int64_t> sessionId, std::int64_t ticketId, double amount) {
    const auto rows = db.select("SELECT remaining_value, status FROM customer_packages WHERE id = ?", {customerPackageId});
    if (rows.empty())
        throw std::runtime_error("package card to credit back is missing");
    const auto& r = rows.front();
    const double before = std::holds_alternative<double>(r[0])         ? std::get<double>(r[0])
                          : std::holds_alternative<std::int64_t>(r[0]) ? static_cast<double>(std::get<std::int64_t>(r[0]))
                                                                       : 0.0;
    const std::string status = std::get<std::string>(r[1]);
    const double after = round2(before + amount);
    const std::string newStatus = status == "depleted" || status == "refunded" ? "active" : status;
    db.execute("UPDATE customer_packages SET remaining_value = ?, status = ?, updated_at = ?, version = version + 1, "
               "synced_to_cloud = 0 WHERE id = ?",
               {after, newStatus, time.storedSeconds(), customerPackageId});
    db.execute("INSERT INTO customer_package_transactions (customer_package_id, type, value_delta, value_after, "
               "ticket_id, session_id, created_at) VALUES (?, 'refund', ?, ?, ?, ?, ?)",
               {customerPackageId, amount, after, ticketId, revstepOptional(sessionId), time.storedSeconds()});
}

void restoreRedeemedPackageSession(db::AppDatabase& db, std::optional<std::int64_t> staffId,
                                   std::int64_t customerPackageId, const db::DateTime& time,
                                   std::optional<std::int64_t> sessionId, std::int64_t ticketId,
                                   std::int64_t ticketServiceId) {
    const auto rows = db.select("SELECT type, total_sessions, remaining_sessions, status FROM customer_packages "
                                "WHERE id = ?",
                                {customerPackageId});
    if (rows.empty())
        return;
    const auto& r = rows.front();
    const std::string type = std::get<std::string>(r[0]);
    if (type == "value")
        return;
    if (!db.select("SELECT 1 FROM customer_package_transactions WHERE customer_package_id = ? AND "
                   "type = 'redeem_reversal' AND ticket_service_id = ? LIMIT 1",
                   {customerPackageId, ticketServiceId})
             .empty())
        return;
    const std::string status = std::get<std::string>(r[3]);
    const auto insertRow = [&](db::SqlValue delta, db::SqlValue after, db::SqlValue note) {
        db.execute("INSERT INTO customer_package_transactions (customer_package_id, type, sessions_delta, "
                   "sessions_after, ticket_id, ticket_service_id, staff_id, session_id, note, created_at) "
                   "VALUES (?, 'redeem_reversal', ?, ?, ?, ?, ?, ?, ?, ?)",
                   {customerPackageId, delta, after, ticketId, ticketServiceId, revstepOptional(staffId),
                    revstepOptional(sessionId), note, time.storedSeconds()});
    };
    if (status == "void" || status == "refunded") {
        insertRow(nullptr, nullptr, "skipped: card already " + status);
        return;
    }
    if (type == "period") {
        insertRow(nullptr, nullptr, nullptr);
        return;
    }
    const std::int64_t old = std::holds_alternative<std::int64_t>(r[2]) ? std::get<std::int64_t>(r[2]) : 0;
    std::int64_t now = old + 1;
    if (std::holds_alternative<std::int64_t>(r[1]))
        now = std::min(now, std::get<std::int64_t>(r[1]));
    db.execute("UPDATE customer_packages SET remaining_sessions = ?, status = 'active', updated_at = ?, "
               "version = version + 1, synced_to_cloud = 0 WHERE id = ?",
               {now, time.storedSeconds(), customerPackageId});
    insertRow(now - old, now, nullptr);
}

void insertCardReversalRow(db::AppDatabase& db, const nlohmann::json& result, const db::DateTime& time,
                           std::int64_t ticketId, const std::string& kind) {
    if (!result.is_object())
        return;
    const db::SqlValue amount = revstepNumber(result, "amount");
    const db::SqlValue orderNo = revstepText(result, "merchantOrderNo");
    db::SqlValue tip = revstepNumber(result, "tipAmount");
    db::SqlValue terminal = revstepText(result, "terminalIp");
    const db::SqlValue orig = revstepText(result, "origMerchantOrderNo");
    if (kind == "void" && std::holds_alternative<std::string>(orig)) {
        const auto sale = db.select("SELECT tip_amount, terminal_ip FROM card_transactions WHERE merchant_order_no = ? "
                                    "AND trans_type = 'sale' ORDER BY id LIMIT 1",
                                    {orig});
        if (!sale.empty()) {
            if (std::holds_alternative<std::nullptr_t>(tip))
                tip = sale.front()[0];
            if (std::holds_alternative<std::nullptr_t>(terminal))
                terminal = sale.front()[1];
        }
    }
    db.execute("INSERT INTO card_transactions (ticket_id, trans_type, amount, merchant_order_no, orig_merchant_order_no, "
               "trans_no, auth_code, ref_no, card_last4, card_brand, response_code, transport, tip_amount, terminal_ip, "
               "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {ticketId, kind, std::holds_alternative<double>(amount) ? amount : db::SqlValue(0.0),
                std::holds_alternative<std::string>(orderNo) ? orderNo : db::SqlValue(std::string()), orig,
                revstepText(result, "transNo"), revstepText(result, "authCode"), revstepText(result, "refNo"),
                revstepText(result, "cardLast4"), revstepText(result, "cardBrand"), revstepText(result, "responseCode"),
                revstepText(result, "transport"), tip, terminal, time.storedSeconds()});
}

void recordCardRefund(db::AppDatabase& db, ReversalPlanner& planner, const nlohmann::json& result,
                      const db::DateTime& time, std::int64_t ticketId, double bookedAmount, double tolerance) {
    if (!result.is_object())
        return;
    const auto amountIt = result.find("amount");
    const double cardAmount = amountIt != result.end() && amountIt->is_number() ? amountIt->get<double>() : 0.0;
    // Judged in whole cents: a difference of exactly the tolerance passes.
    if (std::llabs(pricing::cents(cardAmount) - pricing::cents(bookedAmount)) > pricing::cents(tolerance))
        throw RefundConflictException("card_reversal_amount_mismatch");
    const auto orig = result.find("origMerchantOrderNo");
    std::optional<std::string> named;
    if (orig != result.end() && orig->is_string() && !orig->get<std::string>().empty())
        named = orig->get<std::string>();
    if (const auto refusal = planner.cardReversalTarget(ticketId, bookedAmount, named).refusal)
        throw RefundConflictException(*refusal);
    insertCardReversalRow(db, result, time, ticketId, "refund");
}

} // namespace glimmerpad::network
