#include "features/gift_cards/presentation/gift_card_refund_flow.h"

#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "core/utils/money_format.h"
#include "features/card_transactions/data/card_reversal_commit.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace glimmerpad::gift_cards {

namespace {

using Ports = GiftCardRefundPorts;
using PortsPtr = std::shared_ptr<const GiftCardRefundPorts>;

QString gcrActionFailed() { return tr3("Action failed. Please try again.", "操作失敗，請再試一次。", "操作失败，请再试一次。"); }
QString gcrMoney(Money m) { return utils::formatCents(m.cents()); }
QString gcrLogMoney(Money m) { return QStringLiteral("$") + QString::number(m.abs().dollars(), 'f', 2); }
QString gcrHandLabel() { return tr3("I refunded it, record it", "我已退款，請記錄", "我已退款，请记录"); }
QString gcrRecordLabel() { return tr3("Record refund", "記錄退款", "记录退款"); }
QString gcrDiscardLabel() { return tr3("Discard this record", "捨棄此紀錄", "舍弃此记录"); }
QString gcrTitle() { return tr3("Refund purchase", "退還購買", "退还购买"); }

bool gcrMounted(const Ports& p) { return !p.mounted || p.mounted(); }

nlohmann::ordered_json gcrContext(const std::string& reason, std::int64_t id) {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["reason"] = reason;
    c["screen"] = "settings";
    c["giftCardId"] = id;
    return c;
}

void gcrReport(const Ports& p, const std::string& reason, std::exception_ptr failure, std::int64_t id,
               obs::ObsSeverity severity = obs::ObsSeverity::warning) {
    qDebug().noquote() << "[GiftCardDetailScreen]" << QString::fromStdString(reason) << "failed:"
                       << QString::fromStdString(obs::failureText(failure));
    if (!p.report)
        return;
    obs::ObsEventDraft d;
    d.type = "error";
    d.severity = severity;
    d.message = "gift card: " + reason + " failed (" + obs::errorTypeName(failure) + ")";
    d.context = gcrContext(reason, id);
    d.error = failure;
    p.report(std::move(d));
}

void gcrLogStep(const Ports& p, const std::string& action, const QString& sentence, std::int64_t id,
                std::optional<Money> amount = std::nullopt, std::optional<bool> bookOnly = std::nullopt,
                const QString& reversalRef = QString()) {
    if (!p.userAction)
        return;
    try {
        nlohmann::ordered_json data = nlohmann::ordered_json::object();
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

bool gcrLedgerHasRefund(const Ports& p) {
    const std::optional<GiftCardLedger> ledger = p.ledger ? p.ledger() : std::nullopt;
    return ledger && std::any_of(ledger->begin(), ledger->end(), [](const GiftCardTxnDto& r) { return r.type == u"refund"; });
}

std::optional<std::int64_t> gcrPurchaseTicket(const Ports& p) {
    const std::optional<GiftCardLedger> ledger = p.ledger ? p.ledger() : std::nullopt;
    if (ledger)
        for (const GiftCardTxnDto& r : *ledger)
            if (r.type == u"issue" && r.ticketId)
                return r.ticketId;
    return std::nullopt;
}

std::optional<std::string> gcrRefusalCode(const std::exception_ptr& failure) {
    if (network::replyStatus(failure) != 409)
        return std::nullopt;
    return network::replyCode(failure);
}

// A member of the refusal's reply as a number.
std::optional<double> gcrReplyNumber(const std::exception_ptr& failure, const char* member) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        if (!e.reply)
            return std::nullopt;
        const auto body = nlohmann::json::parse(e.reply->body, nullptr, false);
        if (body.is_object()) {
            const auto it = body.find(member);
            if (it != body.end() && it->is_number())
                return it->get<double>();
        }
    } catch (...) {
    }
    return std::nullopt;
}

QString gcrExceedsText(const QString& remaining, const QString& card) {
    return tr3(QStringLiteral("This card sale has only %1 left to refund — less than the %2 card part. Nothing was refunded. Ask a manager."),
               QStringLiteral("此筆刷卡銷售只剩 %1 可退 — 少於 %2 的刷卡部分。未退任何款項。請洽經理。"),
               QStringLiteral("此笔刷卡销售只剩 %1 可退 — 少于 %2 的刷卡部分。未退任何款项。请洽经理。"))
        .arg(remaining, card);
}

QString gcrRecordTime(const QDateTime& at) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(at.toLocalTime(), QStringLiteral("MMM d, yyyy  h:mm AP"));
}

bool gcrIsAlreadyApplied(const std::exception_ptr& failure) {
    return network::replyStatus(failure) == 409 && network::replyCode(failure) == "operation_already_applied";
}

