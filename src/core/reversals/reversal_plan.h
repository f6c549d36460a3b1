#pragma once

// Whether a void, reopen or refund of a ticket is allowed, how much goes back, on which tenders and
// against which card sale, worked out without writing. The preview answers with it; the commit routes
// run the same guards again inside their transactions, so both refuse and count alike.

#include "core/database/app_database.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/http_types.h"
#include "core/network/http/json_body.h"
#include "core/sales/package_sale_void.h"
#include "core/sales/reversal_figures.h"
#include "core/reversals/refund_allocation.h"
#include "core/reversals/refund_conflict.h"
#include "core/pricing/card_sale_figures.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::network {

struct HydratedTicket;


struct RefundRequestLine {
    std::string sourceType; // "service"; anything else is a product line
    std::int64_t sourceId = 0;
    std::optional<double> quantity; // products only; 1 when absent
};

struct RefundLineKey {
    std::int64_t quantity = 1;
    std::int64_t sourceId = 0;
    std::string sourceType;
};

// A ticket's sale lines and what earlier refunds and exchanges took back of them, read once for
// all the checks and figures of one refund.
struct RefundLineFacts {
    std::vector<db::TicketService> services; // by id
    std::vector<db::TicketProduct> products; // by id
    TicketLineReturns returns;
    std::size_t productsAddedByExchanges = 0; // the last of `products`

    // Each line's share of the ticket discount, split over the lines the ticket was sold with.
    LineDiscountShares discountShares(std::optional<Money> discountAmount) const;
    const db::TicketService* service(std::int64_t id) const;
    const db::TicketProduct* product(std::int64_t id) const;
};
RefundLineFacts refundLineFacts(db::AppDatabase& db, std::int64_t ticketId);

struct RefundFigure {
    Money amount;
    bool coversAllLines = false;
    std::optional<std::vector<RefundRequestLine>> lines;
    bool promoted = false;
    std::optional<std::string> refusal;
    // The lines the figure was read from, for the refund's lines read right after it.
    std::shared_ptr<const RefundLineFacts> facts;
};

struct ReversalCard {
    std::vector<pricing::CardSaleLeft> left;
    std::optional<pricing::CardSaleLeft> sale;
};

struct ReversalPlanResult {
    std::optional<ReversalCard> card;
    std::optional<TicketReversalPlan> plan;
    std::optional<RefundFigure> refund;
    std::optional<HttpResponse> refusal;
};

struct RequestCardSale {
    std::optional<HttpResponse> refusal;
    std::optional<db::CardTransaction> row;
};

struct CardReversalTarget {
    std::vector<pricing::CardSaleLeft> left;
    std::optional<std::string> refusal;
    std::optional<pricing::CardSaleLeft> sale;
};

struct ReopenCardCapacity {
    Money capacity;
    bool paidOut = false;
    std::optional<TenderCapacity> tender;
};

struct ReopenGuards {
    Money capacity;
    std::optional<std::string> refusal;
    std::optional<TenderCapacity> tender;
};

struct ReopenCardTarget {
    Money capacity;
    std::vector<pricing::CardSaleLeft> left;
    std::optional<std::string> refusal;
    std::optional<pricing::CardSaleLeft> sale;
    std::optional<TenderCapacity> tender;
};

struct VoidCap {
    Money cap;
    Money prepaid;
};


// The card sales of a ticket: every sale's merchant order number, and those with money left.
struct TicketCardSales {
    std::vector<std::string> all;
    std::vector<pricing::CardSaleLeft> left;
};
TicketCardSales ticketCardSales(db::AppDatabase& db, std::int64_t ticketId);
// The first certificate-sale refusal of a void of the ticket: "certificate_refunded" when a
// certificate sold on it was refunded, "package_used" when one was redeemed; none for a voided ticket.
std::optional<std::string> certificateSaleVoidRefusal(db::AppDatabase& db, const db::Ticket& ticket);
// What the sale with that merchant order number has left; 0 for one the ticket does not have.
Money cardSaleRemainingFor(db::AppDatabase& db, std::int64_t ticketId, const std::string& merchantOrderNo);

