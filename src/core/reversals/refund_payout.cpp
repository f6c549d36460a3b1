/*
 * Decides how the money of a refund leaves the shop, as cash, to a card or through a custom
 * tender, and records a card payout. resolveRefundPayout is the main path: parseRefundPayout
 * checks the shape of the request without the database, then refundPayoutRefusal checks it against
 * the amount due and the stored rows. Refusals come back as codes, not exceptions, so a caller
 * must look at the refusal before using the payout. The accepted request later feeds
 * insertPayoutCardRow and auditCardPayout, which write the journal and audit rows.
 */
#include "core/reversals/refund_payout.h"

#include "core/catalogue/reference_type_handlers.h"
#include "core/database/app_database.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/payment_types_table.h"
#include "core/database/tables/roles_table.h"
#include "core/database/tables/staff_table.h"
#include "core/models/permission.h"
#include "core/network/server/idempotency_guard.h"

#include <cmath>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

constexpr const char* kCustomPrefix = "custom:";

// The parser accepts null, text or a number for these, since insertPayoutCardRow stores each as
// text.
const char* const kCardResultMembers[] = {"transNo",      "authCode",    "refNo",     "cardLast4",   "cardBrand",
                                          "responseCode", "transStatus", "transport", "payScenario", "terminalIp"};

bool payoutStartsWithCustom(const std::string& method) { return method.rfind(kCustomPrefix, 0) == 0; }

std::string payoutTrimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// Null, or a text that is empty once trimmed; a number is never blank.
template <class Json>
bool payoutBlank(const Json& v) {
    return v.is_null() || (v.is_string() && payoutTrimmed(v.template get<std::string>()).empty());
}

template <class Json>
const Json& payoutMember(const Json& object, const char* name) {
    // A missing member and a non-object both read as null, so callers need no separate test. The
    // static null keeps the returned reference valid; a found member lives only as long as the
    // object passed in.
    static const Json none;
    if (!object.is_object())
        return none;
    const auto it = object.find(name);
    return it == object.end() ? none : *it;
}

std::optional<std::string> payoutTextForm(const ordered_json& v) {
    if (v.is_null())
        return std::nullopt;
    if (v.is_string())
        return v.get<std::string>();
    // A number such as 123 becomes "123". Strings are handled above because dump() would put
    // quotes around them.
    return v.dump();
}

ParsedRefundPayout payoutRefused(const char* code) { return {std::string(code), std::nullopt}; }

// Nothing to pay out: less than one whole cent.
bool payoutNothingLeft(Money amount) { return amount.cents() < 1; }

// Tells whether this staff member may vouch for a manual card payout: active, with an existing
// role that is the owner's or grants settleCardBatch.
bool payoutMayConfirm(db::AppDatabase& db, std::int64_t staffId) {
    const auto staff = db.staff().selectOne(db::Where("id = ?", {staffId}));
    if (!staff || !staff->isActive || !staff->roleId)
        return false;
    const auto role = db.roles().selectOne(db::Where("id = ?", {db::SqlValue(*staff->roleId)}));
    if (!role)
        return false;
    if (role->isOwner)
        return true;
    try {
        return permissionsFromJson(role->permissionsJson).contains(Permission::settleCardBatch);
    } catch (const std::exception&) {
        return false; // a role whose list cannot be read grants nothing
    }
}

} // namespace

const RefundPayoutRequest& RefundPayoutRequest::cash() {
    // Cash is the default-constructed request, so changing the type's default values changes what
    // cash means here.
    static const RefundPayoutRequest value;
    return value;
}

bool RefundPayoutRequest::isCard() const { return method == "credit_card"; }

bool RefundPayoutRequest::isCustom() const { return payoutStartsWithCustom(method); }

// A book-only card payout has no terminal result behind it, and so needs no proof and can't be
// manual.
bool RefundPayoutRequest::carriesTerminalResult() const { return isCard() && !bookOnly; }

bool RefundPayoutRequest::manual() const {
    if (!carriesTerminalResult() || !card || !card->is_object())
        return false;
    const auto& m = payoutMember(*card, "manual");
    return m.is_boolean() && m.get<bool>();
}

