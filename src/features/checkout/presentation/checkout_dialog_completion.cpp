// The last stretch: the settled tenders become a completed ticket on the primary. A charged card
// keeps its pending-sale marker until the primary has accepted the checkout, so a failure anywhere
// before that leaves a record that the next card tap or the recovery books once.

#include "core/network/http/api_error.h"
#include "core/utils/money_format.h"
#include "features/checkout/data/checkout_messages.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

namespace glimmerpad::checkout {

namespace {

// Returns a copy of the first leg that carries card data, so the card details survive when the
// caller's list of legs is later replaced.
std::optional<models::PaymentEntry> chargedCardLeg(const std::vector<models::PaymentEntry>& legs) {
    for (const auto& leg : legs)
        if (leg.card)
            return leg;
    return std::nullopt;
}

bool hasMethod(const std::vector<models::PaymentEntry>& legs, const char* method) {
    return std::any_of(legs.begin(), legs.end(), [&](const auto& l) { return l.method == QLatin1String(method); });
}

// A missing key, a value that is not a string and a card that is not an object all give an empty
// string, so callers need no checks of their own.
std::string cardText(const models::Json& card, const char* key) {
    if (card.is_object() && card.contains(key) && card[key].is_string())
        return card[key].get<std::string>();
    return {};
}

// The chargedAmount noted on the card goes before the leg's own amount. A missing or non-numeric
// value, or one that cannot be converted, falls back to the leg.
std::int64_t pendingSaleAmountCents(const models::PaymentEntry& leg) {
    if (leg.card && leg.card->contains("chargedAmount") && (*leg.card)["chargedAmount"].is_number())
        if (auto m = Money::fromDollars((*leg.card)["chargedAmount"].get<double>()))
            return m->cents();
    return leg.amount.cents();
}

// True for the four listed kinds and then only without a reply: an answer that arrived, even a
// refusal, is not a lost connection. A null pointer and other exception types give false.
bool connectionFailure(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        using K = network::ApiErrorKind;
        return !e.reply && (e.kind == K::connectionError || e.kind == K::connectionTimeout || e.kind == K::sendTimeout ||
                            e.kind == K::receiveTimeout);
    } catch (...) {
    }
    return false;
}

bool noAnswer(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        return !e.reply;
    } catch (...) {
    }
    return false;
}

} // namespace

// Throws when no hook is set; the callers here run it inside a try block and treat that like any
// other failure. The id is remembered before it is returned.
QCoro::Task<std::int64_t> CheckoutDialogViewModel::ensureTicket() {
    if (!in_.ensureTicket)
        throw std::runtime_error("no ticket");
    const std::int64_t id = co_await in_.ensureTicket();
    ensuredTicketId_ = id;
    co_return id;
}

// Puts the credit deposit and the applied unbooked charges in front of the given legs. Each kind
// is skipped when the legs already hold one, so running it again adds nothing twice;
// egiftDeductBeforeCard and completeWith both call it. Without a quote the legs come back
// unchanged.
std::vector<models::PaymentEntry> CheckoutDialogViewModel::withDepositLegs(std::vector<models::PaymentEntry> legs) const {
    const auto q = quote();
    if (!q)
        return legs;
    std::vector<models::PaymentEntry> out;
    const bool hasDeposit = hasMethod(legs, "online_deposit");
    const bool hasUnbooked =
        std::any_of(legs.begin(), legs.end(), [](const auto& l) { return l.unbookedChargeId.has_value(); });
    if (!hasDeposit && q->depositKind == CheckoutDepositKind::credit && q->depositAmount.isPositive()) {
        models::PaymentEntry deposit;
        deposit.method = QString::fromUtf8("online_deposit");
        deposit.amount = q->depositAmount;
        out.push_back(deposit);
    }
    if (!hasUnbooked)
        for (const auto& c : appliedUnbooked()) {
            models::PaymentEntry leg;
            leg.method = QString::fromUtf8("credit_card");
            leg.amount = c.bill;
            leg.unbookedChargeId = c.id;
            out.push_back(leg);
        }
    for (auto& l : legs)
        out.push_back(std::move(l));
    return out;
}

QString CheckoutDialogViewModel::effectiveDiscountSource() const {
    const auto q = quote();
    // No source is named when the tier discount is larger than the manual one. The comparison is
    // strict: at 5.00 against 5.00 the code is kept. Until the money state is ready the code is
    // kept as well.
    if (moneyState() == CheckoutMoneyState::ready && q && q->tierDiscountAmount > q->manualDiscountAmount)
        return {};
    return discountCode_ ? QString::fromUtf8("manual:") + *discountCode_ : QString();
}

void CheckoutDialogViewModel::notifyCompleted() {
    if (completedReported_)
        return;
    // Set before the callback runs, so a callback that leads back here cannot report the sale
    // twice.
    completedReported_ = true;
    if (in_.onCompleted)
        in_.onCompleted();
}

