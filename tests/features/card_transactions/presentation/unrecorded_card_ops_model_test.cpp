// The unrecorded card operations as the banner counts them: what the primary booked or the owner
// queue closed meanwhile leaves the device's list, the rest is counted, and a send hands the
// parked sale to the reporter; each drop, send and clear leaves its breadcrumb.

#include "core/device/device_preferences.h"
#include "core/observability/obs_test_logger.h"
#include "features/card_transactions/presentation/card_reversal_terminal.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/card_transactions/presentation/unbooked_queue_wiring.h"
#include "features/card_transactions/presentation/unrecorded_card_ops_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;

namespace {

// Checks how the model joins two sources, sales parked on the device and refunds the primary
// refused, into one list of operations. Building the list asks the ports about the parked sales
// and drops those that are settled elsewhere; sendNow and clearNow then act on a position in that
// list, so the tests check the list before they use an index. The first test records what the
// model hands to its ports and ends on the QML banner, while the second takes the ports from the
// app's wiring and replaces just the two for refused writes. Parked sales come from this helper,
// all $25.00 on ticket 5, and a set reportedAt marks one as already sent.
terminal::PendingSale sale(std::string mon, bool reported = false) {
    terminal::PendingSale s;
    s.mon = std::move(mon);
    s.ticketId = 5;
    s.amountCents = 2500;
    s.storeId = "store-1";
    if (reported)
        s.reportedAt = QDateTime::currentDateTime();
    return s;
}

} // namespace

