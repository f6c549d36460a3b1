// The resource reads the resources module publishes in the real composition root: a screen that
// watches the store's resources reads them from the primary through the device's own client, and
// reads them again when the resources domain is announced on the root's bus.

#include "app/boot/composition_root.h"
#include "app/boot/providers.h"
#include "boot_fixture.h"
#include "core/database/app_database_run.h"
#include "core/data/domain_bus.h"
#include "features/resources/data/resource_queries.h"
#include "features/resources/presentation/resources_module.h"
#include "shared/ui/failure_text.h"
#include "wait.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

struct ResourceReadsBoot : ::testing::Test {
    test::BootEnvironment env;
    std::unique_ptr<boot::CompositionRoot> root;
    void TearDown() override { test::retire(std::move(root)); }
    bool start() {
        root = std::make_unique<boot::CompositionRoot>(env.environment());
        return test::waitFor(root->start(), 30000);
    }
    void addResource(const char* name, int sortOrder) {
        db::AppDatabase* db = root->context().read(boot::providers::database);
        const std::string sql = std::string("INSERT INTO resources (name, type, capacity, sort_order, created_at) VALUES ('") +
                                name + "', 'room', 1, " + std::to_string(sortOrder) + ", 0)";
        test::waitFor(db->run([sql](db::AppDatabase& store) { store.execute(sql); }));
    }
};

std::string resourceNames(const resources::ResourceList& list) {
    QStringList out;
    for (const auto& r : list)
        out.push_back(r.name);
    return out.join(QStringLiteral(", ")).toStdString();
}

TEST_F(ResourceReadsBoot, AWatchedResourceListIsReadFromThePrimaryAndAgainWhenResourcesChange) {
    ASSERT_TRUE(start());
    const boot::AppContext& c = root->context();
    resources::ResourceQueries* queries = c.read(boot::providers::resourceQueries);
    ASSERT_TRUE(queries);
    auto& list = queries->resources();
    const QString store = resources::ResourceQueries::wholeStore();
    addResource("Quiet room", 1);

    auto watch = list.watch(store);
    ASSERT_TRUE(test::waitUntil([&] { return list.value(store) || list.failure(store); }));
    ASSERT_FALSE(list.failure(store)) << errorTextForStaff(list.failure(store)).toStdString();
    EXPECT_EQ(resourceNames(*list.value(store)), "Quiet room");

    addResource("Pedicure chair", 0);
    c.read(boot::providers::domainBus)->invalidateDomains({models::DataDomain::resources});
    ASSERT_TRUE(test::waitUntil([&] { return list.value(store)->size() == 2u; }));
    EXPECT_EQ(resourceNames(*list.value(store)), "Pedicure chair, Quiet room");
}

} // namespace
