// The front desk and the sales page against a primary in process holding the demonstration store,
// with a few live tickets: the queue band, the strips, the catalogue, the cart, the start-service
// dialog and the appointment check-in.

#include "core/data/changed_domains_interceptor.h"
#include "core/data/domain_bus.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "features/cart/data/api_cart_quote_source.h"
#include "features/cart/data/cart_add_ons.h"
#include "features/cart/data/cart_customer_change.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/data/cart_ticket_writer.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "features/check_in/presentation/walk_in_check_in_view_model.h"
#include "features/check_in/presentation/walk_in_screen.h"
#include "features/customers/data/customer_dialog_source.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/front_desk/data/start_service_flow.h"
#include "features/front_desk/presentation/front_desk_screens.h"
#include "features/front_desk/presentation/front_desk_view_model.h"
#include "features/sales/presentation/catalogue_panel_screen.h"
#include "features/sales/presentation/catalogue_panel_view_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"
#include "counted_transport.h"
#include "screen_rig.h"
#include "support/temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace {

// Shares one demonstration store between the front desk, sales and check-in tests. Member order
// matters: the cart writer and the cart panel keep raw pointers to members declared above them,
// and members are destroyed in reverse, so the users go first. View models made from deps(),
// cataloguePanel() or walkIn() also point into this object and have to be destroyed before it.
struct FrontDeskStore {
    std::shared_ptr<test::CountedTransport> transport;
    // Wraps the in-process transport so that tests can watch the requests. Since transport is
    // declared above rig, the lambda may assign it even while rig is still being constructed.
    test::ScreenRig rig{{[this](std::shared_ptr<network::InProcessTransport> primary) {
                             transport = std::make_shared<test::CountedTransport>(std::move(primary));
                             return transport;
                         },
                         true}};
    test::StoreFixture& primary = rig.demo();
    std::shared_ptr<network::ApiClient>& client = rig.client;
    data::DomainBus& bus = rig.bus;
    AppToast toast{nullptr};
    AppLocalizations& catalogue = rig.catalogue;
    // Dialogs need an item to open in, and that exists only once a test has loaded its QML and set
    // overlay. KitDialogs asks for it through the lambda, and the QPointer turns null by itself
    // when the item is destroyed, so no stale pointer is handed out.
    QPointer<QQuickItem> overlay;
    KitDialogs dialogs{[this] { return overlay.data(); }};
    std::optional<QString> pendingTab;
    std::vector<QString> routes;
    std::optional<std::int64_t> appendTo;
    std::unique_ptr<CartNotifier> cart;
    std::unique_ptr<CheckInRepository> checkIn;
    std::unique_ptr<ApiCartTicketPort> tickets;
    UnavailableCertificates certificates;
    std::unique_ptr<CartTicketWriter> writer;
    std::unique_ptr<CartPanelViewModel> cartPanel;
    std::vector<std::int64_t> staff;
    std::vector<std::pair<std::int64_t, QString>> services;
    std::vector<std::int64_t> customers;

    FrontDeskStore() {
        toast.attachHost();
        // Copies the shared pointer, so each port built from this source keeps the client alive
        // and goes on using that same client.
        const ClientSource source = [c = client] { return c; };
        // The cart reads appendTo through a callback, so it sees the current value each time it
        // asks. The panel below reads and writes the same variable, which keeps the two in
        // agreement about the ticket being added to.
        cart = std::make_unique<CartNotifier>(CartNotifier::Ports{std::make_shared<ApiCartQuoteSource>(source),
                                                                  [this] { return appendTo; }, {},
                                                                  [] { return network::newIdempotencyKey(); }});
        checkIn = std::make_unique<CheckInRepository>(source);
        tickets = std::make_unique<ApiCartTicketPort>(source);
        writer = std::make_unique<CartTicketWriter>(
            CartTicketWriter::Deps{cart.get(), checkIn.get(), tickets.get(), &certificates, nullptr});
        CartPanelViewModel::Deps d;
        d.cart = cart.get();
        d.writer = writer.get();
        d.appendToTicketId = [this] { return appendTo; };
        d.setAppendToTicketId = [this](std::optional<std::int64_t> t) { appendTo = t; };
        d.newKey = [] { return network::newIdempotencyKey(); };
        cartPanel = std::make_unique<CartPanelViewModel>(std::move(d));

        // Sorting by id makes the picks the same on each run. liveQueue() needs at least two staff
        // members, five services and four customers from these lists, because it reaches staff
        // index 1, service index 4 and customer index 3.
        for (const auto& row : primary.db->select("SELECT id FROM staff WHERE is_active = 1 AND provides_services = 1 ORDER BY id LIMIT 4"))
            staff.push_back(std::get<std::int64_t>(row.at(0)));
        for (const auto& row : primary.db->select("SELECT id, name FROM services WHERE is_active = 1 ORDER BY id LIMIT 6"))
            services.emplace_back(std::get<std::int64_t>(row.at(0)), QString::fromStdString(std::get<std::string>(row.at(1))));
        for (const auto& row : primary.db->select("SELECT id FROM customers ORDER BY id LIMIT 6"))
            customers.push_back(std::get<std::int64_t>(row.at(0)));
    }

    // A believable morning: two customers in service, three waiting.
    void liveQueue() {
        // The port is local, which is enough because each call made through it below is waited for
        // before the function goes on.
        ApiFrontDeskTicketPort port([c = client] { return c; });
        // Creates one waiting ticket over the API. The numbers in lines are positions in services,
        // not service ids, and each line costs 45.00. No customer means a walk-in guest.
        const auto open = [&](std::optional<std::int64_t> customer, std::vector<int> lines) {
            std::vector<ServiceSelection> selections;
            for (int i : lines) {
                ServiceSelection line;
                line.serviceId = services[i].first;
                line.serviceName = services[i].second;
                line.price = Money::fromCents(4500);
                selections.push_back(line);
            }
            return test::waitFor(checkIn->createTicket(customer, selections, {}, std::nullopt, {}));
        };
        // For i = 0 the first customer gets services 0 and 2, and for i = 1 the second gets
        // services 1 and 3. Only the first line of each ticket is started, with staff member i, so
        // each ticket also keeps a line that is not yet under way.
        for (int i = 0; i < 2; ++i) {
            const auto created = open(customers[i], {i, i + 2});
            test::waitFor(port.startService(created.id, created.serviceLineIds.at(0), staff.at(i)));
        }
        open(customers[2], {1});
        open(std::nullopt, {3, 4});
        open(customers[3], {0});
        // Spread their arrival over the last hour.
        primary.db->execute("UPDATE tickets SET created_at = created_at - (id % 5) * 840");
        // Moves each start back by 1500 seconds plus 0, 600 or 1200, so the cards show 25, 35 or
        // 45 more minutes elapsed. This update and the one above also touch the demonstration
        // store's own rows, not just the tickets made here.
        primary.db->execute("UPDATE ticket_services SET started_at = started_at - 1500 - (id % 3) * 600 "
                            "WHERE started_at IS NOT NULL");
    }

