/*
 * Prepares what the cash session screens work with and keeps the store's periodic checks in step
 * with the sign-in. buildStore comes first: buildScreens copies the store pointer into the
 * services and starts using it at once. From there a fetch through the network module's client
 * feeds the store, and the store's change signal may refresh the top bar's shift badge. publish
 * hands out the services that buildScreens filled, and stop cuts the two signal connections before
 * it ends the checks.
 */
#include "app/boot/modules/session_module.h"

#include "app/boot/modules/device_module.h"
#include "app/boot/modules/network_module.h"
#include "app/boot/modules/observability_module.h"
#include "app/boot/modules/printing_module.h"
#include "app/boot/modules/shell_module.h"
#include "app/boot/modules/sign_in_module.h"
#include "app/boot/modules/staff_module.h"
#include "app/boot/providers.h"
#include "app/router/app_router.h"
#include "core/observability/obs_logger.h"
#include "core/printing/receipt_service.h"
#include "features/session/data/cash_session_source.h"
#include "features/session/data/current_session_store.h"
#include "features/session/data/session_repository.h"
#include "features/session/presentation/session_module.h"
#include "features/session/presentation/session_panel_view_model.h"
#include "features/session/presentation/session_screen_services.h"
#include "features/staff/data/active_tickets.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/shift_badge_view_model.h"
#include "shared/boot/privilege_prompt.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>

