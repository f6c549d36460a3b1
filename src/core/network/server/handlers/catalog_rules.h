#pragma once

// What the catalogue and reference handlers share: their guard (the house refusals plus the
// deposit rules), the price types, extra-time segments of a body, and reply pieces.

#include "core/database/app_database.h"
#include "core/database/ops/extra_times.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/handlers/deposit_rules.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

template <class F> HttpResponse catalogGuarded(HttpRequest& request, F&& body) {
    return guarded(request, [&] {
        try {
            return body();
        } catch (const DepositConfigException& e) {
            return depositConfigErrorResponse(e);
        }
    });
}

// "fixed" or "open"; 400 {"error": "invalid_price_type"} otherwise.
void requirePriceType(const std::string& priceType);

// The extra-time segments of a body member: none when absent or null; each element an object with
// a kind of "blocked", "processing" or "extraServicing" and whole "durationMinutes", else 400
// invalid_body naming the element's member.
std::optional<std::vector<db::ExtraTimeSegment>> readExtraTimes(const JsonBody& body, const std::string& key);

template <class T> nlohmann::ordered_json nullable(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// Sent in the body, as a value or as null (a member that takes no null is then refused by its reader).
inline bool sentInBody(const JsonBody& body, const char* key) {
    return body.state(key) != JsonBody::State::absent;
}

// 200 {"ok": true}.
HttpResponse okReply();

// One more than the highest sort order the query (SELECT COALESCE(MAX(sort_order), -1) ...) finds.
std::int64_t nextSortOrder(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds = {});

// Writes the sort orders of a reorder body in one transaction (and `updated_at` where the table has
// one); ids that match no row change nothing.
template <class Table>
void writeSortOrders(db::AppDatabase& db, Table& table, const std::vector<std::pair<std::int64_t, std::int64_t>>& order,
                     const db::DateTime& now) {
    db.transaction([&] {
        for (const auto& [id, sortOrder] : order) {
            typename Table::CompanionType change;
            change.sortOrder = sortOrder;
            if constexpr (requires { change.updatedAt; })
                change.updatedAt = now;
            table.update(change, db::Where("id = ?", {id}));
        }
    });
}

} // namespace glimmerpad::network