    // The result holds plain pointers to this object's bus, toast, catalogue and dialogs. The
    // callers wrap separate copies, but all of those copies lead to the same objects, so a toast
    // or a changed domain is shared between the view models.
    ScreenServices services_() {
        ScreenServices s;
        s.client = [c = client] { return c; };
        s.bus = &bus;
        s.toast = &toast;
        s.localizations = &catalogue;
        s.dialogs = &dialogs;
        return s;
    }
    FrontDeskScreenDeps deps() {
        FrontDeskScreenDeps d;
        d.services = std::make_shared<ScreenServices>(services_());
        d.cart = cart.get();
        d.pendingQueueTab = &pendingTab;
        d.go = [this](const QString& route, const QVariant&) { routes.push_back(route); };
        // Starting a new sale has to forget the ticket being added to as well as the lines; with
        // appendTo still set, the next cart would be tied to the earlier ticket.
        d.resetCartForNewSale = [this] {
            cart->clear();
            appendTo.reset();
        };
        // Grants the privilege outright, so the screens built from these ports can change staff
        // without a question in between.
        d.canEditOrderItems = [] { return true; };
        return d;
    }
    CataloguePanelPorts cataloguePanel() {
        CataloguePanelPorts p;
        p.services = std::make_shared<ScreenServices>(services_());
        // The same cart stands behind the cart panel, which is why a tap in the catalogue shows up
        // there and in the front desk's own cart state.
        p.cart = cart.get();
        return p;
    }
    WalkInCheckInPorts walkIn() {
        WalkInCheckInPorts p;
        p.services = std::make_shared<ScreenServices>(services_());
        p.pendingQueueTab = &pendingTab;
        p.go = [this](const QString& route, const QVariant&) { routes.push_back(route); };
        return p;
    }
};

// Waits for an item that appears only after a request or an animation. It returns null when the
// wait runs out, so callers check the result before using it.
QQuickItem* waitForItem(QQuickItem* root, const QString& name) {
    QQuickItem* found = nullptr;
    test::waitUntil([&] { return (found = test::findVisibleItem(root, name)) != nullptr; });
    return found;
}

TEST(FrontDeskScreen, ShowsTheQueueStripsAndCatalogueAndAddsToTheCart) {
    FrontDeskStore store;
    store.liveQueue();
    const auto deps = store.deps();
    auto* vm = makeFrontDeskViewModel(deps, nullptr);
    auto* catalogue = makeCataloguePanelViewModel(store.cataloguePanel(), nullptr);
    std::unique_ptr<QObject> owner(vm);
    // Makes the front desk view model the owner of the catalogue. The unique_ptr then deletes
    // both, and it is declared after store, so they are gone before the objects they point to.
    catalogue->setParent(vm);
    // The parts of the screen load independently, so each has its own condition. Without waiting
    // for all of them, the counts and texts below could be read from a screen that is only half
    // filled.
    ASSERT_TRUE(test::waitUntil([&] {
        return vm->layoutKnown() && vm->inServiceState() == FrontDeskViewModel::Cards && vm->staffState() != FrontDeskViewModel::Loading &&
               catalogue->contentState() == CataloguePanelViewModel::Cards;
    }));
    // Beside the two in service, the demonstration store's floor (two in service, one waiting), its
    // checked-in visit and its ticket whose services are done, which waits to be paid.
    EXPECT_EQ(vm->inServiceCount(), 5);
    // liveQueue() gives two in service and three waiting, and the demonstration floor adds two and
    // one, which makes four and four. The other two visits named above bring one more to each
    // side.
    EXPECT_EQ(vm->waitingCount(), 5);
    // The resource strip lists the primary's active resources, read through the resource client.
    QStringList stored;
    // Uses the order the strip should have, with name and id settling equal sort numbers. The
    // lists are compared as a whole, so a wrong order fails just as a missing resource does.
    for (const auto& row : store.primary.db->select("SELECT name FROM resources WHERE is_active = 1 ORDER BY sort_order, name, id"))
        stored << QString::fromStdString(std::get<std::string>(row.at(0)));
    ASSERT_FALSE(stored.isEmpty());
    // Waits for the number of pills only. The names are compared afterwards, so a mismatch prints
    // both lists instead of ending as a plain timeout.
    ASSERT_TRUE(test::waitUntil([&] { return vm->resourcePills().size() == stored.size(); }));
    QStringList shown;
    for (const auto& pill : vm->resourcePills())
        shown << pill.toMap().value("name").toString();
    EXPECT_EQ(shown, stored);

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/front_desk/presentation/DashboardScreen.qml"),
                             {{"vm", QVariant::fromValue(vm)},
                              {"catalogue", QVariant::fromValue(catalogue)},
                              {"cart", QVariant::fromValue(store.cartPanel.get())}}));
    // Set after loading because the root exists only from then on; a dialog opened earlier would
    // have no item to open in.
    store.overlay = harness.root();
    QQuickItem* root = harness.view().contentItem();
    const QString text = test::visibleText(root);
    EXPECT_TRUE(text.contains(QStringLiteral("In-Service"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Elapsed")));
    EXPECT_TRUE(text.contains(QStringLiteral("Menu")));
    EXPECT_TRUE(text.contains(QStringLiteral("with "))) << "a busy staff pill names the customer";
    harness.shotEveryScript(QStringLiteral("front_desk_in_service"));

    harness.click(test::findVisibleItem(root, QStringLiteral("bandTabWaiting")));
    EXPECT_EQ(vm->effectiveTab(), FrontDeskViewModel::Waiting);
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("waitingSince")), nullptr);
    harness.shotEveryLook(QStringLiteral("front_desk_waiting"));

    harness.click(test::findVisibleItem(root, QStringLiteral("bandTabAppointments")));
    // Waits for the end of loading and not for cards, since the demonstration day may have no
    // appointments left.
    EXPECT_TRUE(test::waitUntil([&] { return vm->appointmentState() != FrontDeskViewModel::Loading; }));
    harness.shotEveryLook(QStringLiteral("front_desk_appointments"));

    // A tap on a service card puts it into the cart; the band folds away and the cart shows.
    const auto first = catalogue->items().at(0).toMap();
    harness.click(test::findVisibleItem(root, QStringLiteral("catalogueCard-service-%1").arg(first.value("id").toLongLong())));
    // A line can be in the cart while the cart is still working on it, so both conditions are
    // needed before its contents are read.
    ASSERT_TRUE(test::waitUntil([&] { return !store.cart->state()->items.empty() && !store.cart->busy(); }));
    EXPECT_EQ(store.cart->state()->items.front().service->id, first.value("id").toLongLong());
    EXPECT_FALSE(vm->cartEmpty());
    // The cart slides in beside the catalogue with the line.
    EXPECT_TRUE(test::waitUntil([&] {
        // The panel counts as visible while it is still sliding in. The minimum width holds the
        // check, and the pictures after it, until the panel is nearly or fully open.
        QQuickItem* panel = test::findVisibleItem(root, QStringLiteral("cartPanel"));
        return panel && panel->width() >= 310 && test::visibleText(panel).contains(first.value("name").toString());
    }));
    harness.shotEveryLook(QStringLiteral("front_desk_with_cart"));

    // New walk-in empties the cart, which leaves the screen, and goes to the sales page.
    store.cart->clear();
    // The panel leaves with an animation, so its absence is waited for and not checked at once.
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("cartPanel")) == nullptr; }));
    vm->newWalkIn();
    // No wait comes before this check: the view model calls go during newWalkIn() itself, and the
    // recorded route is there when the call returns.
    EXPECT_EQ(store.routes.back(), QStringLiteral("/sales"));
}

