// The ticket panel's marks of reversals and families: refund and exchange badges, the merged
// banner, the split links, and the pending card refund payout with its finish action.

#include "core/network/client/api_client.h"
#include "features/ticket/presentation/ticket_detail_view_model.h"
#include "features/ticket/presentation/ticket_reversal_marks.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/screen_services.h"
#include "wait.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace glimmerpad;
using namespace glimmerpad::ticket;

namespace {

// The primary's ticket reads, from JSON the test sets per ticket id.
class MarksTransport : public network::HttpTransport {
public:
    // Matches on the path alone, so a write sent to a ticket's address would get the stored body
    // back as well. The audit read of a known ticket answers with an empty list, which keeps the
    // panel's history from failing, and an id the test has not set gets a 404.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        for (const auto& [id, body] : tickets) {
            const std::string path = "/api/tickets/" + std::to_string(id);
            if (request.path == path)
                co_return network::ApiReply{200, {}, body.dump(), {}};
            if (request.path == path + "/audit")
                co_return network::ApiReply{200, {}, "[]", {}};
        }
        co_return network::ApiReply{404, {}, R"({"error":"not_found"})", {}};
    }
    // Ticket bodies by id. A test sets an entry before it calls show() for that id, since a read
    // finds just what is in the map at the time of the request.
    std::map<std::int64_t, nlohmann::json> tickets;
};

// The order number is 1000 plus the id, so ticket 7 is numbered 1007 and a label that shows the id
// can be told from one that shows the number. The version, dates, customer and amounts are fixed;
// a test adds the fields it is about to the returned object.
nlohmann::json marksTicketJson(std::int64_t id, const char* status) {
    return nlohmann::json{{"id", id},        {"orderNumber", 1000 + id}, {"status", status},
                          {"version", 1},    {"createdAt", "2026-12-18T09:30:00.000Z"}, {"updatedAt", "2026-12-18T09:30:00.000Z"},
                          {"customers", nlohmann::json::array({{{"id", 4}, {"name", "Mei Lin"}}})},
                          {"services", nlohmann::json::array()}, {"payments", nlohmann::json::array()},
                          {"total", 80.0},   {"displayAmount", 80.0}, {"deviceId", "dev-primary"}};
}

struct MarksPanel {
    std::shared_ptr<MarksTransport> transport = std::make_shared<MarksTransport>();
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(transport);
    // Declared before the view model, whose services hold its address: members go in reverse
    // order, so the catalogue is still there while the view model is destroyed.
    AppLocalizations catalogue{nullptr};
    std::unique_ptr<TicketDetailViewModel> vm;
    std::vector<std::int64_t> opened;
    // Ids whose card refund payout reads as unfinished. The test fills it, and the finish port
    // below takes an id out again when the finish succeeds.
    std::set<std::int64_t> pendingPayouts;
    std::set<std::int64_t> pendingPackages;
    std::vector<std::int64_t> finishes;
    // What the next finish answers. With false the id stays in pendingPayouts, so the panel finds
    // the payout still open after the attempt.
    bool finishResolves = true;

    MarksPanel() {
        setActiveLanguage(AppLanguage::English);
        ScreenServices s;
        s.client = [c = client] { return c; };
        s.localizations = &catalogue;
        vm = std::make_unique<TicketDetailViewModel>(s, std::make_shared<TicketRepository>(client));
        TicketDetailPorts ports;
        // Every permission is granted, so an action missing from the bar is missing because of the
        // ticket's status or a pending reversal, not because of rights.
        ports.can = [](Permission) { return true; };
        ports.refundPayoutPending = [this](std::int64_t id) { return pendingPayouts.count(id) > 0; };
        ports.packageReversalPending = [this](std::int64_t id) { return pendingPackages.count(id) > 0; };
        // The call is noted before its outcome is applied, so finishes counts failed attempts too.
        // The function is no coroutine itself: it does its work at the call and hands back a task
        // from test::ready, and nothing reads the captured panel later.
        ports.finishPendingRefund = [this](std::int64_t id) -> QCoro::Task<bool> {
            finishes.push_back(id);
            if (finishResolves)
                pendingPayouts.erase(id);
            return test::ready<bool>(finishResolves);
        };
        vm->setPorts(std::move(ports));
        vm->marks()->setOpenTicket([this](std::int64_t id) { opened.push_back(id); });
    }
    // Both conditions are needed. After an earlier ticket the state may still read ready, and the
    // id check keeps the wait from ending on that one.
    bool show(std::int64_t id) {
        vm->show(id);
        return test::waitUntil([&] { return vm->state() == "ready" && vm->ticketId() == id; });
    }
    QStringList actionKeys() const {
        QStringList out;
        for (const auto& a : vm->actions())
            out << a.toMap().value("key").toString();
        return out;
    }
    // Answers false for an action that is disabled and for one that is not in the bar at all. A
    // test that must tell the two apart has to look at actionKeys() as well.
    bool actionEnabled(const QString& key) const {
        for (const auto& a : vm->actions())
            if (a.toMap().value("key").toString() == key)
                return a.toMap().value("enabled").toBool();
        return false;
    }
};

