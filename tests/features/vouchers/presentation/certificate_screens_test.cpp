#include "core/data/changed_domains_interceptor.h"
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "features/vouchers/data/pending_certificate_refund_store.h"
#include "features/vouchers/data/voucher_repository.h"
#include "features/vouchers/presentation/sold_certificate_detail_view_model.h"
#include "features/vouchers/presentation/sold_certificates_screen_view_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QQuickItem>
#include <gtest/gtest.h>

#include <chrono>

namespace glimmerpad::vouchers {
namespace {

using OJson = nlohmann::ordered_json;

struct CertificatesRig {
    CertificatesRig() {
        // Signed in as a manager who keeps the gift certificates.
        using namespace std::chrono_literals;
        test::StoreFixture& demo = rig.demo();
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + demo.lanToken);
        headers.set("X-Action-Token", demo.fx.tokens.mint({network::Permission::manageGiftCards}, true, 1, 43200s).token);
        auto front = std::make_shared<network::InProcessTransport>(demo.pipeline, demo.fx.cert.fingerprint);
        rig.client = std::make_shared<network::ApiClient>(front, headers);
        rig.client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
    }
    test::ScreenRig rig;
    std::shared_ptr<VoucherRepository> repository =
        std::make_shared<VoucherRepository>([this] { return rig.client; });
    std::vector<QString> pushed;

    std::int64_t certificateWith(const char* status) {
        return rig.count("SELECT id FROM vouchers WHERE status = ? ORDER BY id LIMIT 1", {std::string(status)});
    }
};

QString shownText(test::QmlHarness& harness, const char* name) {
    QQuickItem* item = test::findVisibleItem(harness.root(), QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

TEST(SoldCertificatesScreen, ListsFiltersAndOpensACertificate) {
    CertificatesRig r;
    ASSERT_GT(r.rig.count("SELECT COUNT(*) FROM vouchers"), 0) << "the demonstration store sells certificates";
    SoldCertificatesScreenViewModel::Deps deps;
    deps.services = r.rig.services();
    deps.repository = r.repository;
    deps.push = [&r](const QString& location) { r.pushed.push_back(location); };
    SoldCertificatesScreenViewModel vm(deps);
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/vouchers/presentation/SoldCertificatesScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}));
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == QStringLiteral("rows"); }));
    EXPECT_EQ(vm.filterKey(), QString()) << "no filter, no query";
    harness.shotEveryScript(QStringLiteral("certificate_records"));

    vm.toggleStatus(QStringLiteral("redeemed"));
    vm.toggleStatus(QStringLiteral("unused"));
    EXPECT_EQ(vm.filterKey(), QStringLiteral("status=redeemed%2Cunused"));
    vm.toggleStatus(QStringLiteral("redeemed"));
    vm.toggleStatus(QStringLiteral("unused"));
    EXPECT_EQ(vm.filterKey(), QString()) << "the last chip off: the full list";

    vm.setSearchText(QStringLiteral("nobody-has-this"));
    EXPECT_EQ(vm.filterKey(), QString()) << "typing never searches";
    vm.submitSearch();
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == QStringLiteral("empty"); }));
    EXPECT_EQ(vm.emptyText(), QStringLiteral("No Gift Certificates match these filters."));
    harness.shotEveryLook(QStringLiteral("certificate_records_empty"));
    vm.setSearchText(QString());
    EXPECT_EQ(vm.filterKey(), QString()) << "emptying the field resets the search at once";
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == QStringLiteral("rows"); }));

    const QVariantMap first = vm.rows().front().toMap();
    QQuickItem* row = test::findVisibleItem(harness.root(), QStringLiteral("certificateRow_") + first.value("id").toString());
    ASSERT_TRUE(row);
    harness.click(row);
    ASSERT_EQ(r.pushed.size(), 1u);
    EXPECT_EQ(r.pushed.front(), QStringLiteral("/settings/certificate-records/") + first.value("id").toString());
}

