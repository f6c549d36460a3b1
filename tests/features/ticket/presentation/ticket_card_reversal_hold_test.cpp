// The ticket panel while a card refund of the sale may be running on another device: the primary's
// hold hides Refund, Exchange and Void and shows its note; a hold that cannot be read hides them too.

#include "core/network/client/api_client.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/ticket/presentation/ticket_detail_view_model.h"
#include "counted_transport.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/screen_services.h"
#include "wait.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace glimmerpad;
using namespace glimmerpad::ticket;

namespace {

// The primary: ticket reads from JSON set per ticket id, and its list of card reversal holds.
class HoldTransport : public network::HttpTransport {
public:
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        if (request.path == "/api/card-reversal-holds") {
            // Counted before the outcome is chosen, so a failed read counts too and the tests can
            // tell exactly how often the primary was asked.
            ++holdReads;
            if (holdsFail)
                co_return network::ApiReply{500, {}, R"({"error":"internal_error"})", {}};
            co_return network::ApiReply{200, {}, holds.dump(), {}};
        }
        for (const auto& [id, body] : tickets) {
            const std::string path = "/api/tickets/" + std::to_string(id);
            // Whole paths are compared, so the audit path never matches the ticket itself. Audit
            // trails are always empty here, and a ticket that was not set up gets a 404.
            if (request.path == path)
                co_return network::ApiReply{200, {}, body.dump(), {}};
            if (request.path == path + "/audit")
                co_return network::ApiReply{200, {}, "[]", {}};
        }
        co_return network::ApiReply{404, {}, R"({"error":"not_found"})", {}};
    }
    std::map<std::int64_t, nlohmann::json> tickets;
    // An empty list is a successful answer meaning no holds, unlike holdsFail, which makes the
    // read itself fail.
    nlohmann::json holds = nlohmann::json::array();
    bool holdsFail = false;
    int holdReads = 0;
};

// Status and payment method are the parts the tests vary. The figures agree with each other: a
// service of 60 and a product of 20 make the total of 80, paid in one payment and still fully
// refundable.
nlohmann::json holdTicketJson(std::int64_t id, const char* status, const char* method) {
    return nlohmann::json{
        {"id", id},
        {"orderNumber", 1000 + id},
        {"status", status},
        {"version", 1},
        {"createdAt", "2026-12-18T09:30:00.000Z"},
        {"updatedAt", "2026-12-18T09:30:00.000Z"},
        {"customers", nlohmann::json::array({{{"id", 4}, {"name", "Mei Lin"}}})},
        {"services", nlohmann::json::array({{{"id", 31}, {"serviceId", 2}, {"serviceName", "Gel manicure"},
                                             {"price", 60.0}, {"status", "completed"}}})},
        {"products", nlohmann::json::array({{{"id", 41}, {"productId", 9}, {"name", "Cuticle oil"}, {"price", 20.0},
                                             {"quantity", 1}}})},
        {"payments", nlohmann::json::array({{{"id", 51}, {"method", method}, {"amount", 80.0},
                                             {"paidAt", "2026-12-18T09:40:00.000Z"}}})},
        {"total", 80.0},
        {"displayAmount", 80.0},
        {"refundableRemaining", 80.0},
        {"deviceId", "dev-primary"}};
}

// The device id is the one the fixture's deviceName port knows, so the note can show a readable
// name in its place. The stale flag decides whether the note offers a clear.
nlohmann::json holdJson(std::int64_t ticketId, bool stale) {
    return nlohmann::json{{"ticketId", ticketId},     {"purpose", "refund"},
                          {"staffId", 3},             {"staffName", "Mia"},
                          {"deviceId", "front-desk-2"}, {"acquiredAt", "2026-12-18T10:15:00.000Z"},
                          {"origMerchantOrderNo", "M-1008"}, {"amount", 80.0},
                          {"stale", stale}};
}

