/*
 * Wires the gift certificate data into the application context and gives other features a ready
 * way to redeem a certificate on a ticket line. The build step reads the shared services and
 * creates the objects; publishing hands out those same pointers, so it has to come second. A
 * redemption runs from the published closure into the dialog, which does its write and its failure
 * report through the two ports assembled here.
 */
#include "features/vouchers/presentation/vouchers_module.h"

#include "core/network/providers/api_client_provider.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/cart/presentation/cart_module.h"
#include "features/vouchers/data/voucher_repository.h"
#include "features/vouchers/presentation/voucher_certificate_port.h"
#include "features/ticket/data/ticket_repository.h"
#include "features/ticket/presentation/ticket_module.h"
#include "features/vouchers/presentation/voucher_redeem_dialog.h"
#include "core/observability/obs_event.h"
#include "shared/boot/root_objects.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::vouchers {

namespace {

// Everything is taken by value: the coroutine can suspend during the write, and its frame must own
// the services and texts until it resumes.
QCoro::Task<> stageCertificateOnLine(std::shared_ptr<const ScreenServices> services, std::int64_t ticketId,
                                     std::int64_t lineId, QString serial, std::optional<std::string> token) {
    // Lives in the coroutine frame, so the repository outlasts the awaited write. A failed write
    // is not caught here and reaches whoever awaits the task.
    ticket::TicketRepository tickets(services->requireClient());
    auto writing = tickets.setLineRedemption(ticketId, lineId, std::nullopt, serial, false, token);
    co_await std::move(writing);
}

obs::ObsEventDraft redeemFailureEvent(const QString& message, const std::string& kind, std::int64_t ticketId,
                                      std::int64_t lineId) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = message.toStdString();
    draft.context["kind"] = kind;
    draft.context["ticketId"] = ticketId;
    draft.context["ticketServiceId"] = lineId;
    return draft;
}

// Each closure holds its own share of the services, so the ports stay usable after this function
// and its caller have returned.
VoucherRedeemPorts redeemPorts(std::shared_ptr<const ScreenServices> services) {
    VoucherRedeemPorts ports;
    ports.setLineRedemption = [services](std::int64_t ticketId, std::int64_t lineId, QString serial,
                                         std::optional<std::string> token) {
        return stageCertificateOnLine(services, ticketId, lineId, std::move(serial), std::move(token));
    };
    ports.reportFailure = [services](const QString& message, const std::string& kind, std::int64_t ticketId,
                                     std::int64_t lineId) {
        services->file(redeemFailureEvent(message, kind, ticketId, lineId));
    };
    return ports;
}

} // namespace

void VouchersModule::build(const boot::AppContext& c) {
    const std::shared_ptr<const ScreenServices> services = c.read(boot::providers::screenServices);
    services_ = services;
    // The repository gets a callback instead of a fixed client. The ticket registry is passed as a
    // plain address with no share in its ownership, so it must outlive the repository.
    repository_ = objects_.keep(std::make_shared<VoucherRepository>(
        [services] { return services->requireClient(); },
        &c.read(boot::providers::networkProviders)->certificateTicketRegistry()));
    certificatePort_ = objects_.keep(std::make_shared<VoucherCertificatePort>(repository_));
    records_ = c.read(boot::providers::pendingCardReversalStores)->cardRefunds;
}

void VouchersModule::publish(boot::AppContext& c) {
    c.override(boot::providers::voucherRepository, repository_);
    c.override(boot::providers::certificatePort, std::shared_ptr<checkin::CertificatePort>(certificatePort_));
    // Copied into a local so that the closure below captures the services and not this module.
    const std::shared_ptr<const ScreenServices> services = services_;
    std::function<QCoro::Task<bool>(std::optional<std::string>, QString, std::int64_t, std::int64_t)> redeem =
        [services](std::optional<std::string> token, QString serviceName, std::int64_t ticketId, std::int64_t lineId) {
            return showVoucherRedeemDialog(services->dialogs, redeemPorts(services), std::move(token),
                                           std::move(serviceName), ticketId, lineId);
        };
    c.override(boot::providers::voucherRedeemDialog, std::move(redeem));
    const std::shared_ptr<card_transactions::PendingCardRefundStore> records = records_;
    // Asks the store at each call instead of keeping an answer from publishing time, and counts
    // refunds of the certificate kind only.
    std::function<bool(std::int64_t)> pending = [records](std::int64_t ticketId) {
        return records->pendingForTicket(card_transactions::CardRefundKind::certificate, ticketId);
    };
    c.override(boot::providers::certificateRefundPendingForTicket, std::move(pending));
}

} // namespace glimmerpad::vouchers
