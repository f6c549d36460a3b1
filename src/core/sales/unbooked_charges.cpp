/*
 * Matches card sales that were charged but not booked to the ticket they belong to, and guards
 * their use as payment. openUnbookedSalesOf finds candidates and fitUnbookedCharges measures them
 * against the amount due, giving the results an offer is rendered from. When a checkout names
 * charges, unbookedChargesToApply repeats the checks strictly and runs the same fitting, throwing
 * instead of marking. expectUnbookedChargeApplied belongs after the card row is written. The last
 * two functions deal with a sale whose charge was already closed.
 */
#include "core/sales/unbooked_charges.h"

#include "core/database/app_database.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/network/server/local_time_text.h"
#include "core/notifications/notification_service.h"
#include "core/notifications/notification_text.h"
#include "core/utils/money_format.h"

#include <set>
#include <stdexcept>

namespace glimmerpad::sales {

namespace {

using ojson = nlohmann::ordered_json;

// A missing bill counts as 0 and so fails the minimum of one cent. The charged and adjustment
// amounts must be present too, though their values are not checked.
bool unbookedBillKnown(const db::UnbookedCardCharge& c) {
    return c.billCents.value_or(0) >= 1 && c.chargedCents && c.adjustmentCents;
}

ojson unbookedApplyJson(const std::string& error, std::int64_t id, const std::optional<std::string>& reason,
                        const std::optional<std::string>& state) {
    ojson o{{"error", error}, {"unbookedChargeId", id}};
    if (reason)
        o["reason"] = *reason;
    if (state)
        o["state"] = *state;
    return o;
}

// The same fields without "error", because HttpError receives the code as its own argument.
ojson unbookedApplyExtra(std::int64_t id, const std::optional<std::string>& reason,
                         const std::optional<std::string>& state) {
    ojson o = unbookedApplyJson("", id, reason, state);
    o.erase("error");
    return o;
}

bool unbookedSaleBooked(db::AppDatabase& db, const std::string& merchantOrderNo) {
    return db.cardTransactions()
        .selectOne(db::Where("merchant_order_no = ? AND trans_type = 'sale'", {merchantOrderNo}))
        .has_value();
}

} // namespace

const char* unbookedNotApplicableWire(UnbookedNotApplicable reason) {
    switch (reason) {
    case UnbookedNotApplicable::billUnknown:
        return "bill_unknown";
    case UnbookedNotApplicable::exceedsDue:
        return "exceeds_due";
    }
    // Reached only by a value outside the enum.
    return "bill_unknown";
}

// Order matters here: the base copies reason and state before they are moved into the members, and
// text_ reads the members, not the emptied parameters. text_ must therefore stay declared after
// reason_ and state_.
UnbookedChargeApplyException::UnbookedChargeApplyException(std::string error, std::int64_t unbookedChargeId,
                                                           std::optional<std::string> reason,
                                                           std::optional<std::string> state)
    : network::HttpError(409, error, unbookedApplyExtra(unbookedChargeId, reason, state)),
      unbookedChargeId_(unbookedChargeId), reason_(std::move(reason)), state_(std::move(state)),
      text_("UnbookedChargeApplyException(" + unbookedApplyJson(error, unbookedChargeId, reason_, state_).dump() +
            ")") {}

ojson UnbookedChargeApplyException::toJson() const {
    return unbookedApplyJson(code(), unbookedChargeId_, reason_, state_);
}

// The state alone is not enough: a charge can still say 'open' although a card row with its order
// number already records the sale, and offering it would count that payment twice.
std::vector<db::UnbookedCardCharge> openUnbookedSalesOf(db::AppDatabase& db, std::int64_t ticketId) {
    return db.unbookedCardCharges().select(
        db::Where("ticket_id = ? AND kind = 'sale' AND state = 'open' AND NOT EXISTS (SELECT 1 FROM card_transactions "
                  "ct WHERE ct.merchant_order_no = unbooked_card_charges.merchant_order_no AND ct.trans_type = 'sale')",
                  {ticketId}),
        "ORDER BY id");
}

// Goes through the charges in the given order, not looking for the best combination. With 5000 due
// and bills of 3000, 2500 and 2000, the first leaves 2000, the second is refused as exceeding
// that, and the third fits exactly.
std::vector<UnbookedChargeFit> fitUnbookedCharges(const std::vector<db::UnbookedCardCharge>& charges,
                                                  std::int64_t dueCents) {
    std::vector<UnbookedChargeFit> out;
    std::int64_t left = dueCents;
    for (const auto& charge : charges) {
        UnbookedChargeFit fit{charge, std::nullopt};
        // Must come first, since the next branch dereferences billCents.
        if (!unbookedBillKnown(charge))
            fit.refusal = UnbookedNotApplicable::billUnknown;
        else if (left < *charge.billCents)
            fit.refusal = UnbookedNotApplicable::exceedsDue;
        else
            left -= *charge.billCents;
        out.push_back(std::move(fit));
    }
    return out;
}

// In the example of 3000, 2500 and 2000 against 5000 this gives 5000, as the refused 2500 is
// skipped.
std::int64_t appliedUnbookedCents(const std::vector<UnbookedChargeFit>& fits) {
    std::int64_t cents = 0;
    for (const auto& fit : fits)
        if (!fit.refusal)
            cents += fit.charge.billCents.value_or(0);
    return cents;
}

ojson unbookedChargeOfferJson(const UnbookedChargeFit& fit) {
    const auto& c = fit.charge;
    const auto text = [](const std::optional<std::string>& v) { return v ? ojson(*v) : ojson(); };
    ojson o = ojson::object();
    o["id"] = c.id;
    o["merchantOrderNo"] = c.merchantOrderNo;
    // Cents become units of currency, 1250 giving 12.5. An unknown amount shows as 0, so
    // "applicable" and "reason" are what tell it apart from a real one.
    o["bill"] = static_cast<double>(c.billCents.value_or(0)) / 100.0;
    o["charged"] = static_cast<double>(c.chargedCents.value_or(0)) / 100.0;
    o["cardBrand"] = text(c.cardBrand);
    o["cardLast4"] = text(c.cardLast4);
    o["chargedAt"] = c.chargedAt ? ojson(network::isoLocalText(*c.chargedAt)) : ojson();
    o["applicable"] = !fit.refusal.has_value();
    if (fit.refusal)
        o["reason"] = unbookedNotApplicableWire(*fit.refusal);
    return o;
}

// Every id passes its own checks before any amount is compared, so a bad id late in the list is
// reported ahead of an earlier charge that does not fit.
std::vector<db::UnbookedCardCharge> unbookedChargesToApply(db::AppDatabase& db, const std::vector<std::int64_t>& ids,
                                                           std::int64_t dueCents, std::optional<std::int64_t> ticketId) {
    if (ids.empty())
        return {};
    std::map<std::int64_t, db::UnbookedCardCharge> byId;
    std::string marks;
    std::vector<db::SqlValue> binds;
    // The set removes repeats only for the query; the loop over ids below still sees them and can
    // refuse them.
    for (const std::int64_t id : std::set<std::int64_t>(ids.begin(), ids.end())) {
        marks += marks.empty() ? "?" : ", ?";
        binds.emplace_back(id);
    }
    for (auto& c : db.unbookedCardCharges().select(db::Where("id IN (" + marks + ")", binds)))
        byId.emplace(c.id, std::move(c));

    std::vector<db::UnbookedCardCharge> kept;
    std::set<std::int64_t> seen;
    for (const std::int64_t id : ids) {
        const auto found = byId.find(id);
        if (found == byId.end())
            throw UnbookedChargeApplyException("unbooked_charge_not_found", id);
        // insert reports false on the second sight of an id, so {7, 7} fails with "named_twice" at
        // the second 7, provided the first passed every check.
        if (!seen.insert(id).second)
            throw UnbookedChargeApplyException("unbooked_charge_not_applicable", id, "named_twice");
        const auto& c = found->second;
        if (c.state != "open")
            throw UnbookedChargeApplyException("unbooked_charge_not_open", id, std::nullopt, c.state);
        // Without a ticket id no charge can belong to the checkout, so each is refused.
        if (c.kind != "sale" || !ticketId || c.ticketId != ticketId)
            throw UnbookedChargeApplyException("unbooked_charge_not_applicable", id, "other_ticket");
        // Asked again here because an id may be named without having come from the filtered offer.
        if (unbookedSaleBooked(db, c.merchantOrderNo))
            throw UnbookedChargeApplyException("unbooked_charge_not_applicable", id, "already_booked");
        kept.push_back(c);
    }
    // The named charges must fit together. Against 5000, bills of 3000 and 2500 fail at the second
    // with "exceeds_due", whereas an offer would just mark it as not applicable.
    for (const auto& fit : fitUnbookedCharges(kept, dueCents))
        if (fit.refusal)
            throw UnbookedChargeApplyException("unbooked_charge_not_applicable", fit.charge.id,
                                               unbookedNotApplicableWire(*fit.refusal));
    return kept;
}

// Reads the row afresh, so it sees what the booking stored and not a copy loaded earlier. Both the
// state and the card row id must match; a charge applied to a different card row fails too.
void expectUnbookedChargeApplied(db::AppDatabase& db, std::int64_t chargeId, std::int64_t cardTransactionId) {
    const auto c = db.unbookedCardCharges().selectOne(db::Where("id = ?", {chargeId}));
    if (!c)
        throw std::logic_error("unbooked charge " + std::to_string(chargeId) + " is gone");
    if (c->state == "applied" && c->appliedCardTransactionId == cardTransactionId)
        return;
    throw std::logic_error("unbooked charge " + std::to_string(chargeId) + " was booked as card row " +
                           std::to_string(cardTransactionId) + " but is " + c->state + " (applied to " +
                           (c->appliedCardTransactionId ? std::to_string(*c->appliedCardTransactionId) : "null") +
                           ")");
}

// Only reads the charge and raises the notification; the charge keeps its closed state. An empty
// order number is turned away first, as it identifies no sale.
std::optional<db::UnbookedCardCharge> noteSaleBookedAfterClose(db::AppDatabase& db, const std::string& merchantOrderNo,
                                                               std::int64_t ticketId, const db::DateTime& now) {
    if (merchantOrderNo.empty())
        return std::nullopt;
    auto charge = db.unbookedCardCharges().selectOne(
        db::Where("merchant_order_no = ? AND kind = 'sale' AND state IN ('refunded', 'resolved')", {merchantOrderNo}),
        "ORDER BY id LIMIT 1");
    if (!charge)
        return std::nullopt;
    // Stays empty when the charged amount is unknown, so the text is built without one instead of
    // showing zero.
    std::optional<std::string> amount;
    if (charge->chargedCents)
        amount = utils::formatMoney(static_cast<double>(*charge->chargedCents) / 100.0).toStdString();
    // The service's clock is fixed to the caller's time. The prefix keeps this notification's key
    // distinct from the charge's plain dedupKey, so an earlier notice under that key does not
    // stand in for it.
    notifications::NotificationService(db, [now] { return now; })
        .notifyUnbookedCardCharge(notifications::unbookedBookedAfterCloseBellBody(amount, charge->state, ticketId),
                                  charge->id, "booked_after_close:" + charge->dedupKey);
    return charge;
}

// Only builds the draft; reporting it is left to the caller. exchangeId appears in the context
// only when one is given, not as null.
obs::ObsEventDraft bookedAfterCloseEvent(const db::UnbookedCardCharge& charge, std::int64_t ticketId,
                                         std::optional<std::int64_t> exchangeId) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "card sale booked after its unbooked charge was closed in the owner queue";
    ojson context = ojson::object();
    context["reason"] = "unbooked_charge_booked_after_close";
    context["ticketId"] = ticketId;
    if (exchangeId)
        context["exchangeId"] = *exchangeId;
    context["unbookedChargeId"] = charge.id;
    context["state"] = charge.state;
    context["merchantOrderNo"] = charge.merchantOrderNo;
    draft.context = std::move(context);
    return draft;
}

} // namespace glimmerpad::sales
