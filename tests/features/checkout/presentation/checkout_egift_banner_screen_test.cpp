// The checkout's e-gift banner over a ticket whose deduction is open: what it says in each state,
// and its retry and release (GLIMMERPAD_SHOTS).

#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "features/checkout/presentation/checkout_egift_banner_view_model.h"
#include "support/qml_harness.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QQuickItem>

namespace glimmerpad::test {
namespace {

using namespace checkout;

// The primary's e-gift routes with one deduction on ticket 77.
struct OneDeduction : EgiftPort {
    EgiftDeductionDto current;
    int retries = 0;
    int releases = 0;
    QCoro::Task<std::optional<EgiftDeductionDto>> openDeduction(std::int64_t) override {
        co_return current.open() ? std::optional<EgiftDeductionDto>(current) : std::nullopt;
    }
    QCoro::Task<EgiftDeductionDto> retry(std::int64_t, std::int64_t) override {
        ++retries;
        current.status = QStringLiteral("succeeded");
        co_return current;
    }
    QCoro::Task<EgiftDeductionDto> release(std::int64_t) override {
        ++releases;
        current.status = QStringLiteral("released");
        co_return current;
    }
};

struct BannerScreen {
    CheckoutRig rig;
    TempDir dir;
    std::shared_ptr<OneDeduction> egift = std::make_shared<OneDeduction>();
    std::unique_ptr<CheckoutDialogViewModel> vm;
    QmlHarness harness{QSize(1280, 800)};

    explicit BannerScreen(const char* status, bool cardStarted = false) {
        egift->current.cardStarted = cardStarted;
        egift->current.deductionId = 9;
        egift->current.ticketId = 77;
        egift->current.status = QString::fromUtf8(status);
        egift->current.amount = Money::fromCents(2500);
        egift->current.maskedRef = QStringLiteral("****4242");
        auto in = rig.inputs();
        in.existingTicketId = 77;
        auto services = rig.services();
        services.egift = egift;
        vm = std::make_unique<CheckoutDialogViewModel>(std::move(in), std::move(services));
        vm->start();
    }
    CheckoutEgiftBannerViewModel& banner() { return *qobject_cast<CheckoutEgiftBannerViewModel*>(vm->egiftBanner()); }
    bool load() {
        if (!detail::runEventsUntil([&] { return !vm->quoteController().loading() && banner().shown(); }, 5000))
            return false;
        const QString path = dir.path() + "/CheckoutFrame.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("import QtQuick\nimport Glimmerpad\nCheckoutDialog { }\n");
        file.close();
        return harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(vm.get())}});
    }
    QString text() {
        QCoreApplication::processEvents();
        return visibleText(harness.view().contentItem());
    }
    QQuickItem* item(const char* name) { return findVisibleItem(harness.view().contentItem(), name); }
};

TEST(CheckoutEgiftBanner, RetriesAPendingDeductionUntilTheCloudConfirms) {
    BannerScreen s("pending");
    ASSERT_TRUE(s.load());
    EXPECT_TRUE(s.text().contains(QStringLiteral("E-Gift ****4242 · $25.00 — waiting for the cloud to confirm")));
    s.harness.shotEveryScript(QStringLiteral("checkout_egift_banner_waiting"));
    s.harness.click(s.item("egiftBannerPrimary"));
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.egift->retries == 1 && !s.vm->tenderInFlight(); }, 5000));
    ASSERT_TRUE(detail::runEventsUntil(
        [&] { return s.text().contains(QStringLiteral("$25.00 taken — finish the payment or release it")); }, 5000));
    EXPECT_EQ(s.item("egiftBannerPrimary"), nullptr) << "a taken deduction is continued from the tenders";
    s.harness.shotEveryLook(QStringLiteral("checkout_egift_banner_held"));
}

TEST(CheckoutEgiftBanner, ReleaseGivesTheMoneyBackAndTheBannerGoes) {
    BannerScreen s("succeeded");
    ASSERT_TRUE(s.load());
    s.harness.click(s.item("egiftBannerSecondary"));
    ASSERT_TRUE(detail::runEventsUntil([&] { return !s.banner().shown(); }, 5000));
    EXPECT_EQ(s.egift->releases, 1);
    EXPECT_EQ(s.rig.lastToast(), QStringLiteral("The e-gift payment was released."));
    EXPECT_EQ(s.item("egiftDeductionBanner"), nullptr);
    EXPECT_FALSE(s.vm->tenderInFlight()) << "the tender lock is given back";
}

TEST(CheckoutEgiftBanner, ACardChargeThatStartedIsReleasedOnlyAfterAsking) {
    BannerScreen s("succeeded", true);
    ASSERT_TRUE(s.load());
    EXPECT_TRUE(s.text().contains(QStringLiteral("a card payment was started"))) << s.text().toStdString();
    s.harness.click(s.item("egiftBannerSecondary"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "egiftRelease"));
    EXPECT_EQ(s.vm->promptData().value("title").toString(), QStringLiteral("Release the e-gift payment?"));
    EXPECT_TRUE(s.vm->promptData().value("message").toString().startsWith(
        QStringLiteral("The card may already have been charged on the card machine")))
        << "no terminal on this device";
    s.vm->answerPrompt(false);
    detail::runEventsUntil([] { return false; }, 100);
    EXPECT_EQ(s.egift->releases, 0) << "declining releases nothing";
    EXPECT_TRUE(s.banner().shown());
}

} // namespace
} // namespace glimmerpad::test