// The marker stands for an item that is missing or not visible, so it cannot be confused with a
// shown item whose text is empty. The waits below poll against it.
QString marksTextOf(QQuickItem* root, const QString& name) {
    auto* item = test::findVisibleItem(root, name);
    return item ? item->property("text").toString() : QStringLiteral("<hidden>");
}

} // namespace

TEST(TicketReversalMarks, BadgesBannerAndLinksInEachLanguage) {
    models::TicketWithDetails partial;
    partial.ticket.status = QStringLiteral("completed");
    partial.refundedTotal = Money::fromCents(1250);
    // One cent left is the smallest remainder that still reads as partial; the copy below changes
    // nothing but this cent to zero and has to read as fully refunded.
    partial.ticket.refundableRemaining = Money::fromCents(1);
    models::TicketWithDetails whole = partial;
    whole.ticket.refundableRemaining = Money::zero();
    models::TicketWithDetails olderPrimary = partial;   // sends no remainder
    olderPrimary.ticket.refundableRemaining.reset();
    models::TicketWithDetails exchanged;
    exchanged.exchanges.push_back(models::ExchangeDto{});
    exchanged.exchangedNet = Money::fromCents(-500);

    models::TicketDto shared;
    shared.splitFromTicketId = 5;
    // Guest index 1 is shown as Guest 2, as the index counts from zero. The name of a placeholder
    // is given here to show that it does not reach the label.
    models::TicketSplitLink guest{8, 1008, QStringLiteral("waiting"), 1, QStringLiteral("placeholder"), true, Money::fromCents(4500), std::nullopt};
    models::TicketSplitLink named{9, std::nullopt, QStringLiteral("completed"), 2, QStringLiteral("Ada <b>Wong</b>"), false,
                                  Money::fromCents(1200), std::nullopt};
    shared.splitTickets = {guest, named};
    models::TicketDto merged;
    // No order number is set, so the banner has only the id 12 to show.
    merged.mergedIntoTicketId = 12;

    struct Case {
        AppLanguage language;
        const char* partial;
        const char* whole;
        const char* exchange;
        const char* splitFrom;
        const char* guestRow;
        const char* merged;
    };
    // Each row holds the wording for one language in the order of the fields of Case. The amounts
    // keep the same form in all three: 1250 cents read $12.50 and minus 500 cents read $-5.00,
    // with the sign after the currency mark.
    const Case cases[] = {
        {AppLanguage::English, "Partially refunded $12.50", "Refunded $12.50", "Exchanged (net $-5.00)", "Split from #5",
         "#1008 · Guest 2", "Merged into #12"},
        {AppLanguage::TraditionalChinese, "部分退款 $12.50", "已退款 $12.50", "已交換（淨 $-5.00）", "拆分自 #5", "#1008 · 客人 2",
         "已合併至 #12"},
        {AppLanguage::SimplifiedChinese, "部分退款 $12.50", "已退款 $12.50", "已交换（净 $-5.00）", "拆分自 #5", "#1008 · 客人 2",
         "已合并至 #12"},
    };
    for (const auto& c : cases) {
        setActiveLanguage(c.language);
        SCOPED_TRACE(c.merged);
        EXPECT_EQ(refundBadgeText(partial), QString::fromUtf8(c.partial)) << "a cent left to refund is partial";
        EXPECT_EQ(refundBadgeText(whole), QString::fromUtf8(c.whole));
        EXPECT_EQ(refundBadgeText(olderPrimary), QString::fromUtf8(c.whole)) << "no remainder reads as refunded";
        EXPECT_EQ(exchangeBadgeText(exchanged), QString::fromUtf8(c.exchange));
        // The ticket this one was split from comes first, then the tickets split off from it in
        // their own order, which makes one row for id 5 and two for ids 8 and 9.
        const auto rows = splitLinkRows(shared);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].ticketId, 5);
        EXPECT_EQ(rows[0].label, QString::fromUtf8(c.splitFrom));
        EXPECT_TRUE(rows[0].trailing.isEmpty());
        EXPECT_EQ(rows[1].label, QString::fromUtf8(c.guestRow)) << "a placeholder guest is named by number";
        EXPECT_EQ(mergedBannerText(merged), QString::fromUtf8(c.merged)) << "the id stands in for a missing number";
    }
    setActiveLanguage(AppLanguage::English);
    const auto rows = splitLinkRows(shared);
    EXPECT_EQ(rows[1].trailing, "$45.00 · Waiting");
    EXPECT_EQ(rows[2].label, "#9 · Ada <b>Wong</b>") << "a real customer keeps the name, as plain text";
    // Default values hold no refund, no exchange and no merge. The three functions then return a
    // result that tests false, not an empty label.
    EXPECT_FALSE(refundBadgeText(models::TicketWithDetails{}));
    EXPECT_FALSE(exchangeBadgeText(models::TicketWithDetails{}));
    EXPECT_FALSE(mergedBannerText(models::TicketDto{}));
    // Where the linked ticket's business date had more than one session, the session goes beside its number.
    merged.mergedIntoSessionNumber = 2;
    EXPECT_EQ(mergedBannerText(merged), QString::fromUtf8("Merged into #12 · Session 2"));
    // The session goes between the ticket number and the guest, so the row for id 8 becomes
    // number, session, guest. Only the first split ticket gets a session here.
    shared.splitFromSessionNumber = 1;
    shared.splitTickets[0].sessionNumber = 2;
    const auto apart = splitLinkRows(shared);
    EXPECT_EQ(apart[0].label, QString::fromUtf8("Split from #5 · Session 1"));
    EXPECT_EQ(apart[1].label, QString::fromUtf8("#1008 · Session 2 · Guest 2"));
    // Five cents need the leading zero and the padded second digit, and 123456 cents have to stay
    // without a thousands mark.
    EXPECT_EQ(reversalBadgeAmount(Money::fromCents(5)), "$0.05");
    EXPECT_EQ(reversalBadgeAmount(Money::fromCents(123456)), "$1234.56") << "no grouping";
}

