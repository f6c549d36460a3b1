/*
 * Connects refunds and voids of a customer's package to the shared card refund run, supplying its
 * texts, its reports and the bookings it sends. runPackageReversal builds one shared Run, derives
 * the card refund ports from it and hands over a way to book a stored record plus, when a kind was
 * chosen, the steps of a new reversal. A booking sends its body through sendReversal and ends in
 * booked or failedWithoutCard. Reports and log entries read the ids, and partly the kind, from
 * that same Run.
 */
#include "features/customers/presentation/package_reversal_flow.h"

#include "features/customers/presentation/package_reversal_run.h"

#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/english_date_format.h"
#include "core/utils/money_format.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "features/customers/presentation/package_action_bar.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

#include <exception>
#include <utility>

namespace glimmerpad::customers {

namespace package_reversal {

using card_transactions::CardRefundEvent;
using card_transactions::PendingCardRefund;

// ---- texts

QString failedText() { return tr3("Action failed. Please try again.", "操作失敗，請再試一次。", "操作失败，请再试一次。"); }
QString doneText() { return tr3("Done.", "已完成。", "已完成。"); }
// Can say that nothing was refunded because the lookup of the card sale failed, not the terminal.
QString saleLookupFailedText() {
    return tr3("Couldn't look up this purchase's card payment on the main device. Nothing was refunded. Check the "
               "connection and try again.",
               "無法向主機查詢這筆購買的刷卡付款，沒有退任何款。請檢查連線後再試一次。",
               "无法向主机查询这笔购买的刷卡付款，没有退任何款。请检查连接后再试一次。");
}
// The outcome at the terminal is unknown here, so staff are told to look at it before trying
// again; a blind retry could refund twice.
QString terminalFailedText() {
    return tr3("The card terminal did not finish. Check the terminal: if it shows the refund as approved, do not refund "
               "again and contact a manager. Otherwise try again.",
               "刷卡機沒有完成這筆交易。請查看刷卡機：如果顯示退款已核准，請不要再退一次，並聯絡管理者；否則請再試一次。",
               "刷卡机没有完成这笔交易。请查看刷卡机：如果显示退款已核准，请不要再退一次，并联系管理者；否则请再试一次。");
}
QString byHandText(Money card) {
    const QString amount = utils::formatMoney(card.dollars());
    return tr3("This device can't return " + amount +
                   " to the customer's card through the terminal (no card terminal on this device, no card payment found "
                   "for the purchase, or the purchase used more than one card or was partly refunded already). Refund the "
                   "customer on the card terminal first, then press \"I refunded it, record it\".",
               "這台裝置沒辦法經刷卡機把 " + amount +
                   " 退回客人的卡（這台裝置沒有刷卡機、找不到這筆購買的刷卡付款，或這筆購買用了不只一張卡或已部分退款）。請先到刷卡機把錢退給客人，再按「我已退款，記帳」。",
               "这台设备没办法经刷卡机把 " + amount +
                   " 退回客人的卡（这台设备没有刷卡机、找不到这笔购买的刷卡付款，或这笔购买用了不只一张卡或已部分退款）。请先到刷卡机把钱退给客人，再按「我已退款，记账」。");
}
// Used when the card was refunded but no record was kept on the device. Nothing would then tell a
// second press that the money went back, so the text forbids pressing again.
QString messageA(const QString& ref) {
    return tr3("The card terminal already returned the money to the customer's card (reference " + ref +
                   "), but it could not be recorded. Do not press Refund or Void on this package again. Contact a manager.",
               "刷卡機已把錢退回客人的卡（單號 " + ref + "），但帳還沒記上。請不要再按這個套餐的退款或作廢，請聯絡管理者。",
               "刷卡机已把钱退回客人的卡（单号 " + ref + "），但账还没记上。请不要再按这个套餐的退款或作废，请联系管理者。");
}
// The opposite advice to messageA: the device holds a record, so pressing again books that record
// and leaves the terminal alone.
QString messageB(const QString& ref) {
    return tr3("The card terminal already returned the money to the customer's card (reference " + ref +
                   "), but this device has not recorded it yet. Press Refund or Void on this package again on this device "
                   "to record it; this device will not use the terminal again.",
               "刷卡機已把錢退回客人的卡（單號 " + ref +
                   "），但這台裝置還沒記帳。請在這台裝置再按一次這個套餐的退款或作廢補記帳，這台裝置不會再使用刷卡機。",
               "刷卡机已把钱退回客人的卡（单号 " + ref +
                   "），但这台设备还没记账。请在这台设备再按一次这个套餐的退款或作废补记账，这台设备不会再使用刷卡机。");
}
// Used when a record exists but the booking was refused with a code. Pressing again would send the
// same body, so the text points to a manager instead.
QString messageC(const QString& ref) {
    return tr3("The card terminal already returned the money to the customer's card (reference " + ref +
                   "), but it could not be recorded. Do not refund it on the terminal again. Ask a manager to check the books.",
               "刷卡機已把錢退回客人的卡（單號 " + ref + "），但這筆記不了帳。請不要再用刷卡機退款，請管理者查帳。",
               "刷卡机已把钱退回客人的卡（单号 " + ref + "），但这笔记不了账。请不要再用刷卡机退款，请管理者查账。");
}
// Takes amount and time already formatted; all three are QString, so swapping arguments would
// compile without complaint.
QString messageR(const QString& amount, const QString& time, const QString& ref) {
    return tr3("The card terminal returned " + amount + " to the customer's card at " + time + " (reference " + ref +
                   "), but this device has not recorded it yet. Record it now? The terminal will not be used again.",
               "刷卡機已在 " + time + " 把 " + amount + " 退回客人的卡（單號 " + ref + "），但這台裝置還沒記帳。要現在補記嗎？不會再使用刷卡機。",
               "刷卡机已在 " + time + " 把 " + amount + " 退回客人的卡（单号 " + ref + "），但这台设备还没记账。要现在补记吗？不会再使用刷卡机。");
}
QString messageU() {
    return tr3("A card refund record for this package on this device could not be read. Do not refund or void this "
               "package again. Contact a manager.",
               "這台裝置上這個套餐有一筆刷卡退款紀錄讀不出來。請不要再退款或作廢這個套餐，請聯絡管理者。",
               "这台设备上这个套餐有一笔刷卡退款纪录读不出来。请不要再退款或作废这个套餐，请联系管理者。");
}
// Shown before a record is discarded, with messageW after it. The record is what stops a second
// card refund, so both texts warn against pressing Refund or Void again.
QString messageX() {
    return tr3("Only do this after a manager has checked the books and the customer's card. If the terminal already "
               "refunded and the books were not updated, discarding means the refund will not be recorded. After "
               "discarding, do NOT press Refund or Void on this package again unless a manager has confirmed on the card "
               "terminal or processor that the card was never refunded. Otherwise the customer is refunded twice.",
               "請先讓管理者核對帳目和客人的卡片再這樣做。如果刷卡機已經退款但帳還沒記上，刪除後這筆退款就不會被記帳。刪除後，除非管理者已在刷卡機或刷卡公司那邊確認這張卡從來沒有退過款，否則不要再按這個套餐的退款或作廢，不然客人會被退兩次錢。",
               "请先让管理者核对账目和客人的卡片再这样做。如果刷卡机已经退款但账还没记上，删除后这笔退款就不会被记账。删除后，除非管理者已在刷卡机或刷卡公司那边确认这张卡从来没有退过款，否则不要再按这个套餐的退款或作废，不然客人会被退两次钱。");
}
QString messageW() {
    return tr3("Record discarded. Do not refund or void this package again unless a manager has confirmed the card was "
               "never refunded.",
               "已刪除這筆紀錄。除非管理者確認這張卡從來沒有退過款，否則不要再退款或作廢這個套餐。",
               "已删除这笔纪录。除非管理者确认这张卡从来没有退过款，否则不要再退款或作废这个套餐。");
}

// A void reads neither a.refund nor a.real. Any other kind dereferences a.refund, so it must be
// set by then.
OJson packageBody(const PackageBodyArgs& a, const std::optional<OJson>& cardReversal, bool byHand,
                  const std::optional<models::Json>& payout) {
    if (a.kind == u"void")
        return CustomerPackageRepository::voidBody(a.reason, a.staffId, cardReversal, byHand, payout);
    return CustomerPackageRepository::refundBody(a.real, models::Json(a.refund->refundAmount.dollars()),
                                                 a.refund->clawbackAmount, a.reason, a.staffId, cardReversal, byHand, payout);
}

// Reporting must not disturb a reversal that may already have moved money, so a throwing port or
// draft is swallowed here.
void report(const Run& run, const std::string& message, const std::string& reason, const std::exception_ptr& error,
            obs::ObsSeverity severity, const OJson& extra) {
    if (!run.ports.report)
        return;
    try {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = severity;
        draft.message = message;
        // The failure's full text is attached at error severity only; lower severities keep just
        // the type name under "kind".
        if (severity == obs::ObsSeverity::error && error)
            draft.stack = obs::failureText(error);
        draft.context["reason"] = reason;
        if (error)
            draft.context["kind"] = obs::errorTypeName(error);
        draft.context["customerPackageId"] = run.id();
        // Merged last, so a key in extra replaces a context entry of the same name.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            draft.context[it.key()] = it.value();
        draft.error = error;
        run.ports.report(std::move(draft));
    } catch (...) {
    }
}

void reportFailed(const Run& run, const char* what, const char* reason, const std::exception_ptr& error,
                  obs::ObsSeverity severity, const OJson& extra) {
    report(run, std::string("package reversal ") + what + " failed (" + obs::errorTypeName(error) + ")", reason, error,
           severity, extra);
}

// Turns each event of the card refund run into a report with its own reason. Most are plain
// failures; a discarded record has no exception and carries the reference instead.
void reportRunEvent(const Run& run, CardRefundEvent event, const std::exception_ptr& failure, obs::ObsSeverity severity,
                    const card_transactions::CardRefundReportFacts& facts) {
    OJson extra = OJson::object();
    switch (event) {
    case CardRefundEvent::cardSale:
        return reportFailed(run, "card sale lookup", "package_reversal_card_sale", failure, severity);
    case CardRefundEvent::terminal:
        return reportFailed(run, "terminal", "package_reversal_terminal", failure, severity);
    case CardRefundEvent::recordSave:
        return reportFailed(run, "record save", "package_reversal_pending_save", failure, severity);
    case CardRefundEvent::recordClear:
        return reportFailed(run, "record clear", "package_reversal_pending_clear", failure, severity);
    case CardRefundEvent::recordDiscard:
        return reportFailed(run, "record discard", "package_reversal_pending_discard", failure, severity);
    case CardRefundEvent::holdRelease:
        return reportFailed(run, "hold release", "package_reversal_hold_release", failure, severity);
    case CardRefundEvent::recordDiscarded:
        if (!facts.reference.isEmpty())
            extra["reversalRef"] = facts.reference.toStdString();
        if (facts.unreadable)
            extra["unreadable"] = true;
        return report(run, "package: unrecorded reversal record discarded", "package_reversal_record_discarded", nullptr,
                      severity, extra);
    // Handled after the switch because its message names the kind. bookingOf sets run.args.kind,
    // so for a stored record it is the record's operation, not the button pressed.
    case CardRefundEvent::commitAfterCard:
        break;
    }
    extra["reversalRef"] = facts.reference.toStdString();
    report(run,
           "package: " + run.args.kind.toStdString() + " approved on the terminal but not booked (" +
               obs::errorTypeName(failure) + ")",
           "package_reversal_commit_failed_after_card", failure, severity, extra);
}

// Like report, it swallows exceptions, so a failing log can't stop the toast or refresh that
// follows. The amount is stored in cents and left out when there is none.
void logStep(const Run& run, const std::string& action, std::optional<Money> amount, const QString& sentence) {
    if (!run.ports.userAction)
        return;
    try {
        OJson data = OJson::object();
        data["action"] = action;
        data["screen"] = "customers";
        data["customerId"] = run.target.customerId;
        data["customerPackageId"] = run.id();
        if (amount)
            data["amountCents"] = amount->cents();
        run.ports.userAction(std::move(data), sentence.toStdString());
    } catch (...) {
    }
}

void toastError(const Run& run, const QString& text) {
    if (run.ports.toastError)
        run.ports.toastError(text);
}

// A failed refresh is reported and not thrown, because the booking has already succeeded and
// booked still has to show its toast.
void invalidate(const Run& run, const char* reason, const char* message) {
    try {
        if (run.ports.invalidate)
            run.ports.invalidate();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        report(run, std::string(message) + " (" + obs::errorTypeName(failure) + ")", reason, failure);
    }
}

// Looks for words that fit this failure: a hold on the card reversal first, then the code in the
// reply. Empty means there are none, which lets a caller choose its own fallback.
std::optional<QString> refusalText(const Run& run, const std::exception_ptr& failure) {
    if (run.ports.holdMessage)
        if (std::optional<QString> hold = run.ports.holdMessage(failure))
            return hold;
    const std::string code = network::replyCode(failure);
    if (code.empty())
        return std::nullopt;
    const QString text = packageRefusalText(QString::fromStdString(code));
    // The check is on the text, so a code whose words equal failedText() counts as unexplained.
    // Changing that sentence in one place only would break the match.
    if (text == failedText())
        return std::nullopt;
    return text;
}

QString errorMessage(const Run& run, const std::exception_ptr& failure) {
    return refusalText(run, failure).value_or(failedText());
}

card_transactions::CardRefundPrompt packageRecordPrompt(const PendingCardRefund& record, const QDateTime& now) {
    const Money amount = record.cardAmount().value_or(Money::zero());
    // 604800 seconds are seven days. The test is strict, so a record exactly seven days old is not
    // old yet.
    const bool old = record.savedAt.secsTo(now) > 604800;
    card_transactions::CardRefundPrompt prompt;
    prompt.text = messageR(utils::formatMoney(amount.dollars()), utils::formatEnglishDateTime(record.savedAt.toLocalTime()),
                           record.reference());
    if (old)
        prompt.text += u' ' + card_transactions::cardRefundOldRecordText();
    // Discarding is offered only for an old record or one whose last refusal is permanent; a fresh
    // one should be booked, as it is the proof that the card was refunded.
    prompt.canDiscard = old || card_transactions::isPermanentCardReversalRefusal(record.lastRefusal, true);
    return prompt;
}

card_transactions::CardRefundTexts packageRefundTexts() {
    card_transactions::CardRefundTexts t;
    // Functions are passed rather than finished strings, so tr3 runs when the text is needed.
    t.failed = failedText;
    t.terminalFailed = terminalFailedText;
    t.saleLookupFailed = saleLookupFailedText;
    t.byHand = byHandText;
    t.discardWarning = messageX;
    t.discarded = messageW;
    t.unreadable = messageU;
    t.discardIcon = QStringLiteral("delete");
    t.recordPrompt = packageRecordPrompt;
    // Picks by what staff can still do: no record gives messageA, a record with a refusal code
    // messageC, and a record without one messageB, where trying again may work.
    t.commitFailed = [](const QString& reference, bool hasRecord, const std::optional<std::string>& refusal,
                        const std::exception_ptr&) {
        if (!hasRecord)
            return messageA(reference);
        return refusal ? messageC(reference) : messageB(reference);
    };
    return t;
}

// Reads the ports and id of the run, so both must be filled in before this is called.
card_transactions::CardRefundPorts refundPortsOf(const RunPtr& run) {
    card_transactions::CardRefundPorts c =
        card_transactions::cardRefundPortsFrom(run->ports, card_transactions::CardRefundKind::package, run->id());
    c.permitted = run->ports.canAdjust;
    c.commitFailed = run->ports.commitFailed;
    card_transactions::reportCardRefundTo(c, run, &reportRunEvent);
    // run->refund is built from these ports, so a strong pointer captured here could keep the Run
    // alive through itself. If the Run is gone, the discard is simply not logged.
    const std::weak_ptr<Run> weak = run;
    c.discardedStep = [weak](const card_transactions::CardRefundReportFacts&) {
        if (const RunPtr r = weak.lock())
            logStep(*r, "package_reversal_record_discarded", std::nullopt,
                    QStringLiteral("Discarded the unrecorded card refund record of package ") + r->target.package.name +
                        QStringLiteral(" for ") + r->holder());
    };
    c.texts = packageRefundTexts();
    return c;
}

// ---- the booking

QCoro::Task<std::optional<Money>> sendReversal(std::shared_ptr<CustomerPackageSource> source, std::int64_t id,
                                               std::optional<std::string> token, OJson body, std::string key, QString kind) {
    // Parameters are taken by value, so the coroutine frame owns the body, key and source until
    // the reply arrives, even if the booking that started it is gone.
    auto sending = source->commitReversal(id, std::move(token), body, key, kind);
    co_await std::move(sending);
    // No amount is handed back; booked takes its figures from the body that was sent.
    co_return std::nullopt;
}

// Runs after a successful send. A refund logs for example "Refunded package Spa for customer Ann
// ($50.00, card reversed $51.50)"; a void has the card part only, and drops the brackets without a
// card.
void booked(const Run& run, const QString& kind, const OJson& body) {
    const std::optional<Money> cardAmount = card_transactions::cardReversalAmount(body);
    const QString card = cardAmount ? QStringLiteral("card reversed ") + packageReversalDollars(*cardAmount) : QString();
    const QString name = run.target.package.name;
    if (kind == u"void") {
        QString sentence = QStringLiteral("Voided package ") + name + QStringLiteral(" for ") + run.holder();
        if (!card.isEmpty())
            sentence += QStringLiteral(" (") + card + u')';
        logStep(run, "package_voided", std::nullopt, sentence);
    } else {
        std::optional<Money> amount;
        // The body holds dollars. If the field is missing or not a number, the entry has no
        // amountCents and the sentence shows $0.00.
        const auto refund = body.find("refundAmount");
        if (refund != body.end() && refund->is_number())
            amount = Money::fromDollars(refund->get<double>());
        QString sentence = QStringLiteral("Refunded package ") + name + QStringLiteral(" for ") + run.holder() +
                           QStringLiteral(" (") + packageReversalDollars(amount.value_or(Money::zero()));
        if (!card.isEmpty())
            sentence += QStringLiteral(", ") + card;
        sentence += u')';
        logStep(run, "package_refunded", amount, sentence);
    }
    invalidate(run, "package_reversal_refresh", "package reversal refresh failed");
    // The log and the refresh happen even if the screen was left meanwhile; only the toast needs
    // it mounted.
    if (run.mounted() && run.ports.toastSuccess)
        run.ports.toastSuccess(doneText());
}

QCoro::Task<> failedWithoutCard(RunPtr run, std::exception_ptr failure, QString kind, OJson body) {
    const std::string type = obs::errorTypeName(failure);
    qDebug().noquote() << "PackageAdminActions commit failed:" << QString::fromStdString(type);
    // Reported before the mounted check, so a failure is recorded even when nobody is left to see
    // the toast.
    report(*run, "PackageAdminActions " + kind.toStdString() + " commit failed (" + type + ")", "package_reversal_commit",
           failure);
    if (!run->mounted())
        co_return;
    // A book-only request concerns a card refund made by hand, so the general "try again" text
    // would hide that it is still unrecorded. A 409 reply goes through errorMessage instead, which
    // can name the actual refusal.
    if (body.value("bookOnly", false) && network::replyStatus(failure) != 409)
        toastError(*run, card_transactions::cardRefundByHandUnrecordedText());
    else
        toastError(*run, errorMessage(*run, failure));
}

// Makes a booking for either a new reversal or a stored record. Besides building it, it sets the
// Run's kind, which later reports use.
card_transactions::CardRefundBooking bookingOf(const RunPtr& run, QString kind, OJson body, std::string key) {
    run->args.kind = kind;
    card_transactions::CardRefundBooking b;
    b.key = key;
    b.reference = card_transactions::cardReversalReference(body);
    const std::shared_ptr<CustomerPackageSource> source = run->ports.source;
    const std::int64_t id = run->id();
    // Holds the id, body and key by value, so every send of this booking repeats the same request
    // under the same key.
    b.send = [source, id, body, key, kind](std::optional<std::string> token) {
        return sendReversal(source, id, std::move(token), body, key, kind);
    };
    b.booked = [run, kind, body](std::optional<Money>) { booked(*run, kind, body); };
    b.failed = [run, kind, body](std::exception_ptr failure) { return failedWithoutCard(run, failure, kind, body); };
    return b;
}

// Rebuilds the booking from the record's own operation, body and key, not from the button pressed:
// a record of a refund is booked as a refund even if staff pressed Void.
card_transactions::CardRefundBooking storedBooking(const RunPtr& run, const PendingCardRefund& record) {
    card_transactions::CardRefundBooking b =
        bookingOf(run, QString::fromStdString(record.operation), record.body, record.idempotencyKey);
    // Marks the money as already returned, so the booking counts as one whose card part is done.
    b.cardReversed = true;
    b.record = record;
    return b;
}

} // namespace package_reversal

// Rethrows to find the failure's type, so the pointer must hold an exception; rethrowing a null
// one is undefined. Errors other than ApiError, or without a hold, give nothing.
std::optional<QString> packageHoldRefusal(const std::exception_ptr& failure,
                                          const std::function<std::optional<QString>(const QString& deviceId)>& deviceName) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        if (const std::optional<models::CardReversalHoldDto> hold = card_transactions::CardReversalHoldRepository::heldBy(e))
            return cardReversalHoldMessage(*hold, deviceName, false);
    } catch (...) {
    }
    return std::nullopt;
}

