/*
 * Carries a void from the dialog's confirm to the recorded ticket, and supplies the previews the
 * dialog loads first. VoidFlow::confirm runs in a fixed order: rights, card reversal, record, then
 * log and toasts. The card step and the record share one key, and whether card money has moved
 * decides how a later failure is reported. lookupDeposit() passes its failure on because the
 * deposit decision must not be skipped, while loadGiveBack() turns a failure into an empty list
 * because its lines only inform.
 */
#include "features/ticket/presentation/void_flow.h"

#include "core/utils/ticket_status.h"
#include "features/ticket/presentation/reversal_commit.h"

#include "core/models/checkout_models.h"
#include "core/network/http/api_error.h"
#include "core/utils/money_format.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "features/ticket/presentation/refund_flow.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/money_commit.h"

namespace glimmerpad::ticket {

namespace {

// A payment of zero or less does not count, so an online_deposit row of 0 cents leaves the answer
// false.
bool tookOnlineDeposit(const models::TicketWithDetails& t) {
    for (const auto& p : t.payments)
        if (p.method == QLatin1String("online_deposit") && p.amount.cents() > 0)
            return true;
    return false;
}

// cents is used only in the refunded text; the failed and pending texts name no amount because no
// refund is confirmed.
QString depositToastText(VoidDepositRefundState state, std::int64_t cents) {
    switch (state) {
    case VoidDepositRefundState::failed:
        return tr3(QStringLiteral("Ticket voided, but the deposit was NOT refunded. Refund it from Online Transactions."),
                   QStringLiteral("工單已作廢，但定金沒有退款成功。請到「線上交易」重新退款。"),
                   QStringLiteral("工单已作废，但定金没有退款成功。请到「线上交易」重新退款。"));
    case VoidDepositRefundState::pending:
        return tr3(QStringLiteral("Ticket voided. The deposit refund is not confirmed yet — check it in Online Transactions."),
                   QStringLiteral("工單已作廢。定金退款尚未確認，請到「線上交易」查看。"),
                   QStringLiteral("工单已作废。定金退款尚未确认，请到「线上交易」查看。"));
    case VoidDepositRefundState::refunded: {
        const QString money = utils::formatMoney(Money::fromCents(cents).dollars());
        return tr3(QStringLiteral("Ticket voided. The deposit refund of ") + money +
                       QStringLiteral(" is on its way to the customer's card."),
                   QStringLiteral("工單已作廢。定金 ") + money + QStringLiteral(" 正在退回客人的卡。"),
                   QStringLiteral("工单已作废。定金 ") + money + QStringLiteral(" 正在退回客人的卡。"));
    }
    }
    return {};
}

} // namespace

// Asks in order and stops at the first refusal. With 2500 cents and a role that has neither right,
// voidTicket is asked first and refundOrder second; with 0 cents or no value, only voidTicket is
// needed. A right granted before a later refusal stays in approved, so another attempt on this
// object does not ask for it again.
QCoro::Task<bool> VoidRights::approve(std::optional<std::int64_t> depositRefundCents) {
    std::vector<Permission> needed{Permission::voidTicket};
    if (depositRefundCents && *depositRefundCents > 0)
        needed.push_back(Permission::refundOrder);
    for (Permission p : needed) {
        if (holds(p))
            continue;
        // With no way to ask, a missing right counts as refused.
        if (!ask)
            co_return false;
        const bool granted = co_await ask(p);
        if (!granted)
            co_return false;
        approved.insert(p);
    }
    co_return true;
}

// The card part is added only when the reversal is an object whose numeric "amount", in dollars,
// converts to Money. Otherwise the text stays plain, such as "Voided ticket #42".
QString voidLogText(std::int64_t ticketId, const std::optional<OJson>& cardReversal) {
    QString text = QStringLiteral("Voided ticket #") + QString::number(ticketId);
    if (cardReversal && cardReversal->is_object()) {
        const auto it = cardReversal->find("amount");
        if (it != cardReversal->end() && it->is_number())
            if (const auto m = Money::fromDollars(it->get<double>()))
                text += QStringLiteral(" (card reversed ") + logDollars(*m) + QStringLiteral(")");
    }
    return text;
}

QStringList voidGiveBackLines(const std::vector<models::CustomTotal>& totals) {
    QStringList out;
    for (const auto& t : totals) {
        if (!models::isCustomTender(t.method))
            continue;
        // The name shown to staff is what follows the first seven characters of the method, which
        // is why other tenders are skipped above.
        const QString name = t.method.mid(7);
        const QString amount = utils::formatMoney(t.amount.dollars());
        out << tr3(QStringLiteral("Give back ") + amount + QStringLiteral(" by ") + name +
                       QStringLiteral(". Recorded only — the system will not send this refund automatically. Please return "
                                      "this amount to the customer directly."),
                   QStringLiteral("以 ") + name + QStringLiteral(" 退還 ") + amount +
                       QStringLiteral("。僅作記錄——系統不會自動退款，請直接向客戶退還此金額。"),
                   QStringLiteral("以 ") + name + QStringLiteral(" 退还 ") + amount +
                       QStringLiteral("。仅作记录——系统不会自动退款，请直接向客户退还此金额。"));
    }
    return out;
}

VoidFlow::VoidFlow(models::TicketWithDetails ticket, VoidFlowPorts ports)
    : ticket_(std::move(ticket)), ports_(std::move(ports)) {}

// All three must hold: the ticket comes from an appointment, carries no positive online deposit
// payment of its own, and has an editable status.
bool VoidFlow::mayOweDepositDecision() const {
    const QString& s = ticket_.ticket.status;
    const bool editable = utils::isEditableTicketStatus(s);
    return ticket_.ticket.appointmentId.has_value() && !tookOnlineDeposit(ticket_) && editable;
}

QCoro::Task<std::optional<VoidDepositDecisionPreview>> VoidFlow::lookupDeposit() {
    try {
        co_return co_await ports_.card.repo->previewVoidDeposit(ticketId());
    } catch (...) {
        obs::ObsEventDraft draft;
        draft.severity = obs::ObsSeverity::warning;
        draft.message = "void deposit preview failed";
        draft.context["reason"] = "void_deposit_preview_failed";
        draft.context["ticketId"] = ticketId();
        draft.error = std::current_exception();
        if (ports_.report)
            ports_.report(std::move(draft));
        // Rethrown after the report so that the caller sees a failure rather than "no decision
        // due", which would let the void go ahead without asking.
        throw;
    }
}

QCoro::Task<std::vector<models::CustomTotal>> VoidFlow::loadGiveBack() {
    // The preview is requested only when a custom tender was used and no online deposit was taken;
    // otherwise the list is empty without a call to the repo.
    const bool anyTender = std::any_of(ticket_.payments.begin(), ticket_.payments.end(),
                                       [](const auto& p) { return models::isCustomTender(p.method); });
    if (!anyTender || tookOnlineDeposit(ticket_))
        co_return std::vector<models::CustomTotal>{};
    try {
        RefundPreviewRequest r;
        r.ticketId = ticketId();
        r.kind = QStringLiteral("void");
        const ReversalPreviewResult preview = co_await ports_.card.repo->previewReversal(r);
        co_return preview.customTotals;
    } catch (...) {
        obs::ObsEventDraft draft;
        draft.severity = obs::ObsSeverity::warning;
        draft.message = "void give-back preview failed";
        draft.context["reason"] = "void_give_back_preview_failed";
        draft.context["ticketId"] = ticketId();
        draft.error = std::current_exception();
        if (ports_.report)
            ports_.report(std::move(draft));
    }
    co_return std::vector<models::CustomTotal>{};
}

void VoidFlow::reportFailure(const std::string& reason, std::exception_ptr error, bool moneyRisk) {
    reportReversalFailure(ports_.report, reason, ticketId(), std::move(error), moneyRisk);
}

// A false result keeps the dialog open. True does not prove that the ticket was voided: a final
// refusal also returns it, because trying again could not help.
QCoro::Task<bool> VoidFlow::confirm(QString reason, std::optional<std::int64_t> depositRefundCents) {
    reason = reason.trimmed();
    if (reason.isEmpty() || !ports_.card.showing())
        co_return false;
    // Logged before the rights are asked, so a refused attempt leaves a trace too.
    if (ports_.operation)
        ports_.operation("confirm_void", QString(), std::nullopt);
    if (ports_.approve) {
        const bool approved = co_await ports_.approve(depositRefundCents);
        if (!approved)
            co_return false;
    }
    // The approval may have waited on staff, so the dialog is checked again before a key is taken
    // or card money moves.
    if (!ports_.card.showing())
        co_return false;
    // Taken once per call and used for both the card hold and the record. Separate keys would
    // break the link between the two.
    const QString key = ports_.newKey();
    const std::optional<std::int64_t> actor = ports_.actor ? ports_.actor() : std::nullopt;

    RefundPreviewRequest preview;
    preview.ticketId = ticketId();
    preview.kind = QStringLiteral("void");
    // Handed to the card step for its failures. Nothing has been recorded at that point, so the
    // report carries no money risk, and the toast is skipped once the dialog is gone.
    std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr error) {
        reportFailure("void_ticket", error, false);
        if (ports_.card.showing())
            ports_.toast(QStringLiteral("error"), ticketEditErrorMessage(error));
    };
    const std::optional<QString> holdKey = key;
    const std::optional<CardReversalStep> step =
        co_await cardStepBeforeRecord(ports_.card, ticket_, std::move(preview), holdKey, std::nullopt, std::move(failed));
    // An empty step ends the void before anything is recorded.
    if (!step)
        co_return false;
    const CardReversalStep card = *step;
    // A bundle means the card reversal went through, so from here a failed record leaves money
    // returned on a ticket that is not voided.
    const bool cardMoved = card.bundle.has_value();