struct GcrRun {
    PortsPtr ports;
    GiftCardAdminDto card;
    std::string key;
    std::optional<std::string> token;
    QDateTime elevatedAt;
};

GcrRun gcrMakeRun(PortsPtr ports, const GiftCardAdminDto& card, std::string key) {
    GcrRun run;
    run.ports = std::move(ports);
    run.card = card;
    run.key = std::move(key);
    return run;
}

// Elevates for manageGiftCards: the token kept for the run.
QCoro::Task<bool> gcrElevate(GcrRun* run) {
    const Ports& p = *run->ports;
    if (!p.elevate)
        co_return false;
    const auto elevate = p.elevate;
    const std::optional<std::string> token = co_await elevate();
    if (!token)
        co_return false;
    run->token = *token;
    run->elevatedAt = p.clock ? p.clock() : QDateTime::currentDateTime();
    co_return gcrMounted(p);
}

// An elevation older than 180 s is asked again.
QCoro::Task<bool> gcrEnsureFresh(GcrRun* run) {
    if (!run->token)
        co_return gcrMounted(*run->ports);
    const QDateTime now = run->ports->clock ? run->ports->clock() : QDateTime::currentDateTime();
    if (run->elevatedAt.secsTo(now) < 180)
        co_return gcrMounted(*run->ports);
    const bool again = co_await gcrElevate(run);
    co_return again;
}

QCoro::Task<std::optional<Money>> gcrSendRefund(PortsPtr ports, std::int64_t id, GiftCardAdminRepository::RefundRequest request) {
    const std::shared_ptr<GiftCardAdminRepository> repository = ports->repository;
    co_return co_await repository->refund(id, std::move(request));
}

struct GcrBooking {
    bool bookOnly = false;
    std::optional<nlohmann::ordered_json> cardReversal;
    std::optional<Money> cashAmount;
    Money purchaseAmount;
    std::optional<PendingGiftCardRefund> record;
    std::optional<std::int64_t> staffId;
    bool customLegs = false;
};

void gcrAfterBooked(const Ports& p, std::int64_t id, const char* label, const std::function<void()>& action) {
    try {
        if (action)
            action();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qDebug().noquote() << "[GiftCardDetailScreen] after refund" << label << "failed:"
                           << QString::fromStdString(obs::errorTypeName(failure));
        if (p.report) {
            obs::ObsEventDraft d;
            d.type = "error";
            d.severity = obs::ObsSeverity::warning;
            d.message = std::string("gift card: after refund ") + label + " failed (" + obs::errorTypeName(failure) + ")";
            d.context = gcrContext(std::string("refund_after_booked_") + label, id);
            d.error = failure;
            p.report(std::move(d));
        }
    }
}

QCoro::Task<> gcrDiscard(PortsPtr ports, std::int64_t id, QString reference, std::optional<QString> holdKey, bool unreadable);

QCoro::Task<> gcrCommitFailedAfterCard(PortsPtr ports, std::int64_t id, std::exception_ptr failure, std::string key,
                                       std::optional<PendingGiftCardRefund> record, nlohmann::ordered_json cardReversal) {
    const Ports& p = *ports;
    const auto mon = cardReversal.find("merchantOrderNo");
    const QString reference = mon != cardReversal.end() && mon->is_string() ? QString::fromStdString(mon->get<std::string>()) : QString();
    const int status = network::replyStatus(failure);
    qDebug().noquote() << "[GiftCardDetailScreen] refund commit failed after card:"
                       << QString::fromStdString(obs::errorTypeName(failure)) + (status ? QStringLiteral(" (%1)").arg(status) : QString());
    if (p.report) {
        obs::ObsEventDraft d;
        d.type = "error";
        d.severity = obs::ObsSeverity::error;
        d.message = "gift card: refund approved on the terminal but not booked (" + obs::errorTypeName(failure) + ")";
        d.context = gcrContext("refund_commit_failed_after_card", id);
        d.context["reversalRef"] = reference.toStdString();
        d.error = failure;
        p.report(std::move(d));
    }
    const std::optional<std::string> refusal = gcrRefusalCode(failure);
    if (record && refusal) {
        try {
            p.records->save(id, record->withRefusal(*refusal));
        } catch (...) {
            gcrReport(p, "refund_pending_save", std::current_exception(), id);
        }
    }
    if (!gcrMounted(p))
        co_return;
    const bool discardAllowed = record && refusal && card_transactions::isPermanentCardReversalRefusal(refusal);
    const auto ask = p.commitFailed;
    const QString message = giftCardCommitFailedText(reference, record.has_value(), refusal);
    bool discard = false;
    if (ask)
        discard = co_await ask(message, discardAllowed);
    if (discard && discardAllowed && gcrMounted(p))
        co_await gcrDiscard(ports, id, reference, QString::fromStdString(key), false);
}

