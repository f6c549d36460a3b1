#pragma once

// A fresh in-memory store, on the test's own thread, with a few readers of single values.

#include "core/database/app_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::test {

class StoreTest : public ::testing::Test {
protected:
    StoreTest() : store_(db::AppDatabase::inMemory(false)) {}

    db::AppDatabase& db() { return *store_; }

    std::int64_t integer(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        auto v = db().selectValue(sql, binds);
        EXPECT_TRUE(v && std::holds_alternative<std::int64_t>(*v)) << sql;
        return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
    }
    // The text of the first column of the first row; nullopt for NULL or no row.
    std::optional<std::string> text(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        auto v = db().selectValue(sql, binds);
        if (!v || !std::holds_alternative<std::string>(*v))
            return std::nullopt;
        return std::get<std::string>(*v);
    }
    bool isNull(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        auto v = db().selectValue(sql, binds);
        return v && std::holds_alternative<std::nullptr_t>(*v);
    }
    std::int64_t count(const std::string& table) { return integer("SELECT COUNT(*) FROM " + table); }

private:
    std::unique_ptr<db::AppDatabase> store_;
};

} // namespace glimmerpad::test
