// The split payment: opening the split dialog (from the payment column, or for the rest of a bill
// that a stored-value tender paid in part) and carrying its priced legs out: the approvals, the
// custom tenders confirmed one by one, the card leg on the terminal or a stand-alone machine with
// its retries, and the hand-off of every leg to the completion.

#include "features/checkout/data/checkout_messages.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "features/checkout/presentation/split_payment_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <algorithm>

namespace glimmerpad::checkout {

namespace {

bool legsHoldMethod(const std::vector<models::PaymentEntry>& legs, const char* method) {
    return std::any_of(legs.begin(), legs.end(), [&](const auto& l) { return l.method == QLatin1String(method); });
}

} // namespace

SplitPaymentViewModel* CheckoutDialogViewModel::splitPayment() const {
    return split_.get();
}

// Starting from an empty list, what comes back is what withDepositLegs adds by itself; of that,
// the online deposits are kept and go into the split as legs already fixed.
std::vector<models::PaymentEntry> CheckoutDialogViewModel::splitLockedDepositLegs() const {
    std::vector<models::PaymentEntry> out;
    for (auto& leg : withDepositLegs({}))
        if (leg.method == QLatin1String("online_deposit"))
            out.push_back(std::move(leg));
    return out;
}

// Turns tender names into method strings. collectSplitStoreTenders later turns a leg's method back
// into the name it shows the cashier.
QStringList CheckoutDialogViewModel::customMethodsForSplit() const {
    QStringList out;
    for (const auto& name : customTenders())
        out << models::customTenderMethod(name);
    return out;
}

Money CheckoutDialogViewModel::storeCreditForSplit() const {
    const auto q = quote();
    return q && q->storeCreditPayableNow ? *q->storeCreditPayableNow : Money();
}

// Opens the dialog and waits for its answer. An empty result means it was cancelled, held nothing
// confirmable, or the checkout closed meanwhile; callers treat all of these as no split.
QCoro::Task<std::optional<SplitPaymentResult>>
CheckoutDialogViewModel::showSplitPaymentDialog(std::vector<models::PaymentEntry> lockedLegs) {
    // The quote request and the unbooked charge ids are fixed here, at opening. A price that moves
    // while the dialog is up is caught later, by comparing the preview's due with the current
    // quote.
    SplitPaymentInputs inputs{customMethodsForSplit(), std::move(lockedLegs), quoteRequest(), unbookedChargeIds(),
                              storeCreditForSplit()};
    SplitPaymentServices services;
    services.previews = svc_.previews;
    services.reportFailure = svc_.reportFailure;
    services.userAction = [this](const std::string& action, const std::string& value) { userAction(action, value); };
    // A model left from an earlier split is handed to Qt for deletion from the event loop, not
    // destroyed on the spot.
    if (split_)
        split_.release()->deleteLater();
    split_ = std::make_unique<SplitPaymentViewModel>(std::move(inputs), std::move(services));
    auto alive = alive_;
    std::function<QVariantMap()> wording = [] { return QVariantMap{{"title", tr3("Split", "分期", "分期")}}; };
    QVariantMap noData;
    const QVariant answer = co_await ask("splitPayment", std::move(noData), std::move(wording));
    if (!*alive)
        co_return std::nullopt;
    std::optional<SplitPaymentResult> result;
    if (split_) {
        // The result is read before the model is closed and given up.
        if (answer.toBool())
            result = split_->confirmable();
        split_->close();
        // QML may still hold the dialog until its prompt, gone with the prompt's row, is deleted.
        split_.release()->deleteLater();
        emit promptChanged();
    }
    // Tested after the cleanup, so the split model is put away even when the checkout was closed,
    // and its result is then discarded.
    if (!open_)
        co_return std::nullopt;
    co_return result;
}

// Holds the tender lock from before the dialog opens until the split has completed or been given
// up. Each exit on a living dialog passes through the release at the end.
QCoro::Task<> CheckoutDialogViewModel::runSplitPayment() {
    auto alive = alive_;
    takeTenderLock();
    auto locked = splitLockedDepositLegs();
    const auto result = co_await showSplitPaymentDialog(std::move(locked));
    if (!*alive)
        co_return;
    if (result)
        co_await completeSplitResult(*result);
    if (*alive)
        releaseTenderLock();
}

// Here the first tender is already fixed, so it joins the deposits as a locked leg and the dialog
// splits what is left. When requiredCardCents is set, the card part of the new split must come to
// that amount.
QCoro::Task<> CheckoutDialogViewModel::splitRemainderAfter(models::PaymentEntry first,
                                                           std::optional<std::int64_t> requiredCardCents) {
    auto alive = alive_;
    auto locked = splitLockedDepositLegs();
    locked.push_back(first);
    const auto result = co_await showSplitPaymentDialog(std::move(locked));
    if (!*alive || !open_)
        co_return;
    if (!result) {
        // With the rest of the bill abandoned, an e-gift that opened the split has to be given
        // back, unless a card charge stands against it.
        if (first.method == QLatin1String("egift_card"))
            co_await releaseEgiftIfNoCard(true);
        co_return;
    }
    co_await completeSplitResult(*result, requiredCardCents);
}

void CheckoutDialogViewModel::refuseOtherCardAmount(std::int64_t cents) {
    if (!open_)
        return;
    const QString amount = checkoutMoney(Money::fromCents(cents));
    toast(tr3("This ticket's card was already charged " + amount + ". To finish, the card part must be exactly " + amount +
                  ": restore the tip or discount it had, or have a manager release the e-gift. The card was not charged "
                  "again.",
              "這張工單的信用卡已扣款 " + amount + "。要完成結帳，刷卡部分必須剛好是 " + amount +
                  "：請恢復原本的小費或折扣，或請主管釋放電子禮品卡。信用卡沒有再次扣款。",
              "这张工单的信用卡已扣款 " + amount + "。要完成结账，刷卡部分必须刚好是 " + amount +
                  "：请恢复原本的小费或折扣，或请主管释放电子礼品卡。信用卡没有再次扣款。"),
          true);
}

// Carries a confirmed split to completion. The order matters: the required card amount, then the
// approvals, then the e-gift, then the card or the custom tenders, and the hand-off last.
// Everything that can be refused without moving money comes first, and after each await the
// dialog's life is checked before its members are used.
QCoro::Task<> CheckoutDialogViewModel::completeSplitResult(SplitPaymentResult result,
                                                           std::optional<std::int64_t> requiredCardCents) {
    auto alive = alive_;
    // The card was already charged during an e-gift payment: only that very amount may finish it.
    if (requiredCardCents && !splitChargesExactly(result, *requiredCardCents)) {
        refuseOtherCardAmount(*requiredCardCents);
        co_return;
    }
    bool approved = co_await ensureDiscountApproval();
    if (!*alive)
        co_return;
    if (approved)
        approved = co_await ensureTaxExemptApproval();
    if (!*alive)
        co_return;
    if (!approved || !open_) {
        // A refused approval ends the split, so an e-gift leg is released here too.
        if (open_ && legsHoldMethod(result.payments, "egift_card"))
            co_await releaseEgiftIfNoCard(true);
        co_return;
    }
    // Finds the leg to be charged here: a positive card amount that is not tied to an unbooked
    // charge. It takes the list as an argument because the list may be replaced below.
    const auto cardLegAt = [](const std::vector<models::PaymentEntry>& legs) {
        return std::find_if(legs.begin(), legs.end(), [](const auto& p) {
            return p.method == QLatin1String("credit_card") && p.amount.isPositive() && !p.unbookedChargeId;
        });
    };
    auto payments = result.payments;
    if (cardLegAt(payments) != payments.end()) {
        // The amount put on the card comes from the preview and can differ from the leg's own
        // amount, so without it the split stops before any charge.
        if (!result.cardCharge) {
            reportMoneyFailure(std::make_exception_ptr(std::runtime_error("split card leg without a previewed charge")),
                               "checkout.split");
            co_return;
        }
        // The e-gift is taken before the card is charged for the rest, never after.
        if (EgiftDeductionFlow::needsDeduction(payments)) {
            auto taken = co_await egiftDeductBeforeCard(std::move(payments));
            if (!*alive || !taken)
                co_return;
            payments = std::move(*taken);
        }
        // Tested by method, so an e-gift that was already deducted before this split counts as
        // well. The leg's index is likewise looked up in the list as it stands after the
        // deduction.
        const bool egift = legsHoldMethod(payments, "egift_card");
        const auto index = static_cast<std::size_t>(cardLegAt(payments) - payments.begin());
        const Money tip = Money::fromCents(cardTipCents(payments));
        const auto leg =
            co_await driveSplitCardLeg(egift, result.preview.amountDue, tip, payments[index].amount, *result.cardCharge);
        if (!*alive)
            co_return;
        if (!leg) {
            // Cancel Order: the e-gift goes back unless its card charge may have happened.
            if (egift && open_)
                co_await releaseEgiftIfNoCard(true);
            co_return;
        }
        // The finished card leg replaces the planned one in its place, so the order of the legs
        // holds.
        payments[index] = *leg;
        co_await completeWith(std::move(payments), result.preview, result.change);
        co_return;
    }
    // Starts as collected: with no custom tender among the legs there is nothing to confirm, and
    // the split goes straight to completion.
    SplitStoreTenders collected{true, payments};
    if (std::any_of(payments.begin(), payments.end(), [](const auto& p) { return models::isCustomTender(p.method); }))
        collected = co_await collectSplitStoreTenders(result);
    if (!*alive)
        co_return;
    if (!collected.ok) {
        // The returned payments carry a deduction id once an e-gift has been taken, and that id
        // decides whether there is something to give back.
        if (open_ && std::any_of(collected.payments.begin(), collected.payments.end(),
                                 [](const auto& p) { return p.egiftDeductionId.has_value(); }))
            co_await releaseEgiftIfNoCard(true);
        co_return;
    }
    co_await completeWith(std::move(collected.payments), result.preview, result.change);
}

// Tenders taken outside the program (the store's custom tenders) are confirmed one by one, in leg
// order; the first one declined ends the split with nothing recorded.
QCoro::Task<CheckoutDialogViewModel::SplitStoreTenders>
CheckoutDialogViewModel::collectSplitStoreTenders(SplitPaymentResult result) {
    auto alive = alive_;
    // Starts as not ok, so each early return is a refusal. The payments travel with it, so that
    // the caller can see whether an e-gift was taken on the way.
    SplitStoreTenders out{false, result.payments};
    const auto q = quote();
    if (q && appliedUnbooked().empty() && previewPricedAnotherBill(result.preview, q->amountDue))
        co_return out;
    // Read before the deduction below, so it tells whether an e-gift had already been taken when
    // collecting began.
    const bool throughDeduction = std::any_of(out.payments.begin(), out.payments.end(),
                                              [](const auto& p) { return p.egiftDeductionId.has_value(); });
    const bool clear = co_await clearToCollectOutside(throughDeduction);
    if (!*alive || !open_ || !clear)
        co_return out;
    if (EgiftDeductionFlow::needsDeduction(out.payments)) {
        // The e-gift is taken before the cashier is asked about money in hand. A copy is passed,
        // so on failure the payments returned are still the earlier ones.
        auto taken = co_await egiftDeductBeforeCard(out.payments);
        if (!*alive || !open_ || !taken)
            co_return out;
        out.payments = std::move(*taken);
    }
    for (const auto& leg : result.payments) {
        const auto name = models::customTenderName(leg.method);
        if (!name)
            continue;
        // The cashier is asked for what the preview charges on this method, not for the leg's
        // share of the bill. A leg of 50.00 priced at 51.50 asks about 51.50; without a priced leg
        // the leg's own amount stands.
        Money amount = leg.amount;
        for (const auto& priced : result.preview.legs)
            if (priced.method == leg.method) {
                amount = priced.charge;
                break;
            }
        const QString amountText = checkoutMoney(amount);
        std::function<QString()> question = [amountText, name = *name] {
            return tr3("Received " + amountText + " by " + name + "?", "已透過 " + name + " 收到 " + amountText + "？",
                       "已通过 " + name + " 收到 " + amountText + "？");
        };
        const QString noMethod;
        std::function<QString()> noSubLine;
        const bool confirmed = co_await confirmPayment(amount, noMethod, std::move(noSubLine), std::move(question));
        if (!*alive || !open_ || !confirmed)
            co_return out;
    }
    // Reached after every custom tender has been confirmed, or when there was none.
    out.ok = true;
    co_return out;
}

// True means retry. A prompt that ends without an answer yields an invalid QVariant, which reads
// as false and so counts as cancelling.
QCoro::Task<bool> CheckoutDialogViewModel::askSplitCardRetry(Money charge) {
    const QString amount = checkoutMoney(charge);
    std::function<QVariantMap()> wording = [amount] {
        return QVariantMap{
            {"title", tr3("Card Payment Not Completed", "刷卡未完成", "刷卡未完成")},
            {"message", tr3("The order will not complete until the card portion (" + amount +
                                ") succeeds. Retry the card charge, or cancel the whole order.",
                            "刷卡部分（" + amount + "）尚未成功，訂單不會完成。可重新刷卡，或取消整筆訂單。",
                            "刷卡部分（" + amount + "）尚未成功，订单不会完成。可重新刷卡，或取消整笔订单。")},
            {"confirm", tr3("Retry Card", "重新刷卡", "重新刷卡")},
            {"cancel", tr3("Cancel Order", "取消訂單", "取消订单")}};
    };
    QVariantMap data;
    const QVariant answer = co_await ask("splitCardFailed", std::move(data), std::move(wording));
    co_return answer.toBool();
}

// Tries the card leg until it is paid or given up. The charge is what the card pays, while the
// returned leg keeps legAmount as its share of the bill. An empty result means no leg to record,
// and completeSplitResult then releases the e-gift if no card charge stands against it.
QCoro::Task<std::optional<models::PaymentEntry>>
CheckoutDialogViewModel::driveSplitCardLeg(bool egift, std::optional<Money> previewDue, Money tip, Money legAmount,
                                           Money charge) {
    auto alive = alive_;
    const auto q = quote();
    // The split was priced on another amount due than the current quote shows, so the card is left
    // alone and a fresh quote is fetched.
    if (previewDue && q && *previewDue != q->amountDue) {
        toast(priceChangedText(lang()), true);
        requestQuote(true);
        co_return std::nullopt;
    }
    for (;;) {
        // A certificate staged in the cart is written to the ticket before any card is charged.
        if (std::any_of(lines_.services.begin(), lines_.services.end(), [](const auto& s) { return isCartRedemption(s); })) {
            const auto id = co_await ensureTicketBeforeCard();
            if (!*alive || !id)
                co_return std::nullopt;
        }
        // Inside the loop on purpose: time passes while the retry question is open, so the quote
        // is checked again before each attempt.
        const bool holds = co_await quoteStillHoldsBeforeCharge();
        if (!*alive || !holds)
            co_return std::nullopt;
        bool failed = false;
        // Both callbacks must be set and a terminal present; otherwise the card is run on a
        // stand-alone machine and the cashier confirms it by hand.
        if (svc_.hasTerminal && svc_.hasTerminal() && svc_.terminalSale) {
            // Taken on each pass, because the previous attempt released the lock before the retry
            // question.
            takeTenderLock();
            // Must be read before the next call, which can create the ticket and would make every
            // ticket look known.
            const bool knewTicket = existingTicketId().has_value();
            const auto ticketId = co_await ensureTicketBeforeCard();
            if (!*alive)
                co_return std::nullopt;
            if (!ticketId) {
                releaseTenderLock();
                co_return std::nullopt;
            }
            co_await recordCardDiscountApproval(*ticketId);
            if (!*alive)
                co_return std::nullopt;
            auto flow = egiftFlow_;
            // The primary hears of the card charge for the rest before it starts; without an
            // e-gift in the split, a ticket that existed before may carry one opened elsewhere.
            bool mayCharge = true;
            if (egift)
                mayCharge = co_await flow->markCard(true);
            else if (knewTicket)
                mayCharge = co_await flow->clearForCard(*ticketId);
            if (!*alive)
                co_return std::nullopt;
            if (!mayCharge) {
                releaseTenderLock();
                co_return std::nullopt;
            }
            // Stays empty if the sale throws. The error is reported and the leg ends below without
            // a retry offer, since nobody can tell here whether the card was charged.
            std::optional<terminal::PaymentResult> result;
            try {
                result = co_await chargeCard(charge, *ticketId, tip, egift);
            } catch (...) {
                if (*alive)
                    reportError("card_sale_failed", std::current_exception());
            }
            if (!*alive)
                co_return std::nullopt;
            if (open_)
                releaseTenderLock();
            // The marker is kept before open_ is tested, so an approved charge leaves its mark
            // even if the checkout was closed while the terminal was busy.
            if (result && result->approved()) {
                // Marked again at once: a reused approval comes back with its marker cleared.
                keepCardMarker(*ticketId, charge, *result, egift);
                if (!open_)
                    co_return std::nullopt;
                co_return cardLeg(legAmount, charge, *result);
            }
            if (!open_ || !result)
                co_return std::nullopt;
            // A declined card took nothing; an unknown one may have: its mark stays.
            if (egift && result->declined()) {
                co_await flow->markCard(false);
                if (!*alive || !open_)
                    co_return std::nullopt;
            }
            // A decline is reported as a warning, an unknown outcome as an error, because the
            // latter may have moved money. Both go on to the retry question.
            if (svc_.reportEvent)
                svc_.reportEvent({"card_terminal_failure", result->declined() ? "warning" : "error",
                                  std::string("split card leg terminal sale ") +
                                      (result->declined() ? "declined" : "unknown"),
                                  {{"ticketId", *ticketId},
                                   {"reason", result->message.value_or(std::string())},
                                   {"transNo", result->transNo.value_or(std::string())}}});
            failed = true;
        } else {
            auto flow = egiftFlow_;
            bool mayCharge = true;
            // The same announcement as on the terminal path, made before the cashier is asked,
            // since the stand-alone machine may be run at any moment from then on.
            if (egift)
                mayCharge = co_await flow->markCard(true);
            else if (const auto ticketId = existingTicketId())
                mayCharge = co_await flow->clearForCard(*ticketId);
            if (!*alive || !open_ || !mayCharge)
                co_return std::nullopt;
            const QString cardMethod = QString::fromUtf8("credit_card");
            const bool confirmed = co_await confirmPayment(charge, cardMethod);
            if (!*alive || !open_)
                co_return std::nullopt;
            // The cashier's word is the whole proof here, so the leg carries the method and amount
            // and no terminal details.
            if (confirmed) {
                models::PaymentEntry leg;
                leg.method = QString::fromUtf8("credit_card");
                leg.amount = legAmount;
                co_return leg;
            }
            // Answering no says the card was not charged, so the mark is withdrawn before a retry
            // or a cancel. Left in place, it would hold back the release of the e-gift.
            if (egift) {
                co_await flow->markCard(false);
                if (!*alive || !open_)
                    co_return std::nullopt;
            }
            failed = true;
        }
        if (failed) {
            // Yes starts the loop again with every check repeated; no gives up the leg and with it
            // the whole split.
            const bool again = co_await askSplitCardRetry(charge);
            if (!*alive || !open_ || !again)
                co_return std::nullopt;
        }
    }
}

} // namespace glimmerpad::checkout
