#include "features/customers/presentation/package_reversal_flow.h"

#include "core/network/http/api_error.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "core/utils/elevation_freshness.h"
#include "core/utils/english_date_format.h"
#include "core/utils/money_format.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "features/customers/presentation/package_action_bar.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

#include <exception>
#include <stdexcept>
#include <typeinfo>
#include <utility>

namespace glimmerpad::customers {

namespace {

using OJson = nlohmann::ordered_json;

// ---- texts

QString failedText() { return tr3("Action failed. Please try again.", "操作失敗，請再試一次。", "操作失败，请再试一次。"); }
QString doneText() { return tr3("Done.", "已完成。", "已完成。"); }
QString refundTitleText() { return tr3("Refund Package", "退款套卡", "退款套卡"); }
QString refundLabelText() { return tr3("Refund", "退款", "退款"); }
QString recordLabelText() { return tr3("Record refund", "補記帳", "补记账"); }
QString discardText() { return tr3("Discard this record", "刪除這筆紀錄", "删除这笔纪录"); }
QString amountChangedText() {
    return tr3("The refund amount changed. Check it and try again.", "退款金額已變動，請確認後再試。", "退款金额已变动，请确认后再试。");
}
QString saleLookupFailedText() {
    return tr3("Couldn't look up this purchase's card payment on the main device. Nothing was refunded. Check the "
               "connection and try again.",
               "無法向主機查詢這筆購買的刷卡付款，沒有退任何款。請檢查連線後再試一次。",
               "无法向主机查询这笔购买的刷卡付款，没有退任何款。请检查连线后再试一次。");
}
QString terminalFailedText() {
    return tr3("The card terminal did not finish. Check the terminal: if it shows the refund as approved, do not refund "
               "again and contact a manager. Otherwise try again.",
               "刷卡機沒有完成這筆交易。請查看刷卡機：如果顯示退款已核准，請不要再退一次，並聯絡管理者；否則請再試一次。",
               "刷卡机没有完成这笔交易。请查看刷卡机：如果显示退款已核准，请不要再退一次，并联络管理者；否则请再试一次。");
}
QString byHandTitleText() { return tr3("Refund the card by hand", "請手動退款到卡", "请手动退款到卡"); }
QString byHandConfirmText() { return tr3("I refunded it, record it", "我已退款，記帳", "我已退款，记账"); }
QString byHandText(Money card) {
    const QString amount = utils::formatMoney(card.dollars());
    return tr3("This device can't return " + amount +
                   " to the customer's card through the terminal (no card terminal on this device, no card payment found "
                   "for the purchase, or the purchase used more than one card or was partly refunded already). Refund the "
                   "customer on the card terminal first, then press \"I refunded it, record it\".",
               "這台裝置沒辦法經刷卡機把 " + amount +
                   " 退回客人的卡（這台裝置沒有刷卡機、找不到這筆購買的刷卡付款，或這筆購買用了不只一張卡或已部分退款）。請先到刷卡機把錢退給客人，再按「我已退款，記帳」。",
               "这台装置没办法经刷卡机把 " + amount +
                   " 退回客人的卡（这台装置没有刷卡机、找不到这笔购买的刷卡付款，或这笔购买用了不只一张卡或已部分退款）。请先到刷卡机把钱退给客人，再按「我已退款，记账」。");
}
QString messageA(const QString& ref) {
    return tr3("The card terminal already returned the money to the customer's card (reference " + ref +
                   "), but it could not be recorded. Do not press Refund or Void on this package again. Contact a manager.",
               "刷卡機已把錢退回客人的卡（單號 " + ref + "），但帳還沒記上。請不要再按這個套餐的退款或作廢，請聯絡管理者。",
               "刷卡机已把钱退回客人的卡（单号 " + ref + "），但账还没记上。请不要再按这个套餐的退款或作废，请联络管理者。");
}
QString messageB(const QString& ref) {
    return tr3("The card terminal already returned the money to the customer's card (reference " + ref +
                   "), but this device has not recorded it yet. Press Refund or Void on this package again on this device "
                   "to record it; this device will not use the terminal again.",
               "刷卡機已把錢退回客人的卡（單號 " + ref +
                   "），但這台裝置還沒記帳。請在這台裝置再按一次這個套餐的退款或作廢補記帳，這台裝置不會再使用刷卡機。",
               "刷卡机已把钱退回客人的卡（单号 " + ref +
                   "），但这台装置还没记账。请在这台装置再按一次这个套餐的退款或作废补记账，这台装置不会再使用刷卡机。");
}
QString messageC(const QString& ref) {
    return tr3("The card terminal already returned the money to the customer's card (reference " + ref +
                   "), but it could not be recorded. Do not refund it on the terminal again. Ask a manager to check the books.",
               "刷卡機已把錢退回客人的卡（單號 " + ref + "），但這筆記不了帳。請不要再用刷卡機退款，請管理者查帳。",
               "刷卡机已把钱退回客人的卡（单号 " + ref + "），但这笔记不了账。请不要再用刷卡机退款，请管理者查账。");
}
QString messageD() {
    return tr3("The card refund you made by hand is NOT recorded yet. Do not refund the customer's card again. Press the "
               "same button again to record it; when asked about the card, press \"I refunded it, record it\" without "
               "refunding the card a second time.",
               "你手動退到卡的款項還沒記帳。請不要再退一次款到客人的卡。請再按一次同一個按鈕來記帳；問到卡片時，直接按「我已退款，記帳」，不要再退一次卡。",
               "你手动退到卡的款项还没记账。请不要再退一次款到客人的卡。请再按一次同一个按钮来记账；问到卡片时，直接按「我已退款，记账」，不要再退一次卡。");
}
QString messageR(const QString& amount, const QString& time, const QString& ref) {
    return tr3("The card terminal returned " + amount + " to the customer's card at " + time + " (reference " + ref +
                   "), but this device has not recorded it yet. Record it now? The terminal will not be used again.",
               "刷卡機已在 " + time + " 把 " + amount + " 退回客人的卡（單號 " + ref + "），但這台裝置還沒記帳。要現在補記嗎？不會再使用刷卡機。",
               "刷卡机已在 " + time + " 把 " + amount + " 退回客人的卡（单号 " + ref + "），但这台装置还没记账。要现在补记吗？不会再使用刷卡机。");
}
QString messageO() {
    return tr3("This was more than 7 days ago. Contact a manager.", "這筆已經超過 7 天了，請聯絡管理者。", "这笔已经超过 7 天了，请联络管理者。");
}
QString messageU() {
    return tr3("A card refund record for this package on this device could not be read. Do not refund or void this "
               "package again. Contact a manager.",
               "這台裝置上這個套餐有一筆刷卡退款紀錄讀不出來。請不要再退款或作廢這個套餐，請聯絡管理者。",
               "这台装置上这个套餐有一笔刷卡退款纪录读不出来。请不要再退款或作废这个套餐，请联络管理者。");
}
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

// ---- the run

struct Run {
    PackageReversalPorts ports;
    PackageReversalTarget target;
    std::optional<std::string> token;   // the flow's own elevation, kept out of the shared holder
    std::optional<QDateTime> elevatedAt;