class ReversalPlanner {
public:
    explicit ReversalPlanner(db::AppDatabase& db);

    ReversalPlanResult reversalPlanFor(std::int64_t ticketId, const db::Ticket& ticket, const JsonBody& body);

    // The card sale a preview body names by "cardTransactionId": none when it names none, 404
    // "no_card_sale" for an id that names no sale (or is no number), 409 "card_ref_mismatch" for a sale
    // of another ticket.
    RequestCardSale previewCardSale(std::int64_t ticketId, const JsonBody& body);
    ReopenGuards reopenGuards(std::int64_t ticketId, const db::Ticket& ticket);
    bool reopenNotSupported(std::int64_t ticketId);
    ReopenCardCapacity reopenCardCapacity(std::int64_t ticketId);
    ReopenCardTarget reopenCardTarget(std::int64_t ticketId, Money capacity, const std::optional<TenderCapacity>& tender,
                                      const std::optional<std::string>& named);
    // Throws RefundConflictException("card_already_settled") when the named sale is settled.
    void assertOrigCardSaleUnsettled(const std::optional<std::string>& merchantOrderNo);
    VoidCap voidCap(const db::Ticket& ticket, const PackageSaleVoid& packageSale);
    Money voucherVoidRefundable(const db::Ticket& ticket);
    Money remainingTenderCapacity(std::int64_t ticketId);
    bool isLateVoid(std::int64_t ticketId);

    RefundFigure refundFigure(std::int64_t ticketId, const db::Ticket& ticket,
                              const std::optional<std::vector<RefundRequestLine>>& lines, Money amount,
                              Money remainingCap);
    std::optional<Money> promotedAmountRefundTotal(std::int64_t ticketId, const db::Ticket& ticket, Money amount);
    std::vector<RefundRequestLine> allRefundableLines(std::int64_t ticketId);
    bool serviceAlreadyRefunded(std::int64_t ticketId, std::int64_t serviceLineId);
    static std::vector<RefundLineKey> refundLineKeys(const std::vector<RefundRequestLine>& lines);
    std::optional<std::string> refundLinesRefusal(std::int64_t ticketId, const std::vector<RefundLineKey>& keys);
    bool coversAllRefundableLines(std::int64_t ticketId, const std::vector<RefundRequestLine>& lines);
    std::optional<Money> lineRefundTotal(std::int64_t ticketId, const db::Ticket& ticket,
                                          const std::vector<RefundRequestLine>& lines);
    std::string overCapRefusal(const db::Ticket& ticket);

    // The card target of a reversal (Part of the shared steps): the one sale the card part goes against.
    CardReversalTarget cardReversalTarget(std::int64_t ticketId, Money amount,
                                          const std::optional<std::string>& named);
    bool isCardSaleOf(const std::string& merchantOrderNo, std::optional<std::int64_t> ticketId);

private:
    std::vector<RefundRequestLine> allRefundableLines(const RefundLineFacts& facts) const;
    std::optional<std::string> refundLinesRefusal(const RefundLineFacts& facts,
                                                  const std::vector<RefundLineKey>& keys) const;
    bool coversAllRefundableLines(const RefundLineFacts& facts, const std::vector<RefundRequestLine>& lines) const;
    std::optional<Money> lineRefundTotal(const RefundLineFacts& facts, const db::Ticket& ticket,
                                         const std::vector<RefundRequestLine>& lines);

    db::AppDatabase& db_;
};

// A reversal body: empty or null counts as {}; not JSON, or JSON that is no object, is 400
// "invalid_json"; a value nested too deep 400 with its path.
JsonBody reversalRequestBody(const std::string& text);

// A refund of the ticket's online deposit is waiting for its proof: reversals must wait for it.
bool depositRefundProofPending(db::AppDatabase& db, std::int64_t ticketId);


// A body's "lines": none when absent, null or empty; a member of the wrong type is 400 with its path
// (a quantity's with the code "invalid_quantity").
std::optional<std::vector<RefundRequestLine>> readRefundRequestLines(const JsonBody& body);

} // namespace glimmerpad::network
