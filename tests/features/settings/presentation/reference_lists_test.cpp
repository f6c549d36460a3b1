// The payment methods and the cancel and void reason pages over the demonstration store's primary
// in this process, signed in as a manager: what each write sends, what the primary keeps, the
// words of its refusals, and what the checkout and the void dialog then offer.

#include "core/utils/detach.h"
#include "features/appointment/data/cancel_reason_types.h"
#include "features/checkout/data/checkout_store_reads.h"
#include "features/settings/data/void_reason_types.h"
#include "features/settings/presentation/reference_lists_view_models.h"
#include "features/ticket/presentation/ticket_reversal_dialogs.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "support/qml_harness.h"
#include "support/screen_rig.h"
#include "support/wait.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using settings::PaymentTypesScreenViewModel;
using settings::ReasonTypesScreenViewModel;

// In front of the primary: every request as a manager (the settings right); the ones the test
// wants answered its own way; every request kept.
struct ListsLink : network::HttpTransport {
    // Set by the rig's transport option in ListsPage, and needed before a request is passed on.
    std::shared_ptr<network::HttpTransport> primary;
    std::string deviceToken;
    std::string managerToken;
    std::vector<network::ApiRequest> sent;
    // Returning nullopt lets the request go on to the primary, so a test can replace one route or
    // method and leave the others real.
    std::function<std::optional<network::ApiReply>(const network::ApiRequest&)> answer;

    // The request is copied before the first suspension. The copy lives in the coroutine's frame,
    // while the caller's reference could be gone by the time the primary answers.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& r) override {
        network::ApiRequest request = r;
        // Swaps the token only where the request carries the device's own; a request with another
        // token keeps it.
        if (request.headers.value("X-Action-Token") == deviceToken)
            request.headers.set("X-Action-Token", managerToken);
        // Kept after the token swap and before the test's own answer, so requests that never reach
        // the primary are listed too.
        sent.push_back(request);
        if (answer)
            if (auto reply = answer(request))
                co_return *reply;
        co_return co_await primary->send(request);
    }
    // One line per request that is not a GET, in the order sent: method, path and JSON body, such
    // as POST /api/void-reason-types {"name":...}. A request without a body ends in a space.
    std::vector<std::string> writes() const {
        std::vector<std::string> out;
        for (const auto& r : sent)
            if (r.method != "GET")
                out.push_back(r.method + " " + r.path + " " + (r.body ? r.body->dump() : std::string()));
        return out;
    }
};

struct ListsPage {
    // Declared before the rig, whose option lambda uses it: members are built in this order, and
    // the link must exist when the rig asks for its transport.
    std::shared_ptr<ListsLink> link = std::make_shared<ListsLink>();
    // The rig hands over its in-process transport and gets the link back in its place, so the
    // client's requests pass through the link on their way to the primary.
    ScreenRig rig{ScreenRigOptions{[this](std::shared_ptr<network::InProcessTransport> t) {
        link->primary = t;
        return std::static_pointer_cast<network::HttpTransport>(link);
    }}};
    AppToast toast{nullptr};
    std::vector<std::string> crumbs;

    ListsPage() {
        setActiveLanguage(AppLanguage::English);
        toast.attachHost();
        // The tokens come from the rig's own demonstration data, so they can be set only once the
        // rig has been built.
        link->deviceToken = rig.demo().staffToken;
        link->managerToken = rig.demo().fx.tokens.mint({Permission::accessSettings}, true, 2, std::chrono::hours(12)).token;
    }
    ScreenServices services() {
        ScreenServices s = rig.services();
        s.toast = &toast;
        return s;
    }
    // Builds the payment methods view-model and waits for its first load, so callers can read its
    // rows at once. Its breadcrumb callback holds a pointer to this page, which therefore has to
    // outlive it.
    std::unique_ptr<PaymentTypesScreenViewModel> methods() {
        PaymentTypesScreenViewModel::Deps d;
        d.services = services();
        d.holds = [](Permission p) { return p == Permission::accessSettings; };
        d.userAction = [this](nlohmann::ordered_json data, std::string) { crumbs.push_back(data.dump()); };
        auto vm = std::make_unique<PaymentTypesScreenViewModel>(std::move(d));
        test::waitFor(vm->reloadNow());
        return vm;
    }
    // The names in row order, which lets tests compare positions as well as contents.
    QStringList names(const PaymentTypesScreenViewModel& vm) {
        QStringList out;
        for (const QVariant& row : vm.rows())
            out << row.toMap()["name"].toString();
        return out;
    }
};