    std::int64_t id() const { return target.package.id; }
    bool mounted() const { return !ports.mounted || ports.mounted(); }
    QString holder() const { return packageHolder(target.customerName, target.customerId); }
};
using RunPtr = std::shared_ptr<Run>;

std::string failureType(const std::exception_ptr& failure) {
    if (!failure)
        return "none";
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError&) {
        return "ApiError";
    } catch (const std::exception& e) {
        return typeid(e).name();
    } catch (...) {
    }
    return "unknown";
}

void report(const Run& run, const std::string& message, const std::string& reason, const std::exception_ptr& error,
            obs::ObsSeverity severity = obs::ObsSeverity::warning, const OJson& extra = OJson::object()) {
    if (!run.ports.report)
        return;
    try {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = severity;
        draft.message = message;
        if (severity == obs::ObsSeverity::error && error)
            draft.stack = obs::failureText(error);
        draft.context["reason"] = reason;
        if (error)
            draft.context["kind"] = failureType(error);
        draft.context["customerPackageId"] = run.id();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            draft.context[it.key()] = it.value();
        draft.error = error;
        run.ports.report(std::move(draft));
    } catch (...) {
    }
}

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

void invalidate(const Run& run, const char* reason, const char* message) {
    try {
        if (run.ports.invalidate)
            run.ports.invalidate();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        report(run, std::string(message) + " (" + failureType(failure) + ")", reason, failure);
    }
}

// The words of a refusal: the hold's holder, else the bar's table; none for a code without words.
std::optional<QString> refusalText(const Run& run, const std::exception_ptr& failure) {
    if (run.ports.holdMessage)
        if (std::optional<QString> hold = run.ports.holdMessage(failure))
            return hold;
    const std::string code = network::replyCode(failure);
    if (code.empty())
        return std::nullopt;
    const QString text = packageRefusalText(QString::fromStdString(code));
    if (text == failedText())
        return std::nullopt;
    return text;
}

QString errorMessage(const Run& run, const std::exception_ptr& failure) {
    return refusalText(run, failure).value_or(failedText());
}

QString referenceOf(const OJson& body) {
    const auto reversal = body.find("cardReversal");
    if (reversal == body.end() || !reversal->is_object())
        return QString();
    const auto mon = reversal->find("merchantOrderNo");
    if (mon == reversal->end() || !mon->is_string())
        return QString();
    return QString::fromStdString(mon->get<std::string>());
}

std::optional<Money> cardAmountOf(const OJson& body) {
    const auto reversal = body.find("cardReversal");
    if (reversal == body.end() || !reversal->is_object())
        return std::nullopt;
    const auto amount = reversal->find("amount");
    if (amount == reversal->end() || !amount->is_number())
        return std::nullopt;
    return Money::fromDollars(amount->get<double>());
}

QCoro::Task<bool> elevate(RunPtr run) {
    if (!run->mounted() || !run->ports.elevate)
        co_return false;
    auto asking = run->ports.elevate();
    const PackageElevation granted = co_await std::move(asking);
    if (!granted.granted)
        co_return false;
    run->token = granted.token;
    run->elevatedAt = run->ports.clock();
    co_return run->mounted();
}

QCoro::Task<bool> permitted(RunPtr run) {
    if (run->ports.canAdjust && run->ports.canAdjust())
        co_return run->mounted();
    const bool granted = co_await elevate(run);
    co_return granted;
}

QCoro::Task<bool> elevationFresh(RunPtr run) {
    if (run->token && !utils::isElevationFresh(run->elevatedAt, run->ports.clock())) {
        const bool renewed = co_await elevate(run);
        co_return renewed;
    }
    co_return true;
}

bool clearRecord(const Run& run, const char* reason, const char* message,
                 obs::ObsSeverity severity = obs::ObsSeverity::warning) {
    try {
        if (run.ports.records)
            run.ports.records->clear(run.id());
        return true;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        report(run, std::string(message) + " (" + failureType(failure) + ")", reason, failure, severity);
    }
    return false;
}

// ---- discarding

QCoro::Task<> discardPending(RunPtr run, std::optional<std::string> key, QString reference,
                             std::optional<std::int64_t> ticketId, bool unreadable) {
    if (!run->mounted() || !run->ports.confirm)
        co_return;
    auto confirming = run->ports.confirm(discardText(), messageX(), discardText(), QStringLiteral("delete"));
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !run->mounted())
        co_return;
    if (!(run->ports.canAdjust && run->ports.canAdjust())) {
        const bool granted = co_await elevate(run);
        // The PIN only authorises the discard: its token goes unused.
        run->token.reset();
        run->elevatedAt.reset();
        if (!granted)
            co_return;
    }
    if (!clearRecord(*run, "package_reversal_pending_discard", "package reversal record discard failed",
                     obs::ObsSeverity::error)) {
        if (run->mounted())
            toastError(*run, failedText());
        co_return;
    }
    if (key && ticketId && run->ports.releaseHold) {
        const Run copy = *run;
        auto releasing = run->ports.releaseHold(QString::fromStdString(*key), *ticketId);
        utils::detach(std::move(releasing), [copy](std::exception_ptr failure) {
            report(copy, "package reversal hold release failed (" + failureType(failure) + ")",
                   "package_reversal_hold_release", failure);
        });
    }
    logStep(*run, "package_reversal_record_discarded", std::nullopt,
            QStringLiteral("Discarded the unrecorded card refund record of package ") + run->target.package.name +
                QStringLiteral(" for ") + run->holder());
    OJson extra = OJson::object();
    if (!reference.isEmpty())
        extra["reversalRef"] = reference.toStdString();
    if (unreadable)
        extra["unreadable"] = true;
    report(*run, "package: unrecorded reversal record discarded", "package_reversal_record_discarded", nullptr,
           obs::ObsSeverity::warning, extra);
    if (run->mounted() && run->ports.toastWarning)
        run->ports.toastWarning(messageW());
}