// Books the refund under the run's key, trying a transient failure again after each retry delay.
QCoro::Task<> gcrCommit(PortsPtr ports, GcrRun run, GcrBooking b) {
    const Ports& p = *ports;
    const std::int64_t id = run.card.id;
    GiftCardAdminRepository::RefundRequest request;
    request.actionToken = run.token;
    request.bookOnly = b.bookOnly;
    if (b.cardReversal)
        request.cardReversal = *b.cardReversal;
    request.holdKey = run.key;
    request.idempotencyKey = run.key;
    request.staffId = b.staffId;
    std::optional<Money> refunded;
    std::exception_ptr failure;
    try {
        std::function<QCoro::Task<std::optional<Money>>()> send = [ports, id, request] { return gcrSendRefund(ports, id, request); };
        refunded = co_await card_transactions::retryTransient<std::optional<Money>>(std::move(send), p.retryDelays, p.timers);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && gcrIsAlreadyApplied(failure))
        failure = nullptr;
    if (!failure) {
        if (b.cardReversal) {
            try {
                p.records->clear(id);
            } catch (...) {
                gcrReport(p, "refund_pending_clear", std::current_exception(), id);
            }
        }
        const Money amount = refunded.value_or(b.purchaseAmount);
        QString ref;
        if (b.cardReversal) {
            const auto mon = b.cardReversal->find("merchantOrderNo");
            if (mon != b.cardReversal->end() && mon->is_string())
                ref = QString::fromStdString(mon->get<std::string>());
        }
        gcrLogStep(p, "gift_card_refunded", QStringLiteral("Refunded gift card #%1 %2").arg(id).arg(gcrLogMoney(amount)), id, amount,
                   b.bookOnly, ref);
        gcrAfterBooked(p, id, "refresh", p.afterBooked);
        if (gcrMounted(p) && p.toastSuccess) {
            const bool cash = b.cashAmount && *b.cashAmount > Money::zero();
            QString text;
            if (cash && b.customLegs)
                text = tr3(QStringLiteral("Refunded. Give the customer %1 in cash, and return the other amount to the customer directly."),
                           QStringLiteral("已退款。請以現金交給顧客 %1，其餘金額請直接退還顧客。"),
                           QStringLiteral("已退款。请以现金交给顾客 %1，其余金额请直接退还顾客。"))
                           .arg(gcrMoney(*b.cashAmount));
            else if (cash)
                text = tr3(QStringLiteral("Refunded. Give the customer %1 in cash."), QStringLiteral("已退款。請以現金交給顧客 %1。"),
                           QStringLiteral("已退款。请以现金交给顾客 %1。"))
                           .arg(gcrMoney(*b.cashAmount));
            else if (b.customLegs)
                text = tr3("Refunded. Recorded only — please return the amount to the customer directly.",
                           "已退款。僅作記錄 — 請直接將金額退還顧客。", "已退款。仅作记录 — 请直接将金额退还顾客。");
            else
                text = tr3("Card refunded.", "已退款至卡片。", "已退款至卡片。");
            const auto toast = p.toastSuccess;
            gcrAfterBooked(p, id, "toast", [toast, text] { toast(text); });
        }
        co_return;
    }
    if (!b.cardReversal) {
        if (network::replyStatus(failure) != 409)
            gcrReport(p, "refund", failure, id, obs::ObsSeverity::error);
        if (b.bookOnly && network::replyStatus(failure) != 409)
            gcrToastError(p, tr3(QStringLiteral("The card refund you made by hand is NOT recorded yet. Do not refund the customer's card again. "
                                                "Press the same button again to record it; when asked about the card, press \"%1\" "
                                                "without refunding the card a second time."),
                                 QStringLiteral("您手動完成的刷卡退款尚未記錄。請勿再次退款至顧客的卡片。請再按一次同一個按鈕以記錄；"
                                                "問到卡片時，請按「%1」，不要再退款一次。"),
                                 QStringLiteral("您手动完成的刷卡退款尚未记录。请勿再次退款至顾客的卡片。请再按一次同一个按钮以记录；"
                                                "问到卡片时，请按「%1」，不要再退款一次。"))
                                 .arg(gcrHandLabel()));
        else
            gcrToastError(p, giftCardRefundErrorText(p, failure));
        co_return;
    }
    co_await gcrCommitFailedAfterCard(ports, id, failure, run.key, b.record, *b.cardReversal);
}

QCoro::Task<> gcrRelease(std::function<QCoro::Task<>(QString, std::int64_t)> release, QString key, std::int64_t ticketId) {
    co_await release(key, ticketId);
}

