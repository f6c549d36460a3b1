// Paying by method: the gates every tender passes, the tender lock, the checks right before money
// moves, and the flows of each tender up to the hand-off to the completion.

#include "core/pricing/checkout_pricing.h"
#include "core/utils/detach.h"
#include "core/utils/elevation_freshness.h"
#include "core/utils/money_format.h"
#include "features/checkout/data/checkout_messages.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::checkout {

namespace {

// Walks the listed values and compares each one's own wire string, so the names are spelled only
// in models::methodString. A string that matches none gives nullopt, and payByMethod then starts
// nothing.
std::optional<models::CheckoutPaymentMethod> methodNamed(const QString& wire) {
    using M = models::CheckoutPaymentMethod;
    for (M m : {M::card, M::cash, M::gift, M::package, M::storeCredit, M::split, M::onlineDeposit, M::egift})
        if (models::methodString(m) == wire)
            return m;
    return std::nullopt;
}

// Each entry carries raw cents for calculation beside the formatted text for display. A preview
// without quick amounts gives an empty list, not an error.
QVariantList quickAmountList(const TenderPreviewResult& preview) {
    QVariantList quick;
    if (preview.quickAmounts)
        for (Money m : *preview.quickAmounts)
            quick.push_back(QVariantMap{{"cents", static_cast<qlonglong>(m.cents())}, {"text", checkoutMoney(m)}});
    return quick;
}

} // namespace

// The lock is a plain flag, not a counter: two takes are undone by one release. While it is set, a
// discount being resolved counts as out of date and is not applied.
void CheckoutDialogViewModel::takeTenderLock() {
    tenderInFlight_ = true;
    rebuild();
}

// Callers test their own copy of the alive flag first, because reading alive_ here already needs a
// living object. On a closed dialog the call does nothing and the flag stays set. A repeated call
// on an open dialog just clears the flag again.
void CheckoutDialogViewModel::releaseTenderLock() {
    if (!*alive_ || !open_)
        return;
    tenderInFlight_ = false;
    rebuild();
    // Comes after the flag is cleared and the state rebuilt, so the quotes are flushed with the
    // tender no longer in flight.
    quotes_->flushIfIdle();
}

// Freshness is judged at the moment of the call. An expired token is not erased, only withheld, so
// the same token can be answered at one step of a payment and refused at a later one.
std::optional<std::string> CheckoutDialogViewModel::freshDiscountApprovalToken() const {
    if (discountApprovalToken_ && utils::isElevationFresh(discountApprovalAt_, svc_.clock()))
        return discountApprovalToken_;
    return std::nullopt;
}

// The tests run from cheapest exemption to threshold. With a tier discount of 500 cents, an
// effective discount of 500 passes at once; one of 800 goes to the threshold check with the whole
// 800, not with the 300 above the tier. Pass false for mayOverride to ask about the discount
// alone, whatever the staff member may do.
bool CheckoutDialogViewModel::discountNeedsApproval(const CheckoutQuoteResult& q, bool mayOverride) const {
    if (mayOverride)
        return false;
    // The member tier's own discount never needs an approval: only what goes beyond it.
    if (q.effectiveDiscountAmount <= q.tierDiscountAmount)
        return false;
    return pricing::discountExceedsThreshold(q.effectiveDiscountAmount, q.discountBase, discountThreshold_);
}

// Answers true when the tender may go on: no quote yet, no approval needed, or a fresh one at
// hand. Otherwise it asks a manager and stores the token with its time. False means stop, and the
// caller has nothing to undo.
QCoro::Task<bool> CheckoutDialogViewModel::ensureDiscountApproval() {
    const auto q = quote();
    if (!q)
        co_return true;
    const bool mayOverride = svc_.can && svc_.can(Permission::overrideDiscount);
    if (!discountNeedsApproval(*q, mayOverride) || freshDiscountApprovalToken())
        co_return true;
    if (!svc_.askApproval)
        co_return false;
    // The dialog can be destroyed while the coroutine waits. This local copy of the shared flag is
    // what can still be read afterwards, so it has to be tested before touching a member, open_
    // included. The other flows here follow the same rule.
    auto alive = alive_;
    const auto token = co_await svc_.askApproval(Permission::overrideDiscount);
    if (!*alive || !open_)
        co_return false;
    if (!token) {
        toast(tr3("This discount needs manager approval. Ask a manager to approve it, then try again.",
                  "此折扣需要主管授權。請主管輸入 PIN 核准後再試一次。", "此折扣需要主管授权。请主管输入 PIN 核准后再试一次。"),
              true);
        co_return false;
    }
    discountApprovalToken_ = token;
    // Read after the answer has come, so the approval's age counts from when it was given and not
    // from when the question was shown.
    discountApprovalAt_ = svc_.clock();
    co_return true;
}

// Passes without asking when no exemption is sent, when the staff member holds the permission, or
// when an earlier approval is still fresh. Unlike the discount gate, a refusal here ends quietly,
// with no toast of its own.
QCoro::Task<bool> CheckoutDialogViewModel::ensureTaxExemptApproval() {
    if (!taxExemptSent() || (svc_.can && svc_.can(Permission::taxExempt)) ||
        (taxExemptApprovalToken_ && utils::isElevationFresh(taxExemptApprovalAt_, svc_.clock())))
        co_return true;
    if (!svc_.askApproval)
        co_return false;
    auto alive = alive_;
    const auto token = co_await svc_.askApproval(Permission::taxExempt);
    if (!*alive || !open_ || !token)
        co_return false;
    taxExemptApprovalToken_ = token;
    taxExemptApprovalAt_ = svc_.clock();
    co_return true;
}

// Picks the token that backs the exemption: a fresh manager approval wins over the session's own
// token, which serves only staff holding the permission. With no exemption sent the answer is
// empty even if an approval is still stored.
std::optional<std::string> CheckoutDialogViewModel::taxExemptTokenForCheckout() const {
    if (!taxExemptSent())
        return std::nullopt;
    if (taxExemptTokenIsApproval())
        return taxExemptApprovalToken_;
    if (svc_.can && svc_.can(Permission::taxExempt) && svc_.sessionActionToken)
        return svc_.sessionActionToken();
    return std::nullopt;
}

// Tells which of the two sources taxExemptTokenForCheckout would answer with at this moment. It
// depends on the clock, so it can turn false between two calls.
bool CheckoutDialogViewModel::taxExemptTokenIsApproval() const {
    return taxExemptSent() && taxExemptApprovalToken_ && utils::isElevationFresh(taxExemptApprovalAt_, svc_.clock());
}

