// The cart panel over the primary in process: its rows and totals, hold and the checkout hand-off.

#include "features/check_in/data/cart_fixture.h"
#include "features/check_in/presentation/cart_panel_view_model.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "temp_dir.h"

#include <QFile>

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// Ties a CartStore, the view model and a QML view together for one test. Member order matters: vm
// takes pointers into store and callbacks that capture this, and the page loaded by harness is
// bound to vm, so destruction has to run harness, vm, store. The callbacks for tabs, tickets and
// toasts only append to the vectors, while the pair around appendTo reads and writes the store.
// Because this is captured, the object must stay where it was built.
struct CartPanelScreen {
    CartStore store;
    std::vector<QString> queueTabs;
    std::vector<std::int64_t> openedTickets;
    std::vector<QString> toasts;
    CartPanelViewModel vm{{&store.cart, &store.writer, [this] { return store.appendTo; },
                           [this](std::optional<std::int64_t> t) { store.appendTo = t; },
                           [this](const QString& tab) { queueTabs.push_back(tab); },
                           [this](std::int64_t t) { openedTickets.push_back(t); },
                           nullptr,
                           [this](const QString& text, bool) { toasts.push_back(text); },
                           nullptr,
                           [] { return network::newIdempotencyKey(); },
                           nullptr}};
    TempDir dir;
    QmlHarness harness{QSize(1280, 800)};