TEST(FrontDeskScreen, TheHorizontalLayoutPutsTheQueueBesideTheMenuAndTheCartAtItsRight) {
    FrontDeskStore store;
    store.liveQueue();
    // Written before the view model is made, because the layout is read from the primary while it
    // loads. layoutKnown() below tells when that answer has arrived.
    store.primary.db->execute("UPDATE store_settings SET dashboard_layout = 'horizontal'");
    const auto deps = store.deps();
    auto* vm = makeFrontDeskViewModel(deps, nullptr);
    auto* catalogue = makeCataloguePanelViewModel(store.cataloguePanel(), nullptr);
    std::unique_ptr<QObject> owner(vm);
    catalogue->setParent(vm);
    ASSERT_TRUE(test::waitUntil([&] {
        return vm->layoutKnown() && vm->inServiceState() == FrontDeskViewModel::Cards &&
               catalogue->contentState() == CataloguePanelViewModel::Cards;
    }));
    ASSERT_TRUE(vm->horizontal());
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/front_desk/presentation/DashboardScreen.qml"),
                             {{"vm", QVariant::fromValue(vm)},
                              {"catalogue", QVariant::fromValue(catalogue)},
                              {"cart", QVariant::fromValue(store.cartPanel.get())}}));
    store.overlay = harness.root();
    QQuickItem* root = harness.view().contentItem();
    // Once the queue panel has appeared the layout is settled, so the band and the cart can be
    // checked for absence straight away.
    EXPECT_NE(waitForItem(root, QStringLiteral("queuePanel")), nullptr);
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("queueBand")), nullptr) << "one layout at a time";
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("cartPanel")), nullptr) << "an empty cart shows nothing";
    harness.shotEveryLook(QStringLiteral("front_desk_horizontal"));

    // The first line brings the cart in at the catalogue's right, and the queue panel folds away.
    const auto first = catalogue->items().at(0).toMap();
    harness.click(test::findVisibleItem(root, QStringLiteral("catalogueCard-service-%1").arg(first.value("id").toLongLong())));
    // Both movements are part of one condition, since the cart growing and the queue panel folding
    // away need not end at the same moment.
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* panel = test::findVisibleItem(root, QStringLiteral("cartPanel"));
        return panel && panel->width() >= 300 && test::findVisibleItem(root, QStringLiteral("queuePanel")) == nullptr;
    }));
    EXPECT_TRUE(test::visibleText(test::findVisibleItem(root, QStringLiteral("cartPanel"))).contains(first.value("name").toString()));
    harness.shotEveryLook(QStringLiteral("front_desk_horizontal_with_cart"));
}

// Opens the dialog from a waiting card whose line has no staff, checks that it explains why the
// line cannot start, and closes it with Cancel.
TEST(FrontDeskScreen, StartServiceDialogStartsTheChosenLine) {
    FrontDeskStore store;
    store.liveQueue();
    const auto deps = store.deps();
    std::unique_ptr<FrontDeskViewModel> vm(makeFrontDeskViewModel(deps, nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return vm->waitingState() == FrontDeskViewModel::Cards; }));
    test::QmlHarness harness;
    // A blank window is enough here: the view model is driven directly and the dialog opens in the
    // overlay, so no screen has to be loaded behind it.
    ASSERT_TRUE(harness.loadBlank());
    store.overlay = harness.root();
    // A waiting walk-in whose first line has no staff member yet.
    qint64 ticketId = 0;
    // Stops at the first match, because a found id is not zero and ends the loop. Cards are taken
    // from the view model so that the chosen ticket is certain to be one it can open.
    for (int i = 0; i < vm->waitingCards()->count() && !ticketId; ++i) {
        const qint64 id = vm->waitingCards()->get(i).value("ticketId").toLongLong();
        // Returns one row when the ticket's lowest line id has no staff assignment, and none
        // otherwise. Staff on later lines make no difference to the choice.
        if (store.primary.db->select("SELECT 1 FROM ticket_services s WHERE s.ticket_id = ? AND s.id = (SELECT MIN(id) "
                                     "FROM ticket_services WHERE ticket_id = ?) AND NOT EXISTS (SELECT 1 FROM "
                                     "staff_assignments a WHERE a.ticket_service_id = s.id)",
                                     {id, id})
                .size() == 1)
            ticketId = id;
    }
    // Zero means that no waiting ticket matched. The test ends here then, before it taps a ticket
    // that does not exist.
    ASSERT_GT(ticketId, 0);
    vm->tapWaiting(ticketId);
    QQuickItem* window = harness.view().contentItem();
    ASSERT_NE(waitForItem(window, QStringLiteral("startServiceStart")), nullptr);
    EXPECT_NE(test::findVisibleItem(window, QStringLiteral("startServiceHint")), nullptr)
        << "a line without staff cannot start";
    EXPECT_TRUE(test::visibleText(window).contains(QStringLiteral("Unassigned")));
    harness.shotEveryLook(QStringLiteral("start_service_dialog"));
    harness.click(test::findVisibleItem(window, QStringLiteral("startServiceCancel")));
    // Waits for the Start button to go, which shows that Cancel closed the dialog and did not
    // merely stop it from answering.
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(window, QStringLiteral("startServiceStart")) == nullptr; }));
}

TEST(FrontDeskScreen, AppointmentCheckInAsksAndChecksIn) {
    FrontDeskStore store;
    const auto deps = store.deps();
    std::unique_ptr<FrontDeskViewModel> vm(makeFrontDeskViewModel(deps, nullptr));
    // Loading has to be over before the count is read; a zero during loading would skip the test
    // although appointments were on their way.
    ASSERT_TRUE(test::waitUntil([&] { return vm->appointmentState() != FrontDeskViewModel::Loading; }));
    if (vm->appointmentCount() == 0)
        GTEST_SKIP() << "the demonstration day has no appointment left to check in";
    test::QmlHarness harness;
    ASSERT_TRUE(harness.loadBlank());
    store.overlay = harness.root();
    const qint64 id = vm->appointmentCards()->get(0).value("appointmentId").toLongLong();
    vm->tapAppointment(id);
    QQuickItem* window = harness.view().contentItem();
    ASSERT_NE(waitForItem(window, QStringLiteral("appointmentCheckInConfirm")), nullptr);
    EXPECT_TRUE(test::visibleText(window).contains(QStringLiteral("Check in customer?")));
    harness.shotEveryLook(QStringLiteral("appointment_check_in"));
    harness.click(test::findVisibleItem(window, QStringLiteral("appointmentCheckInConfirm")));
    // Reads the status from the primary's database, so the check waits for the stored check-in and
    // not for a change on the screen alone.
    ASSERT_TRUE(test::waitUntil([&] {
        return std::get<std::string>(*store.primary.db->selectValue("SELECT status FROM appointments WHERE id = ?", {id})) ==
               "checked_in";
    }));
}

