// The cart panel over the primary in process: its rows and totals, hold and the checkout hand-off.

#include "features/cart/data/cart_add_items.h"
#include "features/cart/data/cart_add_ons.h"
#include "features/cart/data/cart_fixture.h"
#include "features/cart/data/cart_zero_due.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "features/customers/data/customer_repository.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "temp_dir.h"
#include "json_view_of.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// One screen for the panel tests: a store with the primary in process, the panel's view model
// wired to it, and a QML harness to click in. Members are built in declaration order and destroyed
// in reverse, so whatever the view model points to must stay declared above it. Several lambdas
// capture this, so a screen must not be copied or moved.
struct CartPanelScreen {
    CartStore store;
    std::vector<QString> queueTabs;
    std::vector<std::int64_t> openedTickets;
    std::vector<QString> toasts;
    CartZeroDueCompleter completer{fixedClient(store.client)};
    // The cut offers a gloss as its add-on.
    settings::CatalogueQueries catalogue{{fixedClient(store.client), nullptr, {}}};
    CartAddOns addOns{&catalogue};
    // The initializer writes to the database, so it needs the store and its cut to exist already.
    // Keep it below the store.
    std::int64_t glossId = linkGloss();
    // Adds a gloss priced at 8 to the cut's category and links it to the cut as an add-on. The
    // returned id lets a test recognise the line that the add-on dialog adds.
    std::int64_t linkGloss() {
        const auto id = store.insert("INSERT INTO services (name, price, category_id) VALUES ('Gloss', 8, ?)",
                                     {store.categoryId});
        store.insert("INSERT INTO service_add_ons (service_id, add_on_service_id, sort_order) VALUES (?, ?, 0)",
                     {store.cutId, id});
        return id;
    }
    // The store outlives every search the test starts.
    QCoro::Task<std::vector<models::CustomerDto>> searchCustomers(QString text) {
        // The repository lives in this coroutine's frame, and co_await keeps the frame until the
        // search has finished. Returning the search task directly would destroy the repository
        // while the task could still be using it.
        customers::CustomerRepository repository(store.client);
        co_return co_await repository.search(std::move(text));
    }
    // Customers found by the block's search pass an alert chain that lets everyone through.
    std::vector<std::int64_t> alerted;
    // The ports are given by position: search, alert check, customer change and quick add. A port
    // added in between shifts those after it.
    CartCustomerSearchViewModel customerSearch{CartCustomerSearchViewModel::Deps{
        [this](QString text) -> QCoro::Task<std::vector<models::CustomerDto>> {
            return searchCustomers(std::move(text));
        },
        [this](std::int64_t id) -> QCoro::Task<bool> {
            alerted.push_back(id);
            return test::ready<bool>(true);
        },
        [this](std::optional<models::CustomerDto> c) -> QCoro::Task<CartCustomerChange> {
            return changeCartCustomer(store.cart, std::move(c), CartCustomerChangePorts());
        },
        [this](std::optional<QString> name) -> QCoro::Task<std::optional<models::CustomerDto>> {
            addedNames.push_back(name);
            return test::ready<std::optional<models::CustomerDto>>(added);
        },
        nullptr}};
    // The quick add's names as given, and the customer it settles on (none: cancelled).
    std::vector<std::optional<QString>> addedNames;
    // This and addedNames are declared after the search that uses them. That works because the
    // quick-add lambda touches them when it is called, not while the screen is being built.
    std::optional<models::CustomerDto> added;
    // Whom lines added to an open ticket may be for, as "Add Items" publishes them.
    std::optional<AppendLineOwners> lineOwners;
    // The dependencies are filled by position, with nullptr for the ports these tests do without,
    // so the order must match the fields of Deps. The append target and the line owners are read
    // through lambdas, so the panel sees the value current at the call and not the one at
    // construction.
    CartPanelViewModel vm{{&store.cart, &store.writer, [this] { return store.appendTo; },
                           [this](std::optional<std::int64_t> t) { store.appendTo = t; },
                           [this](const QString& tab) { queueTabs.push_back(tab); },
                           [this](std::int64_t t) { openedTickets.push_back(t); },
                           [this](std::int64_t ticket, std::string key) -> QCoro::Task<> {
                               return completer.complete(ticket, std::move(key), store.anna, false);
                           },
                           [this](const QString& text, bool) { toasts.push_back(text); },
                           nullptr,
                           [] { return network::newIdempotencyKey(); },
                           nullptr,
                           nullptr,
                           nullptr,
                           &addOns,
                           nullptr,
                           &customerSearch,
                           {},
                           nullptr,
                           [this] { return lineOwners; },
                           nullptr,
                           nullptr,
                           nullptr}};
    TempDir dir;
    // Declared last, so it is destroyed first and the QML is gone before the view model it binds
    // to.
    QmlHarness harness{QSize(1280, 800)};

    // The tests compare English texts such as "The cart is empty", so the language is set for each
    // screen and does not depend on what an earlier test left active.
    CartPanelScreen() { setActiveLanguage(AppLanguage::English); }
    // Writes a small QML frame around the panel to the temporary directory and loads it with the
    // view model as an initial property. Gives false when the file cannot be opened; otherwise the
    // harness decides the result. Call it before looking for items.
    bool load(bool solidCard = false) {
        const QString path = dir.path() + "/CartFrame.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // SOLID stands where the flag goes and is replaced by true or false. The replacement is
        // case-sensitive, so the property name solidCard is left as it is.
        file.write(QByteArray(R"(import QtQuick
import Glimmerpad
Rectangle {
    required property CartPanelViewModel vm
    color: Theme.pageBackground
    CartPanel { vm: parent.vm; width: Ui.w(400); anchors.top: parent.top; anchors.bottom: parent.bottom
                anchors.right: parent.right; anchors.margins: Ui.w(16); solidCard: SOLID }
}
)").replace("SOLID", solidCard ? "true" : "false"));
        // Closing flushes the buffered text to disk; the harness reads the file right after.
        file.close();
        // The frame declares vm as a required property, so it has to be supplied at creation for
        // the frame to load.
        return harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}});
    }
    // Handles pending events before reading, so that queued updates from the cart have reached the
    // items whose text is collected.
    QString text() {
        QCoreApplication::processEvents();
        return visibleText(harness.view().contentItem());
    }
    // Fills the cart with four lines: two cuts by Anna, a shampoo and a $50 gift card, with Chloe
    // as the customer. ASSERT in a helper returns from the helper alone, so after a failure here
    // the calling test goes on with a partly filled cart.
    void fillMixedCart() {
        auto cut = store.cut();
        ASSERT_TRUE(test::waitFor(store.cart.addService(cut, store.staffNamed(store.anna, "Anna"))));
        ASSERT_TRUE(test::waitFor(store.cart.addService(cut, store.staffNamed(store.anna, "Anna"))));
        ASSERT_TRUE(test::waitFor(store.cart.addProduct(store.shampoo())));
        ASSERT_TRUE(test::waitFor(store.cart.addGiftCards(std::nullopt, {"GC-100"}, std::nullopt, Money::fromCents(5000))));
        ASSERT_TRUE(test::waitFor(store.cart.selectCustomer(store.chloe())));
    }
};

