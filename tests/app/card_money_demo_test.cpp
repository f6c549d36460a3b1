// Card money on the running program over the demonstration store: a card sale of today voided from
// the card transactions screen on the card vendor's cloud (a fake on 127.0.0.1), the close-out's
// "Go resolve" for card activity no bill records, and the tip adjustment the primary refused, which
// this device keeps and reports to the owner queue.

#include "core/storage/secure_credential_store.h"
#include "core/sync/sync_buffer_service.h"
#include "core/terminal/cloud_payment_client.h"
#include "core/terminal/terminal_config.h"
#include "demo_program_fixture.h"
#include "device_keys.h"
#include "fakes/fake_codepay_cloud.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace glimmerpad;

namespace {

std::int64_t storeInteger(db::AppDatabase& store, const std::string& sql, const std::vector<db::SqlValue>& args = {}) {
    const auto rows = store.select(sql, args);
    return rows.empty() ? -1 : std::get<std::int64_t>(rows[0].at(0));
}

std::string storeText(db::AppDatabase& store, const std::string& sql, const std::vector<db::SqlValue>& args = {}) {
    const auto rows = store.select(sql, args);
    if (rows.empty() || !std::holds_alternative<std::string>(rows[0].at(0)))
        return {};
    return std::get<std::string>(rows[0].at(0));
}

// Scrolls the list or page that holds the item until it is in view, as staff scroll to it.
void scrollTo(QQuickItem* item) {
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        const QPointF at = item->mapToItem(content, QPointF(0, 0));
        const qreal maxY = std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
        const qreal y = p->property("contentY").toReal();
        if (at.y() < y || at.y() + item->height() > y + p->height())
            p->setProperty("contentY", std::min(maxY, std::max<qreal>(0, at.y() + item->height() - p->height() / 2)));
        test::drainEvents();
        return;
    }
}

// The text of the dialog that holds the item, as it stands on the window's overlay.
QString dialogTextOf(QQuickItem* inDialog) {
    QQuickItem* panel = inDialog;
    while (panel->parentItem() && !panel->parentItem()->inherits("QQuickOverlay"))
        panel = panel->parentItem();
    return test::visibleText(panel);
}

// The item of that name shown anywhere on the window: on a screen or on a dialog over it.
QQuickItem* onWindow(test::DemoProgram& program, const QString& name) {
    return test::findVisibleItem(program.harness.view().contentItem(), name);
}

// Clicks whatever of that name is on screen; false when none shows.
bool tap(test::DemoProgram& program, const QString& name) {
    QQuickItem* item = nullptr;
    test::waitUntil([&] { return (item = onWindow(program, name)) != nullptr; });
    if (!item)
        return false;
    scrollTo(item);
    program.harness.click(item);
    return true;
}

// Staff close the unbooked charges they opened before leaving: each Close on screen closes the one
// on top, until none is left, and the screen draws once more without them.
void closeEveryQueue(test::DemoProgram& program) {
    const std::function<int(QQuickItem*)> closeButtons = [&](QQuickItem* item) {
        int n = item->objectName() == QStringLiteral("unbookedClose") && item->isVisible() ? 1 : 0;
        for (QQuickItem* child : item->childItems())
            n += closeButtons(child);
        return n;
    };
    const auto openQueues = [&] { return closeButtons(program.harness.view().contentItem()); };
    while (const int before = openQueues()) {
        ASSERT_TRUE(tap(program, QStringLiteral("unbookedClose")));
        ASSERT_TRUE(test::waitUntil([&] { return openQueues() < before; })) << "Close closes the unbooked charges";
    }
    EXPECT_TRUE(program.harness.waitForFrame());
}

} // namespace