TEST(SalesScreen, ShowsTheMenuCardBesideTheCart) {
    FrontDeskStore store;
    std::unique_ptr<CataloguePanelViewModel> catalogue(makeCataloguePanelViewModel(store.cataloguePanel(), nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return catalogue->contentState() == CataloguePanelViewModel::Cards; }));
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/sales/presentation/SalesScreen.qml"),
                             {{"catalogue", QVariant::fromValue(catalogue.get())},
                              {"cart", QVariant::fromValue(store.cartPanel.get())}}));
    QQuickItem* root = harness.view().contentItem();
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("staffStrip")), nullptr) << "no strips on the sales page";
    // Goes to the products and back, so the card tapped below comes from a service list that has
    // been left and shown again. No wait follows the return, so the services have to be there at
    // once.
    catalogue->switchTab(CataloguePanelViewModel::Products);
    ASSERT_TRUE(test::waitUntil([&] { return catalogue->contentState() != CataloguePanelViewModel::Loading; }));
    catalogue->switchTab(CataloguePanelViewModel::Services);
    const auto first = catalogue->items().at(0).toMap();
    harness.click(test::findVisibleItem(root, QStringLiteral("catalogueCard-service-%1").arg(first.value("id").toLongLong())));
    ASSERT_TRUE(test::waitUntil([&] { return !store.cart->state()->items.empty() && !store.cart->busy(); }));
    // The mark is looked for in the visible text of the whole page, and no tick is expected there
    // from other items. It is waited for because the card follows the cart's change.
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("✓")); }))
        << "the card is marked as in the cart";
    // Every card of the right-most column shows its right border as its left one: at the card's
    // middle height, a pixel at each edge differs both from the card's fill and from what lies
    // beside the card.
    ASSERT_TRUE(harness.waitForFrame());
    const QImage drawn = harness.view().grabWindow();
    const qreal scale = drawn.devicePixelRatio();
    // The box is in scene units and the picture in device pixels, hence the scale. With a right
    // edge at 200 and a scale of 2, the fill is read at 388 and the space beside at 410; for a
    // left edge at 40 they are read at 92 and 70. The sign in side turns the same sums round for
    // the left edge.
    const auto edgeShows = [&](const QRectF& box, bool right) {
        const int y = qRound(box.center().y() * scale);
        const qreal side = right ? 1 : -1;
        const QRgb fill = drawn.pixel(qRound(((right ? box.right() : box.left()) - 6 * side) * scale), y);
        const QRgb beside = drawn.pixel(qRound(((right ? box.right() : box.left()) + 5 * side) * scale), y);
        const int edge = qRound((right ? box.right() : box.left()) * scale);
        // Looks at six pixels around the rounded edge, since rounding and scaling can move a thin
        // border by a pixel or so. One pixel that matches neither the fill nor the surroundings is
        // enough; with none, the border is hidden or cut off.
        for (int x = edge - 3; x <= edge + 2; ++x)
            if (drawn.pixel(x, y) != fill && drawn.pixel(x, y) != beside)
                return true;
        return false;
    };
    const QVariantList shownCards = catalogue->items();
    // Eight cards make at least two full rows of four, so the loop has index 3 and index 7 to look
    // at.
    ASSERT_GE(shownCards.size(), 8);
    // Steps through the last card of each row of four: 3, 7, 11 and so on. That column touches the
    // panel's edge, where a border is the most likely to be cut off.
    for (int at = 3; at < shownCards.size(); at += 4) {
        const qint64 id = shownCards.at(at).toMap().value("id").toLongLong();
        QQuickItem* card = test::findVisibleItem(root, QStringLiteral("catalogueCard-service-%1").arg(id));
        ASSERT_TRUE(card) << id;
        const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        // A card that reaches below the window is not fully in the picture, so its pixels cannot
        // be judged. The rows after it lie lower still, which is why the loop ends.
        if (box.bottom() > root->height())
            break;
        EXPECT_TRUE(edgeShows(box, false)) << "card " << id << " shows its left border";
        EXPECT_TRUE(edgeShows(box, true)) << "card " << id << " shows its right border at the panel's edge";
    }
    harness.shotEveryScript(QStringLiteral("sales_page"));

    // The packages tab shows the store's package catalogue.
    ASSERT_TRUE(test::waitUntil([&] { return catalogue->hasPackages(); }));
    // The packages load apart from the services, so the tab is opened only after the store is
    // known to have some.
    catalogue->switchTab(CataloguePanelViewModel::Packages);
    EXPECT_TRUE(test::waitUntil([&] {
        return test::visibleText(root).contains(QStringLiteral("10-Session Gel Manicure Package"));
    })) << test::visibleText(root).toStdString();
    harness.shotEveryScript(QStringLiteral("sales_page_packages"));
}

TEST(CataloguePanel, RowsHoldTheQuickServicesThenTheCardsAndACartLineTouchesOnlyItsRow) {
    FrontDeskStore store;
    std::unique_ptr<CataloguePanelViewModel> catalogue(makeCataloguePanelViewModel(store.cataloguePanel(), nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return catalogue->contentState() == CataloguePanelViewModel::Cards; }));
    const QueueCardsModel* rows = catalogue->rows();
    // Writes each row as its kind and number of items, such as "quick/4", so the whole layout can
    // be compared as one list and a failure shows which row differs.
    const auto kinds = [&] {
        QStringList out;
        for (const auto& row : rows->cards())
            out << row.value("kind").toString() + u'/' + QString::number(row.value("items").toList().size());
        return out;
    };
    const auto quick = static_cast<int>(catalogue->quickItems().size());
    const auto cards = static_cast<int>(catalogue->items().size());
    // More than four quick services and more than three cards give at least two rows of each kind,
    // so the wrapping is really tested.
    ASSERT_GT(quick, 4);
    ASSERT_GT(cards, 3);
    QStringList expected{QStringLiteral("quickHeader/0")};
    // The last row takes what is left. With 6 quick services and 8 cards the list is
    // quickHeader/0, quick/4, quick/2, cards/3, cards/3, cards/2.
    for (int at = 0; at < quick; at += 4)
        expected << QStringLiteral("quick/%1").arg(std::min(4, quick - at));
    for (int at = 0; at < cards; at += 3)
        expected << QStringLiteral("cards/%1").arg(std::min(3, cards - at));
    EXPECT_EQ(kinds(), expected);

    // A service going into the cart marks its one card: no other row is made again.
    const int firstCardRow = 1 + (quick + 3) / 4;
    // The row number above counts the header and the quick rows, rounded up: with 6 quick services
    // it is 1 + 9 / 4 = 3, after the header at 0 and quick rows at 1 and 2. The spies are attached
    // after the first load, so they record only what the tap causes.
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    QSignalSpy changes(rows, &QAbstractItemModel::dataChanged);
    catalogue->tapService(catalogue->items().at(0).toMap().value("id").toLongLong());
    ASSERT_TRUE(test::waitUntil([&] { return !store.cart->state()->items.empty() && !store.cart->busy(); }));
    // A reset would make the view build all its rows again and could lose the scroll position, so
    // the model has to report changed rows instead.
    EXPECT_EQ(resets.count(), 0);
    ASSERT_GT(changes.count(), 0);
    // The first argument of dataChanged is the top left index of the change. The cart may cause
    // several signals while it works, and each of them has to start at the tapped card's row.
    for (const auto& change : changes)
        EXPECT_EQ(change.at(0).toModelIndex().row(), firstCardRow);
    EXPECT_TRUE(rows->cards()[static_cast<std::size_t>(firstCardRow)].value("items").toList().at(0).toMap().value("inCart").toBool());

    // A tapped quick service is the one marked among the quick services.
    const qint64 tapped = catalogue->quickItems().at(1).toMap().value("id").toLongLong();
    catalogue->tapQuick(tapped);
    QList<qint64> marked;
    // Gathers the highlighted ids from all the quick rows, so a second mark left on another
    // service would show up as an extra entry. The mark is expected right after the tap, before
    // the cart has finished.
    for (const auto& row : rows->cards())
        for (const QVariant& item : row.value("items").toList())
            if (row.value("kind") == QStringLiteral("quick") && item.toMap().value("highlighted").toBool())
                marked << item.toMap().value("id").toLongLong();
    EXPECT_EQ(marked, QList<qint64>{tapped});
    // Lets the second add finish before the layout changes, so no cart update is still on its way
    // while the rows are compared.
    ASSERT_TRUE(test::waitUntil([&] { return store.cart->state()->items.size() == 2 && !store.cart->busy(); }));

    // The sales page's solid cards: four a row and no quick services.
    catalogue->setSolid(true);
    expected.clear();
    // The same cards are now cut into fours, without a header: 8 cards give cards/4 twice where
    // the other layout gave three rows.
    for (int at = 0; at < cards; at += 4)
        expected << QStringLiteral("cards/%1").arg(std::min(4, cards - at));
    EXPECT_EQ(kinds(), expected);
}