// Ticket 7 carries a refund, an exchange and both kinds of split link at once; ticket 9 carries
// just the merge. Showing one after the other also proves that the marks of the first ticket are
// gone when the second is up.
TEST(TicketReversalMarks, ThePanelShowsTheMarksAndItsLinksOpenTheirTickets) {
    MarksPanel p;
    auto shared = marksTicketJson(7, "completed");
    // 12.5 given back and 67.5 left make up the total of 80, and with a remainder above zero the
    // badge has to say partially refunded.
    shared["refundedTotal"] = 12.5;
    shared["refundableRemaining"] = 67.5;
    shared["refunds"] = nlohmann::json::array({{{"id", 1}, {"kind", "line"}, {"lines", nlohmann::json::array()},
                                                {"target", "original"}, {"method", "cash"}, {"amount", 12.5},
                                                {"createdAt", "2026-12-18T10:00:00.000Z"}}});
    shared["exchangedNet"] = -5.0;
    shared["exchanges"] = nlohmann::json::array({{{"id", 1}, {"lines", nlohmann::json::array()}, {"returnedValue", 10.0},
                                                  {"addedValue", 5.0}, {"netAmount", -5.0}, {"netMethod", "cash"},
                                                  {"createdAt", "2026-12-18T10:05:00.000Z"}}});
    // The order number is sent along with the id here. The label reads #1005, while the item's
    // name and the opened ticket still go by the id 5.
    shared["splitFromTicketId"] = 5;
    shared["splitFromOrderNumber"] = 1005;
    shared["splitTickets"] = nlohmann::json::array(
        {{{"id", 8}, {"orderNumber", 1008}, {"status", "in_service"}, {"guestIndex", 1}, {"isGuest", true}, {"total", 45.0}}});
    p.transport->tickets[7] = shared;
    auto merged = marksTicketJson(9, "merged");
    merged["mergedIntoTicketId"] = 3;
    merged["mergedIntoOrderNumber"] = 1003;
    p.transport->tickets[9] = merged;

    test::QmlHarness harness;
    // The harness is declared after the panel's model and so is destroyed before it; the page
    // holds a plain pointer to the view model.
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketDetailPanel.qml", {{"vm", QVariant::fromValue(p.vm.get())}}));
    ASSERT_TRUE(p.show(7));
    // The view model is ready before the page has built its links, so the test waits for the last
    // of them. The result is dropped on purpose: if the label never shows, the expectations below
    // name the text that is missing.
    test::waitUntil([&] { return marksTextOf(harness.root(), "ticketSplitLink-8Label") != "<hidden>"; });
    EXPECT_EQ(marksTextOf(harness.root(), "ticketRefundBadgeText"), "Partially refunded $12.50");
    EXPECT_EQ(marksTextOf(harness.root(), "ticketExchangeBadgeText"), "Exchanged (net $-5.00)");
    EXPECT_EQ(marksTextOf(harness.root(), "ticketSplitLink-5Label"), "Split from #1005");
    EXPECT_EQ(marksTextOf(harness.root(), "ticketSplitLink-8Label"), "#1008 · Guest 2");
    EXPECT_FALSE(test::findVisibleItem(harness.root(), "ticketMergedBanner"));
    // A language switch while the panel shows words the marks again.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    // Waits for any change from the English text, not for the right one, so a wrong translation
    // fails in the comparison below with both texts printed.
    test::waitUntil([&] { return marksTextOf(harness.root(), "ticketSplitLink-8Label") != "#1008 · Guest 2"; });
    EXPECT_EQ(marksTextOf(harness.root(), "ticketRefundBadgeText"), QString::fromUtf8("部分退款 $12.50"));
    EXPECT_EQ(marksTextOf(harness.root(), "ticketSplitLink-8Label"), QString::fromUtf8("#1008 · 客人 2"));
    setActiveLanguage(AppLanguage::English);
    ASSERT_TRUE(test::waitUntil([&] { return marksTextOf(harness.root(), "ticketSplitLink-8Label") == "#1008 · Guest 2"; }));
    harness.shotEveryScript("ticket_marks_split_refunded_exchanged");

    auto* link = test::findVisibleItem(harness.root(), "ticketSplitLink-8");
    ASSERT_TRUE(link);
    harness.click(link);
    EXPECT_EQ(p.opened, (std::vector<std::int64_t>{8})) << "a split row opens its ticket";

    ASSERT_TRUE(p.show(9));
    test::waitUntil([&] { return marksTextOf(harness.root(), "ticketMergedBannerLabel") != "<hidden>"; });
    EXPECT_EQ(marksTextOf(harness.root(), "ticketMergedBannerLabel"), "Merged into #1003");
    EXPECT_FALSE(test::findVisibleItem(harness.root(), "ticketRefundBadge"));
    EXPECT_FALSE(test::findVisibleItem(harness.root(), "ticketSplitLinks"));
    harness.shotEveryScript("ticket_marks_merged");
    harness.click(test::findVisibleItem(harness.root(), "ticketMergedBanner"));
    // The list of opened tickets has kept the 8 from the first tap, so 3 must follow it.
    EXPECT_EQ(p.opened, (std::vector<std::int64_t>{8, 3})) << "the banner leads to the ticket it went into";

    // A host that opens nothing gets a banner that cannot be tapped.
    p.vm->marks()->setOpenTicket({});
    EXPECT_FALSE(p.vm->marks()->mergedBanner().value("tappable").toBool());
}

