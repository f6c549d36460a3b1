/*
 * Fills two structs of callbacks, one for the owner queue and one for the card operations held on
 * this device, so that their users reach the program's services only through those callbacks. Both
 * factories read the services from the context up front and capture them; the context itself is
 * not kept. Ownership differs by capture: shared pointers keep the repositories, the reporter and
 * the screen services alive, the sync buffer is held weakly, the toast and staff session sit in
 * QPointers, and the plain pointers need services that outlive the ports. The coroutines above the
 * factories take their state as parameters, which live in the coroutine frame across each
 * suspension.
 */
#include "features/card_transactions/presentation/unbooked_queue_wiring.h"

#include "core/models/ticket_with_details.h"
#include "core/network/client/api_client.h"
#include "core/network/lan/roster_store.h"
#include "core/network/providers/api_client_provider.h"
#include "core/observability/obs_logger.h"
#include "core/sync/sync_buffer_service.h"
#include "core/utils/detach.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/presentation/card_reversal_terminal.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/staff/data/session_elevations.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/privilege_elevation.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/shell_navigation.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QPointer>
#include <QUrl>

namespace glimmerpad::card_transactions {

namespace {

QUrl queueDialog(const char* file) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/card_transactions/presentation/") + QString::fromLatin1(file));
}

// Fetches the ticket afresh on each call, so the facts are as current as the reply. There is no
// catch: a failed request or an undecodable body surfaces in the awaiting caller. Holding the
// screen by value keeps the services alive while the request runs.
QCoro::Task<UnbookedTicketFacts> ticketFacts(std::shared_ptr<const ScreenServices> screen, std::int64_t ticketId) {
    auto request = network::ApiClient::make("GET", "/api/tickets/" + std::to_string(ticketId), std::nullopt);
    const network::ApiReply reply = co_await screen->requireClient()->send(std::move(request));
    const auto ticket = models::json::decodeObject<models::TicketWithDetails>(reply.body, "ticket");
    co_return UnbookedTicketFacts{ticket.ticket.orderNumber, ticket.isClosed(), ticket.canCheckout()};
}

// The permission is tested when the action is started, not when the ports are built, so a change
// of staff counts. A staff session that is gone yields false, the same as a missing permission,
// and leaves the decision to the elevation.
QCoro::Task<bool> withSettle(QPointer<staff::StaffSessionService> who, staff::PrivilegeElevation elevate,
                             std::function<QCoro::Task<>(std::optional<std::string>)> action) {
    // Held by the role: the grant is empty and so is its token.
    return staff::runElevated(who && who->canWithElevation(Permission::settleCardBatch), std::move(elevate),
                              Permission::settleCardBatch,
                              [action = std::move(action)](staff::PrivilegeGrant grant) { return action(grant.token()); });
}

QCoro::Task<> resolveWith(std::shared_ptr<const ScreenServices> screen, std::optional<std::string> token,
                          std::int64_t id, UnbookedCloseState state, std::string key, QString note) {
    // A manager's elevation rides on the client while its grant lasts: the request carries its token.
    (void)token;
    // Built for this one call and kept in the coroutine frame until the awaited resolve is over.
    // The client is asked for through the lambda, so it is the one in force when the repository
    // needs it.
    UnbookedChargesRepository repository([screen] { return screen->requireClient(); });
    co_await repository.resolve(id, state, std::move(key), std::move(note));
}

QCoro::Task<> showNoteWith(KitDialogs* dialogs, UnbookedResolveNote* note) {
    if (!dialogs)
        co_return;
    // The dialog receives the bare pointer as its "vm" property, so the caller must keep the note
    // alive until this task ends.
    const QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(note)}};
    co_await dialogs->showAt(queueDialog("UnbookedResolveNoteDialog.qml"), properties);
}

QCoro::Task<> showQueueWith(KitDialogs* dialogs, QPointer<QObject> queue) {
    // With no dialogs or no queue the task ends normally, so the caller sees no error.
    if (!dialogs || !queue)
        co_return;
    const QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(queue.data())}};
    co_await dialogs->showAt(queueDialog("UnbookedChargesDialog.qml"), properties);
}