// The quick services' category chips read in the screen's language, and follow it when it changes.
TEST(CataloguePanel, TheQuickServiceChipsReadInEachLanguage) {
    FrontDeskStore store;
    std::unique_ptr<CataloguePanelViewModel> catalogue(makeCataloguePanelViewModel(store.cataloguePanel(), nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return catalogue->contentState() == CataloguePanelViewModel::Cards; }));
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/sales/presentation/CataloguePanel.qml"),
                             {{"vm", QVariant::fromValue(catalogue.get())}}));
    QQuickItem* root = harness.view().contentItem();
    struct Case {
        AppLanguage language;
        const char* chips;
    };
    const Case cases[] = {
        {AppLanguage::English, "All Hair Nail Spa Makeup"},
        {AppLanguage::TraditionalChinese, "全部 美髮 美甲 水療 彩妝"},
        {AppLanguage::SimplifiedChinese, "全部 美发 美甲 水疗 彩妆"},
    };
    // Finds each chip by its language-independent key and joins the texts in a fixed order, so a
    // chip that kept its old language makes the whole line differ.
    const auto chips = [&] {
        QStringList out;
        for (const char* key : {"all", "hair", "nail", "spa", "makeup"})
            out << test::visibleText(test::findVisibleItem(root, QStringLiteral("quickChip-") + QLatin1String(key)));
        return out.join(u' ');
    };
    // The panel stays loaded while the language changes, so this tests that its bindings follow
    // the switch and not just that a new panel starts in the right language.
    for (const Case& c : cases) {
        setActiveLanguage(c.language);
        EXPECT_TRUE(test::waitUntil([&] { return chips() == QString::fromUtf8(c.chips); })) << chips().toStdString();
    }
    // The language belongs to the whole process. Setting it back keeps the later tests, which look
    // for English words, independent of this one.
    setActiveLanguage(AppLanguage::English);
    // A chip still narrows the quick services to its category.
    harness.click(test::findVisibleItem(root, QStringLiteral("quickChip-nail")));
    // The chip sends its key and not the word shown on it, so the category stays the same in each
    // language.
    EXPECT_EQ(catalogue->quickCategory(), QStringLiteral("nail"));
    harness.shotEveryScript(QStringLiteral("catalogue_quick_chips"));
}

TEST(CheckinScreen, PutsAWalkInOnTheWaitingListInCatalogueOrder) {
    FrontDeskStore store;
    auto deps = store.walkIn();
    // Both lists are filled through callbacks that capture them by reference. They are declared
    // before the view model, so they still exist when it is destroyed.
    std::vector<FrontDeskOperation> steps;
    std::vector<std::string> taps;
    deps.operation = [&](const FrontDeskOperation& op) { steps.push_back(op); };
    deps.userAction = [&](const std::string& action, const std::string& screen, std::optional<std::int64_t> value) {
        // Gives "checkin:select_walkin" for a tap without a value and, for example,
        // "checkin:toggle_service=7" for one with the id 7.
        taps.push_back(screen + ":" + action + (value ? "=" + std::to_string(*value) : ""));
    };
    std::unique_ptr<WalkInCheckInViewModel> vm(makeWalkInCheckInViewModel(deps, std::nullopt, nullptr));
    // Customers and services arrive separately. Two services are the minimum, because the test
    // picks two different ones.
    ASSERT_TRUE(test::waitUntil([&] { return vm->customerState() == WalkInCheckInViewModel::Rows && vm->services().size() >= 2; }));
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/check_in/presentation/CheckinScreen.qml"),
                             {{"vm", QVariant::fromValue(vm.get())}}));
    store.overlay = harness.root();
    QQuickItem* root = harness.view().contentItem();
    // The customer list reads each phone as the desk writes it: (415) 555-0101, not 4155550101.
    const QVariantMap listed = vm->customers().at(0).toMap();
    // Looks up the listed customer by id, so the check needs no knowledge of who comes first in
    // the demonstration store.
    const auto stored = store.primary.db->selectValue("SELECT phone FROM customers WHERE id = ?", {listed.value("id").toLongLong()});
    ASSERT_TRUE(stored && std::holds_alternative<std::string>(*stored));
    const QString digits = QString::fromStdString(std::get<std::string>(*stored));
    ASSERT_EQ(digits.size(), 10);
    EXPECT_EQ(listed.value("phone").toString(),
              "(" + digits.left(3) + ") " + digits.mid(3, 3) + "-" + digits.mid(6));
    const auto services = vm->services();
    const qint64 first = services.at(0).toMap().value("id").toLongLong();
    const qint64 second = services.at(1).toMap().value("id").toLongLong();
    harness.click(test::findVisibleItem(root, QStringLiteral("checkinWalkIn")));
    EXPECT_TRUE(vm->walkInSelected());
    // Picked in reverse; sent in the catalogue's order.
    harness.click(test::findVisibleItem(root, QStringLiteral("checkinService-%1").arg(second)));
    harness.click(test::findVisibleItem(root, QStringLiteral("checkinService-%1").arg(first)));
    EXPECT_EQ(vm->selectedCount(), 2);
    EXPECT_TRUE(vm->ctaText().startsWith(QStringLiteral("Add to Waiting · 2")));
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("checkinStaff-%1").arg(first)), nullptr)
        << "each selected service has its staff row";
    harness.shotEveryScript(QStringLiteral("walk_in_check_in"));

    // The number of tickets before the tap. Finding exactly one more afterwards shows that the
    // submission made a single ticket, and that the highest id belongs to it.
    const auto before = std::get<std::int64_t>(*store.primary.db->selectValue("SELECT COUNT(*) FROM tickets"));
    harness.click(test::findVisibleItem(root, QStringLiteral("checkinSubmit")));
    // The route is the sign that the submission has finished, so the ticket has to be in the
    // database by the time it is recorded.
    ASSERT_TRUE(test::waitUntil([&] { return !store.routes.empty(); }));
    EXPECT_EQ(store.routes.back(), QStringLiteral("/dashboard"));
    EXPECT_EQ(store.pendingTab, QStringLiteral("waiting"));
    EXPECT_EQ(std::get<std::int64_t>(*store.primary.db->selectValue("SELECT COUNT(*) FROM tickets")), before + 1);
    // Sorting by line id gives the order in which the lines were stored. The second service was
    // tapped first, so finding first before second shows that the catalogue's order was sent.
    const auto lines = store.primary.db->select(
        "SELECT service_id FROM ticket_services WHERE ticket_id = (SELECT MAX(id) FROM tickets) ORDER BY id");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(std::get<std::int64_t>(lines[0][0]), first);
    EXPECT_EQ(std::get<std::int64_t>(lines[1][0]), second);
    EXPECT_EQ(std::get<std::int64_t>(*store.primary.db->selectValue(
                  "SELECT COUNT(*) FROM ticket_customers WHERE ticket_id = (SELECT MAX(id) FROM tickets)")),
              0)
        << "the walk-in guest's ticket has no customer";

    // The log tells each step in English with the ticket it made.
    const auto name = [&](qint64 id) {
        // Turns a service id into the name the screen showed, so that the expected sentences
        // follow the demonstration data. An unknown id gives an empty name and makes the
        // comparison fail.
        for (const auto& s : services)
            if (s.toMap().value("id").toLongLong() == id)
                return s.toMap().value("name").toString().toStdString();
        return std::string();
    };
    const auto ticket = std::get<std::int64_t>(*store.primary.db->selectValue("SELECT MAX(id) FROM tickets"));
    // Two picks and one submission. The log keeps the order of the taps, second before first,
    // although the ticket's lines are stored the other way round.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].action, "cart_item_added");
    EXPECT_EQ(steps[0].sentence.toStdString(), "Added service \"" + name(second) + "\" to the cart");
    EXPECT_EQ(steps[1].sentence.toStdString(), "Added service \"" + name(first) + "\" to the cart");
    EXPECT_EQ(steps[2].action, "waiting_list_added");
    EXPECT_EQ(steps[2].sentence.toStdString(),
              "Added a walk-in guest to the waiting list as ticket #" + std::to_string(ticket) + " (2 services)");
    EXPECT_EQ(steps[2].ticketId, ticket);
    EXPECT_EQ(steps[2].qty, 2);
    // A guest has no customer id in the log either, which matches the empty customer list of the
    // ticket.
    EXPECT_FALSE(steps[2].customerId.has_value());
    EXPECT_EQ(taps, (std::vector<std::string>{"checkin:select_walkin", "checkin:toggle_service=" + std::to_string(second),
                                              "checkin:toggle_service=" + std::to_string(first), "checkin:add_to_waiting"}));
}