    // The tests match English text such as "The cart is empty", so the language is fixed before
    // load() creates any item.
    CartPanelScreen() { setActiveLanguage(AppLanguage::English); }
    // Writes a small host page into the temporary directory and opens it with vm as an initial
    // property, which the page needs because it declares vm as required. Returns false when the
    // file cannot be opened or the harness reports a failed load. The item lookups depend on this
    // having succeeded.
    bool load() {
        const QString path = dir.path() + "/CartFrame.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(R"(import QtQuick
import Glimmerpad
Rectangle {
    required property CartPanelViewModel vm
    color: Theme.pageBackground
    CartPanel { vm: parent.vm; width: Ui.w(400); anchors.top: parent.top; anchors.bottom: parent.bottom
                anchors.right: parent.right; anchors.margins: Ui.w(16) }
}
)");
        file.close();
        return harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}});
    }
    // Pending events run first, so queued updates reach the items before their text is gathered.
    // Without that, a check right after a cart change could read old text.
    QString text() {
        QCoreApplication::processEvents();
        return visibleText(harness.view().contentItem());
    }
    // Builds four lines: two cuts by Anna, one shampoo and a gift card of 5000 cents, then picks
    // the customer. Each call is awaited before the next, so the lines are added in a fixed order
    // and tests can address rows by index, with the cuts at row 0. On failure ASSERT_TRUE leaves
    // only this helper, and the calling test goes on with a partly filled cart.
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
    s.harness.shotEveryLook("cart_panel_empty");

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
    s.harness.shotEveryLook("cart_panel_mixed");

    // The stepper adds a line to the row without rebuilding the list.
    int resets = 0;
    // Connected only after the cart is filled, so resets caused by the filling do not count.
    QObject::connect(s.vm.rows(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    s.harness.click(s.harness.findItem("cartRowPlus-1"));
    // Four lines plus the added one make five. Waiting for busy() to clear as well lets the cart
    // finish the operation before the row is read.
    ASSERT_TRUE(waitUntil([&] { return s.store.cart.state()->items.size() == 5 && !s.store.cart.busy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(s.harness.findItem("cartRowCount-1")->property("text").toString(), "2");
    EXPECT_EQ(resets, 0);
}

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

    // The second half takes the append path. appendTo is set on the store, not through the view
    // model, which sees it because its getter callback reads the store on each call.
    const std::int64_t ticket = s.store.createTicket();
    s.store.appendTo = ticket;
    ASSERT_TRUE(test::waitFor(s.store.cart.addService(s.store.cut())));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.text().contains("Add to Ticket"));
    s.harness.click(s.harness.findItem("cartHold"));
    ASSERT_TRUE(waitUntil([&] { return !s.vm.busy(); }));
    EXPECT_EQ(s.openedTickets, std::vector<std::int64_t>{ticket});
    EXPECT_EQ(s.store.integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {ticket}), 1);
    EXPECT_FALSE(s.store.appendTo) << "the cart is ready for a new sale";
}

TEST(CartPanel, CheckoutHandsTheWrittenTicketToTheStandInThatCancelsOrCompletes) {
    CartPanelScreen s;
    ASSERT_TRUE(s.load());
    s.fillMixedCart();
    s.harness.click(s.harness.findItem("cartCheckout"));
    // The wait is for the dialog and not for busy() to clear, because the checkout stays
    // unfinished until one of the dialog's buttons is pressed.
    ASSERT_TRUE(waitUntil([&] { return s.vm.standInOpen(); }));
    EXPECT_TRUE(s.text().contains("Amount due: $142.00")) << s.text().toStdString();
    s.harness.shotEveryLook("cart_checkout_stand_in");
    s.harness.click(findVisibleItem(s.harness.view().contentItem(), "checkoutStandInCancel"));
    ASSERT_TRUE(waitUntil([&] { return !s.vm.busy(); }));
    EXPECT_EQ(s.store.cart.state()->items.size(), 4u) << "a cancelled checkout keeps the sale";
    const auto ticket = s.store.cart.state()->items[0].persistedTicketId;
    ASSERT_TRUE(ticket);
    // Called directly because the minus button of a written line is hidden, as checked below, so
    // the view model has to refuse by itself.
    s.vm.removeRow(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.store.cart.state()->items.size(), 4u) << "a line on the ticket is not dropped from the cart alone";
    EXPECT_FALSE(s.harness.findItem("cartRowMinus-0")->isVisible());

    // Taken after the first checkout has written its ticket, so an equal count later proves that
    // no second one was created.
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
    // Kept as text and pasted into the JSON without quotes, so a test decides the exact digits,
    // even fractions of a cent. It must be a valid JSON number, or parse throws.
    std::string amountDue = "0";
    QCoro::Task<CartQuote> quote(nlohmann::ordered_json) override {
        co_return CartQuote::fromJson(nlohmann::ordered_json::parse("{\"amountDue\":" + amountDue + "}"));
    }
    QCoro::Task<std::optional<models::MembershipTierDto>> tier(std::int64_t) override { co_return std::nullopt; }
};

// Answers ticket creation without a server. The ticket id is 55, and the services get ids counted
// up from 500 in the order they came, so two services yield 500 and 501.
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

// Covers both sides of the rounding border. 0.003 dollars is 0.3 cents and rounds to 0, so
// completeZeroDue runs and no dialog opens; 0.005 dollars is 0.5 cents and rounds up to 1, so the
// dialog opens with $0.01.
TEST(CartPanel, ARedeemedSaleWithNothingDueUnderHalfACentCompletesWithoutTheDialog) {
    auto quotes = std::make_shared<DueQuotes>();
    CartNotifier cart({quotes, {}, {}, [] { return network::newIdempotencyKey(); }});
    FixedTicket checkIn;
    UnavailableCertificates certificates;
    CartTicketWriter writer({&cart, &checkIn, nullptr, &certificates, nullptr});
    std::vector<std::pair<std::int64_t, std::string>> completions;
    bool loseAnswer = true;
    int gates = 0;
    CartPanelViewModel::Deps deps;
    deps.cart = &cart;
    deps.writer = &writer;
    // Each attempt is recorded before the time-out is thrown, so the key of the lost attempt can
    // be compared with the key of the retry.
    deps.completeZeroDue = [&](std::int64_t ticket, std::string key) -> QCoro::Task<> {
        completions.emplace_back(ticket, key);
        if (loseAnswer)
            throw std::runtime_error("receive time-out");
        co_return;
    };
    deps.openPriceGate = [&]() -> QCoro::Task<bool> {
        ++gates;
        co_return true;
    };
    CartPanelViewModel vm(deps);
    // A line priced at 4000 cents but redeemed against package 3. Each call takes a new line id,
    // so the second sale does not reuse the line of the first.
    auto redeemedCut = [&] {
        CartState s;
        CartItem i;
        i.id = cart.nextLineId();
        i.service = CartService{5, "Cut", Money::fromCents(4000), "fixed", 1};
        i.redeemPackageId = 3;
        s.items = {i};
        return s;
    };

    quotes->amountDue = "0.003";
    ASSERT_TRUE(test::waitFor(cart.submit(redeemedCut())));
    test::waitFor(vm.runCheckout());
    EXPECT_FALSE(vm.standInOpen());
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].first, 55);
    EXPECT_FALSE(cart.state()->items.empty()) << "an unanswered completion keeps the sale";
    // The same cart is checked out again, this time with an answer. An unchanged idempotency key
    // lets the receiver recognise a repeat, in case the first attempt did get through.
    loseAnswer = false;
    test::waitFor(vm.runCheckout());
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_EQ(completions[1].second, completions[0].second) << "the retry sends the same key";
    EXPECT_TRUE(cart.state()->items.empty());
    EXPECT_EQ(gates, 2);

    quotes->amountDue = "0.005";
    ASSERT_TRUE(test::waitFor(cart.submit(redeemedCut())));
    // The task is kept and not awaited yet. It finishes only once the dialog is answered, and the
    // call that answers it comes further down, so waiting here would never get there.
    auto running = vm.runCheckout();
    ASSERT_TRUE(waitUntil([&] { return vm.standInOpen(); }));
    EXPECT_EQ(completions.size(), 2u) << "a cent is due: the checkout dialog takes it";
    EXPECT_EQ(vm.standInTotal(), "$0.01");
    vm.completeStandIn();
    test::waitFor(std::move(running));
    EXPECT_TRUE(cart.state()->items.empty());
}

} // namespace
} // namespace glimmerpad::test
