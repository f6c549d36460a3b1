#pragma once

// A companion's values written together with SQL expressions computed on the row itself, for the
// writes of the money commands that raise a counter in place (`version = version + 1`,
// `visit_count = visit_count + 1`): the raise stays one statement, so nothing is read and written back.

#include "core/database/table_layer.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glimmerpad::network {

template <class Companion>
struct CompanionWithExpressions {
    Companion values;
    std::vector<std::pair<std::string_view, std::string>> expressions; // column (SQL name) → SQL

    db::ColumnMap toColumns() const {
        db::ColumnMap map = values.toColumns();
        for (const auto& [column, sql] : expressions) {
            const int index = Companion::tableInfo().columnIndex(column);
            std::erase_if(map, [&](const db::ColumnEntry& e) { return e.index == index; });
            map.push_back({index, nullptr, sql});
        }
        // The layer walks the columns in table order.
        std::stable_sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
        return map;
    }
    std::string toString() const { return values.toString(); }

    CompanionWithExpressions& plus(std::string_view column, std::string sql) {
        expressions.emplace_back(column, std::move(sql));
        return *this;
    }
};

// The values, with the row's version raised by one.
template <class Companion>
CompanionWithExpressions<Companion> versionRaised(Companion values) {
    return CompanionWithExpressions<Companion>{std::move(values), {{"version", "version + 1"}}};
}

// The values alone, for a write that also computes in SQL.
template <class Companion>
CompanionWithExpressions<Companion> withExpressions(Companion values) {
    return CompanionWithExpressions<Companion>{std::move(values), {}};
}

} // namespace glimmerpad::network