TEST(CheckinScreen, AnAddedCustomerWhoIsAlreadyOnFileBringsTheirOwnAlerts) {
    FrontDeskStore store;
    // The phone is stored as bare digits. The test later types 650-555-0177, so a match shows that
    // the punctuation is ignored when customers are compared.
    store.primary.db->execute("INSERT INTO customers (name, phone) VALUES ('Dora Quinn', '6505550177')");
    const auto dora = std::get<std::int64_t>(*store.primary.db->selectValue("SELECT MAX(id) FROM customers"));
    // The alert is tied to this customer's id alone. Seeing it later proves that the person on
    // file was loaded, because the name and phone typed into the form carry no allergy.
    store.primary.db->execute("INSERT INTO customer_notes (customer_id, content, note_type, created_at, updated_at) "
                              "VALUES (?, 'Tree nut allergy', 'allergy', 1, 1)",
                              {dora});
    const auto customersBefore = std::get<std::int64_t>(*store.primary.db->selectValue("SELECT COUNT(*) FROM customers"));
    // The source asks the store for its client, and the ports keep using the source and the
    // dialogs. The locals are declared in the order in which they depend on each other, with the
    // view model last, so it is destroyed first.
    customers::CustomerDialogSource source([&store] { return store.client; });
    customers::CustomerDialogPorts ports(store.dialogs, source);
    auto deps = store.walkIn();
    deps.customerDialogs = &ports;
    std::unique_ptr<WalkInCheckInViewModel> vm(makeWalkInCheckInViewModel(deps, std::nullopt, nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return vm->customerState() == WalkInCheckInViewModel::Rows; }));
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/check_in/presentation/CheckinScreen.qml"),
                             {{"vm", QVariant::fromValue(vm.get())}}));
    store.overlay = harness.root();
    QQuickItem* root = harness.view().contentItem();

    // Staff add "Dora" with her number typed another way: she is on file already.
    harness.click(test::findVisibleItem(root, QStringLiteral("checkinAddCustomer")));
    QQuickItem* nameField = waitForItem(root, QStringLiteral("addCustomerName"));
    ASSERT_NE(nameField, nullptr);
    // The form's model is not handed to the test, so it is searched for in the vm property of the
    // items above the name field. The cast gives null for an item without that property or with
    // another type of model, such as the check-in screen's own, and the search goes on.
    AddCustomerDialogModel* form = nullptr;
    for (QObject* o = nameField; o && !form; o = o->parent())
        form = qvariant_cast<AddCustomerDialogModel*>(o->property("vm"));
    // A QML item's visual parent can differ from its QObject parent, so the second chain is tried
    // when the first finds nothing.
    for (QQuickItem* i = nameField; i && !form; i = i->parentItem())
        form = qvariant_cast<AddCustomerDialogModel*>(i->property("vm"));
    ASSERT_NE(form, nullptr);
    // Fills the model directly, which leaves out the keyboard; Save is still tapped in the window,
    // so the rest goes the way staff would go.
    form->setName(QStringLiteral("Dora"));
    form->setPhone(QStringLiteral("650-555-0177"));
    harness.click(test::findVisibleItem(root, QStringLiteral("addCustomerSave")));
    // The item's name holds the id, so waiting for it shows that this very customer was found by
    // phone and not just someone of the same name.
    QQuickItem* onFile = waitForItem(root, QStringLiteral("same-phone-customer-%1").arg(dora));
    ASSERT_NE(onFile, nullptr) << test::visibleText(root).toStdString();
    harness.click(onFile);

    // Her own allergy, read by her id, is shown before the walk-in takes her.
    QQuickItem* allergy = waitForItem(root, QStringLiteral("customerAllergyTag"));
    ASSERT_NE(allergy, nullptr);
    EXPECT_TRUE(test::visibleText(allergy).contains(QStringLiteral("Tree nut allergy"))) << test::visibleText(allergy).toStdString();
    EXPECT_FALSE(vm->selectedCustomer().has_value()) << "nobody is taken before the alert is read";
    harness.click(test::findVisibleItem(root, QStringLiteral("customerAlertConfirm")));
    // The customer is taken only after the alert is confirmed, and that happens asynchronously,
    // hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return vm->selectedCustomer() == dora; }));
    // Saving first and matching afterwards would leave a second Dora, and the count would be one
    // higher.
    EXPECT_EQ(std::get<std::int64_t>(*store.primary.db->selectValue("SELECT COUNT(*) FROM customers")), customersBefore)
        << "nobody new was saved";
}

