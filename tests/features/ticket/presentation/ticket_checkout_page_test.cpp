// The panel's Checkout of a stored ticket, as the tickets module wires it, against a primary in
// process: the checkout reads the ticket first, and the staff may leave the tickets screen while
// that read is under way.

#include "core/data/domain_bus.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/network/client/api_client.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/store_fixture.h"
#include "features/cart/data/check_in_repository.h"
#include "features/checkout/data/checkout_client.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "features/checkout/presentation/checkout_launcher.h"
#include "features/ticket/presentation/ticket_detail_view_model.h"
#include "features/ticket/presentation/ticket_module.h"
#include "features/ticket/presentation/ticket_screen_view_model.h"
#include "held_transport.h"
#include "manual_timers.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/screen_services.h"
#include "support/temp_dir.h"
#include "wait.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;

namespace {

// Opens the checkout of a stored ticket from the panel and follows it through to the dialog, and
// in the deposit test on to the payment rows. The desk makes a walk-in ticket through the check-in
// route, then wires the ticket screen's checkout port to a launcher and a client provider of its
// own. The screen's view-model belongs to a page while the launcher belongs to the desk, so a
// checkout can go on after its page is deleted. Requests pass through a transport that can hold
// chosen ones, which lets a test act while a read is pending. Members are built in order: the
// transport pointer comes before the rig whose factory sets it, and the client reference after the
// rig.
struct StoredTicketDesk {
    std::shared_ptr<test::HeldTransport> transport;
    test::ScreenRig rig{{[this](std::shared_ptr<network::InProcessTransport> primary) {
                             transport = std::make_shared<test::HeldTransport>(std::move(primary));
                             return transport;
                         },
                         false}};
    std::shared_ptr<network::ApiClient>& client = rig.client;
    // The bundle is built on request from the rig's client, so the checkout talks to the same
    // primary as the panel.
    network::ClientBundleProvider clients{[this] {
        network::ApiClientBundle bundle;
        bundle.api = client;
        return bundle;
    }};
    // Quotes, previews and checkout share one client source and reach the primary; gift cards and
    // e-gifts are set to their unavailable forms, as no test here pays with them.
    checkout::CheckoutLauncher launcher{[this] {
        const checkout::ClientSource source = checkout::fixedClient(client);
        checkout::CheckoutDialogServices s;
        s.quotes = std::make_shared<checkout::CheckoutQuoteRepository>(source);
        s.previews = std::make_shared<checkout::TenderPreviewRepository>(source);
        s.checkout = std::make_shared<checkout::CheckoutRepository>(source);
        s.giftCards = std::make_shared<checkout::UnavailableGiftCards>();
        s.egift = std::make_shared<checkout::UnavailableEgift>();
        s.toast = [](const QString&, bool) {};
        return s;
    }};
    std::int64_t ticketId = 0;
    QString customerName;

