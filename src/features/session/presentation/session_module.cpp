/*
 * Wires the cash session feature into the app. Building makes the current-session store and the
 * panel, gathers the callbacks that the session screens need into one shared struct, and fills the
 * staff feature's slots. Publishing hands that struct and a history factory to the context, so it
 * needs building to have run first. The store's periodic checks follow the sign-in state and its
 * changes are passed on to the top bar's badge, until stopping cuts both connections.
 */
#include "features/session/presentation/session_module.h"

#include "features/session/presentation/session_history_model.h"
#include "shared/boot/session_history_factory.h"
#include "features/session/presentation/session_navigation.h"

#include "core/observability/capture/obs_user_action.h"
#include "core/observability/obs_logger.h"
#include "core/printing/receipt_service.h"
#include "features/session/data/cash_session_source.h"
#include "features/session/data/current_session_store.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/reporting/presentation/report_pdf_preview.h"
#include "features/session/data/session_repository.h"
#include "features/settings/data/store_info.h"
#include "features/settings/presentation/settings_module.h"
#include "features/session/presentation/session_closeout_view_model.h"
#include "features/session/presentation/session_panel_view_model.h"
#include "features/session/presentation/session_screen_services.h"
#include "features/staff/data/active_tickets.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/shift_badge_view_model.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/screen_needs.h"
#include "shared/boot/shell_navigation.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>

