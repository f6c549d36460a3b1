#pragma once

// The checkout's side of an e-gift deduction: the amount the primary takes from a cloud e-gift
// before the ticket is checked out. It reads the ticket's open deduction, takes one (asking again
// while the cloud has not confirmed it), retries, releases (asking a manager once when refused),
// and keeps what is unknown after a lost answer, so that nothing else is charged until it is
// read again. It keeps the deduction the checkout's banner shows.

#include "core/models/checkout_models.h"
#include "core/utils/app_language.h"
#include "features/checkout/data/stored_value_ports.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::checkout {

// A refusal answered by the primary: its code (empty when none) and status.
struct EgiftFailure {
    int status = 0;
    std::string code;
    std::string cardStatus;
    bool hasDeductionId = false;
};
std::optional<EgiftFailure> egiftHttpFailure(const std::exception_ptr& error);
// The primary has no such route: 404 without a code.
bool egiftRouteMissing(const std::exception_ptr& error);
// Sent and unanswered: the primary may have acted on it.
bool egiftLostAnswer(const std::exception_ptr& error);
// Why a lookup failed, in the cashier's terms; none for a failure that is not the primary's answer
// (or its absence).
std::optional<EgiftLookupFailure> egiftLookupFailureOf(const std::exception_ptr& error);

// Held by a shared pointer: a step still waiting on the primary keeps the flow alive after the
// checkout has gone, and then ends without touching it.
class EgiftDeductionFlow : public std::enable_shared_from_this<EgiftDeductionFlow> {
public:
    struct Hooks {
        std::function<AppLanguage()> language;
        std::function<void(const QString& text, bool error)> toast;
        // reason, the failure, severity ("error" or "warning"), extra context.
        std::function<void(const std::string& reason, std::exception_ptr error, const char* severity,
                           nlohmann::ordered_json extra)>
            report;
        // A yes-or-no question: title, body, confirm and cancel labels, whether the confirm is
        // dangerous. True for the confirm button; none when the dialog is gone.
        std::function<QCoro::Task<std::optional<bool>>(QString title, QString body, QString confirm, QString cancel,
                                                       bool danger)>
            ask;
        // The privilege prompt for refundOrder; true when granted.
        std::function<QCoro::Task<bool>()> askRefundPrivilege;
        // Whether the ticket completed meanwhile; none when that cannot be told now.
        std::function<QCoro::Task<std::optional<bool>>(std::int64_t ticketId)> ticketCompleted;
        // The ticket is paid after all: the checkout closes as paid with this text.
        std::function<void(QString text)> finishAsPaid;
        // Still on screen.
        std::function<bool()> mounted;
    };

    EgiftDeductionFlow(std::shared_ptr<EgiftPort> port, Hooks hooks);

    const std::optional<EgiftDeductionDto>& deduction() const { return egift_; }
    bool open() const { return egift_ && egift_->open(); }
    bool loading() const { return loading_; }
    // A create is waiting on the primary (and it on the cloud): the deduction shown is the one asked
    // for, pending, with no id yet; nothing may be done with it until the answer comes.
    bool creating() const { return creating_; }
    bool needsReread() const { return needsReread_; }
    bool touched() const { return touched_; }
    bool stale() const { return stale_; }
    std::optional<std::int64_t> unknownCheckoutTicketId() const { return unknownCheckoutTicketId_; }
    std::function<void()> onChanged;
    // Starts from a deduction read elsewhere (the checkout's own read at opening).
    void adopt(std::optional<EgiftDeductionDto> deduction) {
        egift_ = std::move(deduction);
        if (egift_)
            touched_ = true;
    }

    // The ticket's open deduction (none without a ticket); true when its state is known.
    QCoro::Task<bool> loadOpen(std::optional<std::int64_t> ticketId);
    // Takes the deduction for the first e-gift leg without one; the legs with its id filled in, or
    // none when nothing was taken (the cashier was told why). Errors it cannot word pass on.
    QCoro::Task<std::optional<std::vector<models::PaymentEntry>>> deduct(std::int64_t ticketId,
                                                                           std::vector<models::PaymentEntry> legs,
                                                                           EgiftCreateRequest request);
    QCoro::Task<EgiftDeductionDto> retryOnce(EgiftDeductionDto deduction);
    // True when the deduction is no longer open.
    QCoro::Task<bool> release(EgiftDeductionDto deduction, bool announce);
    QCoro::Task<> releaseIfNoCard(bool announce);
    // Before a card charge with no deduction: true when the card may be charged.
    QCoro::Task<bool> clearForCard(std::optional<std::int64_t> ticketId);
    // The card charge for the rest started (true) or was declined (false); true when recorded.
    QCoro::Task<bool> markCard(bool started);
    void markUnknown();
    void markCheckoutUnknown(std::int64_t ticketId);
    // The banner's retry of a pending deduction.
    QCoro::Task<> retryFromBanner();
    // Before anything else is charged after an answer was lost: whether the ticket completed, then
    // its open deduction. True when tenders may go on; the ticket found paid closes the checkout.
    QCoro::Task<bool> rereadIfNeeded(std::optional<std::int64_t> ticketId);
    bool rereadPending() const { return needsReread_ || unknownCheckoutTicketId_.has_value(); }
    // After a refused or failed checkout: a deduction that blocked it is read so the banner shows
    // it; one taken for these legs goes back to its card unless a card charge for the rest started.
    QCoro::Task<> afterCheckoutFailure(std::optional<std::string> code, const std::vector<models::PaymentEntry>& legs,
                                       std::optional<std::int64_t> ticketId);
    // The ticket is paid (the checkout consumed the deduction): nothing of it is left to show.
    void settle();

    static bool spends(const std::vector<models::PaymentEntry>& legs);

    static bool needsDeduction(const std::vector<models::PaymentEntry>& legs);

private:
    AppLanguage lang() const { return hooks_.language ? hooks_.language() : AppLanguage::English; }
    bool mounted() const { return !hooks_.mounted || hooks_.mounted(); }
    void toast(const QString& text, bool error) const;
    void report(const std::string& reason, std::exception_ptr error, const char* severity,
                nlohmann::ordered_json extra = nlohmann::ordered_json::object()) const;
    void changed() const;
    QCoro::Task<> releaseRefusedAsUsed(EgiftDeductionDto deduction);

    std::shared_ptr<EgiftPort> port_;
    Hooks hooks_;
    std::optional<EgiftDeductionDto> egift_;
    bool loading_ = false;
    bool creating_ = false;
    bool needsReread_ = false;
    bool touched_ = false;
    bool stale_ = false;
    std::optional<std::int64_t> unknownCheckoutTicketId_;
    // A read started without waiting for it may answer after the flow is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::checkout