TEST(CartPanel, ShowsTheEmptyStateThenAMixedCartRowByRow) {
    CartPanelScreen s;
    ASSERT_TRUE(s.load());
    EXPECT_TRUE(s.text().contains("The cart is empty"));
    EXPECT_FALSE(s.harness.findItem("cartCheckout")->isEnabled());
    s.harness.shotEveryScript("cart_panel_empty");

    s.fillMixedCart();
    const QString shown = s.text();
    EXPECT_TRUE(shown.contains("Chloe"));
    EXPECT_TRUE(shown.contains("Cut"));
    EXPECT_TRUE(shown.contains("Shampoo"));
    EXPECT_TRUE(shown.contains("GC-100"));
    EXPECT_EQ(s.vm.rows()->rowCount(), 3) << "the two cuts by Anna share a row";
    EXPECT_EQ(s.harness.findItem("cartRowCount-0")->property("text").toString(), "2");
    EXPECT_TRUE(s.harness.findItem("cartTotal")->property("value").toString().contains("142"));
    EXPECT_TRUE(s.harness.findItem("cartCheckout")->isEnabled());
    s.harness.shotEveryScript("cart_panel_mixed");

    // The stepper adds a line to the row without rebuilding the list, and the panel tells only the
    // values that moved: the total, not the customer.
    int resets = 0;
    QObject::connect(s.vm.rows(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    const QString totalBefore = s.vm.totalText();
    // Both spies start after the cart was filled, so they count just what the click on the stepper
    // causes.
    QSignalSpy total(&s.vm, &CartPanelViewModel::totalTextChanged);
    QSignalSpy customer(&s.vm, &CartPanelViewModel::customerNameChanged);
    s.harness.click(s.harness.findItem("cartRowPlus-1"));
    // The four lines become five. Waiting for the cart to be idle as well makes sure its write has
    // settled before the texts are compared.
    ASSERT_TRUE(waitUntil([&] { return s.store.cart.state()->items.size() == 5 && !s.store.cart.busy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(s.harness.findItem("cartRowCount-1")->property("text").toString(), "2");
    EXPECT_EQ(resets, 0);
    EXPECT_NE(s.vm.totalText(), totalBefore);
    // At least one, since the total may be told again while the cart is still settling. The
    // customer did not change, so that signal must stay at zero.
    EXPECT_GE(total.count(), 1);
    EXPECT_EQ(customer.count(), 0);
}

// A ticket of Chloe's whose booking brings Dana and an unnamed guest.
AppendLineOwners partyOwners(std::int64_t ticketId, std::int64_t chloe, std::int64_t dana) {
    models::TicketWithDetails t;
    t.ticket.id = ticketId;
    models::CustomerDto main;
    main.id = chloe;
    main.name = "Chloe";
    t.customers = {main};
    models::TicketPartyGuest named;
    named.guestIndex = 0;
    named.customerId = dana;
    named.customerName = QString("Dana");
    models::TicketPartyGuest unnamed;
    // Guest indexes count from zero while labels count from one, so index 1 is shown as "Guest 2".
    unnamed.guestIndex = 1;
    // The calling test inserts the walk-in guest right after Dana, so the next id is that guest's
    // row.
    unnamed.customerId = dana + 1;
    unnamed.isGuest = true;
    t.ticket.partyGuests = {named, unnamed};
    return appendLineOwnersOf(t, AppLanguage::English);
}

// Follows one line's owner from the choice on its row, through the write to the ticket, to the
// read-only text shown afterwards. The last part checks that owners which do not fit the line or
// the ticket are not shown.
TEST(CartPanel, ALineAddedToAPartyTicketIsForTheOwnerChosenOnItsRowUntilItIsWritten) {
    CartPanelScreen s;
    const std::int64_t dana = s.store.insert("INSERT INTO customers (name) VALUES ('Dana')");
    s.store.insert("INSERT INTO customers (name) VALUES ('Walk-in guest')");
    const std::int64_t ticket = s.store.createTicket({{"customerId", s.store.customerId}, {"services", nlohmann::json::array()}});
    // The ticket's booking brings Dana along.
    const std::int64_t booking = s.store.insert(
        "INSERT INTO appointments (customer_id, scheduled_at, status) VALUES (?, 0, 'checked_in')", {s.store.customerId});
    s.store.insert("INSERT INTO appointment_guests (appointment_id, guest_index, customer_id) VALUES (?, 1, ?)",
                   {booking, dana});
    s.store.insert("UPDATE tickets SET appointment_id = ? WHERE id = ?", {booking, ticket});
    // The screen hands this value to the view model, so from here on the cart's lines are meant
    // for the existing ticket and not for a new one.
    s.store.appendTo = ticket;
    s.lineOwners = partyOwners(ticket, s.store.customerId, dana);
    ASSERT_EQ(s.lineOwners->owners.size(), 3u);
    EXPECT_EQ(s.lineOwners->owners[2].label, "Guest 2") << "an unnamed guest is called by their number";
    ASSERT_TRUE(s.load(true));
    ASSERT_TRUE(test::waitFor(s.store.cart.addService(s.store.cut())));
    ASSERT_TRUE(test::waitFor(s.store.cart.addProduct(s.store.shampoo())));
    // The rows settle once the add-on links the cut's row asks for have been read.
    ASSERT_TRUE(test::waitUntil([&] { return s.addOns.linksLoaded(); }));
    // Reading the links can still leave events queued that rebuild rows. They are handled before
    // the test takes a pointer to an item inside a row.
    ASSERT_TRUE(test::drainEvents());
    ASSERT_TRUE(s.harness.findItem("cartRow-0"));

    QQuickItem* picker = s.harness.findItem("cartRow-0")->findChild<QQuickItem*>("cartLineOwnerPicker");
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(s.text().contains("For: ")) << s.text().toStdString();
    EXPECT_EQ(picker->findChild<QQuickItem*>("staffPickerFieldText")->property("text").toString(), "Chloe")
        << "a line with no owner is for the ticket's own customer";
    EXPECT_EQ(s.vm.rows()->data(s.vm.rows()->index(1), CartRowsModel::OwnerLabelsRole).toStringList(), QStringList())
        << "a product row has no owner";

    // The count is taken just before the choice, so an equal count afterwards proves that changing
    // the owner asked for no new quote.
    const int quotes = s.store.quotes();
    s.harness.click(picker);
    QQuickItem* dana1 = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Searches from the content item for a visible match and repeats until one is there,
        // because the picker's list appears some time after the click. Entry 1 is Dana in the
        // order of the owners.
        dana1 = findVisibleItem(s.harness.view().contentItem(), "cartLineOwner-1");
        return dana1 != nullptr;
    }));
    s.harness.shotEveryScript("cart_owner_picker_open");
    s.harness.click(dana1);
    ASSERT_TRUE(waitUntil([&] { return s.store.cart.state()->items[0].ownerCustomerId == std::optional(dana); }));
    EXPECT_EQ(s.store.quotes(), quotes) << "an owner change without redemptions is not re-priced";
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->findChild<QQuickItem*>("staffPickerFieldText")->property("text").toString(), "Dana");

    // The append carries the chosen owner to the primary; the written line shows its owner as text.
    ASSERT_EQ(test::waitFor(s.store.writer.write(std::nullopt, ticket, s.store.cart.state())), ticket);
    // Reads the row in the database, so this checks what the primary stored and not what the cart
    // believes.
    EXPECT_EQ(s.store.integer("SELECT customer_id FROM ticket_services WHERE ticket_id = ?", {ticket}), dana);
    QCoreApplication::processEvents();
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(s.harness.findItem("cartLineOwnerText-0")->property("text").toString(), "For: Dana");
    EXPECT_TRUE(s.harness.findItem("cartLineOwnerText-0")->isVisible());
    // Owner 0 is Chloe. If the call took effect on the written line, the cart would name her while
    // the ticket still named Dana.
    s.vm.setOwner(0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.store.cart.state()->items[0].ownerCustomerId, std::optional(dana)) << "a written line keeps its owner";
    s.harness.shotEveryScript("cart_owner_written");

    // An owner that is none of the entries, or owners read from another ticket, show nothing.
    s.lineOwners->owners.resize(1);
    // The view model reads the owners through a lambda and cannot notice that they changed, so it
    // has to be told.
    s.vm.appendContextChanged();
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.harness.findItem("cartLineOwnerText-0")->isVisible());
    // The owners fit the line again, but they belong to ticket + 1 while the cart still appends to
    // ticket. The row must not offer them.
    s.lineOwners = partyOwners(ticket + 1, s.store.customerId, dana);
    s.vm.appendContextChanged();
    EXPECT_TRUE(s.vm.rows()->data(s.vm.rows()->index(0), CartRowsModel::OwnerLabelsRole).toStringList().isEmpty());
}