// Without dialogs the answer is no: a retry needs someone's yes.
QCoro::Task<bool> askRetry(KitDialogs* dialogs, QString question) {
    if (!dialogs)
        co_return false;
    co_return co_await dialogs->askRetryRecording(std::move(question));
}

// False means "not shown to be recorded", which covers both a missing row and a failed lookup.
// Callers forget a held sale on true, so an error has to land on the side that keeps it.
QCoro::Task<bool> saleRecordedOn(std::shared_ptr<CardTransactionRepository> repository, terminal::PendingSale sale) {
    try {
        const auto row = co_await repository->saleForTicket(sale.ticketId, QString::fromStdString(sale.mon),
                                                            std::chrono::milliseconds(5000));
        // The row must carry this very order number. If the sale is A1 and the lookup returns a
        // row for A2, the answer is false.
        co_return row && row->merchantOrderNo == QString::fromStdString(sale.mon);
    } catch (const std::exception& e) {
        // Logs the exception's dynamic type only, not its message.
        qDebug() << "[cardSaleRecorded] lookup failed:" << typeid(e).name();
        co_return false;
    }
}

} // namespace

UnrecordedCardOpsPorts unrecordedCardOpsPorts(const boot::AppContext& c, std::shared_ptr<const ScreenServices> screen) {
    namespace providers = boot::providers;
    UnrecordedCardOpsPorts p;
    // Services read with a fallback may be absent. They then arrive as null pointers or empty
    // functions, and the model tests for them before use.
    const std::shared_ptr<sync::SyncBufferService> buffer = c.readOr(providers::syncBufferService,
                                                                     std::shared_ptr<sync::SyncBufferService>());
    const std::weak_ptr<sync::SyncBufferService> weak = buffer;
    // The outer lambda is no coroutine; it hands its capture to an inner one as an argument. A
    // coroutine lambda reads captures through its closure object, which may be destroyed while the
    // task is suspended, whereas parameters are stored in the frame.
    p.refusedWrites = [weak]() -> QCoro::Task<std::vector<sync::RefusedCardWrite>> {
        return [](std::weak_ptr<sync::SyncBufferService> weak) -> QCoro::Task<std::vector<sync::RefusedCardWrite>> {
            // The locked pointer keeps the buffer alive until the read is finished. A buffer that
            // is already gone counts as having no refused writes.
            const auto service = weak.lock();
            if (!service)
                co_return std::vector<sync::RefusedCardWrite>{};
            co_return co_await service->refusedCardWrites();
        }(weak);
    };
    p.resolveRefused = [weak](std::int64_t id, std::optional<std::int64_t> manager) -> QCoro::Task<> {
        return [](std::weak_ptr<sync::SyncBufferService> weak, std::int64_t id,
                  std::optional<std::int64_t> manager) -> QCoro::Task<> {
            if (const auto service = weak.lock())
                co_await service->resolveRefusedCardWrite(id, manager);
        }(weak, id, manager);
    };
    p.parked = c.readOr(providers::pendingSaleStore, std::shared_ptr<terminal::PendingSaleStore>());
    const auto repository = c.read(providers::cardTransactionRepository);
    // Failures are not caught here; buildUnrecordedCardOps catches them and treats the queue state
    // as unknown.
    p.saleState = [repository](std::string mon) {
        return repository->unbookedSaleState(QString::fromStdString(mon), std::chrono::milliseconds(5000));
    };
    p.saleRecorded = [repository](terminal::PendingSale sale) { return saleRecordedOn(repository, std::move(sale)); };
    // With no reporter, sendParked stays empty and sendNow returns before doing anything.
    const auto reporter = c.readOr(providers::unbookedCardReporter, std::shared_ptr<sync::UnbookedCardReporter>());
    if (reporter)
        p.sendParked = [reporter](std::vector<terminal::PendingSale> sales) { return reporter->sendParked(std::move(sales)); };
    // The approving manager, as the card terminal's manual settlements name one.
    p.manager = c.readOr(providers::cardReversalTerminal, CardReversalTerminal()).payoutManager;
    p.changes = c.readOr(providers::unrecordedCardOpsChanges, std::shared_ptr<sync::UnrecordedCardOpsChanges>());
    p.logger = c.readOr(providers::obsLogger, std::shared_ptr<obs::ObsLogger>());
    p.clock = screen->clock;
    // The toast may be destroyed before the ports are, in which case later messages are dropped.
    const QPointer<AppToast> toast = screen->toast;
    p.successToast = [toast](QString m) {
        if (toast)
            toast->success(m);
    };
    p.errorToast = [toast](QString m) {
        if (toast)
            toast->error(m);
    };
    p.report = [screen](obs::ObsEventDraft draft) { screen->file(std::move(draft)); };
    return p;
}