std::optional<std::string> RefundPayoutRequest::merchantOrderNo() const {
    if (!card || !card->is_object())
        return std::nullopt;
    const auto& v = payoutMember(*card, "merchantOrderNo");
    if (!v.is_string())
        return std::nullopt;
    // Trimmed here once, so the lookup for a used number and the journal row work with the same
    // text.
    return payoutTrimmed(v.get<std::string>());
}

std::string RefundPayoutRequest::labelOf(const std::string& allocationMethod) const {
    // Cash shares are shown under the payout's method; shares on other tenders keep their own
    // name.
    return allocationMethod == "cash" ? method : allocationMethod;
}

ParsedRefundPayout parseRefundPayout(const nlohmann::json& raw) {
    if (raw.is_null())
        return {std::nullopt, RefundPayoutRequest::cash()};
    if (!raw.is_object())
        return payoutRefused("payout_method_invalid");
    const auto& method = payoutMember(raw, "method");
    // No payout, no method and "cash" all mean cash, and any other members sent along are ignored.
    if (method.is_null() || (method.is_string() && method.get<std::string>() == "cash"))
        return {std::nullopt, RefundPayoutRequest::cash()};
    // The name after the prefix is not checked here, as that needs the database;
    // refundPayoutRefusal does it.
    if (method.is_string() && payoutStartsWithCustom(method.get<std::string>())) {
        RefundPayoutRequest custom;
        custom.method = method.get<std::string>();
        return {std::nullopt, custom};
    }
    if (!method.is_string() || method.get<std::string>() != "credit_card")
        return payoutRefused("payout_method_invalid");

    // An amount that is no number, or beyond what cents can hold, matches no payout.
    const auto& sentAmount = payoutMember(raw, "amount");
    const auto amount = sentAmount.is_number() ? Money::fromDollars(sentAmount.get<double>()) : std::nullopt;
    if (!amount || amount->abs() > kMaxSingleAmount)
        return payoutRefused("payout_amount_mismatch");
    const auto& bookOnlyValue = payoutMember(raw, "bookOnly");
    const bool bookOnly = bookOnlyValue.is_boolean() && bookOnlyValue.get<bool>();
    const auto& manager = payoutMember(raw, "managerStaffId");
    // A value above INT64_MAX would turn negative when read as a signed id, so it counts as no id.
    // The same goes for text and for fractions such as 12.5.
    const bool managerIsInteger = manager.is_number_integer() &&
                                  !(manager.is_number_unsigned() && manager.get<std::uint64_t>() > INT64_MAX);

    RefundPayoutRequest card;
    card.method = "credit_card";
    card.amount = amount;
    card.bookOnly = bookOnly;
    if (!bookOnly) {
        const auto& result = payoutMember(raw, "card");
        if (!result.is_object())
            return payoutRefused("payout_card_proof_required");
        const auto& orderNo = payoutMember(result, "merchantOrderNo");
        // The order number is required even for a manual result, because it is what later shows
        // whether a proof was already used.
        if (!orderNo.is_string() || payoutBlank(orderNo))
            return payoutRefused("payout_card_proof_required");
        for (const char* name : kCardResultMembers) {
            const auto& v = payoutMember(result, name);
            if (!(v.is_null() || v.is_string() || v.is_number()))
                return payoutRefused("payout_card_proof_required");
        }
        const auto& manual = payoutMember(result, "manual");
        if (!(manual.is_null() || manual.is_boolean()))
            return payoutRefused("payout_card_proof_required");
        const bool isManual = manual.is_boolean() && manual.get<bool>();
        // One non-blank reference out of the three is enough. A manual result may lack all of
        // them, but must name a manager instead.
        const bool hasReference = !payoutBlank(payoutMember(result, "transNo")) ||
                                  !payoutBlank(payoutMember(result, "authCode")) ||
                                  !payoutBlank(payoutMember(result, "refNo"));
        if (!isManual && !hasReference)
            return payoutRefused("payout_card_proof_required");
        // This settles just that an id was sent; whether that person may confirm is checked in
        // refundPayoutRefusal.
        if (isManual && !managerIsInteger)
            return payoutRefused("payout_manager_invalid");
        card.card = result;
    }
    // Kept for non-manual and book-only payouts too, where it serves the audit row and is not
    // required.
    if (managerIsInteger)
        card.managerStaffId = manager.get<std::int64_t>();
    return {std::nullopt, card};
}