namespace glimmerpad::session {

// Copies the journal's totals and its lines per terminal into the session feature's own types. The
// journal is taken by value, so the shared pointer keeps it alive while the read is awaited.
QCoro::Task<UnsettledCards> unsettledCardsOf(std::shared_ptr<card_transactions::CardTransactionRepository> journal) {
    const card_transactions::AllUnsettledCards all = co_await journal->allUnsettled();
    UnsettledCards out;
    out.count = all.count;
    out.total = all.total;
    for (const auto& line : all.byTerminal) {
        UnsettledCardLine mine;
        mine.terminalIp = line.terminalIp;
        mine.count = line.count;
        mine.total = line.total;
        out.byTerminal.push_back(mine);
    }
    co_return out;
}

namespace {

// Takes the function that yields the client rather than a client, so each read asks for the
// current one. With no client it throws, and the caller meets that as a failed read when it awaits
// the task.
QCoro::Task<std::optional<SessionDto>> fetchCurrentSession(std::function<std::shared_ptr<network::ApiClient>()> client) {
    const std::shared_ptr<network::ApiClient> primary = client();
    if (!primary)
        throw std::runtime_error("no primary");
    co_return co_await SessionRepository(primary).fetchCurrent();
}

QCoro::Task<std::vector<models::TicketWithDetails>> closeoutActiveTickets(ScreenServices screen) {
    co_return co_await ticket::fetchActiveTickets(screen.requireClient());
}

struct SessionCloseoutNeeds {
    std::shared_ptr<const SessionScreenServices> services;
};

SessionCloseoutNeeds sessionCloseoutNeeds(const boot::ScreenScope& s) {
    return {s.context.read(boot::providers::sessionScreenServices)};
}

// The view-model is parented to the scope's owner, which therefore ends its life. An absent
// "close" argument converts to false, which means view mode, and an absent "sessionId" converts to
// 0.
QVariantMap makeSessionCloseout(SessionCloseoutNeeds n, const boot::ScreenScope& s) {
    auto* vm = new SessionCloseoutViewModel(*n.services, s.arguments.value(QStringLiteral("sessionId")).toLongLong(),
                                            s.arguments.value(QStringLiteral("close")).toBool(), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

} // namespace

void SessionModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    const std::shared_ptr<const ScreenServices> screens = c.read(providers::screenServices);
    const auto client = screens->client;
    // The kept objects own the store; the member is a plain pointer for use by the rest of this
    // class.
    store_ = objects_.keep(std::make_unique<CurrentSessionStore>([client] { return fetchCurrentSession(client); },
                                                                 c.read(providers::domainBus), screens->timers));
    port_ = std::make_shared<CashSessionSource>(*store_);

    auto s = std::make_shared<SessionScreenServices>();
    s->screen = *screens;
    staff::StaffSessionService* session = c.read(providers::staffSessionService);
    // The guarded pointer turns null when the staff service is destroyed, so the two callbacks
    // below then answer "nobody" and "not allowed" instead of following a dead pointer.
    QPointer<staff::StaffSessionService> who = session;
    s->signedInStaff = [who]() -> std::optional<std::int64_t> {
        if (who && who->signedIn())
            return who->session()->staff().id;
        return std::nullopt;
    };
    s->holds = [who](Permission permission) { return who && who->signedIn() && who->can(permission); };
    s->elevate = c.read(providers::privilegeElevation);
    s->current = store_;
    printing::ReceiptServiceProvider* receipts = c.read(providers::receiptService);
    // Asks the provider at each call, so a receipt service that changes after this wiring is still
    // picked up.
    s->receipts = [receipts] { return receipts->service(); };
    boot::ShellNavigation* navigation = c.read(providers::shellNavigation);
    s->go = [navigation](const QString& location, const QVariant& value) { navigation->go(location, value); };
    s->openOver = [navigation](const QString& location, const QVariant& value) {
        openOverCurrent(*navigation, location, value);
    };
    s->leave = [navigation] { leaveCurrent(*navigation); };
    // Copied out of the struct so that the callback does not capture the struct that stores it;
    // such a cycle of shared pointers would never be freed.
    const ScreenServices screen = s->screen;
    s->activeTickets = [screen] { return closeoutActiveTickets(screen); };
    auto cards = c.read(providers::cardTransactionRepository);
    s->unsettledCards = [cards] { return unsettledCardsOf(cards); };
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    s->userAction = [actions = obs::ObsUserAction(logger)](const std::string& action, const std::string& screenName,
                                                           const QString& sentence, std::optional<std::int64_t> amountCents) {
        obs::OperationRefs refs;
        refs.amountCents = amountCents;
        actions.operation(action, screenName, sentence.toStdString(), refs);
    };
    s->previewPdf = reporting::kitReportPdfPreview(screens->dialogs, screens->toast, {});
    settings::StoreInfoProvider* storeInfo = c.read(providers::storeInfo);
    // Reads the cache at each call: the name is empty until store info has been cached and right
    // from then on.
    s->storeName = [storeInfo] {
        return storeInfo->cached() ? QString::fromStdString(storeInfo->cached()->storeName) : QString();
    };
    services_ = s;
    // The panel takes its own copy of the struct, so every callback has to be set before this
    // line; one added later would not reach the panel.
    panel_ = objects_.keep(std::make_unique<SessionPanelViewModel>(*services_));

    // The top bar's pill and the session popover, which the staff module asked for.
    const auto port = port_;
    // The closure holds the port by shared pointer, so the port lives as long as the slot's
    // function does.
    c.read(providers::cashSessionSlot).fill([port] { return port; });
    SessionPanelViewModel* panel = panel_;
    c.read(providers::sessionPanelSlot).fill([panel] { return static_cast<QObject*>(panel); });

    // The 30-second check runs while the top bar (and its pill) shows: while someone is signed in.
    CurrentSessionStore* store = store_;
    const auto follow = [session, store] {
        if (session->signedIn())
            store->startChecks();
        else
            store->stopChecks();
    };
    // The store is the connection's context object, so the connection also ends if the store is
    // destroyed.
    signedInWatch_ = QObject::connect(session, &staff::StaffSessionService::sessionChanged, store, follow);
    // The signal reports only later changes; this call covers someone who is already signed in at
    // this point.
    follow();
    // A change the check found reaches the pill too.
    staff::ShiftBadgeViewModel* badge = c.read(providers::shiftBadge);
    changeWatch_ = QObject::connect(store, &CurrentSessionStore::changed, store, [badge, store] {
        // A store that has not read yet, or whose read failed, cannot say whether a session is
        // open, so the pill is left as it is.
        if (!store->known() || store->failed())
            return;
        const bool open = store->openSessionId().has_value();
        const auto shown = badge->pillState();
        // Refreshes only on a disagreement: with the pill at Open and no open session in the
        // store, false differs from true and the badge reads again; when both say open nothing
        // happens. An Unknown pill is refreshed in either case.
        if (shown == staff::ShiftBadgeViewModel::PillState::Unknown ||
            open != (shown == staff::ShiftBadgeViewModel::PillState::Open))
            badge->refreshSession();
    });
}

void SessionModule::publish(boot::AppContext& c) {
    // Readers get the same struct that the module holds, but as const.
    c.override(boot::providers::sessionScreenServices, std::shared_ptr<const SessionScreenServices>(services_));
    const ScreenServices screen = services_->screen;
    // The factory returns a plain QObject, so its users need not know the model's type. The parent
    // passed in owns the new model.
    c.override(boot::providers::sessionHistoryFactory,
               boot::SessionHistoryFactory(
                   [screen](QObject* parent, std::function<void(const QString&, const QVariant&)> open) -> QObject* {
                       return new SessionHistoryModel(screen, std::move(open), parent);
                   }));
}

void SessionModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    screens.add(QStringLiteral("sessionCloseout"), sessionCloseoutNeeds, makeSessionCloseout);
}

void SessionModule::stop() {
    // Disconnecting comes before the checks are stopped, so a late sign-in change cannot start
    // them again. The store is null when building never ran.
    QObject::disconnect(signedInWatch_);
    QObject::disconnect(changeWatch_);
    if (store_)
        store_->stopChecks();
}

} // namespace glimmerpad::session
