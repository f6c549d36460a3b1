// After a split by guest the panel shows the new guest ticket in place of the party's; a split that
// failed leaves the party's ticket where it was.

#include "core/network/client/api_client.h"
#include "features/ticket/presentation/ticket_detail_view_model.h"
#include "features/ticket/presentation/ticket_reversal_dialogs.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"
#include "wait.h"

#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace glimmerpad;
using namespace glimmerpad::ticket;

namespace {

// The primary: ticket reads, and the split of ticket 7 by guest or for every guest.
class SplitTransport : public network::HttpTransport {
public:
    // The split route is tried before the ticket reads, and a path neither knows gets a 404.
    // Ticket paths are compared whole, so a read of ticket 11 cannot be answered with another
    // ticket's body.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        if (request.method == "POST" && request.path == "/api/tickets/7/split") {
            // The body is recorded before the refusal is decided, so a refused split still counts
            // as one request. A request without a body is kept as an empty object.
            splitBodies.push_back(request.body ? nlohmann::json::parse(request.body->dump()) : nlohmann::json::object());
            if (refuse)
                co_return network::ApiReply{409, {}, R"({"error":"ticket_not_open"})", {}};
            // A missing guestIndex falls back to null and a numeric one is unequal to the string,
            // so both take the single-guest reply below.
            if (splitBodies.back().value("guestIndex", nlohmann::json()) == "all")
                co_return network::ApiReply{200, {}, R"({"newTicketIds":[12,13]})", {}};
            co_return network::ApiReply{200, {}, R"({"newTicketId":11})", {}};
        }
        for (const auto& [id, body] : tickets) {
            const std::string path = "/api/tickets/" + std::to_string(id);
            if (request.path == path)
                co_return network::ApiReply{200, {}, body.dump(), {}};
            if (request.path == path + "/audit")
                co_return network::ApiReply{200, {}, "[]", {}};
        }
        co_return network::ApiReply{404, {}, R"({"error":"not_found"})", {}};
    }
    std::map<std::int64_t, nlohmann::json> tickets;
    std::vector<nlohmann::json> splitBodies;
    bool refuse = false;
};

// The order number is the id plus 1000, so ticket 7 is order 1007, the number the split-off
// tickets name as their origin.
nlohmann::json splitTicketJson(std::int64_t id) {
    return nlohmann::json{{"id", id},
                          {"orderNumber", 1000 + id},
                          {"status", "in_service"},
                          {"version", 1},
                          {"createdAt", "2026-12-18T09:30:00.000Z"},
                          {"updatedAt", "2026-12-18T09:30:00.000Z"},
                          {"customers", nlohmann::json::array({{{"id", 4}, {"name", "Mei Lin"}}})},
                          {"services", nlohmann::json::array()},
                          {"payments", nlohmann::json::array()},
                          {"total", 80.0},
                          {"displayAmount", 80.0},
                          {"deviceId", "dev-primary"}};
}

// Members are destroyed in reverse order, and the order here matters: the harness goes first,
// while the view model its QML is bound to still exists, and the view model goes before the
// dialogs and catalogue it holds by pointer.
struct SplitPanel {
    std::shared_ptr<SplitTransport> transport = std::make_shared<SplitTransport>();
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(transport);
    AppLocalizations catalogue{nullptr};
    QPointer<QQuickItem> overlay;
    // The overlay is looked up at each call, because it stays null until load() has a root item to
    // give it.
    KitDialogs dialogs{[this] { return overlay.data(); }};
    std::unique_ptr<TicketDetailViewModel> vm;
    test::QmlHarness harness{QSize(1280, 800)};
    std::vector<std::int64_t> opened;
    int flowsEnded = 0;