// Prices a candidate discount through a quote and makes it the order's discount only if the order
// has not changed meanwhile and any needed approval is given. Answers the amount applied, or
// nothing when it was refused, outdated or failed; in those cases the previous discount stays as
// it was.
QCoro::Task<std::optional<Money>> CheckoutDialogViewModel::resolveAndApplyDiscount(CheckoutQuoteDiscount candidate,
                                                                                   bool isManual, QString label) {
    // One resolution at a time: a second call leaves before it touches the generation, so it
    // cannot make the running one out of date.
    if (resolvingDiscount_)
        co_return std::nullopt;
    // Takes a new number for this edit. If editGeneration_ moves from, say, 8 to 9 while the quote
    // for 8 is awaited, the answer belongs to an older order and is dropped.
    const std::int64_t generation = ++editGeneration_;
    resolvingDiscount_ = true;
    rebuild();
    auto alive = alive_;
    std::optional<Money> applied;
    // Has to be asked again after each wait, once after the quote and once after the manager's
    // answer, because the order can change or a payment can start during either.
    auto current = [&] { return editGeneration_ == generation && !processing_ && !tenderInFlight_; };
    auto changedText = [&] {
        return tr3("The order changed while the discount was being checked. Apply it again.",
                   "確認折扣期間訂單有變動，請重新套用折扣。", "确认折扣期间订单有变动，请重新套用折扣。");
    };
    try {
        // Arguments are named first: this compiler destroys temporaries of a co_await expression twice.
        CheckoutQuoteRequest request = quoteRequest(candidate);
        const CheckoutQuoteResult q = co_await svc_.quotes->quoteRequest(std::move(request));
        if (!*alive)
            co_return std::nullopt;
        if (!current()) {
            toast(changedText(), true);
        } else if (!q.manualDiscountAmount.isPositive()) {
            // A quote can succeed and still give the manual discount zero cents. Applying that
            // would show a discount that takes nothing off, so it is refused here.
            toast(tr3("Nothing on this order can be discounted", "這張單沒有可折扣的項目", "这张单没有可折扣的项目"), true);
        } else {
            const Money amount = q.manualDiscountAmount;
            // Small discounts and staff with the override permission need no manager. If approval
            // is needed but no way to ask for it is wired in, approved stays false and the
            // discount is left off.
            bool approved = !pricing::discountExceedsThreshold(amount, q.discountBase, discountThreshold_) ||
                            (svc_.can && svc_.can(Permission::overrideDiscount));
            if (!approved && svc_.askApproval) {
                const auto token = co_await svc_.askApproval(Permission::overrideDiscount);
                if (!*alive)
                    co_return std::nullopt;
                if (!token) {
                    if (open_)
                        toast(tr3("Manager approval denied — discount not applied", "主管核准被拒 — 折扣未套用",
                                  "主管核准被拒 — 折扣未套用"),
                              true);
                } else if (!current()) {
                    toast(changedText(), true);
                } else {
                    // Kept so that ensureDiscountApproval finds it at payment time and does not
                    // ask the manager a second time while it is fresh.
                    discountApprovalToken_ = token;
                    discountApprovalAt_ = svc_.clock();
                    approved = true;
                }
            }
            // The approval may have come after the dialog was closed; the discount is then left as
            // it was.
            if (approved && open_) {
                discountAmount_ = amount;
                discountCode_ = label;
                discountIsManual_ = isManual;
                applied = amount;
            }
        }
    } catch (...) {
        // The failure may arrive after the dialog is gone, and reporting it uses members.
        if (!*alive)
            co_return std::nullopt;
        reportMoneyFailure(std::current_exception(), "checkout.discount");
    }
    // Each path that leaves the dialog alive comes through here, refused and failed ones too.
    // Returning early above without clearing this flag would block any later discount at the first
    // check.
    resolvingDiscount_ = false;
    rebuild();
    // The discount fields are set and the resolving flag is cleared by now, so this quote is asked
    // for with the discount in place.
    if (applied)
        requestQuote();
    co_return applied;
}

// Runs the checks shared by the tender flows, from those that cost nothing to those that interrupt
// a manager. It takes no lock: the caller does so after reading the amount due. False means the
// flow ends, with any message already shown by the check that refused.
QCoro::Task<bool> CheckoutDialogViewModel::passTenderGates(std::function<bool()> gate) {
    if (tenderBlocked() || egiftFlow_->loading())
        co_return false;
    // The method tiles stay tappable beside the banner: say why nothing happens.
    if (egiftOpen()) {
        toast(*egiftRefusalMessage(lang(), "egift_lock"), true);
        co_return false;
    }
    auto alive = alive_;
    // A pending e-gift reread must be settled before any tender starts. The earlier conditions are
    // then tested a second time, since the wait gives them time to change.
    if (egiftFlow_->rereadPending()) {
        const auto rereadIfNeededResult = co_await rereadIfNeeded();
        if (!rereadIfNeededResult || !*alive || !open_ || tenderBlocked() || egiftOpen())
            co_return false;
    }
    // The tender's own rule runs before the approvals, so no manager is called for a payment that
    // would be refused anyway. An empty gate counts as passed.
    if (gate && !gate())
        co_return false;
    const auto ensureDiscountApprovalResult = co_await ensureDiscountApproval();
    if (!ensureDiscountApprovalResult || !*alive)
        co_return false;
    const auto ensureTaxExemptApprovalResult = co_await ensureTaxExemptApproval();
    if (!ensureTaxExemptApprovalResult || !*alive)
        co_return false;
    // Answers open_ instead of a plain true, because the tax gate can pass without having looked
    // at whether the dialog is still open.
    co_return open_;
}

// Starts the flow without awaiting it, so returning from here says nothing about the payment. An
// unknown wire name is ignored.
void CheckoutDialogViewModel::payByMethod(const QString& method) {
    if (const auto m = methodNamed(method))
        runPayByMethod(*m);
}

void CheckoutDialogViewModel::payByCustom(const QString& name) {
    runPayByCustom(name);
}

void CheckoutDialogViewModel::completeZeroDue() {
    runCompleteZeroDue();
}

