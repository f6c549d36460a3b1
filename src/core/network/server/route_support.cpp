/*
 * Shared helpers for a plain success reply and for placing a new row last in a sorted list.
 */
#include "core/network/server/route_support.h"

namespace glimmerpad::network {

HttpResponse okReply() {
    return HttpResponse::json(200, {{"ok", true}});
}

std::int64_t nextSortOrder(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds) {
    const auto m = db.selectValue(sql, binds);
    // A null or non-integer result counts as -1, so the first row gets 0; a highest order of 4
    // gives 5.
    return (m && std::holds_alternative<std::int64_t>(*m) ? std::get<std::int64_t>(*m) : -1) + 1;
}

} // namespace glimmerpad::network
