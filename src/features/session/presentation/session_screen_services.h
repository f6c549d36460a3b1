#pragma once

#include "core/models/permission.h"
#include "core/models/ticket_with_details.h"
#include "features/reporting/data/report_pdf_builder.h"
#include "features/staff/data/staff_session_service.h"
#include "shared/boot/ports.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::card_transactions {
class CardTransactionRepository;
}
namespace glimmerpad::printing {
class ReceiptService;
}

namespace glimmerpad::session {

class CurrentSessionStore;

// The unsettled card transactions the close-out warns about.
struct UnsettledCardLine {
    std::optional<QString> terminalIp;
    std::int64_t count = 0;
    Money total;
};
struct UnsettledCards {
    std::int64_t count = 0;
    Money total;
    std::vector<UnsettledCardLine> byTerminal;
};
// Every unsettled card row of the store, as the card journal's client reads them.
QCoro::Task<UnsettledCards> unsettledCardsOf(std::shared_ptr<card_transactions::CardTransactionRepository> journal);

// What the cash session screens are given besides every screen's services. The session module
// fills it (every port is required save the optional ones); a test fills one over an in-process
// primary.
struct SessionScreenServices {
    static constexpr bool checkedPorts = true;
    ScreenServices screen;
    // Who is signed in (none: nobody), and whether the role holds a permission without elevation.
    std::function<std::optional<std::int64_t>()> signedInStaff;
    std::function<bool(Permission)> holds;
    // A PIN elevation for a permission the role lacks: its grant, none when refused or cancelled.
    // `forRoute` binds it to a location, which ends it when left. None: such actions are refused.
    std::function<QCoro::Task<std::optional<staff::PrivilegeGrant>>(Permission, QString forRoute)> elevate;
    QPointer<CurrentSessionStore> current;
    // The receipt service over the configured printer; none prints nowhere and says so.
    std::function<std::shared_ptr<printing::ReceiptService>()> receipts;
    // Navigation of the root router: replace the location, lay a page over the one on show (leaving
    // it returns there), or leave the screen (back, else the dashboard).
    std::function<void(const QString& location, const QVariant& value)> go;
    std::function<void(const QString& location, const QVariant& value)> openOver;
    std::function<void()> leave;
    // Close-out pre-checks; none reads as nothing to warn about.
    std::function<QCoro::Task<std::vector<models::TicketWithDetails>>()> activeTickets;
    // Every unsettled card row of the store, with its totals per terminal address.
    std::function<QCoro::Task<UnsettledCards>()> unsettledCards;
    // The user-action breadcrumb: action, screen, sentence, amount in cents; dropped when empty.
    std::function<void(const std::string&, const std::string&, const QString&, std::optional<std::int64_t>)> userAction;
    // The print preview of a finished PDF (Save PDF into the export folder, or Cancel).
    std::function<QCoro::Task<>(reporting::ReportPdfDocument)> previewPdf;
    // The store's name as its profile reads now; empty while the profile has not loaded.
    std::function<QString()> storeName;

    std::optional<std::int64_t> staffId() const;
    void breadcrumb(const std::string& action, const std::string& screenName, const QString& sentence,
                    std::optional<std::int64_t> amountCents = std::nullopt) const;
    // An error event: type, message, context and the failure.
    void reportFailure(const std::string& type, const std::string& message, nlohmann::ordered_json context,
                       std::exception_ptr failure) const;
    bool can(Permission permission) const;
    // Runs the action at once when the role holds the permission (with an empty grant); otherwise
    // asks for a PIN, runs it inside the grant and ends the grant afterwards. False when refused.
    // `action` is held by the caller until this ends.
    using PrivilegedAction = std::function<QCoro::Task<>(staff::PrivilegeGrant)>;
    QCoro::Task<bool> withPrivilege(Permission permission, const PrivilegedAction& action) const;
};

} // namespace glimmerpad::session