// ---- the booking

struct CommitArgs {
    bool cardReversed = false;
    OJson body = OJson::object();
    std::string key;
    QString kind;
    std::optional<card_transactions::PendingPackageReversal> record;
    std::optional<std::string> keptMarker;   // the card step's marker, while no record stands for it
};

// One booking attempt; 409 "operation_already_applied" counts as booked.
QCoro::Task<> bookOnce(std::shared_ptr<CustomerPackageSource> source, std::int64_t id, std::optional<std::string> token,
                       OJson body, std::string key, QString kind) {
    try {
        auto sending = source->commitReversal(id, token, body, key, kind);
        co_await std::move(sending);
    } catch (const network::ApiError& e) {
        if (!(e.reply && e.reply->status == 409 && e.errorCode() == "operation_already_applied"))
            throw;
    }
}

QString cardSentence(const OJson& body) {
    const std::optional<Money> amount = cardAmountOf(body);
    return amount ? QStringLiteral("card reversed ") + packageReversalDollars(*amount) : QString();
}

QCoro::Task<> booked(RunPtr run, const CommitArgs& args) {
    if (args.cardReversed)
        clearRecord(*run, "package_reversal_pending_clear", "package reversal record clear failed");
    if (args.keptMarker && run->ports.clearKeptMarker)
        run->ports.clearKeptMarker(*args.keptMarker);
    const QString card = cardSentence(args.body);
    const QString name = run->target.package.name;
    if (args.kind == u"void") {
        QString sentence = QStringLiteral("Voided package ") + name + QStringLiteral(" for ") + run->holder();
        if (!card.isEmpty())
            sentence += QStringLiteral(" (") + card + u')';
        logStep(*run, "package_voided", std::nullopt, sentence);
    } else {
        std::optional<Money> amount;
        const auto refund = args.body.find("refundAmount");
        if (refund != args.body.end() && refund->is_number())
            amount = Money::fromDollars(refund->get<double>());
        QString sentence = QStringLiteral("Refunded package ") + name + QStringLiteral(" for ") + run->holder() +
                           QStringLiteral(" (") + packageReversalDollars(amount.value_or(Money::zero()));
        if (!card.isEmpty())
            sentence += QStringLiteral(", ") + card;
        sentence += u')';
        logStep(*run, "package_refunded", amount, sentence);
    }
    invalidate(*run, "package_reversal_refresh", "package reversal refresh failed");
    if (run->mounted() && run->ports.toastSuccess)
        run->ports.toastSuccess(doneText());
    co_return;
}

