#pragma once

// How a product exchange on a completed ticket is priced and how its difference is settled over
// tenders. The preview and the exchange route both price and settle through here, so the figures a
// device shows are the figures the primary books. Reads only; runs inside the caller's transaction
// when there is one.

#include "core/database/tables/store_settings_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/json_body.h"
#include "core/reversals/refund_allocation.h"
#include "core/pricing/tender_adjustment.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// One entry of the body's "returns", as sent.
struct ExchangeReturnRequest {
    std::int64_t sourceId = 0;
    std::int64_t quantity = 1;
};

// One entry of the body's "adds", as sent; quantity and price are judged while pricing.
struct ExchangeAddRequest {
    std::optional<std::int64_t> productId;
    std::optional<double> quantity; // none: one unit
    std::optional<Money> price;
};

struct ExchangeLines {
    std::vector<ExchangeReturnRequest> returns;
    std::vector<ExchangeAddRequest> adds;
};

// The body's lines. Throws RefundConflictException("empty_exchange") when either list is missing or
// empty, HttpError 400 "invalid_quantity" for a returned quantity that is not a whole number from 1 to
// 2^31 − 1, and HttpError 400 with the member's path for a member of the wrong type.
ExchangeLines parseExchangeLines(const JsonBody& body);

struct ExchangeReturnedLine {
    std::int64_t sourceId = 0;
    std::int64_t productId = 0;
    std::string name;
    Money price; // the unit price as stored
    std::int64_t quantity = 0;
    Money amount;
    Money tax;
    std::optional<std::int64_t> sellerStaffId;
    std::optional<std::string> commissionType;
    std::optional<double> commissionRate;
    std::optional<Money> commissionFlat;
};

struct ExchangeAddedLine {
    std::int64_t productId = 0;
    std::string name;
    Money price; // the unit price as sold
    std::int64_t quantity = 0;
    Money amount;
    Money tax;
};

struct ExchangePricing {
    std::vector<ExchangeReturnedLine> returnSnaps;
    std::vector<ExchangeAddedLine> addSnaps;
    Money returnedValue;
    Money returnedTax;
    Money addedValue;
    Money addedTax;
    Money productNetAmount;
    Money exchangeTax;
    Money billSpaceAmount; // positive: the customer pays; negative: the store gives back
    db::StoreSetting settings;
};

// Prices the lines against the ticket's product lines and the catalogue. Refuses with
// RefundConflictException "invalid_line" (an added line priced beyond what the store can figure too),
// "over_return" or "bad_quantity".
ExchangePricing exchangeMoney(db::AppDatabase& db, const db::Ticket& ticket, const ExchangeLines& lines);

// One tender's share of the money an exchange moves.
struct SettlementLeg {
    std::string method;
    std::optional<std::int64_t> cardId; // package, e-gift deduction or gift card
    Money amount;                       // bill space
    Money adjustment;                   // surcharge (+) or cash discount (−) carried by this leg
    Money total() const { return amount + adjustment; }
    bool operator==(const SettlementLeg&) const = default;
};

struct ExchangeSettlement {
    bool adjustmentKnown = true; // false only for a collection with no tender chosen yet
    std::vector<SettlementLeg> legs;
    Money netAmount; // tender space: positive to collect, negative to give back
};

// What a give-back may be spread over.
struct GiveBackTenders {
    std::vector<TenderCapacity> storedValue;
    std::vector<TenderCapacity> cashLike;
    std::string residualMethod = "cash";
    bool residualHasNoAdjustment = false;
};

// The settlement of a bill-space amount: a collection by the chosen tender, nothing, or a give-back
// over the tenders (stored value first, then cash-like, the rest to the residual method).
ExchangeSettlement resolveExchangeSettlement(const std::optional<std::string>& collectMethod,
                                             const db::StoreSetting& settings, Money billSpaceAmount,
                                             const GiveBackTenders& tenders = {});

// The settlement of a priced exchange; a give-back reads the ticket's tenders.
ExchangeSettlement settleExchange(db::AppDatabase& db, std::int64_t ticketId, const ExchangePricing& pricing,
                                  const std::optional<std::string>& collectMethod);

// The totals of the "cash" legs.
Money exchangeMoneyTotal(const std::vector<SettlementLeg>& legs);
// The totals of the "credit_card" legs.
Money exchangeCardSlice(const std::vector<SettlementLeg>& legs);
// The "cash" legs become one leg of `method`, placed first; without cash legs nothing changes.
std::vector<SettlementLeg> mergePayoutLegs(const std::vector<SettlementLeg>& legs, const std::string& method);
std::vector<SettlementLeg> exchangeGiveBackLegs(const std::vector<SettlementLeg>& legs, bool tookOnlineDeposit,
                                                const std::string& method);

// The adjustment the store's current mode and rate put on a whole amount paid by one tender.
Money singleTenderAdjustment(const db::StoreSetting& settings, const std::string& method, Money amount);

// Whether a collect method names a tender the exchange can book: cash, card, or one of the store's
// own payment types ("custom:<name>").
bool isKnownCollectMethod(db::AppDatabase& db, const std::string& method);

// The figures of an exchange preview, in reply order (everything after a deposit ticket's "payout").
nlohmann::ordered_json exchangePreviewFigures(const ExchangePricing& pricing, const ExchangeSettlement& settlement,
                                              const std::vector<SettlementLeg>& giveBackLegs,
                                              const std::optional<std::string>& cardRefundSale);

} // namespace glimmerpad::network