// A free coroutine taking its arguments by value: the shared pointer in its frame keeps the
// repository alive across the await, whatever becomes of the port that started it. The primary has
// no read per ticket here, so the whole list is fetched and then filtered.
QCoro::Task<std::optional<models::CardReversalHoldDto>>
holdReadForTicket(std::shared_ptr<card_transactions::CardReversalHoldRepository> repository, std::int64_t ticketId) {
    const auto holds = co_await repository->list();
    co_return cardReversalHoldForTicket(holds, ticketId);
}

// Requests go from the client through the counting transport to HoldTransport, so a test can see
// both what was asked and whether anything is still under way. The view model is declared after
// the bus and catalogue it points to, so it is destroyed before them. Tests that show QML declare
// their harness after this fixture for the same reason.
struct HoldPanel {
    std::shared_ptr<HoldTransport> transport = std::make_shared<HoldTransport>();
    std::shared_ptr<test::CountedTransport> counted = std::make_shared<test::CountedTransport>(transport);
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(counted);
    AppLocalizations catalogue{nullptr};
    data::DomainBus bus;
    std::unique_ptr<TicketDetailViewModel> vm;
    std::vector<std::int64_t> cleared;

    // With holdPort false the port for reading holds stays unset, which gives a panel that has no
    // means of asking.
    explicit HoldPanel(bool holdPort = true) {
        setActiveLanguage(AppLanguage::English);
        ScreenServices s;
        s.client = [c = client] { return c; };
        s.localizations = &catalogue;
        // The bus is how the view model hears that tickets changed elsewhere.
        s.bus = &bus;
        vm = std::make_unique<TicketDetailViewModel>(s, std::make_shared<TicketRepository>(client));
        TicketDetailPorts ports;
        ports.can = [](Permission) { return true; };
        if (holdPort) {
            // As the program reads it: the primary's list of holds, filtered to the ticket.
            auto repository = std::make_shared<card_transactions::CardReversalHoldRepository>(client);
            ports.cardReversalHold =
                [repository](std::int64_t ticketId) -> QCoro::Task<std::optional<models::CardReversalHoldDto>> {
                return holdReadForTicket(repository, ticketId);
            };
        }
        // Stands in for the manager's clear: it notes the ticket, empties the primary's list and
        // returns a finished task. The panel changes only when it reads the hold again and finds
        // none.
        ports.clearCardReversalHold = [this](models::CardReversalHoldDto hold) -> QCoro::Task<bool> {
            cleared.push_back(hold.ticketId);
            transport->holds = nlohmann::json::array();
            return test::ready<bool>(true);
        };
        ports.deviceName = [](const QString& id) -> std::optional<QString> {
            if (id == QLatin1String("front-desk-2"))
                return QStringLiteral("Front desk 2");
            // An unknown device has no name, and what to show then is left to the caller.
            return std::nullopt;
        };
        vm->setPorts(std::move(ports));
    }
    bool show(std::int64_t id) {
        vm->show(id);
        // Both conditions are needed: while ticket 9 is on show the state may already be ready, so
        // the id tells whether the newly asked ticket has arrived.
        return test::waitUntil([&] { return vm->state() == "ready" && vm->ticketId() == id; });
    }
    // The block state is known (or failed) once the hold read, if any, has come back.
    bool settled() {
        // A failed read also counts as settled, so a test that cares about the difference has to
        // check blockValue itself.
        return test::waitUntil([&] {
            const auto value = vm->blockValue();
            return value.failed || value.state.has_value();
        });
    }
    QStringList actionKeys() const {
        QStringList out;
        for (const auto& a : vm->actions())
            out << a.toMap().value("key").toString();
        return out;
    }
};

// A missing or invisible item gives a marker text in place of a null pointer, so waits and
// comparisons work while the note comes and goes.
QString holdTextOf(QQuickItem* root, const QString& name) {
    auto* item = test::findVisibleItem(root, name);
    return item ? item->property("text").toString() : QStringLiteral("<hidden>");
}

} // namespace