QCoro::Task<> failedAfterCard(RunPtr run, std::exception_ptr failure, CommitArgs args) {
    const QString reference = referenceOf(args.body);
    OJson extra = OJson::object();
    extra["reversalRef"] = reference.toStdString();
    report(*run,
           "package: " + args.kind.toStdString() + " approved on the terminal but not booked (" + failureType(failure) + ")",
           "package_reversal_commit_failed_after_card", failure, obs::ObsSeverity::error, extra);
    std::optional<std::string> refusal;
    if (network::replyStatus(failure) == 409)
        refusal = network::replyCode(failure);
    if (args.record && refusal) {
        try {
            run->ports.records->save(run->id(), args.record->withRefusal(*refusal));
        } catch (...) {
            const std::exception_ptr saving = std::current_exception();
            report(*run, "package reversal record save failed (" + failureType(saving) + ")", "package_reversal_pending_save",
                   saving);
        }
    }
    if (!run->mounted())
        co_return;
    QString text;
    if (!args.record)
        text = messageA(reference);
    else if (!refusal)
        text = messageB(reference);
    else
        text = messageC(reference);
    const bool canDiscard = args.record && refusal && card_transactions::isPermanentCardReversalRefusal(*refusal, true);
    bool discard = false;
    if (run->ports.commitFailed) {
        auto showing = run->ports.commitFailed(text, canDiscard);
        discard = co_await std::move(showing);
    }
    if (discard && canDiscard && run->mounted()) {
        auto discarding = discardPending(run, args.key, reference, args.record->ticketId, false);
        co_await std::move(discarding);
    }
}

QCoro::Task<> failedWithoutCard(RunPtr run, std::exception_ptr failure, CommitArgs args) {
    const std::string type = failureType(failure);
    qDebug().noquote() << "PackageAdminActions commit failed:" << QString::fromStdString(type);
    report(*run, "PackageAdminActions " + args.kind.toStdString() + " commit failed (" + type + ")",
           "package_reversal_commit", failure);
    if (!run->mounted())
        co_return;
    const bool bookOnly = args.body.value("bookOnly", false);
    if (bookOnly && network::replyStatus(failure) != 409)
        toastError(*run, messageD());
    else
        toastError(*run, errorMessage(*run, failure));
}