QCoro::Task<> gcrDiscard(PortsPtr ports, std::int64_t id, QString reference, std::optional<QString> holdKey, bool unreadable) {
    const Ports& p = *ports;
    const auto confirm = p.confirm;
    const QString title = gcrDiscardLabel();
    const QString message = tr3(
        "Only do this after a manager has checked the books and the customer's card. If the terminal already refunded and the "
        "books were not updated, discarding means the refund will not be recorded. After discarding, do NOT press Refund on "
        "this card again unless a manager has confirmed on the card terminal or processor that the card was never refunded. "
        "Otherwise the customer is refunded twice.",
        "請在經理核對帳目與顧客的卡片後再進行。若刷卡機已退款而帳目未更新，捨棄代表這筆退款不會被記錄。捨棄後，除非經理已在刷卡機或收單機構確認"
        "這張卡從未退款，否則請勿再對此卡按「退款」，否則顧客會被退款兩次。",
        "请在经理核对账目与顾客的卡片后再进行。若刷卡机已退款而账目未更新，舍弃代表这笔退款不会被记录。舍弃后，除非经理已在刷卡机或收单机构确认"
        "这张卡从未退款，否则请勿再对此卡按「退款」，否则顾客会被退款两次。");
    const QString icon = QStringLiteral("trash");
    if (!confirm)
        co_return;
    const bool confirmed = co_await confirm(title, message, title, icon);
    if (!confirmed || !gcrMounted(p))
        co_return;
    if (!(p.canManage && p.canManage())) {
        const auto elevate = p.elevate;
        if (!elevate)
            co_return;
        const std::optional<std::string> token = co_await elevate();
        if (!token || !gcrMounted(p))
            co_return;
    }
    const std::optional<std::int64_t> ticket = gcrPurchaseTicket(p);
    try {
        p.records->clear(id);
    } catch (...) {
        gcrReport(p, "refund_pending_discard", std::current_exception(), id, obs::ObsSeverity::error);
        gcrToastError(p, gcrActionFailed());
        co_return;
    }
    if (holdKey && ticket && p.releaseHold) {
        const auto release = p.releaseHold;
        const QString key = *holdKey;
        const std::int64_t ticketId = *ticket;
        utils::detach(gcrRelease(release, key, ticketId),
                      [ports, id](std::exception_ptr f) { gcrReport(*ports, "refund_pending_hold_release", f, id); });
    }
    gcrLogStep(p, "gift_card_refund_record_discarded", QStringLiteral("Discarded the unrecorded refund record of gift card #%1").arg(id), id,
               std::nullopt, std::nullopt, reference);
    if (p.report) {
        obs::ObsEventDraft d;
        d.type = "error";
        d.severity = obs::ObsSeverity::warning;
        d.message = "gift card: unrecorded refund record discarded";
        d.context = gcrContext("refund_record_discarded", id);
        if (!reference.isEmpty())
            d.context["reversalRef"] = reference.toStdString();
        if (unreadable)
            d.context["unreadable"] = true;
        p.report(std::move(d));
    }
    if (p.toastWarning && gcrMounted(p))
        p.toastWarning(tr3("Record discarded. Do not refund this card again unless a manager has confirmed the card was never refunded.",
                           "紀錄已捨棄。除非經理已確認此卡從未退款，否則請勿再次退款。", "记录已舍弃。除非经理已确认此卡从未退款，否则请勿再次退款。"));
}

} // namespace