SoldCertificateDetailViewModel::Deps detailDeps(CertificatesRig& r, std::int64_t id, PendingCertificateRefundStore& records,
                                                bool unreachable) {
    SoldCertificateDetailViewModel::Deps deps;
    deps.services = r.rig.services();
    deps.repository = r.repository;
    deps.certificateId = id;
    deps.records = std::shared_ptr<PendingCertificateRefundStore>(&records, [](PendingCertificateRefundStore*) {});
    deps.primaryUnreachable = [unreachable] { return unreachable; };
    deps.fetchTicket = [](std::int64_t) -> QCoro::Task<models::TicketWithDetails> {
        throw std::runtime_error("not read in this test");
        co_return models::TicketWithDetails{};
    };
    deps.blockState = [](std::int64_t) { return test::ready(CardReversalBlockState{}); };
    deps.refund = [](QString, std::int64_t, std::int64_t) { return test::ready(); };
    return deps;
}

TEST(SoldCertificateDetailScreen, ShowsTheCertificateAndItsActions) {
    CertificatesRig r;
    device::InMemoryDevicePreferences prefs;
    PendingCertificateRefundStore records(prefs, nullptr, [] {});
    const std::int64_t unused = r.certificateWith("unused");
    ASSERT_GT(unused, 0);
    {
        SoldCertificateDetailViewModel vm(detailDeps(r, unused, records, false));
        test::QmlHarness harness;
        ASSERT_TRUE(harness.load(QStringLiteral("features/vouchers/presentation/SoldCertificateDetailScreen.qml"),
                                 {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}));
        ASSERT_TRUE(test::waitUntil([&] { return vm.pageState() == QStringLiteral("data"); }));
        EXPECT_TRUE(vm.actions().value("refundShown").toBool());
        EXPECT_TRUE(vm.actions().value("refundEnabled").toBool());
        EXPECT_EQ(shownText(harness, "certificateRefund"), QStringLiteral("Refund certificate"));
        EXPECT_FALSE(shownText(harness, "certificateField_price").isEmpty());
        harness.shotEveryScript(QStringLiteral("certificate_detail_unused"));

        // A record of this device for the certificate: the refund finishes it.
        PendingCertificateRefund pending;
        pending.voucherId = unused;
        pending.ticketId = 1;
        pending.idempotencyKey = "k";
        pending.body = OJson{{"cardReversal", OJson{{"merchantOrderNo", "R-1"}, {"amount", 10}}}};
        pending.savedAt = QDateTime::currentDateTime();
        records.save(pending);
        vm.refresh();
        ASSERT_TRUE(test::waitUntil([&] { return vm.pageState() == QStringLiteral("data"); }));
        const QStringList notes = vm.actions().value("refundNotes").toStringList();
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes.front(), QStringLiteral("A card refund for this certificate was started on this device and is not "
                                                "recorded yet. Press the button to record it."));
        harness.shotEveryLook(QStringLiteral("certificate_detail_pending"));
        records.clear(unused);
    }
    {
        SoldCertificateDetailViewModel vm(detailDeps(r, unused, records, true));
        test::QmlHarness harness;
        ASSERT_TRUE(harness.load(QStringLiteral("features/vouchers/presentation/SoldCertificateDetailScreen.qml"),
                                 {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}));
        ASSERT_TRUE(test::waitUntil([&] { return vm.pageState() == QStringLiteral("data"); }));
        EXPECT_FALSE(vm.actions().value("refundEnabled").toBool()) << "the emergency buffer cannot refund";
        EXPECT_EQ(vm.actions().value("refundNotes").toStringList(),
                  QStringList{QStringLiteral("Refunding a Gift Certificate needs the main device. Reconnect to refund.")});
    }
    {
        SoldCertificateDetailViewModel vm(detailDeps(r, 999999, records, false));
        test::QmlHarness harness;
        ASSERT_TRUE(harness.load(QStringLiteral("features/vouchers/presentation/SoldCertificateDetailScreen.qml"),
                                 {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}));
        ASSERT_TRUE(test::waitUntil([&] { return vm.pageState() == QStringLiteral("error"); }));
        EXPECT_EQ(vm.loadErrorText(), QStringLiteral("This Gift Certificate was not found."));
        harness.shotEveryLook(QStringLiteral("certificate_detail_not_found"));
    }
}

} // namespace
} // namespace glimmerpad::vouchers