    // `renamed`: the customer's name, set before the ticket is made.
    explicit StoredTicketDesk(std::optional<QString> renamed = std::nullopt) {
        // A walk-in under way today: a customer, a service and the staff member serving it.
        if (renamed)
            rig.demo().db->execute("UPDATE customers SET name = ? WHERE id = (SELECT MIN(id) FROM customers)",
                                   {renamed->toStdString()});
        // The lowest id is also the row the rename changes, so customerName below already holds
        // the new name.
        const auto customer = rig.demo().db->select("SELECT id, name FROM customers ORDER BY id LIMIT 1");
        const auto service = rig.demo().db->select("SELECT id, name, price FROM services WHERE is_active = 1 ORDER BY id LIMIT 1");
        const auto staff = rig.demo().db->select("SELECT id FROM staff WHERE is_active = 1 ORDER BY id LIMIT 1");
        checkin::ServiceSelection line;
        line.serviceId = std::get<std::int64_t>(service[0][0]);
        line.serviceName = QString::fromStdString(std::get<std::string>(service[0][1]));
        // The price column is read as a double in dollars and turned into Money before it goes on
        // the line.
        line.price = Money::fromDollarsChecked(std::get<double>(service[0][2]));
        line.staffId = std::get<std::int64_t>(staff[0][0]);
        customerName = QString::fromStdString(std::get<std::string>(customer[0][1]));
        checkin::CheckInRepository checkIn(client);
        ticketId = test::waitFor(checkIn.createTicket(std::get<std::int64_t>(customer[0][0]), {line}, {}, std::nullopt, {})).id;
    }
    ScreenServices services() { return rig.services(); }
    // The tickets screen as the page host makes it: its view-model belongs to the page, the panel's
    // ports with the module's Checkout.
    TicketScreenViewModel* openPage(QObject* page) {
        TicketScreenViewModel::Inputs inputs;
        inputs.initialTicketId = ticketId;
        // The page is the view-model's parent, so deleting the page deletes the panel with it.
        auto* vm = new TicketScreenViewModel(services(), inputs, page);
        StoredTicketCheckout deps;
        // These are plain pointers to the desk's members, so the desk must outlive a checkout
        // started from the page.
        deps.launcher = &launcher;
        deps.api = &clients;
        TicketDetailPorts ports;
        ports.openCheckout = storedTicketCheckoutPort(deps);
        // The port has to be in place before a test sends "checkout", as that action goes through
        // it.
        vm->detail()->setPorts(std::move(ports));
        return vm;
    }
};

// The path is compared whole: for ticket 12 "/api/tickets/12" matches, while a longer path below
// it doesn't and is let through.
bool isTicketRead(const network::ApiRequest& r, std::int64_t id) {
    return r.method == "GET" && r.path == "/api/tickets/" + std::to_string(id);
}

TEST(StoredTicketCheckout, LeavingTheTicketsScreenWhileTheTicketIsReadStillOpensItsCheckout) {
    StoredTicketDesk desk;
    ASSERT_GT(desk.ticketId, 0);
    // Made with new because the test deletes it halfway through; the other tests keep their page
    // on the stack.
    auto* page = new QObject;
    TicketScreenViewModel* vm = desk.openPage(page);
    // The panel's own first read must be over before the hold is set, or that read would be the
    // one held.
    ASSERT_TRUE(test::waitUntil([&] { return vm->detail()->state() == "ready" && vm->detail()->ticketId() == desk.ticketId; }));

    // Checkout reads the ticket again before its dialog opens; that read is held, and the staff
    // leaves the screen meanwhile.
    const std::int64_t id = desk.ticketId;
    desk.transport->hold = [id](const network::ApiRequest& r) { return isTicketRead(r, id); };
    vm->detail()->act(QStringLiteral("checkout"));
    // One waiting request shows that the checkout has sent its read and hasn't been answered,
    // which is the moment to be tested.
    ASSERT_TRUE(test::waitUntil([&] { return desk.transport->waiting() == 1; }));
    delete page;

    // The hold is lifted before the release, so later requests for this ticket aren't caught in
    // turn.
    desk.transport->hold = nullptr;
    desk.transport->release();
    ASSERT_TRUE(test::waitUntil([&] { return desk.launcher.current() != nullptr; }));
    checkout::CheckoutDialogViewModel* dialog = desk.launcher.current();
    // The name shows that the dialog was filled from the ticket even though the panel that asked
    // for it is gone.
    EXPECT_EQ(dialog->property("customerName").toString(), desk.customerName);
    dialog->closeWithConfirm();
    // The desk is destroyed at the end of the test, so the dialog must have left the launcher
    // first.
    EXPECT_TRUE(test::waitUntil([&] { return desk.launcher.current() == nullptr; }));
}

// The checkout's avatar shows the customer's initials: a character outside the basic plane in front
// stays whole, and the name's words part at any white space.
TEST(StoredTicketCheckout, TheCheckoutShowsTheCustomersInitialsWithAnEmojiKeptWhole) {
    // The four bytes are one emoji, which takes two UTF-16 units in a QString; taking just the
    // first unit would cut it in half. A tab, not a space, parts it from "bo".
    StoredTicketDesk desk(QString::fromUtf8("\xF0\x9F\x98\x80\tbo lee"));
    ASSERT_GT(desk.ticketId, 0);
    QObject page;
    TicketScreenViewModel* vm = desk.openPage(&page);
    ASSERT_TRUE(test::waitUntil([&] { return vm->detail()->state() == "ready" && vm->detail()->ticketId() == desk.ticketId; }));
    vm->detail()->act(QStringLiteral("checkout"));
    ASSERT_TRUE(test::waitUntil([&] { return desk.launcher.current() != nullptr; }));
    checkout::CheckoutDialogViewModel* dialog = desk.launcher.current();
    EXPECT_EQ(dialog->property("customerName").toString(), QString::fromUtf8("\xF0\x9F\x98\x80\tbo lee"));
    // The first two words give the initials, the emoji and an upper-case B, and "lee" adds
    // nothing. The literal is split because B is a hex digit and would otherwise be read as part
    // of the \x80 escape.
    EXPECT_EQ(dialog->property("initials").toString(), QString::fromUtf8("\xF0\x9F\x98\x80" "B"));
    dialog->closeWithConfirm();
    EXPECT_TRUE(test::waitUntil([&] { return desk.launcher.current() == nullptr; }));
}

} // namespace