TEST(PaymentTypesPage, AddedMethodsAreOfferedAtCheckoutWhileTheyAreOn) {
    ListsPage page;
    auto vm = page.methods();
    const QStringList before = page.names(*vm);
    test::waitFor(vm->addNamed("Bank transfer"));
    EXPECT_EQ(page.toast.message(), "Payment method added");
    // The new method is expected at the very end, after the names that were there before.
    EXPECT_EQ(page.names(*vm), before + QStringList{"Bank transfer"});
    checkout::CheckoutStoreReads reads([c = page.rig.client] { return c; });
    EXPECT_TRUE(test::waitFor(reads.customTenders()).contains("Bank transfer"));

    // The new row's index equals the old number of rows: with 5 methods before, the added one sits
    // at index 5.
    test::waitFor(vm->setActiveNow(static_cast<int>(before.size()), false));
    EXPECT_FALSE(vm->rows().back().toMap()["isActive"].toBool());
    // Asserted, not just expected, because the next lines index both entries.
    ASSERT_EQ(page.crumbs.size(), 2u);
    EXPECT_EQ(page.crumbs[0], R"({"action":"payment_type_create","screen":"settings"})");
    // The breadcrumb can be compared as text because ordered_json writes its keys in the order
    // they were inserted.
    EXPECT_EQ(page.crumbs[1], R"({"action":"payment_type_set_active","screen":"settings","paymentTypeId":)" +
                                  std::to_string(vm->rows().back().toMap()["id"].toLongLong()) + "}");
    // The same reader that offered the method a moment ago now leaves it out, so switching it off
    // reaches the checkout without a new reader.
    EXPECT_FALSE(test::waitFor(reads.customTenders()).contains("Bank transfer"));
}