// Holds twice on one screen: first without a target, which creates a ticket and empties the cart,
// then with an open ticket as the target, which adds the line there and opens that ticket.
TEST(CartPanel, HoldingANewTicketOpensTheWaitingTabAndAnAppendOpensTheTicket) {
    CartPanelScreen s;
    ASSERT_TRUE(s.load());
    s.fillMixedCart();
    const auto before = s.store.count("tickets");
    s.harness.click(s.harness.findItem("cartHold"));
    ASSERT_TRUE(waitUntil([&] { return !s.vm.busy(); }));
    EXPECT_EQ(s.store.count("tickets"), before + 1);
    EXPECT_EQ(s.queueTabs, std::vector<QString>{"waiting"});
    EXPECT_TRUE(s.store.cart.state()->items.empty());

    const std::int64_t ticket = s.store.createTicket();
    s.store.appendTo = ticket;
    ASSERT_TRUE(test::waitFor(s.store.cart.addService(s.store.cut())));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Add to Ticket"));
    s.harness.click(s.harness.findItem("cartHold"));
    ASSERT_TRUE(waitUntil([&] { return !s.vm.busy(); }));
    // The first hold opened no ticket and the second asked for exactly this one, so the list holds
    // a single id.
    EXPECT_EQ(s.openedTickets, std::vector<std::int64_t>{ticket});
    EXPECT_EQ(s.store.integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {ticket}), 1);
    // The panel clears the target through the setter it was given. Left in place, the next sale
    // would be added to this ticket as well.
    EXPECT_FALSE(s.store.appendTo) << "the cart is ready for a new sale";
}