namespace {

// No terminal, no readable card sale that covers the card part, or a purchase the primary says the
// terminal cannot reverse: the card part is refunded by hand.
QCoro::Task<bool> gcrNeedsManual(PortsPtr ports, std::optional<std::int64_t> ticket, std::optional<bool> reversible, Money card) {
    const Ports& p = *ports;
    if (!ticket)
        co_return true;
    if (!p.terminalConfigured || !p.terminalConfigured())
        co_return true;
    if (reversible)
        co_return !*reversible;
    if (!p.saleForTicket)
        co_return true;
    const auto lookup = p.saleForTicket;
    const std::optional<GiftCardSaleInfo> sale = co_await lookup(*ticket);
    const bool covered = sale && sale->merchantOrderNo && !sale->merchantOrderNo->empty() && sale->amount >= card;
    co_return !covered;
}

QString gcrHandInstruction(Money card) {
    return tr3(QStringLiteral("This device can't return %1 to the customer's card through the terminal (no card terminal on this "
                              "device, no card payment found for the purchase, or the purchase used more than one card). Refund the "
                              "customer on the card terminal first, then press \"%2\"."),
               QStringLiteral("此裝置無法透過刷卡機將 %1 退回顧客的卡片（此裝置沒有刷卡機、找不到此購買的刷卡付款，或此購買使用了多張卡）。"
                              "請先在刷卡機上為顧客退款，再按「%2」。"),
               QStringLiteral("此装置无法透过刷卡机将 %1 退回顾客的卡片（此装置没有刷卡机、找不到此购买的刷卡付款，或此购买使用了多张卡）。"
                              "请先在刷卡机上为顾客退款，再按「%2」。"))
        .arg(gcrMoney(card), gcrHandLabel());
}

QString gcrConfirmMessage(const GiftCardRefundPreview& preview, bool manual, bool cardPart) {
    QStringList parts;
    if (!preview.legs.empty())
        parts << tr3(QStringLiteral("Refund %1 the way it was paid: cash %2, card %3. The gift card will be deactivated."),
                     QStringLiteral("依原付款方式退還 %1：現金 %2、刷卡 %3。此禮品卡將被停用。"),
                     QStringLiteral("依原付款方式退还 %1：现金 %2、刷卡 %3。此礼品卡将被停用。"))
                     .arg(gcrMoney(preview.purchaseAmount),
                          preview.cashAmount ? gcrMoney(*preview.cashAmount) : QStringLiteral("—"),
                          gcrMoney(preview.creditCardAmount));
    else
        parts << tr3("Refund this unused card? It will be deactivated.", "要退還這張未使用的卡嗎？它將被停用。", "要退还这张未使用的卡吗？它将被停用。");
    std::vector<std::pair<Money, QString>> custom;
    for (const GiftCardRefundLeg& leg : preview.legs)
        if (const auto name = models::customTenderName(leg.method))
            custom.emplace_back(leg.amount, *name);
    for (const auto& [amount, name] : custom)
        parts << tr3(QStringLiteral("Return %1 by %2 yourself; it is recorded only."), QStringLiteral("請自行以%2退還 %1；僅作記錄。"),
                     QStringLiteral("请自行以%2退还 %1；仅作记录。"))
                     .arg(gcrMoney(amount), name);
    if (manual)
        parts << gcrHandInstruction(preview.creditCardAmount);
    else if (cardPart && !preview.legs.empty())
        parts << tr3("The card part goes back to the customer's card through the card terminal.", "刷卡部分將透過刷卡機退回顧客的卡片。",
                     "刷卡部分将透过刷卡机退回顾客的卡片。");
    return parts.join(QLatin1Char(' '));
}

QCoro::Task<> gcrRecordFound(PortsPtr ports, GiftCardAdminDto card, PendingGiftCardRefund record) {
    const Ports& p = *ports;
    const QDateTime now = p.clock ? p.clock() : QDateTime::currentDateTime();
    const GiftCardRecordPrompt prompt = giftCardRecordPrompt(record, now);
    const auto ask = p.recordChoice;
    if (!ask)
        co_return;
    const std::optional<QString> label = gcrRecordLabel();
    const GiftCardRecordChoice choice = co_await ask(prompt.message, prompt.discardAllowed, label);
    if (!gcrMounted(p))
        co_return;
    if (choice == GiftCardRecordChoice::discard && prompt.discardAllowed) {
        co_await gcrDiscard(ports, card.id, record.reference(), QString::fromStdString(record.idempotencyKey), false);
        co_return;
    }
    if (choice != GiftCardRecordChoice::record)
        co_return;
    GcrRun run = gcrMakeRun(ports, card, record.idempotencyKey);
    if (!(p.canManage && p.canManage())) {
        const bool granted = co_await gcrElevate(&run);
        if (!granted)
            co_return;
    }
    if (!gcrMounted(p))
        co_return;
    GcrBooking b;
    b.cardReversal = record.cardReversal;
    b.cashAmount = record.cashBack();
    b.purchaseAmount = record.purchaseAmount;
    b.record = record;
    b.staffId = record.staffId;
    co_await gcrCommit(ports, run, b);
}

// Before each payout: an approval older than 180 s is asked again, and the run's approval goes
// back to the holder for the payout driver's booking.
QCoro::Task<bool> gcrBeforePayout(std::shared_ptr<GcrRun> run) {
    const bool fresh = co_await gcrEnsureFresh(run.get());
    if (fresh && run->token && run->ports->holdToken)
        run->ports->holdToken(*run->token);
    co_return fresh;
}

QCoro::Task<> gcrPayoutPath(PortsPtr ports, GcrRun run, GiftCardRefundPreview preview) {
    const Ports& p = *ports;
    if (!p.payout)
        co_return;
    const std::int64_t id = run.card.id;
    const std::int64_t ticket = *preview.ticketId;
    const models::RefundPayoutPreview offered = *preview.payout;
    auto shared = std::make_shared<GcrRun>(run);
    std::function<QCoro::Task<bool>()> before = [shared] { return gcrBeforePayout(shared); };
    const auto payout = p.payout;
    const std::optional<GiftCardPayoutOutcome> outcome = co_await payout(id, ticket, offered, std::move(before));
    if (!outcome)
        co_return;
    if (outcome->booked || outcome->leftPending)
        gcrAfterBooked(p, id, "refresh", p.afterBooked);
    if (!outcome->booked)
        co_return;
    gcrLogStep(p, "gift_card_refunded", QStringLiteral("Refunded gift card #%1 %2").arg(id).arg(gcrLogMoney(preview.purchaseAmount)), id,
               preview.purchaseAmount);
    if (!gcrMounted(p) || !p.toastSuccess || outcome->method == u"credit_card")
        co_return;
    if (outcome->method == u"cash")
        p.toastSuccess(tr3(QStringLiteral("Refunded. Give the customer %1 in cash."), QStringLiteral("已退款。請以現金交給顧客 %1。"),
                           QStringLiteral("已退款。请以现金交给顾客 %1。"))
                           .arg(gcrMoney(outcome->total)));
    else if (const auto name = models::customTenderName(outcome->method))
        p.toastSuccess(tr3(QStringLiteral("Send %1 back by %2 yourself. Recorded only."), QStringLiteral("請自行以%2退還 %1。僅作記錄。"),
                           QStringLiteral("请自行以%2退还 %1。仅作记录。"))
                           .arg(gcrMoney(outcome->total), *name));
}

} // namespace

