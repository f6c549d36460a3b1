#pragma once

// A fresh in-memory store with a first-run configuration of test PINs, seeded with the demonstration
// data set at a fixed time and seed; and readers that dump a whole store for before-and-after checks.

#include "core/database/app_database.h"
#include "core/admin/demo_sales.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <QFile>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::test {

// Wednesday afternoon; the history reaches back 60 days from here.
inline const QDateTime kDemoNow(QDate(2025, 3, 12), QTime(14, 20), Qt::LocalTime);

using StoreRows = std::vector<std::vector<db::SqlValue>>;
using StoreDump = std::map<std::string, StoreRows>;

// Every row of every table, by table name, in rowid order.
inline StoreDump dumpStore(db::AppDatabase& db) {
    StoreDump dump;
    for (const auto& name : db.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                      "'sqlite_%' ORDER BY name")) {
        const std::string table = std::get<std::string>(name[0]);
        dump[table] = db.select("SELECT * FROM \"" + table + "\" ORDER BY rowid");
    }
    return dump;
}

// Table by table, so a failure names the table that differs.
inline void expectSameStore(const StoreDump& expected, const StoreDump& actual) {
    std::set<std::string> names;
    for (const auto& [name, rows] : expected)
        names.insert(name);
    for (const auto& [name, rows] : actual)
        names.insert(name);
    for (const auto& name : names) {
        const auto e = expected.find(name);
        const auto a = actual.find(name);
        ASSERT_TRUE(e != expected.end() && a != actual.end()) << "table " << name << " exists in one store only";
        EXPECT_EQ(e->second.size(), a->second.size()) << "rows of " << name;
        EXPECT_TRUE(e->second == a->second) << "the rows of " << name << " differ";
    }
}

// A fresh in-memory store on the test's thread, with a first-run configuration of test PINs.
class DemoStore {
public:
    DemoStore() : store_(db::AppDatabase::inMemory(false)) {
        config_ = dir_.file(QStringLiteral("first_run.json"));
        QFile file(config_);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
    }

    db::AppDatabase& db() { return *store_; }
    const QString& config() const { return config_; }

    void seed(const QDateTime& now = kDemoNow, std::uint64_t seed = 7) {
        db::DemoRandom random(seed);
        db::seedAllDemoData(db(), true, db::DemoSeedInputs{now, &random, config_, network::seedDemoSalesIfMissing});
    }

    std::int64_t integer(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db().selectValue(sql, binds);
        EXPECT_TRUE(v && std::holds_alternative<std::int64_t>(*v)) << sql;
        return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
    }
    // The text of the first column of the first row; nullopt for NULL or no row.
    std::optional<std::string> text(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db().selectValue(sql, binds);
        if (!v || !std::holds_alternative<std::string>(*v))
            return std::nullopt;
        return std::get<std::string>(*v);
    }
    std::int64_t count(const std::string& table) { return integer("SELECT COUNT(*) FROM " + table); }

private:
    std::unique_ptr<db::AppDatabase> store_;
    TempDir dir_;
    QString config_;
};

class DemoStoreTest : public ::testing::Test, public DemoStore {};

} // namespace glimmerpad::test
