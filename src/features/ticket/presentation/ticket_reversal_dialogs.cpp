/*
 * Runs the dialogs that void, refund, exchange, re-split tips on, merge or split a ticket, picked
 * by flow name in the function at the end. Each flow fetches the ticket afresh, wires ports from
 * the screen's services to a flow object or view model, awaits the dialog and answers whether the
 * ticket changed. Void gathers its own grants, as its rights can depend on the deposit decision;
 * the others run inside a wrapper that obtains one permission and ends its grant. Refund, exchange
 * and void share an open flag that tells their ports whether the panel still shows the ticket.
 */
#include "features/ticket/presentation/ticket_reversal_dialogs.h"

#include "core/network/http/api_error.h"
#include "features/settings/data/void_reason_types.h"
#include "core/observability/obs_event.h"
#include "core/utils/ticket_status.h"
#include "features/booking/presentation/deposit_refund.h"
#include "features/cart/data/front_desk_repository.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "features/staff/data/staff_dto.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/terminal/data/terminal_primary_repository.h"
#include "features/terminal/presentation/api_card_reversal_holds.h"
#include "features/ticket/data/guest_name_repository.h"
#include "features/ticket/data/tip_allocation_repository.h"
#include "features/ticket/presentation/exchange_dialog_view_model.h"
#include "features/ticket/presentation/exchange_flow.h"
#include "features/ticket/presentation/merge_dialog_view_model.h"
#include "features/ticket/presentation/refund_dialog_view_model.h"
#include "features/ticket/presentation/refund_flow.h"
#include "features/ticket/presentation/refund_rules.h"
#include "features/ticket/presentation/split_dialog_view_model.h"
#include "features/ticket/presentation/tip_resplit_view_model.h"
#include "features/ticket/presentation/void_dialog_view_model.h"
#include "features/ticket/presentation/void_flow.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QPointer>

#include <set>
#include <vector>
#include <QUrl>