// Runs one attempt from settled tenders to a finished sale: ensure the ticket, take an e-gift
// deduction if needed, mark a charged card, write the checkout, then show the result. An exception
// up to and including the write is handed to afterCheckoutFailure.
QCoro::Task<> CheckoutDialogViewModel::completeWith(std::vector<models::PaymentEntry> given,
                                                    std::optional<TenderPreviewResult> preview, Money change,
                                                    std::optional<Money> paidOverride) {
    // Nothing suspends between this test and raising processing_, so a second call during the
    // attempt returns at once.
    if (processing_)
        co_return;
    const auto q = quote();
    if (!q)
        co_return;
    auto alive = alive_;
    std::vector<models::PaymentEntry> legs = withDepositLegs(std::move(given));
    const QString source = effectiveDiscountSource();
    processing_ = true;
    rebuild();
    const auto cardLeg = chargedCardLeg(legs);
    std::optional<std::string> idempotencyKey;
    if (cardLeg)
        idempotencyKey = cardDiscountApprovalToken_;
    // The commit key goes with one attempt only.
    cardDiscountApprovalToken_.reset();
    std::optional<std::int64_t> ticketId;
    // A catch handler cannot contain co_await, so the exception is kept here and handled after the
    // block.
    std::exception_ptr failure;
    try {
        ticketId = co_await ensureTicket();
        if (!*alive)
            co_return;
        // An e-gift leg is taken from its card before the checkout that spends it.
        if (EgiftDeductionFlow::needsDeduction(legs)) {
            auto taken = co_await egiftDeduct(*ticketId, legs, source);
            if (!*alive)
                co_return;
            // An empty answer or a dialog closed meanwhile ends the attempt without a checkout.
            // Only a dialog that is still open is set back to idle.
            if (!taken || !open_) {
                if (open_) {
                    processing_ = false;
                    rebuild();
                    quotes_->flushIfIdle();
                }
                co_return;
            }
            legs = std::move(*taken);
        }
        // The record needs the ticket id and must exist before the write: if the answer to the
        // checkout is lost, it is what ties the charged card to this ticket.
        if (cardLeg && svc_.pendingSales) {
            const std::string order = cardText(*cardLeg->card, "merchantOrderNo");
            const std::string ip = cardText(*cardLeg->card, "terminalIp");
            const bool egift = hasMethod(legs, "egift_card") || svc_.pendingSales->isEgiftSale(order);
            svc_.pendingSales->mark(pendingSaleAmountCents(*cardLeg), "sale", order,
                                    ip.empty() ? std::nullopt : std::optional<std::string>(ip), *ticketId, egift);
        }
        CompleteCheckoutInput input;
        input.ticketId = *ticketId;
        input.body = checkoutBodyFor(legs, source);
        bool redeemsCertificate = false;
        for (const auto& s : lines_.services)
            redeemsCertificate = redeemsCertificate || s.voucherId.has_value();
        input.touchesCertificates = sellsCertificate() || redeemsCertificate;
        input.actionToken = freshDiscountApprovalToken();
        input.taxExemptToken = taxExemptTokenForCheckout();
        input.taxExemptTokenIsApproval = taxExemptTokenIsApproval();
        input.idempotencyKey = idempotencyKey;
        co_await svc_.checkout->completeCheckout(std::move(input));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!*alive)
            co_return;
        co_await afterCheckoutFailure(failure, ticketId, legs, cardLeg);
        co_return;
    }
    // The primary has the sale: the card's record is no longer needed.
    if (cardLeg && svc_.pendingSales) {
        svc_.pendingSales->clear();
        if (hasMethod(legs, "egift_card"))
            svc_.pendingSales->unpark(cardText(*cardLeg->card, "merchantOrderNo"));
    }
    if (*alive && open_)
        egiftFlow_->settle();
    notifyCompleted();
    if (!*alive || !open_)
        co_return;
    const auto paid = displayedPaid(legs, preview, paidOverride);
    const bool cash = hasMethod(legs, "cash");
    if (cash && svc_.openDrawer)
        svc_.openDrawer();
    if (svc_.autoPrint)
        svc_.autoPrint(*ticketId, cardLeg.has_value(), cash);
    QVariantMap prompt1{{"totalText", checkoutMoney(q->total)},
                              {"paidText", paid ? checkoutMoney(*paid) : QString::fromUtf8("—")},
                              {"changeText", checkoutMoney(change)},
                              {"showChange", cash},
                              {"ticketId", static_cast<qlonglong>(*ticketId)}};
    // Handed over as a function, so the title and rows are worded when it is called. The legs and
    // preview are copied into it because it has its own lifetime.
    std::function<QVariantMap()> wording = [this, legs, preview] {
        return QVariantMap{{"title", tr3("Payment Complete", "付款完成", "付款完成")}, {"rows", summaryRows(legs, preview)}};
    };
    co_await ask("complete", std::move(prompt1), std::move(wording));
    if (!*alive)
        co_return;
    // Kept raised while the closing prompt is shown, so a further completeWith returns without
    // doing anything.
    processing_ = false;
    closeDialog();
}

