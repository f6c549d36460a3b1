/*
 * Takes a discount amount and an optional commit key from the request, resolves the action token
 * to a staff member's permissions, and hands them to ReplayApprovals inside one transaction. A
 * ticket that is missing or no longer editable records nothing, yet the answer is still a 200 with
 * `recorded` false, so callers must read that field and not the status alone.
 */
#include "core/checkout/checkout_approval_handler.h"

#include "core/database/app_database.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/route_deps.h"
#include "core/sales/replay_approvals.h"
#include "core/network/http/json_body.h"
#include "core/sales/request_readers.h"
#include "core/utils/money_format.h"
#include "core/utils/ticket_status.h"

namespace glimmerpad::network {

CheckoutApprovalHandler::CheckoutApprovalHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens) {}

void CheckoutApprovalHandler::mount(Router& router) {
    router.post("/api/tickets/<id>/checkout-approval",
                [this](HttpRequest& q) { return guarded(q, [&] { return checkoutApproval(q); }); });
}

HttpResponse CheckoutApprovalHandler::checkoutApproval(HttpRequest& request) {
    const std::int64_t ticketId = ticketPathId(request);
    const JsonBody body = JsonBody::parseObject(request.body, kInvalidBody, kInvalidBody);
    // The approved discount is kept in cents: an amount that is no number, below zero or beyond what
    // cents can hold approves nothing.
    const Money amount = body.money("discountAmount");
    if (amount.isNegative())
        body.refuse("discountAmount");
    const std::optional<std::string> commitKey = body.optionalText("commitKey");

    std::optional<ActorPermissions> token;
    // With no header, or with a token the lookup does not find, `token` stays empty and is still
    // passed on; the outcome is then up to ReplayApprovals::record.
    if (const std::string text = request.header("X-Action-Token"); !text.empty()) {
        if (auto found = tokens_.lookup(text))
            token = ActorPermissions{found->staffId, found->permissions};
    }
    const std::string device = approvalDeviceId(request);
    // The status check and the write share one transaction, so the approval is stored against the
    // ticket state that was just read.
    const bool recorded = db_.transaction([&] {
        const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
        if (!ticket || !utils::isEditableTicketStatus(QString::fromStdString(ticket->status)))
            return false;
        // The amount becomes a ceiling in whole cents: 12.50 is stored as 1250.
        nlohmann::ordered_json fields{{"maxDiscountCents", amount.cents()}};
        return ReplayApprovals::record(db_, token, fields, commitKey, device, ReplayApprovalScope::checkout, ticketId);
    });
    return HttpResponse::json(200, {{"recorded", recorded}});
}

} // namespace glimmerpad::network
