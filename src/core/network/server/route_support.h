#pragma once

// Small pieces of replies and writes that routes of several areas share.

#include "core/database/app_database.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::network {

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
