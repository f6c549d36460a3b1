#include "core/tickets/ticket_handler.h"

#include "core/database/app_database.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/sales/ticket_json.h"
#include "core/tickets/ticket_reads.h"
#include "core/tickets/ticket_receipt.h"

namespace glimmerpad::network {

TicketHandler::TicketHandler(const RouteDeps& deps) : db_(*deps.database) {}

void TicketHandler::mount(Router& router) {
    router.get("/api/tickets", [this](HttpRequest& q) { return guarded(q, [&] { return list(q); }); });
    router.get("/api/tickets/counts", [this](HttpRequest& q) { return guarded(q, [&] { return counts(q); }); });
    router.get("/api/tickets/<id>", [this](HttpRequest& q) { return guarded(q, [&] { return detail(q); }); });
    router.get("/api/tickets/<id>/audit", [this](HttpRequest& q) { return guarded(q, [&] { return audit(q); }); });
    router.post("/api/tickets/<id>/receipt", [this](HttpRequest& q) { return guarded(q, [&] { return receipt(q); }); });
}

HttpResponse TicketHandler::list(HttpRequest& request) {
    return HttpResponse::jsonText(200, listTicketsJson(db_, readTicketListQuery(request)));
}

HttpResponse TicketHandler::counts(HttpRequest& request) {
    return HttpResponse::json(200, ticketCountsJson(db_, readTicketCountsQuery(request)));
}

HttpResponse TicketHandler::detail(HttpRequest& request) {
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {pathId(request)}));
    if (!ticket)
        return HttpResponse::text(404, R"({"error":"not_found"})");
    return HttpResponse::json(200, ticketDetailJson(db_, *ticket));
}

HttpResponse TicketHandler::audit(HttpRequest& request) {
    auto entries = ticketAuditJson(db_, pathId(request));
    if (!entries)
        return HttpResponse::error(404, "not_found");
    return HttpResponse::json(200, *entries);
}

// Any device may print any ticket as often as it likes: the route only reads.
HttpResponse TicketHandler::receipt(HttpRequest& request) {
    // A printer's caller gets the one answer it knows for a ticket it cannot print.
    const auto id = pathIdIfValid(request, 0);
    if (!id)
        return HttpResponse::error(404, "not_found");
    const auto copy = queryValue(request, "copy") == std::optional<std::string>("merchant")
                          ? receipt::ReceiptCopyKind::merchant
                          : receipt::ReceiptCopyKind::customer;
    const auto bytes = ticketReceiptBytes(db_, *id, copy, queryInt(request, "cardTransactionId"));
    if (!bytes)
        return HttpResponse::error(404, "not_found");
    HttpResponse response;
    response.status = 200;
    response.body = bytes->toStdString();
    response.headers.set("Content-Type", "application/octet-stream");
    return response;
}

} // namespace glimmerpad::network
