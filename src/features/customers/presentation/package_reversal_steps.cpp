/*
 * Supplies the package's own part of a new refund or void to the shared card refund run. Each step
 * closes over one Run: preparing asks staff and prices the reversal, then leaves the choice, real
 * amount, card part and any offered payout there for the later steps. From that state the money
 * goes back through the payout port, or the card step drives the terminal and the record and
 * booking steps build their bodies. Preparing must therefore finish before the other steps read
 * the run. Since most steps wait on dialogs or the network, the code checks again after such waits
 * whether the bar is still shown.
 */
#include "features/customers/presentation/package_reversal_run.h"

#include "core/observability/error_summary.h"
#include "shared/l10n/app_localizations.h"

#include <functional>
#include <utility>

namespace glimmerpad::customers::package_reversal {

using card_transactions::PendingCardRefund;

namespace {

QString refundTitleText() { return tr3("Refund Package", "退款套卡", "退款套卡"); }
QString refundLabelText() { return tr3("Refund", "退款", "退款"); }
QString amountChangedText() {
    return tr3("The refund amount changed. Check it and try again.", "退款金額已變動，請確認後再試。", "退款金额已变动，请确认后再试。");
}

// ---- previews

void previewFailed(const Run& run, const std::exception_ptr& failure, const std::string& operation,
                   const std::function<void()>& reportIt) {
    // Splits a failure three ways. With the bar gone it is only reported, as no one is there to
    // read a message. With refusal words it is reported and shown. Without words it goes to
    // moneyFailure, or to the general failure text when that port is not set, and reportIt is not
    // called.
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

// The ticket id is left out, not sent as null, for a package without a sale ticket.
OJson kindExtra(const Run& run) {
    OJson extra = OJson::object();
    extra["kind"] = run.args.kind.toStdString();
    if (run.target.package.ticketId)
        extra["ticketId"] = *run.target.package.ticketId;
    return extra;
}

// An unset port gives an empty list, which reads as nothing to hand back, so a refund then skips
// its extra confirmation.
QStringList giveBackLinesOf(const Run& run, const std::vector<models::CustomTotal>& totals) {
    return run.ports.giveBackLines ? run.ports.giveBackLines(totals) : QStringList();
}

// A preview with the progress circle while it loads: none after a failure (told and reported) or
// once the bar is gone.
template <class T>
QCoro::Task<std::optional<T>> loadPreview(RunPtr run, std::function<QCoro::Task<T>()> load, bool loading,
                                          std::function<void(std::exception_ptr)> failed) {
    std::optional<T> preview;
    std::exception_ptr failure;
    // Stays an empty function when no circle was asked for or the port is not set, hence the check
    // before it is called.
    const std::function<void()> loaded = loading && run->ports.showLoading ? run->ports.showLoading() : std::function<void()>();
    try {
        auto previewing = load();
        preview = co_await std::move(previewing);
    } catch (...) {
        // The failure is kept for later so that the circle closes on both outcomes, and before a
        // message about the failure appears.
        failure = std::current_exception();
    }
    if (loaded)
        loaded();
    if (failure) {
        failed(failure);
        co_return std::nullopt;
    }
    // A price that arrives after the bar went away is dropped without a message, and the caller
    // sees the same empty result as after a failure.
    if (!run->mounted())
        co_return std::nullopt;
    co_return preview;
}

QCoro::Task<std::optional<PackageReversalPreview>> reversalPreview(RunPtr run, QString holdKey, std::optional<Money> typed,
                                                                  bool loading) {
    // The load works on its own copies of the source, id and kind. A void passes no typed amount;
    // a refund passes what staff entered, so the price is for that amount.
    const std::shared_ptr<CustomerPackageSource> source = run->ports.source;
    const std::int64_t id = run->id();
    const QString kind = run->args.kind;
    std::function<QCoro::Task<PackageReversalPreview>()> load = [source, id, holdKey, kind, typed] {
        return source->reversalPreview(id, holdKey.toStdString(), kind, typed);
    };
    // A plain pointer is enough because loadPreview holds the run by value until this callback has
    // returned.
    const Run* r = run.get();
    std::function<void(std::exception_ptr)> failed = [r](std::exception_ptr failure) {
        previewFailed(*r, failure, "package.reversalPreview", [r, failure] {
            reportFailed(*r, "preview", "package_reversal_preview_failed", failure, obs::ObsSeverity::warning, kindExtra(*r));
        });
    };
    auto previewing = loadPreview<PackageReversalPreview>(run, std::move(load), loading, std::move(failed));
    co_return co_await std::move(previewing);
}

// ---- the payout path

QCoro::Task<bool> beforePayoutBooking(RunPtr run) {
    // The bar is checked after the wait, not before, because it can close while the freshness
    // check is running. Either answer being false stops the payout before it books.
    const bool fresh = co_await card_transactions::freshCardRefund(run->refund);
    co_return fresh && run->mounted();
}

// The result tells whether a payout was offered, not whether it was booked: a cancelled, pending
// or booked one gives true, and false means the final preview held none.
QCoro::Task<bool> payOut(RunPtr run) {
    // Must stay above the early return: the pending record and the bodies of the card path read
    // args.staffId too, when no payout is offered.
    run->args.staffId = run->ports.staffId ? run->ports.staffId() : std::nullopt;
    if (!run->payout || !run->ports.payout)
        co_return run->payout.has_value();
    const std::shared_ptr<CustomerPackageSource> source = run->ports.source;
    const std::int64_t id = run->id();
    // A copy, so the body built later and the log line below use the amounts and reason as they
    // stood when the payout began.
    const PackageBodyArgs args = run->args;
    const QString kind = args.kind;
    const std::optional<Money> typed = args.refund ? std::optional<Money>(args.refund->refundAmount) : std::nullopt;
    PackagePayoutRequest request;
    request.kind = kind;
    // Can be read without a check because run->payout is filled only in the branch of
    // prepareReversal that has a sale ticket.
    request.ticketId = *run->target.package.ticketId;
    request.packageId = id;
    request.preview = *run->payout;
    // A void may go to the card whatever the amount. A refund may exceed the maximum by one cent
    // at most: with a maximum of 50.00, 50.01 passes (5001 <= 5001) and 50.02 does not.
    request.cardAllowed = kind == u"void" ||
                          (args.refund && args.refund->refundAmount.cents() <= args.refund->maxRefund.cents() + 1);
    request.staffId = args.staffId;
    // The inner coroutine takes its values as parameters, which are copied into its own frame.
    // Captures would live in the lambda object, which is gone once the task is first suspended and
    // this call has returned.
    request.fetchPreview = [source, id, kind, typed](std::string key) {
        return [](std::shared_ptr<CustomerPackageSource> source, std::int64_t id, QString kind, std::optional<Money> typed,
                  std::string key) -> QCoro::Task<std::optional<models::RefundPayoutPreview>> {
            auto previewing = source->reversalPreview(id, std::move(key), kind, typed);
            const PackageReversalPreview preview = co_await std::move(previewing);
            co_return preview.payout;
        }(source, id, kind, typed, std::move(key));
    };
    request.buildBody = [args](const models::Json& payout) { return packageBody(args, std::nullopt, false, payout); };
    // The error and token callbacks hold the run weakly, so a call after the run has ended shows
    // nothing and yields no token.
    std::weak_ptr<Run> weak = run;
    request.onError = [weak, kind](std::exception_ptr failure) {
        const RunPtr r = weak.lock();
        if (!r || !r->mounted())
            return;
        report(*r, "package payout " + kind.toStdString() + " failed (" + obs::errorTypeName(failure) + ")",
               "package_payout_failed", failure, obs::ObsSeverity::warning, kindExtra(*r));
        toastError(*r, errorMessage(*r, failure));
    };
    request.beforeBooking = [run] { return beforePayoutBooking(run); };
    // The token is looked up at the time of the call, because a copy taken here would miss an
    // elevation granted later, during beforeBooking.
    request.elevatedToken = [weak]() -> std::optional<std::string> {
        const RunPtr r = weak.lock();
        return r ? r->refund->token : std::nullopt;
    };
    auto paying = run->ports.payout(std::move(request));
    const std::optional<PackagePayoutOutcome> outcome = co_await std::move(paying);
    // Cancelled, or ended with nothing booked or pending: there is no change to read again.
    if (!outcome || !(outcome->booked || outcome->leftPending))
        co_return true;
    invalidate(*run, "package_reversal_refresh", "package payout refresh failed");
    // A payout left pending has changed what the lists show, so they are refreshed above, but it
    // is not logged as a completed refund or void.
    if (!outcome->booked)
        co_return true;
    const bool toCard = outcome->method == u"credit_card";
    // The prefix "custom:" has 7 characters, so "custom:Voucher" is logged as "Voucher". A method
    // that is neither a card nor a custom tender is logged as cash.
    QString tender = QStringLiteral("cash");
    if (outcome->method.startsWith(QStringLiteral("custom:")))
        tender = outcome->method.mid(7);
    const QString name = run->target.package.name;
    if (kind == u"void")
        logStep(*run, "package_voided", std::nullopt,
                QStringLiteral("Voided package ") + name + QStringLiteral(" for ") + run->holder() +
                    (toCard ? QStringLiteral(" (refunded to card)") : QStringLiteral(" (") + tender + u')'));
    else
        logStep(*run, "package_refunded", args.real,
                QStringLiteral("Refunded package ") + name + QStringLiteral(" for ") + run->holder() + QStringLiteral(" (") +
                    packageReversalDollars(args.real) +
                    (toCard ? QStringLiteral(", refunded to card") : QStringLiteral(", ") + tender) + u')');
    // Only the message depends on the bar; the log line above is written even if it has closed.
    if (!toCard && run->mounted() && run->ports.toastSuccess)
        run->ports.toastSuccess(doneText());
    co_return true;
}

// ---- the questions

// The refund dialog over its opening price, or the void question: none when cancelled, else the
// dialog's real amount (none without a sale ticket to preview).
QCoro::Task<std::optional<std::optional<Money>>> askReversal(RunPtr run, QString holdKey) {
    // Besides returning the amount, this fills args.refund and args.reason, which the final
    // preview and the booking body read later.
    const std::shared_ptr<CustomerPackageSource> source = run->ports.source;
    const std::int64_t id = run->id();
    if (run->args.kind == u"refund") {
        // Asked without an amount, this gives the opening price; the dialog prices each typed
        // amount through the second function below.
        std::function<QCoro::Task<PackageRefundPreviewDto>()> load = [source, id] { return source->refundPreview(id, std::nullopt); };
        const Run* r = run.get();
        std::function<void(std::exception_ptr)> failed = [r](std::exception_ptr failure) {
            previewFailed(*r, failure, "package.refundPreview", [r, failure] {
                report(*r, "PackageAdminActions refundPreview failed (" + obs::errorTypeName(failure) + ")",
                       "package_refund_preview_failed", failure);
            });
        };
        auto previewing = loadPreview<PackageRefundPreviewDto>(run, std::move(load), true, std::move(failed));
        const std::optional<PackageRefundPreviewDto> opening = co_await std::move(previewing);
        if (!opening || !run->ports.refundDialog)
            co_return std::nullopt;
        PackageRefundDialogViewModel::Preview price = [source, id](Money amount) { return source->refundPreview(id, amount); };
        auto asking = run->ports.refundDialog(*opening, std::move(price));
        run->args.refund = co_await std::move(asking);
        if (!run->args.refund || !run->mounted())
            co_return std::nullopt;
        run->args.reason = run->args.refund->reason;
        co_return std::optional<std::optional<Money>>(run->args.refund->refundRealFor);
    }
    std::optional<Money> real;
    QStringList lines;
    // A package without a sale ticket has nothing to price, so its void question shows no amount
    // and no lines.
    if (run->target.package.ticketId) {
        auto previewing = reversalPreview(run, holdKey, std::nullopt, true);
        const std::optional<PackageReversalPreview> preview = co_await std::move(previewing);
        if (!preview)
            co_return std::nullopt;
        real = preview->realAmount;
        // The lines tell staff what to hand back themselves, so they are left out when the primary
        // offers to pay the money out.
        if (!models::RefundPayoutPreview::offered(preview->payout))
            lines = giveBackLinesOf(*run, preview->customTotals);
    }
    if (!run->ports.voidDialog)
        co_return std::nullopt;
    auto asking = run->ports.voidDialog(real, lines);
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer || !run->mounted())
        co_return std::nullopt;
    // An empty answer still confirms the void, just without a reason; only a missing answer
    // cancels it.
    if (!answer->isEmpty())
        run->args.reason = *answer;
    // When there is no ticket the inner value is empty but the outer one is set. That difference
    // matters: the caller takes an empty outer value as cancelled.
    co_return std::optional<std::optional<Money>>(real);
}

// The dialog, then the final preview: what goes back now, and to which card.
QCoro::Task<std::optional<card_transactions::CardRefundPlan>> prepareReversal(RunPtr run, QString holdKey) {
    auto asking = askReversal(run, holdKey);
    const std::optional<std::optional<Money>> asked = co_await std::move(asking);
    if (!asked)
        co_return std::nullopt;
    const std::optional<Money> dialogReal = *asked;
    card_transactions::CardRefundPlan plan;
    plan.ticketId = run->target.package.ticketId;
    // Without a sale ticket there is no second preview, so this amount stands, or zero when the
    // dialog gave none.
    run->args.real = dialogReal.value_or(Money::zero());
    QStringList lines;
    if (plan.ticketId) {
        const std::optional<Money> typed = run->args.refund ? std::optional<Money>(run->args.refund->refundAmount) : std::nullopt;
        // Priced again after the dialog because the amount may have moved while staff were
        // deciding. No progress circle is shown this time.
        auto previewing = reversalPreview(run, holdKey, typed, false);
        const std::optional<PackageReversalPreview> preview = co_await std::move(previewing);
        if (!preview)
            co_return std::nullopt;
        run->args.real = preview->realAmount;
        // Kept in two places: the plan tells the shared run, while run->card is what the card step
        // charges back and the by-hand question quotes.
        run->card = plan.card = preview->creditCardAmount;
        plan.reversible = preview->terminalReversible;
        // Staff agreed to the dialog's amount, so another one ends the flow here with no plan
        // returned. If the dialog said 40.00 and the preview now says 38.50, 4000 and 3850 differ
        // and staff must start again. Without a dialog amount there is nothing to compare.
        if (dialogReal && dialogReal->cents() != run->args.real.cents()) {
            report(*run, "package reversal amount changed since the dialog", "package_reversal_amount_changed", nullptr,
                   obs::ObsSeverity::warning, kindExtra(*run));
            toastError(*run, amountChangedText());
            co_return std::nullopt;
        }
        run->payout = models::RefundPayoutPreview::offered(preview->payout);
        if (!run->payout)
            lines = giveBackLinesOf(*run, preview->customTotals);
    }
    // Only a refund asks here. A void has already shown its lines in its own question, whereas a
    // refund's lines are known only once the typed amount has been priced.
    if (run->args.kind == u"refund" && !lines.isEmpty() && run->ports.confirm) {
        auto confirming = run->ports.confirm(refundTitleText(), lines.join(u' '), refundLabelText(), QStringLiteral("undo"));
        const bool confirmed = co_await std::move(confirming);
        if (!confirmed)
            co_return std::nullopt;
    }
    co_return plan;
}

// Only a refund by hand needs this question; otherwise the answer is yes at once, as it is when no
// confirm port is set.
QCoro::Task<bool> confirmReversal(RunPtr run, bool byHand) {
    if (!byHand || !run->ports.confirm)
        co_return true;
    auto confirming = run->ports.confirm(card_transactions::cardRefundByHandTitle(), byHandText(run->card),
                                         card_transactions::cardRefundByHandLabel(), QStringLiteral("undo"));
    const bool confirmed = co_await std::move(confirming);
    co_return confirmed;
}

} // namespace

card_transactions::CardRefundSteps reversalSteps(const RunPtr& run) {
    card_transactions::CardRefundSteps steps;
    steps.newKey = run->ports.newKey;
    steps.prepare = [run](QString holdKey) { return prepareReversal(run, std::move(holdKey)); };
    steps.hasTerminal = run->ports.hasTerminal;
    steps.saleForTicket = run->ports.saleForTicket;
    steps.saleAlways = true;
    steps.freshFirst = true;
    // Both arguments are ignored because payOut takes what it needs from the run.
    steps.payout = [run](QString, bool) { return payOut(run); };
    steps.confirm = [run](bool byHand) { return confirmReversal(run, byHand); };
    // Needs a package with a sale ticket, since the ticket id is read without a check.
    steps.drive = [run](QString holdKey, std::optional<PackageCardSale> sale) {
        return run->ports.driveCard(run->card, std::move(holdKey), run->args.kind, *run->target.package.ticketId,
                                    std::move(sale));
    };
    // Key and body must match what the booking step sends for the same card reversal, so that
    // booking the record later repeats that one reversal and does not start a second. By hand is
    // fixed to false because a record stands for money returned on the terminal.
    steps.record = [run](QString holdKey, const OJson& cardReversal) {
        PendingCardRefund r;
        r.operation = run->args.kind.toStdString();
        r.idempotencyKey = holdKey.toStdString();
        r.ticketId = run->target.package.ticketId;
        r.body = packageBody(run->args, cardReversal, false, std::nullopt);
        r.staffId = run->args.staffId;
        return r;
    };
    // The payout part stays empty here: a payout builds its own body through buildBody in payOut.
    steps.booking = [run](QString holdKey, std::optional<OJson> cardReversal, bool byHand) {
        return bookingOf(run, run->args.kind, packageBody(run->args, cardReversal, byHand, std::nullopt),
                         holdKey.toStdString());
    };
    return steps;
}

} // namespace glimmerpad::customers::package_reversal