// Decides what a failed checkout means. When the answer was lost and an e-gift or certificates are
// involved, the ticket's status is asked first: completed finishes as paid, unknown with an e-gift
// holds the state, and everything else is told as a refusal. Parameters are taken by value because
// they must outlast the awaits.
QCoro::Task<> CheckoutDialogViewModel::afterCheckoutFailure(std::exception_ptr failure,
                                                             std::optional<std::int64_t> ticketId,
                                                             std::vector<models::PaymentEntry> legs,
                                                             std::optional<models::PaymentEntry> cardLeg) {
    auto alive = alive_;
    qDebug().noquote() << "[CheckoutDialog] checkout write failed:" << QString::fromStdString(loggableFailure(failure));
    if (svc_.reportEvent) {
        network::ClientEvent e{"checkout_interrupted", "error", "checkout write failed: " + loggableFailure(failure),
                               {{"moneyRisk", cardLeg.has_value()}}};
        if (ticketId)
            e.context["ticketId"] = *ticketId;
        svc_.reportEvent(e);
    }
    // The event above is reported even for a closed dialog, but there is no one left to tell and
    // no status is asked.
    if (!open_) {
        processing_ = false;
        co_return;
    }
    bool settled = false;
    const bool egiftLeg = hasMethod(legs, "egift_card");
    // With an e-gift leg any missing answer is checked; with certificates alone only the listed
    // connection errors are. Without a ticket id there is nothing to ask about.
    if (ticketId && noAnswer(failure) && (egiftLeg || (sellsCertificate() && connectionFailure(failure)))) {
        // The answer was lost: the ticket's status says whether the sale went through.
        std::optional<bool> completed;
        try {
            const auto ticketStatusResult = co_await svc_.checkout->ticketStatus(*ticketId);
            completed = ticketStatusResult == QLatin1String("completed");
        } catch (...) {
        }
        if (!*alive)
            co_return;
        if (completed && *completed) {
            processing_ = false;
            QString paid = sellsCertificate() ? tr3("The sale went through — Gift Certificates were issued",
                                                    "這筆銷售已完成，服務券已發出", "这笔销售已完成，服务券已发出")
                                              : tr3("The payment went through. The ticket is paid.",
                                                    "付款已完成，工單已結帳。", "付款已完成，工单已结账。");
            co_await finishAsPaid(*ticketId, std::move(paid));
            co_return;
        }
        // The sale may have spent the deduction, so it is not reported as refused. Setting settled
        // skips the refusal path below, which would hand the legs to the flow's
        // afterCheckoutFailure.
        if (!completed && egiftLeg) {
            toast(withCardChargedNote(
                      lang(),
                      tr3("Couldn't confirm with the main device whether this payment went through. Nothing more is "
                          "charged until it answers: tap Continue payment or Release e-gift to check again.",
                          "無法向主機確認這筆付款是否已完成。在主機回應前不會再收任何款項：請點選電子禮品卡的「繼續付款」或「釋放電子禮品卡」再次確認。",
                          "无法向主机确认这笔付款是否已完成。在主机回应前不会再收任何款项：请点选电子礼品卡的「继续付款」或「释放电子礼品卡」再次确认。"),
                      cardLeg),
                  true);
            egiftFlow_->markCheckoutUnknown(*ticketId);
            settled = true;
        }
    }
    if (!settled) {
        const std::string code = network::replyCode(failure);
        const bool stale = !code.empty() && applyStaleQuoteRefusal(code);
        RefusalContext context;
        context.taxExemptWithoutDiscountApproval = taxExemptSent() && !freshDiscountApprovalToken();
        context.sellsCertificate = sellsCertificate();
        toast(withCardChargedNote(lang(), checkoutRefusalText(lang(), failure, context), cardLeg), true);
        if (stale)
            requestQuote(true);
        // A deduction that blocked the checkout shows in the banner; one taken for it goes back.
        auto flow = egiftFlow_;
        // The local copy of the shared pointer keeps the flow alive through this await even if the
        // view model goes away.
        co_await flow->afterCheckoutFailure(code, legs, ticketId);
        if (!*alive)
            co_return;
    }
    processing_ = false;
    rebuild();
    quotes_->flushIfIdle();
}

