#pragma once

// The ticket panel's answers to the checkout dialog's edits of a stored ticket: every change is
// one write to the primary, then the ticket is read again and its lines answered. The ticket never
// holds unsaved changes in the dialog.

#include "core/models/permission.h"
#include "features/checkout/data/checkout_line_edits.h"
#include "features/ticket/data/ticket_repository.h"

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::ticket {

// The stored ticket's lines as the checkout reads them: "ts:", "tp:", "tg:" and "tk:" keys with the
// line ids.
models::CheckoutLines ticketCheckoutLines(const models::TicketWithDetails& ticket);

// A certificate found by its serial: its id and the service it pays for.
struct TicketCertificate {
    std::int64_t id = 0;
    std::int64_t serviceId = 0;
};

struct TicketCheckoutRun {
    std::shared_ptr<TicketRepository> repository;
    std::int64_t ticketId = 0;
    models::TicketWithDetails started;
    // Whether the signed-in staff holds the permission, and the privilege dialog's token otherwise.
    std::function<bool(Permission)> can;
    std::function<QCoro::Task<std::optional<std::string>>(Permission)> approve;
    // The redeem approval kept for certificate writes; none when there is none or it is stale.
    std::function<std::optional<std::string>()> freshRedeemToken;
    // The certificate behind a serial; none when unknown or not redeemable. Until the certificate
    // routes exist the program's lookup refuses with a clear text.
    std::function<QCoro::Task<std::optional<TicketCertificate>>(QString serial)> certificates;
    std::function<QCoro::Task<std::vector<models::CustomerPackageDto>>(std::int64_t customerId)> packagesOf;
    std::function<QCoro::Task<std::optional<models::MembershipTierDto>>(std::int64_t customerId)> tierOf;
    std::function<bool()> shown;
    std::function<void()> invalidateAll;
    std::function<void(const std::string& reason, const char* severity)> reportError;
};

checkout::CheckoutLineEdits ticketCheckoutLineEdits(std::shared_ptr<TicketCheckoutRun> run);

} // namespace glimmerpad::ticket