// Passes the gates, reads the amount due and hands it to the flow of the chosen tender. Each of
// those flows handles the tender lock itself, so none is held here.
QCoro::Task<> CheckoutDialogViewModel::runPayByMethod(models::CheckoutPaymentMethod method) {
    using M = models::CheckoutPaymentMethod;
    auto alive = alive_;
    std::function<bool()> gate = [this, method] {
        userAction("select_tender", models::methodString(method).toStdString());
        // Prepaid value cannot be bought with prepaid value: a sale holding a gift card or package
        // refuses gift card, package and store credit, while cash, card and split stay open.
        if ((method == M::gift || method == M::package || method == M::storeCredit) && sellsPrepaidValue()) {
            toast(tr3("This sale includes a gift card or package — pay with cash, card, or split instead",
                      "此單包含禮品卡或套餐銷售，請改用現金、刷卡或分開付款", "此单包含礼品卡或套餐销售，请改用现金、刷卡或分开付款"),
                  true);
            return false;
        }
        return true;
    };
    const bool passed = co_await passTenderGates(std::move(gate));
    if (!*alive || !passed || !open_)
        co_return;
    // Read only after the gates, whose waits leave time for the order to change. With no amount
    // known there is nothing to charge, and the flow ends.
    const auto d = due();
    if (!d)
        co_return;
    switch (method) {
    case M::cash: co_await payCash(*d); break;
    case M::card:
        // The terminal flow needs both a terminal present and a sale callback. Lacking either, the
        // card is treated as taken on a separate machine and staff confirm it by hand.
        if (svc_.hasTerminal && svc_.hasTerminal() && svc_.terminalSale)
            co_await payCard(*d);
        else
            co_await payCardManually(*d);
        break;
    case M::gift: co_await payGiftCard(); break;
    case M::storeCredit: co_await payStoreCredit(); break;
    case M::split: co_await runSplitPayment(); break;
    case M::package: co_await payPackageCard(); break;
    // methodNamed accepts these two names, but neither is a tender started from here, so choosing
    // one ends without effect once the gates have passed.
    case M::onlineDeposit:
    case M::egift: break;
    }
}