    OJson body = voidBody(reason, actor, card.bundle, depositRefundCents);
    const bool depositRefund = depositRefundCents && *depositRefundCents > 0;
    auto repo = ports_.card.repo;
    const std::int64_t id = ticketId();
    ReversalCommitGuard guard = reversalCommitGuard(ports_, actor, cardMoved, MoneyCommitTexts::mayBeRecorded());
    // Captures copies and not this, so the commit can be run without relying on the flow's
    // members.
    std::function<QCoro::Task<std::optional<VoidDepositRefundResult>>(std::string)> commit =
        [repo, id, body, depositRefund](std::string k) {
            return repo->voidTicketUnderKey(id, body, std::move(k), depositRefund, std::nullopt);
        };
    // Gives the same key however often it is called, so a repeated send cannot become a second
    // void.
    std::function<std::string()> makeKey = [key] { return key.toStdString(); };

    std::optional<VoidDepositRefundResult> outcome;
    try {
        outcome = co_await commitReversalUnderOneKey(std::move(guard), std::move(makeKey), std::move(commit));
    } catch (const UnconfirmedCommit& unconfirmed) {
        reportFailure("void_ticket", unconfirmed.failure, cardMoved);
        ports_.toast(QStringLiteral("error"), unconfirmedCommitMessage(unconfirmed));
        co_return false;
    } catch (...) {
        const auto error = std::current_exception();
        // Checked before any refusal handling, since returned card money matters more than why the
        // record failed. The dialog stays open even if the refusal was final.
        if (cardMoved) {
            tellRecordFailedAfterCard(ports_, "void_ticket", id, error);
            co_return false;
        }
        // A 409 is a conflict answered by the server, so it is shown to staff but not reported as
        // a failure.
        if (network::replyStatus(error) != 409)
            reportFailure("void_ticket", error, false);
        // The deposit refusal has its own wording and keeps the dialog open; other errors fall
        // through to the general message.
        if (const auto deposit = voidDepositRefusalMessage(error)) {
            ports_.toast(QStringLiteral("error"), *deposit);
            co_return false;
        }
        ports_.toast(QStringLiteral("error"), ticketEditErrorMessage(error));
        co_return isFinalVoidRefusal(error);
    }