std::optional<std::string> refundPayoutRefusal(db::AppDatabase& db, const RefundPayoutRequest& payout, Money amount) {
    // Cash passes at any amount, even zero; the checks below are for card and custom payouts.
    if (!payout.isCard() && !payout.isCustom())
        return std::nullopt;
    if (payoutNothingLeft(amount))
        return "payout_not_available";
    if (payout.isCustom()) {
        // A bare "custom:" leaves an empty name and is refused before the tender lookup.
        const std::string name = payout.method.substr(std::string(kCustomPrefix).size());
        if (name.empty() || !customTendersKnown(db, {payout.method}))
            return "payout_method_invalid";
        return std::nullopt;
    }
    // The amount sent must equal the amount due to the cent: 25.00 against 24.99 is refused. A
    // request without an amount never matches.
    if (payout.amount != amount)
        return "payout_amount_mismatch";
    if (!payout.bookOnly) {
        const auto orderNo = payout.merchantOrderNo();
        // An order number already in the card journal cannot prove a second payout. The check
        // relies on insertPayoutCardRow storing the number for each payout with a card result.
        if (orderNo && db.cardTransactions().selectOne(db::Where("merchant_order_no = ?", {*orderNo}), "LIMIT 1"))
            return "payout_proof_used";
        if (payout.manual() && !(payout.managerStaffId && payoutMayConfirm(db, *payout.managerStaffId)))
            return "payout_manager_invalid";
    }
    return std::nullopt;
}

const nlohmann::json& refundPayoutMember(const nlohmann::json& body) {
    return payoutMember(body, "refundPayout");
}

ResolvedRefundPayout resolveRefundPayout(db::AppDatabase& db, const nlohmann::json& body, bool cardResultSent,
                                         bool payoutAllowed, Money amount) {
    const nlohmann::json& raw = refundPayoutMember(body);
    // Where no payout choice is allowed, a card or custom request is refused. Anything else falls
    // back to cash without being parsed, so a malformed request does not cause a refusal here.
    if (!payoutAllowed) {
        if (asksForNonCashPayout(raw))
            return {RefundPayoutRequest::cash(), std::string("payout_not_available")};
        return {RefundPayoutRequest::cash(), std::nullopt};
    }
    const auto parsed = parseRefundPayout(raw);
    if (parsed.refusal)
        return {RefundPayoutRequest::cash(), parsed.refusal};
    // Even an explicit cash payout conflicts with a card result sent alongside it; leaving the
    // member out or sending null does not. A malformed payout is reported first.
    if (!raw.is_null() && cardResultSent)
        return {RefundPayoutRequest::cash(), std::string("payout_conflict")};
    // The parsed payout is returned even when it is refused, so its presence alone doesn't mean it
    // was accepted.
    return {*parsed.payout, refundPayoutRefusal(db, *parsed.payout, amount)};
}

// Looks at the method alone, so a card request with a wrong amount or no proof still counts as
// asking for one.
bool asksForNonCashPayout(const nlohmann::json& raw) {
    if (!raw.is_object())
        return false;
    const auto& method = payoutMember(raw, "method");
    if (!method.is_string())
        return false;
    const auto text = method.get<std::string>();
    return text == "credit_card" || payoutStartsWithCustom(text);
}

bool payoutCarriesTerminalResult(const nlohmann::json& raw) {
    const auto parsed = parseRefundPayout(raw);
    // A refused request has no payout and gives false, as do cash, custom and book-only ones.
    return parsed.payout && parsed.payout->carriesTerminalResult();
}

