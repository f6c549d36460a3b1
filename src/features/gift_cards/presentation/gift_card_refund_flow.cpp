/*
 * Fits the refund of a store gift card's purchase onto the shared card refund run. One part
 * translates the screen's ports into the run's ports, texts, reports and action log, and another
 * builds a booking, whose callbacks send the refund to the repository and handle success or
 * failure. runGiftCardRefund joins them: it creates the run, supplies a function that rebuilds a
 * booking from a stored record, and waits for the shared flow to end. The callbacks hold the
 * screen's ports by shared pointer, because they are called across suspensions, long after the
 * function that made them has returned.
 */
#include "features/gift_cards/presentation/gift_card_refund_flow.h"

#include "features/gift_cards/presentation/gift_card_refund_run.h"

#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

#include <algorithm>

namespace glimmerpad::gift_cards {

namespace gift_card_refund {

using card_transactions::CardRefundEvent;

QString gcrMoney(Money m) { return utils::formatCents(m.cents()); }
// Drops the sign and ignores the app language, so log sentences stay uniform: both 1250 and -1250
// cents give "$12.50".
QString gcrLogMoney(Money m) { return QStringLiteral("$") + QString::number(m.abs().dollars(), 'f', 2); }
// Handed to the run as a function rather than a finished string, so tr3 is evaluated each time the
// warning is needed.
QString gcrDiscardWarning() {
    return tr3("Only do this after a manager has checked the books and the customer's card. If the terminal already refunded and "
               "the books were not updated, discarding means the refund will not be recorded. After discarding, do NOT press "
               "Refund on this card again unless a manager has confirmed on the card terminal or processor that the card was "
               "never refunded. Otherwise the customer is refunded twice.",
               "請在經理核對帳目與顧客的卡片後再進行。若刷卡機已退款而帳目未更新，捨棄代表這筆退款不會被記錄。捨棄後，除非經理已在刷卡機或收單機構確認"
               "這張卡從未退款，否則請勿再對此卡按「退款」，否則顧客會被退款兩次。",
               "请在经理核对账目与顾客的卡片后再进行。若刷卡机已退款而账目未更新，舍弃代表这笔退款不会被记录。舍弃后，除非经理已在刷卡机或收单机构确认"
               "这张卡从未退款，否则请勿再对此卡按「退款」，否则顾客会被退款两次。");
}
QString gcrDiscarded() {
    return tr3("Record discarded. Do not refund this card again unless a manager has confirmed the card was never refunded.",
               "紀錄已捨棄。除非經理已確認此卡從未退款，否則請勿再次退款。", "记录已舍弃。除非经理已确认此卡从未退款，否则请勿再次退款。");
}
QString gcrUnreadable() {
    return tr3("A card refund record on this device could not be read. Do not refund this card again. Contact a manager.",
               "此裝置上的一筆刷卡退款紀錄無法讀取。請勿再次退款此卡。請聯絡經理。", "此设备上的一笔刷卡退款记录无法读取。请勿再次退款此卡。请联系经理。");
}

// A missing mounted port counts as mounted, so ports without that check still get their toasts.
bool gcrMounted(const Ports& p) { return !p.mounted || p.mounted(); }

// A null failure is allowed: it skips the debug line and the event still goes out. The debug line
// is written before the port is checked, so a failure leaves a trace even when no report port is
// set.
void gcrReport(const Ports& p, const std::string& reason, std::exception_ptr failure, std::int64_t id,
               obs::ObsSeverity severity, const std::optional<std::string>& message, const OJson& extra) {
    if (failure)
        qDebug().noquote() << "[GiftCardDetailScreen]" << QString::fromStdString(reason) << "failed:"
                           << QString::fromStdString(obs::failureText(failure));
    if (!p.report)
        return;
    obs::ObsEventDraft d;
    d.type = "error";
    d.severity = severity;
    d.message = message ? *message : "gift card: " + reason + " failed (" + obs::errorTypeName(failure) + ")";
    d.context["reason"] = reason;
    d.context["screen"] = "settings";
    d.context["giftCardId"] = id;
    // Written last, so an extra key named "reason", "screen" or "giftCardId" would replace the
    // value set above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        d.context[it.key()] = it.value();
    d.error = failure;
    p.report(std::move(d));
}

void gcrReportEvent(const Ports& p, std::int64_t id, CardRefundEvent event, std::exception_ptr failure, obs::ObsSeverity severity,
                    const card_transactions::CardRefundReportFacts& facts) {
    // Indexed by the event's numeric value, so the order must match CardRefundEvent. A new event
    // needs its name at the same position, since an index past the table would read outside it.
    static constexpr const char* kReasons[] = {"refund_card_sale",      "refund_terminal",         "refund_pending_save",
                                               "refund_pending_clear",  "refund_pending_discard",  "refund_pending_hold_release",
                                               "refund_record_discarded", "refund_commit_failed_after_card"};
    const char* reason = kReasons[static_cast<int>(event)];
    OJson extra = OJson::object();
    // A discard is a step someone chose, not an error that was caught, so it is reported with a
    // null failure and a message of its own. The reference and the unreadable mark are added only
    // when they apply.
    if (event == CardRefundEvent::recordDiscarded) {
        if (!facts.reference.isEmpty())
            extra["reversalRef"] = facts.reference.toStdString();
        if (facts.unreadable)
            extra["unreadable"] = true;
        return gcrReport(p, reason, nullptr, id, severity, std::string("gift card: unrecorded refund record discarded"), extra);
    }
    if (event != CardRefundEvent::commitAfterCard)
        return gcrReport(p, reason, failure, id, severity);
    // A status of 0 means there is no reply status to show. A 500 adds " (500)" to the debug line,
    // and 0 adds nothing.
    const int status = network::replyStatus(failure);
    qDebug().noquote() << "[GiftCardDetailScreen] refund commit failed after card:"
                       << QString::fromStdString(obs::errorTypeName(failure)) + (status ? QStringLiteral(" (%1)").arg(status) : QString());
    // The reference ties this report to the terminal's refund, which went through although the
    // books do not show it.
    extra["reversalRef"] = facts.reference.toStdString();
    gcrReport(p, reason, failure, id, severity,
              "gift card: refund approved on the terminal but not booked (" + obs::errorTypeName(failure) + ")", extra);
}

// Unset values are left out of the data instead of being sent as null or empty, so a reader can
// tell "bookOnly is false" from "bookOnly does not apply".
void gcrLogStep(const Ports& p, const std::string& action, const QString& sentence, std::int64_t id,
                std::optional<Money> amount, std::optional<bool> bookOnly, const QString& reversalRef) {
    if (!p.userAction)
        return;
    // Whatever goes wrong while logging is swallowed here, because a lost log entry must not
    // interrupt a refund that is under way.
    try {
        OJson data = OJson::object();
        data["action"] = action;
        data["screen"] = "settings";
        data["giftCardId"] = id;
        if (amount)
            data["amountCents"] = amount->cents();
        if (bookOnly)
            data["bookOnly"] = *bookOnly;
        if (!reversalRef.isEmpty())
            data["reversalRef"] = reversalRef.toStdString();
        p.userAction(std::move(data), sentence);
    } catch (...) {
    }
}

void gcrToastError(const Ports& p, const QString& text) {
    if (p.toastError && gcrMounted(p))
        p.toastError(text);
}

// Runs a follow-up of a refund that is already booked. An exception is reported as a warning and
// goes no further, so a failed refresh or toast does not reach the caller as a failed refund. The
// label becomes part of the reason: "refresh" gives "refund_after_booked_refresh".
void gcrAfterBooked(const Ports& p, std::int64_t id, const char* label, const std::function<void()>& action) {
    try {
        if (action)
            action();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qDebug().noquote() << "[GiftCardDetailScreen] after refund" << label << "failed:"
                           << QString::fromStdString(obs::errorTypeName(failure));
        gcrReport(p, std::string("refund_after_booked_") + label, failure, id, obs::ObsSeverity::warning,
                  std::string("gift card: after refund ") + label + " failed (" + obs::errorTypeName(failure) + ")");
    }
}

// Takes the first "issue" row that carries a ticket; an "issue" row without one is passed over and
// the search goes on. Without a ledger port, a ledger or such a row, the result is empty.
std::optional<std::int64_t> gcrPurchaseTicket(const Ports& p) {
    const std::optional<GiftCardLedger> ledger = p.ledger ? p.ledger() : std::nullopt;
    if (ledger)
        for (const GiftCardTxnDto& r : *ledger)
            if (r.type == u"issue" && r.ticketId)
                return r.ticketId;
    return std::nullopt;
}

// The function is taken by value so that the coroutine's frame owns it while it waits. No token
// means the elevation was not granted.
QCoro::Task<card_transactions::CardRefundElevation> gcrElevation(std::function<QCoro::Task<std::optional<std::string>>()> elevate) {
    const std::optional<std::string> token = co_await elevate();
    card_transactions::CardRefundElevation granted;
    granted.granted = token.has_value();
    granted.token = token;
    co_return granted;
}

card_transactions::CardRefundTexts gcrTexts() {
    card_transactions::CardRefundTexts t;
    t.failed = card_transactions::cardRefundFailedText;
    t.terminalFailed = card_transactions::cardRefundFailedText;
    t.saleLookupFailed = card_transactions::cardRefundFailedText;
    t.byHand = card_transactions::cardRefundByHandText;
    t.discardWarning = gcrDiscardWarning;
    t.discarded = gcrDiscarded;
    t.unreadable = gcrUnreadable;
    // Converts the gift card prompt to the shared type, so the stored record's message and its
    // discard permission come from giftCardRecordPrompt.
    t.recordPrompt = [](const PendingCardRefund& record, const QDateTime& now) {
        const GiftCardRecordPrompt prompt = giftCardRecordPrompt(record, now);
        return card_transactions::CardRefundPrompt{prompt.message, prompt.discardAllowed};
    };
    // The fourth argument, the failure itself, is not used: the text depends on the reference, the
    // presence of a record and the refusal.
    t.commitFailed = [](const QString& reference, bool hasRecord, const std::optional<std::string>& refusal,
                        const std::exception_ptr&) { return giftCardCommitFailedText(reference, hasRecord, refusal); };
    return t;
}

// The reference p serves only while this function runs. The callbacks that need the ports later
// capture the shared pointer or a copy of a single port, never p.
card_transactions::CardRefundPorts gcrPorts(const PortsPtr& ports, const GiftCardAdminDto& card) {
    const Ports& p = *ports;
    const std::int64_t id = card.id;
    card_transactions::CardRefundPorts c;
    c.records = p.records;
    c.kind = card_transactions::CardRefundKind::giftCard;
    c.id = id;
    // The match between stored records and this card is built from the card's code, not from its
    // id.
    c.belongs = giftCardRefundOf(card.code);
    c.mounted = p.mounted;
    c.permitted = p.canManage;
    // Left unset when the screen has no elevate port. Wrapping an empty function would make the
    // port look present and throw once called.
    if (p.elevate)
        c.elevate = [elevate = p.elevate] { return gcrElevation(elevate); };
    c.clock = p.clock;
    c.confirm = p.confirm;
    c.askRecord = p.recordChoice;
    c.commitFailed = p.commitFailed;
    c.toastError = p.toastError;
    c.toastWarning = p.toastWarning;
    c.releaseHold = p.releaseHold;
    // The ledger is read when the run asks, not when the ports are built, so a ledger that loads
    // in the meantime is still found.
    c.holdTicket = [ports](const PendingCardRefund&) { return gcrPurchaseTicket(*ports); };
    c.report = [ports, id](CardRefundEvent event, std::exception_ptr failure, obs::ObsSeverity severity,
                           const card_transactions::CardRefundReportFacts& facts) {
        gcrReportEvent(*ports, id, event, std::move(failure), severity, facts);
    };
    c.discardedStep = [ports, id](const card_transactions::CardRefundReportFacts& facts) {
        gcrLogStep(*ports, "gift_card_refund_record_discarded",
                   QStringLiteral("Discarded the unrecorded refund record of gift card #%1").arg(id), id, std::nullopt,
                   std::nullopt, facts.reference);
    };
    c.retryDelays = p.retryDelays;
    c.timers = p.timers;
    c.texts = gcrTexts();
    return c;
}

// Logs first, then refreshes, then shows the toast. The logged amount is the one passed in by the
// run, or the purchase amount when none is given.
void gcrBooked(const PortsPtr& ports, std::int64_t id, const GcrBooking& b, std::optional<Money> refunded) {
    const Ports& p = *ports;
    const Money amount = refunded.value_or(b.purchaseAmount);
    QString ref;
    // The reference is taken only if "merchantOrderNo" is present and a string; otherwise it stays
    // empty and gcrLogStep leaves it out.
    if (b.cardReversal) {
        const auto mon = b.cardReversal->find("merchantOrderNo");
        if (mon != b.cardReversal->end() && mon->is_string())
            ref = QString::fromStdString(mon->get<std::string>());
    }
    gcrLogStep(p, "gift_card_refunded", QStringLiteral("Refunded gift card #%1 %2").arg(id).arg(gcrLogMoney(amount)), id, amount,
               b.bookOnly, ref);
    // Comes before the mounted check, so the refresh runs even if the page has closed. Only the
    // toast depends on the page.
    gcrAfterBooked(p, id, "refresh", p.afterBooked);
    if (!gcrMounted(p) || !p.toastSuccess)
        return;
    // Zero cash counts as no cash. With 500 cents and custom legs the text names both cash and
    // other payments; with zero cash and no custom legs it is the plain "Card refunded."
    const bool cash = b.cashAmount && *b.cashAmount > Money::zero();
    QString text;
    if (cash)
        text = b.customLegs ? card_transactions::cardRefundBookedCashAndOtherText(*b.cashAmount)
                            : card_transactions::cardRefundBookedCashText(*b.cashAmount);
    else
        text = b.customLegs ? card_transactions::cardRefundBookedRecordedOnlyText() : tr3("Card refunded.", "已退款至卡片。", "已退款至卡片。");
    const auto toast = p.toastSuccess;
    gcrAfterBooked(p, id, "toast", [toast, text] { toast(text); });
}

// A 409 is the server's refusal and is explained to the user without an error report; other
// failures are reported. With bookOnly, a 500 shows the text for a refund made by hand but not
// recorded, while a 409 still gets the text for its code.
QCoro::Task<> gcrFailed(PortsPtr ports, std::int64_t id, std::exception_ptr failure, bool bookOnly) {
    const Ports& p = *ports;
    if (network::replyStatus(failure) != 409)
        gcrReport(p, "refund", failure, id, obs::ObsSeverity::error);
    if (bookOnly && network::replyStatus(failure) != 409)
        gcrToastError(p, card_transactions::cardRefundByHandUnrecordedText());
    else
        gcrToastError(p, giftCardRefundErrorText(p, failure));
    // Nothing is awaited here; this line makes the function a coroutine, because the booking's
    // failed callback has to return a task.
    co_return;
}

// One key serves as the booking key, the hold key and the idempotency key. Keep them equal, so
// that a repeated send carries the same identity as the first.
card_transactions::CardRefundBooking gcrBooking(const PortsPtr& ports, std::int64_t id, std::string key, GcrBooking b) {
    card_transactions::CardRefundBooking booking;
    booking.key = key;
    GiftCardAdminRepository::RefundRequest request;
    request.bookOnly = b.bookOnly;
    if (b.cardReversal) {
        request.cardReversal = *b.cardReversal;
        // Wrapped under "cardReversal" because cardReversalReference is given an enclosing object,
        // not the bare reversal.
        OJson body = OJson::object();
        body["cardReversal"] = *b.cardReversal;
        booking.reference = card_transactions::cardReversalReference(body);
    }
    request.holdKey = key;
    request.idempotencyKey = key;
    request.staffId = b.staffId;
    const std::shared_ptr<GiftCardAdminRepository> repository = ports->repository;
    // Each send works on a fresh copy, so a retry can carry another token while the key and the
    // rest of the request stay unchanged. The captured repository pointer keeps the repository
    // alive for later sends.
    booking.send = [repository, id, request](std::optional<std::string> token) {
        GiftCardAdminRepository::RefundRequest sent = request;
        sent.actionToken = std::move(token);
        return repository->refund(id, std::move(sent));
    };
    booking.booked = [ports, id, b](std::optional<Money> refunded) { gcrBooked(ports, id, b, refunded); };
    const bool bookOnly = b.bookOnly;
    booking.failed = [ports, id, bookOnly](std::exception_ptr failure) { return gcrFailed(ports, id, failure, bookOnly); };
    return booking;
}

} // namespace gift_card_refund

// Only a 409 is explained by its code. Any other status, and a 409 with a code not listed here,
// gets the general failure text.
QString giftCardRefundErrorText(const GiftCardRefundPorts& ports, const std::exception_ptr& failure) {
    const QString failed = card_transactions::cardRefundFailedText();
    if (network::replyStatus(failure) != 409)
        return failed;
    const std::string code = network::replyCode(failure);
    // The general text stands in both when there is no holdText port and when that port has
    // nothing to say about the failure.
    if (code == "card_reversal_in_progress")
        return (ports.holdText ? ports.holdText(failure) : std::nullopt).value_or(failed);
    if (code == "card_reversal_exceeds_sale")
        return card_transactions::cardRefundSaleTooSmallText(failure).value_or(failed);
    // This code covers two situations, told apart by the ledger: a "refund" row means the card was
    // already refunded. Without a ledger the answer is that the card was used.
    if (code == "card_used") {
        const std::optional<GiftCardLedger> ledger = ports.ledger ? ports.ledger() : std::nullopt;
        const bool refunded =
            ledger && std::any_of(ledger->begin(), ledger->end(), [](const GiftCardTxnDto& r) { return r.type == u"refund"; });
        return refunded ? tr3("Already refunded", "已退款", "已退款")
                        : tr3("This card has been used and can't be refunded.", "此卡已使用，無法退款。", "此卡已使用，无法退款。");
    }
    if (code == "card_has_topups")
        return tr3("This card was reloaded, so this purchase can't be refunded here.", "此卡曾儲值，因此無法在此退還此次購買。",
                   "此卡曾储值，因此无法在此退还此次购买。");
    if (code == "card_adjusted")
        return tr3("This card's balance was changed by hand, so it can't be refunded here.", "此卡餘額曾被手動調整，因此無法在此退款。",
                   "此卡余额曾被手动调整，因此无法在此退款。");
    if (code == "no_open_session")
        return tr3("No session is open. Open one before refunding a gift card.", "目前沒有開啟的營業時段。請先開啟再退還禮品卡。",
                   "目前没有开启的营业时段。请先开启再退还礼品卡。");
    if (code == "refund_capacity_exceeded")
        return tr3("The purchase ticket doesn't have enough payment left to refund this card.", "購買單據剩餘的付款不足以退還此卡。",
                   "购买单据剩余的付款不足以退还此卡。");
    if (code == "card_reversal_required" || code == "card_reversal_invalid")
        return tr3("This refund could not be recorded. Nothing was refunded. Please update the app on this device and try again, or "
                   "press Refund again.",
                   "無法記錄這筆退款。未退任何款項。請更新此裝置上的應用程式後再試，或再按一次「退款」。",
                   "无法记录这笔退款。未退任何款项。请更新此设备上的应用程序后再试，或再按一次「退款」。");
    if (code == "payout_not_available")
        return tr3("Card refund is no longer available for this order. Reopen the refund.", "此訂單已無法退款至卡片。請重新開啟退款。",
                   "此订单已无法退款至卡片。请重新开启退款。");
    if (code == "payout_amount_mismatch")
        return tr3("The refund amount changed. Check it and try again.", "退款金額已變更。請確認後再試一次。", "退款金额已变更。请确认后再试一次。");
    if (code == "deposit_reversal_pending")
        return tr3("Another refund of this bill is waiting to finish. Finish it first.", "此帳單另有一筆退款等待完成。請先完成它。",
                   "此账单另有一笔退款等待完成。请先完成它。");
    return failed;
}

// The amount shown comes from giftCardRefundCardAmount, not from the record's purchaseAmount.
GiftCardRecordPrompt giftCardRecordPrompt(const PendingCardRefund& record, const QDateTime& now) {
    const card_transactions::CardRefundPrompt prompt =
        card_transactions::cardRefundStoredPrompt(record, now, gift_card_refund::gcrMoney(giftCardRefundCardAmount(record)));
    return GiftCardRecordPrompt{prompt.text, prompt.canDiscard};
}

QString giftCardCommitFailedText(const QString& reference, bool hasRecord, const std::optional<std::string>& refusal) {
    return card_transactions::cardRefundAfterCardText(reference, hasRecord, refusal);
}

// Both parameters are taken by value, so the coroutine owns them across its suspensions.
QCoro::Task<> runGiftCardRefund(std::shared_ptr<const GiftCardRefundPorts> ports, GiftCardAdminDto card) {
    auto run = std::make_shared<gift_card_refund::GcrRun>();
    run->ports = ports;
    run->card = card;
    run->refund = card_transactions::makeCardRefundRun(gift_card_refund::gcrPorts(ports, card));
    const std::int64_t id = card.id;
    // Rebuilds the booking from what the record saved, including its idempotency key, so finishing
    // an interrupted refund repeats the same request instead of starting a second one. The fields
    // not set here, such as bookOnly and customLegs, keep their defaults.
    std::function<card_transactions::CardRefundBooking(const PendingCardRefund&)> stored = [ports, id](const PendingCardRefund& r) {
        gift_card_refund::GcrBooking b;
        b.cardReversal = r.cardReversal();
        b.cashAmount = giftCardRefundCashBack(r);
        b.purchaseAmount = r.purchaseAmount;
        b.staffId = r.staffId;
        card_transactions::CardRefundBooking booking = gift_card_refund::gcrBooking(ports, id, r.idempotencyKey, b);
        // Tells the run that the card side is already done for a stored record, so what remains is
        // the booking.
        booking.cardReversed = true;
        booking.record = r;
        return booking;
    };
    // The steps share the run object created above, and this frame also holds it until the awaited
    // task ends. An exception from the task passes on to the caller.
    auto running = card_transactions::runCardRefund(run->refund, std::move(stored), gift_card_refund::gcrSteps(run));
    co_await std::move(running);
}

} // namespace glimmerpad::gift_cards