TEST(CardMoneyDemo, ATodaysCardSaleVoidedOnTheCloudLeavesItsTicketReadyAndFreesTheHold) {
    setActiveLanguage(AppLanguage::English);
    test::TestRsaKey key;
    test::FakeCodePayCloud cloud(key);
    cloud.queue("/api/payments/cancel",
                test::FakeHttpReply::json(200,
                                          R"({"code":"0","msg":"ok","data":{"resp_code":"00","trans_no":"TNV1",)"
                                          R"("auth_no":"A77","card_no":"4111111111114242","card_brand":"VISA"}})"));

    test::BootEnvironment env;
    // This desk's terminal: a card device on the store network, reversals on the vendor's cloud.
    terminal::TerminalConfig::write(*env.prefs,
                                    {terminal::TerminalTransport::lan, "127.0.0.1", terminal::TerminalBrand::codepay});
    env.prefs->set("codepay_cloud_base_url", cloud.baseUrl().toStdString());
    const std::string signingKey = key.pkcs8Base64();
    env.secureStore = [signingKey](const QString&) {
        auto store = std::make_unique<storage::InMemorySecureStore>();
        test::useCachedLanKey(*store, "shell");
        test::useCachedCertificate(*store, "shell");
        store->write(terminal::kCodePaySigningKeyCredential, signingKey);
        return std::unique_ptr<storage::SecureCredentialStore>(std::move(store));
    };

    test::DemoProgram program(env);
    // The newest card sale of a ticket of services paid today (a gift card sold on it has a void of its
    // own), with the transaction number the terminal gave it.
    std::int64_t saleId = 0;
    std::int64_t ticketId = 0;
    std::string last4;
    ASSERT_TRUE(program.start([&](db::AppDatabase& store) {
        const auto rows = store.select(
            "SELECT ct.id, ct.ticket_id, ct.card_last4 FROM card_transactions ct JOIN tickets t ON t.id = ct.ticket_id "
            "WHERE ct.trans_type = 'sale' AND ct.settled = 0 AND t.status = 'completed' AND ct.ticket_id NOT IN "
            "(SELECT ticket_id FROM unbooked_card_charges WHERE ticket_id IS NOT NULL) AND ct.ticket_id NOT IN "
            "(SELECT ticket_id FROM ticket_gift_cards) ORDER BY ct.id DESC LIMIT 1");
        if (rows.empty())
            return;
        saleId = std::get<std::int64_t>(rows[0].at(0));
        ticketId = std::get<std::int64_t>(rows[0].at(1));
        last4 = std::get<std::string>(rows[0].at(2));
        store.execute("UPDATE card_transactions SET trans_no = ? WHERE id = ?", {std::string("TN-DEMO-1"), saleId});
    }));
    ASSERT_NE(saleId, 0) << "the demonstration day has a ticket paid by card";
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));

    program.shell.router()->go(QStringLiteral("/card-transactions"));
    ASSERT_TRUE(program.at("/card-transactions"));
    ASSERT_TRUE(tap(program, QStringLiteral("cardTxRow-%1").arg(saleId)));
    QQuickItem* button = program.item(QStringLiteral("cardReversalButton"));
    ASSERT_TRUE(button) << program.screenText().toStdString();
    EXPECT_EQ(program.item(QStringLiteral("cardReversalButtonLabel"))->property("text").toString(), "Void");
    // The store has no registered cloud account: the dashboard notice above the page moves it down.
    scrollTo(button);
    program.harness.click(button);
    QQuickItem* summary = program.item(QStringLiteral("transactionConfirmSummary"));
    ASSERT_TRUE(summary) << program.screenText().toStdString();
    EXPECT_TRUE(test::visibleText(summary).contains(QString::fromStdString(last4)))
        << test::visibleText(summary).toStdString();
    QQuickItem* confirmVoid = program.item(QStringLiteral("transactionConfirmConfirm"));
    ASSERT_TRUE(confirmVoid);
    EXPECT_EQ(test::visibleText(confirmVoid), "Void Transaction");
    program.harness.click(confirmVoid);

    ASSERT_TRUE(program.item(QStringLiteral("cardReversalSummary"))) << program.screenText().toStdString();
    EXPECT_TRUE(program.screenText().contains("Voided Transaction")) << program.screenText().toStdString();

    // The terminal voided the sale once, by its transaction number.
    ASSERT_EQ(cloud.requests().size(), 1u);
    EXPECT_EQ(cloud.requests()[0].url().path(), QStringLiteral("/api/payments/cancel"));
    EXPECT_TRUE(cloud.signaturesValid().at(0));
    EXPECT_EQ(cloud.body(0).value("trans_no", ""), "TN-DEMO-1");

    const std::unique_ptr<db::AppDatabase> store = program.openStore();
    EXPECT_TRUE(test::waitUntil([&] {
        return storeText(*store, "SELECT status FROM tickets WHERE id = ?", {ticketId}) == "ready";
    })) << storeText(*store, "SELECT status FROM tickets WHERE id = ?", {ticketId});
    EXPECT_EQ(storeInteger(*store, "SELECT COUNT(*) FROM app_settings WHERE key = ?",
                           {"card_reversal_hold:" + std::to_string(ticketId)}),
              0)
        << "the ticket's card reversal hold is free";
}