QCoro::Task<> commit(RunPtr run, CommitArgs args) {
    const std::shared_ptr<CustomerPackageSource> source = run->ports.source;
    const std::int64_t id = run->id();
    const std::optional<std::string> token = run->token;
    const OJson body = args.body;
    const std::string key = args.key;
    const QString kind = args.kind;
    std::function<QCoro::Task<>()> attempt = [source, id, token, body, key, kind] {
        return bookOnce(source, id, token, body, key, kind);
    };
    std::exception_ptr failure;
    try {
        auto retrying = card_transactions::retryTransient<void>(std::move(attempt), run->ports.retryDelays, run->ports.timers);
        co_await std::move(retrying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        auto finishing = booked(run, args);
        co_await std::move(finishing);
        co_return;
    }
    if (args.cardReversed) {
        auto failing = failedAfterCard(run, failure, std::move(args));
        co_await std::move(failing);
    } else {
        auto failing = failedWithoutCard(run, failure, std::move(args));
        co_await std::move(failing);
    }
}

// ---- a stored record

QCoro::Task<> resumeRecord(RunPtr run, card_transactions::PendingPackageReversal record) {
    const QString reference = referenceOf(record.body);
    const Money amount = cardAmountOf(record.body).value_or(Money::zero());
    const QDateTime now = run->ports.clock();
    const bool old = record.savedAt.secsTo(now) > 604800;
    QString text = messageR(utils::formatMoney(amount.dollars()), utils::formatEnglishDateTime(record.savedAt.toLocalTime()),
                            reference);
    if (old)
        text += u' ' + messageO();
    const bool canDiscard = old || card_transactions::isPermanentCardReversalRefusal(record.lastRefusal, true);
    if (!run->ports.askRecord)
        co_return;
    auto asking = run->ports.askRecord(text, canDiscard, recordLabelText());
    const PackageRecordChoice choice = co_await std::move(asking);
    if (!run->mounted())
        co_return;
    if (choice == PackageRecordChoice::discard) {
        auto discarding = discardPending(run, record.idempotencyKey, reference, record.ticketId, false);
        co_await std::move(discarding);
        co_return;
    }
    if (choice != PackageRecordChoice::record)
        co_return;
    const bool allowed = co_await permitted(run);
    if (!allowed || !run->mounted())
        co_return;
    CommitArgs args;
    args.cardReversed = true;
    args.body = record.body;
    args.key = record.idempotencyKey;
    args.kind = QString::fromStdString(record.kind);
    args.record = record;
    auto committing = commit(run, std::move(args));
    co_await std::move(committing);
}

QCoro::Task<> unreadableRecord(RunPtr run) {
    if (!run->ports.askRecord)
        co_return;
    auto asking = run->ports.askRecord(messageU(), true, std::nullopt);
    const PackageRecordChoice choice = co_await std::move(asking);
    if (choice != PackageRecordChoice::discard || !run->mounted())
        co_return;
    auto discarding = discardPending(run, std::nullopt, QString(), run->target.package.ticketId, true);
    co_await std::move(discarding);
}

// ---- previews

void previewFailed(const Run& run, const std::exception_ptr& failure, const std::string& operation,
                   const std::function<void()>& reportIt) {
    const bool shown = run.mounted();
    const std::optional<QString> text = shown ? refusalText(run, failure) : std::nullopt;
    if (!shown || text)
        reportIt();
    if (!shown)
        return;
    if (text)
        toastError(run, *text);
    else if (run.ports.moneyFailure)
        run.ports.moneyFailure(failure, operation);
    else
        toastError(run, failedText());
}

std::function<void()> reversalPreviewReport(const Run& run, const QString& kind, std::exception_ptr failure) {
    return [&run, kind, failure] {
        OJson extra = OJson::object();
        extra["kind"] = kind.toStdString();
        if (run.target.package.ticketId)
            extra["ticketId"] = *run.target.package.ticketId;
        report(run, "package reversal preview failed (" + failureType(failure) + ")", "package_reversal_preview_failed",
               failure, obs::ObsSeverity::warning, extra);
    };
}

QStringList giveBackLinesOf(const Run& run, const std::vector<models::CustomTotal>& totals) {
    return run.ports.giveBackLines ? run.ports.giveBackLines(totals) : QStringList();
}

// ---- the payout path

struct PayoutArgs {
    QString kind;
    std::int64_t ticketId = 0;
    models::RefundPayoutPreview preview;
    Money real;
    std::optional<PackageRefundChoice> refund;
    std::optional<QString> reason;
};

QCoro::Task<bool> beforePayoutBooking(RunPtr run) {
    const bool fresh = co_await elevationFresh(run);
    co_return fresh && run->mounted();
}

QCoro::Task<> reverseWithPayout(RunPtr run, PayoutArgs args) {
    if (!run->ports.payout)
        co_return;
    const bool cardAllowed = args.kind == u"void" ||
                             (args.refund && args.refund->refundAmount.cents() <= args.refund->maxRefund.cents() + 1);
    const std::optional<std::int64_t> staffId = run->ports.staffId ? run->ports.staffId() : std::nullopt;
    const std::shared_ptr<CustomerPackageSource> source = run->ports.source;
    const std::int64_t id = run->id();
    const QString kind = args.kind;
    const std::optional<Money> typed = args.refund ? std::optional<Money>(args.refund->refundAmount) : std::nullopt;
    PackagePayoutRequest request;
    request.kind = kind;
    request.ticketId = args.ticketId;
    request.packageId = id;
    request.preview = args.preview;
    request.cardAllowed = cardAllowed;
    request.staffId = staffId;
    request.fetchPreview = [source, id, kind, typed](std::string key) {
        return [](std::shared_ptr<CustomerPackageSource> source, std::int64_t id, QString kind, std::optional<Money> typed,
                  std::string key) -> QCoro::Task<std::optional<models::RefundPayoutPreview>> {
            auto previewing = source->reversalPreview(id, std::move(key), kind, typed);
            const PackageReversalPreview preview = co_await std::move(previewing);
            co_return preview.payout;
        }(source, id, kind, typed, std::move(key));
    };
    const Money real = args.real;
    const std::optional<PackageRefundChoice> choice = args.refund;
    const std::optional<QString> reason = args.reason;
    request.buildBody = [kind, real, choice, reason, staffId](const models::Json& payout) {
        if (kind == u"void")
            return CustomerPackageRepository::voidBody(reason, staffId, std::nullopt, false, payout);
        return CustomerPackageRepository::refundBody(real, models::Json(choice->refundAmount.dollars()), choice->clawbackAmount,
                                                     reason, staffId, std::nullopt, false, payout);
    };
    std::weak_ptr<Run> weak = run;
    request.onError = [weak, kind](std::exception_ptr failure) {
        const RunPtr r = weak.lock();
        if (!r || !r->mounted())
            return;
        OJson extra = OJson::object();
        extra["kind"] = kind.toStdString();
        if (r->target.package.ticketId)
            extra["ticketId"] = *r->target.package.ticketId;
        report(*r, "package payout " + kind.toStdString() + " failed (" + failureType(failure) + ")", "package_payout_failed",
               failure, obs::ObsSeverity::warning, extra);
        toastError(*r, errorMessage(*r, failure));
    };
    request.beforeBooking = [run] { return beforePayoutBooking(run); };
    request.elevatedToken = [weak]() -> std::optional<std::string> {
        const RunPtr r = weak.lock();
        return r ? r->token : std::nullopt;
    };
    auto paying = run->ports.payout(std::move(request));
    const std::optional<PackagePayoutOutcome> outcome = co_await std::move(paying);
    if (!outcome || !(outcome->booked || outcome->leftPending))
        co_return;
    invalidate(*run, "package_reversal_refresh", "package payout refresh failed");
    if (!outcome->booked)
        co_return;
    const bool toCard = outcome->method == u"credit_card";
    QString tender = QStringLiteral("cash");
    if (outcome->method.startsWith(QStringLiteral("custom:")))
        tender = outcome->method.mid(7);
    const QString name = run->target.package.name;
    if (kind == u"void")
        logStep(*run, "package_voided", std::nullopt,
                QStringLiteral("Voided package ") + name + QStringLiteral(" for ") + run->holder() +
                    (toCard ? QStringLiteral(" (refunded to card)") : QStringLiteral(" (") + tender + u')'));
    else
        logStep(*run, "package_refunded", real,
                QStringLiteral("Refunded package ") + name + QStringLiteral(" for ") + run->holder() + QStringLiteral(" (") +
                    packageReversalDollars(real) +
                    (toCard ? QStringLiteral(", refunded to card") : QStringLiteral(", ") + tender) + u')');
    if (!toCard && run->mounted() && run->ports.toastSuccess)
        run->ports.toastSuccess(doneText());
}

// ---- the flow

QCoro::Task<> reverse(RunPtr run, QString kind) {
    const bool allowed = co_await permitted(run);
    if (!allowed)
        co_return;
    const QString holdKey = run->ports.newKey ? run->ports.newKey() : QString::fromStdString(obs::newUuid());
    const std::optional<std::int64_t> ticketId = run->target.package.ticketId;
    const std::shared_ptr<CustomerPackageSource> source = run->ports.source;
    const std::int64_t id = run->id();
    std::optional<PackageRefundChoice> choice;
    std::optional<QString> reason;
    std::optional<Money> dialogReal;
    if (kind == u"refund") {
        std::optional<PackageRefundPreviewDto> opening;
        std::exception_ptr failure;
        const std::function<void()> loaded = run->ports.showLoading ? run->ports.showLoading() : std::function<void()>();
        try {
            auto previewing = source->refundPreview(id, std::nullopt);
            opening = co_await std::move(previewing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (loaded)
            loaded();
        if (failure) {
            const Run& r = *run;
            previewFailed(r, failure, "package.refundPreview", [&r, failure] {
                report(r, "PackageAdminActions refundPreview failed (" + failureType(failure) + ")",
                       "package_refund_preview_failed", failure);
            });
            co_return;
        }
        if (!run->mounted() || !run->ports.refundDialog)
            co_return;
        PackageRefundDialogViewModel::Preview price = [source, id](Money amount) { return source->refundPreview(id, amount); };
        auto asking = run->ports.refundDialog(*opening, std::move(price));
        choice = co_await std::move(asking);
        if (!choice || !run->mounted())
            co_return;
        reason = choice->reason;
        dialogReal = choice->refundRealFor;
    } else {
        QStringList lines;
        if (ticketId) {
            std::optional<PackageReversalPreview> preview;
            std::exception_ptr failure;
            const std::function<void()> loaded =
                run->ports.showLoading ? run->ports.showLoading() : std::function<void()>();
            try {
                auto previewing = source->reversalPreview(id, holdKey.toStdString(), kind, std::nullopt);
                preview = co_await std::move(previewing);
            } catch (...) {
                failure = std::current_exception();
            }
            if (loaded)
                loaded();
            if (failure) {
                previewFailed(*run, failure, "package.reversalPreview", reversalPreviewReport(*run, kind, failure));
                co_return;
            }
            if (!run->mounted())
                co_return;
            dialogReal = preview->realAmount;
            if (!models::RefundPayoutPreview::offered(preview->payout))
                lines = giveBackLinesOf(*run, preview->customTotals);
        }
        if (!run->ports.voidDialog)
            co_return;
        auto asking = run->ports.voidDialog(dialogReal, lines);
        const std::optional<QString> answer = co_await std::move(asking);
        if (!answer || !run->mounted())
            co_return;
        if (!answer->isEmpty())
            reason = *answer;
    }

    // The final preview: what goes back now, and to which card.
    Money real = dialogReal.value_or(Money::zero());
    Money card;
    std::optional<bool> reversible;
    std::optional<models::RefundPayoutPreview> payout;
    QStringList lines;
    if (ticketId) {
        std::optional<PackageReversalPreview> preview;
        std::exception_ptr failure;
        const std::optional<Money> typed = choice ? std::optional<Money>(choice->refundAmount) : std::nullopt;
        try {
            auto previewing = source->reversalPreview(id, holdKey.toStdString(), kind, typed);
            preview = co_await std::move(previewing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            previewFailed(*run, failure, "package.reversalPreview", reversalPreviewReport(*run, kind, failure));
            co_return;
        }
        if (!run->mounted())
            co_return;
        real = preview->realAmount;
        card = preview->creditCardAmount;
        reversible = preview->terminalReversible;
        if (dialogReal && dialogReal->cents() != real.cents()) {
            OJson extra = OJson::object();
            extra["kind"] = kind.toStdString();
            extra["ticketId"] = *ticketId;
            report(*run, "package reversal amount changed since the dialog", "package_reversal_amount_changed", nullptr,
                   obs::ObsSeverity::warning, extra);
            toastError(*run, amountChangedText());
            co_return;
        }
        payout = models::RefundPayoutPreview::offered(preview->payout);
        if (!payout)
            lines = giveBackLinesOf(*run, preview->customTotals);
    }
    if (kind == u"refund" && !lines.isEmpty() && run->ports.confirm) {
        auto confirming = run->ports.confirm(refundTitleText(), lines.join(u' '), refundLabelText(), QStringLiteral("undo"));
        const bool confirmed = co_await std::move(confirming);
        if (!confirmed || !run->mounted())
            co_return;
    }

    // How the card part goes back.
    const bool cardPart = card.isPositive();
    bool byHand = false;
    std::optional<PackageCardSale> sale;
    if (cardPart && !(run->ports.hasTerminal && run->ports.hasTerminal())) {
        byHand = true;
    } else if (cardPart) {
        std::exception_ptr failure;
        try {
            auto looking = run->ports.saleForTicket(*ticketId);
            sale = co_await std::move(looking);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            report(*run, "package reversal card sale lookup failed (" + failureType(failure) + ")", "package_reversal_card_sale",
                   failure);
            if (run->mounted())
                toastError(*run, saleLookupFailedText());
            co_return;
        }
        if (!run->mounted())
            co_return;
        if (!sale || sale->merchantOrderNo.empty())
            byHand = true;
        else
            byHand = !reversible.value_or(sale->amount.cents() >= card.cents());
    }
    const bool fresh = co_await elevationFresh(run);
    if (!fresh || !run->mounted())
        co_return;
    if (payout) {
        PayoutArgs args;
        args.kind = kind;
        args.ticketId = *ticketId;
        args.preview = *payout;
        args.real = real;
        args.refund = choice;
        args.reason = reason;
        auto paying = reverseWithPayout(run, std::move(args));
        co_await std::move(paying);
        co_return;
    }

    // The terminal path.
    if (byHand && run->ports.confirm) {
        auto confirming = run->ports.confirm(byHandTitleText(), byHandText(card), byHandConfirmText(), QStringLiteral("undo"));
        const bool confirmed = co_await std::move(confirming);
        if (!confirmed)
            co_return;
    }
    const std::optional<std::int64_t> staffId = run->ports.staffId ? run->ports.staffId() : std::nullopt;
    std::optional<OJson> cardReversal;
    std::optional<std::string> keptMarker;
    if (cardPart && !byHand) {
        if (!run->mounted() || !run->ports.driveCard)
            co_return;
        PackageCardDrive drive;
        std::exception_ptr failure;
        try {
            auto driving = run->ports.driveCard(card, holdKey, kind, *ticketId, sale);
            drive = co_await std::move(driving);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            report(*run, "package reversal terminal failed (" + failureType(failure) + ")", "package_reversal_terminal", failure,
                   obs::ObsSeverity::error);
            if (run->mounted())
                toastError(*run, terminalFailedText());
            co_return;
        }
        if (!drive.proceed)
            co_return;
        if (drive.noTerminalOrSale) {
            const bool freshAgain = co_await elevationFresh(run);
            if (!freshAgain || !run->mounted() || !run->ports.confirm)
                co_return;
            auto confirming =
                run->ports.confirm(byHandTitleText(), byHandText(card), byHandConfirmText(), QStringLiteral("undo"));
            const bool confirmed = co_await std::move(confirming);
            if (!confirmed)
                co_return;
            byHand = true;
        } else {
            cardReversal = drive.cardReversal;
            keptMarker = drive.keptMarker;
        }
    }
    const OJson body =
        kind == u"void"
            ? CustomerPackageRepository::voidBody(reason, staffId, cardReversal, byHand, std::nullopt)
            : CustomerPackageRepository::refundBody(real, models::Json(choice->refundAmount.dollars()), choice->clawbackAmount,
                                                    reason, staffId, cardReversal, byHand, std::nullopt);
    std::optional<card_transactions::PendingPackageReversal> record;
    if (cardReversal) {
        card_transactions::PendingPackageReversal r;
        r.kind = kind.toStdString();
        r.idempotencyKey = holdKey.toStdString();
        r.ticketId = ticketId;
        r.body = body;
        r.savedAt = run->ports.clock();
        r.staffId = staffId;
        try {
            if (!run->ports.records)
                throw std::logic_error("no pending record store");
            run->ports.records->save(id, r);
            record = r;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            report(*run, "package reversal record save failed (" + failureType(failure) + ")", "package_reversal_pending_save",
                   failure, obs::ObsSeverity::error);
        }
        // The record stands for the approval now; without one the marker stays until booked.
        if (record && keptMarker && run->ports.clearKeptMarker) {
            run->ports.clearKeptMarker(*keptMarker);
            keptMarker.reset();
        }
    }
    // Once money moved, on the terminal or by hand, the booking runs whatever became of the bar.
    if (!cardReversal && !byHand && !run->mounted())
        co_return;
    CommitArgs args;
    args.cardReversed = cardReversal.has_value();
    args.body = body;
    args.key = holdKey.toStdString();
    args.kind = kind;
    args.record = record;
    args.keptMarker = keptMarker;
    auto committing = commit(run, std::move(args));
    co_await std::move(committing);
}

} // namespace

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

QString packageReversalDollars(Money amount) {
    const std::int64_t c = amount.cents() < 0 ? -amount.cents() : amount.cents();
    return QStringLiteral("$") + QString::number(c / 100) + u'.' + QStringLiteral("%1").arg(c % 100, 2, 10, QLatin1Char('0'));
}

QString packageHolder(const QString& name, std::int64_t id) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == QStringLiteral("…"))
        return QStringLiteral("customer #") + QString::number(id);
    return QStringLiteral("customer ") + trimmed;
}

QCoro::Task<> runPackageReversal(PackageReversalPorts ports, PackageReversalTarget target, QString kind) {
    auto run = std::make_shared<Run>();
    run->ports = std::move(ports);
    run->target = std::move(target);
    const std::int64_t id = run->id();
    const std::optional<card_transactions::PendingPackageReversal> record =
        run->ports.records ? run->ports.records->read(id) : std::nullopt;
    if (record) {
        auto resuming = resumeRecord(run, *record);
        co_await std::move(resuming);
        co_return;
    }
    if (run->ports.records && run->ports.records->hasUnreadable(id)) {
        auto asking = unreadableRecord(run);
        co_await std::move(asking);
        co_return;
    }
    if (kind.isEmpty())
        co_return;
    auto reversing = reverse(run, std::move(kind));
    co_await std::move(reversing);
}

} // namespace glimmerpad::customers
