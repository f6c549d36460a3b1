// The demonstration package sold on a card-paid ticket, refunded from the package flow through the API
// client and the primary in process, with the card step's real driver over a terminal that approves:
// the card goes back once whether the booking waits for a restart or the flow stops between the
// approval and its record.

#include "core/data/changed_domains_interceptor.h"
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"
#include "core/terminal/pending_sale_store.h"
#include "core/terminal/terminal_config.h"
#include "core/utils/detach.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/customers/presentation/customers_screen_view_model.h"
#include "features/customers/presentation/package_refund_dialog_view_model.h"
#include "features/customers/presentation/package_reversal_flow.h"
#include "features/terminal/data/terminal_primary_repository.h"
#include "features/terminal/presentation/api_card_reversal_holds.h"
#include "features/terminal/presentation/card_reversal_driver.h"
#include "features/terminal/presentation/terminal_operations.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QPointer>
#include <QQuickItem>
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::customers;
using namespace std::chrono_literals;

namespace {

// Answers the first `refuseBookings` package bookings 503 itself; sends everything else on.
class BookingGate : public network::HttpTransport {
public:
    explicit BookingGate(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // The match is on the path alone: "/api/customer-packages/12/refund" counts as a booking,
        // while a path that goes on after "/refund" is passed through as ordinary traffic.
        const bool booking = request.path.starts_with("/api/customer-packages/") && request.path.ends_with("/refund");
        // The hook runs before the refusal below, so a test observes refused attempts as well as
        // those sent on, and sees the device as it stood when the booking left it.
        if (booking && onBooking)
            onBooking();
        // The count goes down by one for each booking turned away. With 3 set, the first, second
        // and third bookings are answered here and never reach the primary; a fourth would be sent
        // on.
        if (booking && refuseBookings > 0) {
            --refuseBookings;
            throw network::ApiError(network::ApiErrorKind::badResponse, request, network::ApiReply{503, {}, "{}", {}},
                                    "unavailable");
        }
        // The local copy lives in the coroutine frame, so the inner transport stays alive until
        // the reply arrives even if the gate itself is dropped in the meantime.
        const auto inner = inner_;
        co_return co_await inner->send(request);
    }
    int refuseBookings = 0;
    std::function<void()> onBooking;

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// A terminal that approves everything and counts the refunds it made.
struct ApprovingTerminal : terminal::PaymentTerminal {
    // Raised by both voidTxn and refund, so a sale given back either way counts as one. Lookups
    // leave it alone, which lets a test tell a second movement of money from a question about an
    // earlier one.
    int refunds = 0;
    // The order number asked for is echoed in the result, so the answer belongs to the request the
    // caller made. The authorisation code and last four digits are the same for every operation.
    terminal::PaymentResult approved(std::string mon) {
        terminal::PaymentResult x;
        x.outcome = terminal::PaymentOutcome::approved;
        x.merchantOrderNo = std::move(mon);
        x.authCode = std::string("A7");
        x.cardLast4 = std::string("4242");
        return x;
    }
    QCoro::Task<terminal::PaymentResult> sale(terminal::PaymentSaleRequest q) override { co_return approved(q.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> unreferencedRefund(terminal::UnreferencedRefundRequest q) override {
        co_return approved(q.merchantOrderNo);
    }
    QCoro::Task<terminal::PaymentResult> queryUnreferencedRefund(std::string m) override { co_return approved(m); }
    QCoro::Task<terminal::PaymentResult> voidTxn(terminal::PaymentReversalRequest q) override {
        ++refunds;
        co_return approved(q.merchantOrderNo);
    }
    QCoro::Task<terminal::PaymentResult> refund(terminal::PaymentReversalRequest q) override {
        ++refunds;
        co_return approved(q.merchantOrderNo);
    }
    QCoro::Task<terminal::PaymentResult> tipAdjust(terminal::PaymentTipAdjustRequest q) override { co_return approved(q.merchantOrderNo); }
    // An enquiry is answered as approved for whatever number it names. A later run that asks about
    // an earlier operation therefore learns that it went through, and the refund count does not
    // move.
    QCoro::Task<terminal::PaymentResult> query(std::string m) override { co_return approved(m); }
    QCoro::Task<terminal::PaymentResult> queryReversal(terminal::ReversalQuery q) override { co_return approved(q.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> batchClose() override { co_return approved("batch"); }
};

// Recovery prompts finish at once without asking anything, so a driver that shows one is never
// left waiting for a person.
struct SilentRecoveryPrompts : terminal::RecoveryPrompter {
    bool mounted() const override { return true; }
    QCoro::Task<void> show(terminal::RecoveryMode, terminal::PendingSale) override { co_return; }
};

// Reports itself mounted, so the card step finds a screen to work with, but opening and closing
// the operation dialog draw nothing.
struct HeadlessTerminalHost : terminal::TerminalDialogHost {
    bool mounted() const override { return true; }
    void open(terminal::TerminalOperationViewModel&) override {}
    void close(terminal::TerminalOperationViewModel&) override {}
    std::shared_ptr<terminal::RecoveryPrompter> recoveryPrompter() override { return std::make_shared<SilentRecoveryPrompts>(); }
};

// The device that refunds: its preferences (terminal settings, the card step's marker, the pending
// package records) outlive one program run; everything else is made again for each run.
struct RefundingDevice {
    // Declared before the rig because the rig's wrap callback assigns it. Members are initialised
    // in order, so a gate declared after the rig would be set to null again by its own
    // initialisation if wrap had already run.
    std::shared_ptr<BookingGate> gate;
    test::ScreenRig rig{{.wrap = [this](std::shared_ptr<network::InProcessTransport> primary) {
        gate = std::make_shared<BookingGate>(std::move(primary));
        return std::shared_ptr<network::HttpTransport>(gate);
    }}};
    std::shared_ptr<network::ApiClient> manager;
    device::InMemoryDevicePreferences prefs;
    // One terminal serves every run started on this device, so its refund count adds up across a
    // restart. That is what lets a test demand exactly 1 after two runs.
    std::shared_ptr<ApprovingTerminal> payment = std::make_shared<ApprovingTerminal>();
    std::int64_t packageId = 0;
    std::int64_t ticketId = 0;
    std::int64_t customerId = 0;
    // Not reset by start(), so keys stay distinct across runs: the first one drawn is
    // "package-key-1", and a later run continues from where the count stands.
    int keys = 0;
    std::vector<QString> failures;
    std::vector<QString> errors;
    std::vector<QString> successes;

    RefundingDevice() {
        test::StoreFixture& demo = rig.demo();
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + demo.lanToken);
        // The token carries the right to adjust packages and goes out in the headers of every
        // request this client makes, which is why ports() needs no elevation step. Its 43200
        // seconds are twelve hours, far longer than a test lasts.
        headers.set("X-Action-Token", demo.fx.tokens.mint({network::Permission::adjustPackage}, true, 1, 43200s).token);
        manager = std::make_shared<network::ApiClient>(gate, headers);
        manager->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
        db::AppDatabase& db = *demo.db;
        // The demonstration data must hold an active package that came from a ticket. The lookups
        // below read its ticket and customer as integers, and std::get throws if a column holds
        // another type, such as null.
        packageId = std::get<std::int64_t>(*db.selectValue(
            "SELECT id FROM customer_packages WHERE ticket_package_id IS NOT NULL AND status = 'active'"));
        ticketId = std::get<std::int64_t>(*db.selectValue("SELECT ticket_id FROM customer_packages WHERE id = ?", {packageId}));
        customerId = std::get<std::int64_t>(*db.selectValue("SELECT customer_id FROM customer_packages WHERE id = ?", {packageId}));
        // Written before any run starts, because the selector built in start() works from these
        // preferences. The address is never dialled: the factory given there ignores its argument
        // and returns the approving terminal.
        terminal::TerminalConfig::write(prefs, {terminal::TerminalTransport::lan, "10.0.0.8", terminal::TerminalBrand::dejavoo});
    }

    std::int64_t number(const std::string& sql) { return std::get<std::int64_t>(*rig.demo().db->selectValue(sql, {packageId})); }
    // The query must have one placeholder, which receives the package's id, and must yield a text
    // value.
    std::string text(const std::string& sql) { return std::get<std::string>(*rig.demo().db->selectValue(sql, {packageId})); }
    // Counts refund rows for the package's ticket. Tests take this number first and compare with
    // before + 1, so the check does not depend on how many refunds the demonstration data already
    // has.
    std::int64_t cardRefunds() {
        return std::get<std::int64_t>(*rig.demo().db->selectValue(
            "SELECT COUNT(*) FROM card_transactions WHERE ticket_id = ? AND trans_type = 'refund'", {ticketId}));
    }
    // Holds are counted over the whole store rather than for this ticket, so a result of 0 means
    // that no sale at all is still held.
    std::int64_t holds() {
        return std::get<std::int64_t>(*rig.demo().db->selectValue(
            "SELECT COUNT(*) FROM app_settings WHERE key LIKE 'card_reversal_hold:%'"));
    }

    // One run of the program: a driver, a marker store and a pending record store over the preferences.
    struct Run {
        std::shared_ptr<card_transactions::PendingCardRefundStore> records;
        std::shared_ptr<terminal::CardReversalDriver> driver;
        std::shared_ptr<HeadlessTerminalHost> host = std::make_shared<HeadlessTerminalHost>();
    };
    // Builds new objects around the old preferences and the same terminal. Whatever a second run
    // knows of the first must therefore come from the preferences or from the primary, as it would
    // after a real restart.
    Run start() {
        Run run;
        run.records = std::make_shared<card_transactions::PendingCardRefundStore>(prefs, nullptr, [] {});
        auto client = manager;
        auto primary = std::make_shared<terminal::TerminalPrimaryRepository>([client] { return client; });
        // A local copy that the factory lambda can capture by value, so the lambda shares
        // ownership of the terminal and does not need a pointer to the device.
        auto payment = this->payment;
        // The clock always gives the same instant, so two runs see no time pass between them.
        // Holds go through the manager's client to the primary, which is why they appear in its
        // settings and are still there when the run ends.
        run.driver = std::make_shared<terminal::CardReversalDriver>(
            std::make_shared<terminal::TerminalOperations>(terminal::TerminalOperationServices{
                std::make_shared<terminal::TerminalSelector>(
                    prefs, terminal::TerminalFactories{{}, {}, {}, {}, [payment](const std::string&) { return payment; },
                                                       [] { return false; }}),
                std::make_shared<terminal::PendingSaleStore>(prefs), nullptr, nullptr,
                [] { return std::int64_t{1700000000000}; }, 5000ms, 5000ms}),
            std::make_shared<terminal::ApiCardReversalHolds>(primary));
        // Has to agree with hasTerminal in ports(); otherwise the flow would take the card path
        // while its driver believed there was no terminal.
        run.driver->setTerminalConfigured([] { return true; });
        return run;
    }

    // The ports copy the run's shared pointers, so they may outlive the Run they were made from.
    // Several callbacks also capture the device itself, which must stay in place until the flow
    // has ended.
    PackageReversalPorts ports(const Run& run) {
        PackageReversalPorts p;
        p.source = std::make_shared<CustomerPackageRepository>(manager);
        p.records = run.records;
        p.hasTerminal = [] { return true; };
        auto cards = std::make_shared<card_transactions::CardTransactionRepository>(manager);
        p.saleForTicket = [cards](std::int64_t ticketId) {
            // The coroutine takes what it needs as parameters instead of captures. Parameters are
            // copied into the coroutine frame, while captures stay in the lambda object, which is
            // gone once this expression ends and would be missing when the coroutine resumes.
            return [](std::shared_ptr<card_transactions::CardTransactionRepository> cards,
                      std::int64_t ticketId) -> QCoro::Task<std::optional<PackageCardSale>> {
                auto looking = cards->saleForTicket(ticketId, std::nullopt, std::chrono::seconds(10));
                const std::optional<card_transactions::CardTransactionDto> sale = co_await std::move(looking);
                if (!sale)
                    co_return std::nullopt;
                PackageCardSale out;
                out.merchantOrderNo = sale->merchantOrderNo.value_or(QString()).toStdString();
                out.amount = sale->amount;
                co_return out;
            }(cards, ticketId);
        };
        auto driver = run.driver;
        auto host = run.host;
        p.driveCard = [driver, host](Money amount, QString key, QString, std::int64_t ticketId,
                                     std::optional<PackageCardSale> sale) {
            return [](std::shared_ptr<terminal::CardReversalDriver> driver, std::shared_ptr<HeadlessTerminalHost> host,
                      Money amount, QString key, std::int64_t ticketId,
                      std::optional<PackageCardSale> sale) -> QCoro::Task<PackageCardDrive> {
                std::optional<terminal::CardSaleRef> ref;
                // Without a sale the reference stays empty, and the driver is called all the same.
                // It is then for the driver to report that there is nothing to refund against,
                // which noTerminalOrSale passes on to the flow.
                if (sale) {
                    terminal::CardSaleRef r;
                    r.merchantOrderNo = sale->merchantOrderNo;
                    ref = r;
                }
                // A message from the driver fails the test at once, since none of these scenarios
                // expects one. The kind is fixed to "package_refund" here, so the third argument
                // given to driveCard has no effect.
                auto driving = driver->driveCardReversal(host, [](const QString& text) { ADD_FAILURE() << text.toStdString(); },
                                                         amount, std::move(key), QStringLiteral("package_refund"), ticketId,
                                                         terminal::ReversalType::refund, std::move(ref), std::nullopt, true);
                const terminal::CardReversalDrive drive = co_await std::move(driving);
                PackageCardDrive out;
                out.cardReversal = drive.cardReversal;
                out.keptMarker = drive.keptMarker;
                out.noTerminalOrSale = drive.notice == terminal::CardReversalNotice::noTerminalOrSale;
                out.proceed = drive.proceed;
                co_return out;
            }(driver, host, amount, std::move(key), ticketId, std::move(sale));
        };
        p.clearKeptMarker = [driver](const std::string& mon) { driver->clearKeptMarker(mon); };
        p.canAdjust = [] { return true; };
        // Staff take the primary's suggestion.
        p.refundDialog = [](PackageRefundPreviewDto opening, PackageRefundDialogViewModel::Preview) {
            PackageRefundChoice choice;
            choice.refundAmount = opening.suggestedRefund;
            // The preview may leave out the real amount or the maximum, and the suggestion then
            // stands in for it. A preview that suggests 40.00 and names no maximum gives a maximum
            // of 40.00.
            choice.refundRealFor = opening.refundRealFor.value_or(opening.suggestedRefundReal);
            choice.maxRefund = opening.maxRefund.value_or(opening.suggestedRefund);
            choice.reason = QStringLiteral("Moved away");
            return test::ready(std::optional<PackageRefundChoice>(choice));
        };
        p.confirm = [](QString, QString, QString, QString) { return test::ready(true); };
        // Keeps the text and declines to go on. That ends the flow with the refund still unbooked,
        // so one stopped run leaves one entry in failures however many bookings were tried.
        p.commitFailed = [this](QString text, bool) {
            failures.push_back(text);
            return test::ready(false);
        };
        p.askRecord = [](QString, bool, std::optional<QString>) { return test::ready(PackageRecordChoice::record); };
        p.toastSuccess = [this](QString t) { successes.push_back(t); };
        p.toastError = [this](QString t) { errors.push_back(t); };
        // The flow's delays run on the rig's timers, which stand still until someone fires them;
        // press() does that while it waits.
        p.timers = rig.timers.factory();
        p.newKey = [this] { return QStringLiteral("package-key-%1").arg(++keys); };
        return p;
    }

    // Runs one whole flow to its end. The package is read again from the primary on each call, so
    // a second press works with its present state and not with what an earlier run saw. A failed
    // ASSERT in here ends this function and not the test that called it.
    void press(PackageReversalPorts ports, const QString& kind) {
        PackageReversalTarget target;
        target.customerId = customerId;
        const std::vector<CustomerPackageDto> owned = test::waitFor(CustomerPackageRepository(manager).forCustomer(customerId));
        for (const CustomerPackageDto& p : owned)
            if (p.id == packageId)
                target.package = p;
        ASSERT_EQ(target.package.id, packageId);
        // Shared rather than a plain local: if the wait below times out, the detached flow may
        // still be running and must not write to a variable of a function that has returned.
        auto done = std::make_shared<bool>(false);
        utils::detach(
            [](PackageReversalPorts ports, PackageReversalTarget target, QString kind, std::shared_ptr<bool> done) -> QCoro::Task<> {
                auto running = runPackageReversal(std::move(ports), std::move(target), std::move(kind));
                co_await std::move(running);
                *done = true;
            }(std::move(ports), target, kind, done),
            {});
        // Every poll fires the next pending timer, so the pauses between booking attempts cost no
        // real time. If the flow never ends, done stays false and the check fails after 10000 ms.
        ASSERT_TRUE(test::waitUntil([&] {
            rig.timers.fireNext();
            return *done;
        }, 10000));
    }
};

TEST(PackageCardRefundEndToEnd, TheDemoPackageIsRefundedToItsCardOnceAcrossARestart) {
    RefundingDevice device;
    ASSERT_EQ(device.holds(), 0);
    const std::int64_t before = device.cardRefunds();
    {
        RefundingDevice::Run first = device.start();
        std::vector<bool> recordedAtBooking;
        // The lambda holds references to the run and the vector of this block, so it has to be
        // cleared before the block ends; the second run's booking would otherwise call into
        // destroyed objects.
        device.gate->onBooking = [&] { recordedAtBooking.push_back(first.records->peek(card_transactions::CardRefundKind::package, device.packageId).has_value()); };
        // Three refusals use up every attempt of this press, as the three entries checked below
        // show. The count is then back at 0, so the booking after the restart reaches the primary.
        device.gate->refuseBookings = 3;
        device.press(device.ports(first), QStringLiteral("refund"));
        device.gate->onBooking = {};
        EXPECT_EQ(recordedAtBooking, (std::vector<bool>{true, true, true})) << "the record stands before every attempt";
        EXPECT_EQ(device.payment->refunds, 1);
        ASSERT_EQ(device.failures.size(), 1u);
        EXPECT_TRUE(device.failures.front().contains(QStringLiteral("but this device has not recorded it yet")));
        EXPECT_EQ(device.text("SELECT status FROM customer_packages WHERE id = ?"), "active");
        EXPECT_EQ(device.holds(), 1) << "the primary keeps the sale held for the record";
    }
    // The program starts again over the same preferences; Record refund books what the card got back.
    RefundingDevice::Run second = device.start();
    ASSERT_TRUE(second.records->peek(card_transactions::CardRefundKind::package, device.packageId));
    // No kind is given this time: the stored record decides what is done, and askRecord answers
    // that it should be booked.
    device.press(device.ports(second), QString());
    EXPECT_EQ(device.payment->refunds, 1) << "the terminal is not used again";
    EXPECT_EQ(device.errors, std::vector<QString>{});
    EXPECT_EQ(device.successes, std::vector<QString>{QStringLiteral("Done.")});
    EXPECT_EQ(device.text("SELECT status FROM customer_packages WHERE id = ?"), "refunded");
    EXPECT_EQ(device.cardRefunds(), before + 1);
    EXPECT_FALSE(second.records->peek(card_transactions::CardRefundKind::package, device.packageId));
    EXPECT_EQ(device.holds(), 0) << "the booked reversal gave the hold up";
}

TEST(PackageCardRefundEndToEnd, AFlowStoppedBetweenTheApprovalAndItsRecordBooksThatApprovalOnce) {
    RefundingDevice device;
    const std::int64_t before = device.cardRefunds();
    {
        // The program stops right after the terminal approved: no record, no booking.
        RefundingDevice::Run first = device.start();
        PackageReversalPorts ports = device.ports(first);
        // The original step is copied out before the port is replaced. A replacement that called
        // ports.driveCard itself would call itself without end.
        const auto drive = ports.driveCard;
        ports.driveCard = [drive](Money amount, QString key, QString kind, std::int64_t ticketId,
                                  std::optional<PackageCardSale> sale) {
            return [](decltype(drive) drive, Money amount, QString key, QString kind, std::int64_t ticketId,
                      std::optional<PackageCardSale> sale) -> QCoro::Task<PackageCardDrive> {
                auto driving = drive(amount, std::move(key), std::move(kind), ticketId, std::move(sale));
                // The real card step runs to its end and its result is thrown away. By the time of
                // the throw the terminal has approved, the marker is kept and the hold is taken,
                // but the flow has heard nothing of it.
                co_await std::move(driving);
                throw std::runtime_error("the program stopped");
            }(drive, amount, std::move(key), std::move(kind), ticketId, std::move(sale));
        };
        device.press(std::move(ports), QStringLiteral("refund"));
        EXPECT_EQ(device.payment->refunds, 1);
        EXPECT_FALSE(first.records->peek(card_transactions::CardRefundKind::package, device.packageId));
        EXPECT_EQ(device.text("SELECT status FROM customer_packages WHERE id = ?"), "active");
        EXPECT_TRUE(terminal::PendingSaleStore(device.prefs).read()) << "the card step kept its marker";
    }
    // A manager clears the hold left behind; the next Refund finds the approval and books it.
    test::waitFor(card_transactions::CardReversalHoldRepository(device.manager).release("package-key-1", device.ticketId));
    // The hold was taken under the first key this device drew, which is why the release names
    // "package-key-1". It has to be gone before the next press, which draws a new key and would
    // meet the old hold as somebody else's.
    ASSERT_EQ(device.holds(), 0);
    // The stopped run may have reported its failure, so the list is emptied to make the later
    // check speak for the second run alone.
    device.errors.clear();
    RefundingDevice::Run second = device.start();
    device.press(device.ports(second), QStringLiteral("refund"));
    EXPECT_EQ(device.payment->refunds, 1) << "the approval stands for the refund";
    EXPECT_EQ(device.errors, std::vector<QString>{});
    EXPECT_EQ(device.text("SELECT status FROM customer_packages WHERE id = ?"), "refunded");
    EXPECT_EQ(device.cardRefunds(), before + 1);
    EXPECT_FALSE(terminal::PendingSaleStore(device.prefs).read()) << "the marker goes once the record stands";
}

} // namespace

namespace {

TEST(PackageCardRefundEndToEnd, ASaleHeldByAnotherRefundIsToldWithWhoHoldsItAndNothingMoves) {
    RefundingDevice device;
    // Gives the sale in whole cents. Rounding comes before the cast because the cast cuts off
    // decimals: 19.99 * 100 can come out just under 1999 in floating point and would be cut to
    // 1998.
    const std::int64_t card = std::get<std::int64_t>(*device.rig.demo().db->selectValue(
        "SELECT CAST(ROUND(amount * 100) AS INTEGER) FROM card_transactions WHERE ticket_id = ? AND trans_type = 'sale'",
        {device.ticketId}));
    // Another refund of the same sale started elsewhere and holds it on the primary.
    test::waitFor(card_transactions::CardReversalHoldRepository(device.manager)
                      .acquire("another-refund", device.ticketId, QStringLiteral("refund"), Money::fromCents(card)));
    ASSERT_EQ(device.holds(), 1);
    RefundingDevice::Run run = device.start();
    PackageReversalPorts ports = device.ports(run);
    // Replaced so that the refusal is worded with a device name. The lookup returns "Front Desk"
    // for whatever id it is asked about, so the text below does not depend on how the primary
    // names the holder.
    ports.holdMessage = [](const std::exception_ptr& failure) {
        return packageHoldRefusal(failure, [](const QString&) { return std::optional<QString>(QStringLiteral("Front Desk")); });
    };
    device.press(std::move(ports), QStringLiteral("refund"));
    ASSERT_EQ(device.errors.size(), 1u);
    EXPECT_TRUE(device.errors.front().startsWith(QStringLiteral("A card refund for this sale was started on Front Desk by ")))
        << device.errors.front().toStdString();
    EXPECT_TRUE(device.errors.front().endsWith(QStringLiteral("Nothing was refunded now."))) << device.errors.front().toStdString();
    // The hold is asked for before the card is touched, so a refused hold means that the terminal
    // was never used and no pending record was written.
    EXPECT_EQ(device.payment->refunds, 0);
    EXPECT_EQ(device.text("SELECT status FROM customer_packages WHERE id = ?"), "active");
    EXPECT_FALSE(run.records->peek(card_transactions::CardRefundKind::package, device.packageId));
}

TEST(PackageCardRefundEndToEnd, TheDemoPackageIsRefundedFromItsBarToItsCard) {
    RefundingDevice device;
    const std::int64_t before = device.cardRefunds();
    AppToast toast{nullptr};
    toast.attachHost();
    QPointer<QQuickItem> overlay;
    // The overlay is looked up when a dialog is opened, not now: it is still null here and is set
    // once the screen has loaded. QPointer turns null again if the item is destroyed.
    KitDialogs dialogs{[&overlay] { return overlay.data(); }};
    ScreenServices services = device.rig.services();
    services.toast = &toast;
    services.dialogs = &dialogs;
    CustomersScreenViewModel vm(services);
    ASSERT_TRUE(test::waitUntil([&] { return vm.bodyState() == QStringLiteral("rows"); }));
    const auto manager = std::make_shared<CustomerPackageRepository>(device.manager);
    vm.setPackageSource([manager] { return manager; });
    const RefundingDevice::Run run = device.start();
    vm.setPackageFacts([records = run.records](const CustomerPackageDto& p) {
        PackageBarFacts facts;
        facts.stored = records->peek(card_transactions::CardRefundKind::package, p.id).has_value();
        return facts;
    });
    CustomersScreenViewModel::PackageMoneyPorts money;
    money.ticketBlock = [](std::int64_t) { return test::ready(PackageTicketBlock{}); };
    // New ports are made for each reversal, over the same run and the same key counter. The checks
    // below look for the real dialog and toast, not for the scripted answers that ports() fills
    // in.
    money.reversal = [&device, run] { return device.ports(run); };
    vm.setPackageMoney(money);

    // Declared after the view model, so it is destroyed first and the loaded screen never outlives
    // the object it is bound to.
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/customers/presentation/CustomersScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}));
    overlay = harness.root();
    QQuickItem* root = harness.view().contentItem();
    vm.select(device.customerId);
    harness.click(test::findVisibleItem(root, QStringLiteral("customerDetailTab-3")));
    const QString more = QStringLiteral("packageMore-%1").arg(device.packageId);
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, more) != nullptr; }));
    harness.click(test::findVisibleItem(root, more));
    const QString refundChip = QStringLiteral("packageChip-refund-%1").arg(device.packageId);
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, refundChip) != nullptr; }));
    harness.click(test::findVisibleItem(root, refundChip));
    QQuickItem* dialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = test::findVisibleItem(root, QStringLiteral("packageRefundDialog"))) != nullptr; }));
    auto* refund = qobject_cast<PackageRefundDialogViewModel*>(dialog->property("vm").value<QObject*>());
    ASSERT_NE(refund, nullptr);
    // The button is pressed only once the dialog says a refund is possible; a click before that
    // would not start one.
    ASSERT_TRUE(test::waitUntil([&] { return refund->canRefund(); }));
    harness.click(test::findVisibleItem(root, QStringLiteral("packageRefundConfirm")));
    ASSERT_TRUE(test::waitUntil([&] { return toast.message() == QStringLiteral("Done."); }, 10000)) << toast.message().toStdString();
    EXPECT_EQ(device.payment->refunds, 1);
    EXPECT_EQ(device.text("SELECT status FROM customer_packages WHERE id = ?"), "refunded");
    EXPECT_EQ(device.cardRefunds(), before + 1);
    EXPECT_FALSE(run.records->peek(card_transactions::CardRefundKind::package, device.packageId));
    EXPECT_EQ(device.holds(), 0);
    EXPECT_TRUE(test::waitUntil([&] {
        return test::visibleText(test::findVisibleItem(root, QStringLiteral("packageRow-%1").arg(device.packageId)))
            .contains(QStringLiteral("Refunded"));
    }));
    EXPECT_TRUE(test::waitUntil([&] { return !vm.packageBusy(device.packageId); }));
}

} // namespace