// Drops the sign, as the words around it tell the direction: both 5150 and -5150 give "$51.50".
QString packageReversalDollars(Money amount) {
    const std::int64_t c = amount.cents() < 0 ? -amount.cents() : amount.cents();
    return QStringLiteral("$") + QString::number(c / 100) + u'.' + QStringLiteral("%1").arg(c % 100, 2, 10, QLatin1Char('0'));
}

QString packageHolder(const QString& name, std::int64_t id) {
    const QString trimmed = name.trimmed();
    // A name that is only "…" counts as missing, so the log falls back to the id, as in "customer
    // #42".
    if (trimmed.isEmpty() || trimmed == QStringLiteral("…"))
        return QStringLiteral("customer #") + QString::number(id);
    return QStringLiteral("customer ") + trimmed;
}

// Coroutine that owns the Run for the whole reversal. It takes its arguments by value because it
// goes on after the caller's statement has ended.
QCoro::Task<> runPackageReversal(PackageReversalPorts ports, PackageReversalTarget target, QString kind) {
    auto run = std::make_shared<package_reversal::Run>();
    run->ports = std::move(ports);
    run->target = std::move(target);
    // Comes after ports and target, which refundPortsOf needs.
    run->refund = card_transactions::makeCardRefundRun(package_reversal::refundPortsOf(run));
    run->args.kind = kind;
    // Called with a record found on the device; it captures the Run strongly, so the booking can
    // still log and report through it.
    std::function<card_transactions::CardRefundBooking(const card_transactions::PendingCardRefund&)> stored =
        [run](const card_transactions::PendingCardRefund& record) { return package_reversal::storedBooking(run, record); };
    std::optional<card_transactions::CardRefundSteps> steps;
    // An empty kind passes no steps, so no new refund or void is started and only a stored record
    // can be booked.
    if (!kind.isEmpty())
        steps = package_reversal::reversalSteps(run);
    auto running = card_transactions::runCardRefund(run->refund, std::move(stored), std::move(steps));
    co_await std::move(running);
}

} // namespace glimmerpad::customers
