#include "app/boot/modules/cart_module.h"

#include "app/boot/app_context.h"
#include "app/boot/modules/network_module.h"
#include "app/boot/modules/observability_module.h"
#include "app/boot/modules/shell_module.h"
#include "app/router/app_router.h"
#include "core/network/client/api_client.h"
#include "core/network/providers/api_client_provider.h"
#include "features/check_in/data/api_cart_quote_source.h"
#include "features/check_in/data/cart_ticket_writer.h"
#include "features/check_in/presentation/cart_panel_view_model.h"
#include "shared/ui/app_toast.h"

namespace glimmerpad::boot {

void CartModule::build(NetworkModule& network, ObservabilityModule& obs, ShellModule& shell, QPointer<AppToast> toast) {
    network::ApiClientProvider* api = &network.providers().apiClientProvider();
    const checkin::ClientSource client = [api] { return api->client(); };
    network::MoneyFailureNotifier* failures = &network.moneyFailures();
    cart_ = objects_.keep(std::make_unique<checkin::CartNotifier>(checkin::CartNotifier::Ports{
        std::make_shared<checkin::ApiCartQuoteSource>(client), [this] { return appendTo_; },
        [failures](const network::MoneyFailure& f) { failures->report(f); },
        [] { return network::newIdempotencyKey(); }}));
    auto* checkIn = objects_.keep(std::make_unique<checkin::CheckInRepository>(client));
    auto* tickets = objects_.keep(std::make_unique<checkin::ApiCartTicketPort>(client));
    auto* certificates = objects_.keep(std::make_unique<checkin::UnavailableCertificates>());
    auto* writer = objects_.keep(std::make_unique<checkin::CartTicketWriter>(checkin::CartTicketWriter::Deps{
        cart_, checkIn, tickets, certificates, &network.providers().certificateTicketRegistry()}));

    checkin::CartPanelViewModel::Deps d;
    d.cart = cart_;
    d.writer = writer;
    d.appendToTicketId = [this] { return appendTo_; };
    d.setAppendToTicketId = [this](std::optional<std::int64_t> id) { appendTo_ = id; };
    // The router is made after the cart: read it when a ticket is opened.
    const ShellModule* shellModule = &shell;
    // The dashboard's queue views read it when they are set up.
    d.openQueueTab = [this](const QString& tab) { pendingQueueTab_ = tab; };
    d.openTicket = [shellModule](std::int64_t ticketId) {
        if (router::AppRouter* router = shellModule->router())
            router->go(QStringLiteral("/tickets"), QVariant::fromValue(static_cast<qlonglong>(ticketId)));
    };
    d.toast = [toast](const QString& text, bool error) {
        if (!toast)
            return;
        if (error)
            toast->error(text);
        else
            toast->success(text);
    };
    const ObservabilityModule* o = &obs;
    d.reportError = [o](const std::string& reason) {
        o->reportWarning("error", "cart: " + reason, {{"reason", reason}, {"screen", "checkin"}}, nullptr);
    };
    d.newKey = [] { return network::newIdempotencyKey(); };
    panel_ = objects_.keep(std::make_unique<checkin::CartPanelViewModel>(std::move(d)));
}

void CartModule::publish(AppContext& c) {
    c.override(providers::cart, cart_);
    c.override(providers::cartPanel, panel_);
    c.override(providers::pendingQueueTab, &pendingQueueTab_);
}

} // namespace glimmerpad::boot
