// The dialog's side of the quote cycle: what a request holds, when one is fired, and what an applied
// quote changes on screen. Every figure comes from the primary; the dialog prices nothing itself.

#include "core/network/http/api_error.h"
#include "features/checkout/data/checkout_messages.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::checkout {

// A rate of -1 marks a tip typed as an amount. The optional is tested before it is read, so with
// no rate chosen isCustom stays false.
CheckoutQuoteTip CheckoutDialogViewModel::currentTip() const {
    CheckoutQuoteTip tip;
    tip.rate = tipRate_;
    tip.isCustom = tipRate_ && *tipRate_ == -1;
    tip.customAmount = customTip_;
    return tip;
}

// Builds the request from the dialog's present state. A certificate ticket goes out by its id with
// the lines left empty. A discount passed in by the caller takes the place of the one held here;
// otherwise a positive held amount is sent as fixed dollars, and a zero one is left out.
CheckoutQuoteRequest CheckoutDialogViewModel::quoteRequest(std::optional<CheckoutQuoteDiscount> discount) const {
    CheckoutQuoteRequest r;
    r.ticketId = in_.voucherTicketId;
    if (!in_.voucherTicketId)
        r.lines = lines_;
    r.customerId = in_.customerId;
    r.collectedFromTicketId = in_.collectedFromTicketId;
    if (discount)
        r.discount = discount;
    else if (discountAmount_.isPositive())
        r.discount = CheckoutQuoteDiscount{"fixed", discountAmount_.dollars()};
    if (membershipTier_)
        r.tierDiscountRate = membershipTier_->discountRate;
    r.tip = currentTip();
    r.redeemPointsRequested = redeemPoints_;
    r.taxExempt = taxExemptSent();
    return r;
}

CheckoutDialogViewModel::CashierChoices CheckoutDialogViewModel::cashierChoices() const {
    return {tipRate_, customTip_, discountAmount_, discountIsManual_, discountCode_, redeemPoints_, tipSplit_,
            taxExempt_};
}

// Puts a snapshot back whole. The three discount fields move together, so a zero amount also
// clears the code and the manual flag, and no code is left standing without its amount. The tax
// exemption does not come back if the sale mixes in a certificate by now.
void CheckoutDialogViewModel::restoreCashierChoices(const CashierChoices& c) {
    tipRate_ = c.tipRate;
    customTip_ = c.customTip;
    tipSplit_ = c.tipSplit;
    if (c.discountAmount.isPositive()) {
        discountAmount_ = c.discountAmount;
        discountCode_ = c.discountCode;
        discountIsManual_ = c.discountIsManual;
    } else {
        discountAmount_ = Money();
        discountCode_.reset();
        discountIsManual_ = false;
    }
    redeemPoints_ = c.redeemPoints;
    taxExempt_ = mixesCertificate() ? false : c.taxExempt;
    rebuild();
}

// The task is dropped, not awaited. A QCoro task runs at once up to its first suspension, so the
// request is built before this returns: callers must have changed their state first.
void CheckoutDialogViewModel::requestQuote(bool changeSaved) {
    fireQuote(changeSaved);
}

QCoro::Task<CheckoutQuoteOutcome> CheckoutDialogViewModel::fireQuote(bool changeSaved) {
    const CashierChoices now = cashierChoices();
    // True when this request is not for a saved change, a saved one is still pending, and the
    // choices have moved on from the last snapshot.
    const bool laterDropped = !changeSaved && quotes_->savedChangePending() && savedChoices_ && !(now == *savedChoices_);
    // Without a quote there is nothing on screen to fall back to, so no snapshot is taken.
    if (changeSaved && quotes_->quote())
        savedChoices_ = now;
    // The copy lives in the coroutine's frame, so after the await it can tell whether the dialog
    // is gone before a member is touched.
    auto alive = alive_;
    CheckoutQuoteRequest request = quoteRequest();
    const CheckoutQuoteOutcome outcome = co_await quotes_->fire(std::move(request), changeSaved, laterDropped);
    // A failed request leaves the old quote on screen, so the choices go back to the snapshot that
    // belongs with it. For a saved change that is the set of choices taken when the request was
    // fired.
    if (*alive && outcome == CheckoutQuoteOutcome::failed && open_ && quotes_->quote() && savedChoices_)
        restoreCashierChoices(*savedChoices_);
    co_return outcome;
}

