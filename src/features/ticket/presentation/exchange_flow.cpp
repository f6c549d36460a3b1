/*
 * Carries a confirmed exchange from its last price check to the recorded commit. record() reprices
 * first, then takes one of three ways: collect by card, give back to a card, or move no card
 * money. That step leaves its outcome in card, cardReversal, holdKey and keyedByHand, which feed
 * the commit and decide moneyMoved. From then on moneyMoved settles whether a closed panel may
 * stop the work and how a failure is reported. payout() instead hands the exchange to the payout
 * driver and marks paidOut_. The flow reads ports_ after its awaits, so it must outlive its
 * running tasks.
 */
#include "features/ticket/presentation/exchange_flow.h"

#include "core/network/http/api_error.h"
#include "core/utils/money_format.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "features/ticket/presentation/refund_flow.h"
#include "features/ticket/presentation/reversal_commit.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/money_commit.h"

#include <QDebug>

namespace glimmerpad::ticket {

namespace {

// Drops the sign for sentences and logs that already say which way the money went: -1250 cents
// becomes 1250.
Money xfAbsOf(Money m) { return m.cents() < 0 ? Money::fromCents(-m.cents()) : m; }
// A missing amount matches nothing, not even another missing one.
bool xfNear(std::optional<Money> a, std::optional<Money> b) {
    // Whole cents on both sides: the same amount to the cent.
    return a && b && a->cents() == b->cents();
}

QString xfMoney(Money m) { return utils::formatMoney(m.dollars()); }

QString xfPriceChanged() {
    return tr3(QStringLiteral("The price changed since this was last checked. Please re-check the ticket and try again."),
               QStringLiteral("自上次確認後，價格已變動，請重新確認單據後再試一次。"),
               QStringLiteral("自上次确认后，价格已变动，请重新确认单据后再试一次。"));
}

QString xfKeyedNotRecorded() {
    return tr3(QStringLiteral("You already keyed the card by hand, but the exchange wasn't recorded — check the ticket and the "
                              "card terminal before trying again, then contact support."),
               QStringLiteral("您已手動刷卡，但此交換未被記錄——再試之前請先檢查此訂單與刷卡機，並聯絡客服。"),
               QStringLiteral("您已手动刷卡，但此交换未被记录——再试之前请先检查此订单与刷卡机，并联系客服。"));
}

QString xfRetryQuestion() {
    return tr3(QStringLiteral("The main device did not answer in time. This exchange may already be recorded. Retry recording "
                              "sends the same exchange again; if the main device already recorded it, it is not recorded a "
                              "second time. If you cancel, check the ticket before trying again."),
               QStringLiteral("主機未及時回應，此交換可能已被記錄。「重試記錄」會把同一筆交換再送一次；主機已記上的話不會再記一次。"
                              "若選擇取消，請先檢查這張單再重試。"),
               QStringLiteral("主机未及时响应，此交换可能已被记录。「重试记录」会把同一笔交换再发送一次；主机已记上的话不会再记一次。"
                              "若选择取消，请先检查这张单再重试。"));
}

// Looks up what the chosen method would charge in the preview's own options. It gives none when no
// method is chosen, the preview carries no options, or the method is not among them; callers
// decide what that means.
std::optional<Money> xfChargeOf(const ExchangePreview& p, const std::optional<QString>& method) {
    if (!method || !p.collectOptions)
        return std::nullopt;
    const auto it = p.collectOptions->find(*method);
    if (it == p.collectOptions->end())
        return std::nullopt;
    return it->second.second;
}

} // namespace

// The sign of billSpaceAmount decides, not that of netAmount: 1 cent gives 1, -1 cent gives -1,
// and zero or a missing amount gives 0.
int exchangeDirection(const ExchangePreview& preview) {
    if (!preview.billSpaceAmount)
        return 0;
    const std::int64_t c = preview.billSpaceAmount->cents();
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

// The amount collected can differ from the bill-space amount, because it is read from the option
// of the chosen method. With 500 cents in bill space and an option that charges 515, this returns
// 515. A method without an option yields zero, as does an even exchange.
Money ExchangeResult::netAmount() const {
    switch (direction()) {
    case 1:
        return xfChargeOf(preview, request.netCollectMethod).value_or(Money());
    case -1:
        return preview.netAmount.value_or(Money());
    default:
        return Money();
    }
}

bool ExchangeResult::collectsByCard() const {
    return direction() == 1 && request.netCollectMethod == QLatin1String("credit_card");
}

// Nonzero only when all four conditions hold: the store gives back, the target is the original
// payment, no payout is planned, and the preview has a give-back. A planned payout is excluded so
// that record() does not refund the card for money the payout already carries.
Money ExchangeResult::cardGiveBack() const {
    if (direction() != -1 || refundTarget != QLatin1String("original") || preview.payout || !preview.giveBack)
        return Money();
    return preview.giveBack->cardTotal;
}

// Compares in order: completeness, direction, whether a payout is planned, the net amount, and for
// a give-back also the card share. One cent of difference is enough to refuse, so a charge of 1250
// that is now 1251 no longer counts as the confirmed price.
bool ExchangeResult::stillPricedBy(const ExchangePreview& fresh) const {
    if (!fresh.isComplete())
        return false;
    if (exchangeDirection(fresh) != direction())
        return false;
    if (fresh.payout.has_value() != preview.payout.has_value())
        return false;
    // A copy with only the preview swapped runs the same netAmount() on both sides, so the chosen
    // method is looked up in the fresh options too.
    ExchangeResult again = *this;
    again.preview = fresh;
    if (again.netAmount().cents() != netAmount().cents())
        return false;
    // The net amount can stay the same while the split between card and other tenders shifts, for
    // example 2000 back with 1500 on the card, then 2000 with 1000. The card share is therefore
    // compared by itself.
    if (direction() == -1) {
        const auto a = preview.giveBack ? std::optional(preview.giveBack->cardTotal) : std::nullopt;
        const auto b = fresh.giveBack ? std::optional(fresh.giveBack->cardTotal) : std::nullopt;
        if (!xfNear(a, b))
            return false;
    }
    return true;
}

QString exchangeTenderLogName(const std::optional<QString>& method) {
    if (!method)
        return QStringLiteral("an unrecorded method");
    if (*method == QLatin1String("credit_card"))
        return QStringLiteral("credit card");
    if (*method == QLatin1String("gift_card"))
        return QStringLiteral("gift card");
    if (*method == QLatin1String("store_credit"))
        return QStringLiteral("store credit");
    if (*method == QLatin1String("online_deposit"))
        return QStringLiteral("online deposit");
    // The prefix is seven characters long and the rest is kept as typed, so "custom:house_tab"
    // becomes "house_tab". A name without the prefix has its underscores turned into spaces below,
    // so "bank_transfer" becomes "bank transfer".
    if (method->startsWith(QLatin1String("custom:")))
        return method->mid(7);
    QString out = *method;
    return out.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Counts units, not lines: returns of 2 and 1 with a single add of 1 read as 3 items for 1 item.
// The sign of the net amount then picks the ending, and a refund target other than store credit
// reads as the original payment method.
QString exchangeLogText(std::int64_t ticketId, const ExchangeResult& result) {
    std::int64_t returned = 0;
    for (const auto& r : result.request.returns)
        returned += r.quantity;
    std::int64_t added = 0;
    for (const auto& a : result.request.adds)
        added += a.quantity;
    const Money net = result.netAmount();
    QString part;
    if (net.cents() > 0)
        part = QStringLiteral("customer paid ") + logDollars(net) + QStringLiteral(" by ") +
               exchangeTenderLogName(result.request.netCollectMethod);
    else if (net.cents() < 0)
        part = QStringLiteral("refunded ") + logDollars(xfAbsOf(net)) + QStringLiteral(" to ") +
               (result.refundTarget == QLatin1String("store_credit") ? QStringLiteral("store credit")
                                                                     : QStringLiteral("the original payment method"));
    else
        part = QStringLiteral("no balance either way");
    // The ending is joined on after the arg() calls, so a percent sign in a custom tender's name
    // cannot be taken for a placeholder.
    return QStringLiteral("Exchanged %1 item(s) for %2 item(s) on ticket #%3; ").arg(returned).arg(added).arg(ticketId) + part;
}

// Starts from the terminal's own fields and then sets four more, replacing a field of the same
// name. The amount is the one the flow asked the terminal to charge.
nlohmann::ordered_json exchangeCardBundle(const terminal::PaymentResult& sale, const std::string& transport, Money amount) {
    nlohmann::ordered_json out = terminal::cardSaleResultFields(sale);
    out["transType"] = "sale";
    out["payScenario"] = "SWIPE_CARD";
    out["transport"] = transport;
    out["amount"] = amount.dollars();
    return out;
}

ExchangeFlow::ExchangeFlow(std::int64_t ticketId, ExchangeFlowPorts ports) : ticketId_(ticketId), ports_(std::move(ports)) {}

void ExchangeFlow::reportFailure(const std::string& reason, std::exception_ptr error, bool moneyRisk,
                                 nlohmann::ordered_json extra) {
    reportReversalFailure(ports_.report, reason, ticketId_, std::move(error), moneyRisk, extra);
}

// Runs once the exchange is booked, so an exception from the log port is swallowed here. If it
// escaped, the caller would see a failure for an exchange that stands.
void ExchangeFlow::logExchange(const ExchangeResult& result) {
    if (!ports_.operation)
        return;
    try {
        ports_.operation("exchange_completed", exchangeLogText(ticketId_, result), xfAbsOf(result.netAmount()).cents());
    } catch (...) {
        qDebug() << "[TicketDetailPanel] exchange log failed";
    }
}

// Returns the fresh preview only if it still matches what staff confirmed and the panel is still
// up; in every other case the result is empty and the caller stops. No money has moved at this
// point, so stopping costs nothing but a new confirmation.
QCoro::Task<std::optional<ExchangePreview>> ExchangeFlow::repriced(const ExchangeResult& result) {
    ExchangePreview fresh;
    try {
        fresh = co_await ports_.repo->previewExchangeAmount(result.request);
    } catch (...) {
        const auto error = std::current_exception();
        // A refusal with its own wording is reported without money risk and shown if the panel
        // stands. Any other failure goes to the shared money failure notice.
        if (const auto text = exchangeRefusalMessage(error)) {
            reportFailure("exchange_repreview", error, false);
            if (ports_.showing())
                ports_.toast(QStringLiteral("error"), *text);
        } else if (ports_.moneyFailure) {
            ports_.moneyFailure(error, "ticket.exchangePreview");
        }
        co_return std::nullopt;
    }
    if (!ports_.showing())
        co_return std::nullopt;
    if (result.stillPricedBy(fresh))
        co_return fresh;
    ports_.toast(QStringLiteral("error"), xfPriceChanged());
    co_return std::nullopt;
}

// Repeats the price check after staff confirmed a hand-keyed card, because that confirmation can
// take long enough for the ticket to change. A failure here differs from one in repriced(): the
// card has been keyed, so it is reported as a money risk and the text tells staff what to check
// before trying again.
QCoro::Task<bool> ExchangeFlow::keyedStillPriced(const ExchangeResult& result, Money keyed) {
    const bool collect = result.collectsByCard();
    nlohmann::ordered_json context{{"keyed", keyed.dollars()}, {"kind", collect ? "collect" : "giveBack"}};
    ExchangePreview fresh;
    try {
        fresh = co_await ports_.repo->previewExchangeAmount(result.request);
    } catch (...) {
        const auto error = std::current_exception();
        // An error that carries a reply status means the primary answered; without one, the
        // request is put down to the transport.
        context["cause"] = network::replyStatus(error) ? "http" : "transport";
        if (const auto code = network::replyCode(error); !code.empty())
            context["errorCode"] = code;
        reportFailure("exchange_keyed_repreview", error, true, context);
        if (ports_.showing())
            ports_.toast(QStringLiteral("error"), xfKeyedNotRecorded());
        co_return false;
    }
    if (result.stillPricedBy(fresh))
        co_return true;
    // Finds the figure the books would use now, for the report and the message: the option's
    // charge when collecting, the card share when giving back. It can be missing, which becomes a
    // JSON null in the report and a dash on screen.
    std::optional<Money> booksNow = collect ? xfChargeOf(fresh, result.request.netCollectMethod)
                                            : (fresh.giveBack ? std::optional(fresh.giveBack->cardTotal) : std::nullopt);
    context["booksNow"] = booksNow ? nlohmann::ordered_json(booksNow->dollars()) : nlohmann::ordered_json();
    reportFailure("exchange_keyed_price_changed",
                  std::make_exception_ptr(std::logic_error("price changed after a hand-keyed card")), true, context);
    if (ports_.showing()) {
        const QString k = xfMoney(keyed);
        const QString b = booksNow ? xfMoney(*booksNow) : QStringLiteral("—");
        ports_.toast(QStringLiteral("error"),
                     collect ? tr3(QStringLiteral("The card was charged ") + k + QStringLiteral(", but the books now say ") + b +
                                       QStringLiteral(" — settle the difference. The exchange was not recorded."),
                                   QStringLiteral("卡片已扣款 ") + k + QStringLiteral("，但帳上現在是 ") + b +
                                       QStringLiteral("——請處理差額。此交換未被記錄。"),
                                   QStringLiteral("卡片已扣款 ") + k + QStringLiteral("，但账上现在是 ") + b +
                                       QStringLiteral("——请处理差额。此交换未被记录。"))
                             : tr3(QStringLiteral("The card was refunded ") + k + QStringLiteral(", but the books now say ") + b +
                                       QStringLiteral(" — settle the difference. The exchange was not recorded."),
                                   QStringLiteral("卡片已退款 ") + k + QStringLiteral("，但帳上現在是 ") + b +
                                       QStringLiteral("——請處理差額。此交換未被記錄。"),
                                   QStringLiteral("卡片已退款 ") + k + QStringLiteral("，但账上现在是 ") + b +
                                       QStringLiteral("——请处理差额。此交换未被记录。")));
    }
    co_return false;
}

// Takes the result by value, so the coroutine keeps its own copy across the awaits. Returning
// false covers both "nothing happened" and "money moved but the exchange was not recorded"; the
// difference is told through the toasts and reports.
QCoro::Task<bool> ExchangeFlow::record(ExchangeResult result) {
    if (!ports_.showing())
        co_return false;
    // Read before the first await, so the exchange is booked to the person who confirmed it even
    // if someone else signs in while the terminal works.
    const std::optional<std::int64_t> actor = ports_.actor ? ports_.actor() : std::nullopt;
    const std::optional<ExchangePreview> fresh = co_await repriced(result);
    if (!fresh || !ports_.showing())
        co_return false;

    std::optional<nlohmann::ordered_json> card;
    std::optional<nlohmann::ordered_json> cardReversal;
    std::optional<QString> holdKey;
    bool keyedByHand = false;
    const bool terminalOn = ports_.terminalConfigured && ports_.terminalConfigured();

    if (result.collectsByCard()) {
        const Money amount = result.netAmount();
        std::optional<terminal::PaymentResult> sale;
        // An empty sale after this block means that there is no terminal or that it gave no
        // result, and both lead to the hand-keyed way. A closed panel stops the flow only when
        // there is no result: an approved sale has charged the card and must go on to be recorded.
        if (terminalOn && ports_.runSale) {
            sale = co_await ports_.runSale(amount);
            if (!sale && !ports_.showing())
                co_return false;
        }
        if (!sale) {
            const QString sub =
                terminalOn ? tr3(QStringLiteral("The terminal returned no result. Check it first; if the card was not charged, "
                                                "charge this amount by hand. It will not be recorded as a card transaction."),
                                 QStringLiteral("刷卡機未回傳結果。請先檢查刷卡機；若卡片未被扣款，請手動收取此金額。此筆不會記錄為刷卡交易。"),
                                 QStringLiteral("刷卡机未返回结果。请先检查刷卡机；若卡片未被扣款，请手动收取此金额。此笔不会记录为刷卡交易。"))
                           : tr3(QStringLiteral("No terminal configured — collect this amount by card manually; it will not be "
                                                "recorded as a card transaction"),
                                 QStringLiteral("未設定刷卡機 — 請手動刷卡收取此金額，系統不會記錄為卡片交易"),
                                 QStringLiteral("未设置刷卡机 — 请手动刷卡收取此金额，系统不会记录为卡片交易"));
            const auto confirmByHandResult = co_await ports_.confirmByHand(xfMoney(amount), QString(), sub);
            if (!confirmByHandResult || !ports_.showing())
                co_return false;
            // The card record stays empty for a hand-keyed payment; only this flag remembers that
            // money moved.
            keyedByHand = true;
        } else if (sale->approved()) {
            card = exchangeCardBundle(*sale, ports_.transportName ? ports_.transportName() : std::string(), amount);
        } else {
            // Neither a decline nor an unknown outcome is recorded as an exchange. A decline is
            // reported as a warning and an unknown outcome as an error, since in that case the
            // card may have been charged.
            obs::ObsEventDraft draft;
            draft.type = "card_terminal_failure";
            draft.severity = sale->declined() ? obs::ObsSeverity::warning : obs::ObsSeverity::error;
            draft.message = sale->declined() ? "exchange net-owed terminal sale declined"
                                             : "exchange net-owed terminal sale outcome unknown after recovery query";
            draft.context = nlohmann::ordered_json{{"ticketId", ticketId_},
                                                   {"reason", sale->message.value_or("")},
                                                   {"transNo", sale->transNo.value_or("")}};
            if (ports_.report)
                ports_.report(std::move(draft));
            co_return false;
        }
    } else if (result.cardGiveBack().isPositive()) {
        // The fresh figure is the one used; repriced() has already matched it to the confirmed
        // card share to the cent.
        const Money amount = fresh->giveBack ? fresh->giveBack->cardTotal : result.cardGiveBack();
        std::optional<terminal::CardSaleRef> sale;
        const std::optional<QString> saleNo = fresh->giveBack ? fresh->giveBack->cardRefundSale : std::nullopt;
        if (saleNo && !saleNo->isEmpty() && terminalOn && ports_.saleForTicket) {
            try {
                sale = co_await ports_.saleForTicket(*saleNo);
            } catch (...) {
                // A failed lookup ends the flow instead of falling through to the hand-keyed
                // refund, because it does not show that there is no sale to refund against.
                if (ports_.moneyFailure)
                    ports_.moneyFailure(std::current_exception(), "ticket.exchangeCardSale");
                co_return false;
            }
            if (!ports_.showing())
                co_return false;
        }
        // Without a sale to refund against, staff make the refund on the card terminal themselves
        // and confirm the amount here.
        if (!sale) {
            const QString amountText = xfMoney(amount);
            const QString prompt = tr3(QStringLiteral("Refund ") + amountText +
                                           QStringLiteral(" to the customer's card on the card terminal. This device will not "
                                                          "record it as a card transaction."),
                                       QStringLiteral("請在刷卡機上退款 ") + amountText + QStringLiteral(" 到顧客的信用卡。本機不會將其記錄為刷卡交易。"),
                                       QStringLiteral("请在刷卡机上退款 ") + amountText + QStringLiteral(" 到顾客的信用卡。本机不会将其记录为刷卡交易。"));
            const auto confirmByHandResult = co_await ports_.confirmByHand(amountText, prompt, QString());
            if (!confirmByHandResult || !ports_.showing())
                co_return false;
            keyedByHand = true;
        } else {
            // The key is made before the refund starts and is sent again with the commit as hold,
            // which ties the recorded exchange to this refund.
            holdKey = ports_.newKey();
            const terminal::CardReversalDrive drive = co_await ports_.runCardRefund(amount, *holdKey, *sale);
            if (!drive.proceed)
                co_return false;
            cardReversal = drive.cardReversal;
        }
    }

    // Terminal results skip this check, since their card data goes into the commit. For a
    // hand-keyed card, the amount already keyed is compared with the books before anything is
    // written.
    if (keyedByHand) {
        const Money keyed = result.collectsByCard() ? result.netAmount()
                                                    : (fresh->giveBack ? fresh->giveBack->cardTotal : Money());
        const auto keyedStillPricedResult = co_await keyedStillPriced(result, keyed);
        if (!keyedStillPricedResult)
            co_return false;
    }
    // From here this flag replaces the panel as the reason to go on: with money moved, a closed
    // panel no longer stops the commit; without it, leaving now changes nothing.
    const bool moneyMoved = keyedByHand || card || cardReversal;
    if (!moneyMoved && !ports_.showing())
        co_return false;

    const std::optional<std::string> token = ports_.takeToken ? ports_.takeToken() : std::nullopt;
    if (ports_.operation)
        ports_.operation("confirm_exchange", QString(), std::nullopt);

    auto repo = ports_.repo;
    const std::optional<std::string> hold = holdKey ? std::optional(holdKey->toStdString()) : std::nullopt;
    const QString netTarget = result.refundTarget.value_or(QStringLiteral("original"));
    const QString reason = result.reason.value_or(QString());
    // A failure after money moved is reported in every case and as a money risk. Otherwise a 409
    // is left out of the reports, as it is an answer about the ticket's state and staff get it as
    // a message.
    const auto onFailure = [this, moneyMoved](std::exception_ptr error) {
        if (moneyMoved)
            reportFailure("exchange_order", error, true);
        else if (network::replyStatus(error) != 409)
            reportFailure("exchange_order", error, false);
    };
    MoneyCommitSteps<std::int64_t> steps;
    steps.makeKey = [this] { return ports_.newKey().toStdString(); };
    // Captures copies of all it sends and takes the key as an argument, so a resend carries the
    // same request, actor, card data and token.
    steps.commit = [repo, request = result.request, netTarget, reason, actor, card, cardReversal, hold,
                    token](std::string key) {
        return repo->exchange(request, netTarget, reason, actor, card, cardReversal, std::move(key), hold, token);
    };
    // Reports the failure first, then puts the question to staff if the panel is up and a port for
    // it exists; otherwise the answer is no.
    steps.ask = [this, onFailure](std::exception_ptr error) {
        onFailure(error);
        const bool ask = ports_.showing() && ports_.askRetry;
        // The inner lambda captures nothing and gets its values as parameters. Parameters are
        // copied into the coroutine's frame, while captures would die with the temporary lambda at
        // the first suspension.
        return [](std::decay_t<decltype(ports_.askRetry)> askRetry, bool ask) -> QCoro::Task<bool> {
            if (!ask)
                co_return false;
            co_return co_await askRetry(xfRetryQuestion());
        }(ask ? ports_.askRetry : nullptr, ask);
    };
    // A change of staff stops the commit even after money moved, so nobody's exchange is sent on
    // under another person's session. With the same staff, moved money lets it continue behind a
    // closed panel: moneyMoved true and showing false gives true.
    steps.mayContinue = [this, actor, moneyMoved] {
        const bool sameStaff = !ports_.actor || ports_.actor() == actor;
        return sameStaff && (moneyMoved || ports_.showing());
    };
    try {
        co_await commitUnderOneKey(std::move(steps));
    } catch (const UnconfirmedCommit& unconfirmed) {
        // The ask step has already reported its failure, so only one that follows a retry is
        // reported and shown here.
        if (unconfirmed.afterRetry) {
            onFailure(unconfirmed.failure);
            if (ports_.showing())
                ports_.toast(QStringLiteral("error"), recordUnconfirmedText());
        }
        co_return false;
    } catch (...) {
        const auto error = std::current_exception();
        onFailure(error);
        if (moneyMoved) {
            // Said even when the panel is gone: the xfMoney moved and nothing recorded it.
            QString text;
            // Three kinds of moved money need three texts: a terminal charge can be looked up in
            // Card Transactions, a terminal refund has its shared wording, and a hand-keyed card
            // is known only to staff and the card terminal.
            if (card)
                text = tr3(QStringLiteral("Card charged but the exchange wasn't recorded — check Card Transactions before "
                                          "retrying, then contact support."),
                           QStringLiteral("卡片已扣款但換貨未記錄 — 重試前請先核對卡片交易紀錄，並聯絡支援。"),
                           QStringLiteral("卡片已扣款但换货未记录 — 重试前请先核对卡片交易纪录，并联系支持。"));
            else if (cardReversal)
                text = recordingFailedAfterCardText();
            else
                text = xfKeyedNotRecorded();
            ports_.toast(QStringLiteral("error"), text);
            co_return false;
        }
        if (!ports_.showing())
            co_return false;
        // Goes from the most specific text to the least: a known refusal, then the ticket conflict
        // behind a 409, then the shared notice. A refusal that arrives as a 409 therefore keeps
        // its own wording.
        if (const auto refusal = exchangeRefusalMessage(error))
            ports_.toast(QStringLiteral("error"), *refusal);
        else if (network::replyStatus(error) == 409)
            ports_.toast(QStringLiteral("error"), ticketEditErrorMessage(error));
        else if (ports_.moneyFailure)
            ports_.moneyFailure(error, "ticket.exchange");
        co_return false;
    }
    // Reached only after the commit returned without an exception, so the log holds no exchange
    // that failed to record.
    logExchange(result);
    // The customer paid a difference: the receipt follows as after any sale, while the panel stands.
    if (ports_.showing() && result.netAmount().isPositive() && ports_.autoPrint)
        ports_.autoPrint(card.has_value());
    co_return true;
}

// Moves no money itself: it fills a RefundPayoutOp with the preview, the body and the error
// handling, and the payout port runs it. The end comes back unchanged, so the dialog can tell
// whether to stay open.
QCoro::Task<terminal::RefundPayoutEnd> ExchangeFlow::payout(ExchangeResult result, RefundPayoutMethod method, Money amount) {
    if (!payoutMayStart(ports_.showing, static_cast<bool>(ports_.payout), ports_.toast))
        co_return terminal::RefundPayoutEnd::stay;
    const std::optional<std::int64_t> actor = ports_.actor ? ports_.actor() : std::nullopt;
    if (ports_.operation)
        ports_.operation("confirm_exchange", QString(), std::nullopt);
    auto repo = ports_.repo;
    terminal::RefundPayoutOp op;
    op.op = "exchange";
    op.ticketId = ticketId_;
    op.amount = amount;
    // The repository and request are copied into the inner coroutine as parameters, so the task
    // stays valid even if the op is destroyed while it is suspended. An empty answer tells the
    // driver that the exchange no longer has a planned payout.
    op.fetchPreview = [repo, request = result.request](std::string) {
        return [](std::decay_t<decltype(repo)> repo,
                  std::decay_t<decltype(request)> request) -> QCoro::Task<std::optional<RefundPayoutPreview>> {
            const ExchangePreview p = co_await repo->previewExchangeAmount(request);
            if (!p.payout)
                co_return std::nullopt;
            co_return payoutPreviewOf(*p.payout);
        }(repo, request);
    };
    // Uses the same target and reason defaults as record(). The two card slots stay empty, because
    // the payout JSON carries the money side here.
    op.buildBody = [result, actor](const nlohmann::ordered_json& payout) {
        return exchangeBody(result.request, actor, result.refundTarget.value_or(QStringLiteral("original")),
                            result.reason.value_or(QString()), std::nullopt, std::nullopt, payout);
    };
    op.onError = [this](std::exception_ptr error) {
        if (network::replyStatus(error) == 409)
            reportFailure("exchange_order", error, false);
        if (ports_.showing())
            ports_.toast(QStringLiteral("error"), exchangeRefusalMessage(error).value_or(ticketEditErrorMessage(error)));
    };
    op.staffId = actor;
    const terminal::RefundPayoutEnd end = co_await ports_.payout(method, std::move(op));
    // Only a booked payout is logged as completed. One left pending still sets paidOut_, because
    // money may be on its way and the exchange must not be treated as untouched; for the other
    // ends the flag keeps its value.
    if (end == terminal::RefundPayoutEnd::booked)
        logExchange(result);
    if (end == terminal::RefundPayoutEnd::booked || end == terminal::RefundPayoutEnd::leftPending)
        paidOut_ = true;
    co_return end;
}

} // namespace glimmerpad::ticket