    SplitPanel() {
        // The active language is shared by the whole process, so it is set here for the English
        // text the tests compare.
        setActiveLanguage(AppLanguage::English);
        auto party = splitTicketJson(7);
        party["appointmentId"] = 70;
        // Guest 1 has a customer name and guest 2 has none. Together with the appointment id this
        // makes ticket 7 a booking's party that can be split.
        party["partyGuests"] = nlohmann::json::array(
            {{{"guestIndex", 1}, {"customerId", 5}, {"customerName", "Mia Chen"}, {"isGuest", false}, {"lineCount", 1}},
             {{"guestIndex", 2}, {"customerId", 4}, {"isGuest", true}, {"lineCount", 1}}});
        transport->tickets[7] = party;
        // Ticket 11 answers the split of one guest, 12 and 13 the split of everyone. Each has to
        // be readable, since the panel loads the new ticket by its id.
        for (std::int64_t id : {11, 12, 13}) {
            transport->tickets[id] = splitTicketJson(id);
            transport->tickets[id]["splitFromTicketId"] = 7;
            transport->tickets[id]["splitFromOrderNumber"] = 1007;
        }
        vm = std::make_unique<TicketDetailViewModel>(services(), std::make_shared<TicketRepository>(client));
        TicketDetailPorts ports;
        ports.can = [](Permission) { return true; };
        // This lambda only forwards to a member coroutine. The coroutine's frame then holds the
        // fixture pointer and its own copies of the arguments, and does not depend on the lambda's
        // captures staying alive while it is suspended.
        ports.openReversal = [this](std::int64_t ticketId, QString flow) -> QCoro::Task<bool> {
            return openReversalCounted(ticketId, std::move(flow));
        };
        vm->setPorts(std::move(ports));
    }
    // The fixture outlives every flow the test opens.
    QCoro::Task<bool> openReversalCounted(std::int64_t ticketId, QString flow) {
        TicketReversalDeps deps;
        deps.services = services();
        // As the tickets screen does: the ticket split off takes the panel's place.
        deps.openTicket = [this](std::int64_t id) {
            opened.push_back(id);
            vm->show(id);
        };
        // deps lives in this coroutine's frame, so its callbacks stay valid until the whole flow
        // has finished.
        const bool changed = co_await openTicketReversal(deps, ticketId, flow);
        // Reached only when the flow returns normally. Tests wait on this count, so a refused
        // split must also end without an exception for them to go on.
        ++flowsEnded;
        co_return changed;
    }
    // Called once for the view model and again for each reversal flow. The client is captured as a
    // shared pointer, while the catalogue and dialogs are plain pointers into this fixture.
    ScreenServices services() {
        ScreenServices s;
        s.client = [c = client] { return c; };
        s.localizations = &catalogue;
        s.dialogs = &dialogs;
        return s;
    }
    bool load() {
        if (!harness.load("features/ticket/presentation/TicketDetailPanel.qml", {{"vm", QVariant::fromValue(vm.get())}}))
            return false;
        // The root item exists only after the QML has loaded, and the overlay must be set before a
        // dialog is opened on it.
        overlay = harness.root();
        vm->show(7);
        return test::waitUntil([&] { return vm->state() == "ready" && vm->ticketId() == 7; });
    }
    // The dialogs stand on the window's overlay, beside the panel.
    QQuickItem* item(const char* name) {
        // Pending events run first so that items just created or removed are up to date. The
        // result is null when no visible item has the name.
        QCoreApplication::processEvents();
        return test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name));
    }
    // Picks the split action as a user would and waits for guest 1's row, which shows that the
    // dialog is up and can be clicked.
    bool openDialog() {
        vm->act(QStringLiteral("split"));
        return test::waitUntil([&] { return item("splitGuest_1") != nullptr; });
    }
};

} // namespace

TEST(TicketSplitJump, TheGuestTicketSplitOffOpensInThePanel) {
    SplitPanel p;
    ASSERT_TRUE(p.load());
    ASSERT_TRUE(p.openDialog());
    p.harness.click(p.item("splitGuest_1"));
    p.harness.click(p.item("splitConfirm"));
    ASSERT_TRUE(test::waitUntil([&] { return p.flowsEnded == 1; }));
    ASSERT_EQ(p.transport->splitBodies.size(), 1u);
    // The whole body is compared, so a name or any other extra member sent for this guest would
    // fail the test.
    EXPECT_EQ(p.transport->splitBodies.front(), (nlohmann::json{{"guestIndex", 1}}));
    EXPECT_EQ(p.opened, (std::vector<std::int64_t>{11}));
    // The flow ending does not mean the new ticket is loaded: openTicket merely starts the read,
    // so the panel's state and id are waited for separately.
    ASSERT_TRUE(test::waitUntil([&] { return p.vm->state() == "ready" && p.vm->ticketId() == 11; }));
    // The result of this wait is ignored on purpose, as the check below repeats the condition and
    // fails with a readable message.
    test::waitUntil([&] { return test::visibleText(p.harness.view().contentItem()).contains("Split from #1007"); });
    EXPECT_TRUE(test::visibleText(p.harness.view().contentItem()).contains("Split from #1007"))
        << "the panel shows the new ticket, which links back to the party's";
}

TEST(TicketSplitJump, SplittingEveryGuestOpensTheFirstNewTicket) {
    SplitPanel p;
    ASSERT_TRUE(p.load());
    ASSERT_TRUE(p.openDialog());
    // Splitting everyone needs no confirm click. The reply lists 12 and 13, and just the first of
    // them is opened.
    p.harness.click(p.item("splitAll"));
    ASSERT_TRUE(test::waitUntil([&] { return p.flowsEnded == 1; }));
    ASSERT_EQ(p.transport->splitBodies.size(), 1u);
    EXPECT_EQ(p.transport->splitBodies.front(), (nlohmann::json{{"guestIndex", "all"}}));
    EXPECT_EQ(p.opened, (std::vector<std::int64_t>{12}));
    ASSERT_TRUE(test::waitUntil([&] { return p.vm->state() == "ready" && p.vm->ticketId() == 12; }));
}

TEST(TicketSplitJump, ARefusedSplitStaysOnThePartysTicket) {
    SplitPanel p;
    p.transport->refuse = true;
    ASSERT_TRUE(p.load());
    ASSERT_TRUE(p.openDialog());
    p.harness.click(p.item("splitGuest_1"));
    p.harness.click(p.item("splitConfirm"));
    ASSERT_TRUE(test::waitUntil([&] { return p.flowsEnded == 1; }));
    EXPECT_EQ(p.transport->splitBodies.size(), 1u);
    EXPECT_TRUE(p.opened.empty());
    // Remaining events run first, so that a late jump to another ticket would show up in the
    // checks below.
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(p.vm->ticketId(), 7);
    EXPECT_EQ(p.vm->state(), "ready");
}