TEST(PaymentTypesPage, TheNameRefusalsSayWhatToDo) {
    struct Case {
        QString name;
        QString text;
    };
    // One name for each refusal: a built-in method, a name that differs from an added one only in
    // case, and a name of 31 characters, one past the limit of 30.
    const Case cases[] = {
        {"Cash", "That name belongs to a built-in payment method. Choose another one."},
        {"venmo", "That payment method already exists. If it is off, turn it back on."},
        {QString(31, 'x'), "Enter a name of 1 to 30 characters."},
    };
    ListsPage page;
    auto vm = page.methods();
    // Gives the "venmo" case something to collide with. It is also the one successful write that
    // the breadcrumb count below expects.
    test::waitFor(vm->addNamed("Venmo"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QStringList before = page.names(*vm);
        test::waitFor(vm->addNamed(c.name));
        EXPECT_EQ(page.toast.message(), c.text);
        EXPECT_EQ(page.names(*vm), before);
        // A refusal has to release the page as well; a view-model left busy would fail here.
        EXPECT_FALSE(vm->busy());
    }
    EXPECT_EQ(page.crumbs.size(), 1u) << "only the write that went through leaves a breadcrumb";
    ASSERT_FALSE(page.rig.events.empty());
    EXPECT_EQ(page.rig.events.back().context["reason"], "payment_type_create");
}

TEST(PaymentTypesPage, AMoveWritesOnlyThePositionsThatChange) {
    ListsPage page;
    auto vm = page.methods();
    for (const char* name : {"Alpha pay", "Beta pay", "Gamma pay"})
        test::waitFor(vm->addNamed(name));
    // The three added methods hold the last three places, so the moves below work on indexes n - 2
    // and n - 1.
    const int n = static_cast<int>(vm->rows().size());
    // The first move renumbers what the primary numbered its own way; afterwards a move of one place
    // writes exactly the two methods that swap.
    test::waitFor(vm->moveNow(n - 1, n - 2));
    // Forgets the requests of the adds and the first move, so that what is counted belongs to the
    // second move.
    page.link->sent.clear();
    test::waitFor(vm->moveNow(n - 1, n - 2));
    const auto writes = page.link->writes();
    ASSERT_EQ(writes.size(), 2u);
    // Two equal moves cancel out: the first turns Alpha, Beta, Gamma into Alpha, Gamma, Beta, and
    // the second brings Gamma back to the end.
    EXPECT_EQ(page.names(*vm).mid(n - 3), (QStringList{"Alpha pay", "Beta pay", "Gamma pay"}));
    for (const auto& w : writes)
        EXPECT_TRUE(w.starts_with("PATCH /api/payment-types/")) << w;
}

TEST(PaymentTypesPage, APrimaryWithoutTheRouteShowsAnEmptyList) {
    ListsPage page;
    page.link->answer = [](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
        // Matches this exact path; other requests still reach the primary.
        if (r.path == "/api/payment-types")
            return network::ApiReply{404, {}, R"({"error":"not_found"})", {}};
        return std::nullopt;
    };
    auto vm = page.methods();
    // A 404 for the list is taken as having no methods, not as a failed load.
    EXPECT_EQ(vm->listState(), "empty");
}

TEST(ReasonTypesPages, ANewReasonGoesLastAndIsOfferedWhereReasonsAreChosen) {
    ListsPage page;
    const ScreenServices services = page.services();
    // These repositories are declared outside the loop because the operations below capture them
    // by reference.
    settings::VoidReasonTypeRepository voids([services] { return services.requireClient(); });
    appointment::CancelReasonTypeRepository cancels([services] { return services.requireClient(); });
    struct Case {
        ReasonTypesScreenViewModel::Kind kind;
        std::string path;
    };
    // Both pages share one view-model class, so the same steps run for each kind; the path and the
    // repository are what differ.
    for (const Case& c : {Case{ReasonTypesScreenViewModel::Kind::void_, "/api/void-reason-types"},
                          Case{ReasonTypesScreenViewModel::Kind::cancel, "/api/cancel-reason-types"}}) {
        SCOPED_TRACE(c.path);
        const bool isVoid = c.kind == ReasonTypesScreenViewModel::Kind::void_;
        ReasonTypesScreenViewModel::Ops ops;
        // isVoid is captured by value and picks the repository at each call, which gives the
        // view-model a single set of operations for either kind.
        ops.fetchAll = [&, isVoid] { return isVoid ? voids.fetchAll() : cancels.fetchAll(); };
        ops.create = [&, isVoid](QString name, std::int64_t order) {
            return isVoid ? voids.create(std::move(name), order) : cancels.create(std::move(name), order);
        };
        ops.update = [&, isVoid](std::int64_t id, QString name) {
            return isVoid ? voids.update(id, std::move(name)) : cancels.update(id, std::move(name));
        };
        ops.remove = [&, isVoid](std::int64_t id) { return isVoid ? voids.remove(id) : cancels.remove(id); };
        ReasonTypesScreenViewModel vm(c.kind, services, ops);
        test::waitFor(vm.reloadNow());
        // Serves three times: as the sort order the new reason should get, as the index of its
        // row, and as the number of rows left after it is deleted.
        const int count = static_cast<int>(vm.rows().size());
        page.link->sent.clear();
        test::waitFor(vm.addNamed("  Staff error  "));
        EXPECT_EQ(page.toast.message(), "Reason saved");
        ASSERT_FALSE(page.link->writes().empty());
        // The name goes out without its surrounding spaces, and the sort order is the old row
        // count: with 4 reasons there, 4 is sent, which puts the new one last.
        EXPECT_EQ(page.link->writes().front(),
                  "POST " + c.path + " {\"name\":\"Staff error\",\"sortOrder\":" + std::to_string(count) + "}");
        EXPECT_EQ(vm.rows().back().toMap()["name"], "Staff error");

        // Renaming without a change still writes and says so.
        test::waitFor(vm.editNamed(count, "Staff error"));
        // The latest write has to be a PATCH. If the unchanged name were skipped, the POST of the
        // add would still be the last one.
        EXPECT_EQ(page.link->writes().back().substr(0, 6), "PATCH ");
        EXPECT_EQ(page.toast.message(), "Reason saved");

        // What the cancel confirmation and the void dialog read.
        if (isVoid) {
            // Reads past the view-model, straight from the repository, so it shows what was stored
            // and not just what the page displays.
            const auto offered = test::waitFor(voids.fetchAll());
            EXPECT_EQ(offered.back().name, "Staff error");
        } else {
            EXPECT_TRUE(test::waitFor(appointment::fetchCancelReasonNames(page.rig.client)).contains("Staff error"));
        }

        // The added reason is at index count, so removing it leaves each list as long as it was
        // found.
        test::waitFor(vm.removeConfirmed(count));
        EXPECT_EQ(page.toast.message(), "Reason deleted");
        EXPECT_EQ(static_cast<int>(vm.rows().size()), count);
    }
}

TEST(ReasonTypesPages, ARefusedWriteSaysSoAndFilesAnEvent) {
    ListsPage page;
    page.link->answer = [](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
        // Refuses creation whatever the name is; the list itself is still read from the primary.
        if (r.method == "POST")
            return network::ApiReply{400, {}, R"({"error":"name_too_long"})", {}};
        return std::nullopt;
    };
    const ScreenServices services = page.services();
    appointment::CancelReasonTypeRepository cancels([services] { return services.requireClient(); });
    // Only loading and creating are filled in, as this test neither renames nor deletes.
    ReasonTypesScreenViewModel::Ops ops;
    ops.fetchAll = [&] { return cancels.fetchAll(); };
    ops.create = [&](QString name, std::int64_t order) { return cancels.create(std::move(name), order); };
    ReasonTypesScreenViewModel vm(ReasonTypesScreenViewModel::Kind::cancel, services, ops);
    test::waitFor(vm.reloadNow());
    const int count = static_cast<int>(vm.rows().size());
    test::waitFor(vm.addNamed(QString(101, 'x')));
    // The refusal's own code, name_too_long, does not reach the user; the page shows its general
    // words for a failed save.
    EXPECT_EQ(page.toast.message(), "Couldn't save. Please try again.");
    EXPECT_EQ(static_cast<int>(vm.rows().size()), count);
    ASSERT_FALSE(page.rig.events.empty());
    // Compares just the first 34 characters, the fixed part up to and including the space after
    // "failed"; what follows is left open.
    EXPECT_EQ(page.rig.events.back().message.substr(0, 34), "cancel reason type: create failed ");
    EXPECT_EQ(page.rig.events.back().context["reason"], "create");
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// Qt Quick places open popups in an overlay item beside the page under the window's content item,
// so a dialog's text is not found under the page root. The overlay is recognised by its class
// name. Without one the result is empty, which also satisfies the waits for a dialog to be gone.
QString listsOverlayText(QmlHarness& harness) {
    for (QQuickItem* child : harness.view().contentItem()->childItems())
        if (QByteArray(child->metaObject()->className()).startsWith("QQuickOverlay"))
            return visibleText(child);
    return {};
}

TEST(ReferenceListScreens, ThePagesAndTheirDialogsAsDrawn) {
    ListsPage page;
    // The view-models outlive the window that shows them.
    std::unique_ptr<PaymentTypesScreenViewModel> methods;
    // Held by pointer because QML keeps each view-model's address: the vector may move its
    // elements as it grows, but the objects stay where they are.
    std::vector<std::unique_ptr<ReasonTypesScreenViewModel>> reasons;
    QmlHarness harness{QSize(900, 900)};
    // Points at the root of the page now loaded and is set again after each load. The dialogs read
    // it when they open, so one KitDialogs serves all three pages.
    QPointer<QQuickItem> overlay;
    KitDialogs kit{[&] { return overlay.data(); }};
    ScreenServices services = page.services();
    // Dialogs and toast have to be in place before services is copied into a view-model; a later
    // change would not reach the copy.
    services.dialogs = &kit;
    services.toast = &harness.toast();
    {
        PaymentTypesScreenViewModel::Deps d;
        d.services = services;
        d.holds = [](Permission) { return true; };
        methods = std::make_unique<PaymentTypesScreenViewModel>(std::move(d));
        PaymentTypesScreenViewModel& vm = *methods;
        test::waitFor(vm.reloadNow());
        test::waitFor(vm.addNamed("Zelle"));
        test::waitFor(vm.addNamed("Check"));
        // Switches off the last method, Check, so the pictures show a method that is on as well as
        // one that is off.
        test::waitFor(vm.setActiveNow(static_cast<int>(vm.rows().size()) - 1, false));
        ASSERT_TRUE(harness.load(QStringLiteral("features/settings/presentation/PaymentTypesScreen.qml"),
                                 {{"vm", QVariant::fromValue(&vm)}, {"pageRouter", QVariant::fromValue<QObject*>(nullptr)}}));
        overlay = harness.root();
        ASSERT_TRUE(waitUntil([&] { return visibleText(harness.root()).contains("Zelle"); }));
        EXPECT_TRUE(visibleText(harness.root()).contains("A name cannot be changed later"));
        harness.shotEveryLook(QStringLiteral("payment-methods"));
        vm.add();
        // The dialog is waited for before its picture is taken, since it need not be drawn when
        // add() returns.
        ASSERT_TRUE(waitUntil([&] { return listsOverlayText(harness).contains("Add Payment Method"); }));
        harness.shotEveryLook(QStringLiteral("payment-methods-add-dialog"));
        harness.click(findVisibleItem(harness.view().contentItem(), QStringLiteral("settingsNameCancel")));
        // Waits for the dialog to go before the next page is loaded into the same window.
        ASSERT_TRUE(waitUntil([&] { return !listsOverlayText(harness).contains("Add Payment Method"); }));
    }
    for (const bool isVoid : {false, true}) {
        SCOPED_TRACE(isVoid);
        // Shared ownership, unlike plain locals, keeps the repositories alive in the operations'
        // captures: the view-models stay in reasons after this pass of the loop has ended.
        auto cancels = std::make_shared<appointment::CancelReasonTypeRepository>([services] { return services.requireClient(); });
        auto voids = std::make_shared<settings::VoidReasonTypeRepository>([services] { return services.requireClient(); });
        ReasonTypesScreenViewModel::Ops ops;
        ops.fetchAll = [cancels, voids, isVoid] { return isVoid ? voids->fetchAll() : cancels->fetchAll(); };
        ops.create = [cancels, voids, isVoid](QString name, std::int64_t order) {
            return isVoid ? voids->create(std::move(name), order) : cancels->create(std::move(name), order);
        };
        reasons.push_back(std::make_unique<ReasonTypesScreenViewModel>(
            isVoid ? ReasonTypesScreenViewModel::Kind::void_ : ReasonTypesScreenViewModel::Kind::cancel, services, ops));
        ReasonTypesScreenViewModel& vm = *reasons.back();
        test::waitFor(vm.reloadNow());
        // The edit and delete dialogs below work on row 0, so an empty list is given one reason
        // first.
        if (vm.rows().isEmpty())
            test::waitFor(vm.addNamed("Customer Request"));
        const QString file = isVoid ? QStringLiteral("features/settings/presentation/VoidReasonTypesScreen.qml")
                                    : QStringLiteral("features/settings/presentation/CancelReasonTypesScreen.qml");
        ASSERT_TRUE(harness.load(file, {{"vm", QVariant::fromValue(&vm)}, {"pageRouter", QVariant::fromValue<QObject*>(nullptr)}}));
        overlay = harness.root();
        ASSERT_TRUE(waitUntil([&] { return vm.listState() != "loading"; }));
        ASSERT_TRUE(harness.waitForFrame());
        EXPECT_TRUE(visibleText(harness.root()).contains(isVoid ? "Void Reasons" : "Cancel Reasons"));
        // value(0) yields an empty name if there is no row, and the assertion after it stops the
        // test before edit(0) is called.
        const QString name = vm.rows().value(0).toMap()["name"].toString();
        ASSERT_FALSE(name.isEmpty());
        harness.shotEveryLook(isVoid ? QStringLiteral("void-reasons") : QStringLiteral("cancel-reasons"));
        vm.edit(0);
        ASSERT_TRUE(waitUntil([&] { return listsOverlayText(harness).contains("Save"); }));
        harness.shotEveryLook(isVoid ? QStringLiteral("void-reasons-edit-dialog") : QStringLiteral("cancel-reasons-edit-dialog"));
        // Both dialogs are left by their cancel buttons, so the pictures change nothing in the
        // store.
        harness.click(findVisibleItem(harness.view().contentItem(), QStringLiteral("settingsNameCancel")));
        ASSERT_TRUE(waitUntil([&] { return !listsOverlayText(harness).contains("Save"); }));
        vm.remove(0);
        // The question quotes the reason's name, which shows that the dialog is about row 0.
        ASSERT_TRUE(waitUntil([&] { return listsOverlayText(harness).contains(QStringLiteral("Delete \"%1\"?").arg(name)); }));
        harness.shotEveryLook(isVoid ? QStringLiteral("void-reasons-delete") : QStringLiteral("cancel-reasons-delete"));
        harness.click(findVisibleItem(harness.view().contentItem(), QStringLiteral("settingsConfirmCancel")));
        ASSERT_TRUE(waitUntil([&] { return !listsOverlayText(harness).contains("Delete \""); }));
    }
}

} // namespace
} // namespace glimmerpad::test