// Runs checkout twice over the same sale. The first is cancelled, which leaves a written ticket
// behind the cart's lines; the second must use that ticket and then empties the cart.
TEST(CartPanel, CheckoutHandsTheWrittenTicketToTheStandInThatCancelsOrCompletes) {
    CartPanelScreen s;
    ASSERT_TRUE(s.load());
    s.fillMixedCart();
    s.harness.click(s.harness.findItem("cartCheckout"));
    ASSERT_TRUE(waitUntil([&] { return s.vm.standInOpen(); }));
    EXPECT_TRUE(s.text().contains("Amount due: $142.00")) << s.text().toStdString();
    s.harness.shotEveryScript("cart_checkout_stand_in");
    s.harness.click(findVisibleItem(s.harness.view().contentItem(), "checkoutStandInCancel"));
    ASSERT_TRUE(waitUntil([&] { return !s.vm.busy(); }));
    EXPECT_EQ(s.store.cart.state()->items.size(), 4u) << "a cancelled checkout keeps the sale";
    const auto ticket = s.store.cart.state()->items[0].persistedTicketId;
    ASSERT_TRUE(ticket);
    s.vm.removeRow(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.store.cart.state()->items.size(), 4u) << "a line on the ticket is not dropped from the cart alone";
    EXPECT_FALSE(s.harness.findItem("cartRowMinus-0")->isVisible());

    // Counted after the first checkout wrote its ticket, so an equal count later shows that the
    // second one created none.
    const auto tickets = s.store.count("tickets");
    s.harness.click(s.harness.findItem("cartCheckout"));
    ASSERT_TRUE(waitUntil([&] { return s.vm.standInOpen(); }));
    EXPECT_EQ(s.store.count("tickets"), tickets) << "the second checkout reuses the written ticket";
    s.harness.click(findVisibleItem(s.harness.view().contentItem(), "checkoutStandInComplete"));
    ASSERT_TRUE(waitUntil([&] { return !s.vm.busy(); }));
    EXPECT_TRUE(s.store.cart.state()->items.empty());
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// A quote whose amount due is given as the primary would write it, in dollars.
struct DueQuotes : CartQuoteSource {
    // Kept as text and pasted into the JSON, so a test controls the exact digits: "0.003" gives
    // {"amountDue":0.003}. It must be a valid JSON number. The value is read when a quote is asked
    // for, so a change takes effect with the next submit.
    std::string amountDue = "0";
    QCoro::Task<CartQuote> quote(nlohmann::ordered_json) override {
        co_return CartQuote::fromJson(glimmerpad::test::jsonView(nlohmann::ordered_json::parse("{\"amountDue\":" + amountDue + "}")));
    }
    QCoro::Task<std::optional<models::MembershipTierDto>> tier(std::int64_t) override { co_return std::nullopt; }
};

// Answers ticket creation without a request, which is why an empty client source is enough. The
// ticket id is 55, and service lines get 500, 501 and so on in the order given.
struct FixedTicket : CheckInRepository {
    FixedTicket() : CheckInRepository(ClientSource{}) {}
    QCoro::Task<TicketCreateResult> createTicket(std::optional<std::int64_t>, std::vector<ServiceSelection> s,
                                                 std::vector<ProductSelection>, std::optional<QString>,
                                                 WriteOptions) override {
        TicketCreateResult r;
        r.id = 55;
        for (std::size_t k = 0; k < s.size(); ++k)
            r.serviceLineIds.push_back(500 + static_cast<std::int64_t>(k));
        co_return r;
    }
};

// Tries both sides of the half-cent limit. $0.003 is 0.3 cents and counts as nothing due, so the
// sale completes without the checkout dialog; $0.005 is half a cent, rounds up to $0.01 and goes
// to the dialog.
TEST(CartPanel, ARedeemedSaleWithNothingDueUnderHalfACentCompletesWithoutTheDialog) {
    auto quotes = std::make_shared<DueQuotes>();
    CartNotifier cart({quotes, {}, {}, [] { return network::newIdempotencyKey(); }});
    FixedTicket checkIn;
    UnavailableCertificates certificates;
    CartTicketWriter writer({&cart, &checkIn, nullptr, &certificates, nullptr});
    std::vector<std::pair<std::int64_t, std::string>> completions;
    // While this is set, the completion is recorded and then fails, as when the answer does not
    // arrive. The lambda reads it at each call, so clearing it makes the retry succeed.
    bool loseAnswer = true;
    int gates = 0;
    CartPanelViewModel::Deps deps;
    deps.cart = &cart;
    deps.writer = &writer;
    deps.completeZeroDue = [&](std::int64_t ticket, std::string key) -> QCoro::Task<> {
        completions.emplace_back(ticket, key);
        if (loseAnswer)
            return test::failed(std::make_exception_ptr(std::runtime_error("receive time-out")));
        return test::ready();
    };
    deps.openPriceGate = [&]() -> QCoro::Task<bool> {
        ++gates;
        return test::ready<bool>(true);
    };
    std::vector<QStringList> confirmations;
    deps.confirmZeroDue = [&](QStringList lines) -> QCoro::Task<bool> {
        confirmations.push_back(lines);
        return test::ready<bool>(true);
    };
    CartPanelViewModel vm(deps);
    // Builds a sale of one $40 cut redeemed with package 3. The line takes a new id from the cart
    // on each call, so the second sale does not repeat the first one's line id.
    auto redeemedCut = [&] {
        CartState s;
        CartItem i;
        i.id = cart.nextLineId();
        i.service = CartService{5, "Cut", Money::fromCents(4000), "fixed", 1};
        i.redeemPackageId = 3;
        s.items = {i};
        return s;
    };

    // Set before the submit, because the amount reaches the cart with the quote that the submit
    // asks for.
    quotes->amountDue = "0.003";
    ASSERT_TRUE(test::waitFor(cart.submit(redeemedCut())));
    test::waitFor(vm.runCheckout());
    EXPECT_FALSE(vm.standInOpen());
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].first, 55);
    EXPECT_FALSE(cart.state()->items.empty()) << "an unanswered completion keeps the sale";
    loseAnswer = false;
    test::waitFor(vm.runCheckout());
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_EQ(completions[1].second, completions[0].second) << "the retry sends the same key";
    EXPECT_TRUE(cart.state()->items.empty());
    // The gate ran for the failed checkout and again for the retry: a pass is not remembered
    // between attempts.
    EXPECT_EQ(gates, 2);
    ASSERT_EQ(confirmations.size(), 2u);
    EXPECT_EQ(confirmations[0], QStringList{"Cut — Use package"});

    quotes->amountDue = "0.005";
    ASSERT_TRUE(test::waitFor(cart.submit(redeemedCut())));
    auto running = vm.runCheckout();
    ASSERT_TRUE(waitUntil([&] { return vm.standInOpen(); }));
    EXPECT_EQ(completions.size(), 2u) << "a cent is due: the checkout dialog takes it";
    EXPECT_EQ(confirmations.size(), 2u);
    EXPECT_EQ(vm.standInTotal(), "$0.01");
    vm.completeStandIn();
    test::waitFor(std::move(running));
    EXPECT_TRUE(cart.state()->items.empty());
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// Loses the answer of a completion that the primary did apply, then retries it. The retry must
// carry the same idempotency key, so that the primary replays its stored reply and does not use a
// second session of the package.
TEST(CartPanel, ACompletionWithNothingDueWhoseAnswerWasLostIsRetriedUnderItsKey) {
    CartPanelScreen s;
    ASSERT_TRUE(s.load());
    auto& st = s.store;
    const auto definition = st.insert("INSERT INTO service_packages (name, type, price, total_sessions) "
                                      "VALUES ('Five cuts', 'sessions', 160, 5)");
    // The customer's package starts with 4 of its 5 sessions left, so one use must leave 3 and a
    // double use would leave 2.
    const auto card = st.insert("INSERT INTO customer_packages (customer_id, package_id, name, type, total_sessions, "
                                "paid_amount, remaining_sessions, purchased_at) "
                                "VALUES (?, ?, 'Five cuts', 'sessions', 5, 160, 4, 100)",
                                {st.customerId, definition});
    ASSERT_TRUE(test::waitFor(st.cart.addService(st.cut(), st.staffNamed(st.anna, "Anna"))));
    ASSERT_TRUE(test::waitFor(st.cart.selectCustomer(st.chloe())));
    ASSERT_TRUE(test::waitFor(st.cart.setServiceRedemption(st.cart.state()->items[0].id, card)));
    ASSERT_TRUE(st.cart.state()->quote);
    ASSERT_EQ(st.cart.state()->quote->amountDue, Money()) << "the package pays for the cut";

    // Matches just the completion request by the end of its path. The ticket write before it still
    // gets its answer, so the cart knows the ticket when the completion is retried.
    st.transport->loseAnswer = [](const network::ApiRequest& r) { return r.path.ends_with("/checkout"); };
    s.harness.click(s.harness.findItem("cartCheckout"));
    ASSERT_TRUE(waitUntil([&] { return s.vm.zeroDueConfirmOpen(); }));
    EXPECT_FALSE(s.vm.standInOpen()) << "nothing to pay: no checkout dialog";
    const QString shown = s.text();
    EXPECT_TRUE(shown.contains("Complete Ticket"));
    EXPECT_TRUE(shown.contains("Cut — Use package")) << shown.toStdString();
    s.harness.shotEveryScript("cart_zero_due_confirm");
    s.harness.click(findVisibleItem(s.harness.view().contentItem(), "zeroDueConfirmComplete"));
    ASSERT_TRUE(waitUntil([&] { return !s.vm.busy(); }));

    const auto ticket = st.cart.state()->items.at(0).persistedTicketId;
    ASSERT_TRUE(ticket) << "the sale was written before it was completed";
    EXPECT_EQ(st.text("SELECT status FROM tickets WHERE id = ?", {*ticket}), "completed") << "the primary applied it";
    EXPECT_FALSE(s.toasts.empty()) << "the lost answer is told";
    EXPECT_FALSE(st.cart.state()->items.empty()) << "the sale stays until the primary's answer comes";

    // Answers come through again from here, so the second attempt differs from the first in
    // nothing but the network.
    st.transport->loseAnswer = nullptr;
    s.harness.click(s.harness.findItem("cartCheckout"));
    ASSERT_TRUE(waitUntil([&] { return s.vm.zeroDueConfirmOpen(); }));
    s.harness.click(findVisibleItem(s.harness.view().contentItem(), "zeroDueConfirmComplete"));
    ASSERT_TRUE(waitUntil([&] { return !s.vm.busy(); }));
    EXPECT_TRUE(st.cart.state()->items.empty()) << "the stored reply completes the sale here too";

    std::vector<std::string> keys;
    // The transport keeps the requests it was sent, the one with the lost answer included, so both
    // keys can be compared.
    for (const auto& r : st.transport->requests)
        if (r.path.ends_with("/checkout"))
            keys.push_back(r.headers.value("Idempotency-Key"));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_EQ(st.integer("SELECT remaining_sessions FROM customer_packages WHERE id = ?", {card}), 3)
        << "one session used, not two";
    EXPECT_EQ(st.integer("SELECT COUNT(*) FROM tickets WHERE status = 'completed'"), 1);
}

