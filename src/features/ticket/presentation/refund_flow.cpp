/*
 * Carries a confirmed refund through to the books along one of two paths. `record` settles the
 * card money first, then commits the refund through the repo; `payout` hands the payout driver an
 * operation whose callbacks fetch the preview, build the body and show errors. Both work from the
 * same RefundResult, read the actor once at the start, and end a successful run with a log line
 * and a toast. A payout that was booked or left pending also sets `paidOut_`.
 */
#include "features/ticket/presentation/refund_flow.h"

#include "features/ticket/presentation/reversal_commit.h"

#include "core/network/http/api_error.h"
#include "core/utils/money_format.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "features/terminal/presentation/refund_payout.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/money_commit.h"

#include <QDebug>

namespace glimmerpad::ticket {

namespace {

// The confirmation after a refund was recorded: what went back.
QString refundDoneText(Money amount) {
    return tr3(QStringLiteral("Refunded %1"), QStringLiteral("已退款 %1"), QStringLiteral("已退款 %1"))
        .arg(utils::formatMoney(amount.dollars()));
}

// The promise that a second sending is not recorded twice rests on the retry carrying the same key
// as the first try. A retry under a fresh key would make this text untrue.
QString rfRetryQuestion() {
    return tr3(QStringLiteral("The main device did not answer in time. This refund may already be recorded. Retry recording "
                              "sends the same refund again; if the main device already recorded it, it is not recorded a "
                              "second time. If you cancel, check the ticket before refunding again."),
               QStringLiteral("主機未及時回應，此退款可能已被記錄。「重試記錄」會把同一筆退款再送一次；主機已記上的話不會再記一次。"
                              "若選擇取消，請先檢查這張單再重新退款。"),
               QStringLiteral("主机未及时响应，此退款可能已被记录。「重试记录」会把同一笔退款再发送一次；主机已记上的话不会再记一次。"
                              "若选择取消，请先检查这张单再重新退款。"));
}

// The text of a refused refund: the refund codes first, else the general ticket text.
QString rfRefusalText(const std::exception_ptr& error) {
    // `value_or` evaluates its argument first, so the general text is built even when a refund
    // code matches.
    return refundPreviewRefusalMessage(error).value_or(ticketEditErrorMessage(error));
}

// Rebuilds the preview request from the answer staff confirmed. A line refund carries its lines
// and leaves the amount unset; any other kind carries the amount, with a default Money when there
// is none. The hold key stays unset here, and the card step or the payout's `fetchPreview` fills
// it in.
RefundPreviewRequest rfPreviewOf(std::int64_t ticketId, const RefundResult& result) {
    RefundPreviewRequest r;
    r.ticketId = ticketId;
    r.kind = QStringLiteral("refund");
    r.target = result.target;
    if (result.kind == QLatin1String("line"))
        r.lines = result.lines;
    else
        r.amount = result.amount.value_or(Money());
    return r;
}

// Lines are dropped unless the kind is "line", the same filter that the commit in `record`
// applies. Keep the two alike, or a refund would be described differently depending on its path.
OJson rfBodyOf(const RefundResult& result, std::optional<std::int64_t> actor, std::optional<OJson> cardReversal,
             std::optional<OJson> payout) {
    return refundBody(actor, result.amount, result.kind, result.kind == QLatin1String("line") ? result.lines : std::nullopt,
                      result.reason.value_or(QString()), result.target, std::move(cardReversal), std::move(payout));
}

} // namespace

// The sign is taken off before the split into dollars and cents, since integer division would lose
// it on small amounts: -5 / 100 is 0. So -5 cents gives "-$0.05" and -1205 gives "-$12.05".
QString logDollars(Money amount) {
    const std::int64_t c = amount.cents();
    const std::int64_t a = c < 0 ? -c : c;
    return QString::asprintf("%s$%lld.%02lld", c < 0 ? "-" : "", static_cast<long long>(a / 100),
                             static_cast<long long>(a % 100));
}

// A refund of $40.00 with $25.00 of it reversed on a card reads "Refunded $40.00 on ticket #17
// (the original payment method; card reversed $25.00)". Any target other than "store_credit" is
// written as the original payment method.
QString refundLogText(std::int64_t ticketId, const RefundResult& result, const std::optional<OJson>& cardReversal) {
    const QString destination = result.target == QLatin1String("store_credit") ? QStringLiteral("store credit")
                                                                              : QStringLiteral("the original payment method");
    QString suffix;
    if (cardReversal && cardReversal->is_object()) {
        const auto it = cardReversal->find("amount");
        // The bundle holds its amount in dollars. If it is missing, not a number, or not
        // convertible to Money, the sentence simply goes without the card part.
        if (it != cardReversal->end() && it->is_number())
            if (const auto m = Money::fromDollars(it->get<double>()))
                suffix = QStringLiteral("; card reversed ") + logDollars(*m);
    }
    return QStringLiteral("Refunded ") + logDollars(result.refundTotal) + QStringLiteral(" on ticket #") +
           QString::number(ticketId) + QStringLiteral(" (") + destination + suffix + QStringLiteral(")");
}

RefundFlow::RefundFlow(models::TicketWithDetails ticket, RefundFlowPorts ports)
    : ticket_(std::move(ticket)), ports_(std::move(ports)) {}

// Called once the refund is booked, so an exception from the log is swallowed: letting it out
// would make a recorded refund look like a failed one to the caller.
void RefundFlow::logRefund(const RefundResult& result, const std::optional<OJson>& bundle) {
    if (!ports_.operation)
        return;
    try {
        ports_.operation("refund_completed", refundLogText(ticketId(), result, bundle), result.refundTotal.cents());
    } catch (...) {
        qDebug() << "[TicketDetailPanel] refund log failed";
    }
}

// `moneyRisk` says whether card money had already moved when the step failed.
void RefundFlow::reportFailure(std::exception_ptr error, bool moneyRisk) {
    reportReversalFailure(ports_.report, "refund_order", ticketId(), std::move(error), moneyRisk);
}

// The task and its `failed` callback use this object's members after each await, so the RefundFlow
// must outlive the returned task. False means the refund is not known to be recorded, which
// includes a commit whose outcome stayed unclear.
QCoro::Task<bool> RefundFlow::record(RefundResult result) {
    if (!ports_.card.showing())
        co_return false;
    const std::optional<std::int64_t> actor = ports_.actor ? ports_.actor() : std::nullopt;
    std::optional<QString> holdKey;
    // A refund to store credit gets no hold key, and without one `cardStepBeforeRecord` skips the
    // terminal. Otherwise the same key goes to the fresh preview, the terminal run and the final
    // record.
    if (result.target == QLatin1String("original"))
        holdKey = ports_.newKey();

    // A step that failed before any card money moved: staff read why; a refusal (409) is not filed.
    std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr error) {
        if (network::replyStatus(error) != 409)
            reportFailure(error, false);
        if (ports_.card.showing())
            ports_.toast(QStringLiteral("error"), rfRefusalText(error));
    };
    const std::optional<CardReversalStep> step = co_await cardStepBeforeRecord(
        ports_.card, ticket_, rfPreviewOf(ticketId(), result), holdKey, result.refundTotal, failed);
    // Nothing is shown here: an error has already gone through `failed`, and an abort was decided
    // inside the card step.
    if (!step)
        co_return false;
    const CardReversalStep card = *step;
    const bool cardMoved = card.bundle.has_value();
    if (ports_.operation)
        ports_.operation("confirm_refund", QString(), std::nullopt);