TEST(TicketCardReversalHold, AHoldOnTheCardSaleHidesRefundExchangeAndVoidAndShowsItsNote) {
    HoldPanel p;
    p.transport->tickets[8] = holdTicketJson(8, "completed", "credit_card");
    p.transport->tickets[9] = holdTicketJson(9, "in_service", "credit_card");
    p.transport->tickets[9]["refundableRemaining"] = nullptr;
    // Three holds test the filter by ticket. The one for 77 is stale, so if it were taken for
    // ticket 8 the note would wrongly offer a clear.
    p.transport->holds = nlohmann::json::array({holdJson(8, false), holdJson(9, false), holdJson(77, true)});

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketDetailPanel.qml", {{"vm", QVariant::fromValue(p.vm.get())}}));
    ASSERT_TRUE(p.show(8));
    ASSERT_TRUE(p.settled());
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.root(), "cardReversalHoldNoteText") != nullptr; }));
    // Reprint being there shows that the action list has been filled, so the missing actions below
    // are withheld and not just late.
    EXPECT_TRUE(p.actionKeys().contains("reprint"));
    EXPECT_FALSE(p.actionKeys().contains("refund"));
    EXPECT_FALSE(p.actionKeys().contains("exchange"));
    EXPECT_FALSE(p.actionKeys().contains("void"));
    const QString note = holdTextOf(harness.root(), "cardReversalHoldNoteText");
    // Only the start and end of the note are compared. The time between them is left open, since
    // the hold carries a UTC time.
    EXPECT_TRUE(note.startsWith("A card refund for this sale was started on Front desk 2 by Mia at ")) << note.toStdString();
    EXPECT_TRUE(note.endsWith(" and is not recorded yet.")) << note.toStdString();
    EXPECT_FALSE(test::findVisibleItem(harness.root(), "cardReversalHoldNoteClear")) << "a fresh hold offers no clear";
    EXPECT_FALSE(test::findVisibleItem(harness.root(), "cardReversalHoldNoteRetry"));
    setActiveLanguage(AppLanguage::TraditionalChinese);
    // The note is re-worded through events after the language changes, so the test waits for the
    // text to differ from the English one.
    test::waitUntil([&] { return holdTextOf(harness.root(), "cardReversalHoldNoteText") != note; });
    EXPECT_TRUE(holdTextOf(harness.root(), "cardReversalHoldNoteText").startsWith(QString::fromUtf8("這筆刷卡交易已有一筆刷卡退款於 ")))
        << "the note re-words with the panel";
    setActiveLanguage(AppLanguage::English);
    // Waiting for the exact earlier text makes sure the pictures and the checks that follow see
    // English again.
    ASSERT_TRUE(test::waitUntil([&] { return holdTextOf(harness.root(), "cardReversalHoldNoteText") == note; }));
    harness.shotEveryScript("ticket_card_reversal_hold_closed");

    // An open ticket with a card payment: no void while the payment may be being reversed.
    ASSERT_TRUE(p.show(9));
    ASSERT_TRUE(p.settled());
    ASSERT_TRUE(test::drainEvents());
    EXPECT_FALSE(p.actionKeys().contains("void"));
    // The hold takes away the reversal actions, not the rest: an open ticket can still go to
    // checkout.
    EXPECT_TRUE(p.actionKeys().contains("checkout"));
    EXPECT_TRUE(holdTextOf(harness.root(), "cardReversalHoldNoteText").startsWith("A card refund for this sale"));
    harness.shotEveryScript("ticket_card_reversal_hold_open");

    // The hold is released on the primary: the next read of the ticket gives the actions back.
    p.transport->holds = nlohmann::json::array();
    // Ticket 8 was shown before with a hold. Showing it again must ask the primary anew, because
    // an answer kept from the first time would go on hiding the actions.
    ASSERT_TRUE(p.show(8));
    ASSERT_TRUE(test::waitUntil([&] { return p.actionKeys().contains("refund"); }));
    EXPECT_TRUE(p.actionKeys().contains("exchange"));
    test::waitUntil([&] { return test::findVisibleItem(harness.root(), "ticketHoldNoteBand") == nullptr; });
    EXPECT_FALSE(test::findVisibleItem(harness.root(), "ticketHoldNoteBand")) << "no hold, no note";
}