TEST(CheckinScreen, ShowsTheCustomersHistoryAndStagesTheirPackages) {
    FrontDeskStore store;
    auto deps = store.walkIn();
    // Picks the customer with the most completed tickets, and the lowest id among equals, so the
    // history has visits and frequent services to show.
    const auto regular = store.primary.db->select(
        "SELECT c.id, c.name FROM customers c JOIN ticket_customers tc ON tc.customer_id = c.id JOIN tickets t ON "
        "t.id = tc.ticket_id WHERE t.status = 'completed' GROUP BY c.id ORDER BY COUNT(*) DESC, c.id LIMIT 1");
    ASSERT_EQ(regular.size(), 1u) << "the demonstration store has regulars";
    const std::int64_t customerId = std::get<std::int64_t>(regular[0][0]);
    const QString name = QString::fromStdString(std::get<std::string>(regular[0][1]));
    // A stand-in gives the customer a package of two sessions, for any service.
    deps.customerPackages = [](std::int64_t) -> QCoro::Task<std::vector<models::CustomerPackageDto>> {
        // The id 501 is made up and returns in the item name packageChip-501. The lambda captures
        // nothing, which suits a coroutine: captures live in the lambda object and not in the
        // coroutine's own frame.
        models::CustomerPackageDto p;
        p.id = 501;
        p.name = QStringLiteral("Signature x5");
        p.type = QStringLiteral("sessions");
        p.status = QStringLiteral("active");
        p.remainingSessions = 2; // any service
        co_return std::vector<models::CustomerPackageDto>{p};
    };
    std::unique_ptr<WalkInCheckInViewModel> vm(makeWalkInCheckInViewModel(deps, std::nullopt, nullptr));
    // Searching by name brings the regular into the list, where the row can be found and tapped
    // whatever the size of the store.
    vm->setSearch(name);
    ASSERT_TRUE(test::waitUntil([&] { return vm->customerState() == WalkInCheckInViewModel::Rows && !vm->services().isEmpty(); }));
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/check_in/presentation/CheckinScreen.qml"),
                             {{"vm", QVariant::fromValue(vm.get())}}));
    store.overlay = harness.root();
    QQuickItem* root = harness.view().contentItem();
    harness.click(waitForItem(root, QStringLiteral("checkinCustomer-%1").arg(customerId)));
    ASSERT_TRUE(test::waitUntil([&] { return vm->historyState() == WalkInCheckInViewModel::HistoryReady; }));
    ASSERT_NE(waitForItem(root, QStringLiteral("checkinHistoryVisit")), nullptr);
    const QString text = test::visibleText(root);
    EXPECT_TRUE(text.contains(QStringLiteral("RECENT VISITS"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("FREQUENT SERVICES")));

    // A frequent service the screen offers is added with one tap, once.
    QString frequent;
    // Takes the first entry with a service id that is not negative, because the others cannot be
    // added from this screen.
    for (const auto& f : vm->historyFrequent())
        if (f.toMap().value("serviceId").toLongLong() >= 0) {
            frequent = f.toMap().value("name").toString();
            break;
        }
    ASSERT_FALSE(frequent.isEmpty());
    harness.click(test::findVisibleItem(root, QStringLiteral("checkinFrequent-") + frequent));
    harness.click(test::findVisibleItem(root, QStringLiteral("checkinFrequent-") + frequent));
    EXPECT_EQ(vm->selectedCount(), 1) << "a second tap on a selected frequent service changes nothing";

    // The package card stages the selected service; with the card selected, a tapped service is
    // staged while the card has room, then selected without a package.
    ASSERT_TRUE(waitForItem(root, QStringLiteral("packageChip-501")));
    // Only the frequent service is selected so far, so the front of the list is that one. Its id
    // is kept to leave it out when the other two are chosen.
    const std::int64_t picked = vm->selection().picked.front();
    harness.click(test::findVisibleItem(root, QStringLiteral("packageChip-501")));
    EXPECT_EQ(vm->selectedPackageCard(), 501);
    // Selecting the card puts the service chosen earlier on it at once, which uses the first of
    // the two sessions.
    EXPECT_EQ(vm->selection().packageByService.count(picked), 1u);
    std::vector<qint64> others;
    for (const auto& s : vm->services())
        if (s.toMap().value("id").toLongLong() != picked && others.size() < 2)
            others.push_back(s.toMap().value("id").toLongLong());
    // Two more services are needed to go past the package: one for the remaining session and one
    // that finds none left.
    ASSERT_EQ(others.size(), 2u);
    harness.click(test::findVisibleItem(root, QStringLiteral("checkinService-%1").arg(others[0])));
    harness.click(test::findVisibleItem(root, QStringLiteral("checkinService-%1").arg(others[1])));
    EXPECT_EQ(vm->selection().packageByService.count(others[0]), 1u);
    // The frequent service and others[0] have taken both sessions, 1 + 1 = 2, so others[1] gets no
    // package. It is still selected, which is why the count below is three.
    EXPECT_EQ(vm->selection().packageByService.count(others[1]), 0u) << "two sessions, two services";
    EXPECT_EQ(vm->selectedCount(), 3);
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("checkinPackageChip-%1").arg(picked)), nullptr);
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Package")));
    harness.shotEveryScript(QStringLiteral("walk_in_history_and_packages"));

    // The package card's mark follows a language switch made while it is shown.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    const auto chipText = [&] { return test::visibleText(test::findVisibleItem(root, QStringLiteral("packageChip-501"))); };
    // Both sessions are staged by now, so the chip says that none are left. The result of the wait
    // is not used; the text is read below and compared after English is back, so a failed check
    // cannot leave the process in Chinese.
    test::waitUntil([&] { return chipText().contains(QStringLiteral("无剩余次数")); });
    const QString chinese = chipText();
    setActiveLanguage(AppLanguage::English);
    EXPECT_TRUE(chinese.contains(QStringLiteral("无剩余次数"))) << chinese.toStdString();
    EXPECT_FALSE(chinese.contains(QStringLiteral("No sessions left"))) << chinese.toStdString();
}

// The customer's packages as the walk-in screen reads them from the primary.
QCoro::Task<std::vector<models::CustomerPackageDto>> demoCheckInPackages(std::shared_ptr<network::ApiClient> client,
                                                                         std::int64_t customerId) {
    // The repository and the list live in the coroutine's frame and so survive the wait for the
    // reply. The client is taken by value for the same reason: a reference could outlast what it
    // refers to.
    customers::CustomerPackageRepository repository(std::move(client));
    std::vector<models::CustomerPackageDto> out;
    for (const auto& p : co_await repository.forCustomer(customerId))
        out.push_back(p.forSale());
    co_return out;
}

TEST(CheckinScreen, OffersTheDemonstrationCustomersPackageFromThePrimary) {
    FrontDeskStore store;
    auto deps = store.walkIn();
    // Takes active packages that came from a ticket. Exactly one is expected, since the customer
    // and the chip name below are built from that single row.
    const auto sold = store.primary.db->select(
        "SELECT p.id, c.id, c.name FROM customer_packages p JOIN customers c ON c.id = p.customer_id "
        "WHERE p.ticket_package_id IS NOT NULL AND p.status = 'active'");
    ASSERT_EQ(sold.size(), 1u) << "the demonstration store sold a package on a paid ticket";
    const std::int64_t packageId = std::get<std::int64_t>(sold[0][0]);
    const std::int64_t customerId = std::get<std::int64_t>(sold[0][1]);
    const QString name = QString::fromStdString(std::get<std::string>(sold[0][2]));
    // Takes the client out of the services before the view model exists, so the callback owns its
    // copy and does not depend on the life of deps.
    const std::shared_ptr<network::ApiClient> client = deps.services->requireClient();
    deps.customerPackages = [client](std::int64_t id) { return demoCheckInPackages(client, id); };
    std::unique_ptr<WalkInCheckInViewModel> vm(makeWalkInCheckInViewModel(deps, std::nullopt, nullptr));
    vm->setSearch(name);
    ASSERT_TRUE(test::waitUntil([&] { return vm->customerState() == WalkInCheckInViewModel::Rows && !vm->services().isEmpty(); }));
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/check_in/presentation/CheckinScreen.qml"),
                             {{"vm", QVariant::fromValue(vm.get())}}));
    store.overlay = harness.root();
    QQuickItem* root = harness.view().contentItem();
    harness.click(waitForItem(root, QStringLiteral("checkinCustomer-%1").arg(customerId)));
    // Whether the demonstration's no-shows of that customer fall in the last 30 days depends on the
    // hour the store is made: a risk warning asked first is acknowledged.
    const QString chipName = QStringLiteral("packageChip-%1").arg(packageId);
    // Waits for whichever comes first, the chip or the warning. Waiting for the chip alone would
    // run out of time whenever the warning holds up the selection.
    test::waitUntil([&] {
        return test::findVisibleItem(root, chipName) || test::findVisibleItem(root, QStringLiteral("riskAcknowledge"));
    });
    if (QQuickItem* acknowledge = test::findVisibleItem(root, QStringLiteral("riskAcknowledge")))
        harness.click(acknowledge);
    // Looked up again because the warning may have come first; the chip then appears only after
    // the acknowledgement.
    QQuickItem* chip = waitForItem(root, chipName);
    ASSERT_NE(chip, nullptr) << "the package the customer bought is offered";
    EXPECT_TRUE(test::visibleText(chip).contains(QStringLiteral("10-Session Gel Manicure Package")))
        << test::visibleText(chip).toStdString();
    harness.shotEveryScript(QStringLiteral("walk_in_demo_package"));
}