QString giftCardRefundErrorText(const GiftCardRefundPorts& ports, const std::exception_ptr& failure) {
    if (network::replyStatus(failure) != 409)
        return gcrActionFailed();
    const std::string code = network::replyCode(failure);
    if (code == "card_reversal_in_progress") {
        const std::optional<QString> text = ports.holdText ? ports.holdText(failure) : std::nullopt;
        return text.value_or(gcrActionFailed());
    }
    if (code == "card_reversal_exceeds_sale") {
        const auto remaining = gcrReplyNumber(failure, "saleRemaining");
        const auto card = gcrReplyNumber(failure, "cardAmount");
        if (remaining && card)
            return gcrExceedsText(utils::formatMoney(*remaining), utils::formatMoney(*card));
        return gcrActionFailed();
    }
    if (code == "card_used")
        return gcrLedgerHasRefund(ports) ? tr3("Already refunded", "已退款", "已退款")
                                         : tr3("This card has been used and can't be refunded.", "此卡已使用，無法退款。", "此卡已使用，无法退款。");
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
                   "无法记录这笔退款。未退任何款项。请更新此装置上的应用程式后再试，或再按一次「退款」。");
    if (code == "payout_not_available")
        return tr3("Card refund is no longer available for this order. Reopen the refund.", "此訂單已無法退款至卡片。請重新開啟退款。",
                   "此订单已无法退款至卡片。请重新开启退款。");
    if (code == "payout_amount_mismatch")
        return tr3("The refund amount changed. Check it and try again.", "退款金額已變更。請確認後再試一次。", "退款金额已变更。请确认后再试一次。");
    if (code == "deposit_reversal_pending")
        return tr3("Another refund of this bill is waiting to finish. Finish it first.", "此帳單另有一筆退款等待完成。請先完成它。",
                   "此账单另有一笔退款等待完成。请先完成它。");
    return gcrActionFailed();
}

GiftCardRecordPrompt giftCardRecordPrompt(const PendingGiftCardRefund& record, const QDateTime& now) {
    GiftCardRecordPrompt prompt;
    const bool old = record.savedAt.addDays(7) < now;
    QStringList parts;
    parts << tr3(QStringLiteral("The card terminal refunded %1 at %2, but this device has not recorded it yet. Record it now?"),
                 QStringLiteral("刷卡機已於 %2 退款 %1，但此裝置尚未記錄。要現在記錄嗎？"),
                 QStringLiteral("刷卡机已于 %2 退款 %1，但此装置尚未记录。要现在记录吗？"))
                 .arg(gcrMoney(record.cardAmount()), gcrRecordTime(record.savedAt));
    if (old)
        parts << tr3("This was more than 7 days ago. Contact a manager.", "這已超過 7 天。請聯絡經理。", "这已超过 7 天。请联络经理。");
    if (record.lastRefusal == std::optional<std::string>("card_reversal_exceeds_sale"))
        parts << tr3(QStringLiteral("The card terminal already refunded the customer (reference %1), but the main register would not record "
                                    "it: it is more than this card sale had left. Do not refund it on the terminal again. A manager must "
                                    "check the terminal batch and the books."),
                     QStringLiteral("刷卡機已為顧客退款（參考編號 %1），但主收銀機不肯記錄：金額超過此筆刷卡銷售剩餘可退的金額。請勿再於刷卡機退款。"
                                    "經理必須核對刷卡機批次與帳目。"),
                     QStringLiteral("刷卡机已为顾客退款（参考编号 %1），但主收银机不肯记录：金额超过此笔刷卡销售剩余可退的金额。请勿再于刷卡机退款。"
                                    "经理必须核对刷卡机批次与账目。"))
                     .arg(record.reference());
    prompt.message = parts.join(QLatin1Char(' '));
    prompt.discardAllowed = old || card_transactions::isPermanentCardReversalRefusal(record.lastRefusal);
    return prompt;
}