// Another device takes a hold of the sale shown and edits the ticket: the reply that names the
// tickets has the panel read both again, with no write of its own.
TEST(TicketCardReversalHold, ThePanelReadsItsTicketAndHoldAgainWhenTheTicketsChangeElsewhere) {
    HoldPanel p;
    p.transport->tickets[8] = holdTicketJson(8, "completed", "credit_card");
    ASSERT_TRUE(p.show(8));
    ASSERT_TRUE(p.settled());
    // Refund has to be offered first, so that its disappearance below is a real change brought by
    // the hold.
    ASSERT_TRUE(test::waitUntil([&] { return p.actionKeys().contains("refund"); }));
    const int reads = p.transport->holdReads;

    p.transport->holds = nlohmann::json::array({holdJson(8, false)});
    p.transport->tickets[8]["customers"][0]["name"] = "Mei Lin Chan";
    // Both changes above sit only on the primary until this call, which plays the part of the
    // reply that names the tickets domain.
    p.bus.invalidateDomains(data::DataDomainSet{models::DataDomain::tickets});
    EXPECT_TRUE(test::waitUntil([&] { return !p.actionKeys().contains("refund") && !p.actionKeys().contains("void"); }))
        << "the hold shows";
    // At least one further read is required, without fixing how many a change may cause.
    EXPECT_GT(p.transport->holdReads, reads);
    // Searches the header's values without regard to their keys, so the test depends on the name
    // being shown and not on which entry holds it.
    const auto headerNames = [&](const QString& name) {
        const QVariantMap header = p.vm->header();
        return std::any_of(header.begin(), header.end(), [&](const QVariant& v) { return v.toString() == name; });
    };
    EXPECT_TRUE(test::waitUntil([&] { return headerNames(QStringLiteral("Mei Lin Chan")); }));

    // Another domain is not the panel's.
    const int before = p.transport->holdReads;
    // Events are drained before the comparison, so a read wrongly started by the catalogue domain
    // would have been counted by then.
    p.bus.invalidateDomains(data::DataDomainSet{models::DataDomain::catalogue});
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(p.transport->holdReads, before);
}

TEST(TicketCardReversalHold, AStaleHoldIsClearedByAManagerFromTheNote) {
    HoldPanel p;
    p.transport->tickets[8] = holdTicketJson(8, "completed", "credit_card");
    // The same hold as in the first test but stale, which is what brings up the clear button.
    p.transport->holds = nlohmann::json::array({holdJson(8, true)});

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketDetailPanel.qml", {{"vm", QVariant::fromValue(p.vm.get())}}));
    ASSERT_TRUE(p.show(8));
    ASSERT_TRUE(p.settled());
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.root(), "cardReversalHoldNoteClear") != nullptr; }));
    auto* clear = test::findVisibleItem(harness.root(), "cardReversalHoldNoteClear");
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->property("label").toString(), "Clear (manager)");
    harness.shotEveryScript("ticket_card_reversal_hold_stale");
    // The click runs the clear port, which empties the primary's list. Refund comes back only
    // after the panel's next read finds no hold.
    harness.click(clear);
    ASSERT_TRUE(test::waitUntil([&] { return p.actionKeys().contains("refund"); })) << "a clear reads the hold again";
    // One entry means the port was called once, and for the ticket on show.
    EXPECT_EQ(p.cleared, (std::vector<std::int64_t>{8}));
    test::waitUntil([&] { return test::findVisibleItem(harness.root(), "ticketHoldNoteBand") == nullptr; });
    EXPECT_FALSE(test::findVisibleItem(harness.root(), "ticketHoldNoteBand"));
}