UnbookedQueuePorts unbookedQueuePorts(const boot::AppContext& c, std::shared_ptr<const ScreenServices> screen) {
    namespace providers = boot::providers;
    UnbookedQueuePorts p;
    // Captures the provider instead of its current client, so each request picks up the client in
    // force at that time.
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    // One repository serves all calls through these ports; the callback below hands out the same
    // shared instance.
    auto repository = std::make_shared<UnbookedChargesRepository>([api] { return api->client(); });
    p.repository = [repository] { return repository; };
    p.ticket = [screen](std::int64_t ticketId) { return ticketFacts(screen, ticketId); };
    p.quote = c.readOr(providers::unbookedChargeQuote,
                       std::function<QCoro::Task<std::vector<UnbookedQuotedCharge>>(std::int64_t)>());
    const QPointer<staff::StaffSessionService> who = c.read(providers::staffSessionService);
    const staff::PrivilegeElevation elevate = c.read(providers::privilegeElevation);
    p.withSettle = [who, elevate](std::function<QCoro::Task<>(std::optional<std::string>)> action) {
        return withSettle(who, elevate, std::move(action));
    };
    p.resolve = [screen](std::optional<std::string> token, std::int64_t id, UnbookedCloseState state, std::string key,
                         QString note) { return resolveWith(screen, std::move(token), id, state, std::move(key), std::move(note)); };
    KitDialogs* dialogs = c.read(providers::kitDialogs);
    p.showNote = [dialogs](UnbookedResolveNote* note) { return showNoteWith(dialogs, note); };
    // Opening the queue is detached, so the caller goes on at once, while showNote returns a task
    // that can be awaited until the note dialog is done.
    p.showQueue = [dialogs](QObject* queue) { utils::detach(showQueueWith(dialogs, queue), {}); };
    // Looks at the session on each call, so the result follows sign-ins and sign-outs. None means
    // that nobody is signed in or that the service is gone.
    p.signedInStaff = [who]() -> std::optional<std::int64_t> {
        if (!who || !who->session())
            return std::nullopt;
        return who->session()->staff().id;
    };
    p.askRetryRecording = [dialogs](QString question) { return askRetry(dialogs, std::move(question)); };
    boot::ShellNavigation* navigation = c.read(providers::shellNavigation);
    // The cast fixes the type inside the QVariant: std::int64_t is long on some platforms, while
    // qint64 is long long on each of them.
    p.openTicket = [navigation](std::int64_t ticketId) {
        if (navigation)
            navigation->go(QStringLiteral("/tickets"), QVariant::fromValue(qint64(ticketId)));
    };
    const QPointer<AppToast> toast = screen->toast;
    p.successToast = [toast](QString m) {
        if (toast)
            toast->success(m);
    };
    p.warningToast = [toast](QString m) {
        if (toast)
            toast->warning(m);
    };
    p.errorToast = [toast](QString m) {
        if (toast)
            toast->error(m);
    };
    p.report = [screen](obs::ObsEventDraft draft) { screen->file(std::move(draft)); };
    network::RosterStore* roster = c.read(providers::rosterStore);
    // None covers both a missing roster and a device without a name in it, leaving the caller to
    // choose what to show.
    p.deviceName = [roster](const QString& deviceId) -> std::optional<QString> {
        if (!roster)
            return std::nullopt;
        const auto name = roster->nameFor(deviceId.toStdString());
        return name ? std::optional<QString>(QString::fromStdString(*name)) : std::nullopt;
    };
    return p;
}

} // namespace glimmerpad::card_transactions