    // Taken after the card step, so a refund that stops there leaves the token in its holder. It
    // is read once, outside the commit, so that a repeated commit carries the same token.
    const std::optional<std::string> token = ports_.takeToken ? ports_.takeToken() : std::nullopt;
    auto repo = ports_.card.repo;
    const std::int64_t id = ticketId();
    const std::optional<std::string> hold = holdKey ? std::optional<std::string>(holdKey->toStdString()) : std::nullopt;
    ReversalCommitGuard guard = reversalCommitGuard(ports_, actor, cardMoved, rfRetryQuestion());
    guard.askOnlyWhileShowing = true;
    // Everything but the key is copied in, so each call sends the identical refund and the caller
    // decides which key it goes under.
    std::function<QCoro::Task<std::int64_t>(std::string)> commit =
        [repo, id, result, actor, bundle = card.bundle, hold, token](std::string key) {
            return repo->refund(id, result.kind, result.target,
                                result.kind == QLatin1String("line") ? result.lines : std::nullopt, result.amount,
                                result.reason.value_or(QString()), actor, bundle, std::move(key), hold, token);
        };
    // Drawn separately from the hold key: this one identifies the recording, the other one the
    // card step.
    std::function<std::string()> makeKey = [newKey = ports_.newKey] { return newKey().toStdString(); };