// A checked-in booking's ticket whose online deposit the cloud captured: its checkout credits the
// deposit, as the quote of the ticket does, and the cash taken is only the rest.
TEST(StoredTicketCheckout, ATicketsCapturedDepositIsCreditedAndOnlyTheRestIsTaken) {
    setActiveLanguage(AppLanguage::English);
    StoredTicketDesk desk;
    ASSERT_GT(desk.ticketId, 0);
    auto& db = *desk.rig.demo().db;
    // A booking that no ticket points to is chosen, so linking it below doesn't leave two tickets
    // on one appointment.
    const auto booking = db.select("SELECT a.id FROM appointments a WHERE a.status = 'scheduled' AND NOT EXISTS "
                                   "(SELECT 1 FROM tickets t WHERE t.appointment_id = a.id) ORDER BY a.id LIMIT 1");
    ASSERT_EQ(booking.size(), 1u);
    const std::int64_t appointmentId = std::get<std::int64_t>(booking[0][0]);
    db.execute("UPDATE appointments SET deposit_amount_cents = 2000, deposit_total_cents = 2000, deposit_status = "
               "'captured' WHERE id = ?",
               {appointmentId});
    // The link is written before the page opens, so the panel, the checkout's read and the quote
    // all see the deposit.
    db.execute("UPDATE tickets SET appointment_id = ? WHERE id = ?", {appointmentId, desk.ticketId});

    QObject page;
    TicketScreenViewModel* vm = desk.openPage(&page);
    ASSERT_TRUE(test::waitUntil([&] { return vm->detail()->state() == "ready" && vm->detail()->ticketId() == desk.ticketId; }));
    vm->detail()->act(QStringLiteral("checkout"));
    // The dialog can be there before its quote is, and the lines below dereference the quote, so
    // both are waited for.
    ASSERT_TRUE(test::waitUntil([&] { return desk.launcher.current() && desk.launcher.current()->quoteController().quote(); }));
    checkout::CheckoutDialogViewModel& dialog = *desk.launcher.current();
    const auto quote = dialog.quoteController().quote();
    ASSERT_EQ(quote->depositKind, checkout::CheckoutDepositKind::credit);
    EXPECT_EQ(quote->depositAmount, Money::fromCents(2000));
    QVariantMap depositRow;
    // The row is found by its object name and not by position. If it's missing, depositRow stays
    // empty and the checks below fail.
    for (const QVariant& row : dialog.summaryRows())
        if (row.toMap().value("objectName") == QStringLiteral("checkoutDepositRow"))
            depositRow = row.toMap();
    EXPECT_EQ(depositRow.value("label").toString(), QStringLiteral("Online deposit"));
    // The sign is the typographic minus, not a hyphen, so the literal must be read as UTF-8.
    EXPECT_EQ(depositRow.value("value").toString(), QString::fromUtf8("−$20.00"));
    const Money due = *dialog.due();
    // The quote's amountDue still includes the deposit: with $45.00 due and $20.00 captured,
    // $25.00 is left to collect.
    EXPECT_EQ(due, quote->amountDue - Money::fromCents(2000)) << "what is still to collect";

    dialog.payByMethod("cash");
    ASSERT_TRUE(test::waitUntil([&] { return dialog.prompt() == "cash"; }));
    // The prompt is answered in cents with exactly the amount due, so the cash row must equal it.
    dialog.answerPrompt(static_cast<qlonglong>(due.cents()));
    ASSERT_TRUE(test::waitUntil([&] { return dialog.prompt() == "complete"; }));
    dialog.answerPrompt(true);
    ASSERT_TRUE(test::waitUntil([&] { return desk.launcher.current() == nullptr; }));

    const auto status = db.select("SELECT status FROM tickets WHERE id = ?", {desk.ticketId});
    EXPECT_EQ(std::get<std::string>(status[0][0]), "completed");
    // Amounts are stored in dollars, so they're rounded to cents before the cast, which would cut
    // off a fraction: 19.99 * 100 can come out just under 1999 and turn into 1998.
    const auto paid = db.select("SELECT method, CAST(ROUND(amount * 100) AS INTEGER) FROM payments WHERE ticket_id = ? "
                                "ORDER BY method",
                                {desk.ticketId});
    ASSERT_EQ(paid.size(), 2u);
    // Sorting by method puts "cash" before "online_deposit", which fixes which row is which.
    EXPECT_EQ(std::get<std::string>(paid[0][0]), "cash");
    EXPECT_EQ(std::get<std::int64_t>(paid[0][1]), due.cents());
    EXPECT_EQ(std::get<std::string>(paid[1][0]), "online_deposit");
    EXPECT_EQ(std::get<std::int64_t>(paid[1][1]), 2000);
}
