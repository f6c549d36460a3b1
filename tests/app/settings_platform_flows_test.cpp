// The settings pages' ways out to the rest of the program, over the running program on the
// demonstration store as its owner: the booking link and its QR code reach the share sheet the host
// registered, and a payment method added on its page is offered by a ticket's checkout and paid with.

#include "core/utils/detach.h"
#include "demo_program_fixture.h"
#include "fakes/recording_share_sheet.h"
#include "features/settings/presentation/settings_module.h"
#include "features/ticket/presentation/ticket_module.h"
#include "shared/l10n/app_localizations.h"
#include "shared/platform/platform_registry.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

// Takes the first column of the first row. No row gives an empty string, so a missing setting and
// an empty one look alike to the caller; a column that is not held as text makes std::get throw
// instead.
std::string textOf(db::AppDatabase& store, const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
    const auto rows = store.select(sql, binds);
    return rows.empty() ? std::string() : std::get<std::string>(rows[0].at(0));
}

TEST(SettingsPlatformFlows, TheBookingLinkAndItsQrCodeGoToTheHostsShareSheet) {
    setActiveLanguage(AppLanguage::English);
    BootEnvironment env;
    PlatformRegistry platform;
    auto sheet = std::make_shared<RecordingShareSheet>();
    platform.provide<ShareSheet>(QStringLiteral("share_sheet"), sheet);
    // Put on the bridge before the program is built and started, so that start-up already finds
    // the sheet. The registry is declared ahead of the program and so outlives it, as the bridge
    // gets a raw pointer.
    env.bridge.setPlatform(&platform);
    DemoProgram program(env);
    // The store's booking pages live at an address of the test's (the program has none built in).
    ASSERT_TRUE(program.start([](db::AppDatabase& store) {
        // Stored with its trailing slash, because the link expected below is this address followed
        // directly by the slug.
        db::AppSettingsStore(store).set(db::TextSetting{"booking_page_base_url"}, "https://book.example.com/");
    }));
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));
    std::string slug;
    {
        const std::unique_ptr<db::AppDatabase> store = program.openStore();
        slug = textOf(*store, "SELECT value FROM app_settings WHERE key = 'booking_slug'");
    }

    // Compares pointers: a different sheet would fail, and one that never reached the context
    // gives the null fallback and fails too.
    EXPECT_EQ(program.shell.root()->context().readOr(boot::providers::shareSheet, std::shared_ptr<ShareSheet>()), sheet);
    program.shell.router()->go(QStringLiteral("/settings/appointment/general"));
    ASSERT_TRUE(program.at("/settings/appointment/general"));
    ASSERT_TRUE(program.item(QStringLiteral("bookingLinkShare")));
    QQuickItem* page = program.harness.findItem(QStringLiteral("appointmentGeneralSettingsScreen"));
    ASSERT_TRUE(page);
    // The view model is driven by property and method names alone. A wrong name is no compile
    // error: invokeMethod returns false, which is not looked at here, and the wait after it runs
    // out.
    QObject* vm = page->property("vm").value<QObject*>();
    ASSERT_TRUE(vm);
    ASSERT_TRUE(waitUntil([&] { return vm->property("linkState").toString() == "ready"; }))
        << vm->property("linkState").toString().toStdString() << " " << slug;
    QMetaObject::invokeMethod(vm, "shareLink");
    ASSERT_TRUE(waitUntil([&] { return sheet->handed.size() == 1; }));
    // With an empty slug the next comparison would accept a link that has no slug at all, so that
    // is ruled out first.
    ASSERT_FALSE(slug.empty());
    EXPECT_EQ(sheet->handed[0].text, QString::fromStdString("https://book.example.com/" + slug));
    QMetaObject::invokeMethod(vm, "shareQr");
    ASSERT_TRUE(waitUntil([&] { return sheet->handed.size() == 2; }));
    ASSERT_EQ(sheet->handed[1].files.size(), 1u);
    EXPECT_EQ(sheet->handed[1].files[0].name, "booking-qr-code.png");
    // Decoding with the format fixed to PNG gives a null image for other bytes, so the content is
    // tested and not just the file's name.
    EXPECT_FALSE(QImage::fromData(sheet->handed[1].files[0].bytes, "PNG").isNull());
}

