// The checkout's e-gift banner over a ticket whose deduction is open: what it says in each state,
// and its retry and release (GLIMMERPAD_SHOTS).

#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "features/checkout/presentation/checkout_egift_banner_view_model.h"
#include "features/checkout/presentation/split_payment_view_model.h"
#include "support/qml_harness.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QQuickItem>

namespace glimmerpad::test {
namespace {

using namespace checkout;

// Shows the real dialog in a QML view over ticket 77, which has an e-gift deduction of $25.00. The
// order of the members matters: they are destroyed in reverse, so the harness and its view go
// first, before the view model that the QML is bound to.
struct BannerScreen {
    CheckoutRig rig;
    TempDir dir;
    std::shared_ptr<FakeEgift> egift = std::make_shared<FakeEgift>();
    std::unique_ptr<CheckoutDialogViewModel> vm;
    QmlHarness harness{QSize(1280, 800)};

    explicit BannerScreen(const char* status, bool cardStarted = false) {
        // The deduction has to be in place before open(), since the view model looks for an open
        // one while opening, and it does so for the existing ticket set below.
        egift->take(2500, QString::fromUtf8(status), cardStarted);
        rig.egift = egift;
        auto in = rig.inputs();
        in.existingTicketId = 77;
        vm = rig.open(std::move(in));
    }
    CheckoutEgiftBannerViewModel& banner() { return *qobject_cast<CheckoutEgiftBannerViewModel*>(vm->egiftBanner()); }
    // Waits until the quote is in and the banner is shown, then loads the dialog through a small
    // wrapper file. Tests that swap the view model must do so first, because the pointer is handed
    // to the QML here. It returns false on a timeout or when the file can't be written.
    bool load() {
        if (!detail::runEventsUntil([&] { return !vm->quoteController().loading() && banner().shown(); }, 5000))
            return false;
        const QString path = dir.path() + "/CheckoutFrame.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("import QtQuick\nimport Glimmerpad\nCheckoutDialog { }\n");
        // Closed before loading, so that the whole text is on disk when the engine reads it.
        file.close();
        return harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(vm.get())}});
    }
    QString text() {
        // Lets pending events run first, so that the text reflects the latest state of the view
        // model.
        QCoreApplication::processEvents();
        return visibleText(harness.view().contentItem());
    }
    // Finds visible items only, so a null result means hidden or absent; the tests use it to show
    // that a banner is gone.
    QQuickItem* item(const char* name) { return findVisibleItem(harness.view().contentItem(), name); }
};

TEST(CheckoutEgiftBanner, RetriesAPendingDeductionUntilTheCloudConfirms) {
    BannerScreen s("pending");
    ASSERT_TRUE(s.load());
    EXPECT_TRUE(s.text().contains(QStringLiteral("E-Gift ****4242 · $25.00 — waiting for the cloud to confirm")));
    s.harness.shotEveryScript(QStringLiteral("checkout_egift_banner_waiting"));
    // The same button acts by state: on a pending deduction it retries, and once the money is held
    // it continues the payment.
    s.harness.click(s.item("egiftBannerPrimary"));
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.egift->retries == 1 && !s.vm->tenderInFlight(); }, 5000));
    ASSERT_TRUE(detail::runEventsUntil(
        [&] { return s.text().contains(QStringLiteral("$25.00 taken — finish the payment or release it")); }, 5000));
    ASSERT_NE(s.item("egiftBannerPrimary"), nullptr);
    EXPECT_TRUE(s.text().contains(QStringLiteral("Continue payment")));
    s.harness.shotEveryLook(QStringLiteral("checkout_egift_banner_held"));
}

TEST(CheckoutEgiftBanner, ContinuePaymentSplitsTheRestWithTheDeductionFixed) {
    BannerScreen s("succeeded");
    s.rig.previews->bill = Money::fromCents(4999);
    s.rig.previews->caps["egift_card"] = Money::fromCents(2500);
    ASSERT_TRUE(s.load());
    s.harness.click(s.item("egiftBannerPrimary"));
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "splitPayment"));
    auto* split = s.vm->splitPaymentDialog();
    split->addTender("cash");
    // Row 0 is the cash row, because the deduction sits among the locked rows and is not counted
    // here. The cash is the rest of the bill: 4999 - 2500 = 2499.
    split->setRowAmount(0, 2499);
    ASSERT_TRUE(detail::runEventsUntil([&] { return split->confirmEnabled(); }, 3000));
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.item("splitLockedLeg-egift_card") != nullptr; }, 3000));
    EXPECT_TRUE(s.text().contains(QStringLiteral("E-Gift ****4242"))) << s.text().toStdString();
    EXPECT_TRUE(s.text().contains(QStringLiteral("$25.00")));
    s.harness.shotEveryScript(QStringLiteral("checkout_egift_split_leg"));
    s.vm->answerPrompt(true);
    ASSERT_TRUE(CheckoutRig::promptShown(*s.vm, "complete"));
    EXPECT_EQ(s.rig.checkout->attempts.at(0).body.payments.at(0).egiftDeductionId, std::optional<std::int64_t>(9));
}

TEST(CheckoutEgiftBanner, AScreenOutOfDateSaysSoAndTakesNoPayment) {
    BannerScreen s("succeeded");
    struct Used : FakeEgift {
        QCoro::Task<EgiftDeductionDto> release(std::int64_t) override {
            // The throw always comes first, but the co_return after it makes this a coroutine, so
            // the error reaches the caller through the awaited task.
            std::rethrow_exception(refused(409, "egift_invalid_state"));
            co_return EgiftDeductionDto(*current);
        }
    };
    auto used = std::make_shared<Used>();
    used->take(2500);
    s.rig.egift = used;
    auto in = s.rig.inputs();
    in.existingTicketId = 77;
    // The constructor already opened a view model over the ordinary fake. This one replaces it and
    // reads the deduction from the fake that refuses its release.
    s.vm = s.rig.open(std::move(in));
    ASSERT_TRUE(s.load());
    s.harness.click(s.item("egiftBannerSecondary"));
    ASSERT_TRUE(detail::runEventsUntil([&] { return s.item("egiftStaleNotice") != nullptr; }, 5000));
    EXPECT_TRUE(s.text().contains(QStringLiteral("this screen is out of date")));
    EXPECT_EQ(s.item("egiftDeductionBanner"), nullptr);
    s.harness.shotEveryLook(QStringLiteral("checkout_egift_stale"));
}

TEST(CheckoutEgiftBanner, ReleaseGivesTheMoneyBackAndTheBannerGoes) {
    BannerScreen s("succeeded");
    ASSERT_TRUE(s.load());
    s.harness.click(s.item("egiftBannerSecondary"));
    // The release runs in the background after the click, so its count, toast and lock are checked
    // only once the banner has gone.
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
    // Runs everything that the answer set off; without it, the zero releases below could merely
    // mean that nothing had run yet.
    ASSERT_TRUE(drainEvents());
    EXPECT_EQ(s.egift->releases, 0) << "declining releases nothing";
    EXPECT_TRUE(s.banner().shown());
}

} // namespace
} // namespace glimmerpad::test