TEST(UnrecordedCardOpsModel, WhatThePrimaryBookedOrTheQueueClosedLeavesAndTheRestIsCounted) {
    // The expectations compare English text, so the language is fixed before the model builds any.
    setActiveLanguage(AppLanguage::English);
    device::InMemoryDevicePreferences prefs;
    auto parked = std::make_shared<terminal::PendingSaleStore>(prefs);
    // One sale for each fate: booked on the primary, refunded in the owner queue, still open, and
    // already sent.
    for (const char* mon : {"M-BOOKED", "M-REFUNDED", "M-OPEN", "M-SENT"})
        parked->park(sale(mon, std::string(mon) == "M-SENT"));
    std::vector<std::int64_t> resolved;
    std::vector<std::vector<terminal::PendingSale>> sent;
    UnrecordedCardOpsPorts p;
    p.parked = parked;
    // The heading expected below is drawn from this write: ticket 5 appears only in the path, and
    // the amount of 12.5 is in dollars, so it shows as $12.50 and is logged as 1250 cents.
    sync::RefusedCardWrite write;
    write.id = 11;
    write.path = "/api/tickets/5/refunds";
    write.body = {{"cardReversal", {{"merchantOrderNo", "R-1"}, {"amount", 12.5}}}};
    write.status = 409;
    write.error = "card_reversal_not_one_sale";
    p.refusedWrites = [write] { return test::ready(std::vector<sync::RefusedCardWrite>{write}); };
    p.resolveRefused = [&resolved](std::int64_t id, std::optional<std::int64_t>) {
        resolved.push_back(id);
        return test::ready();
    };
    p.saleRecorded = [](terminal::PendingSale s) { return test::ready(s.mon == "M-BOOKED"); };
    // Only the refunded sale has a state here; nullopt for the others means that the owner queue
    // gives no ground to drop them.
    p.saleState = [](std::string mon) {
        return test::ready(mon == "M-REFUNDED" ? std::optional(UnbookedChargeState::refunded)
                                               : std::optional<UnbookedChargeState>());
    };
    // Marks each sale as reported, as a send must, or the model would go on counting M-OPEN after
    // sendNow.
    p.sendParked = [&sent, parked](std::vector<terminal::PendingSale> sales) {
        sent.push_back(sales);
        for (const auto& s : sales)
            parked->markParkedReported(s.mon, QDateTime::currentDateTime());
        sync::UnbookedReportResult r;
        r.sent = int(sales.size());
        return test::ready(r);
    };
    test::ObsTestLogger obs;
    // Set before the model is made, because building its list already writes the breadcrumb of the
    // dropped sale.
    p.logger = obs.logger;
    p.manager = [] { return test::ready(std::optional<std::int64_t>(7)); };
    std::vector<QString> successes;
    p.successToast = [&successes](QString m) { successes.push_back(m); };
    UnrecordedCardOpsModel model(p);
    // The model starts loading by itself, and ops stays empty until the ports have answered.
    ASSERT_TRUE(test::waitUntil([&] { return model.ops().has_value(); }));

    // Four parked sales less the two dropped, plus the refused refund, make 3.
    ASSERT_EQ(model.ops()->size(), 3u) << "the booked and the refunded sale left the device";
    EXPECT_EQ(parked->parked().size(), 2u);
    // Counts M-OPEN and the refund. M-SENT stays in the list but is left out, as the owner queue
    // already has it.
    EXPECT_EQ(model.bannerText(), "2 card payments went through on the terminal but are not recorded.");
    // Parked sales come first and refused writes after them: 0 is M-OPEN, 1 is M-SENT and 2 is the
    // refund, the positions used by the calls below.
    const QVariantList rows = model.rows();
    EXPECT_EQ(rows[0].toMap().value("heading").toString(), "SALE · Ticket #5 · $25.00 · ref M-OPEN");
    EXPECT_TRUE(rows[0].toMap().value("sendable").toBool());
    EXPECT_FALSE(rows[1].toMap().value("sendable").toBool()) << "already in the owner queue";
    EXPECT_EQ(rows[2].toMap().value("heading").toString(), "REFUND · Ticket #5 · $12.50 · ref R-1");
    EXPECT_EQ(rows[2].toMap().value("status").toString(),
              "The main device refused to record it (card_reversal_not_one_sale).");

    test::waitFor(model.sendNow(0));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 1u);
    EXPECT_EQ(successes, std::vector<QString>{"Sent to the owner's queue on the main device."});
    // M-OPEN is now reported, so only the refund counts. The list itself keeps all 3 entries.
    EXPECT_EQ(model.bannerText(), "1 card payment went through on the terminal but is not recorded.");
    // Sending a sale must leave the refused writes alone.
    EXPECT_TRUE(resolved.empty());

    // The refunded sale was dropped while building, then the send went through.
    auto crumbs = obs.crumbs("terminal");
    // One crumb for the drop and one for the send. M-BOOKED left the list too, but without a crumb
    // of its own.
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[0]["text"], "Earlier card sale M-REFUNDED of ticket 5 was refunded in the owner queue: dropped at "
                                 "card_ops_list, not reused");
    // ordered_json compares the order of the keys as well, so a field that moves fails this check
    // just like a changed value.
    EXPECT_EQ(crumbs[0]["data"], (nlohmann::ordered_json{{"op", "earlier_sale_closed_by_owner"},
                                                         {"amountCents", 2500},
                                                         {"merchantOrderNo", "M-REFUNDED"}}));
    EXPECT_EQ(crumbs[1]["text"], "Unrecorded card sale M-OPEN sent to the owner queue: done");
    EXPECT_EQ(crumbs[1]["data"], (nlohmann::ordered_json{{"op", "unrecorded_card_sent_to_queue"},
                                                         {"amountCents", 2500},
                                                         {"merchantOrderNo", "M-OPEN"},
                                                         {"outcome", "done"}}));

    // A manager clears the refused refund: its row is resolved under the manager's id.
    ASSERT_EQ(model.ops()->size(), 3u);
    // The operation carries the id of the write it came from, and clearNow passes that id to
    // resolveRefused.
    ASSERT_EQ(model.ops()->at(2).refusedRowIds, std::vector<std::int64_t>{11});
    test::waitFor(model.clearNow(2));
    EXPECT_EQ(resolved, std::vector<std::int64_t>{11});
    crumbs = obs.crumbs("terminal");
    ASSERT_EQ(crumbs.size(), 3u);
    EXPECT_EQ(crumbs[2]["text"], "Unrecorded card refund R-1 cleared by manager 7");
    EXPECT_EQ(crumbs[2]["data"], (nlohmann::ordered_json{{"op", "unrecorded_card_cleared"},
                                                         {"amountCents", 1250},
                                                         {"merchantOrderNo", "R-1"}}));

    // The banner and its dialog as staff see them.
    test::QmlHarness harness;
    // The refund is still on the banner although it was just cleared, because the refusedWrites
    // port gives the same write at every call. That leaves the screen an entry to show.
    ASSERT_TRUE(harness.load("features/card_transactions/presentation/UnrecordedCardOpsBanner.qml",
                             {{"ops", QVariant::fromValue(static_cast<QObject*>(&model))}}));
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_TRUE(test::visibleText(harness.view().contentItem())
                    .contains("1 card payment went through on the terminal but is not recorded."));
    harness.shotEveryScript(QStringLiteral("unrecorded_card_ops_banner"));
    harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("unrecordedCardReview")));
    // The click opens the dialog in the same view; its clear button is named after the refund's
    // reference.
    ASSERT_TRUE(test::waitUntil(
        [&] { return test::findVisibleItem(harness.view().contentItem(), QStringLiteral("unrecordedCardClear-R-1")); }));
    harness.shotEveryScript(QStringLiteral("unrecorded_card_ops_dialog"));
    // Lets go of the QML that is bound to the model while the model still exists.
    ASSERT_TRUE(harness.loadBlank());
}

