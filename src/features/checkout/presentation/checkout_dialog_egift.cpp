// The e-gift in checkout: the deduction the primary takes from a cloud e-gift before the ticket is
// checked out. The dialog keeps one `EgiftDeductionFlow` for its ticket; this file gives the flow
// the dialog's prompts and toasts, and holds the dialog's own e-gift steps: the tender for a card
// number, the deduction taken before a card charge, continuing a deduction taken earlier, and the
// re-read that stands before every tender after an answer was lost.

#include "core/network/http/api_error.h"
#include "core/utils/money_format.h"
#include "features/checkout/data/checkout_messages.h"
#include "features/checkout/data/egift_messages.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <QPointer>

#include <algorithm>

namespace glimmerpad::checkout {

namespace {

// The primary's answer or its absence, as opposed to a fault of this device.
bool egiftRequestFailure(const std::exception_ptr& error) {
    // Needs a non-null pointer, since rethrowing null is undefined; the caller passes what its
    // catch block captured. Refusals and request errors give true, everything else false.
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError&) {
        return true;
    } catch (const StoredValueRefusal&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// Wires the flow to this dialog through hooks. Each hook holds a QPointer that turns null when the
// view model is destroyed, so a flow that outlives it gets neutral answers instead of reaching a
// dead object.
void CheckoutDialogViewModel::buildEgiftFlow() {
    EgiftDeductionFlow::Hooks h;
    QPointer<CheckoutDialogViewModel> d = this;
    h.language = [d] { return d ? d->lang() : AppLanguage::English; };
    h.toast = [d](const QString& text, bool error) {
        if (d)
            d->toast(text, error);
    };
    h.report = [d](const std::string& reason, std::exception_ptr error, const char* severity,
                   nlohmann::ordered_json extra) {
        if (d)
            d->reportError(reason, error, severity, std::move(extra));
    };
    h.ask = [d](QString title, QString body, QString confirm, QString cancel, bool danger) {
        // The inner coroutine takes everything as parameters because these are copied into its
        // frame, whereas captures would live in a lambda object that is gone once the call
        // returns.
        return [](std::decay_t<decltype(d)> d, QString title, QString body, QString confirm, QString cancel,
                  bool danger) -> QCoro::Task<std::optional<bool>> {
            if (!d)
                co_return std::nullopt;
            QVariantMap question{
                {"title", title}, {"message", body}, {"confirm", confirm}, {"cancel", cancel}, {"danger", danger}};
            QPointer<CheckoutDialogViewModel> still = d;
            const QVariant answer = co_await still->ask(QStringLiteral("egiftQuestion"), std::move(question));
            // No value means the dialog went away; a question dismissed without an answer counts
            // as false.
            if (!still || !still->open_)
                co_return std::nullopt;
            co_return answer.isValid() && answer.toBool();
        }(d, std::move(title), std::move(body), std::move(confirm), std::move(cancel), std::move(danger));
    };
    h.askRefundPrivilege = [d]() {
        return [](std::decay_t<decltype(d)> d) -> QCoro::Task<bool> {
            if (!d || !d->svc_.askApproval)
                co_return false;
            QPointer<CheckoutDialogViewModel> still = d;
            const auto token = co_await still->svc_.askApproval(Permission::refundOrder);
            co_return still&& token.has_value();
        }(d);
    };
    h.ticketCompleted = [d](std::int64_t ticketId) {
        return [](std::decay_t<decltype(d)> d, std::int64_t ticketId) -> QCoro::Task<std::optional<bool>> {
            if (!d || !d->svc_.checkout)
                co_return std::nullopt;
            try {
                QPointer<CheckoutDialogViewModel> still = d;
                const QString status = co_await still->svc_.checkout->ticketStatus(ticketId);
                co_return status == QLatin1String("completed");
            } catch (...) {
                // No value means the status is unknown, which differs from a ticket known not to
                // be completed.
                co_return std::nullopt;
            }
        }(d, std::move(ticketId));
    };
    h.finishAsPaid = [d](QString text) {
        // A QCoro task starts at the call, so finishAsPaid runs on although its task is not
        // awaited here. Its own flag absorbs repeated calls.
        if (d && d->existingTicketId())
            d->finishAsPaid(*d->existingTicketId(), std::move(text));
    };
    h.mounted = [d] { return d && d->open_; };
    // A placeholder port fills the gap, so the flow and the card lookup can use svc_.egift without
    // a null test.
    if (!svc_.egift)
        svc_.egift = std::make_shared<UnavailableEgift>();
    egiftFlow_ = std::make_shared<EgiftDeductionFlow>(svc_.egift, std::move(h));
    egiftFlow_->onChanged = [d] {
        if (d)
            d->rebuild();
    };
}

QCoro::Task<bool> CheckoutDialogViewModel::rereadIfNeeded() {
    auto flow = egiftFlow_;
    co_return co_await flow->rereadIfNeeded(existingTicketId());
}

// Holds the tender lock through the re-read. After the await the lock can be released only if the
// view model still exists.
QCoro::Task<> CheckoutDialogViewModel::egiftRereadLocked() {
    auto alive = alive_;
    takeTenderLock();
    co_await rereadIfNeeded();
    if (*alive)
        releaseTenderLock();
}

QCoro::Task<> CheckoutDialogViewModel::releaseEgiftIfNoCard(bool announce) {
    auto flow = egiftFlow_;
    try {
        co_await flow->releaseIfNoCard(announce);
    } catch (...) {
        // Not the primary's answer: the deduction stays as it was, with its banner.
        reportError("egift_release_failed", std::current_exception(), "warning");
    }
}

std::optional<terminal::PendingSale> CheckoutDialogViewModel::egiftCardMarkerHere(const EgiftDeductionDto& d) const {
    if (!svc_.pendingSales)
        return std::nullopt;
    return svc_.pendingSales->saleRecordOf(d.ticketId);
}

// A deduction whose card charge never began needs nothing from this device; one whose charge began
// needs the sale record kept here.
bool CheckoutDialogViewModel::egiftCardRecoverableHere(const EgiftDeductionDto& d) const {
    return !d.cardStarted || egiftCardMarkerHere(d).has_value();
}

// Looks the card up, then turns away in order a failed or unreadable lookup, an inactive card, an
// empty balance and a blocked tender, before the leg goes to payStoredValueLeg. Each of these is
// told by a toast while the dialog is open.
QCoro::Task<> CheckoutDialogViewModel::runPayByEgift(QString cardNumber) {
    auto alive = alive_;
    auto flow = egiftFlow_;
    std::optional<EgiftLookupResult> card;
    try {
        auto port = svc_.egift;
        card = co_await port->lookup(std::move(cardNumber));
    } catch (...) {
        if (!*alive || !open_)
            co_return;
        const auto error = std::current_exception();
        if (const auto failure = egiftLookupFailureOf(error)) {
            toast(egiftLookupFailureMessage(lang(), *failure), true);
        } else {
            // The report names the failure's kind only: never the card number.
            reportError("egift_lookup_unreadable", error);
            toast(egiftLookupFailureMessage(lang(), EgiftLookupFailure::unavailable), true);
        }
        co_return;
    }
    if (!*alive || !open_)
        co_return;
    if (!card->active()) {
        toast(egiftCardStatusMessage(lang(), card->cardStatus), true);
        co_return;
    }
    const auto noBalance = [] {
        return tr3("This e-gift has no balance left.", "此電子禮品卡已無餘額。", "此电子礼品卡已无余额。");
    };
    if (!card->available.isPositive()) {
        toast(noBalance(), true);
        co_return;
    }
    // Tested after the lookup, because the quote can change while that await is pending.
    if (tenderBlocked()) {
        toast(priceChangedText(lang()), true);
        co_return;
    }
    const auto d = due();
    if (!d)
        co_return;
    // Asks for the whole amount due even if the card holds less; texts.part words the case where
    // some of the bill remains.
    TenderPreviewLeg leg(std::string("egift_card"), *d);
    leg.egiftLookupId = card->lookupId.toStdString();
    models::PaymentEntry entry;
    entry.method = QString::fromUtf8("egift_card");
    entry.egiftLookupId = card->lookupId;
    entry.maskedCardRef = card->maskedRef;
    StoredValueTexts texts;
    texts.nothing = noBalance;
    texts.part = [masked = card->maskedRef](const QString& recorded, const QString& remaining) {
        const QString label = egiftLegLabel(activeLanguage(), masked);
        return tr3(label + ": " + recorded + " applied — " + remaining + " remaining",
                   label + " 已使用 " + recorded + "，尚餘 " + remaining, label + " 已使用 " + recorded + "，尚余 " + remaining);
    };
    texts.subLine = [masked = card->maskedRef](const QString& after) {
        const QString label = egiftLegLabel(activeLanguage(), masked);
        return tr3(label + " — " + after + " remaining", label + " — 剩餘 " + after, label + " — 剩余 " + after);
    };
    co_await payStoredValueLeg(std::move(leg), std::move(entry), "checkout.egift", std::move(texts));
}

// Builds the body for both the e-gift dry run and the checkout itself, so the two agree while
// legs, source and view model state stay the same. Without a quote the discount, total and points
// keep their defaults.
CheckoutBodyInput CheckoutDialogViewModel::checkoutBodyFor(const std::vector<models::PaymentEntry>& legs,
                                                           const QString& source) const {
    CheckoutBodyInput body;
    const auto q = quote();
    body.payments = legs;
    if (q) {
        body.discountAmount = q->effectiveDiscountAmount;
        body.quotedTotal = q->total;
        body.redeemPoints = q->appliedRedeemPoints;
    }
    body.discountSource = source.toStdString();
    body.tip = currentTip();
    if (tipSplit_) {
        std::vector<TipAllocation> allocations;
        for (const auto& e : *tipSplit_)
            allocations.push_back({e.staffId, e.amount.cents()});
        body.tipAllocations = std::move(allocations);
    }
    body.checkoutStaffId = svc_.staffId ? svc_.staffId() : std::nullopt;
    body.taxExempt = taxExemptSent();
    return body;
}

QCoro::Task<std::optional<std::vector<models::PaymentEntry>>>
CheckoutDialogViewModel::egiftDeduct(std::int64_t ticketId, std::vector<models::PaymentEntry> legs, QString source) {
    auto flow = egiftFlow_;
    EgiftCreateRequest request;
    // The primary dry-runs exactly the checkout that will follow before it takes the money.
    request.checkout = checkoutBody(checkoutBodyFor(legs, source));
    // The same kinds of approval go along as with the checkout, so the dry run is judged with them
    // too.
    request.actionToken = freshDiscountApprovalToken();
    request.taxExemptToken = taxExemptTokenForCheckout();
    request.taxExemptTokenIsApproval = taxExemptTokenIsApproval();
    co_return co_await flow->deduct(ticketId, std::move(legs), std::move(request));
}

// Takes the e-gift part before a card is charged. An empty result stands for a closed dialog, a
// missing ticket, a deduction not taken or a failure; an exception is reported and told here while
// the dialog is open.
QCoro::Task<std::optional<std::vector<models::PaymentEntry>>>
CheckoutDialogViewModel::egiftDeductBeforeCard(std::vector<models::PaymentEntry> legs) {
    auto alive = alive_;
    const QString source = effectiveDiscountSource();
    std::exception_ptr failure;
    try {
        std::optional<std::int64_t> ticketId;
        // A service redeemed in the cart goes through ensureTicketBeforeCard, which may give no
        // id; that ends the attempt below.
        if (std::any_of(lines_.services.begin(), lines_.services.end(), [](const auto& s) { return isCartRedemption(s); }))
            ticketId = co_await ensureTicketBeforeCard();
        else
            ticketId = co_await ensureTicket();
        if (!*alive || !open_ || !ticketId)
            co_return std::nullopt;
        // Deposits and unbooked charges are added first, so the dry run sees them as the checkout
        // will.
        auto taken = co_await egiftDeduct(*ticketId, withDepositLegs(std::move(legs)), source);
        if (!*alive || !open_)
            co_return std::nullopt;
        co_return taken;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || !open_)
        co_return std::nullopt;
    // A refusal or a missing answer gets the refusal wording and may call for a new quote; a fault
    // of this device is reported without a reply code.
    if (egiftRequestFailure(failure)) {
        const std::string code = network::replyCode(failure);
        reportError("egift_deduction_refused", failure, "warning", {{"code", code}});
        RefusalContext context;
        context.taxExemptWithoutDiscountApproval = taxExemptSent() && !freshDiscountApprovalToken();
        context.sellsCertificate = sellsCertificate();
        toast(checkoutRefusalText(lang(), failure, context), true);
        // applyStaleQuoteRefusal runs for any non-empty code; price_changed asks for a new quote
        // even when it returns false.
        if (!code.empty() && (applyStaleQuoteRefusal(code) || code == "price_changed"))
            requestQuote(true);
    } else {
        reportError("egift_deduction_failed", failure);
        toast(checkoutFailureMessage(lang(), failure), true);
    }
    co_return std::nullopt;
}

// A deduction taken earlier (by this dialog before a failure, by an earlier one or on another
// device) pays its part again: what remains goes to the split, or the deduction alone completes.
QCoro::Task<> CheckoutDialogViewModel::runResumeEgift() {
    auto alive = alive_;
    auto flow = egiftFlow_;
    const auto ticketId = existingTicketId();
    // Only a succeeded deduction on an existing ticket can pay again, and not while tenders are
    // blocked.
    if (!flow->deduction() || flow->deduction()->status != QLatin1String("succeeded") || tenderBlocked() || !ticketId)
        co_return;
    // A pending re-read takes this call's place: payment is not resumed in the same run, so it has
    // to be started again.
    if (flow->rereadPending()) {
        co_await egiftRereadLocked();
        co_return;
    }
    // Copied, because the flow's own deduction can change during the awaits below.
    const EgiftDeductionDto deduction = *flow->deduction();
    if (!egiftCardRecoverableHere(deduction)) {
        toast(egiftCardNotRecoverableMessage(lang(), noTerminal()), true);
        co_return;
    }
    std::optional<std::int64_t> requiredCardCents;
    // The check above ensures a record exists whenever the card charge has begun. Its amount is
    // passed on as the one the card part of the bill has to match.
    if (deduction.cardStarted)
        requiredCardCents = egiftCardMarkerHere(deduction)->amountCents;
    const auto ensureDiscountApprovalResult = co_await ensureDiscountApproval();
    if (!ensureDiscountApprovalResult || !*alive || !open_)
        co_return;
    const auto ensureTaxExemptApprovalResult = co_await ensureTaxExemptApproval();
    if (!ensureTaxExemptApprovalResult || !*alive || !open_)
        co_return;
    // Read after the approvals, since what is due can change while they are awaited.
    const auto d = due();
    if (!d)
        co_return;
    takeTenderLock();
    TenderPreviewLeg previewLeg(std::string("egift_card"), *d);
    previewLeg.egiftDeductionId = deduction.deductionId;
    previewLeg.egiftTicketId = *ticketId;
    const auto priced = co_await previewStoredValue(std::move(previewLeg), "checkout.egift");
    if (!*alive)
        co_return;
    if (!priced) {
        releaseTenderLock();
        co_return;
    }
    // The deduction must fit the bill whole: with 50.00 taken, a recorded 40.00 is refused, and so
    // is an absent value.
    if (priced->recorded != deduction.amount) {
        toast(tr3("The bill is now less than the e-gift payment. Release the e-gift and start the payment again.",
                  "帳單金額已小於電子禮品卡扣款金額。請釋放電子禮品卡後重新付款。",
                  "账单金额已小于电子礼品卡扣款金额。请释放电子礼品卡后重新付款。"),
              true);
        releaseTenderLock();
        co_return;
    }
    models::PaymentEntry leg;
    leg.method = QString::fromUtf8("egift_card");
    leg.amount = deduction.amount;
    leg.egiftDeductionId = deduction.deductionId;
    leg.maskedCardRef = deduction.maskedRef;
    leg.egiftTicketId = *ticketId;
    // Three ways on: an open remainder goes to the split, bound to the started card charge if
    // there is one; no remainder although a card charge began is refused; otherwise the deduction
    // pays the bill alone.
    if (priced->remaining.isPositive()) {
        co_await splitRemainderAfter(leg, requiredCardCents);
    } else if (requiredCardCents) {
        refuseOtherCardAmount(*requiredCardCents);
    } else {
        const QString method = leg.method;
        std::function<QString()> subLine = [masked = deduction.maskedRef] {
            return egiftLegLabel(activeLanguage(), masked);
        };
        const bool confirmed = co_await confirmPayment(deduction.amount, method, std::move(subLine));
        if (!*alive)
            co_return;
        if (confirmed) {
            std::vector<models::PaymentEntry> settled{leg};
            co_await completeWith(std::move(settled), priced->preview);
        } else {
            // Declining leads to a release attempt, so the deduction is not simply left waiting.
            co_await releaseEgiftIfNoCard(true);
        }
    }
    // Reached by all three ways; the earlier exits with a live view model release the lock
    // themselves.
    if (*alive)
        releaseTenderLock();
}

} // namespace glimmerpad::checkout
