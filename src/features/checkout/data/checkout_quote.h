#pragma once

// The sale as the desk describes it to the primary's pricing, the priced answer, the client of
// POST /api/checkout/quote, and the controller that keeps the newest quote of one open checkout.

#include "core/models/checkout_models.h"
#include "core/network/client/money_failure.h"
#include "core/utils/money.h"
#include "features/checkout/data/checkout_client.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::checkout {

using models::Json;

struct CheckoutQuoteTip {
    std::optional<double> rate;   // -1 stands for a custom amount; none for no tip
    bool isCustom = false;
    Money customAmount;
    Json toJson() const;
    bool operator==(const CheckoutQuoteTip&) const = default;
};

struct CheckoutQuoteDiscount {
    std::string type = "fixed";   // "fixed" (dollars) or "percent"
    double value = 0;
    Json toJson() const;
};

// A service line carries a certificate redemption that is only staged, not on the server ticket.
bool isCartRedemption(const models::CheckoutServiceLine& line);

struct CheckoutQuoteRequest {
    std::optional<std::int64_t> ticketId;
    std::optional<models::CheckoutLines> lines;
    std::optional<std::int64_t> customerId;
    std::optional<std::int64_t> collectedFromTicketId;
    std::optional<CheckoutQuoteDiscount> discount;
    std::optional<double> tierDiscountRate;
    std::optional<CheckoutQuoteTip> tip;
    std::int64_t redeemPointsRequested = 0;
    bool taxExempt = false;

    Json toJson() const;
    // Two requests are the same exactly when their JSON texts are.
    std::string text() const { return toJson().dump(); }
    bool operator==(const CheckoutQuoteRequest& other) const { return text() == other.text(); }
};

// The lines member alone, keys in the order the primary documents.
Json quoteLinesJson(const models::CheckoutLines& lines);

enum class CheckoutDepositKind { none, credit, notCaptured };

struct QuotedValueCard {
    std::int64_t id = 0;
    QString name;
    Money remainingValue;
    std::optional<Money> eligibleAmount;
    static QuotedValueCard fromJson(models::JsonView o);
};

struct QuotedUnbookedCharge {
    std::int64_t id = 0;
    QString merchantOrderNo;
    Money bill;
    Money charged;
    bool applicable = false;
    std::optional<QString> cardLast4;
    // Why it is not applicable: "exceeds_due" or "bill_unknown".
    std::optional<QString> reason;
    static QuotedUnbookedCharge fromJson(models::JsonView o);
};

// A certificate being sold that cannot be: its serial, why, and the ticket that already sold it.
struct QuotedVoucherSaleIssue {
    QString code;
    QString error;
    std::optional<std::int64_t> ticketId;
    std::optional<std::int64_t> orderNumber;
    static QuotedVoucherSaleIssue fromJson(models::JsonView o);
};

struct QuotedTenderPrices {
    QString mode;   // "none", "surcharge", "cash_discount"
    Money card;
    Money cash;
};

struct QuotedLinePrices {
    std::vector<Money> services, products, packages;
};

struct CheckoutQuoteResult {
    Money rawSubtotal, discountBase, packageTax, tierDiscountAmount, manualDiscountAmount, effectiveDiscountAmount,
        tipBase, tipAmount, serviceTax, productTax, total, pointsValue, amountDue;
    std::int64_t maxRedeemablePoints = 0;
    std::int64_t appliedRedeemPoints = 0;
    CheckoutDepositKind depositKind = CheckoutDepositKind::none;
    Money depositAmount;
    Money amountDueAfterDeposit;
    Money depositRemaining;
    // More deposit than this bill: the part the store keeps.
    Money depositSurplus;
    bool depositRefundInProgress = false;
    // The booking's deposit is applied on another of its tickets.
    bool depositHeldElsewhere = false;
    std::vector<QuotedValueCard> valueCards;
    std::optional<QuotedTenderPrices> tenderPrices;
    std::optional<Money> netCollected, pointsAlreadyApplied, packageCredit, displaySubtotal;
    std::optional<Money> storeCreditBalance, storeCreditPayableNow;
    std::optional<QuotedLinePrices> linePrices;
    std::vector<QString> voucherIssues;       // their error codes
    std::vector<QString> voucherSaleIssues;   // their error codes
    std::vector<QuotedVoucherSaleIssue> voucherSaleIssueDetails;
    bool sellsCertificate = false;
    bool mixesCertificate = false;
    std::vector<QuotedUnbookedCharge> unbookedCharges;
    std::optional<Money> amountDueAfterUnbooked;

    // A reply that lacks a required number or holds another kind there raises JsonDecodeError.
    static CheckoutQuoteResult fromJson(models::JsonView o);
};

Money heldStoredValue(const std::vector<QuotedValueCard>& cards);

class CheckoutQuoteRepository {
public:
    explicit CheckoutQuoteRepository(ClientSource client) : client_(std::move(client)) {}
    virtual ~CheckoutQuoteRepository() = default;
    // Never buffered: a quote that comes late is worth nothing. Failures pass on unchanged.
    virtual QCoro::Task<CheckoutQuoteResult> quoteRequest(CheckoutQuoteRequest request,
                                                          std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    ClientSource client_;
};

enum class CheckoutQuoteOutcome { applied, held, superseded, failed };

// Keeps the newest quote of one checkout. Answers are numbered by generation: an answer or failure
// that a later request has overtaken changes nothing and reports nothing.
class CheckoutQuoteController {
public:
    using Fetch = std::function<QCoro::Task<CheckoutQuoteResult>(CheckoutQuoteRequest)>;
    using EventSink = std::function<void(const network::ClientEvent&)>;
    using FailureSink = std::function<void(const network::MoneyFailure&)>;

    CheckoutQuoteController(Fetch fetch, std::function<bool()> shouldHold, EventSink report, FailureSink reportFailure);
    ~CheckoutQuoteController() { dispose(); }
    CheckoutQuoteController(const CheckoutQuoteController&) = delete;
    CheckoutQuoteController& operator=(const CheckoutQuoteController&) = delete;

    QCoro::Task<CheckoutQuoteOutcome> fire(CheckoutQuoteRequest request, bool changeSaved = false,
                                           bool laterChangeDropped = false);
    void flushIfIdle();
    void dispose();

    const std::shared_ptr<const CheckoutQuoteResult>& quote() const { return state_->quote; }
    const std::shared_ptr<const CheckoutQuoteResult>& heldQuote() const { return state_->held; }
    bool loading() const { return state_->loading; }
    const std::exception_ptr& error() const { return state_->error; }
    bool savedChangePending() const { return state_->savedChangePending; }
    bool staleAfterSave() const { return state_->staleAfterSave; }
    std::int64_t generation() const { return state_->generation; }

    std::function<void()> onChanged;

private:
    struct State {
        std::shared_ptr<const CheckoutQuoteResult> quote;
        std::shared_ptr<const CheckoutQuoteResult> held;
        bool loading = false;
        std::exception_ptr error;
        bool savedChangePending = false;
        bool staleAfterSave = false;
        std::int64_t generation = 0;
        bool disposed = false;
    };
    void notify();

    Fetch fetch_;
    std::function<bool()> shouldHold_;
    EventSink report_;
    FailureSink reportFailure_;
    // Shared with requests in flight, which may end after the controller is gone.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace glimmerpad::checkout