QString giftCardCommitFailedText(const QString& reference, bool hasRecord, const std::optional<std::string>& refusal) {
    const QString head = tr3(QStringLiteral("The card terminal already refunded the customer (reference %1"), QStringLiteral("刷卡機已為顧客退款（參考編號 %1"),
                             QStringLiteral("刷卡机已为顾客退款（参考编号 %1"))
                             .arg(reference);
    if (!hasRecord)
        return head + tr3("), but the refund could not be recorded. Do not press Refund again. Contact a manager.",
                          "），但這筆退款無法記錄。請勿再按「退款」。請聯絡經理。", "），但这笔退款无法记录。请勿再按「退款」。请联络经理。");
    if (!refusal)
        return head + tr3("), but this device has not recorded it yet. Press Refund again on this device to record it; this device will "
                          "not use the terminal again.",
                          "），但此裝置尚未記錄。請在此裝置上再按一次「退款」以記錄；此裝置不會再使用刷卡機。",
                          "），但此装置尚未记录。请在此装置上再按一次「退款」以记录；此装置不会再使用刷卡机。");
    if (*refusal == "no_open_session")
        return head + tr3("), but no business session is open, so it could not be recorded. Open a session, then press Refund again.",
                          "），但目前沒有開啟的營業時段，所以無法記錄。請開啟營業時段後再按「退款」。",
                          "），但目前没有开启的营业时段，所以无法记录。请开启营业时段后再按「退款」。");
    if (*refusal == "card_reversal_exceeds_sale")
        return head + tr3("), but the main register would not record it: it is more than this card sale had left. Do not refund it on the "
                          "terminal again. A manager must check the terminal batch and the books.",
                          "），但主收銀機不肯記錄：金額超過此筆刷卡銷售剩餘可退的金額。請勿再於刷卡機退款。經理必須核對刷卡機批次與帳目。",
                          "），但主收银机不肯记录：金额超过此笔刷卡销售剩余可退的金额。请勿再于刷卡机退款。经理必须核对刷卡机批次与账目。");
    return head + tr3("), but the refund could not be recorded. Do not refund it on the terminal again. Ask a manager to check the books.",
                      "），但這筆退款無法記錄。請勿再於刷卡機退款。請經理核對帳目。", "），但这笔退款无法记录。请勿再于刷卡机退款。请经理核对账目。");
}