namespace glimmerpad::boot {

void SessionModule::buildStore(DeviceModule& device, NetworkModule& network, utils::TimerFactory timers) {
    NetworkModule* n = &network;
    // The client is asked for at each fetch, so the store can be built before there is one.
    // Without a client the coroutine throws, and the error reaches whoever awaits the task rather
    // than the code that called it.
    auto fetch = [n]() -> QCoro::Task<std::optional<session::SessionDto>> {
        const std::shared_ptr<network::ApiClient> client = n->client();
        if (!client)
            throw std::runtime_error("no primary");
        co_return co_await session::SessionRepository(client).fetchCurrent();
    };
    store_ = objects_.keep(std::make_unique<session::CurrentSessionStore>(std::move(fetch), &device.domainBus(),
                                                                          std::move(timers)));
    // The port is made over the store itself, so port() returns null until buildStore has run.
    port_ = std::make_shared<session::CashSessionSource>(*store_);
}

void SessionModule::buildScreens(ShellModule& shell, StaffModule& staff, SignInModule& signIn,
                                 PrintingModule& printing, ObservabilityModule& obs, const QString& dataDirectory) {
    auto s = std::make_shared<session::SessionScreenServices>();
    s->screen = *shell.screenServices();
    // The QPointer turns null when the session service is destroyed. The closures below may be
    // called after that, and then answer as if nobody were signed in.
    QPointer<staff::StaffSessionService> who = &signIn.session();
    s->signedInStaff = [who]() -> std::optional<std::int64_t> {
        if (who && who->signedIn())
            return who->session()->staff().id;
        return std::nullopt;
    };
    s->holds = [who](Permission permission) { return who && who->signedIn() && who->can(permission); };
    router::PrivilegePrompt* prompt = &staff.prompt();
    // Gives no grant when the session service is gone. The named locals ask and none stay in the
    // coroutine's frame until the awaited call ends, so references to them hold during the wait.
    s->elevate = [who, prompt](Permission permission, QString forRoute) -> QCoro::Task<std::optional<staff::PrivilegeGrant>> {
        if (!who)
            co_return std::nullopt;
        // The permission set in the middle is dropped: the prompt is asked for the one permission,
        // in elevate mode.
        const staff::PrivilegeAsk ask = [prompt](Permission p, PermissionSet, QString route) {
            return prompt->ask(p, std::move(route), router::PromptMode::elevate);
        };
        const PermissionSet none;
        co_return co_await staff::askPrivilege(*who, ask, permission, none, std::move(forRoute));
    };
    s->current = store_;
    printing::ReceiptServiceProvider* receipts = printing.receipts();
    // The provider pointer is taken once, but its service is read at each call. A missing provider
    // gives a null service.
    s->receipts = [receipts] { return receipts ? receipts->service() : nullptr; };
    ShellModule* sh = &shell;
    // The router is looked up at each call, and without one the call does nothing.
    s->go = [sh](const QString& location, const QVariant& value) {
        if (router::AppRouter* r = sh->router())
            r->go(location, value);
    };
    s->leave = [sh] {
        router::AppRouter* r = sh->router();
        if (!r)
            return;
        // Two locations on the stack mean there is one to go back to; with a single one, back
        // would have no target, so the dashboard is opened instead.
        if (r->stackLocations().size() > 1)
            r->back();
        else
            r->go(QStringLiteral("/dashboard"));
    };
    // A copy, not s itself: a closure stored in the services that also held their shared pointer
    // would keep them alive for ever.
    const ScreenServices screen = s->screen;
    s->activeTickets = [screen]() -> QCoro::Task<std::vector<models::TicketWithDetails>> {
        co_return co_await ticket::fetchActiveTickets(screen.requireClient());
    };
    // The card batch's unsettled summary comes with the card transactions screen; until then there
    // is nothing to settle.
    s->unsettledCards = {};
    const std::shared_ptr<obs::ObsLogger> logger = obs.logger();
    s->userAction = [logger](const std::string& action, const std::string& screenName, const QString& sentence,
                             std::optional<std::int64_t> amountCents) {
        if (!logger)
            return;
        nlohmann::ordered_json data{{"action", action}, {"screen", screenName}};
        // Tests whether an amount was given, not whether it is nonzero: 0 is written as
        // amountCents 0, and the key is left out when there is no amount.
        if (amountCents)
            data["amountCents"] = *amountCents;
        logger->breadcrumb("user_action", data, sentence.toStdString());
    };
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // With no documents folder from the platform, a data directory of /data gives /data/reports.
    s->pdfDirectory = documents.isEmpty() ? QDir(dataDirectory).filePath(QStringLiteral("reports")) : documents;
    // The services are filled in completely before the panel is made over them.
    services_ = s;
    panel_ = objects_.keep(std::make_unique<session::SessionPanelViewModel>(*services_));

    // The 30-second check runs while the top bar (and its pill) shows: while someone is signed in.
    staff::StaffSessionService* session = &signIn.session();
    session::CurrentSessionStore* store = store_;
    // Captures the two pointers rather than this, and serves both as the signal's handler and as a
    // plain call.
    const auto follow = [session, store] {
        if (session->signedIn())
            store->startChecks();
        else
            store->stopChecks();
    };
    // The store is the connection's context, so Qt drops the connection when either the session or
    // the store is destroyed.
    signedInWatch_ = QObject::connect(session, &staff::StaffSessionService::sessionChanged, store, follow);
    // The signal tells only of later changes; this call covers a session that is already signed
    // in.
    follow();
    // A change the check found reaches the pill too.
    StaffModule* st = &staff;
    changeWatch_ = QObject::connect(store, &session::CurrentSessionStore::changed, store, [st, store] {
        staff::ShiftBadgeViewModel* badge = st->shiftBadge();
        // An answer that is not known yet, or a failed check, says nothing about the session, so
        // the pill is left as it is.
        if (!badge || !store->known() || store->failed())
            return;
        const bool open = store->openSessionId().has_value();
        const auto shown = badge->pillState();
        // With an open session in the store, a pill that shows Open is left alone, while any other
        // state is refreshed. Unknown is refreshed whatever the store says.
        if (shown == staff::ShiftBadgeViewModel::PillState::Unknown ||
            open != (shown == staff::ShiftBadgeViewModel::PillState::Open))
            badge->refreshSession();
    });
}

// Defined here because turning the pointer into a QObject needs the full view-model type, which
// the header only declares.
QObject* SessionModule::panel() const {
    return panel_;
}

void SessionModule::publish(AppContext& c) {
    c.override(providers::sessionScreenServices, std::shared_ptr<const session::SessionScreenServices>(services_));
}

// The connections go first, so a late session change cannot start the checks again. The store is
// null if buildStore never ran.
void SessionModule::stop() {
    QObject::disconnect(signedInWatch_);
    QObject::disconnect(changeWatch_);
    if (store_)
        store_->stopChecks();
}

} // namespace glimmerpad::boot