void CheckoutDialogViewModel::onQuoteControllerChanged() {
    if (!open_)
        return;
    const auto previous = lastAppliedQuote_;
    lastAppliedQuote_ = quotes_->quote();
    // Quotes are compared by pointer, not by figures: a notification that still carries the same
    // object does not count as a new quote.
    const bool applied = lastAppliedQuote_ && lastAppliedQuote_ != previous;
    // The exemption is cleared before the new request is built, so that request goes out without
    // it. Clearing it also keeps a second notification with the same error from entering this
    // branch and firing again.
    if (taxExempt_ && network::replyCode(quotes_->error()) == "certificate_mixed_tax_exempt") {
        certificateMixRefused_ = true;
        taxExempt_ = false;
        rebuild();
        requestQuote(true);
    } else if (!applied) {
        rebuild();
    }
    // A new quote is shown once, when what it changes has been taken over.
    if (!applied)
        return;
    // The tier is priced in now.
    tierRequote_ = false;
    savedChoices_ = cashierChoices();
    onQuoteApplied();
}

// Fits the cashier's choices to the new quote. If anything moved, the snapshot is renewed and
// another quote is fetched. With 500 points asked and 300 allowed, 300 is kept and sent; a
// following quote that still allows 300 changes nothing there, and the cycle ends.
void CheckoutDialogViewModel::onQuoteApplied() {
    bool changedAny = adoptQuotedLinePrices();
    // The call stands left of the || so that it runs even when an earlier step has already changed
    // something.
    changedAny = clampDiscountToBase() || changedAny;
    changedAny = rescaleSplitToQuote() || changedAny;
    if (const auto q = quote(); q && redeemPoints_ > q->maxRedeemablePoints) {
        redeemPoints_ = q->maxRedeemablePoints;
        changedAny = true;
    }
    rebuild();
    if (changedAny) {
        savedChoices_ = cashierChoices();
        requestQuote();
    }
}

bool CheckoutDialogViewModel::adoptQuotedLinePrices() {
    const auto q = quote();
    if (!q || !q->linePrices)
        return false;
    // Half a cent or more apart, in whole cents, is simply another number of cents.
    bool changedAny = false;
    auto adopt = [&](auto& lines, const std::vector<Money>& prices) {
        // Prices are matched to lines by position, so a list of another length is skipped whole.
        if (lines.size() != prices.size())
            return;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].price != prices[i]) {
                lines[i] = lines[i].withPrice(prices[i]);
                changedAny = true;
            }
    };
    adopt(lines_.services, q->linePrices->services);
    adopt(lines_.products, q->linePrices->products);
    adopt(lines_.packages, q->linePrices->packages);
    if (changedAny)
        ++linesGeneration_;
    return changedAny;
}

bool CheckoutDialogViewModel::rescaleSplitToQuote() {
    const auto q = quote();
    // A tip typed as an amount keeps its split as entered; a split is rescaled just for a tip
    // chosen by rate.
    if (!q || !tipSplit_ || !tipRate_ || *tipRate_ == -1)
        return false;
    auto rescaled = rescaleTipSplit(*tipSplit_, q->tipAmount);
    std::optional<std::vector<TipSplitEntry>> next;
    if (!rescaled.empty())
        next = std::move(rescaled);
    // An unchanged split must report false, or each applied quote would ask for another. An empty
    // rescale drops the split.
    if (next == tipSplit_)
        return false;
    tipSplit_ = std::move(next);
    return true;
}

