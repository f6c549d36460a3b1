#include "core/tickets/ticket_handler.h"

#include "core/database/app_database.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/request_values.h"
#include "core/sales/ticket_json.h"
#include "core/tickets/ticket_reads.h"
#include "core/tickets/ticket_receipt.h"

#include <stdexcept>

namespace glimmerpad::network {

namespace {

// The whole path segment as an integer; anything else fails the request like any other bad read.
std::int64_t ticketPathId(const HttpRequest& request) {
    const auto id = parseDecimal(request.params.at(0));
    if (!id)
        throw std::invalid_argument("ticket id is not an integer");
    return *id;
}

} // namespace

TicketHandler::TicketHandler(db::AppDatabase& db) : db_(db) {}

void TicketHandler::mount(Router& router) {
    router.get("/api/tickets", [this](HttpRequest& q) { return guarded(q, [&] { return list(q); }); });
    router.get("/api/tickets/counts", [this](HttpRequest& q) { return guarded(q, [&] { return counts(q); }); });
    router.get("/api/tickets/<id>", [this](HttpRequest& q) { return guarded(q, [&] { return detail(q); }); });
    router.get("/api/tickets/<id>/audit", [this](HttpRequest& q) { return guarded(q, [&] { return audit(q); }); });
    router.post("/api/tickets/<id>/receipt", [this](HttpRequest& q) { return guarded(q, [&] { return receipt(q); }); });
}

HttpResponse TicketHandler::list(HttpRequest& request) {
    return HttpResponse::json(200, listTicketsJson(db_, readTicketListQuery(request)));
}

HttpResponse TicketHandler::counts(HttpRequest& request) {
    return HttpResponse::json(200, ticketCountsJson(db_, readTicketCountsQuery(request)));
}

HttpResponse TicketHandler::detail(HttpRequest& request) {
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketPathId(request)}));
    if (!ticket)
        return HttpResponse::text(404, R"({"error":"not_found"})");
    return HttpResponse::json(200, ticketDetailJson(db_, *ticket));
}

HttpResponse TicketHandler::audit(HttpRequest& request) {
    auto entries = ticketAuditJson(db_, ticketPathId(request));
    if (!entries)
        return HttpResponse::error(404, "not_found");
    return HttpResponse::json(200, *entries);
}

// Any device may print any ticket as often as it likes: the route only reads.
HttpResponse TicketHandler::receipt(HttpRequest& request) {
    const auto id = parseDecimal(request.params.at(0));
    const auto copy = queryValue(request, "copy") == std::optional<std::string>("merchant")
                          ? receipt::ReceiptCopyKind::merchant
                          : receipt::ReceiptCopyKind::customer;
    const auto bytes = id ? ticketReceiptBytes(db_, *id, copy, queryInt(request, "cardTransactionId")) : std::nullopt;
    if (!bytes)
        return HttpResponse::error(404, "not_found");
    HttpResponse response;
    response.status = 200;
    response.body = bytes->toStdString();
    response.headers.set("Content-Type", "application/octet-stream");
    return response;
}

} // namespace glimmerpad::network