namespace {
// The cart is the test's store's, which outlives every pick the test starts.
QCoro::Task<bool> frontDeskPicksCustomer(CartNotifier* cart, std::optional<models::CustomerDto> picked) {
    // Without a pick the cart is left as it was. The empty ports mean that changing the customer
    // has no dialog or follow-up to call on in this test.
    if (picked) {
        CartCustomerChangePorts none;
        co_await changeCartCustomer(*cart, *picked, std::move(none));
    }
    // Answers from the cart and not from the pick, so a cart that already has a customer counts as
    // chosen even when nobody was picked this time.
    co_return cart->state()->selectedCustomer.has_value();
}
} // namespace

TEST(CataloguePanel, SellsPackagesToACustomerAndOffersAddOns) {
    FrontDeskStore store;
    // One service prompts for its two add-ons.
    const std::int64_t main = store.services.at(0).first;
    // The rows are written directly to the database before the view model is made, so its first
    // reads already include them.
    store.primary.db->execute("UPDATE services SET add_on_auto_prompt = 1 WHERE id = ?", {main});
    // The sort numbers place service 1 before service 2, and the offer has to follow that order.
    store.primary.db->execute("INSERT INTO service_add_ons (service_id, add_on_service_id, sort_order) VALUES (?, ?, 0), (?, ?, 1)",
                              {main, store.services.at(1).first, main, store.services.at(2).first});
    const ClientSource source = [c = store.client] { return c; };
    std::vector<std::string> crumbs;
    int pickerOpened = 0;
    bool pickerChooses = false;
    std::vector<QString> addOnOffers;
    bool unreachable = false;
    int certificateDialogs = 0;
    // The add-on reader keeps a pointer to the queries, and the view model one to the reader. Both
    // are declared before the view model, so they are destroyed after it.
    settings::CatalogueQueries catalogueReads{{source, nullptr, {}}};
    CartAddOns cartAddOns{&catalogueReads};
    // The ports are filled in by hand so that each question to the staff gets a scripted answer.
    // The callbacks capture the test's flags by reference, and flipping a flag later changes the
    // next answer.
    CataloguePanelViewModel::Deps d;
    // The demonstration store's packages, and one gift certificate definition beside them.
    store.primary.db->execute("INSERT INTO service_packages (name, type, price, service_id, total_sessions, is_certificate) "
                              "VALUES ('Gift facial', 'sessions', 75, ?, 1, 1)",
                              {main});
    d.repository = std::make_shared<FrontDeskRepository>(source);
    d.cart = store.cart.get();
    d.addOns = &cartAddOns;
    d.chooseAddOns = [&](QString, std::vector<AddOnService> offered) -> QCoro::Task<std::vector<CartService>> {
        for (const auto& a : offered)
            addOnOffers.push_back(a.service.name);
        // Chooses the second add-on offered and not the first, so the test can tell a real choice
        // from simply taking the top of the list. With fewer than two offers at() throws and the
        // test fails.
        return test::ready<std::vector<CartService>>(std::vector<CartService>{offered.at(1).service});
    };
    d.pickCartCustomer = [&]() -> QCoro::Task<bool> {
        ++pickerOpened;
        std::optional<models::CustomerDto> picked;
        // With pickerChooses false the staff close the picker without a choice. The cart then has
        // no customer, the answer is false and the package must not be added.
        if (pickerChooses) {
            models::CustomerDto c;
            c.id = store.customers.at(0);
            c.name = QStringLiteral("Picked");
            picked = c;
        }
        return frontDeskPicksCustomer(store.cart.get(), std::move(picked));
    };
    d.itemAdded = [&](QString sentence, std::optional<std::int64_t> customer, std::optional<std::int64_t>) {
        // Adds the customer as " #" and the id when there is one, so a crumb shows whether the
        // sale was tied to somebody.
        crumbs.push_back(sentence.toStdString() + (customer ? " #" + std::to_string(*customer) : ""));
    };
    d.addCertificate = [&]() -> QCoro::Task<> {
        ++certificateDialogs;
        return test::ready();
    };
    d.primaryUnreachable = [&] { return unreachable; };
    auto services = std::make_shared<ScreenServices>(store.services_());
    CataloguePanelViewModel catalogue(services, std::move(d));
    // Packages and the certificate definition are both needed: the first fills the tab, and the
    // second brings out the certificate chip.
    ASSERT_TRUE(test::waitUntil([&] { return catalogue.hasPackages() && catalogue.certificateChipShown(); }));

    // The add-ons are offered in link order; the chosen one follows its service.
    ASSERT_TRUE(test::waitUntil([&] { return catalogue.contentState() == CataloguePanelViewModel::Cards; }));
    catalogue.tapService(main);
    // One tap gives two lines, the service and its chosen add-on, so the wait is for both and not
    // for the first line alone.
    ASSERT_TRUE(test::waitUntil([&] { return store.cart->state()->items.size() == 2 && !store.cart->busy(); }));
    // Both names are offered although one is chosen, and in the order of the sort numbers written
    // above.
    EXPECT_EQ(addOnOffers, (std::vector<QString>{store.services.at(1).second, store.services.at(2).second}));
    EXPECT_EQ(store.cart->state()->items.at(1).service->id, store.services.at(2).first);
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[0], "Added service \"" + store.services.at(0).second.toStdString() + "\" to the cart");
    EXPECT_EQ(crumbs[1], "Added add-on \"" + store.services.at(2).second.toStdString() + "\" to the cart");

    // A package needs a customer: without one chosen it is refused with the toast and adds nothing.
    catalogue.switchTab(CataloguePanelViewModel::Packages);
    EXPECT_EQ(catalogue.shownTab(), CataloguePanelViewModel::Packages);
    const auto card = catalogue.items().at(0).toMap();
    EXPECT_EQ(card.value("kind").toString(), QStringLiteral("package"));
    EXPECT_EQ(card.value("name").toString(), QStringLiteral("10-Session Gel Manicure Package"))
        << "the store's own package catalogue";
    catalogue.tapPackage(card.value("id").toLongLong());
    ASSERT_TRUE(test::waitUntil([&] { return pickerOpened == 1; }));
    // A missing line cannot be waited for. Instead the test lets the requests run out, so that a
    // package added by mistake would have reached the cart before the count is checked.
    ASSERT_TRUE(test::settle([&] { return store.transport->inFlight() == 0; }));
    EXPECT_EQ(store.cart->state()->items.size(), 2u);
    pickerChooses = true;
    catalogue.tapPackage(card.value("id").toLongLong());
    // The same tap now finds a customer, so the package follows the service and the add-on as the
    // third line.
    ASSERT_TRUE(test::waitUntil([&] { return store.cart->state()->items.size() == 3 && !store.cart->busy(); }));
    EXPECT_EQ(store.cart->state()->items.back().package->id, card.value("id").toLongLong());
    // The package's crumb carries the customer's id, while the two service crumbs above were
    // written before anybody was chosen and have none.
    EXPECT_EQ(crumbs.back(), "Added package \"" + card.value("name").toString().toStdString() + "\" to the cart #" +
                                 std::to_string(store.customers.at(0)));

    // The certificate chip opens its dialog, and does nothing while the primary is out of reach.
    catalogue.addCertificate();
    // The view model asks through the callback each time, so the change takes effect for the next
    // tap without a reload.
    unreachable = true;
    EXPECT_FALSE(catalogue.certificateChipReason().isEmpty());
    catalogue.addCertificate();
    // The first call opened the dialog and the second, made while the primary was out of reach,
    // did not, so the count stays at one.
    EXPECT_EQ(certificateDialogs, 1);
}

} // namespace
