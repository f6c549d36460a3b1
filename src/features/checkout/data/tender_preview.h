/*
 * Models the pricing of a set of tenders against a quote, and holds the outcome for one checkout.
 * A request combines a quote request with tender legs and the ids of unbooked charges; the answer
 * carries amounts per leg and for the whole bill. The controller is given its asking function at
 * construction, so it does not depend on the repository type. Its outcome sits in a shared state
 * block that the accessors read and dispose() marks as ended.
 */
#pragma once

// The primary's evaluation of the tenders lined up against the current quote
// (POST /api/checkout/tender-preview), and the controller that keeps the newest one.

#include "features/checkout/data/checkout_quote.h"

namespace glimmerpad::checkout {

enum class PaymentStatus { underpaid, exact, overpaidCash, overpaidBlocked };

struct TenderPreviewLeg {
    TenderPreviewLeg() = default;
    TenderPreviewLeg(std::string method, Money amount) : method(std::move(method)), amount(amount) {}
    std::string method;
    Money amount;
    std::optional<Money> tendered;
    std::optional<std::int64_t> giftCardId;
    std::optional<std::int64_t> valueCardId;
    bool storeCredit = false;
    // A card just looked up is named by its lookup id; a deduction already taken is named by its
    // deduction id together with its ticket id instead.
    std::optional<std::string> egiftLookupId;
    std::optional<std::int64_t> egiftDeductionId;
    std::optional<std::int64_t> egiftTicketId;
    Json toJson() const;
};

struct TenderPreviewRequest {
    CheckoutQuoteRequest quote;
    std::vector<TenderPreviewLeg> legs;
    std::vector<std::int64_t> unbookedChargeIds;

    static TenderPreviewRequest fromQuote(CheckoutQuoteRequest quote, std::vector<TenderPreviewLeg> legs,
                                          std::vector<std::int64_t> unbookedChargeIds = {});
    Json toJson() const;
};

struct TenderPreviewLegResult {
    QString method;
    Money adjustment;
    Money charge;
    // Absent differs from zero. Resuming an e-gift compares this with the amount already deducted,
    // and an absent value counts as a mismatch there.
    std::optional<Money> recorded;
    std::optional<Money> tendered;
    std::optional<Money> balanceAfter;
    static TenderPreviewLegResult fromJson(models::JsonView o);
};

struct TenderPreviewResult {
    double rate = 0;
    std::vector<TenderPreviewLegResult> legs;
    Money surcharge;
    Money cashDiscount;
    Money totalCharge;
    std::optional<Money> amountDue;
    std::optional<Money> remaining;
    std::optional<PaymentStatus> status;
    std::optional<Money> changeDue;
    std::optional<std::vector<Money>> quickAmounts;
    static TenderPreviewResult fromJson(models::JsonView o);
};

class TenderPreviewRepository {
public:
    explicit TenderPreviewRepository(ClientSource client) : client_(std::move(client)) {}
    virtual ~TenderPreviewRepository() = default;
    // A default argument on a virtual method follows the static type of the call, so an override
    // reached through this base still gets five seconds when none is passed.
    virtual QCoro::Task<TenderPreviewResult> previewRequest(TenderPreviewRequest request,
                                                            std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    ClientSource client_;
};

// The newest preview of one checkout. A failure is absorbed: the last result stays beside it.
class TenderPreviewController {
public:
    using Preview = std::function<QCoro::Task<TenderPreviewResult>(TenderPreviewRequest)>;
    TenderPreviewController(Preview preview, CheckoutQuoteController::EventSink report)
        : preview_(std::move(preview)), report_(std::move(report)) {}
    ~TenderPreviewController() { dispose(); }
    TenderPreviewController(const TenderPreviewController&) = delete;
    TenderPreviewController& operator=(const TenderPreviewController&) = delete;

    QCoro::Task<> fireRequest(TenderPreviewRequest request);
    // May run more than once, as the destructor calls it again. The flag lives in the shared
    // state, so whoever holds a copy of that state still sees it after the controller is gone.
    void dispose() {
        state_->disposed = true;
        onChanged = nullptr;
    }

    const std::optional<TenderPreviewResult>& result() const { return state_->result; }
    const std::exception_ptr& error() const { return state_->error; }
    std::int64_t generation() const { return state_->generation; }
    std::function<void()> onChanged;

private:
    struct State {
        std::optional<TenderPreviewResult> result;
        std::exception_ptr error;
        std::int64_t generation = 0;
        bool disposed = false;
    };
    void notify() {
        if (!state_->disposed && onChanged)
            onChanged();
    }
    Preview preview_;
    CheckoutQuoteController::EventSink report_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace glimmerpad::checkout