TEST(CardMoneyDemo, GoResolveFromTheCloseOutOpensTheUnbookedChargesWithTheOpenTipAdjustment) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::DemoProgram program(env);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));

    std::string tipCard;
    std::int64_t sessionId = 0;
    {
        const std::unique_ptr<db::AppDatabase> store = program.openStore();
        tipCard = storeText(*store,
                            "SELECT card_last4 FROM unbooked_card_charges WHERE kind = 'tip_adjust' AND state = 'open' "
                            "ORDER BY id LIMIT 1");
        sessionId = storeInteger(*store, "SELECT id FROM business_sessions WHERE status = 'open'");
    }
    ASSERT_FALSE(tipCard.empty()) << "the owner queue holds an open tip adjustment";
    ASSERT_GT(sessionId, 0);

    program.shell.router()->go(QStringLiteral("/session"),
                               QVariantMap{{QStringLiteral("mode"), QStringLiteral("view")},
                                           {QStringLiteral("sessionId"), qint64(sessionId)}});
    ASSERT_TRUE(tap(program, QStringLiteral("closeoutEnterClose"))) << program.screenText().toStdString();
    // The demonstration store counts its drawer at close: one $100 note.
    QQuickItem* hundreds = program.item(QStringLiteral("denominationCount0"));
    ASSERT_TRUE(hundreds);
    scrollTo(hundreds);
    program.harness.click(hundreds);
    QTest::keyClick(&program.harness.view(), '1');
    QQuickItem* confirm = program.item(QStringLiteral("confirmClose"));
    ASSERT_TRUE(confirm);
    scrollTo(confirm);
    if (!confirm->isEnabled()) {
        // The counted drawer is off the expected cash: a close then says why.
        QQuickItem* notes = program.item(QStringLiteral("closeNotes"));
        ASSERT_TRUE(notes);
        notes->setProperty("text", QStringLiteral("Counted at the end of the day"));
        ASSERT_TRUE(test::waitUntil([&] { return confirm->isEnabled(); }));
    }
    program.harness.click(confirm);
    // The close-out's questions come one after another in the same dialog.
    const auto question = [&](const char* title) {
        return test::waitUntil([&] {
            QQuickItem* answer = onWindow(program, QStringLiteral("closeoutQuestionPrimary"));
            return answer && dialogTextOf(answer).contains(QString::fromLatin1(title));
        });
    };
    // Today's tickets still open, today's card sales not settled: close anyway, both times.
    ASSERT_TRUE(question("open tickets")) << test::visibleText(program.harness.view().contentItem()).toStdString();
    ASSERT_TRUE(tap(program, QStringLiteral("closeoutQuestionPrimary")));
    ASSERT_TRUE(question("Unsettled card transactions"));
    ASSERT_TRUE(tap(program, QStringLiteral("closeoutQuestionSecondary")));
    ASSERT_TRUE(question("Card terminal activity not recorded"));
    const QString warning = dialogTextOf(onWindow(program, QStringLiteral("closeoutQuestionPrimary")));
    EXPECT_TRUE(warning.contains("other card operations (tip adjusts, voids or refunds) are not on the books."))
        << warning.toStdString();
    ASSERT_TRUE(tap(program, QStringLiteral("closeoutQuestionSecondary"))); // Go resolve

    ASSERT_TRUE(test::waitUntil([&] {
        return program.shell.router()->location().startsWith(QStringLiteral("/card-transactions?section=notBooked"));
    })) << program.shell.router()->location().toStdString();
    QQuickItem* queue = program.item(QStringLiteral("unbookedClose"));
    ASSERT_TRUE(queue);
    EXPECT_TRUE(test::waitUntil([&] {
        const QString shown = dialogTextOf(queue);
        return shown.contains("Adjust Tip") && shown.contains(QString::fromStdString(tipCard));
    })) << dialogTextOf(queue).toStdString();
    program.harness.shotEveryLook(QStringLiteral("closeout-go-resolve-unbooked-queue"));
    {
        const std::unique_ptr<db::AppDatabase> store = program.openStore();
        EXPECT_EQ(storeText(*store, "SELECT status FROM business_sessions WHERE id = ?", {sessionId}), "open")
            << "nothing closed";
    }
    closeEveryQueue(program);
}