TEST(SettingsPlatformFlows, APaymentMethodAddedOnItsPageIsTakenAtATicketsCheckout) {
    setActiveLanguage(AppLanguage::English);
    BootEnvironment env;
    DemoProgram program(env);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));

    // Added on the payment methods page as staff add one.
    program.shell.router()->go(QStringLiteral("/settings/payment-methods"));
    ASSERT_TRUE(program.at("/settings/payment-methods"));
    ASSERT_TRUE(program.item(QStringLiteral("paymentType_Zelle")));
    program.harness.click(program.item(QStringLiteral("paymentTypesAdd")));
    ASSERT_TRUE(program.item(QStringLiteral("settingsNameField")));
    // The keys go to the window, not to a field, so the dialog must have put the focus in its name
    // field by itself.
    for (const char key : std::string("Bank transfer"))
        QTest::keyClick(&program.harness.view(), key);
    program.harness.click(program.item(QStringLiteral("settingsNameSave")));
    ASSERT_TRUE(program.item(QStringLiteral("paymentType_Bank transfer"))) << program.screenText().toStdString();

    // A ticket in service today, opened as a turn sheet's cell opens it.
    std::int64_t ticketId = 0;
    {
        const std::unique_ptr<db::AppDatabase> store = program.openStore();
        const auto rows = store->select("SELECT id FROM tickets WHERE status = 'in_service' ORDER BY id LIMIT 1");
        ASSERT_EQ(rows.size(), 1u) << "the demonstration day has a ticket in service";
        ticketId = std::get<std::int64_t>(rows[0].at(0));
    }
    program.shell.router()->go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(program.at("/dashboard"));
    const boot::AppContext& context = program.shell.root()->context();
    const auto open = context.read(boot::providers::ticketDetailDialog);
    // The lambda captures nothing and takes what it needs as parameters: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement. Detached, the task can run on while the test clicks through the dialog it opened.
    utils::detach(
        [](decltype(open) open, const boot::AppContext* context, std::int64_t id) -> QCoro::Task<> {
            co_await open(context, id);
        }(open, &context, ticketId),
        {});
    QQuickItem* panel = program.item(QStringLiteral("ticketDetailPanel"));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitUntil([&] { return visibleText(panel).contains("Go To Payments"); }, 10000)) << visibleText(panel).toStdString();
    QQuickItem* pay = findVisibleItem(panel, QStringLiteral("ticketAction_checkout"));
    ASSERT_TRUE(pay) << visibleText(panel).toStdString();
    program.harness.click(pay);

    // Offered beside the built-in methods; the method switched off is not.
    const auto shown = [&](const char* name) {
        // Stays null when the wait runs out, since the wait's own result is dropped; the caller's
        // assertion reports it.
        QQuickItem* found = nullptr;
        waitUntil([&] { return (found = findVisibleItem(program.harness.view().contentItem(), QString::fromUtf8(name))) != nullptr; });
        return found;
    };
    QQuickItem* method = shown("checkoutPayCustom_Bank transfer");
    ASSERT_TRUE(method) << program.screenText().toStdString();
    EXPECT_TRUE(findVisibleItem(program.harness.view().contentItem(), QStringLiteral("checkoutPayCustom_Zelle")));
    // Asked after the added method has been waited for, so the list is already drawn and a missing
    // entry is not just a late one.
    EXPECT_FALSE(findVisibleItem(program.harness.view().contentItem(), QStringLiteral("checkoutPayCustom_Check")));
    // Once the bill is priced the methods can be tapped.
    ASSERT_TRUE(waitUntil([&] { return !method->property("blocked").toBool(); }, 10000));
    program.harness.shotEveryLook(QStringLiteral("checkout-added-payment-method"));
    program.harness.click(method);
    QQuickItem* confirm = shown("checkoutPromptConfirm");
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(visibleText(program.harness.view().contentItem()).contains("by Bank transfer?"));
    program.harness.click(confirm);
    QQuickItem* done = shown("checkoutCompleteDone");
    ASSERT_TRUE(done) << program.screenText().toStdString();
    program.harness.click(done);

    // The stored payment names the method, and the ticket is paid.
    ASSERT_TRUE(waitUntil([&] {
        // The store is opened anew on each try, so the status is read as stored at that moment.
        const std::unique_ptr<db::AppDatabase> store = program.openStore();
        return textOf(*store, "SELECT status FROM tickets WHERE id = ?", {ticketId}) == "completed";
    }, 10000));
    const std::unique_ptr<db::AppDatabase> store = program.openStore();
    // group_concat joins the methods of all the ticket's payments with commas, so a second payment
    // would lengthen the text and fail the comparison.
    EXPECT_EQ(textOf(*store, "SELECT group_concat(method) FROM payments WHERE ticket_id = ?", {ticketId}),
              "custom:Bank transfer");
}

} // namespace
} // namespace glimmerpad::test
