/*
 * Builds the JSON answers of the ticket editing routes and passes price changes on to the audit
 * log. The functions keep no state; the routes call them once a lookup, a refusal or a write has
 * settled the outcome.
 */
#pragma once

// Small pieces the ticket editing routes share: body readers, replies and the line price audit.

#include "core/database/app_database.h"
#include "core/network/http/http_types.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/tickets/ticket_editing.h"
#include "core/network/server/idempotency_guard.h"

#include <QDateTime>

#include <stdexcept>

namespace glimmerpad::network::ticket_edit {

using nlohmann::json;
using nlohmann::ordered_json;

inline HttpResponse ticketEditNotFound() {
    return HttpResponse::text(404, R"({"error":"not_found"})");
}

// Members of `extra` are copied after "ok", so one of the same name would replace it.
inline HttpResponse ticketEditOk(ordered_json extra = ordered_json::object()) {
    ordered_json body{{"ok", true}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body[it.key()] = it.value();
    return HttpResponse::json(200, body);
}

// The index is sent when the refusal belongs to one entry of a service list. For "voucher_in_use"
// the ticket id and order number are always present, as null when unknown.
inline HttpResponse ticketEditVoucherReply(const VoucherRefusal& r, std::optional<std::size_t> serviceIndex) {
    ordered_json body{{"error", r.code}};
    if (serviceIndex)
        body["serviceIndex"] = *serviceIndex;
    if (r.code == "voucher_in_use") {
        body["ticketId"] = r.ticketId ? ordered_json(*r.ticketId) : ordered_json(nullptr);
        body["orderNumber"] = r.orderNumber ? ordered_json(*r.orderNumber) : ordered_json(nullptr);
    }
    return HttpResponse::json(r.status, body);
}

// A path's ticket that is missing: answered with the plain-text 404 by the route.
struct TicketEditMissing {};

// `before` comes first here, while writeAuditLog takes the new value first; keep the swap when
// changing either call.
inline void ticketEditAuditPrice(db::AppDatabase& db, const std::string& action, std::optional<std::int64_t> actor,
                                 std::int64_t ticketId, const ordered_json& before, const ordered_json& after,
                                 const QDateTime& at) {
    writeAuditLog(db, action, actor, after, before, ticketId, "ticket", at.toMSecsSinceEpoch());
}

} // namespace glimmerpad::network::ticket_edit
