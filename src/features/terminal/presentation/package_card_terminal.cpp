/*
 * Builds the port through which the customer package flow reaches the card terminal to void or
 * refund a package. Each call on the port either answers directly or starts a coroutine that
 * translates between the package flow's types and the terminal's, then hands the work to the
 * reversal driver or the payout driver. A card reversal goes through driveCard and leaves its
 * marker kept, so clearKeptMarker has to follow once the caller's record is saved. A payout runs
 * an optional check first, then passes on the flow's elevated token before anything is booked. The
 * port's callbacks share one set of services.
 */
#include "features/terminal/presentation/package_card_terminal.h"

#include "core/terminal/terminal_config.h"
#include "features/terminal/presentation/card_reversal_driver.h"
#include "features/terminal/presentation/refund_payout.h"
#include "features/terminal/presentation/refund_payout_driver.h"
#include "features/terminal/presentation/refund_payout_ports.h"
#include "features/terminal/presentation/refund_payout_step.h"
#include "features/terminal/presentation/terminal_services.h"
#include "shared/l10n/app_localizations.h"

#include <utility>

namespace glimmerpad::terminal {

namespace {

using customers::PackageCardDrive;
using customers::PackageCardSale;
using customers::PackagePayoutOutcome;
using customers::PackagePayoutRequest;

// The payout driver's form of the primary's payout block.
glimmerpad::RefundPayoutPreview packagePayoutBlock(const models::RefundPayoutPreview& preview) {
    // The two preview structs share a name but are separate types, so the copy goes field by
    // field. A field added to both has to be copied here too, or the payout driver sees only its
    // default.
    glimmerpad::RefundPayoutPreview out;
    out.moneyTotal = preview.moneyTotal;
    for (const QString& m : preview.methods)
        out.methods << m;
    out.cardAvailable = preview.cardAvailable;
    for (const QString& m : preview.customMethods)
        out.customMethods << m;
    return out;
}

// A fetch that yields no preview stays nullopt instead of turning into an empty block, so the
// payout driver can tell a missing answer from a total of zero.
QCoro::Task<std::optional<glimmerpad::RefundPayoutPreview>> packagePayoutPreview(
    std::function<QCoro::Task<std::optional<models::RefundPayoutPreview>>(std::string key)> fetch, std::string key) {
    auto fetching = fetch(std::move(key));
    const std::optional<models::RefundPayoutPreview> preview = co_await std::move(fetching);
    if (!preview)
        co_return std::nullopt;
    co_return packagePayoutBlock(*preview);
}

// The flow's check before the payout books; once it passed, the flow's own elevated token goes to
// the holder the payout's booking takes its token from.
QCoro::Task<bool> packagePayoutBeforeBooking(std::function<QCoro::Task<bool>()> before,
                                             std::function<std::optional<std::string>()> token,
                                             std::shared_ptr<RefundPayoutDriver> driver) {
    // Without a check the booking may go ahead; a check that answers false stops it here, before
    // any token is handed over.
    if (before) {
        auto checking = before();
        const bool ok = co_await std::move(checking);
        if (!ok)
            co_return false;
    }
    // Read only after the check has passed, since the token may not be held until then. With no
    // token, or no staff holder, nothing is restored and the answer is still true.
    const std::optional<std::string> held = token ? token() : std::nullopt;
    if (held && driver->services().staff)
        driver->services().staff->restoreToken(*held);
    co_return true;
}

// Runs the payout choice and its booking for a package. Holding terms and request by value keeps
// them in the coroutine frame while it is suspended.
QCoro::Task<std::optional<PackagePayoutOutcome>> packagePayout(std::shared_ptr<const TerminalServices> terms,
                                                               PackagePayoutRequest request) {
    // Only the exact text "void" selects a void; any other kind is handled as a refund.
    const bool isVoid = request.kind == u"void";
    RefundPayoutOp op;
    op.op = isVoid ? "package_void" : "package_refund";
    op.ticketId = request.ticketId;
    op.targetId = request.packageId;
    op.amount = request.preview.moneyTotal;
    op.staffId = request.staffId;
    const auto fetch = request.fetchPreview;
    // The callback owns a copy of the fetch function, so the driver can call it again with another
    // key without reaching into request.
    op.fetchPreview = [fetch](std::string key) { return packagePayoutPreview(fetch, std::move(key)); };
    op.buildBody = request.buildBody;
    op.onError = request.onError;
    const QString title = isVoid ? tr3("Void", "作廢", "作废") : tr3("Refund Package", "退款套卡", "退款套卡");
    const QString confirmLabel = isVoid ? tr3("Void", "作廢", "作废") : tr3("Refund", "退款", "退款");
    const glimmerpad::RefundPayoutPreview block = packagePayoutBlock(request.preview);
    const auto before = request.beforeBooking;
    const auto token = request.elevatedToken;
    const std::shared_ptr<RefundPayoutDriver> driver = terms->payouts;
    // A plain lambda that starts a coroutine instead of being one: the coroutine receives copies
    // of the captures and does not depend on the lambda staying alive.
    std::function<QCoro::Task<bool>()> check = [before, token, driver] {
        return packagePayoutBeforeBooking(before, token, driver);
    };
    auto paying = askAndDriveRefundPayout(terms->payouts, terms->host, std::move(check), confirmLabel, isVoid,
                                          std::move(op), block, title, request.cardAllowed);
    const std::optional<RefundPayoutStepResult> result = co_await std::move(paying);
    // No step result is passed on as no outcome, which differs from an outcome whose booked and
    // leftPending are both false.
    if (!result)
        co_return std::nullopt;
    PackagePayoutOutcome outcome;
    // At most one of the two flags is true, as both test the same end value. The caller must
    // handle neither being set as a third case.
    outcome.booked = result->end == RefundPayoutEnd::booked;
    outcome.leftPending = result->end == RefundPayoutEnd::leftPending;
    outcome.method = result->method.method;
    co_return outcome;
}

// Runs the card step before the package flow records its void or refund. The caller should go by
// proceed, and send cardReversal with its record when there is one.
QCoro::Task<PackageCardDrive> packageCardStep(std::shared_ptr<const TerminalServices> terms, Money amount, QString holdKey,
                                              QString kind, std::int64_t ticketId, std::optional<PackageCardSale> sale,
                                              std::function<void(const QString&)> errorToast) {
    const bool isVoid = kind == u"void";
    std::optional<CardSaleRef> ref;
    // An absent sale stays absent; a CardSaleRef with an empty order number would look like a real
    // sale to the driver.
    if (sale) {
        CardSaleRef r;
        r.merchantOrderNo = sale->merchantOrderNo;
        r.transNo = sale->transNo;
        r.terminalIp = sale->terminalIp;
        r.settled = sale->settled;
        ref = r;
    }
    const QString purpose = isVoid ? QStringLiteral("package_void") : QStringLiteral("package_refund");
    const ReversalType type = isVoid ? ReversalType::voidTxn : ReversalType::refund;
    // The final true is keepMarkerOnApproval: an approved reversal's marker outlives this step, so
    // an approval is not forgotten if saving the record fails. The nullopt before it means no
    // voucher is involved.
    auto driving = terms->reversals->driveCardReversal(terms->host, std::move(errorToast), amount, std::move(holdKey), purpose,
                                                       ticketId, type, std::move(ref), std::nullopt, true);
    const CardReversalDrive drive = co_await std::move(driving);
    PackageCardDrive out;
    out.cardReversal = drive.cardReversal;
    out.keptMarker = drive.keptMarker;
    // Of the notices, only noTerminalOrSale gets its own flag. An aborted notice is not forwarded,
    // which leaves proceed to tell the caller whether to go on.
    out.noTerminalOrSale = drive.notice == CardReversalNotice::noTerminalOrSale;
    out.proceed = drive.proceed;
    co_return out;
}

QCoro::Task<> finishPackagePayout(std::shared_ptr<const TerminalServices> terms, std::int64_t ticketId) {
    auto finishing = terms->payouts->finishPendingRefundPayout(terms->host, ticketId);
    co_await std::move(finishing);
}

} // namespace

// The callbacks capture terms by shared pointer, so the services live at least as long as the port
// or a copy of it.
customers::PackageCardTerminalPort packageCardTerminalPort(std::shared_ptr<const TerminalServices> terms) {
    customers::PackageCardTerminalPort port;
    // Looked up at each call, so a terminal configured or removed after the port was made is
    // noticed. A null selector counts as no terminal.
    port.hasTerminal = [terms] { return terms->selector && terms->selector->paymentTerminal() != nullptr; };
    port.driveCard = [terms](Money amount, QString holdKey, QString kind, std::int64_t ticketId,
                             std::optional<PackageCardSale> sale, std::function<void(const QString&)> errorToast) {
        return packageCardStep(terms, amount, std::move(holdKey), std::move(kind), ticketId, std::move(sale),
                               std::move(errorToast));
    };
    port.clearKeptMarker = [terms](const std::string& mon) { terms->reversals->clearKeptMarker(mon); };
    // Passes on the totals in their order, amount first as customGiveBackLines expects; that
    // function drops the methods that are not custom.
    port.giveBackLines = [](const std::vector<models::CustomTotal>& totals) {
        std::vector<std::pair<Money, QString>> pairs;
        for (const models::CustomTotal& t : totals)
            pairs.emplace_back(t.amount, t.method);
        return customGiveBackLines(pairs);
    };
    port.payout = [terms](PackagePayoutRequest request) { return packagePayout(terms, std::move(request)); };
    port.finishPayout = [terms](std::int64_t ticketId) { return finishPackagePayout(terms, ticketId); };
    return port;
}

} // namespace glimmerpad::terminal