// Holds the discount within the quoted base: 30.00 on a base of 20.00 becomes 20.00 and keeps its
// code. A base of zero or less clears the amount, the code and the manual flag together.
bool CheckoutDialogViewModel::clampDiscountToBase() {
    const auto q = quote();
    if (!discountAmount_.isPositive() || !q || moneyState() != CheckoutMoneyState::ready)
        return false;
    if (!q->discountBase.isPositive()) {
        discountAmount_ = Money();
        discountCode_.reset();
        discountIsManual_ = false;
        return true;
    }
    if (discountAmount_ > q->discountBase) {
        discountAmount_ = q->discountBase;
        return true;
    }
    return false;
}

std::shared_ptr<const CheckoutQuoteResult> CheckoutDialogViewModel::quote() const {
    return quotes_->quote();
}

// An error counts as cold when no quote is held, or when the one held was priced before the
// membership tier.
bool CheckoutDialogViewModel::quoteFailedCold() const {
    return quotes_->error() && (!quote() || tierRequote_);
}

bool CheckoutDialogViewModel::quoteUnusable() const {
    return quoteFailedCold() || quotes_->staleAfterSave();
}

CheckoutMoneyState CheckoutDialogViewModel::moneyState() const {
    // Failure is tested first, because a failed first quote also has no quote and would otherwise
    // show as pending.
    if (quoteFailedCold())
        return CheckoutMoneyState::failed;
    if (!quote() || tierLoading_ || tierRequote_)
        return CheckoutMoneyState::pending;
    return CheckoutMoneyState::ready;
}

bool CheckoutDialogViewModel::sellsCertificate() const {
    const auto q = quote();
    return in_.voucherTicketId || !lines_.vouchers.empty() || certificateSaleSeen_ || certificateMixRefused_ ||
           (q && q->sellsCertificate);
}

// The primary's word, by refusal or by quote, settles it first. Otherwise the cart decides: a
// certificate beside a service, product, gift card or package is a mix, a certificate alone is
// not.
bool CheckoutDialogViewModel::mixesCertificate() const {
    const auto q = quote();
    if (certificateMixRefused_ || (q && q->mixesCertificate))
        return true;
    const bool sells = in_.voucherTicketId || !lines_.vouchers.empty();
    return sells && (!lines_.services.empty() || !lines_.products.empty() || !lines_.giftCards.empty() ||
                     !lines_.packages.empty());
}

bool CheckoutDialogViewModel::sellsPrepaidValue() const {
    return !lines_.giftCards.empty() || !lines_.packages.empty() || sellsCertificate();
}

// The cashier's flag itself is left as it is; it is just held back from the request while the sale
// is a mix.
bool CheckoutDialogViewModel::taxExemptSent() const {
    return taxExempt_ && !mixesCertificate();
}

std::vector<QuotedUnbookedCharge> CheckoutDialogViewModel::appliedUnbooked() const {
    std::vector<QuotedUnbookedCharge> out;
    const auto q = quote();
    if (!q || unbookedDeclined_)
        return out;
    for (const auto& c : q->unbookedCharges)
        if (c.applicable)
            out.push_back(c);
    return out;
}

std::vector<std::int64_t> CheckoutDialogViewModel::unbookedChargeIds() const {
    std::vector<std::int64_t> ids;
    for (const auto& c : appliedUnbooked())
        ids.push_back(c.id);
    return ids;
}

// The refusal is noted before the verdict is worked out, so in an open dialog sellsCertificate()
// already answers true for this code.
bool CheckoutDialogViewModel::applyStaleQuoteRefusal(const std::string& code) {
    if (code == "certificate_mixed_tax_exempt" && open_) {
        certificateMixRefused_ = true;
        taxExempt_ = false;
        rebuild();
    }
    return isStaleQuoteRefusal(code, sellsCertificate());
}

} // namespace glimmerpad::checkout