QCoro::Task<> runGiftCardRefund(std::shared_ptr<const GiftCardRefundPorts> ports, GiftCardAdminDto card) {
    const Ports& p = *ports;
    const std::int64_t id = card.id;
    if (const std::optional<PendingGiftCardRefund> record = p.records->read(id, card.code)) {
        co_await gcrRecordFound(ports, card, *record);
        co_return;
    }
    if (p.records->hasUnreadable(id, card.code)) {
        const auto ask = p.recordChoice;
        if (!ask)
            co_return;
        const QString message = tr3("A card refund record on this device could not be read. Do not refund this card again. Contact a manager.",
                                    "此裝置上的一筆刷卡退款紀錄無法讀取。請勿再次退款此卡。請聯絡經理。",
                                    "此装置上的一笔刷卡退款记录无法读取。请勿再次退款此卡。请联络经理。");
        const std::optional<QString> noLabel;
        const GiftCardRecordChoice choice = co_await ask(message, true, noLabel);
        if (choice == GiftCardRecordChoice::discard && gcrMounted(p))
            co_await gcrDiscard(ports, id, QString(), std::nullopt, true);
        co_return;
    }
    GcrRun run = gcrMakeRun(ports, card, std::string());
    if (!(p.canManage && p.canManage())) {
        const bool granted = co_await gcrElevate(&run);
        if (!granted)
            co_return;
    }
    if (!gcrMounted(p))
        co_return;
    run.key = p.newKey ? p.newKey() : obs::newUuid();
    GiftCardRefundPreview preview;
    try {
        const std::shared_ptr<GiftCardAdminRepository> repository = p.repository;
        preview = co_await repository->refundPreview(id, run.key);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (network::replyStatus(failure) != 409)
            gcrReport(p, "refund_preview", failure, id);
        gcrToastError(p, giftCardRefundErrorText(p, failure));
        co_return;
    }
    const bool cardPart = preview.creditCardAmount > Money::zero();
    bool manual = false;
    if (cardPart) {
        try {
            manual = co_await gcrNeedsManual(ports, preview.ticketId, preview.terminalReversible, preview.creditCardAmount);
        } catch (...) {
            gcrReport(p, "refund_card_sale", std::current_exception(), id);
            gcrToastError(p, gcrActionFailed());
            co_return;
        }
    }
    if (manual) {
        const bool fresh = co_await gcrEnsureFresh(&run);
        if (!fresh)
            co_return;
    }
    if (models::RefundPayoutPreview::offered(preview.payout) && preview.ticketId) {
        co_await gcrPayoutPath(ports, run, preview);
        co_return;
    }
    // The direct way: cash in cash, the card part through the terminal (or by hand), custom
    // tenders recorded only.
    const auto confirm = p.confirm;
    if (!confirm)
        co_return;
    const QString title = manual ? tr3("Refund the card by hand", "手動退款至卡片", "手动退款至卡片") : gcrTitle();
    const QString label = manual ? gcrHandLabel() : gcrTitle();
    const QString message = gcrConfirmMessage(preview, manual, cardPart);
    const QString icon = QStringLiteral("undo");
    const bool confirmed = co_await confirm(title, message, label, icon);
    if (!confirmed || !gcrMounted(p))
        co_return;
    if (!manual) {
        const bool fresh = co_await gcrEnsureFresh(&run);
        if (!fresh)
            co_return;
    }
    const std::optional<std::int64_t> staffId = p.staffId ? p.staffId() : std::nullopt;
    std::optional<nlohmann::ordered_json> cardReversal;
    if (cardPart && !manual) {
        terminal::CardReversalDrive drive;
        try {
            if (!preview.ticketId || !p.cardReversal)
                throw std::runtime_error("no purchase ticket for the terminal step");
            const auto step = p.cardReversal;
            drive = co_await step(preview.creditCardAmount, QString::fromStdString(run.key), *preview.ticketId);
        } catch (...) {
            gcrReport(p, "refund_terminal", std::current_exception(), id, obs::ObsSeverity::error);
            gcrToastError(p, gcrActionFailed());
            co_return;
        }
        if (!drive.proceed)
            co_return;
        if (drive.notice == terminal::CardReversalNotice::noTerminalOrSale) {
            if (!gcrMounted(p))
                co_return;
            const bool freshAgain = co_await gcrEnsureFresh(&run);
            if (!freshAgain)
                co_return;
            const QString handTitle = tr3("Refund the card by hand", "手動退款至卡片", "手动退款至卡片");
            const QString handMessage = gcrHandInstruction(preview.creditCardAmount);
            const QString handLabel = gcrHandLabel();
            const bool byHand = co_await confirm(handTitle, handMessage, handLabel, icon);
            if (!byHand)
                co_return;
            manual = true;
        } else {
            cardReversal = drive.cardReversal;
        }
    }
    std::optional<PendingGiftCardRefund> record;
    if (cardReversal) {
        PendingGiftCardRefund r;
        r.idempotencyKey = run.key;
        r.cardReversal = *cardReversal;
        r.purchaseAmount = preview.purchaseAmount;
        r.savedAt = p.clock ? p.clock() : QDateTime::currentDateTime();
        r.staffId = staffId;
        r.cardCodeHash = giftCardCodeHash(card.code);
        r.cashAmount = preview.cashAmount;
        try {
            p.records->save(id, r);
            record = r;
        } catch (...) {
            gcrReport(p, "refund_pending_save", std::current_exception(), id, obs::ObsSeverity::error);
        }
    }
    // Money that went through the terminal is booked even after the screen closed; a refund by
    // hand only while it is shown.
    if (cardPart && !cardReversal && !gcrMounted(p))
        co_return;
    GcrBooking b;
    b.bookOnly = manual;
    b.cardReversal = cardReversal;
    b.cashAmount = preview.cashAmount;
    b.purchaseAmount = preview.purchaseAmount;
    b.record = record;
    b.staffId = staffId;
    b.customLegs = std::any_of(preview.legs.begin(), preview.legs.end(),
                               [](const GiftCardRefundLeg& leg) { return models::customTenderName(leg.method).has_value(); });
    co_await gcrCommit(ports, run, b);
}

} // namespace glimmerpad::gift_cards