// Ticket 7 is open and ticket 8 closed, and both wait for a payout. The finish is offered in a
// different place for each: in the note over the footer for the open one, in the action bar for
// the closed one.
TEST(TicketReversalMarks, AnUnfinishedCardRefundPayoutIsFinishedFromThePanel) {
    MarksPanel p;
    p.transport->tickets[7] = marksTicketJson(7, "in_service");
    auto closed = marksTicketJson(8, "completed");
    closed["services"] = nlohmann::json::array(
        {{{"id", 31}, {"serviceId", 2}, {"serviceName", "Gel manicure"}, {"price", 80.0}, {"status", "completed"}}});
    p.transport->tickets[8] = closed;
    p.pendingPayouts = {7, 8};

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketDetailPanel.qml", {{"vm", QVariant::fromValue(p.vm.get())}}));

    // An open ticket: the note over the footer, payment held back, no void.
    ASSERT_TRUE(p.show(7));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.root(), "ticketPendingRefundNote") != nullptr; }));
    EXPECT_FALSE(p.actionEnabled("checkout")) << "the ticket is not paid while its payout waits";
    EXPECT_FALSE(p.actionKeys().contains("void"));
    EXPECT_FALSE(p.actionKeys().contains("finishPendingRefund")) << "an open ticket finishes from its note";
    harness.shotEveryScript("ticket_marks_pending_refund_open");

    p.finishResolves = false;
    harness.click(test::findVisibleItem(harness.root(), "finishPendingRefund"));
    // The second half of the condition matters: the next tap must not come while this attempt is
    // still running.
    ASSERT_TRUE(test::waitUntil([&] { return p.finishes.size() == 1u && !p.vm->marks()->finishing(); }));
    EXPECT_EQ(p.finishes.front(), 7);
    EXPECT_TRUE(p.vm->marks()->showPendingNote()) << "a payout still pending keeps its note";

    p.finishResolves = true;
    harness.click(test::findVisibleItem(harness.root(), "finishPendingRefund"));
    ASSERT_TRUE(test::waitUntil([&] { return !p.vm->marks()->showPendingNote(); }));
    EXPECT_TRUE(p.actionEnabled("checkout"));
    EXPECT_TRUE(p.actionKeys().contains("void"));

    // A closed ticket: the action bar's own Finish pending refund, and no refund or exchange meanwhile.
    ASSERT_TRUE(p.show(8));
    // The result is not checked here because the next line makes the same check and reports it.
    test::waitUntil([&] { return test::findVisibleItem(harness.root(), "ticketPendingRefundNote") == nullptr; });
    EXPECT_FALSE(test::findVisibleItem(harness.root(), "ticketPendingRefundNote"));
    EXPECT_TRUE(p.actionKeys().contains("finishPendingRefund"));
    EXPECT_FALSE(p.actionKeys().contains("refund"));
    harness.shotEveryScript("ticket_marks_pending_refund_closed");
    p.vm->act(QStringLiteral("finishPendingRefund"));
    // Three finishes in all: a failed and a successful one for ticket 7, then this one for ticket
    // 8. Refund comes back to the bar once the id has left pendingPayouts.
    ASSERT_TRUE(test::waitUntil([&] { return p.finishes.size() == 3u && p.actionKeys().contains("refund"); }));
    EXPECT_EQ(p.finishes.back(), 8);
    EXPECT_FALSE(p.actionKeys().contains("finishPendingRefund"));
}

// A package refund or void of the ticket's sale that this device has not booked yet holds the
// ticket's refund back until it is booked or discarded.
TEST(TicketReversalMarks, APendingPackageReversalHoldsTheRefundBack) {
    MarksPanel p;
    auto closed = marksTicketJson(8, "completed");
    closed["services"] = nlohmann::json::array(
        {{{"id", 31}, {"serviceId", 2}, {"serviceName", "Gel manicure"}, {"price", 80.0}, {"status", "completed"}}});
    p.transport->tickets[8] = closed;
    p.pendingPackages = {8};
    ASSERT_TRUE(p.show(8));
    EXPECT_FALSE(p.actionKeys().contains("refund"));
    // Emptying the set tells the view model nothing, as it learns of it through a port it calls.
    // The reload after it makes the panel ask again.
    p.pendingPackages.clear();
    p.vm->reload();
    ASSERT_TRUE(test::waitUntil([&] { return p.actionKeys().contains("refund"); }))
        << "once the record is booked, the next read shows Refund again";
}