    if (ports_.operation) {
        // The void is already recorded, so an exception from logging is swallowed rather than
        // making it look failed.
        try {
            // The bundle holds dollars and the log takes cents, so an amount of 12.5 is logged as
            // 1250. It stays empty when no card was reversed.
            std::optional<std::int64_t> cents;
            if (card.bundle && card.bundle->is_object() && card.bundle->contains("amount") && (*card.bundle)["amount"].is_number())
                if (const auto m = Money::fromDollars((*card.bundle)["amount"].get<double>()))
                    cents = m->cents();
            ports_.operation("ticket_voided", voidLogText(id, card.bundle), cents);
        } catch (...) {
        }
    }
    ports_.toast(QStringLiteral("success"), tr3(QStringLiteral("Ticket voided"), QStringLiteral("工單已作廢"), QStringLiteral("工单已作废")));
    // Needs both a decision and an outcome; a void without a deposit decision ends with the plain
    // success toast.
    if (depositRefundCents && outcome) {
        // The void stands although the refund failed, so the report is marked as a money risk. It
        // is sent even if the dialog has gone, unlike the toast below.
        if (outcome->state == VoidDepositRefundState::failed) {
            obs::ObsEventDraft draft;
            draft.severity = obs::ObsSeverity::warning;
            draft.message = outcome->code.value_or(QStringLiteral("failed")).toStdString();
            draft.context["reason"] = "void_deposit_refund_failed";
            draft.context["ticketId"] = id;
            draft.context["moneyRisk"] = true;
            if (ports_.report)
                ports_.report(std::move(draft));
        }
        if (ports_.card.showing()) {
            const QString kind = outcome->state == VoidDepositRefundState::refunded ? QStringLiteral("success")
                                 : outcome->state == VoidDepositRefundState::pending ? QStringLiteral("warning")
                                                                                     : QStringLiteral("error");
            ports_.toast(kind, depositToastText(outcome->state, *depositRefundCents));
        }
    }
    // Comes after the record, so staff are told about cards to refund by hand only once the void
    // stands; the dialog's result waits for it.
    if (card.byHand)
        co_await tellCardsByHand(ports_.card, ports_.report, id, *card.byHand, true);
    co_return true;
}

} // namespace glimmerpad::ticket