namespace glimmerpad::ticket {

namespace {

QUrl ownDialog(const char* file) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/ticket/presentation/") + QString::fromLatin1(file));
}

// The map carries a bare pointer, so ownership stays with the caller. The view model must outlive
// the dialog, which is why callers wait for showAt to finish before they call deleteLater.
QVariantMap withVm(QObject* vm) {
    QVariantMap m;
    m.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    return m;
}

QVariantMap doneMessage(const QString& text) {
    QVariantMap button;
    button.insert(QStringLiteral("key"), QStringLiteral("reversalMessageDone"));
    button.insert(QStringLiteral("label"), tr3(QStringLiteral("Done"), QStringLiteral("完成"), QStringLiteral("完成")));
    button.insert(QStringLiteral("value"), true);
    button.insert(QStringLiteral("filled"), true);
    QVariantMap m;
    m.insert(QStringLiteral("title"), QString());
    m.insert(QStringLiteral("message"), text);
    m.insert(QStringLiteral("buttons"), QVariantList{button});
    m.insert(QStringLiteral("dismissible"), false);
    return m;
}

// The QPointer turns null when the toast object is destroyed, so a flow that outlives the screen
// drops its message instead of using a dead object. A kind other than success or warning is shown
// as an error.
void toastOn(const QPointer<AppToast>& toast, const QString& kind, const QString& text) {
    if (!toast)
        return;
    if (kind == QLatin1String("success"))
        toast->success(text);
    else if (kind == QLatin1String("warning"))
        toast->warning(text);
    else
        toast->error(text);
}

QString notAvailableYet() {
    return tr3(QStringLiteral("This isn't available on this device yet."), QStringLiteral("此裝置尚未提供這項功能。"),
               QStringLiteral("此设备尚未提供这项功能。"));
}

// The failure and question ports every dialog's flow is given, built once here.
std::function<void(QString, QString)> toastsOn(const QPointer<AppToast>& toast) {
    return [toast](QString kind, QString text) { toastOn(toast, kind, text); };
}

std::function<void(obs::ObsEventDraft)> filesWith(const ScreenServices& services) {
    // The services are copied into the closure, so reports can still be filed after the opening
    // function's own deps have gone.
    return [services](obs::ObsEventDraft draft) { services.file(std::move(draft)); };
}

// A preview that failed without a refusal text, filed as a warning under the flow's reason.
std::function<void(std::exception_ptr)> filesPreviewFailure(const ScreenServices& services, std::int64_t ticketId,
                                                            std::string message, std::string reason) {
    return [services, ticketId, message, reason](std::exception_ptr error) {
        obs::ObsEventDraft draft;
        draft.severity = obs::ObsSeverity::warning;
        draft.message = message;
        draft.context = nlohmann::ordered_json{{"reason", reason}, {"ticketId", ticketId}};
        draft.error = error;
        services.file(std::move(draft));
    };
}

std::function<QCoro::Task<bool>(QString)> asksRetryOn(KitDialogs* dialogs) {
    return [dialogs](QString message) {
        // The inner lambda captures nothing and takes its values as parameters, because parameters
        // are copied into the coroutine frame while captures stay in the closure object. With
        // captures, a closure destroyed during the await would leave the resumed coroutine reading
        // freed memory. The decay_t strips const and references, so the frame owns real copies.
        // The nested lambdas further down have this shape for the same reason.
        return [](std::decay_t<decltype(dialogs)> dialogs, QString message) -> QCoro::Task<bool> {
            // Without a dialog host the question cannot be asked, and the answer is no, so the
            // flow does not retry by itself.
            if (!dialogs)
                co_return false;
            co_return co_await dialogs->askRetryRecording(std::move(message));
        }(dialogs, std::move(message));
    };
}

// The held elevation token first, else the token of the grant the flow runs in.
std::function<std::optional<std::string>()> takesToken(const TicketReversalDeps& deps, std::optional<std::string> grantToken) {
    // Evaluated at each call, not once when the flow is built, so a token held at that moment wins
    // over the one from the grant. The answer is empty when there is neither, as for a role that
    // holds the permission itself.
    return [takeToken = deps.takeToken, grantToken]() -> std::optional<std::string> {
        if (takeToken)
            if (auto t = takeToken())
                return t;
        return grantToken;
    };
}

// The card step of a flow over this device's terminal and the root overlay.
CardStepPorts cardStepPorts(const TicketReversalDeps& deps, std::shared_ptr<TicketRepository> repo,
                            std::shared_ptr<bool> open, std::int64_t ticketId) {
    KitDialogs* dialogs = deps.services.dialogs;
    const QPointer<AppToast> toast = deps.services.toast;
    auto terminal = deps.terminal;
    CardStepPorts card;
    card.repo = std::move(repo);
    // Reads the flag shared with the opening function. The flow sees the change as soon as that
    // function sets it to false, without a further signal.
    card.showing = [open] { return *open; };
    // Asked at call time, so a payment terminal that is chosen or dropped while the dialog is open
    // is taken into account.
    card.terminalConfigured = [terminal] {
        return terminal && terminal->selector && terminal->selector->paymentTerminal() != nullptr;
    };
    // The ticket id is bound here, so the card step supplies just the amount, hold key, purpose
    // and reversal type. The terminal pointer is captured too, which keeps those services alive
    // for as long as the port exists.
    card.runTerminal = [terminal, toast, ticketId](Money amount, QString holdKey, QString purpose, terminal::ReversalType type) {
        return terminal->reversals->driveCardReversal(
            terminal->host, [toast](const QString& text) { toastOn(toast, QStringLiteral("error"), text); }, amount,
            std::move(holdKey), std::move(purpose), ticketId, type);
    };
    // Finishes when the message has been closed, so a flow that awaits it does not go on behind an
    // unread message. Without a dialog host it finishes at once.
    card.acknowledge = [dialogs](QString message) {
        return [](std::decay_t<decltype(dialogs)> dialogs, QString message) -> QCoro::Task<> {
            if (dialogs)
                co_await dialogs->showAt(
                    QUrl(QStringLiteral("qrc:/Glimmerpad/features/terminal/presentation/PayoutMessageDialog.qml")),
                    doneMessage(message));
        }(dialogs, std::move(message));
    };
    card.errorToast = [toast](QString text) { toastOn(toast, QStringLiteral("error"), text); };
    return card;
}

// What the refund and the void flows are given alike, over the panel's `open`.
void fillFlowPorts(ReversalFlowPorts& ports, const TicketReversalDeps& deps, std::shared_ptr<TicketRepository> repo,
                   std::shared_ptr<bool> open, std::int64_t ticketId) {
    // The repository and the flag are shared pointers, so moving them here hands over this
    // function's copies while the caller's stay valid.
    ports.card = cardStepPorts(deps, std::move(repo), std::move(open), ticketId);
    ports.actor = deps.actor;
    // A function instead of a ready key: the flow gets a fresh uuid whenever it asks for one, and
    // must itself hold on to a key it wants to use again.
    ports.newKey = [] { return QString::fromStdString(obs::newUuid()); };
    ports.askRetry = asksRetryOn(deps.services.dialogs);
    ports.toast = toastsOn(deps.services.toast);
    ports.report = filesWith(deps.services);
    ports.operation = deps.operation;
}

// What the refund and the exchange dialogs are given alike: the payout's card state on this
// device's terminal, the toasts and filings, and the filing of a preview that failed without a
// refusal under `reason`.
void fillPreviewPorts(ReversalPreviewPorts& in, const TicketReversalDeps& deps, const models::TicketWithDetails& ticket,
                      std::int64_t ticketId, std::string failedMessage, std::string reason) {
    const ScreenServices& services = deps.services;
    in.ticket = ticket;
    // The port stays empty when this device has no payout service. The captured pointer keeps the
    // terminal services alive while the dialog's view model holds the port.
    if (auto terminal = deps.terminal; terminal && terminal->payouts)
        in.cardState = [terminal, ticketId](const RefundPayoutPreview& preview) {
            return terminal->payouts->payoutCardStateOf(ticketId, preview);
        };
    in.toast = toastsOn(services.toast);
    // A failed preview is filed here but raises no toast from this port. The exchange flow has a
    // second port of the same name, set up separately, which does both.
    in.moneyFailure = filesPreviewFailure(services, ticketId, std::move(failedMessage), std::move(reason));
    in.report = filesWith(services);
    in.timers = services.timers;
    in.services = services;
}

// Shows the refund or the exchange dialog until it closes, then records its answer: true when the
// ticket changed (recorded, or paid out from the dialog). The panel counts as showing the ticket
// until then.
template <class DialogVm, class Flow>
QCoro::Task<bool> answerThenRecord(KitDialogs* dialogs, QUrl page, DialogVm* vm, std::shared_ptr<Flow> flow,
                                   std::shared_ptr<bool> open) {
    // Suspends until the dialog closes. The answer is then copied out before deleteLater, since
    // the view model is gone once the event loop has run the deletion.
    if (dialogs)
        co_await dialogs->showAt(page, withVm(vm));
    const auto result = vm->result();
    vm->deleteLater();
    // Closing without an answer does not prove that nothing happened: a payout can be made from
    // inside the dialog. The flow is therefore asked whether money went out, and a true answer
    // tells the caller that the ticket changed.
    if (!result) {
        *open = false;
        co_return flow->paidOut();
    }
    // The flag is still true during the recording, so the flow's showing port counts the ticket as
    // on screen for retry questions and card steps. It is cleared after the record has returned,
    // not when the dialog closes.
    const bool recorded = co_await flow->record(*result);
    *open = false;
    co_return recorded;
}

// Runs the action under the permission: at once when the role holds it, otherwise after the shared
// privilege dialog granted it; the grant ends with the action. False when it was refused.
QCoro::Task<bool> underPrivilege(const TicketReversalDeps& deps, Permission permission,
                                 std::function<QCoro::Task<bool>(std::optional<std::string> grantToken)> action) {
    // An unset can function counts as holding the permission. In both cases the action gets no
    // grant token.
    if (!deps.can || deps.can(permission))
        co_return co_await action(std::nullopt);
    // The role lacks the permission and there is no way to ask for it, so the action is refused
    // without a dialog.
    if (!deps.elevate)
        co_return false;
    const std::optional<staff::PrivilegeGrant> grant = co_await deps.elevate(permission);
    if (!grant)
        co_return false;
    // The outcome is kept in these two variables so that success and failure both pass through
    // grant->end() below. A rethrow straight from the handler would leave the grant open after a
    // failed action.
    bool done = false;
    std::exception_ptr failure;
    try {
        done = co_await action(grant->token());
    } catch (...) {
        failure = std::current_exception();
    }
    // Ended before the rethrow and before the result is returned, so the caller does not go on
    // with the privilege still in force.
    grant->end();
    if (failure)
        std::rethrow_exception(failure);
    co_return done;
}

QCoro::Task<bool> openRefund(TicketReversalDeps deps, std::int64_t ticketId) {
    // The lambda owns a copy of the services, so the repository can ask for a client after deps
    // has been moved or destroyed. It is a shared pointer because the flow's ports and the
    // dialog's preview use the same repository.
    auto repo = std::make_shared<TicketRepository>([s = deps.services] { return s.requireClient(); });
    const models::TicketWithDetails ticket = co_await repo->fetchTicket(ticketId);
    // Tested on the ticket just fetched, since the one on the panel may be out of date. A ticket
    // that cannot be refunded ends here, before a permission is asked for.
    if (!refundActionOpen(ticket))
        co_return false;
    // Logged before the permission is asked, so a tap that is then refused still appears in the
    // operation log.
    if (deps.operation)
        deps.operation("tap_refund", QString(), std::nullopt);
    // Named first: GCC destroys a lambda converted in a co_await expression twice.
    std::function<QCoro::Task<bool>(std::optional<std::string>)> action =
        [deps, repo, ticket, ticketId](std::optional<std::string> grantToken) {
            return [](std::decay_t<decltype(deps)> deps, std::decay_t<decltype(repo)> repo,
                      std::decay_t<decltype(ticket)> ticket, std::decay_t<decltype(ticketId)> ticketId,
                      std::optional<std::string> grantToken) -> QCoro::Task<bool> {
                KitDialogs* dialogs = deps.services.dialogs;
                // Created inside the action, so the flag starts as true once the permission is
                // settled and covers the dialog and the recording.
                auto open = std::make_shared<bool>(true);
                auto terminal = deps.terminal;

                RefundFlowPorts ports;
                fillFlowPorts(ports, deps, repo, open, ticketId);
                ports.takeToken = takesToken(deps, grantToken);
                // A payout needs both the payout service and a host to show its steps on. If
                // either is missing the port stays empty, and the flow is built without a way to
                // drive a payout.
                if (terminal && terminal->payouts && terminal->host) {
                    ports.payout = [terminal](RefundPayoutMethod method, terminal::RefundPayoutOp op) {
                        return terminal->payouts->driveRefundPayout(terminal->host, std::move(method), std::move(op));
                    };
                }
                // The flow takes over the ports and is shared from here on: the dialog's payout
                // port below holds one reference and answerThenRecord the other.
                auto flow = std::make_shared<RefundFlow>(ticket, std::move(ports));

                RefundDialogInputs in;
                fillPreviewPorts(in, deps, ticket, ticketId, "ticket.refundPreview failed",
                                 "refund_allocation_preview_failed");
                in.preview = [repo](RefundPreviewRequest r) { return repo->previewReversal(std::move(r)); };
                // A payout in the dialog and the recording after it go through the same flow
                // object. That is how answerThenRecord can learn from paidOut() about money that
                // left before the dialog closed.
                in.payout = [flow](RefundResult result, RefundPayoutMethod method, Money amount) {
                    return flow->payout(std::move(result), std::move(method), amount);
                };
                // Created without a parent; answerThenRecord releases it with deleteLater once the
                // dialog has closed.
                auto* vm = new RefundDialogViewModel(std::move(in));
                co_return co_await answerThenRecord(dialogs, ownDialog("RefundDialog.qml"), vm, flow, open);
            }(deps, repo, ticket, ticketId, std::move(grantToken));
        };
    co_return co_await underPrivilege(deps, Permission::refundOrder, std::move(action));
}

// The payment confirmation of money keyed by hand: the amount large, what to do, Cancel or Confirm.
QCoro::Task<bool> confirmKeyedByHand(KitDialogs* dialogs, QString amountText, QString prompt, QString subLine) {
    // Nobody can confirm without a dialog host, so the payment counts as not confirmed.
    if (!dialogs)
        co_return false;
    QVariantMap cancel;
    cancel.insert(QStringLiteral("key"), QStringLiteral("keyedByHandCancel"));
    cancel.insert(QStringLiteral("label"), tr3(QStringLiteral("Cancel"), QStringLiteral("取消"), QStringLiteral("取消")));
    cancel.insert(QStringLiteral("value"), false);
    QVariantMap confirm;
    confirm.insert(QStringLiteral("key"), QStringLiteral("keyedByHandConfirm"));
    confirm.insert(QStringLiteral("label"),
                   tr3(QStringLiteral("Confirm Payment"), QStringLiteral("確認付款"), QStringLiteral("确认付款")));
    confirm.insert(QStringLiteral("value"), true);
    confirm.insert(QStringLiteral("filled"), true);
    // An empty prompt gets a default that names the amount: with amountText $12.50 the English
    // text is "Charge $12.50 to card". A subLine, when given, follows the prompt after a blank
    // line.
    if (prompt.isEmpty())
        prompt = tr3(QStringLiteral("Charge ") + amountText + QStringLiteral(" to card"),
                     QStringLiteral("從卡片收取 ") + amountText, QStringLiteral("从卡片收取 ") + amountText);
    QVariantMap m;
    m.insert(QStringLiteral("title"), amountText);
    m.insert(QStringLiteral("message"), subLine.isEmpty() ? prompt : prompt + QStringLiteral("\n\n") + subLine);
    m.insert(QStringLiteral("buttons"), QVariantList{cancel, confirm});
    m.insert(QStringLiteral("dismissible"), false);
    const QVariant answer = co_await dialogs->showAt(
        QUrl(QStringLiteral("qrc:/Glimmerpad/features/terminal/presentation/PayoutMessageDialog.qml")), m);
    // An invalid QVariant converts to false, so a dialog that ends without a button's value counts
    // as Cancel. Just the Confirm button carries true.
    co_return answer.toBool();
}

QCoro::Task<bool> openExchange(TicketReversalDeps deps, std::int64_t ticketId) {
    auto repo = std::make_shared<TicketRepository>([s = deps.services] { return s.requireClient(); });
    const models::TicketWithDetails ticket = co_await repo->fetchTicket(ticketId);
    // An exchange needs a paid ticket with at least one product line and no vouchers. A paid
    // ticket with services alone, or one with a product and a voucher, ends here without a
    // permission question.
    if (!ticket.isPaid() || ticket.products.empty() || !ticket.vouchers.empty())
        co_return false;
    if (deps.operation)
        deps.operation("tap_exchange", QString(), std::nullopt);
    // Named first: GCC destroys a lambda converted in a co_await expression twice.
    std::function<QCoro::Task<bool>(std::optional<std::string>)> action = [deps, repo, ticket, ticketId](
                                                                              std::optional<std::string> grantToken) {
        return [](std::decay_t<decltype(deps)> deps, std::decay_t<decltype(repo)> repo,
                  std::decay_t<decltype(ticket)> ticket, std::decay_t<decltype(ticketId)> ticketId,
                  std::optional<std::string> grantToken) -> QCoro::Task<bool> {
            KitDialogs* dialogs = deps.services.dialogs;
            const QPointer<AppToast> toast = deps.services.toast;
            const ScreenServices services = deps.services;
            auto open = std::make_shared<bool>(true);
            auto terminal = deps.terminal;
            // A function that fetches the client when it is called. The ports that build their own
            // repositories capture it, and with it a copy of the services.
            const auto clientOf = [services] { return services.requireClient(); };

            ExchangeFlowPorts ports;
            ports.repo = repo;
            ports.showing = [open] { return *open; };
            ports.actor = deps.actor;
            ports.newKey = [] { return QString::fromStdString(obs::newUuid()); };
            ports.askRetry = asksRetryOn(dialogs);
            ports.toast = toastsOn(toast);
            ports.report = filesWith(services);
            // Files the failure and also tells the user. The operation name doubles as the filed
            // reason and selects the text: ticket.exchangePreview gets the fixed sentence about
            // the main device, while other operations get a text made from the exception.
            ports.moneyFailure = [services, ticketId](std::exception_ptr error, std::string operation) {
                obs::ObsEventDraft draft;
                draft.severity = obs::ObsSeverity::warning;
                draft.message = operation + " failed";
                draft.context = nlohmann::ordered_json{{"reason", operation}, {"ticketId", ticketId}};
                draft.error = error;
                services.file(std::move(draft));
                const bool preview = operation == "ticket.exchangePreview";
                toastOn(services.toast, QStringLiteral("error"),
                        preview ? tr3(QStringLiteral("Could not check the exchange amount with the main device."),
                                      QStringLiteral("無法向主機確認交換金額。"),
                                      QStringLiteral("无法向主机确认交换金额。"))
                                : ticketEditErrorMessage(error));
            };
            ports.takeToken = takesToken(deps, grantToken);
            ports.operation = deps.operation;
            ports.terminalConfigured = [terminal] {
                return terminal && terminal->selector && terminal->selector->paymentTerminal() != nullptr;
            };
            // An empty string means that no transport is known, either because there is no payout
            // service or because it has no name function.
            ports.transportName = [terminal]() -> std::string {
                if (terminal && terminal->payouts && terminal->payouts->services().transportName)
                    return terminal->payouts->services().transportName();
                return {};
            };
            // Set only when the terminal can run a sale and has a host to show it on; otherwise
            // the port stays empty. The ticket id is bound here, so the flow passes the amount
            // alone.
            if (terminal && terminal->operations && terminal->host)
                ports.runSale = [terminal, ticketId](Money amount) {
                    return terminal->operations->runTerminalSale(terminal->host, amount, ticketId);
                };
            ports.confirmByHand = [dialogs](QString amountText, QString prompt, QString subLine) {
                return confirmKeyedByHand(dialogs, std::move(amountText), std::move(prompt), std::move(subLine));
            };
            // Looks the card sale up in the transaction journal by ticket and merchant order
            // number. The journal repository is a local of the inner coroutine, so it lives in the
            // frame until the lookup has finished.
            ports.saleForTicket = [clientOf, ticketId](QString merchantOrderNo) {
                return [](std::decay_t<decltype(clientOf)> clientOf, std::decay_t<decltype(ticketId)> ticketId,
                          QString merchantOrderNo) -> QCoro::Task<std::optional<terminal::CardSaleRef>> {
                    card_transactions::CardTransactionRepository journal(clientOf);
                    const auto found = co_await journal.saleForTicket(ticketId, merchantOrderNo, std::chrono::seconds(5));
                    // The order number is compared again on what came back. If the flow asks for
                    // A1 and the journal returns a sale numbered A2, the answer is empty, so a
                    // later step is not tied to a different charge.
                    if (!found || found->merchantOrderNo != merchantOrderNo)
                        co_return std::nullopt;
                    co_return terminal::cardSaleRefOf(*found);
                }(clientOf, ticketId, std::move(merchantOrderNo));
            };
            // Differs from the card step's runTerminal: it names the original sale, and the type
            // is fixed to refund with ticket_exchange as the purpose.
            if (terminal && terminal->reversals && terminal->host)
                ports.runCardRefund = [terminal, toast, ticketId](Money amount, QString holdKey,
                                                                  terminal::CardSaleRef sale) {
                    return terminal->reversals->driveCardReversal(
                        terminal->host, [toast](const QString& text) { toastOn(toast, QStringLiteral("error"), text); },
                        amount, std::move(holdKey), QStringLiteral("ticket_exchange"), ticketId,
                        terminal::ReversalType::refund, std::move(sale));
                };
            if (terminal && terminal->payouts && terminal->host)
                ports.payout = [terminal](RefundPayoutMethod method, terminal::RefundPayoutOp op) {
                    return terminal->payouts->driveRefundPayout(terminal->host, std::move(method), std::move(op));
                };
            // The port is set only if printing was supplied. Binding the ticket id here leaves the
            // flow to say whether a card sale took place.
            if (auto print = deps.autoPrint)
                ports.autoPrint = [print, ticketId](bool cardSale) { print(ticketId, cardSale); };
            auto flow = std::make_shared<ExchangeFlow>(ticketId, std::move(ports));

            ExchangeDialogInputs in;
            fillPreviewPorts(in, deps, ticket, ticketId, "ticket.exchangePreview failed", "exchange_preview_failed");
            in.preview = [repo](ExchangePreviewRequest r) { return repo->previewExchangeAmount(std::move(r)); };
            // Reads the active products when the dialog asks for them and reduces each to id, name
            // and price. An exception from the read passes to the code awaiting this port.
            in.products = [clientOf]() {
                return
                    [](std::decay_t<decltype(clientOf)> clientOf) -> QCoro::Task<std::vector<ExchangeProductOption>> {
                        checkin::FrontDeskRepository catalogue(clientOf);
                        std::vector<ExchangeProductOption> out;
                        for (const auto& p : co_await catalogue.activeProducts())
                            out.push_back(ExchangeProductOption{p.id, p.name, p.price});
                        co_return out;
                    }(clientOf);
            };
            // As in the refund, the dialog and the later recording share one flow, so a payout
            // made before the dialog closes is known when the result is worked out.
            in.payout = [flow](ExchangeResult result, RefundPayoutMethod method, Money amount) {
                return flow->payout(std::move(result), std::move(method), amount);
            };
            auto* vm = new ExchangeDialogViewModel(std::move(in));
            vm->start();
            co_return co_await answerThenRecord(dialogs, ownDialog("ExchangeDialog.qml"), vm, flow, open);
        }(deps, repo, ticket, ticketId, std::move(grantToken));
    };
    co_return co_await underPrivilege(deps, Permission::exchangeOrder, std::move(action));
}

QString tipSplitFailed() {
    return tr3(QStringLiteral("Couldn't save the tip split. Please try again."), QStringLiteral("無法儲存小費分配，請再試一次。"),
               QStringLiteral("无法保存小费分配，请再试一次。"));
}

// Made outside the coroutine: a braced list of literals goes wrong in a coroutine frame.
nlohmann::ordered_json tipSplitStaffFailureContext(std::int64_t ticketId) {
    return nlohmann::ordered_json{{"kind", "exception"}, {"ticketId", ticketId}};
}

// The reason appears twice, in the message and as a context field: merge_ticket_failed gives the
// message "order op: merge_ticket_failed". The caller picks the severity, as the same operation
// can fail through an ordinary refusal or a real error.
void reportTicketOp(const ScreenServices& services, std::int64_t ticketId, const std::string& reason, std::exception_ptr error,
                    obs::ObsSeverity severity) {
    obs::ObsEventDraft draft;
    draft.severity = severity;
    draft.message = "order op: " + reason;
    draft.context = nlohmann::ordered_json{{"reason", reason}, {"screen", "ticket_detail"}, {"ticketId", ticketId}};
    draft.error = error;
    services.file(std::move(draft));
}

QCoro::Task<bool> openTipSplit(TicketReversalDeps deps, std::int64_t ticketId) {
    auto repo = std::make_shared<TicketRepository>([s = deps.services] { return s.requireClient(); });
    const models::TicketWithDetails ticket = co_await repo->fetchTicket(ticketId);
    // No total means there is no tip amount to divide. Both tests come before the permission
    // question, so staff are not asked to approve a split that cannot be opened.
    const std::optional<Money> total = resplitTipTotal(ticket);
    if (!total || ticket.refusesCertificateTip())
        co_return false;
    // Named first: GCC destroys a lambda converted in a co_await expression twice.
    std::function<QCoro::Task<bool>(std::optional<std::string>)> action =
        [deps, ticket, ticketId, total](std::optional<std::string> grantToken) {
            return [](std::decay_t<decltype(deps)> deps, std::decay_t<decltype(ticket)> ticket,
                      std::decay_t<decltype(ticketId)> ticketId, std::decay_t<decltype(total)> total,
                      std::optional<std::string> grantToken) -> QCoro::Task<bool> {
                const ScreenServices services = deps.services;
                const auto clientOf = [services] { return services.requireClient(); };
                TipAllocationRepository tips(clientOf);
                std::vector<TipShare> current;
                try {
                    // The present split is the starting point of the dialog, so the flow stops if
                    // the API refuses it. Exceptions other than ApiError are not caught here and
                    // reach the caller after underPrivilege has ended the grant.
                    current = co_await tips.currentSplit(ticketId, grantToken);
                } catch (const network::ApiError&) {
                    reportTicketOp(services, ticketId, "tip_split_load_failed", std::current_exception(),
                                   obs::ObsSeverity::warning);
                    toastOn(services.toast, QStringLiteral("error"), tipSplitFailed());
                    co_return false;
                }
                // A failed staff read is filed but does not stop the flow. The list stays empty,
                // and the options are still built from the staff on the ticket and the working
                // sets.
                std::vector<staff::StaffDto> active;
                try {
                    active = co_await staff::fetchActiveStaff(services.requireClient());
                } catch (...) {
                    obs::ObsEventDraft draft;
                    draft.severity = obs::ObsSeverity::warning;
                    draft.message = "TicketDetailPanel tip split active staff load failed";
                    draft.context = tipSplitStaffFailureContext(ticketId);
                    draft.error = std::current_exception();
                    services.file(std::move(draft));
                }
                // Stays default-constructed when no source is set or the read fails, so the code
                // below needs no special case.
                staff::StaffWorkingSets now;
                if (deps.staffWorkingNow) {
                    try {
                        now = co_await deps.staffWorkingNow();
                    } catch (...) {
                        // Nobody is flagged when the schedules cannot be read.
                    }
                }
                const std::vector<TipStaffOption> options = tipSplitStaffOptions(now, active, staffOnTicket(ticket));

                auto* vm = new TipResplitViewModel(*total, current, options, services);
                if (services.dialogs)
                    co_await services.dialogs->showAt(ownDialog("TipResplitDialog.qml"), withVm(vm));
                // Empty when the dialog closed without a split to save; nothing is sent then and
                // the answer is false. The copy is taken before deleteLater releases the view
                // model.
                const std::optional<std::vector<TipShare>> shares = vm->result();
                vm->deleteLater();
                if (!shares)
                    co_return false;
                try {
                    // A new uuid goes with this request, so a second attempt from a reopened
                    // dialog has a different one. The grant token is passed directly here, as it
                    // is when the current split is read.
                    co_await tips.resplit(ticketId, *shares, obs::newUuid(), grantToken);
                } catch (const network::ApiError&) {
                    const auto error = std::current_exception();
                    // A 409 is filed as a warning and other statuses as errors. The user reads the
                    // same sentence in both cases.
                    reportTicketOp(services, ticketId, "tip_resplit_failed", error,
                                   network::replyStatus(error) == 409 ? obs::ObsSeverity::warning
                                                                      : obs::ObsSeverity::error);
                    toastOn(services.toast, QStringLiteral("error"), tipSplitFailed());
                    co_return false;
                }
                if (deps.operation) {
                    // Adds up the shares in whole cents for the log: shares of 10.00 and 5.00 give
                    // 1000 + 500 = 1500. The log is written after the save has succeeded.
                    std::int64_t cents = 0;
                    for (const auto& s : *shares)
                        cents += s.amount.cents();
                    deps.operation("tip_resplit", tipResplitLogText(ticketId, *shares), cents);
                }
                co_return true;
            }(deps, ticket, ticketId, total, std::move(grantToken));
        };
    co_return co_await underPrivilege(deps, Permission::adjustTip, std::move(action));
}

// A message with one Close button.
QCoro::Task<> showFailure(KitDialogs* dialogs, QString text) {
    // Finishes once the message is closed. The button's value is ignored, as there is nothing to
    // choose.
    if (!dialogs)
        co_return;
    QVariantMap close;
    close.insert(QStringLiteral("key"), QStringLiteral("reversalFailureClose"));
    close.insert(QStringLiteral("label"), tr3(QStringLiteral("Close"), QStringLiteral("關閉"), QStringLiteral("关闭")));
    close.insert(QStringLiteral("value"), true);
    close.insert(QStringLiteral("filled"), true);
    QVariantMap m;
    m.insert(QStringLiteral("title"), QString());
    m.insert(QStringLiteral("message"), text);
    m.insert(QStringLiteral("buttons"), QVariantList{close});
    m.insert(QStringLiteral("dismissible"), false);
    co_await dialogs->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/terminal/presentation/PayoutMessageDialog.qml")), m);
}

QCoro::Task<bool> openMerge(TicketReversalDeps deps, std::int64_t ticketId) {
    auto repo = std::make_shared<TicketRepository>([s = deps.services] { return s.requireClient(); });
    const models::TicketWithDetails target = co_await repo->fetchTicket(ticketId);
    // The target must be open and free of vouchers. This is checked on the fresh ticket, before
    // the permission and before the list of other tickets is fetched.
    if (target.isClosed() || !target.vouchers.empty())
        co_return false;
    // Named first: GCC destroys a lambda converted in a co_await expression twice.
    std::function<QCoro::Task<bool>(std::optional<std::string>)> action = [deps, repo, target,
                                                                           ticketId](std::optional<std::string>) {
        // The token parameter of the action is left unnamed because mergeTickets is called without
        // one; the permission decides only whether the dialog opens.
        return
            [](std::decay_t<decltype(deps)> deps, std::decay_t<decltype(repo)> repo,
               std::decay_t<decltype(target)> target, std::decay_t<decltype(ticketId)> ticketId) -> QCoro::Task<bool> {
                const ScreenServices services = deps.services;
                std::vector<models::TicketWithDetails> active;
                try {
                    // The request lists the active statuses explicitly, so the candidates offered
                    // are limited to tickets in one of them.
                    FetchTicketsArgs args;
                    for (const auto& status : utils::activeTicketStatuses())
                        args.statuses.push_back(status);
                    active = co_await repo->fetchTickets(args);
                } catch (...) {
                    // No list: the picker says there is nothing to merge.
                }
                // The confirm step runs while the dialog is open and has no return value, so
                // success travels through this shared flag. It is read after the dialog has
                // closed.
                auto merged = std::make_shared<bool>(false);
                auto confirm = [deps, repo, ticketId, merged](std::vector<models::TicketWithDetails> sources) {
                    return [](std::decay_t<decltype(deps)> deps, std::decay_t<decltype(repo)> repo,
                              std::decay_t<decltype(ticketId)> ticketId, std::decay_t<decltype(merged)> merged,
                              std::vector<models::TicketWithDetails> sources) -> QCoro::Task<> {
                        const ScreenServices services = deps.services;
                        std::vector<Id> ids;
                        for (const auto& s : sources)
                            ids.push_back(s.ticket.id);
                        // C++ does not allow co_await inside a catch handler, and the failure
                        // message below has to be awaited. The exception is therefore stored and
                        // dealt with after the handler.
                        std::exception_ptr error;
                        try {
                            co_await repo->mergeTickets(ticketId, ids);
                        } catch (...) {
                            error = std::current_exception();
                        }
                        if (error) {
                            // Filed before the message is shown, so the report does not wait for
                            // the user to close it.
                            reportTicketOp(services, ticketId, "merge_ticket_failed", error,
                                           network::replyStatus(error) == 409 ? obs::ObsSeverity::warning
                                                                              : obs::ObsSeverity::error);
                            // Awaited, so the confirm step ends after the user has closed the
                            // message. The flag is left as it was, and a dialog closed after a
                            // failed attempt makes the whole flow answer false.
                            co_await showFailure(services.dialogs, mergeFailureText(sources, error));
                            co_return;
                        }
                        *merged = true;
                        // Logged after the merge has succeeded, so a refused merge leaves a report
                        // but no operation entry.
                        if (deps.operation)
                            deps.operation("tickets_merged", mergeLogText(ticketId, sources), std::nullopt);
                    }(deps, repo, ticketId, merged, std::move(sources));
                };
                auto* vm = new MergeDialogViewModel(target, std::move(active), confirm, services);
                if (services.dialogs)
                    co_await services.dialogs->showAt(ownDialog("MergeTicketDialog.qml"), withVm(vm));
                vm->deleteLater();
                co_return *merged;
            }(deps, repo, target, ticketId);
    };
    co_return co_await underPrivilege(deps, Permission::editOrderItems, std::move(action));
}

QString splitFailedText(const std::exception_ptr& error) {
    const QString message = ticketEditErrorMessage(error);
    return tr3(QStringLiteral("Could not split: ") + message, QStringLiteral("無法拆分:") + message,
               QStringLiteral("无法拆分:") + message);
}

// Statuses 400 and 409 are filed as warnings, the rest as errors: 409 gives a warning, 500 an
// error. Merge differs, as it files a 400 as an error.
obs::ObsSeverity splitSeverity(const std::exception_ptr& error) {
    const int status = network::replyStatus(error);
    return status == 400 || status == 409 ? obs::ObsSeverity::warning : obs::ObsSeverity::error;
}

QCoro::Task<bool> openSplit(TicketReversalDeps deps, std::int64_t ticketId) {
    auto repo = std::make_shared<TicketRepository>([s = deps.services] { return s.requireClient(); });
    const models::TicketWithDetails ticket = co_await repo->fetchTicket(ticketId);
    // A split needs an open ticket with at least one party guest and no vouchers; otherwise the
    // flow ends before the permission question.
    if (ticket.isClosed() || ticket.ticket.partyGuests.empty() || !ticket.vouchers.empty())
        co_return false;
    // Named first: GCC destroys a lambda converted in a co_await expression twice.
    std::function<QCoro::Task<bool>(std::optional<std::string>)> action = [deps, repo, ticket,
                                                                           ticketId](std::optional<std::string>) {
        return [](std::decay_t<decltype(deps)> deps, std::decay_t<decltype(repo)> repo,
                  std::decay_t<decltype(ticket)> ticket,
                  std::decay_t<decltype(ticketId)> ticketId) -> QCoro::Task<bool> {
            const ScreenServices services = deps.services;
            const std::optional<std::int64_t> appointmentId = ticket.ticket.appointmentId;
            // Set by either way of splitting and read once the dialog has closed. One successful
            // split keeps it true even if a later attempt in the same dialog fails.
            auto changed = std::make_shared<bool>(false);
            auto one = [deps, repo, ticketId, appointmentId, changed](models::TicketPartyGuest guest, QString name) {
                return [](std::decay_t<decltype(deps)> deps, std::decay_t<decltype(repo)> repo,
                          std::decay_t<decltype(ticketId)> ticketId,
                          std::decay_t<decltype(appointmentId)> appointmentId, std::decay_t<decltype(changed)> changed,
                          models::TicketPartyGuest guest, QString name) -> QCoro::Task<> {
                    const ScreenServices services = deps.services;
                    // Trimmed first, so a name of blanks counts as empty and does not trigger a
                    // rename.
                    name = name.trimmed();
                    bool nameSaved = true;
                    // The name is stored on the appointment, not on the ticket, so a ticket
                    // without an appointment skips the rename. The party member must also be
                    // marked as a guest and the typed name must not be empty.
                    if (guest.isGuest && !name.isEmpty() && appointmentId) {
                        std::exception_ptr renameError;
                        try {
                            GuestNameRepository guests([services] { return services.requireClient(); });
                            co_await guests.renameGuest(*appointmentId, guest.guestIndex, name);
                        } catch (...) {
                            renameError = std::current_exception();
                        }
                        if (renameError) {
                            // A failed rename does not stop the split. It is filed as a warning,
                            // and the flag turns the closing toast from success into a warning.
                            nameSaved = false;
                            reportTicketOp(services, ticketId, "split_rename_guest_failed", renameError,
                                           obs::ObsSeverity::warning);
                        } else if (deps.operation) {
                            // The log counts guests from one: guestIndex 0 is written as guest 1.
                            // The request above sends the index unchanged.
                            deps.operation("appointment_guest_renamed",
                                           QStringLiteral("Filled in the name of guest %1 on appointment #%2")
                                               .arg(guest.guestIndex + 1)
                                               .arg(*appointmentId),
                                           std::nullopt);
                        }
                    }
                    Id newTicket = 0;
                    std::exception_ptr error;
                    try {
                        newTicket = co_await repo->splitTicket(ticketId, guest.guestIndex);
                    } catch (...) {
                        error = std::current_exception();
                    }
                    // After a failed split the changed flag is not touched and no ticket is
                    // opened. A rename that went through before it is not undone.
                    if (error) {
                        reportTicketOp(services, ticketId, "split_ticket_failed", error, splitSeverity(error));
                        toastOn(services.toast, QStringLiteral("error"), splitFailedText(error));
                        co_return;
                    }
                    *changed = true;
                    if (deps.operation)
                        deps.operation("ticket_split",
                                       QStringLiteral("Split guest %1 off ticket #%2 into ticket #%3")
                                           .arg(guest.guestIndex + 1)
                                           .arg(ticketId)
                                           .arg(newTicket),
                                       std::nullopt);
                    // Still true when no rename was needed, so the warning appears only after a
                    // rename was tried and failed.
                    if (nameSaved)
                        toastOn(services.toast, QStringLiteral("success"),
                                tr3(QStringLiteral("Guest ticket created."), QStringLiteral("已建立這位客人的帳單。"),
                                    QStringLiteral("已建立这位客人的账单。")));
                    else
                        toastOn(services.toast, QStringLiteral("warning"),
                                tr3(QStringLiteral("Guest ticket created, but the name was not saved."),
                                    QStringLiteral("已建立這位客人的帳單，但姓名未儲存。"),
                                    QStringLiteral("已建立这位客人的账单，但姓名未保存。")));
                    // Comes last, after the log and the toast, because the callback leads the user
                    // away to the new ticket.
                    if (deps.openTicket)
                        deps.openTicket(newTicket);
                }(deps, repo, ticketId, appointmentId, changed, std::move(guest), std::move(name));
            };
            // Splits off the guests in one request and takes no names, so there is no rename step
            // here.
            auto all = [deps, repo, ticketId, changed]() {
                return [](std::decay_t<decltype(deps)> deps, std::decay_t<decltype(repo)> repo,
                          std::decay_t<decltype(ticketId)> ticketId,
                          std::decay_t<decltype(changed)> changed) -> QCoro::Task<> {
                    const ScreenServices services = deps.services;
                    std::vector<Id> created;
                    std::exception_ptr error;
                    try {
                        created = co_await repo->splitAllTickets(ticketId);
                    } catch (...) {
                        error = std::current_exception();
                    }
                    if (error) {
                        reportTicketOp(services, ticketId, "split_all_tickets_failed", error, splitSeverity(error));
                        toastOn(services.toast, QStringLiteral("error"), splitFailedText(error));
                        co_return;
                    }
                    *changed = true;
                    // Builds the id list for the log: created tickets 12 and 13 become "#12, #13".
                    QStringList ids;
                    for (Id id : created)
                        ids << QStringLiteral("#%1").arg(id);
                    if (deps.operation)
                        deps.operation("ticket_split",
                                       QStringLiteral("Split %1 guests off ticket #%2 into tickets %3")
                                           .arg(created.size())
                                           .arg(ticketId)
                                           .arg(ids.join(QStringLiteral(", "))),
                                       std::nullopt);
                    toastOn(services.toast, QStringLiteral("success"),
                            tr3(QStringLiteral("%1 guest tickets created.").arg(created.size()),
                                QStringLiteral("已建立 %1 張客人帳單。").arg(created.size()),
                                QStringLiteral("已建立 %1 张客人账单。").arg(created.size())));
                    // Calling front() on an empty vector is undefined, so an empty reply opens
                    // nothing. With several new tickets the first in the reply is opened.
                    if (deps.openTicket && !created.empty())
                        deps.openTicket(created.front());
                }(deps, repo, ticketId, changed);
            };
            // The boolean tells the view model whether the ticket has an appointment, the
            // condition under which a typed name can be stored.
            auto* vm = new SplitDialogViewModel(ticket.ticket.partyGuests, appointmentId.has_value(), one, all, services);
            if (services.dialogs)
                co_await services.dialogs->showAt(ownDialog("SplitTicketDialog.qml"), withVm(vm));
            vm->deleteLater();
            co_return *changed;
        }(deps, repo, ticket, ticketId);
    };
    co_return co_await underPrivilege(deps, Permission::editOrderItems, std::move(action));
}

QCoro::Task<bool> openVoid(TicketReversalDeps deps, std::int64_t ticketId) {
    KitDialogs* dialogs = deps.services.dialogs;
    auto repo = std::make_shared<TicketRepository>([s = deps.services] { return s.requireClient(); });
    const models::TicketWithDetails ticket = co_await repo->fetchTicket(ticketId);

    // Covers the dialog alone. Unlike refund and exchange, the void is recorded while its dialog
    // is open, so nothing is left to record after it closes.
    auto open = std::make_shared<bool>(true);
    const QPointer<AppToast> toast = deps.services.toast;
    VoidFlowPorts ports;
    fillFlowPorts(ports, deps, repo, open, ticketId);
    // The rights of the void: asked before the dialog when nothing can change them, else at the
    // confirm, when it is known whether a deposit refund (and so refundOrder) goes with it.
    auto grants = std::make_shared<std::vector<staff::PrivilegeGrant>>();
    // Shared between the approve port, which the flow calls at the confirm, and the early check
    // before the dialog. Both go through the same object.
    auto rights = std::make_shared<VoidRights>();
    rights->can = deps.can;
    rights->ask = [deps, grants](Permission p) {
        return [](std::decay_t<decltype(deps)> deps, std::decay_t<decltype(grants)> grants,
                  Permission p) -> QCoro::Task<bool> {
            if (!deps.elevate)
                co_return false;
            const std::optional<staff::PrivilegeGrant> grant = co_await deps.elevate(p);
            if (!grant)
                co_return false;
            // The grant is kept instead of ended here, because the void it permits has yet to run.
            // The vector can hold more than one, as the void and a deposit refund may need
            // separate permissions.
            grants->push_back(*grant);
            co_return true;
        }(deps, grants, std::move(p));
    };
    // The cents of the deposit decision are passed on, so the rights asked for can match what the
    // void will really do. An empty value means that no amount was decided.
    ports.approve = [rights](std::optional<std::int64_t> cents) { return rights->approve(cents); };
    const ScreenServices services = deps.services;
    auto flow = std::make_shared<VoidFlow>(ticket, std::move(ports));

    VoidDialogInputs in;
    // Reduces the stored reasons to their names, in the order the repository returns them. A
    // failure of the read passes to the code awaiting this port.
    in.reasons = [services] {
        return [](ScreenServices services) -> QCoro::Task<std::vector<QString>> {
            settings::VoidReasonTypeRepository repository([services] { return services.requireClient(); });
            const std::vector<models::ReasonTypeDto> reasons = co_await repository.fetchAll();
            std::vector<QString> names;
            for (const auto& r : reasons)
                names.push_back(r.name);
            co_return names;
        }(services);
    };
    auto confirmed = std::make_shared<bool>(false);
    // Wraps the confirm to remember success, because the dialog's closing value is not used. A
    // failed confirm leaves the flag alone, so a later successful try in the same dialog still
    // counts.
    in.voidTicket = [flow, confirmed](QString reason, std::optional<std::int64_t> cents) {
        return [](std::decay_t<decltype(flow)> flow, std::decay_t<decltype(confirmed)> confirmed, QString reason,
                  std::optional<std::int64_t> cents) -> QCoro::Task<bool> {
            const bool ok = co_await flow->confirm(std::move(reason), cents);
            if (ok)
                *confirmed = true;
            co_return ok;
        }(flow, confirmed, std::move(reason), std::move(cents));
    };
    // Left empty when the flow rules out a deposit decision, so the dialog has no lookup to call
    // for such a ticket.
    if (flow->mayOweDepositDecision())
        in.depositLookup = [flow] { return flow->lookupDeposit(); };
    // Opens a second dialog over the void dialog and returns the chosen amount in cents. Its model
    // belongs to this coroutine and is released after the answer has arrived.
    in.depositPrompt = [dialogs](VoidDepositDecisionPreview preview) {
        return [](std::decay_t<decltype(dialogs)> dialogs,
                  VoidDepositDecisionPreview preview) -> QCoro::Task<std::optional<std::int64_t>> {
            if (!dialogs)
                co_return std::nullopt;
            auto* model = new DepositRefundDialogModel();
            model->setKind(DepositRefundDialogModel::VoidTicket);
            model->setRemainingCents(static_cast<int>(preview.remainingCents));
            model->setDepositStatus(preview.depositStatus.value_or(QString()));
            model->setCreditedCents(static_cast<int>(preview.creditedCents));
            model->setCanRefund(preview.canRefund);
            // The note about deciding later depends on the mode the preview reports, and is
            // switched on for cancel alone.
            model->setShowLaterNote(preview.mode == QLatin1String("cancel"));
            const QVariantMap props = withVm(model);
            const QVariant answer = co_await dialogs->showAt(
                QUrl(QStringLiteral("qrc:/Glimmerpad/features/booking/presentation/DepositRefundDialog.qml")), props);
            model->deleteLater();
            // An invalid or null answer means that no decision was made. A plain 0 passes this
            // test and is returned as a decided amount of 0 cents, so the two must not be merged.
            if (!answer.isValid() || answer.isNull())
                co_return std::nullopt;
            co_return answer.toLongLong();
        }(dialogs, std::move(preview));
    };
    in.giveBack = [flow] { return flow->loadGiveBack(); };
    in.toast = toastsOn(toast);

    // With no deposit decision possible, the rights needed are already known, so a refusal comes
    // before a reason has been filled in. If a decision may be owed, the question waits for the
    // approve port at the confirm.
    if (!rights->holds(Permission::voidTicket) && !flow->mayOweDepositDecision()) {
        const bool approved = co_await rights->approve(std::nullopt);
        if (!approved)
            co_return false;
    }
    in.services = services;
    auto* vm = new VoidDialogViewModel(std::move(in));
    // Started before the dialog is shown; the view model's ports must therefore be complete by
    // this point.
    vm->start();
    if (dialogs)
        co_await dialogs->showAt(ownDialog("VoidTicketDialog.qml"), withVm(vm));
    *open = false;
    vm->deleteLater();
    // The confirm ran while the dialog was open, so the grants are no longer needed. They are
    // ended whether the void went through or the dialog was simply closed.
    for (const auto& grant : *grants)
        grant.end();
    co_return *confirmed;
}

} // namespace

// Picks the flow by exact, case-sensitive name. The answer is true when the ticket changed, which
// tells the caller whether there is something to read again.
QCoro::Task<bool> openTicketReversal(TicketReversalDeps deps, std::int64_t ticketId, QString flow) {
    if (flow == QLatin1String("void"))
        co_return co_await openVoid(std::move(deps), ticketId);
    if (flow == QLatin1String("refund"))
        co_return co_await openRefund(std::move(deps), ticketId);
    if (flow == QLatin1String("exchange"))
        co_return co_await openExchange(std::move(deps), ticketId);
    if (flow == QLatin1String("tipSplit"))
        co_return co_await openTipSplit(std::move(deps), ticketId);
    if (flow == QLatin1String("merge"))
        co_return co_await openMerge(std::move(deps), ticketId);
    if (flow == QLatin1String("split"))
        co_return co_await openSplit(std::move(deps), ticketId);
    // Reached with a name that none of the tests match, such as "Void" with a capital. The
    // branches that move deps return at once, so the toast is still intact here.
    toastOn(deps.services.toast, QStringLiteral("error"), notAvailableYet());
    co_return false;
}

} // namespace glimmerpad::ticket