// Closes a sale the primary already reports as completed. The flag goes up before the first await,
// so two callers, such as a lost answer and the e-gift flow, cannot both finish it.
QCoro::Task<> CheckoutDialogViewModel::finishAsPaid(std::int64_t ticketId, QString message) {
    if (finished_)
        co_return;
    finished_ = true;
    if (const auto store = svc_.pendingSales) {
        // A card sale of this ticket stays on record until the primary's journal shows it booked: a
        // marker dropped for a sale the checkout never booked would leave a charged card unbooked.
        std::vector<std::string> sales;
        // The ids are gathered first because the loop below awaits and removes entries from the
        // store.
        if (const auto marker = store->read(); marker && marker->kind == "sale" && marker->ticketId == ticketId)
            sales.push_back(marker->mon);
        for (const auto& parked : store->parked())
            if (parked.ticketId == ticketId)
                sales.push_back(parked.mon);
        // The loop works on local copies alone, so clearing records goes on even if the view model
        // is destroyed; alive is checked after it.
        const auto recorded = svc_.cardSaleRecorded;
        const auto alive = alive_;
        for (const std::string& mon : sales) {
            bool booked = false;
            try {
                if (recorded)
                    booked = co_await recorded(ticketId, mon);
            } catch (...) {
                booked = false;
            }
            if (!booked)
                continue;
            // Read again after the await: the marker may by then belong to another sale, which
            // must keep its record.
            if (const auto marker = store->read(); marker && marker->mon == mon)
                store->clear();
            store->unpark(mon);
        }
        if (!*alive)
            co_return;
    }
    if (open_) {
        egiftFlow_->settle();
        notifyCompleted();
        toast(message, false);
        closeDialog();
    }
}

QVariantList CheckoutDialogViewModel::summaryRows(const std::vector<models::PaymentEntry>& legs,
                                                  const std::optional<TenderPreviewResult>& preview) const {
    QVariantList rows;
    const auto q = quote();
    const QString mode = q && q->tenderPrices ? q->tenderPrices->mode : QString::fromUtf8("none");
    if (preview && preview->surcharge.isPositive())
        rows.push_back(QVariantMap{{"label", surchargeLabel(preview->rate)},
                                   {"amount", checkoutMoney(preview->surcharge)}});
    else if (preview && preview->cashDiscount.isPositive())
        rows.push_back(QVariantMap{{"label", cashDiscountLabel(preview->rate)},
                                   {"amount", "-" + checkoutMoney(preview->cashDiscount)}});
    for (const auto& leg : legs) {
        QString label = leg.method == QLatin1String("cash") ? tr3("Cash applied", "現金實收", "现金实收")
                                                            : checkoutTenderLabel(lang(), leg.method);
        const auto shown = legChargeShown(leg, preview, mode);
        rows.push_back(QVariantMap{{"label", label}, {"amount", shown ? checkoutMoney(*shown) : QString::fromUtf8("—")}});
        if (leg.method == QLatin1String("cash") && leg.tendered && *leg.tendered > leg.amount)
            rows.push_back(QVariantMap{{"label", tr3("Cash tendered", "現金收取", "现金收取")}, {"amount", checkoutMoney(*leg.tendered)}});
    }
    if (q && q->appliedRedeemPoints > 0)
        rows.push_back(QVariantMap{{"label", tr3("Points redeemed", "點數折抵", "点数折抵")}, {"amount", "-" + checkoutMoney(q->pointsValue)}});
    return rows;
}

// Picks the first source that applies: the override, deposits alone, the legs when the mode is
// none and there is no preview, then the preview's total. With another mode and no preview there
// is no value, since the legs alone do not tell what was charged.
std::optional<Money> CheckoutDialogViewModel::displayedPaid(const std::vector<models::PaymentEntry>& legs,
                                                            const std::optional<TenderPreviewResult>& preview,
                                                            std::optional<Money> paidOverride) const {
    if (paidOverride)
        return paidOverride;
    Money deposit;
    Money others;
    bool onlyDeposits = true;
    for (const auto& l : legs) {
        if (l.method == QLatin1String("online_deposit"))
            deposit += l.amount;
        else {
            onlyDeposits = false;
            others += l.amount;
        }
    }
    if (onlyDeposits)
        return deposit;
    const auto q = quote();
    const QString mode = q && q->tenderPrices ? q->tenderPrices->mode : QString::fromUtf8("none");
    if (!preview)
        return mode == QLatin1String("none") ? std::optional<Money>(others) : std::nullopt;
    const bool previewHasDeposit = std::any_of(preview->legs.begin(), preview->legs.end(),
                                               [](const auto& l) { return l.method == QLatin1String("online_deposit"); });
    // A deposit is added only if the preview left it out: with 80.00 charged and a 20.00 deposit
    // the result is 100.00, or 80.00 when the preview has a deposit leg.
    return preview->totalCharge + (previewHasDeposit ? Money() : deposit);
}

} // namespace glimmerpad::checkout