TEST(TicketCardReversalHold, AHoldThatCannotBeReadHidesRefundAndVoidUntilARetryReadsIt) {
    HoldPanel p;
    p.transport->tickets[8] = holdTicketJson(8, "completed", "credit_card");
    // Just the list of holds fails. The ticket itself still loads, so the panel becomes ready with
    // the question of a hold unanswered.
    p.transport->holdsFail = true;

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketDetailPanel.qml", {{"vm", QVariant::fromValue(p.vm.get())}}));
    ASSERT_TRUE(p.show(8));
    ASSERT_TRUE(p.settled());
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.root(), "cardReversalHoldNoteText") != nullptr; }));
    // Failure is kept apart from having no hold: not knowing has to hide the actions, or a refund
    // could be started twice.
    EXPECT_TRUE(p.vm->blockValue().failed);
    EXPECT_FALSE(p.actionKeys().contains("refund"));
    EXPECT_FALSE(p.actionKeys().contains("exchange"));
    EXPECT_EQ(holdTextOf(harness.root(), "cardReversalHoldNoteText"),
              "Can't check with the main register whether a card refund for this sale is in progress, so Refund and "
              "Void are hidden for now.");
    harness.shotEveryScript("ticket_card_reversal_hold_failed");

    // The primary must answer again before the click, since the retry reads at once. The count is
    // taken here so that the retry's own read can be told from the earlier failed one.
    p.transport->holdsFail = false;
    const int readsBefore = p.transport->holdReads;
    auto* retry = test::findVisibleItem(harness.root(), "cardReversalHoldNoteRetry");
    ASSERT_TRUE(retry);
    harness.click(retry);
    ASSERT_TRUE(test::waitUntil([&] { return p.actionKeys().contains("refund"); }));
    // One click costs exactly one read of the holds.
    EXPECT_EQ(p.transport->holdReads, readsBefore + 1);
    test::waitUntil([&] { return test::findVisibleItem(harness.root(), "ticketHoldNoteBand") == nullptr; });
    EXPECT_FALSE(test::findVisibleItem(harness.root(), "ticketHoldNoteBand"));

    // A panel given no way to ask the primary cannot tell either.
    HoldPanel unwired(false);
    unwired.transport->tickets[8] = holdTicketJson(8, "completed", "credit_card");
    ASSERT_TRUE(unwired.show(8));
    ASSERT_TRUE(unwired.settled());
    // An unset port ends as a failed read, not as no hold, so the actions stay hidden here as
    // well.
    EXPECT_TRUE(unwired.vm->blockValue().failed);
    EXPECT_FALSE(unwired.actionKeys().contains("refund"));
}

// Holds concern card payments, so cash and gift card sales must keep their actions without a
// request. The list does name both tickets, which means a panel that asked would lose its refund
// action and fail visibly.
TEST(TicketCardReversalHold, ATicketPaidOtherwiseNeverAsksThePrimary) {
    HoldPanel p;
    p.transport->tickets[8] = holdTicketJson(8, "completed", "cash");
    p.transport->tickets[9] = holdTicketJson(9, "completed", "gift_card");
    // Even a hold the primary keeps for the ticket is not looked for.
    p.transport->holds = nlohmann::json::array({holdJson(8, false), holdJson(9, false)});

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketDetailPanel.qml", {{"vm", QVariant::fromValue(p.vm.get())}}));
    for (std::int64_t id : {8, 9}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(p.show(id));
        ASSERT_TRUE(p.settled());
        ASSERT_TRUE(test::drainEvents());
        EXPECT_TRUE(p.actionKeys().contains("refund"));
        EXPECT_TRUE(p.actionKeys().contains("exchange"));
        EXPECT_FALSE(test::findVisibleItem(harness.root(), "ticketHoldNoteBand"));
    }
    p.vm->reload();
    // A count of zero proves something only once nothing is in flight, as a late read could
    // otherwise arrive after the check. The final count covers both tickets and the reload.
    ASSERT_TRUE(test::settle([&] { return p.counted->inFlight() == 0; }));
    EXPECT_EQ(p.transport->holdReads, 0);
}