// The program reports at start what an earlier run left unreported: the refused write leaves this
// device's unrecorded operations for the owner queue, where it stands beside the open one.
TEST(CardMoneyDemo, TheRefusedTipAdjustmentKeptOnThisDeviceIsReportedToTheOwnerQueueAtStart) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::DemoProgram program(env);
    std::int64_t writeId = 0;
    ASSERT_TRUE(program.start([&](db::AppDatabase& store) {
        writeId = storeInteger(store, "SELECT id FROM sync_buffer WHERE state = 'card_refused' ORDER BY id LIMIT 1");
    }));
    ASSERT_GT(writeId, 0) << "this device keeps a refused tip adjustment";
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));

    const std::unique_ptr<db::AppDatabase> store = program.openStore();
    ASSERT_TRUE(test::waitUntil([&] {
        return storeText(*store, "SELECT state FROM sync_buffer WHERE id = ?", {writeId}) == sync::kCardReported;
    })) << storeText(*store, "SELECT state FROM sync_buffer WHERE id = ?", {writeId});
    const std::int64_t open = storeInteger(*store, "SELECT COUNT(*) FROM unbooked_card_charges WHERE state = 'open'");
    EXPECT_EQ(
        storeInteger(*store, "SELECT COUNT(*) FROM unbooked_card_charges WHERE kind = 'tip_adjust' AND state = 'open'"),
        2)
        << "the seeded open tip adjustment and the reported one";

    program.shell.router()->go(QStringLiteral("/card-transactions"));
    ASSERT_TRUE(program.at("/card-transactions"));
    QQuickItem* banner = program.item(QStringLiteral("unbookedChargesBanner"));
    ASSERT_TRUE(banner) << program.screenText().toStdString();
    EXPECT_TRUE(test::waitUntil([&] {
        return test::visibleText(banner).contains(
            QStringLiteral("%1 card charges went through but are on no bill.").arg(open));
    })) << test::visibleText(banner).toStdString();
    EXPECT_FALSE(program.harness.findItem(QStringLiteral("unrecordedCardOpsBanner")) &&
                 program.harness.findItem(QStringLiteral("unrecordedCardOpsBanner"))->isVisible())
        << "nothing is left unrecorded on this device";
    ASSERT_TRUE(tap(program, QStringLiteral("unbookedReview")));
    QQuickItem* queue = program.item(QStringLiteral("unbookedClose"));
    ASSERT_TRUE(queue);
    EXPECT_TRUE(test::waitUntil([&] { return dialogTextOf(queue).count(QStringLiteral("Adjust Tip")) == 2; }))
        << dialogTextOf(queue).toStdString();
    program.harness.shotEveryLook(QStringLiteral("unbooked-queue-reported-tip"));
    closeEveryQueue(program);
}