// Redeems the cut so that nothing is due, opens the confirmation and declines it. The ticket count
// and the cart must both be as before, so the question has to come ahead of the ticket write.
TEST(CartPanel, ACancelledCompleteTicketConfirmationWritesNothing) {
    CartPanelScreen s;
    ASSERT_TRUE(s.load());
    auto& st = s.store;
    const auto definition = st.insert("INSERT INTO service_packages (name, type, price, total_sessions) "
                                      "VALUES ('Five cuts', 'sessions', 160, 5)");
    const auto card = st.insert("INSERT INTO customer_packages (customer_id, package_id, name, type, total_sessions, "
                                "paid_amount, remaining_sessions, purchased_at) "
                                "VALUES (?, ?, 'Five cuts', 'sessions', 5, 160, 4, 100)",
                                {st.customerId, definition});
    ASSERT_TRUE(test::waitFor(st.cart.addService(st.cut())));
    ASSERT_TRUE(test::waitFor(st.cart.selectCustomer(st.chloe())));
    ASSERT_TRUE(test::waitFor(st.cart.setServiceRedemption(st.cart.state()->items[0].id, card)));
    const auto tickets = st.count("tickets");
    // Returns while the checkout is still waiting for the answer. The test then waits for the
    // confirmation to open before it answers.
    s.vm.checkout();
    ASSERT_TRUE(waitUntil([&] { return s.vm.zeroDueConfirmOpen(); }));
    s.vm.answerZeroDueConfirm(false);
    ASSERT_TRUE(waitUntil([&] { return !s.vm.busy(); }));
    EXPECT_EQ(st.count("tickets"), tickets);
    EXPECT_EQ(st.cart.state()->items.size(), 1u);
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

TEST(CartPanel, AnUnwrittenServiceOffersItsAddOnsAndAddsTheTickedOnes) {
    CartPanelScreen s;
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(test::waitFor(s.store.cart.addService(s.store.cut(), s.store.staffNamed(s.store.anna, "Anna"))));
    const std::int64_t cutLine = s.store.cart.state()->items[0].id;
    // The button is named by the line's id and not by its row number. It may not exist until the
    // add-on links are read, so the first lookup guards the second against null.
    ASSERT_TRUE(waitUntil([&] { return s.harness.findItem("cartAddOns-" + QString::number(cutLine)) &&
                                       s.harness.findItem("cartAddOns-" + QString::number(cutLine))->isVisible(); }));
    s.harness.click(s.harness.findItem("cartAddOns-" + QString::number(cutLine)));
    ASSERT_TRUE(waitUntil([&] { return s.vm.addOnSelect() != nullptr; }));
    // The view model is there before the dialog is drawn, so the test waits separately for a
    // visible button.
    ASSERT_TRUE(waitUntil([&] { return findVisibleItem(s.harness.view().contentItem(), "addOnSelectMain") != nullptr; }));
    QQuickItem* main = findVisibleItem(s.harness.view().contentItem(), "addOnSelectMain");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->property("text").toString(), "Close") << "on demand with nothing ticked";
    // Skipping belongs to the dialog that comes up by itself. Opened on demand, closing without a
    // tick does the same.
    EXPECT_FALSE(findVisibleItem(s.harness.view().contentItem(), "addOnSelectSkip"));
    EXPECT_EQ(s.vm.addOnSelect()->title(), "Add-ons for Cut");

    s.harness.click(findVisibleItem(s.harness.view().contentItem(), "addOnRow-0"));
    EXPECT_EQ(main->property("text").toString(), "Add 1 add-on");
    s.harness.shotEveryScript("cart_add_on_select");
    s.harness.click(main);
    ASSERT_TRUE(waitUntil([&] { return s.store.cart.state()->items.size() == 2 && !s.store.cart.busy(); }));
    const CartItem& gloss = s.store.cart.state()->items[1];
    EXPECT_EQ(gloss.service->id, s.glossId);
    // The new line refers to the cut's line id, not to the service id, so it belongs to this cut
    // even if the cart holds another.
    EXPECT_EQ(gloss.addOnOfItemId, cutLine);
    EXPECT_FALSE(s.vm.addOnsOpening());

    // Everything linked is on the line now.
    s.vm.openAddOns(0);
    // The dialog opens although nothing is left to offer, and shows a message in place of the
    // rows.
    ASSERT_TRUE(waitUntil([&] { return s.vm.addOnSelect() != nullptr; }));
    EXPECT_EQ(s.vm.addOnSelect()->emptyText(), "All add-ons already added");
    s.vm.addOnSelect()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return !s.vm.addOnsOpening(); }));
    EXPECT_EQ(s.store.cart.state()->items.size(), 2u);
}

