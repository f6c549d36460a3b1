// A package sold on a ticket that took an online deposit, refunded from the customer's package bar:
// its money goes back through the refund payout (the real payout driver over a terminal that
// approves) to the in-process primary, booked under the manager's PIN that the signed-in staff
// member, who may not adjust packages, was lent.

#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"
#include "core/terminal/pending_refund_payout_store.h"
#include "core/terminal/pending_sale_store.h"
#include "core/terminal/terminal_config.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/customers/presentation/customers_screen_view_model.h"
#include "features/customers/presentation/package_refund_dialog_view_model.h"
#include "features/customers/presentation/package_reversal_flow.h"
#include "features/staff/data/staff_auth_repository.h"
#include "features/terminal/data/terminal_primary_repository.h"
#include "features/terminal/presentation/api_card_reversal_holds.h"
#include "features/terminal/presentation/card_reversal_driver.h"
#include "features/terminal/presentation/package_card_terminal.h"
#include "features/terminal/presentation/refund_payout_driver.h"
#include "features/terminal/presentation/terminal_operations.h"
#include "features/terminal/presentation/terminal_screen_host.h"
#include "features/terminal/presentation/terminal_services.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QPointer>
#include <QQuickItem>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::customers;
using namespace std::chrono_literals;

namespace {

// Notes the action token of every package booking, and can let another device act just before one.
class BookingWatch : public network::HttpTransport {
public:
    explicit BookingWatch(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        if (request.path.starts_with("/api/customer-packages/") && request.path.ends_with("/refund")) {
            // Noted before the hook and the refusal, so a booking that gets a 503 is still in the
            // list. A booking sent without a token leaves an empty entry, which keeps the length
            // equal to the number of attempts.
            bookingTokens.push_back(request.headers.get("X-Action-Token").value_or(""));
            // Runs at the last moment before the primary could see the booking. In the payout flow
            // the card has been refunded by then, so a change made here falls between the approval
            // and its booking.
            if (beforeBooking)
                beforeBooking();
            if (unavailable > 0) {
                --unavailable;
                throw network::ApiError(network::ApiErrorKind::badResponse, request, network::ApiReply{503, {}, "{}", {}},
                                        "unavailable");
            }
        }
        // Held in the coroutine frame so that the inner transport lives until the reply has
        // arrived.
        const auto inner = inner_;
        co_return co_await inner->send(request);
    }
    std::vector<std::string> bookingTokens;
    std::function<void()> beforeBooking;
    int unavailable = 0;   // package bookings still to answer 503

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// Approves every refund to a card and counts them.
struct PayoutTerminal : terminal::PaymentTerminal {
    // Counts unreferenced refunds too, because a sale paid by online deposit has no card sale on
    // the terminal to refer back to. Enquiries do not count.
    int refunds = 0;
    // The last four digits given here come back twice in the checks: in the toast shown to staff
    // and in the card transaction row on the primary.
    terminal::PaymentResult approved(std::string mon) {
        terminal::PaymentResult x;
        x.outcome = terminal::PaymentOutcome::approved;
        x.merchantOrderNo = std::move(mon);
        x.transNo = std::string("TN5");
        x.authCode = std::string("A5");
        x.cardLast4 = std::string("4242");
        x.cardBrand = std::string("VISA");
        return x;
    }
    QCoro::Task<terminal::PaymentResult> sale(terminal::PaymentSaleRequest q) override { co_return approved(q.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> unreferencedRefund(terminal::UnreferencedRefundRequest q) override {
        ++refunds;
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
    QCoro::Task<terminal::PaymentResult> query(std::string m) override { co_return approved(m); }
    QCoro::Task<terminal::PaymentResult> queryReversal(terminal::ReversalQuery q) override { co_return approved(q.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> batchClose() override { co_return approved("batch"); }
};

// The payout's commits through the terminal feature's primary repository, as the program sends them.
struct PrimaryPayoutCommits : terminal::RefundPayoutCommits {
    std::shared_ptr<terminal::TerminalPrimaryRepository> repo;
    QCoro::Task<> commit(std::string op, std::int64_t ticketId, std::optional<std::int64_t> targetId,
                         nlohmann::ordered_json body, std::string key, std::optional<std::string> token) override {
        // A copy in the coroutine frame keeps the repository alive while the request is on its
        // way. The token is handed over with each commit instead of being fixed in the client's
        // headers, so each booking can go out under a different manager's PIN.
        const auto r = repo;
        co_await r->commitPayout(std::move(op), ticketId, targetId, std::move(body), std::move(key), std::move(token));
    }
};

// A signed-in staff member who may not adjust packages; the elevation's token is held here, as
// the session holds it, until the payout takes it.
struct StaffWithoutTheRight : terminal::PayoutStaff {
    std::optional<std::string> held;
    // Everything is allowed except adjusting packages and settling the card batch, so the flow has
    // to ask for a manager before it can refund a package.
    bool can(Permission p) const override { return p != Permission::adjustPackage && p != Permission::settleCardBatch; }
    std::optional<std::int64_t> staffId() const override { return 7; }
    // Taking empties the slot, so a token is handed out once: a first call returns it and a second
    // returns nothing until another PIN is entered or the token is put back.
    std::optional<std::string> takeToken() override { return std::exchange(held, std::nullopt); }
    // A returned token does not replace one that arrived in the meantime; with a token already
    // held, the older one is dropped.
    void restoreToken(const std::string& t) override {
        if (!held)
            held = t;
    }
    std::optional<std::int64_t> lastElevatedStaffId() const override { return std::nullopt; }
    // The PIN dialog: a manager's PIN checked by the primary; its token is held.
    std::function<QCoro::Task<std::optional<std::string>>()> managerPin;
    std::vector<Permission> asked;
    // The request is noted before it is answered, so asked also lists the ones that were refused.
    // A PIN that fails returns false and leaves a token already held as it was.
    QCoro::Task<bool> askPrivilege(Permission p) override {
        asked.push_back(p);
        if (!managerPin)
            co_return false;
        auto asking = managerPin();
        const std::optional<std::string> token = co_await std::move(asking);
        if (token)
            held = token;
        co_return token.has_value();
    }
};

// The store's demonstration data with one change of this test's own: the sold package's ticket
// was paid by the guest's online deposit, so its money goes back through the refund payout.
struct DepositDevice {
    // Stands before the rig for the sake of initialisation order: the rig's wrap callback assigns
    // it, and a later declaration could set it to null again.
    std::shared_ptr<BookingWatch> watch;
    test::ScreenRig rig{{.wrap = [this](std::shared_ptr<network::InProcessTransport> primary) {
        watch = std::make_shared<BookingWatch>(std::move(primary));
        return std::shared_ptr<network::HttpTransport>(watch);
    }}};
    // Must come before the two record stores below, whose initialisers already use it. Tests look
    // into those same stores to see what the device still has pending.
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<PayoutTerminal> payment = std::make_shared<PayoutTerminal>();
    std::shared_ptr<StaffWithoutTheRight> staff = std::make_shared<StaffWithoutTheRight>();
    std::shared_ptr<terminal::PendingRefundPayoutStore> payoutRecords = std::make_shared<terminal::PendingRefundPayoutStore>(prefs);
    std::shared_ptr<card_transactions::PendingCardRefundStore> packageRecords =
        std::make_shared<card_transactions::PendingCardRefundStore>(prefs, nullptr, [] {});
    AppToast toast{nullptr};
    QPointer<QQuickItem> overlay;
    KitDialogs dialogs{[this] { return overlay.data(); }};
    std::shared_ptr<terminal::TerminalServices> terms = std::make_shared<terminal::TerminalServices>();
    std::int64_t packageId = 0;
    std::int64_t ticketId = 0;
    std::int64_t customerId = 0;
    std::int64_t managerId = 0;
    std::string managerToken;
    QString managerPin;
    // Counts every time the PIN is asked for, while granted grows only when the primary accepts
    // it. The two differ if a PIN is turned down.
    int pinsAsked = 0;
    std::vector<std::string> granted;   // the tokens the manager's PIN was given
    // Package keys and payout keys draw from the same counter, so no number is used twice: if
    // "package-key-1" is drawn first, the payout that follows gets "payout-key-2".
    int keys = 0;

    DepositDevice() {
        db::AppDatabase& db = *rig.demo().db;
        packageId = std::get<std::int64_t>(*db.selectValue(
            "SELECT id FROM customer_packages WHERE ticket_package_id IS NOT NULL AND status = 'active' ORDER BY id LIMIT 1"));
        ticketId = std::get<std::int64_t>(*db.selectValue("SELECT ticket_id FROM customer_packages WHERE id = ?", {packageId}));
        customerId = std::get<std::int64_t>(*db.selectValue("SELECT customer_id FROM customer_packages WHERE id = ?", {packageId}));
        // Turns the ticket's payments into an online deposit directly in the database, before any
        // screen has loaded the customer, so the flow sees the sale as deposit-paid from the
        // start.
        db.execute("UPDATE payments SET method = 'online_deposit' WHERE ticket_id = ?", {ticketId});
        // With its card rows removed, the ticket has no card sale to refund against. It also means
        // that any card row found for the ticket later was written by the test's own refund.
        db.execute("DELETE FROM card_transactions WHERE ticket_id = ?", {ticketId});
        // The first demonstration PIN whose role may adjust packages is the manager's.
        staff::StaffAuthRepository auth([c = rig.client] { return c; });
        // The PINs are tried in order until the primary returns a staff member who may adjust
        // packages. If none does, managerToken stays empty and the check after the loop reports
        // it.
        for (const char* pin : {"2468", "1357", "8642", "9753", "3141", "2718"}) {
            const auto found = test::waitFor(auth.findByPin(QString::fromLatin1(pin), Permission::adjustPackage));
            if (found) {
                managerId = found->staff.id;
                managerToken = found->actionToken.toStdString();
                managerPin = QString::fromLatin1(pin);
                break;
            }
        }
        // EXPECT and not ASSERT, because a fatal assertion contains a return statement that a
        // constructor does not allow.
        EXPECT_FALSE(managerToken.empty());
        // The callback keeps a pointer to this device, so the device must not be moved and must
        // outlive any PIN request still running.
        staff->managerPin = [this] { return pinToken(); };
        toast.attachHost();
        buildTerminal();
    }

    // Wires up the terminal feature around single shared objects: the drivers, the screen host and
    // the services handed to the customer screen all use the same markers, payout records and
    // staff. With separate ones, a payout stored by the driver could go unnoticed by the screen.
    void buildTerminal() {
        terminal::TerminalConfig::write(prefs, {terminal::TerminalTransport::lan, "10.0.0.8", terminal::TerminalBrand::dejavoo});
        auto client = rig.client;
        auto repo = std::make_shared<terminal::TerminalPrimaryRepository>([client] { return client; });
        auto payment = this->payment;
        auto selector = std::make_shared<terminal::TerminalSelector>(
            prefs, terminal::TerminalFactories{{}, {}, {}, {}, [payment](const std::string&) { return payment; }, [] { return false; }});
        auto markers = std::make_shared<terminal::PendingSaleStore>(prefs);
        auto operations = std::make_shared<terminal::TerminalOperations>(terminal::TerminalOperationServices{
            selector, markers, nullptr, nullptr, [] { return std::int64_t{1700000000000}; }, 5000ms, 5000ms});
        // One holder serves both the card reversals and the payouts, so both take their holds on
        // the primary through the same repository.
        auto holds = std::shared_ptr<terminal::CardReversalHolds>(std::make_shared<terminal::ApiCardReversalHolds>(repo));
        auto reversals = std::make_shared<terminal::CardReversalDriver>(operations, holds);
        reversals->setTerminalConfigured([] { return true; });

        terminal::TerminalScreenHost::Parts parts;
        parts.dialogs = [this]() -> KitDialogs* { return &dialogs; };
        parts.toast = [this]() -> AppToast* { return &toast; };
        parts.markers = markers;
        parts.records = payoutRecords;
        parts.orderNumberOf = [repo](std::int64_t id) { return repo->ticketOrderNumber(id); };
        parts.staff = staff;
        parts.mounted = [] { return true; };

        terminal::RefundPayoutServices ps;
        ps.records = payoutRecords;
        ps.markers = markers;
        auto commits = std::make_shared<PrimaryPayoutCommits>();
        commits->repo = repo;
        ps.commits = commits;
        ps.reversals = reversals;
        ps.holds = holds;
        // Clearing a hold by hand plays no part in these tests, so this finishes at once without a
        // request. A hold that is gone at the end was therefore given up by the booking and not by
        // this call.
        ps.clearHold = [](std::int64_t, QString) { return test::ready(); };
        ps.staff = staff;
        ps.terminalConfigured = [] { return true; };
        // The transport and the address repeat what was written to the preferences above and have
        // to stay in step with it.
        ps.transportName = [] { return std::string("lan"); };
        ps.dejavooTerminalIp = [] { return std::optional<std::string>("10.0.0.8"); };
        // With no delays listed, an unanswered booking is not sent again by itself. One 503 is
        // then enough to leave the payout pending, and bookingTokens holds one entry for each time
        // staff started a booking.
        ps.retryDelays = {};
        ps.clock = [] { return QDateTime::currentDateTimeUtc(); };
        ps.newKey = [this] { return "payout-key-" + std::to_string(++keys); };

        terms->selector = selector;
        terms->markers = markers;
        terms->payoutRecords = payoutRecords;
        terms->operations = operations;
        terms->reversals = reversals;
        terms->payouts = std::make_shared<terminal::RefundPayoutDriver>(std::move(ps));
        terms->host = std::make_shared<terminal::TerminalScreenHost>(std::move(parts));
    }

    // A manager's PIN typed into the PIN dialog, checked by the primary: the token it lends.
    QCoro::Task<std::optional<std::string>> pinToken() {
        ++pinsAsked;
        // The repository is a local of the coroutine, so it lives in the frame and is still there
        // when the awaited check resumes.
        staff::StaffAuthRepository auth([c = rig.client] { return c; });
        auto asking = auth.findByPin(managerPin, Permission::adjustPackage);
        const std::optional<staff::StaffAuthResult> found = co_await std::move(asking);
        if (!found)
            co_return std::nullopt;
        std::optional<std::string> token = found->actionToken.toStdString();
        granted.push_back(*token);
        co_return token;
    }

    // The reversal's ports as the customers module gives them, the elevation being the manager's
    // PIN checked by the primary.
    PackageReversalPorts ports() {
        const customers::PackageCardTerminalPort port = terminal::packageCardTerminalPort(terms);
        PackageReversalPorts p;
        p.records = packageRecords;
        p.hasTerminal = port.hasTerminal;
        // Matches the card rows removed in the constructor: no card sale is found, and the money
        // has to go back another way.
        p.saleForTicket = [](std::int64_t) { return test::ready(std::optional<PackageCardSale>()); };
        // A guard: if the flow chose the card step for this ticket the test would fail here, even
        // if the refund then appeared to succeed.
        p.driveCard = [](Money, QString, QString, std::int64_t, std::optional<PackageCardSale>) {
            ADD_FAILURE() << "a deposit-paid sale goes back through its payout, never the card step";
            return test::ready(PackageCardDrive{});
        };
        p.clearKeptMarker = port.clearKeptMarker;
        p.giveBackLines = port.giveBackLines;
        p.payout = port.payout;
        // Saying no here is what sends the flow to elevate below, and so to the manager's PIN.
        p.canAdjust = [] { return false; };
        p.elevate = [this] {
            // The device is passed as a parameter because a captured pointer would live in the
            // lambda object, which is gone by the time the coroutine resumes after the PIN check.
            return [](DepositDevice* device) -> QCoro::Task<PackageElevation> {
                auto asking = device->pinToken();
                const std::optional<std::string> token = co_await std::move(asking);
                co_return PackageElevation{token.has_value(), token};
            }(this);
        };
        p.staffId = [] { return std::optional<std::int64_t>(7); };
        p.newKey = [this] { return QStringLiteral("package-key-%1").arg(++keys); };
        return p;
    }

    // The placeholder here receives the package's id, while the one in count() below receives the
    // ticket's id. A query moved from one to the other would compare the wrong column without any
    // error.
    std::string text(const std::string& sql) { return std::get<std::string>(*rig.demo().db->selectValue(sql, {packageId})); }
    std::int64_t count(const std::string& sql) { return rig.count(sql, {ticketId}); }
};

} // namespace

namespace {

// Refers to the device without owning it, so the device has to be created first. Inside, the view
// model comes before the harness, which means the loaded screen is destroyed before the object it
// shows.
struct BarScreen {
    DepositDevice& device;
    CustomersScreenViewModel vm;
    test::QmlHarness harness;
    QQuickItem* root = nullptr;

    explicit BarScreen(DepositDevice& d) : device(d), vm(services(d)) {
        vm.setPackageSource([c = d.rig.client] { return std::make_shared<CustomerPackageRepository>(c); });
        vm.setPackageFacts([&d](const CustomerPackageDto& p) {
            PackageBarFacts facts;
            facts.stored = d.packageRecords->peek(card_transactions::CardRefundKind::package, p.id).has_value();
            // A payout is stored under its ticket, so a package without a ticket can have none.
            const auto payout = p.ticketId ? d.payoutRecords->peek(*p.ticketId) : std::nullopt;
            // The payout has to belong to this package. If two packages came from one ticket and
            // the payout is for the first, the second offers nothing to finish.
            facts.finishRecord = payout && payout->targetId == p.id;
            // Also true when a record exists for the ticket but peek yields nothing. The package
            // then counts as having a payout pending, although there is no record it could be
            // matched with.
            facts.payoutPendingHere = p.ticketId && d.payoutRecords->exists(*p.ticketId) && (!payout || payout->targetId == p.id);
            return facts;
        });
        CustomersScreenViewModel::PackageMoneyPorts money;
        // This device's payout records block the sale ticket, as the module's block reads them.
        money.ticketBlock = [&d](std::int64_t ticketId) {
            PackageTicketBlock block;
            block.state.refundPayoutPending = d.payoutRecords->exists(ticketId);
            return test::ready(std::move(block));
        };
        money.reversal = [&d] { return d.ports(); };
        money.finishPayout = terminal::packageCardTerminalPort(d.terms).finishPayout;
        vm.setPackageMoney(money);
    }
    // Static because it is called from the initialiser list, before the view model exists. It
    // points the screen's toast and dialogs at the device's own, where the tests read them.
    static ScreenServices services(DepositDevice& d) {
        ScreenServices s = d.rig.services();
        s.toast = &d.toast;
        s.dialogs = &d.dialogs;
        return s;
    }

    // Leaves the customer's package tab open with the package's bar unfolded. The steps depend on
    // each other: the list must have rows before a customer is selected, and the package button
    // appears only after the tab has been clicked.
    bool open() {
        if (!test::waitUntil([&] { return vm.bodyState() == QStringLiteral("rows"); }))
            return false;
        if (!harness.load(QStringLiteral("features/customers/presentation/CustomersScreen.qml"),
                          {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}))
            return false;
        // Has to be set before anything opens a dialog, since the dialogs ask the device for this
        // item at that moment.
        device.overlay = harness.root();
        root = harness.view().contentItem();
        vm.select(device.customerId);
        harness.click(test::findVisibleItem(root, QStringLiteral("customerDetailTab-3")));
        const QString more = QStringLiteral("packageMore-%1").arg(device.packageId);
        if (!test::waitUntil([&] { return test::findVisibleItem(root, more) != nullptr; }))
            return false;
        harness.click(test::findVisibleItem(root, more));
        return true;
    }
    // Waits up to ten seconds for a visible item of that name and returns null if none turns up,
    // so the caller must check the result before clicking it.
    QQuickItem* waitFor(const QString& name) {
        QQuickItem* item = nullptr;
        test::waitUntil([&] { return (item = test::findVisibleItem(root, name)) != nullptr; }, 10000);
        return item;
    }
    // Refund from the bar, the dialog's suggestion taken, then the payout dialog's card confirmed.
    bool refundToCard() {
        // Each step returns false as soon as its item is missing. A result of true means that the
        // card refund was confirmed in the payout dialog, not that it has been booked, so the
        // tests wait for the outcome themselves.
        QQuickItem* chip = waitFor(QStringLiteral("packageChip-refund-%1").arg(device.packageId));
        if (!chip)
            return false;
        harness.click(chip);
        QQuickItem* dialog = waitFor(QStringLiteral("packageRefundDialog"));
        if (!dialog)
            return false;
        auto* refund = qobject_cast<PackageRefundDialogViewModel*>(dialog->property("vm").value<QObject*>());
        if (!refund || !test::waitUntil([&] { return refund->canRefund(); }))
            return false;
        harness.click(test::findVisibleItem(root, QStringLiteral("packageRefundConfirm")));
        QQuickItem* confirm = waitFor(QStringLiteral("refundPayoutDialogConfirm"));
        if (!confirm)
            return false;
        harness.click(confirm);
        return true;
    }
};

TEST(PackagePayoutRefundEndToEnd, ADepositPaidPackageGoesBackToTheCardUnderTheManagersPin) {
    DepositDevice device;
    ASSERT_EQ(device.count("SELECT COUNT(*) FROM card_transactions WHERE ticket_id = ?"), 0);
    BarScreen screen(device);
    ASSERT_TRUE(screen.open());
    ASSERT_TRUE(screen.refundToCard());
    ASSERT_TRUE(test::waitUntil([&] { return device.toast.message().startsWith(QStringLiteral("Refunded ")); }, 10000))
        << device.toast.message().toStdString();
    EXPECT_TRUE(device.toast.message().endsWith(QStringLiteral("to card ••4242"))) << device.toast.message().toStdString();
    // One PIN covers the whole refund: the token obtained for the package flow is also the one the
    // payout books with, so staff are not asked again.
    EXPECT_EQ(device.pinsAsked, 1);
    ASSERT_EQ(device.granted.size(), 1u);
    EXPECT_EQ(device.payment->refunds, 1);
    EXPECT_EQ(device.watch->bookingTokens, device.granted)
        << "the one booking went out under the manager's token";
    EXPECT_FALSE(device.staff->held) << "the payout took the token it was lent";
    // What a peer reads on the primary afterwards.
    EXPECT_EQ(device.text("SELECT status FROM customer_packages WHERE id = ?"), "refunded");
    // The actor must be the manager whose PIN was used and not staff member 7, who is signed in
    // and pressed the buttons.
    EXPECT_EQ(device.rig.count("SELECT COUNT(*) FROM audit_log WHERE action = 'package_refunded' AND entity_id = ? "
                               "AND actor_staff_id = ?",
                               {device.packageId, device.managerId}),
              1)
        << "the refund is the manager's";
    // The manager's id is written into the query text because count() binds a single value, the
    // ticket's id, which is compared here with the ticket recorded inside the audit entry.
    EXPECT_EQ(device.count("SELECT COUNT(*) FROM audit_log WHERE action = 'refund_payout_card' AND actor_staff_id = "
                           + std::to_string(device.managerId) + " AND json_extract(after_json, '$.ticketId') = ?"),
              1);
    EXPECT_EQ(device.rig.count("SELECT COUNT(*) FROM customer_package_transactions WHERE customer_package_id = ? AND type = 'refund'",
                               {device.packageId}),
              1);
    EXPECT_EQ(device.count("SELECT COUNT(*) FROM card_transactions WHERE ticket_id = ? AND trans_type = 'refund' "
                           "AND card_last4 = '4242'"),
              1);
    // No filter on the type this time: the constructor removed all card rows of this ticket, so a
    // total of 1 shows that the refund was written and no sale row was made up to go with it.
    EXPECT_EQ(device.count("SELECT COUNT(*) FROM card_transactions WHERE ticket_id = ?"), 1);
    EXPECT_FALSE(device.payoutRecords->exists(device.ticketId));
    EXPECT_EQ(device.rig.count("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'card_reversal_hold:%'"), 0);
    EXPECT_TRUE(test::waitUntil([&] {
        return test::visibleText(test::findVisibleItem(screen.root, QStringLiteral("packageRow-%1").arg(device.packageId)))
            .contains(QStringLiteral("Refunded"));
    }));
    EXPECT_TRUE(test::waitUntil([&] { return !screen.vm.packageBusy(device.packageId); }));
}

// Another device voids the package while the card refund is being booked: the card money went back,
// so the primary's refusal leaves the approved payout recorded here, staff are told not to refund
// again, and the bar offers to finish it instead of refunding once more.
TEST(PackagePayoutRefundEndToEnd, ABookingRefusedAfterTheCardWasRefundedKeepsThePayoutToFinish) {
    DepositDevice device;
    // The change goes straight into the primary's database when the booking is already on its way.
    // The preview and the card refund have thus seen an active package, and only the booking meets
    // a voided one.
    device.watch->beforeBooking = [&device] {
        device.rig.demo().db->execute("UPDATE customer_packages SET status = 'voided' WHERE id = ?", {device.packageId});
    };
    BarScreen screen(device);
    ASSERT_TRUE(screen.open());
    ASSERT_TRUE(screen.refundToCard());
    QQuickItem* close = screen.waitFor(QStringLiteral("refundPayoutAlertClose"));
    ASSERT_NE(close, nullptr);
    // The text is read before the alert is closed, because the item is looked up among the visible
    // ones.
    const QString told = test::visibleText(screen.waitFor(QStringLiteral("payoutMessageText")));
    EXPECT_TRUE(told.contains(QStringLiteral("Do not refund again"))) << told.toStdString();
    screen.harness.click(close);
    EXPECT_TRUE(test::waitUntil([&] { return !screen.vm.packageBusy(device.packageId); }));
    EXPECT_EQ(device.payment->refunds, 1);
    EXPECT_EQ(device.watch->bookingTokens.size(), 1u) << "a refusal is not sent again";
    const auto record = device.payoutRecords->peek(device.ticketId);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->approved());
    EXPECT_EQ(record->targetId, device.packageId);
    // The primary's reason is kept with the approved payout, so the record shows later why the
    // booking did not go through.
    EXPECT_EQ(record->lastRefusal, std::optional<std::string>("card_not_active"));
    EXPECT_EQ(device.rig.count("SELECT COUNT(*) FROM customer_package_transactions WHERE customer_package_id = ? AND type = 'refund'",
                               {device.packageId}),
              0);
    // The card was refunded but the refused booking wrote nothing, neither a package transaction
    // nor a card row. The payout record and the hold are what is left to show that money moved.
    EXPECT_EQ(device.count("SELECT COUNT(*) FROM card_transactions WHERE ticket_id = ?"), 0);
    EXPECT_EQ(device.rig.count("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'card_reversal_hold:%'"), 1)
        << "the primary keeps the sale held for the payout's record";
    screen.vm.select(device.customerId);
    EXPECT_NE(screen.waitFor(QStringLiteral("packageChip-finish-%1").arg(device.packageId)), nullptr);
    // With a payout waiting to be finished the refund choice is gone from the bar, so staff cannot
    // send the money back a second time.
    EXPECT_EQ(test::findVisibleItem(screen.root, QStringLiteral("packageChip-refund-%1").arg(device.packageId)), nullptr);
}

// The booking of an approved card payout got no answer; Finish pending refund on the bar, pressed
// by the staff member who may not adjust packages, books that same refund under a manager's PIN.
TEST(PackagePayoutRefundEndToEnd, AnUnansweredPayoutIsFinishedFromTheBarUnderTheManagersPin) {
    DepositDevice device;
    // The watch answers the first booking itself and the primary never sees it, so the package is
    // still active although the card has been refunded. The count is then 0, and the next booking
    // goes through.
    device.watch->unavailable = 1;
    BarScreen screen(device);
    ASSERT_TRUE(screen.open());
    ASSERT_TRUE(screen.refundToCard());
    QQuickItem* close = screen.waitFor(QStringLiteral("refundPayoutAlertClose"));
    ASSERT_NE(close, nullptr);
    screen.harness.click(close);
    ASSERT_TRUE(test::waitUntil([&] { return !screen.vm.packageBusy(device.packageId); }));
    ASSERT_TRUE(device.payoutRecords->exists(device.ticketId));
    EXPECT_EQ(device.text("SELECT status FROM customer_packages WHERE id = ?"), "active");

    screen.vm.select(device.customerId);
    QQuickItem* finish = screen.waitFor(QStringLiteral("packageChip-finish-%1").arg(device.packageId));
    ASSERT_NE(finish, nullptr);
    screen.harness.click(finish);
    QQuickItem* recordNow = screen.waitFor(QStringLiteral("refundPayoutRecordNow"));
    ASSERT_NE(recordNow, nullptr);
    screen.harness.click(recordNow);
    // The payout record disappears once the primary has taken the booking, so its absence is the
    // sign to go on to the checks.
    ASSERT_TRUE(test::waitUntil([&] { return !device.payoutRecords->exists(device.ticketId); }, 10000));
    // One entry and not two: the refund got its manager through the elevate port, and it is the
    // finish that asks through the staff object.
    EXPECT_EQ(device.staff->asked, std::vector<Permission>{Permission::adjustPackage});
    ASSERT_EQ(device.granted.size(), 2u) << "the refund's PIN, then the finish's";
    // The first token belongs to the booking that got the 503 and the second to the finish. The
    // finish therefore used a new PIN and did not reuse the token lent for the refund.
    EXPECT_EQ(device.watch->bookingTokens, (std::vector<std::string>{device.granted[0], device.granted[1]}));
    EXPECT_EQ(device.payment->refunds, 1) << "the card is not refunded again";
    EXPECT_EQ(device.text("SELECT status FROM customer_packages WHERE id = ?"), "refunded");
    EXPECT_EQ(device.rig.count("SELECT COUNT(*) FROM customer_package_transactions WHERE customer_package_id = ? AND type = 'refund'",
                               {device.packageId}),
              1);
    EXPECT_EQ(device.count("SELECT COUNT(*) FROM card_transactions WHERE ticket_id = ? AND trans_type = 'refund'"), 1);
    EXPECT_EQ(device.rig.count("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'card_reversal_hold:%'"), 0);
}

} // namespace