void insertPayoutCardRow(db::AppDatabase& db, const RefundPayoutRequest& payout, const db::DateTime& time,
                         std::optional<std::int64_t> paymentId, std::int64_t ticketId, Money amount) {
    // Cash, custom and book-only payouts carry no card result and leave no journal row.
    if (!payout.card || !payout.card->is_object())
        return;
    const ordered_json& c = *payout.card;
    auto row = db::CardTransactionsCompanion::insert(payout.merchantOrderNo().value_or(""), amount, time);
    // Members the terminal did not send are stored as null, not as empty text.
    auto text = [&](const char* name) {
        const auto v = payoutTextForm(payoutMember(c, name));
        return v ? db::Value<std::string>(*v) : db::Value<std::string>::null();
    };
    row.ticketId = ticketId;
    row.paymentId = paymentId ? db::Value<std::int64_t>(*paymentId) : db::Value<std::int64_t>::null();
    row.transType = std::string("refund");
    row.transStatus = text("transStatus");
    row.authCode = text("authCode");
    row.refNo = text("refNo");
    row.transNo = text("transNo");
    row.cardLast4 = text("cardLast4");
    row.cardBrand = text("cardBrand");
    row.responseCode = text("responseCode");
    row.transport = text("transport");
    row.terminalIp = text("terminalIp");
    // A manual confirmation overrides whatever scenario was sent, so the journal shows that a
    // person vouched for the payout.
    row.payScenario = payout.manual() ? db::Value<std::string>(std::string("MANUAL_CONFIRM")) : text("payScenario");
    db.cardTransactions().insert(row);
}

void auditCardPayout(db::AppDatabase& db, const RefundPayoutRequest& payout, std::optional<std::int64_t> actorStaffId,
                     std::int64_t entityId, const std::string& entityType, const db::DateTime& time,
                     const std::string& via, std::optional<std::int64_t> ticketId) {
    // Unlike the journal row, the audit row is also written for a book-only payout, with bookOnly
    // set to true.
    if (!payout.isCard())
        return;
    ordered_json after = ordered_json::object();
    after["via"] = via;
    after["amount"] = payout.amount ? ordered_json(*payout.amount) : ordered_json();
    after["bookOnly"] = payout.bookOnly;
    after["manual"] = payout.manual();
    if (payout.managerStaffId)
        after["managerStaffId"] = *payout.managerStaffId;
    // Optional facts are left out when unknown, while a missing amount is written as null.
    if (const auto orderNo = payout.merchantOrderNo())
        after["merchantOrderNo"] = *orderNo;
    if (payout.card && payout.card->is_object()) {
        const auto& last4 = payoutMember(*payout.card, "cardLast4");
        if (!last4.is_null())
            after["cardLast4"] = last4;
    }
    if (ticketId)
        after["ticketId"] = *ticketId;
    writeAuditLog(db, "refund_payout_card", actorStaffId, after, ordered_json::object(), entityId, entityType,
                  time.msSinceEpoch());
}

std::vector<std::string> activeCustomPayoutMethods(db::AppDatabase& db) {
    std::vector<std::string> out;
    // Adding the prefix gives the same form parseRefundPayout accepts, so a listed method can be
    // sent back unchanged.
    for (const auto& type : db.paymentTypes().select(db::Where("is_active = 1"), "ORDER BY sort_order, id"))
        out.push_back(kCustomPrefix + type.name);
    return out;
}

ordered_json payoutPreviewBlock(const std::vector<std::string>& customMethods, Money moneyTotal, bool cardAllowed) {
    // Uses the same one-cent limit as refundPayoutRefusal, so the preview does not offer a card or
    // custom payout that would be refused for having nothing to pay.
    const bool money = !payoutNothingLeft(moneyTotal);
    const bool cardAvailable = cardAllowed && money;
    ordered_json block = ordered_json::object();
    block["moneyTotal"] = moneyTotal.dollars();
    // Cash is listed even when nothing is due: a total of 0.00 gives just "cash", cardAvailable
    // false and no customMethods member.
    ordered_json methods = ordered_json::array({"cash"});
    if (cardAvailable)
        methods.push_back("credit_card");
    block["methods"] = methods;
    block["cardAvailable"] = cardAvailable;
    if (money && !customMethods.empty())
        block["customMethods"] = customMethods;
    return block;
}

} // namespace glimmerpad::network