    try {
        co_await commitReversalUnderOneKey(std::move(guard), std::move(makeKey), std::move(commit));
    } catch (const UnconfirmedCommit& unconfirmed) {
        // Whether the refund was recorded is unknown here, so the failure is filed with the card's
        // state and staff are told when the retry has been used up.
        reportFailure(unconfirmed.failure, cardMoved);
        if (unconfirmed.afterRetry)
            ports_.toast(QStringLiteral("error"), recordUnconfirmedText());
        co_return false;
    } catch (...) {
        // Once card money has gone back, the plain refusal text would mislead staff into thinking
        // nothing happened, so that case has its own message. Without card money this is an
        // ordinary failure.
        const auto error = std::current_exception();
        if (cardMoved)
            tellRecordFailedAfterCard(ports_, "refund_order", id, error);
        else
            failed(error);
        co_return false;
    }

    logRefund(result, card.bundle);
    ports_.toast(QStringLiteral("success"), refundDoneText(result.refundTotal));
    // Comes last because the message tells staff that the refund is already recorded.
    if (card.byHand)
        co_await tellCardsByHand(ports_.card, ports_.report, id, *card.byHand, false);
    co_return true;
}

QCoro::Task<terminal::RefundPayoutEnd> RefundFlow::payout(RefundResult result, RefundPayoutMethod method, Money amount) {
    if (!payoutMayStart(ports_.card.showing, static_cast<bool>(ports_.payout), ports_.toast))
        co_return terminal::RefundPayoutEnd::stay;
    const std::optional<std::int64_t> actor = ports_.actor ? ports_.actor() : std::nullopt;
    if (ports_.operation)
        ports_.operation("confirm_refund", QString(), std::nullopt);
    auto repo = ports_.card.repo;
    const std::int64_t id = ticketId();
    // The driver calls these callbacks while it runs. `fetchPreview` and `buildBody` work on
    // copies, but `onError` needs this flow to be alive.
    terminal::RefundPayoutOp op;
    op.op = "refund";
    op.ticketId = id;
    op.amount = amount;
    // The inner coroutine gets its values as parameters, which are copied into its frame. Captures
    // would stay in the lambda object, which may be gone by the time the coroutine resumes.
    op.fetchPreview = [repo, id, result](std::string key) {
        return
            [](std::decay_t<decltype(repo)> repo, std::decay_t<decltype(id)> id, std::decay_t<decltype(result)> result,
               std::string key) -> QCoro::Task<std::optional<RefundPayoutPreview>> {
                RefundPreviewRequest r = rfPreviewOf(id, result);
                r.holdKey = std::move(key);
                const ReversalPreviewResult answer = co_await repo->previewReversal(std::move(r));
                // The primary no longer plans this refund as a payout, so the driver gets no
                // preview.
                if (!answer.payout)
                    co_return std::nullopt;
                co_return payoutPreviewOf(*answer.payout);
            }(repo, id, result, std::move(key));
    };
    op.buildBody = [result, actor](const nlohmann::ordered_json& payout) {
        return rfBodyOf(result, actor, std::nullopt, payout);
    };
    op.onError = [this](std::exception_ptr error) {
        if (ports_.card.showing())
            ports_.toast(QStringLiteral("error"), rfRefusalText(error));
    };
    op.staffId = actor;
    const terminal::RefundPayoutEnd end = co_await ports_.payout(method, std::move(op));
    if (end == terminal::RefundPayoutEnd::booked) {
        logRefund(result, std::nullopt);
        ports_.toast(QStringLiteral("success"), refundDoneText(amount));
    }
    // Not reset afterwards, so an earlier payout still counts when a later try ends another way.
    if (end == terminal::RefundPayoutEnd::booked || end == terminal::RefundPayoutEnd::leftPending)
        paidOut_ = true;
    co_return end;
}

} // namespace glimmerpad::ticket