// Uses the view model alone, without a cart or QML: labels, tick order, dismissal and the message
// after a failed load.
TEST(AddOnSelect, TicksInTheOfferedOrderAndATapOutsideChoosesNothing) {
    setActiveLanguage(AppLanguage::English);
    std::vector<AddOnService> offered = {{CartService{1, "Mask", Money::fromCents(1500)}, QString("Maske")},
                                         {CartService{2, "Gloss", Money::fromCents(800)}, QString()}};
    AddOnSelectViewModel::Options options;
    options.altNameLanguage = "en";
    AddOnSelectViewModel vm("Cut", offered, options);
    EXPECT_EQ(vm.rows()[0].toMap()["name"].toString(), "Maske");
    EXPECT_EQ(vm.rows()[1].toMap()["name"].toString(), "Gloss") << "an empty alternate name shows the name";
    EXPECT_EQ(vm.mainLabel(), "Continue without add-ons");
    EXPECT_TRUE(vm.showSkip());
    vm.toggle(1);
    vm.toggle(0);
    EXPECT_EQ(vm.mainLabel(), "Add 2 add-ons");
    // Two taps untick and tick the mask again, so it is now the last one tapped. It must still
    // come first among the chosen, since it was offered first.
    vm.toggle(0);
    vm.toggle(0);
    vm.confirm();
    ASSERT_EQ(vm.chosen().size(), 2u);
    EXPECT_EQ(vm.chosen()[0].id, 1) << "the offered order, not the tapping order";

    AddOnSelectViewModel dismissed("Cut", offered, {});
    dismissed.toggle(0);
    dismissed.dismiss();
    EXPECT_TRUE(dismissed.chosen().empty());

    // With no rows, a failed load must not look like an empty offer, so its message asks staff to
    // try again.
    AddOnSelectViewModel::Options failed;
    failed.onDemand = true;
    failed.loadFailed = true;
    EXPECT_EQ(AddOnSelectViewModel("Cut", {}, failed).emptyText(), "Couldn't load add-ons. Please try again.");
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// Searches without a match, then with one, picks the customer and takes them off again. The
// screen's alert port lets everyone through and records the ids it was asked about.
TEST(CartPanel, TheBlockFindsACustomerByNameAndTakesThemOffAgain) {
    CartPanelScreen s;
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(test::waitFor(s.store.cart.addService(s.store.cut())));
    QQuickItem* field = s.harness.findItem("cartCustomerSearch");
    ASSERT_TRUE(field && field->isVisible());
    s.customerSearch.setQuery("nobody here");
    // An empty result list would also be true before the search has run. Waiting for Ready makes
    // sure that the answer has come.
    ASSERT_TRUE(waitUntil([&] { return s.customerSearch.status() == CartCustomerSearchViewModel::Status::Ready; }));
    EXPECT_TRUE(s.text().contains("No matching customer"));

    s.customerSearch.setQuery("Chl");
    ASSERT_TRUE(waitUntil([&] { return s.customerSearch.results().size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Chloe"));
    s.harness.shotEveryScript("cart_customer_search");
    s.harness.click(s.harness.findItem("cartCustomerResult-0"));
    // The cart's customer and the search settle separately, so both are waited for before the
    // alerts and the emptied query are checked.
    ASSERT_TRUE(waitUntil([&] { return s.store.cart.state()->customerId() == s.store.customerId && !s.customerSearch.busy(); }));
    EXPECT_EQ(s.alerted, std::vector<std::int64_t>{s.store.customerId}) << "the alert chain ran on the chosen customer";
    EXPECT_TRUE(s.customerSearch.query().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(s.harness.findItem("cartCustomerName")->property("text").toString(), "Chloe");

    QQuickItem* clear = s.harness.findItem("cartClearCustomer");
    ASSERT_TRUE(clear && clear->isVisible());
    s.harness.click(clear);
    ASSERT_TRUE(waitUntil([&] { return !s.store.cart.state()->selectedCustomer && !s.customerSearch.busy(); }));
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// Removes a certificate from an unwritten line twice over. With a ticket write whose answer is
// missing, the certificate stays and staff get a message; without one it comes off.
TEST(CartPanel, AStagedCertificateComesOffUnlessItsWriteIsUnanswered) {
    setActiveLanguage(AppLanguage::English);
    auto quotes = std::make_shared<DueQuotes>();
    CartNotifier cart({quotes, {}, {}, [] { return network::newIdempotencyKey(); }});
    std::vector<QString> toasts;
    CartPanelViewModel::Deps deps;
    deps.cart = &cart;
    deps.toast = [&](const QString& text, bool) { toasts.push_back(text); };
    CartPanelViewModel vm(deps);
    auto staged = [&](bool unanswered) {
        CartState s;
        CartItem i;
        i.id = cart.nextLineId();
        i.service = CartService{5, "Cut", Money::fromCents(4000)};
        i.setVoucher(CartVoucher{40, "gc-7", "Spa", Money::fromCents(4000), std::nullopt, 5});
        // Marks the line as sent to the primary with no answer received. That mark is the sole
        // difference between the two carts.
        if (unanswered)
            i.unansweredWrite = UnansweredWrite{};
        s.items = {i};
        return s;
    };

    ASSERT_TRUE(test::waitFor(cart.submit(staged(true))));
    vm.removeCertificate(0);
    // Waits until the cart has settled, so that a removal still under way could not pass for a
    // refused one.
    ASSERT_TRUE(test::waitFor(cart.settledOk()));
    EXPECT_TRUE(cart.state()->items[0].voucherId) << "it may be on a ticket already";
    ASSERT_EQ(toasts.size(), 1u);
    // The certificate was staged as "gc-7", so the message shows its code in capitals.
    EXPECT_EQ(toasts[0], "Gift Certificate #GC-7 may already be saved on a ticket. Hold the ticket or take payment "
                         "to check before removing it.");

    ASSERT_TRUE(test::waitFor(cart.submit(staged(false))));
    vm.removeCertificate(0);
    ASSERT_TRUE(test::waitFor(cart.settledOk()));
    EXPECT_FALSE(cart.state()->items[0].voucherId);
    // The serial must go together with the id, or the line would still name a certificate that it
    // no longer redeems.
    EXPECT_FALSE(cart.state()->items[0].voucherSerial);
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// The action token that each ticket create carried.
struct TokenRecordingTickets : CheckInRepository {
    TokenRecordingTickets() : CheckInRepository(ClientSource{}) {}
    std::vector<std::optional<std::string>> tokens;
    QCoro::Task<TicketCreateResult> createTicket(std::optional<std::int64_t>, std::vector<ServiceSelection> s,
                                                 std::vector<ProductSelection>, std::optional<QString>,
                                                 WriteOptions options) override {
        // Recorded before the id is formed from the list's size, so the first ticket is 61 and the
        // next 62.
        tokens.push_back(options.actionToken);
        TicketCreateResult r;
        r.id = 60 + static_cast<std::int64_t>(tokens.size());
        for (std::size_t k = 0; k < s.size(); ++k)
            r.serviceLineIds.push_back(600 + static_cast<std::int64_t>(k));
        co_return r;
    }
};

// Holds the same redeeming sale under a refused approval, a given one and a kept one, then clears
// the cart. The asked count shows when a manager is needed: 1, 2, still 2, and 3 for the next
// sale.
TEST(CartPanel, AHoldThatRedeemsACertificateAsksAManagerOnceAndKeepsTheApproval) {
    setActiveLanguage(AppLanguage::English);
    auto quotes = std::make_shared<DueQuotes>();
    CartNotifier cart({quotes, {}, {}, [] { return network::newIdempotencyKey(); }});
    TokenRecordingTickets checkIn;
    UnavailableCertificates certificates;
    CartTicketWriter writer({&cart, &checkIn, nullptr, &certificates, nullptr});
    std::optional<std::int64_t> appendTo;
    // Empty stands for a refusal. The ask port reads it at each call, so the test sets the
    // manager's next answer here.
    std::optional<std::string> answer;
    int asked = 0;
    CartPanelViewModel::Deps deps;
    deps.cart = &cart;
    deps.writer = &writer;
    deps.appendToTicketId = [&] { return appendTo; };
    deps.redeemApproval.holdsEditOrderItems = [] { return false; };
    // A fixed clock, so the kept approval does not age between two holds.
    deps.redeemApproval.now = [] { return QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC); };
    deps.redeemApproval.ask = [&]() -> QCoro::Task<std::optional<std::string>> {
        ++asked;
        return test::ready<std::optional<std::string>>(answer);
    };
    CartPanelViewModel vm(deps);
    auto redeemingCut = [&] {
        CartState s;
        CartItem i;
        i.id = cart.nextLineId();
        i.service = CartService{5, "Cut", Money::fromCents(4000), "fixed", 1};
        i.setVoucher(CartVoucher{40, "gc-7", "Spa", Money::fromCents(4000), std::nullopt, 5});
        s.items = {i};
        return s;
    };

    ASSERT_TRUE(test::waitFor(cart.submit(redeemingCut())));
    test::waitFor(vm.runHold());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(checkIn.tokens.empty()) << "a refused approval writes nothing";
    EXPECT_FALSE(cart.state()->items.empty());

    answer = "approval-1";
    test::waitFor(vm.runHold());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(vm.heldRedeemToken(), "approval-1") << "kept for the writes that follow";
    test::waitFor(vm.runHold());
    EXPECT_EQ(asked, 2) << "a fresh approval is not asked again";

    // An emptied cart drops the approval: the next sale's redemption asks again.
    cart.clear();
    EXPECT_FALSE(vm.heldRedeemToken());
    ASSERT_TRUE(test::waitFor(cart.submit(redeemingCut())));
    EXPECT_FALSE(vm.heldRedeemToken());
    // Back to a refusal, so an approval left over from the last sale cannot come in through the
    // port. The third question shows that the panel really asked.
    answer.reset();
    test::waitFor(vm.runHold());
    EXPECT_EQ(asked, 3);
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// Goes through quick add three times: cancelled by name, settled on an existing customer, and with
// a blank query. The port records the name it was given and answers with whatever customer the
// test has set.
TEST(CartPanel, AQuickAddNamesTheCustomerByTheQueryAndPassesTheirAlertsBeforeTheCartTakesThem) {
    CartPanelScreen s;
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(test::waitFor(s.store.cart.addService(s.store.cut())));

    // Cancelled: nothing changes.
    s.customerSearch.setQuery("  Dana Lee ");
    s.harness.click(s.harness.findItem("cartCustomerAdd"));
    ASSERT_TRUE(waitUntil([&] { return s.addedNames.size() == 1 && !s.customerSearch.busy(); }));
    EXPECT_EQ(s.addedNames[0], QString("Dana Lee")) << "the trimmed query names the new customer";
    EXPECT_TRUE(s.alerted.empty());
    EXPECT_FALSE(s.store.cart.state()->selectedCustomer);

    // The dialog settled on the customer already on that phone: their alerts run, by their id.
    s.added = s.store.chloe();
    s.customerSearch.setQuery("   ");
    // Awaits the add itself, without a click, and gets true because the cart took the customer.
    ASSERT_TRUE(test::waitFor(s.customerSearch.runAdd(std::nullopt)));
    EXPECT_EQ(s.alerted, std::vector<std::int64_t>{s.store.customerId});
    EXPECT_EQ(s.store.cart.state()->customerId(), s.store.customerId);

    s.customerSearch.setQuery("   ");
    s.customerSearch.addNew(true);
    // The third name: the click gave the first and the direct run the second.
    ASSERT_TRUE(waitUntil([&] { return s.addedNames.size() == 3u && !s.customerSearch.busy(); }));
    // The spaces are passed on as no name at all, not as an empty one.
    EXPECT_FALSE(s.addedNames[2]) << "a blank query names no one";
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// The primary confirms the certificate on the first service line.
struct ConfirmingQuotes : CartQuoteSource {
    QCoro::Task<CartQuote> quote(nlohmann::ordered_json) override {
        co_return CartQuote::fromJson(glimmerpad::test::jsonView(nlohmann::ordered_json::parse(
            R"({"amountDue":40,"redemptions":[{"serviceIndex":0,"code":"GC-7","voucherId":40}]})")));
    }
    QCoro::Task<std::optional<models::MembershipTierDto>> tier(std::int64_t) override { co_return std::nullopt; }
};

// Follows the approval one step further than the test of repeated holds: with the certificate
// confirmed by the quote, the hold reaches the ticket create, and the token must arrive there.
TEST(CartPanel, AKeptRedeemApprovalGoesWithTheTicketWrite) {
    setActiveLanguage(AppLanguage::English);
    CartNotifier cart({std::make_shared<ConfirmingQuotes>(), {}, {}, [] { return network::newIdempotencyKey(); }});
    TokenRecordingTickets checkIn;
    UnavailableCertificates certificates;
    CartTicketWriter writer({&cart, &checkIn, nullptr, &certificates, nullptr});
    int asked = 0;
    CartPanelViewModel::Deps deps;
    deps.cart = &cart;
    deps.writer = &writer;
    // No ticket to append to, so the hold creates a new one and passes through the recording
    // createTicket.
    deps.appendToTicketId = [] { return std::optional<std::int64_t>(); };
    deps.redeemApproval.holdsEditOrderItems = [] { return false; };
    deps.redeemApproval.now = [] { return QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC); };
    deps.redeemApproval.ask = [&]() -> QCoro::Task<std::optional<std::string>> {
        ++asked;
        return test::ready<std::optional<std::string>>(std::optional<std::string>("approval-1"));
    };
    CartPanelViewModel vm(deps);
    CartState s;
    CartItem i;
    i.id = cart.nextLineId();
    i.service = CartService{5, "Cut", Money::fromCents(4000), "fixed", 1};
    i.setVoucher(CartVoucher{40, "gc-7", "Spa", Money::fromCents(4000), std::nullopt, 5});
    s.items = {i};
    ASSERT_TRUE(test::waitFor(cart.submit(s)));
    // Checked before the hold, so that a certificate the quote did not confirm fails here and is
    // not mistaken for a lost token.
    ASSERT_TRUE(cart.state()->redemptionIssues().empty()) << "the quote confirmed the certificate";

    test::waitFor(vm.runHold());
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(checkIn.tokens.size(), 1u) << "the write reached the ticket create";
    EXPECT_EQ(checkIn.tokens[0], std::optional<std::string>("approval-1"));
}

} // namespace
} // namespace glimmerpad::test