// The screen's clear is approved by the manager the card terminal names for settling by hand; a
// refused PIN clears nothing.
TEST(UnrecordedCardOpsModel, AClearIsApprovedByTheTerminalsPayoutManager) {
    setActiveLanguage(AppLanguage::English);
    // Runs twice: with manager 42 approving, and with nobody, as after a refused PIN.
    for (const std::optional<std::int64_t> manager : {std::optional<std::int64_t>(42), std::optional<std::int64_t>()}) {
        boot::AppContext context;
        context.override(boot::providers::cardTransactionRepository, std::shared_ptr<CardTransactionRepository>());
        CardReversalTerminal terminal;
        // The answer under test. The ports' own manager function is left as the wiring made it, so
        // the result shows whether that function leads here.
        terminal.payoutManager = [manager] { return test::ready(manager); };
        context.override(boot::providers::cardReversalTerminal, terminal);
        UnrecordedCardOpsPorts p = unrecordedCardOpsPorts(context, std::make_shared<ScreenServices>());
        sync::RefusedCardWrite write;
        write.id = 11;
        write.path = "/api/tickets/5/refunds";
        write.body = {{"cardReversal", {{"merchantOrderNo", "R-1"}, {"amount", 12.5}}}};
        write.status = 409;
        write.error = "card_reversal_not_one_sale";
        // Replaced after the wiring has filled the ports and before the model takes them, so the
        // list needs no primary.
        p.refusedWrites = [write] { return test::ready(std::vector<sync::RefusedCardWrite>{write}); };
        std::vector<std::optional<std::int64_t>> resolvedBy;
        // Records who approved rather than which row was cleared, since the approver is what
        // differs between the two runs.
        p.resolveRefused = [&resolvedBy](std::int64_t, std::optional<std::int64_t> by) {
            resolvedBy.push_back(by);
            return test::ready();
        };
        UnrecordedCardOpsModel model(p);
        ASSERT_TRUE(test::waitUntil([&] { return model.ops().has_value(); }));
        ASSERT_EQ(model.ops()->size(), 1u);
        test::waitFor(model.clearNow(0));
        if (manager)
            EXPECT_EQ(resolvedBy, std::vector<std::optional<std::int64_t>>{manager});
        else
            EXPECT_TRUE(resolvedBy.empty()) << "no manager, nothing cleared";
    }
}