namespace glimmerpad::test {
namespace {

TEST(ReasonTypesPages, AVoidReasonAddedIsOfferedByTheVoidDialog) {
    ListsPage page;
    // Declared before the harness so that it is destroyed after the window.
    std::unique_ptr<ReasonTypesScreenViewModel> reasons;
    QmlHarness harness{QSize(1100, 800)};
    QPointer<QQuickItem> overlay;
    KitDialogs kit{[&] { return overlay.data(); }};
    ScreenServices services = page.services();
    // Only the dialogs are replaced here. The toast is still the page's own, which is why the
    // messages below are read from page.toast.
    services.dialogs = &kit;
    auto voids = std::make_shared<settings::VoidReasonTypeRepository>([services] { return services.requireClient(); });
    ReasonTypesScreenViewModel::Ops ops;
    ops.fetchAll = [voids] { return voids->fetchAll(); };
    ops.create = [voids](QString name, std::int64_t order) { return voids->create(std::move(name), order); };
    reasons = std::make_unique<ReasonTypesScreenViewModel>(ReasonTypesScreenViewModel::Kind::void_, services, ops);
    test::waitFor(reasons->reloadNow());
    test::waitFor(reasons->addNamed("Tested twice"));
    // Without a stored reason the rest would prove nothing, so the test stops here if the save
    // failed.
    ASSERT_EQ(page.toast.message(), "Reason saved");

    // Picks the newest completed ticket that has no payment other than cash; a ticket with no
    // payments at all would qualify too.
    const std::int64_t ticket = page.rig.count(
        "SELECT id FROM tickets WHERE status = 'completed' AND id NOT IN "
        "(SELECT ticket_id FROM payments WHERE method <> 'cash') ORDER BY id DESC LIMIT 1");
    // No screen is needed, but the dialog needs a root item to open over, so the blank page is
    // loaded and overlay set before the reversal starts.
    ASSERT_TRUE(harness.loadBlank());
    overlay = harness.root();
    ticket::TicketReversalDeps deps;
    deps.services = services;
    // Started detached so that the test can go on and work the dialog; waiting for it here would
    // leave nobody to press its buttons.
    utils::detach(ticket::openTicketReversal(deps, ticket, QStringLiteral("void")), {});
    // On a timeout the ticket, the toast, the overlay's text and the last event are printed, to
    // show how far the reversal got.
    ASSERT_TRUE(waitUntil([&] { return listsOverlayText(harness).contains("Void Ticket"); }))
        << ticket << " / " << page.toast.message().toStdString() << " / " << listsOverlayText(harness).toStdString() << " / "
        << (page.rig.events.empty() ? std::string() : page.rig.events.back().message);
    // A wait of its own, because the reasons may arrive after the title is already showing.
    ASSERT_TRUE(waitUntil([&] { return listsOverlayText(harness).contains("Tested twice"); }))
        << listsOverlayText(harness).toStdString();
    // A reason this test did not add: the new one joins the list and does not replace it.
    EXPECT_TRUE(listsOverlayText(harness).contains("Wrong ticket"));
    harness.click(findVisibleItem(harness.view().contentItem(), QStringLiteral("voidTicketCancel")));
    ASSERT_TRUE(waitUntil([&] { return !listsOverlayText(harness).contains("Void Ticket"); }));
    // Cancelling the dialog leaves the ticket completed.
    EXPECT_EQ(page.rig.count("SELECT COUNT(*) FROM tickets WHERE id = ? AND status = 'completed'", {ticket}), 1);
}

} // namespace
} // namespace glimmerpad::test