// Holds the lock from the first preview to the end of the completion. The first preview gives the
// charge and quick amounts for the prompt; a second one, with the cash actually handed over,
// decides whether it is enough and what change is due.
QCoro::Task<> CheckoutDialogViewModel::payCash(Money due) {
    takeTenderLock();
    auto alive = alive_;
    // Kept as a member because priceCashEntry prices each typed amount from a copy of this request
    // while the prompt is open.
    cashRequest_ = TenderPreviewRequest::fromQuote(quoteRequest(), std::vector<TenderPreviewLeg>{TenderPreviewLeg(std::string("cash"), due)},
                                                   unbookedChargeIds());
    co_await previews_->fireRequest(*cashRequest_);
    if (!*alive)
        co_return;
    if (previews_->error() || !previews_->result()) {
        reportMoneyFailure(previews_->error(), "checkout.cashCharge");
        releaseTenderLock();
        co_return;
    }
    const TenderPreviewResult preview = *previews_->result();
    const QVariantList quick = quickAmountList(preview);
    // A preview without legs falls back to the amount due, so the prompt still has a figure to
    // show.
    const Money charge = preview.legs.empty() ? due : preview.legs.front().charge;
    cashEntry_ = Money();
    QVariantMap prompt3{{"dueText", checkoutMoney(charge)},
                                                  {"dueCents", static_cast<qlonglong>(charge.cents())},
                                                  {"quickAmounts", quick},
                                                  {"changeText", QString::fromUtf8("—")}};
    std::function<QVariantMap()> wording = [] {
        return QVariantMap{{"title", tr3("Cash tendered", "現金收取", "现金收取")}};
    };
    const QVariant answer = co_await ask("cash", std::move(prompt3), std::move(wording));
    if (!*alive)
        co_return;
    // An invalid answer means the prompt was left without an amount. Nothing has been taken yet,
    // so giving the lock back is enough.
    if (!answer.isValid()) {
        releaseTenderLock();
        co_return;
    }
    // The prompt answers in whole cents: 2000 stands for 20.00.
    const Money tendered = Money::fromCents(answer.toLongLong());
    // The change comes from the primary's evaluation of exactly this tender.
    std::optional<TenderPreviewResult> priced;
    std::exception_ptr failure;
    try {
        // Works on a copy, so the stored request keeps no tendered amount from this attempt.
        auto request = *cashRequest_;
        request.legs.front().tendered = tendered;
        priced = co_await svc_.previews->previewRequest(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // The awaited failure is only stored in the catch block, so this one test covers success and
    // failure before any member is used.
    if (!*alive)
        co_return;
    if (failure) {
        reportMoneyFailure(failure, "checkout.cashCharge");
        releaseTenderLock();
        co_return;
    }
    if (priced->status == PaymentStatus::underpaid) {
        // Part of the bill in cash is taken through Split Bill: the refusal says where.
        toast(tr3("The cash handed over doesn't cover the amount due.", "收取的現金不足以支付應付金額。",
                  "收取的现金不足以支付应付金额。") +
                  tr3(" To take part of it in cash, use Split Bill.", "若只以現金支付部分金額，請使用「分開付款」。",
                      "若只以现金支付部分金额，请使用「分开付款」。"),
              true);
        releaseTenderLock();
        co_return;
    }
    // A missing change amount is read as zero, as when the cash matches the charge exactly.
    const Money change = priced->changeDue.value_or(Money());
    userAction("enter_cash_amount", QString::number(tendered.dollars(), 'f', 2).toStdString());
    models::PaymentEntry leg;
    leg.method = QString::fromUtf8("cash");
    // The leg settles the bill, so its amount is what was due; the cash handed over goes beside
    // it. For 18.75 due and 20.00 given, amount is 18.75 and tendered is 20.00, and the change
    // travels separately to the completion.
    leg.amount = due;
    leg.tendered = tendered;
    std::vector<models::PaymentEntry> settled{leg};
    co_await completeWith(std::move(settled), preview, change, tendered);
    if (*alive)
        releaseTenderLock();
}

// Prices the change while the cashier is still typing. It acts only while the cash prompt is up,
// and only changes the text shown: payCash prices the final amount again for itself.
void CheckoutDialogViewModel::priceCashEntry(Money tendered) {
    if (!cashRequest_ || prompt_ != QLatin1String("cash"))
        return;
    // Answers can arrive out of order. Typing 2 and then 20 sends two requests; when the answer
    // for 2 comes back its number is one behind cashGeneration_, so it cannot overwrite the change
    // shown for 20.
    const std::int64_t generation = ++cashGeneration_;
    auto request = *cashRequest_;
    request.legs.front().tendered = tendered;
    // The coroutine lambda captures nothing and takes its values as parameters. Parameters are
    // copied into the coroutine's frame, while captures would live in the lambda object, which can
    // be gone before the coroutine resumes.
    utils::detach(
        [](CheckoutDialogViewModel* self, std::shared_ptr<bool> alive, TenderPreviewRequest request,
           std::int64_t generation) -> QCoro::Task<> {
            const TenderPreviewResult priced = co_await self->svc_.previews->previewRequest(std::move(request));
            if (!*alive || generation != self->cashGeneration_ || self->prompt_ != QLatin1String("cash"))
                co_return;
            // Zero change and unknown change both show as a dash, the same text the prompt opens
            // with.
            self->promptData_["changeText"] =
                priced.changeDue && priced.changeDue->isPositive() ? checkoutMoney(*priced.changeDue) : QString::fromUtf8("—");
            emit self->promptChanged();
        }(this, alive_, std::move(request), generation),
        [this, alive = alive_, generation](std::exception_ptr failure) {
            // A failure for an amount that has since been retyped is dropped like an outdated
            // answer.
            if (*alive && generation == cashGeneration_)
                reportMoneyFailure(failure, "checkout.cashCharge");
        });
}

// Makes sure a ticket id exists before money is taken and turns a thrown failure into an empty
// answer, so callers have one thing to test. The failure is reported even if the dialog has
// closed, but a toast appears only while it is open.
QCoro::Task<std::optional<std::int64_t>> CheckoutDialogViewModel::ensureTicketBeforeCard() {
    auto alive = alive_;
    try {
        const std::int64_t id = co_await ensureTicket();
        co_return id;
    } catch (...) {
        if (!*alive)
            co_return std::nullopt;
        reportError("ensure_ticket_before_card_failed", std::current_exception());
        if (open_)
            toast(checkoutFailureMessage(lang(), std::current_exception()), true);
    }
    co_return std::nullopt;
}

// Fetches a fresh quote right before money moves and compares it with the one on screen. This is
// done only for sales involving a deposit, a certificate or an unbooked charge; others answer true
// without a request. False means a message was shown if the dialog is still open, and the caller
// must not charge.
QCoro::Task<bool> CheckoutDialogViewModel::quoteStillHoldsBeforeCharge() {
    const auto shown = quote();
    if (!shown)
        co_return true;
    // An appointment counts even when the quote shows no deposit, because one may have appeared
    // since. The comparison below then sees the kind change from none and stops the charge.
    const bool deposit = shown->depositKind == CheckoutDepositKind::credit ||
                         (shown->depositKind == CheckoutDepositKind::none && in_.hasAppointment);
    bool certificate = sellsCertificate();
    for (const auto& s : lines_.services)
        certificate = certificate || s.voucherId.has_value();
    const bool unbooked = !appliedUnbooked().empty();
    if (!deposit && !certificate && !unbooked)
        co_return true;
    auto alive = alive_;
    CheckoutQuoteResult fresh;
    try {
        CheckoutQuoteRequest request = quoteRequest();
        fresh = co_await svc_.quotes->quoteRequest(std::move(request));
    } catch (...) {
        // A check that could not be made counts as not passed: without a fresh quote the charge
        // does not go ahead.
        if (!*alive || !open_)
            co_return false;
        reportError("deposit_recheck_failed", std::current_exception(), "warning");
        toast(deposit ? tr3("Couldn't confirm the deposit. Check the connection and try again.",
                            "無法確認定金狀態，請檢查網路後再試。", "无法确认定金状态，请检查网络后再试。")
                      : tr3("Couldn't get the price. Check the connection and try again.",
                            "無法取得價格，請檢查連線後再試一次。", "无法取得价格，请检查连接后再试一次。"),
              true);
        co_return false;
    }
    if (!*alive || !open_)
        co_return false;
    // An equal total is not enough. If both quotes say 50.00 but the deposit went from 10.00 to
    // none, the payment stops. The certificate test works one way: it stops only when the fresh
    // quote has found a certificate sale that the shown one did not have.
    if (fresh.total != shown->total || fresh.amountDueAfterDeposit != shown->amountDueAfterDeposit ||
        fresh.depositKind != shown->depositKind || fresh.depositAmount != shown->depositAmount ||
        (fresh.sellsCertificate && !shown->sellsCertificate)) {
        if (fresh.sellsCertificate && !shown->sellsCertificate)
            certificateSaleSeen_ = true;
        // A deposit change gets its own wording even if the total moved too; the general price
        // message covers the remaining differences.
        toast(fresh.depositKind != shown->depositKind || fresh.depositAmount != shown->depositAmount
                  ? tr3("The deposit changed. Review the amount and try again.", "定金狀態已變更，請確認金額後再試一次。",
                        "定金状态已变更，请确认金额后再试一次。")
                  : priceChangedText(lang()),
              true);
        // Brings the screen up to date, so the next try compares against the new figures and does
        // not fail again on the old ones.
        requestQuote(true);
        co_return false;
    }
    co_return true;
}

// The preview is skipped only when the quote says outright that tender pricing is "none". With no
// quote, or a quote without tender prices, the preview is still asked for.
bool CheckoutDialogViewModel::needsTenderPreview() const {
    const auto q = quote();
    return !(q && q->tenderPrices && q->tenderPrices->mode == QLatin1String("none"));
}

// Not a plain test: on a mismatch it also tells the user and asks for a new quote, so the caller
// only has to give back the lock. With 50.00 expected and a preview made for 52.00 it answers
// true. A preview that names no amount due counts as matching.
bool CheckoutDialogViewModel::previewPricedAnotherBill(const TenderPreviewResult& preview, Money amount) {
    if (!preview.amountDue || *preview.amountDue == amount)
        return false;
    toast(priceChangedText(lang()), true);
    requestQuote(true);
    return true;
}

QCoro::Task<> CheckoutDialogViewModel::recordCardDiscountApproval(std::int64_t ticketId) {
    // Cleared before any early return, so a token from an earlier attempt cannot be carried into
    // this card sale.
    cardDiscountApprovalToken_.reset();
    const auto q = quote();
    // Passing false asks whether the discount itself is over the limit, so one given by staff with
    // the override permission is recorded too.
    if (!q || taxExemptSent() || in_.voucherTicketId || !discountNeedsApproval(*q, false))
        co_return;
    auto token = freshDiscountApprovalToken();
    // Without a fresh manager approval the session's own token is used. If neither exists, nothing
    // is recorded and the card sale goes on.
    if (!token && svc_.sessionActionToken)
        token = svc_.sessionActionToken();
    if (!token)
        co_return;
    auto alive = alive_;
    try {
        auto key = co_await svc_.checkout->recordDiscountApproval(*token, ticketId, q->effectiveDiscountAmount);
        if (*alive)
            cardDiscountApprovalToken_ = std::move(key);
    } catch (...) {
        // A failed record is only a warning. The caller does not learn of it and continues to the
        // terminal.
        if (*alive)
            reportError("discount_approval_record_failed", std::current_exception(), "warning");
    }
}

// Works out how much of the tip the card carries, letting the other legs, deposits included, cover
// the tip first. With a tip of 10.00, other legs of 7.00 and a card leg of 50.00, the answer is
// 300 cents. With other legs of 12.00 the difference is negative and the answer is 0. It can't
// exceed the card legs' sum.
std::int64_t CheckoutDialogViewModel::cardTipCents(const std::vector<models::PaymentEntry>& legs) const {
    const auto q = quote();
    if (!q)
        return 0;
    const auto all = withDepositLegs(legs);
    std::int64_t card = 0;
    std::int64_t other = 0;
    for (const auto& leg : all) {
        // One leg settled by an unbooked charge makes the answer zero for the whole set.
        if (leg.unbookedChargeId)
            return 0;
        (leg.method == QLatin1String("credit_card") ? card : other) += leg.amount.cents();
    }
    return std::max<std::int64_t>(0, std::min(q->tipAmount.cents() - other, card));
}

// Runs the terminal sale with the order numbers this checkout already knows and remembers the
// resulting set afterwards. An empty result and an exception are both passed on to the caller,
// which has to tell them apart from an approval.
QCoro::Task<std::optional<terminal::PaymentResult>> CheckoutDialogViewModel::chargeCard(Money charge,
                                                                                         std::int64_t ticketId,
                                                                                         Money tip, bool egift) {
    // A copy in the coroutine's own frame, since the callback receives a pointer to it. A pointer
    // to the member would dangle if the dialog went away during the sale.
    std::set<std::string> reused = ordersOfThisCheckout_;
    std::set<std::string> unbookedOrders;
    for (const auto& c : appliedUnbooked()) {
        reused.insert(c.merchantOrderNo.toStdString());
        unbookedOrders.insert(c.merchantOrderNo.toStdString());
    }
    auto alive = alive_;
    std::optional<terminal::PaymentResult> result;
    std::exception_ptr failure;
    try {
        result = co_await svc_.terminalSale(charge, ticketId, tip, &reused, egift);
    } catch (...) {
        failure = std::current_exception();
    }
    // Done before a failure is thrown on, so order numbers added by a failed attempt are kept as
    // well. Unbooked orders are left out: with B known, A unbooked and C added by the sale, B and
    // C are remembered.
    if (*alive)
        for (const auto& order : reused)
            if (!unbookedOrders.count(order))
                ordersOfThisCheckout_.insert(order);
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

// Leaves a pending-sale record of the charge under its order number. Without an order number there
// is nothing to file it under, so nothing is written.
void CheckoutDialogViewModel::keepCardMarker(std::int64_t ticketId, Money charge, const terminal::PaymentResult& result,
                                             bool egift) {
    if (!svc_.pendingSales || result.merchantOrderNo.empty())
        return;
    // The e-gift mark is sticky: an order already marked as an e-gift sale stays one even when
    // this call passes false.
    svc_.pendingSales->mark(charge.cents(), "sale", result.merchantOrderNo, result.terminalIp, ticketId,
                            egift || svc_.pendingSales->isEgiftSale(result.merchantOrderNo));
}

// Before money taken outside the terminal is confirmed (a custom tender, a card on a stand-alone
// machine inside a split): no e-gift open on the ticket unless this payment spends it, a staged
// certificate written, and the quote still what the primary prices.
QCoro::Task<bool> CheckoutDialogViewModel::clearToCollectOutside(bool paysThroughDeduction) {
    auto alive = alive_;
    if (!paysThroughDeduction)
        if (const auto ticketId = existingTicketId()) {
            auto flow = egiftFlow_;
            const bool clear = co_await flow->clearForCard(*ticketId);
            if (!*alive || !open_ || !clear)
                co_return false;
        }
    // The ticket is ensured before the quote check below, so the price is confirmed with that step
    // already done.
    if (std::any_of(lines_.services.begin(), lines_.services.end(), [](const auto& s) { return isCartRedemption(s); })) {
        const auto id = co_await ensureTicketBeforeCard();
        if (!*alive || !open_ || !id)
            co_return false;
    }
    const bool holds = co_await quoteStillHoldsBeforeCharge();
    co_return *alive && open_ && holds;
}

// Keeps two figures apart: the leg's amount is what it settles on the bill, and chargedAmount is
// what the card was charged. If the preview prices a 50.00 leg at 51.50, amount is 50.00 and
// chargedAmount is 51.50.
models::PaymentEntry CheckoutDialogViewModel::cardLeg(Money amount, Money charge,
                                                      const terminal::PaymentResult& result) const {
    models::PaymentEntry leg;
    leg.method = QString::fromUtf8("credit_card");
    leg.amount = amount;
    models::Json card = models::Json::object();
    card["chargedAmount"] = charge.dollars();
    // Named before the loop because items() refers back to the object; looping over a temporary's
    // items would leave that reference dangling.
    const models::Json fields = terminal::cardSaleResultFields(result);
    for (const auto& [k, v] : fields.items())
        card[k] = v;
    // Written after the terminal's fields are copied in, so these values win if a field has the
    // same name.
    card["transType"] = "sale";
    card["payScenario"] = "SWIPE_CARD";
    card["transport"] = svc_.terminalTransport ? svc_.terminalTransport().toStdString() : std::string("none");
    // A tip the terminal did not report is stored as null, which keeps it distinct from a reported
    // tip of zero.
    card["tipAmount"] = result.tipAmountCents ? models::Json(Money::fromCents(*result.tipAmountCents).dollars())
                                              : models::Json();
    leg.card = std::move(card);
    return leg;
}

// The card leg priced against the sale as it stands, the same for the terminal and for a card taken
// on a stand-alone machine: the sale re-checked against a fresh quote, then the leg's own preview,
// which must price this very bill. Answers nothing when the flow ends here (the lock is then given
// back).
QCoro::Task<std::optional<CheckoutDialogViewModel::CardCharge>> CheckoutDialogViewModel::priceCardCharge(Money due) {
    auto alive = alive_;
    const auto quoteStillHoldsBeforeChargeResult = co_await quoteStillHoldsBeforeCharge();
    if (!quoteStillHoldsBeforeChargeResult) {
        if (*alive)
            releaseTenderLock();
        co_return std::nullopt;
    }
    if (!*alive)
        co_return std::nullopt;
    // Starts with the amount due as the charge and no preview, which is also the final answer when
    // the quote says tenders are not priced separately.
    CardCharge out{due, std::nullopt};
    if (!needsTenderPreview())
        co_return out;
    auto previewOne = TenderPreviewRequest::fromQuote(
        quoteRequest(), std::vector<TenderPreviewLeg>{TenderPreviewLeg(std::string("credit_card"), due)},
        unbookedChargeIds());
    co_await previews_->fireRequest(std::move(previewOne));
    if (!*alive)
        co_return std::nullopt;
    // One leg was sent, so anything but exactly one priced leg is treated as a failed preview.
    if (previews_->error() || !previews_->result() || previews_->result()->legs.size() != 1) {
        reportMoneyFailure(previews_->error(), "checkout.cardCharge");
        releaseTenderLock();
        co_return std::nullopt;
    }
    out.preview = previews_->result();
    if (previewPricedAnotherBill(*out.preview, due)) {
        releaseTenderLock();
        co_return std::nullopt;
    }
    out.charge = out.preview->legs.front().charge;
    co_return out;
}

// The order of steps matters: a ticket to charge against, no e-gift open on it, a confirmed price,
// the discount approval on record, and only then the terminal. Up to that point a stop needs no
// more than the lock given back; after an approval the charge must be marked and completed.
QCoro::Task<> CheckoutDialogViewModel::payCard(Money due) {
    takeTenderLock();
    auto alive = alive_;
    // Must be read before the next step, which may create the ticket and would make each ticket
    // look like a known one.
    const bool knewTicket = existingTicketId().has_value();
    const auto ticketId = co_await ensureTicketBeforeCard();
    if (!*alive)
        co_return;
    if (!ticketId) {
        releaseTenderLock();
        co_return;
    }
    // A ticket this dialog did not make may carry an e-gift opened elsewhere: no card beside it.
    if (knewTicket) {
        auto flow = egiftFlow_;
        const bool clear = co_await flow->clearForCard(*ticketId);
        if (!*alive)
            co_return;
        if (!clear) {
            releaseTenderLock();
            co_return;
        }
    }
    const auto priced = co_await priceCardCharge(due);
    // On an empty answer priceCardCharge has already released the lock, so releasing it here as
    // well is not needed.
    if (!*alive || !priced)
        co_return;
    const Money charge = priced->charge;
    const std::optional<TenderPreviewResult> preview = priced->preview;
    co_await recordCardDiscountApproval(*ticketId);
    if (!*alive)
        co_return;
    models::PaymentEntry single;
    single.method = QString::fromUtf8("credit_card");
    single.amount = due;
    const Money tip = Money::fromCents(cardTipCents({single}));
    std::optional<terminal::PaymentResult> result;
    try {
        result = co_await chargeCard(charge, *ticketId, tip);
    } catch (...) {
        if (*alive) {
            reportError("card_sale_failed", std::current_exception());
            releaseTenderLock();
        }
        co_return;
    }
    if (!*alive)
        co_return;
    // No result at all is neither an approval nor a decline: nothing is marked, completed or
    // reported.
    if (!result) {
        releaseTenderLock();
        co_return;
    }
    if (result->approved()) {
        // A reused approval comes back with its marker already cleared: mark it again at once, so no
        // step before the primary has the sale leaves an approved charge without a record.
        keepCardMarker(*ticketId, charge, *result);
        std::vector<models::PaymentEntry> settled{cardLeg(due, charge, *result)};
        co_await completeWith(std::move(settled), preview);
    } else if (svc_.reportEvent) {
        // Reached only by results that are not approved. A clear decline is a warning; an outcome
        // still unknown after the recovery query is an error, since the card may have been
        // charged.
        svc_.reportEvent({"card_terminal_failure", result->declined() ? "warning" : "error",
                          result->declined() ? "terminal sale declined"
                                             : "terminal sale outcome unknown after recovery query",
                          {{"ticketId", *ticketId},
                           {"reason", result->message.value_or(std::string())},
                           {"transNo", result->transNo.value_or(std::string())}}});
    }
    if (*alive)
        releaseTenderLock();
}

// For a card taken on a separate machine, where staff confirm the payment by hand. No ticket is
// created here; an existing one is only checked for an open e-gift. The finished leg carries no
// card details, as there is no terminal result to take them from.
QCoro::Task<> CheckoutDialogViewModel::payCardManually(Money due) {
    takeTenderLock();
    auto alive = alive_;
    if (const auto ticketId = existingTicketId()) {
        auto flow = egiftFlow_;
        const bool clear = co_await flow->clearForCard(*ticketId);
        if (!*alive)
            co_return;
        if (!clear) {
            releaseTenderLock();
            co_return;
        }
    }
    const auto priced = co_await priceCardCharge(due);
    if (!*alive || !priced)
        co_return;
    const Money charge = priced->charge;
    const std::optional<TenderPreviewResult> preview = priced->preview;
    releaseTenderLock();
    const auto confirmPaymentResult = co_await confirmPayment(charge, QString::fromUtf8("credit_card"));
    if (!confirmPaymentResult || !*alive || !open_)
        co_return;
    models::PaymentEntry leg;
    leg.method = QString::fromUtf8("credit_card");
    leg.amount = due;
    std::vector<models::PaymentEntry> settled{leg};
    co_await completeWith(std::move(settled), preview);
}

// Custom tenders share the gates, but their own gate only records the choice and lets it pass. The
// price is confirmed before staff are asked whether the money came in, because after a yes the
// sale goes straight to completion.
QCoro::Task<> CheckoutDialogViewModel::runPayByCustom(QString name) {
    auto alive = alive_;
    std::function<bool()> gate = [this, name] {
        userAction("select_tender", name.toStdString());
        return true;
    };
    const bool passed = co_await passTenderGates(std::move(gate));
    if (!*alive || !passed || !open_)
        co_return;
    const auto d = due();
    if (!d)
        co_return;
    // The same method string goes into the preview and into the final entry, so what was priced is
    // what gets recorded.
    const QString method = models::customTenderMethod(name);
    takeTenderLock();
    const auto clearToCollectOutsideResult = co_await clearToCollectOutside();
    if (!clearToCollectOutsideResult) {
        if (*alive)
            releaseTenderLock();
        co_return;
    }
    if (!*alive)
        co_return;
    auto previewOne = TenderPreviewRequest::fromQuote(quoteRequest(), std::vector<TenderPreviewLeg>{TenderPreviewLeg(method.toStdString(), *d)}, unbookedChargeIds());
    co_await previews_->fireRequest(std::move(previewOne));
    if (!*alive)
        co_return;
    if (previews_->error() || !previews_->result() || previews_->result()->legs.size() != 1) {
        reportMoneyFailure(previews_->error(), "checkout.customCharge");
        releaseTenderLock();
        co_return;
    }
    const TenderPreviewResult preview = *previews_->result();
    if (previewPricedAnotherBill(preview, *d)) {
        releaseTenderLock();
        co_return;
    }
    const Money charge = preview.legs.front().charge;
    const QString amount = checkoutMoney(charge);
    std::function<QString()> question = [amount, name] {
        return tr3("Received " + amount + " by " + name + "?", "已透過 " + name + " 收到 " + amount + "？",
                   "已通过 " + name + " 收到 " + amount + "？");
    };
    std::function<QString()> noSubLine;
    const QString noMethod;
    const bool confirmed = co_await confirmPayment(charge, noMethod, std::move(noSubLine), std::move(question));
    if (!*alive)
        co_return;
    if (confirmed) {
        models::PaymentEntry leg;
        leg.method = method;
        // The entry settles the amount due, while the question to staff named the charge from the
        // preview; the two can differ.
        leg.amount = *d;
        std::vector<models::PaymentEntry> settled{leg};
        co_await completeWith(std::move(settled), preview);
    }
    if (*alive)
        releaseTenderLock();
}

// Asks for a code, looks it up and pays with that card, or moves on to the e-gift flow when the
// store knows no such number. No lock is held during the prompt and lookup: payStoredValueLeg
// takes it once the card is known to be usable.
QCoro::Task<> CheckoutDialogViewModel::payGiftCard() {
    auto alive = alive_;
    giftCardCodeError_ = 0;
    std::function<QVariantMap()> wording = [this] { return giftCardPromptWording(); };
    QVariantMap prompt4;
    const QVariant code = co_await ask("giftCard", std::move(prompt4), std::move(wording));
    // A cancelled prompt and a code of only spaces end the same way, with no message.
    if (!*alive || !code.isValid() || code.toString().trimmed().isEmpty())
        co_return;
    std::optional<GiftCardDto> card;
    try {
        QString entered = code.toString().trimmed();
        card = co_await svc_.giftCards->lookup(std::move(entered), true);
    } catch (...) {
        if (!*alive)
            co_return;
        // The card number never goes into the report.
        reportError("gift_card_lookup_failed", std::current_exception());
        toast(tr3("Couldn't look up gift card", "查詢禮品卡失敗", "查询礼品卡失败"), true);
        co_return;
    }
    if (!*alive)
        co_return;
    if (!card) {
        // No store gift card has this number: it may be an e-gift held in the cloud.
        co_await runPayByEgift(code.toString().trimmed());
        co_return;
    }
    if (!card->active) {
        toast(tr3("This gift card is inactive and can't be used.", "此禮品卡已停用，無法使用。", "此礼品卡已停用，无法使用。"), true);
        co_return;
    }
    if (!card->balance.isPositive()) {
        toast(tr3("This gift card has no available balance.", "此禮品卡沒有可用餘額", "此礼品卡没有可用余额"), true);
        co_return;
    }
    // The gates were passed before the prompt and the lookup. With no lock held since, the tender
    // may have become blocked, so this is asked again.
    if (tenderBlocked()) {
        toast(priceChangedText(lang()), true);
        co_return;
    }
    const auto d = due();
    if (!d)
        co_return;
    if (!card->id) {
        // The primary answered a card it cannot be charged by: someone must look at it.
        reportMoneyFailure(std::make_exception_ptr(std::runtime_error("gift card lookup without an id")),
                           "checkout.giftCard");
        co_return;
    }
    // Offers the card for the full amount due. The primary's preview then says how much of it the
    // card covers, so the balance is not compared with the bill here.
    TenderPreviewLeg leg(std::string("gift_card"), *d);
    leg.giftCardId = card->id;
    models::PaymentEntry entry;
    entry.method = QString::fromUtf8("gift_card");
    // Takes the code from the card that was found, not the text that was typed.
    entry.code = card->code;
    StoredValueTexts texts;
    texts.nothing = [] {
        return tr3("This gift card has no available balance.", "此禮品卡沒有可用餘額", "此礼品卡没有可用余额");
    };
    texts.part = [](const QString& recorded, const QString& remaining) {
        return tr3("Gift balance " + recorded + " applied — " + remaining + " remaining",
                   "已使用禮品卡餘額 " + recorded + "，尚餘 " + remaining, "已使用礼品卡余额 " + recorded + "，尚余 " + remaining);
    };
    texts.subLine = [code = card->code](const QString& after) {
        return tr3(code + " — " + after + " remaining", code + " — 剩餘 " + after, code + " — 剩余 " + after);
    };
    co_await payStoredValueLeg(std::move(leg), std::move(entry), "checkout.giftCard", std::move(texts));
}

// Needs no prompt, as the credit belongs to the customer on the sale. It sets no line about the
// balance left, so the confirmation is shown without one, and the message for partial cover names
// only the amount used.
QCoro::Task<> CheckoutDialogViewModel::payStoreCredit() {
    if (!storeCreditOffered())
        co_return;
    const auto d = due();
    if (!d)
        co_return;
    TenderPreviewLeg leg(std::string("store_credit"), *d);
    leg.storeCredit = true;
    models::PaymentEntry entry;
    entry.method = QString::fromUtf8("store_credit");
    StoredValueTexts texts;
    texts.nothing = [] {
        return tr3("This customer has no store credit available for this bill.", "此顧客沒有可用於此帳單的店內信用",
                   "此顾客没有可用于此账单的店内信用");
    };
    texts.part = [](const QString& recorded, const QString&) {
        return tr3(recorded + " applied from store credit", "已折抵店內信用 " + recorded, "已折抵店内信用 " + recorded);
    };
    co_await payStoredValueLeg(std::move(leg), std::move(entry), "checkout.storeCredit", std::move(texts));
}

// Prices a single stored-value leg. The answer is accepted only if it has one leg of the same
// method with both a recorded and a remaining amount, because the caller chooses between
// completing and splitting from those two. Otherwise it reports the failure, if the dialog is
// still open, and answers nothing; the caller releases the lock.
QCoro::Task<std::optional<CheckoutDialogViewModel::StoredValuePreview>>
CheckoutDialogViewModel::previewStoredValue(TenderPreviewLeg leg, std::string operation) {
    auto alive = alive_;
    // Copied before the leg is moved into the request, since the answer is compared with it later.
    const std::string method = leg.method;
    auto previewOne =
        TenderPreviewRequest::fromQuote(quoteRequest(), std::vector<TenderPreviewLeg>{std::move(leg)}, unbookedChargeIds());
    co_await previews_->fireRequest(std::move(previewOne));
    if (!*alive || !open_)
        co_return std::nullopt;
    const auto& result = previews_->result();
    if (previews_->error() || !result || result->legs.size() != 1 ||
        result->legs.front().method.toStdString() != method || !result->legs.front().recorded || !result->remaining) {
        std::exception_ptr failure = previews_->error();
        // A reply can arrive without an error and still lack what is needed. An exception is made
        // for that case, so the report has something to carry.
        if (!failure)
            failure = std::make_exception_ptr(std::runtime_error("tender preview without a recorded amount"));
        reportMoneyFailure(failure, operation);
        co_return std::nullopt;
    }
    co_return StoredValuePreview{result->legs.front().balanceAfter, *result, *result->legs.front().recorded,
                                 *result->remaining};
}

// One stored-value leg (gift card, stored value, store credit) paying what is due: priced by the
// primary, which says how much the card or balance covers. A leg that covers all of it is confirmed
// and completed; one that leaves money due hands the rest to the split payment.
QCoro::Task<> CheckoutDialogViewModel::payStoredValueLeg(TenderPreviewLeg leg, models::PaymentEntry entry,
                                                         std::string operation, StoredValueTexts texts) {
    auto alive = alive_;
    takeTenderLock();
    const auto priced = co_await previewStoredValue(std::move(leg), operation);
    if (!*alive)
        co_return;
    if (!priced) {
        releaseTenderLock();
        co_return;
    }
    if (!priced->recorded.isPositive()) {
        toast(texts.nothing(), true);
        releaseTenderLock();
        co_return;
    }
    // The entry takes what the primary says the balance covers, not the amount due. With 80.00
    // due, a recorded 30.00 leaves 50.00 remaining and goes on to the split; a recorded 80.00 with
    // nothing remaining goes to the confirmation below.
    entry.amount = priced->recorded;
    if (priced->remaining.isPositive()) {
        if (!texts.part) {
            toast(texts.nothing(), true);
            releaseTenderLock();
            co_return;
        }
        toast(texts.part(checkoutMoney(priced->recorded), checkoutMoney(priced->remaining)), false);
        // The lock stays held while the rest is paid in the split and is given back only
        // afterwards.
        co_await splitRemainderAfter(entry);
        if (*alive)
            releaseTenderLock();
        co_return;
    }
    const QString after = priced->balanceAfter ? checkoutMoney(*priced->balanceAfter) : QString::fromUtf8("—");
    std::function<QString()> subLine;
    // Left empty when the tender supplies no such text, as store credit does. The balance text is
    // captured by value, so the line can still be built while the confirmation waits.
    if (texts.subLine)
        subLine = [line = texts.subLine, after] { return line(after); };
    const QString method = entry.method;
    const bool confirmed = co_await confirmPayment(priced->recorded, method, std::move(subLine));
    if (!*alive)
        co_return;
    if (confirmed) {
        std::vector<models::PaymentEntry> settled{entry};
        co_await completeWith(std::move(settled), priced->preview);
    }
    if (*alive)
        releaseTenderLock();
}

// Completes a ticket that needs no payment. It makes its own checks instead of using
// passTenderGates, so that the user confirms first and a manager is asked only after that. A
// blocked tender, a loading or open e-gift, or an amount still due ends it without a message.
QCoro::Task<> CheckoutDialogViewModel::runCompleteZeroDue() {
    if (tenderBlocked() || egiftFlow_->loading() || egiftOpen() || !zeroDue())
        co_return;
    auto alive = alive_;
    if (egiftFlow_->rereadPending()) {
        const auto rereadIfNeededResult = co_await rereadIfNeeded();
        if (!rereadIfNeededResult || !*alive || !open_ || tenderBlocked() || egiftOpen())
            co_return;
    }
    std::function<QVariantMap()> wording = [] {
        return QVariantMap{
                    {"title", tr3("Complete Ticket", "完成結帳", "完成结账")},
                    {"message", tr3("No payment is needed to complete this ticket.", "此訂單無需付款即可完成。",
                                    "此订单无需付款即可完成。")},
                    {"confirm", tr3("No Payment Needed", "無需付款", "无需付款")},
                    {"cancel", tr3("Cancel", "取消", "取消")}};
    };
    QVariantMap prompt5;
    const QVariant confirmed = co_await ask("confirm", std::move(prompt5), std::move(wording));
    // A cancelled prompt gives an invalid value, which converts to false, so cancelling and
    // refusing both stop here.
    if (!*alive || !confirmed.toBool() || !open_)
        co_return;
    const auto ensureDiscountApprovalResult = co_await ensureDiscountApproval();
    if (!ensureDiscountApprovalResult || !*alive || !open_)
        co_return;
    const auto ensureTaxExemptApprovalResult = co_await ensureTaxExemptApproval();
    if (!ensureTaxExemptApprovalResult || !*alive || !open_)
        co_return;
    // No legs and no preview: the completion is told that nothing was paid and nothing was priced
    // by tender.
    std::vector<models::PaymentEntry> settled{};
    co_await completeWith(std::move(settled), std::nullopt);
}

} // namespace glimmerpad::checkout
