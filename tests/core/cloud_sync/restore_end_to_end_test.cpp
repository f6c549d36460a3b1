#include "core/checkout/checkout_fixture.h"
#include "core/cloud/cloud_sync_client.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/cloud_sync/cloud_sync_status.h"
#include "core/cloud_sync/cloud_sync_worker.h"
#include "core/cloud_sync/restore/restore_applier.h"
#include "core/database/app_database_run.h"
#include "core/database/ops/mutation_epoch.h"
#include "fakes/standin_cloud.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

// A cash sale on one primary goes to the cloud with the push; a device that takes the store over
// restores it into a fresh store and answers for the ticket as the first primary did.
TEST(RestoreEndToEnd, ACashSaleRestoredIntoAFreshStoreReadsTheSameOnTheNewPrimary) {
    StandinCloud cloud;
    const StandinCloud::Store link = cloud.createStore();

    CheckoutSale sale;
    sale.s.db->execute("INSERT INTO app_settings (key, value) VALUES ('store_id', ?), ('cloud_sync_token', ?)",
                       {link.storeId, link.deviceToken});
    const Reply paid = sale.checkout({{"payments", {ckCash(50)}}, {"quotedTotal", 50}});
    ASSERT_EQ(paid.status, 200) << paid.raw;
    const std::string path = "/api/tickets/" + std::to_string(sale.ticket);
    const Reply before = sale.s.call("GET", path, {}, sale.s.cashierToken);
    ASSERT_EQ(before.status, 200) << before.raw;

    cloudsync::CloudSyncStatusNotifier status;
    cloudsync::CloudSyncWorkerInputs in;
    in.database = sale.s.db.get();
    in.config = std::make_shared<network::CloudSyncConfig>(*sale.s.db, cloud.url());
    in.client = std::make_shared<network::CloudSyncClient>();
    in.status = &status;
    in.deviceId = link.deviceId;
    in.isOnline = [] { return ready(true); };
    cloudsync::CloudSyncWorker worker(std::move(in));
    // One pass may leave rows behind, so passes repeat until the outbox is empty. The cap of 20
    // turns a push that makes no progress into the failed assertion below instead of an endless
    // loop.
    for (int pass = 0; pass < 20 && sale.s.count("sync_outbox") > 0; ++pass)
        test::waitFor(worker.runOnce(true), 20000);
    ASSERT_EQ(sale.s.count("sync_outbox"), 0) << "the whole store reached the cloud";

    CatalogServer next;
    next.db->execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('store_id', ?)", {link.storeId});
    // This must be read before the restore runs. Read afterwards it would be the current epoch,
    // and the refusal below would have nothing stale to refuse.
    const std::string epochBefore = db::currentMutationEpoch(*next.db, link.storeId);
    cloudsync::RestoreApplier applier(*next.db, nullptr, link.storeId);
    auto client = std::make_shared<network::CloudSyncClient>();
    const std::string url = cloud.url();
    // The callback captures client, url and link by value, so each fetch works on copies held by
    // the callback and not on this scope's locals.
    const cloudsync::RestoreResult restored = test::waitFor(
        applier.run([client, url, link](std::optional<std::string> cursor) {
            return client->getRestoreRows(std::move(cursor), url, link.storeId, link.deviceToken);
        }),
        30000);
    ASSERT_TRUE(restored.ok) << restored.reason.value_or("");
    EXPECT_TRUE(restored.staffRestored);
    EXPECT_TRUE(restored.skippedRows.empty());

    const Reply after = next.call("GET", path, {}, next.cashierToken);
    ASSERT_EQ(after.status, 200) << after.raw;
    // Comparing the raw text also catches a changed member order or number format. The path
    // carries the first store's ticket id, so the restore has to keep ids as well.
    EXPECT_EQ(after.raw, before.raw);

    // The two creations use different idempotency keys, so the second cannot be taken for a retry
    // of the refused one.
    const std::map<std::string, std::string> stale{{"Idempotency-Key", "after-restore-1"},
                                                   {"X-Mutation-Epoch", epochBefore}};
    const Reply refused = next.call("POST", "/api/tickets", R"({"services":[]})", next.cashierToken, stale);
    EXPECT_EQ(refused.status, 409) << refused.raw;
    EXPECT_EQ(refused.body.value("error", ""), "mutation_context_changed");
    const std::map<std::string, std::string> current{
        {"Idempotency-Key", "after-restore-2"}, {"X-Mutation-Epoch", db::currentMutationEpoch(*next.db, link.storeId)}};
    EXPECT_EQ(next.call("POST", "/api/tickets", R"({"services":[]})", next.cashierToken, current).status, 201)
        << "a write made against the restored data goes through";
}

} // namespace
} // namespace glimmerpad::test
