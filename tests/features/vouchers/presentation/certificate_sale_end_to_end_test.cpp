// A gift certificate's life at the desk over the primary's pipeline in process: the add certificate
// dialog puts it in the cart, the cart's checkout is paid in cash on the checkout screen and the
// primary issues the certificate with the sale; then its sale is voided from the certificate's side
// through the ticket's own void dialog, and the primary lists the certificate as void.

#include "core/database/ops/first_run_defaults.h"
#include "core/network/client/api_client.h"
#include "features/cart/data/front_desk_repository.h"
#include "features/checkout/presentation/checkout_desk_rig.h"
#include "features/ticket/data/ticket_repository.h"
#include "features/ticket/presentation/ticket_hosted_void.h"
#include "features/vouchers/data/voucher_repository.h"
#include "features/vouchers/presentation/add_certificate_dialog_view_model.h"
#include "features/vouchers/presentation/certificate_void_actions.h"
#include "features/vouchers/presentation/voucher_certificate_port.h"
#include "core/utils/detach.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"
#include "support/qml_harness.h"

#include <QQuickItem>

namespace glimmerpad::test {
namespace {

using namespace checkout;

// The stages depend on each other in order: the cart line made by the dialog feeds the checkout,
// the sale yields the ticket id, and that id drives the void. A stage that fails its ASSERT
// therefore ends the test.
TEST(CertificateSaleEndToEnd, SoldFromTheDialogIssuedAtCheckoutAndVoidedThroughTheTicketsVoid) {
    setActiveLanguage(AppLanguage::English);
    CheckoutDeskRig rig([&](CheckoutDialogServices& s) {
        s.storeReads = std::make_shared<CheckoutStoreReads>(rig.client);
        s.staffId = [&]() -> std::optional<std::int64_t> { return rig.store.anna; };
    });
    CartStore& store = rig.store;
    // The store's own void reasons, as a store has them after its first-run defaults.
    db::seedVoidReasonTypesIfEmpty(*store.db);
    // The price column holds 35 in whole currency units, and the checkout below expects at least
    // 3500 cents due for it. One session and is_certificate set to 1 make the package a sellable
    // certificate definition.
    store.db->execute("INSERT INTO service_packages (name, type, price, service_id, total_sessions, is_certificate) "
                      "VALUES ('Cut Gift', 'sessions', 35, ?, 1, 1)",
                      {store.cutId});
    // The certificate's reads and the void are a manager's: a client whose token may do both.
    network::Headers headers;
    headers.set("Authorization", "Bearer " + store.lanToken);
    // The same headers are read again by the certificate lookup below, so this one token serves
    // both the client and the direct calls. Its 43200 seconds are twelve hours, far longer than
    // the test runs.
    headers.set("X-Action-Token", store.fx.tokens
                                      .mint({network::Permission::editOrderItems, network::Permission::voidTicket,
                                             network::Permission::manageGiftCards},
                                            true,
                                            9, std::chrono::seconds(43200))
                                      .token);
    // Held by shared pointer, because the repository and the void ports below capture it by value
    // and each keeps the client alive for itself.
    auto manager = std::make_shared<network::ApiClient>(store.inProcess, headers);
    auto vouchers = std::make_shared<vouchers::VoucherRepository>([manager] { return manager; });
    vouchers::VoucherCertificatePort certificates(vouchers);
    // The cart's certificate port is given the address of a local, so this object has to stay in
    // scope while the cart may use it, and it has to be set before a certificate is added.
    store.certificates.to = &certificates;

    QmlHarness harness{QSize(1280, 800)};
    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs{[&] { return harness.root(); }};
    rig.launcher->setDialogs(&dialogs);
    // Pending events are processed first, so that items just created or hidden are up to date. The
    // search starts at the window's content item, which holds the dialogs as well as the blank
    // root. It gives null when nothing visible matches, which the waits below test for.
    const auto item = [&](const QString& name) {
        QCoreApplication::processEvents();
        return findVisibleItem(harness.view().contentItem(), name);
    };

    // The dialog, as the front desk's chip opens it: the one definition, a serial typed in lower
    // case, Anna as the seller.
    vouchers::AddCertificateDialogViewModel::Deps deps;
    auto desk = std::make_shared<checkin::FrontDeskRepository>([c = store.client] { return c; });
    deps.definitions = [desk] { return desk->sellableCertificateDefinitions(); };
    const staff::StaffDto anna = store.staffNamed(store.anna, "Anna");
    // The outer optional says whether the picker gave an answer, the inner one whether that answer
    // names a seller. Both are filled here, so the answer is Anna.
    deps.pickSeller = [anna](std::optional<std::int64_t>) {
        return ready(std::optional<std::optional<staff::StaffDto>>(std::optional<staff::StaffDto>(anna)));
    };
    deps.primaryUnreachable = [] { return false; };
    deps.cart = &store.cart;
    deps.repository = vouchers;
    vouchers::AddCertificateDialogViewModel add(deps);
    auto added = std::make_shared<bool>(false);
    // Showing the dialog suspends until it closes, so it runs detached while the test works the
    // form. The coroutine takes what it needs as parameters, which are copied into its frame;
    // captures would go away with the temporary lambda.
    utils::detach(
        [](KitDialogs* dialogs, vouchers::AddCertificateDialogViewModel* vm, std::shared_ptr<bool> added) -> QCoro::Task<> {
            QVariantMap properties;
            properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
            co_await dialogs->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/vouchers/presentation/AddCertificateDialog.qml")),
                                     properties);
            *added = true;
        }(&dialogs, &add, added),
        {});
    // The definitions arrive asynchronously, so the confirm button being visible is not enough: a
    // selection must exist too.
    ASSERT_TRUE(waitUntil([&] { return add.hasSelection() && item(QStringLiteral("certificateAddConfirm")); }));
    add.setSerial(QStringLiteral("gc-e2e-1"));
    test::waitFor(add.runPickSeller());
    harness.click(item(QStringLiteral("certificateAddConfirm")));
    ASSERT_TRUE(waitUntil([&] { return *added; })) << add.errorText().toStdString();
    ASSERT_EQ(store.cart.target()->items.size(), 1u);

    // Checkout in cash, on the screen.
    rig.panel->checkout();
    // The launcher has no current dialog until the checkout opens, so that test comes first and
    // guards the calls after it. Waiting for the quote as well means the amount due can be read
    // below.
    ASSERT_TRUE(detail::runEventsUntil(
        [&] { return rig.launcher->current() && rig.launcher->current()->quoteController().quote() &&
                     !rig.launcher->current()->tenderBlocked(); },
        10000));
    CheckoutDialogViewModel& vm = *rig.launcher->current();
    EXPECT_TRUE(visibleText(harness.view().contentItem()).contains("Cut Gift"));
    const Money due = *vm.due();
    EXPECT_EQ(due.cents() >= 3500, true) << "the certificate's price is due";
    harness.click(item(QStringLiteral("checkoutPayCash")));
    ASSERT_TRUE(detail::runEventsUntil([&] { return item(QStringLiteral("checkoutCashPrompt")) != nullptr; }, 10000));
    // Rounds up to the next multiple of 1000 cents, strictly above the amount due: 3500 gives (3 +
    // 1) * 1000 = 4000, and exactly 4000 would give 5000. The cash therefore covers the sale, with
    // change.
    const Money tendered = Money::fromCents((due.cents() / 1000 + 1) * 1000);
    // The numpad takes the amount in cents, digit by digit: 4000 is entered as 4, 0, 0, 0.
    for (const QChar digit : QString::number(tendered.cents()))
        harness.click(item("numpadKey_" + QString(digit)));
    harness.click(item(QStringLiteral("amountNumpadOk")));
    ASSERT_TRUE(detail::runEventsUntil([&] { return item(QStringLiteral("checkoutCompletePrompt")) != nullptr; }, 10000))
        << (rig.toasts.empty() ? std::string() : rig.toasts.back().toStdString());

    // The primary issued the certificate with the sale, sold by Anna.
    const auto certificate = [&] {
        // Typed as gc-e2e-1 but looked up in capitals, which also proves that the serial was
        // normalized on the way. Each call asks the primary afresh, so the same lambda serves
        // before and after the void.
        return store.call("GET", "/api/vouchers/by-code/GC-E2E-1", "", headers.get("X-Action-Token"));
    };
    const auto sold = certificate();
    ASSERT_EQ(sold.status, 200) << sold.body.dump();
    EXPECT_EQ(sold.body.value("status", ""), "unused");
    // A missing ticket id falls back to 0, which the next line rejects before the id is used for
    // the void.
    const std::int64_t ticketId = sold.body.value("ticketId", std::int64_t(0));
    ASSERT_GT(ticketId, 0);
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {ticketId}), "completed");
    EXPECT_EQ(store.integer("SELECT seller_staff_id FROM vouchers WHERE code = 'GC-E2E-1'"), store.anna);
    harness.click(item(QStringLiteral("checkoutCompleteDone")));
    ASSERT_TRUE(detail::runEventsUntil([&] { return !rig.launcher->current(); }, 10000));

    // The sale voided from the certificate: its confirmation, then the ticket's own void dialog.
    ticket::HostedVoidDeps hosted;
    hosted.reversal.services.client = [manager] { return manager; };
    hosted.reversal.services.dialogs = &dialogs;
    hosted.reversal.actor = [&] { return std::optional<std::int64_t>(store.anna); };
    hosted.primaryUnreachable = [] { return false; };
    // Keeps every switch of the checking state in order, so that the sequence can be compared and
    // not just the final value.
    std::vector<bool> checking;
    vouchers::CertificateVoidPorts ports;
    ports.fetchTicket = [manager](std::int64_t id) { return ticket::TicketRepository(manager).fetchTicket(id); };
    ports.confirm = [&dialogs](QVariantMap content) {
        return [](KitDialogs* dialogs, QVariantMap content) -> QCoro::Task<bool> {
            QVariantMap properties;
            properties.insert(QStringLiteral("sale"), content);
            // An answer that is not valid, as when the dialog gives no result, counts as no, so
            // the void goes on only after an explicit yes.
            const QVariant answer = co_await dialogs->showAt(
                QUrl(QStringLiteral("qrc:/Glimmerpad/features/vouchers/presentation/CertificateSaleVoidDialog.qml")),
                properties);
            co_return answer.isValid() && answer.toBool();
        }(&dialogs, std::move(content));
    };
    // The dependencies are captured by value, so the port holds its own copy of them.
    ports.hostedVoid = [hosted](std::int64_t id, std::function<void(bool)> tell) {
        return ticket::runHostedTicketVoid(hosted, id, std::move(tell));
    };
    ports.checking = [&checking](bool on) { checking.push_back(on); };
    ports.mounted = [] { return true; };
    auto voided = std::make_shared<bool>(false);
    utils::detach(
        [](vouchers::CertificateVoidPorts ports, std::int64_t id, std::shared_ptr<bool> voided) -> QCoro::Task<> {
            co_await vouchers::runCertificateSaleVoid(std::move(ports), id);
            *voided = true;
        }(ports, ticketId, voided),
        {});
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("certificateVoidContinue")) != nullptr; }));
    EXPECT_TRUE(visibleText(harness.view().contentItem()).contains("Cut Gift #GC-E2E-1"));
    harness.shot(QStringLiteral("certificate_sale_void_confirm"));
    harness.click(item(QStringLiteral("certificateVoidContinue")));
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("voidReason_0")) != nullptr; }, 10000));
    // By the time the reasons are on screen the check must have been switched on and off exactly
    // once.
    EXPECT_EQ(checking, (std::vector<bool>{true, false})) << "the sale was checked before its void dialog";
    harness.click(item(QStringLiteral("voidReason_0")));
    // The confirm button has to be enabled before it is clicked, so the wait covers its state
    // after the reason is chosen and not only its presence.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* confirm = item(QStringLiteral("voidTicketConfirm"));
        return confirm && confirm->isEnabled();
    }));
    harness.shot(QStringLiteral("certificate_sale_void_ticket_dialog"));
    harness.click(item(QStringLiteral("voidTicketConfirm")));
    ASSERT_TRUE(waitUntil([&] { return *voided; }, 10000));

    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {ticketId}), "voided");
    // The lookup by code no longer finds the certificate, yet its row stays in the table with the
    // status void, as the next line checks.
    EXPECT_EQ(certificate().status, 404) << "a void certificate is no longer live";
    EXPECT_EQ(store.text("SELECT status FROM vouchers WHERE code = 'GC-E2E-1'"), "void");
}

} // namespace
} // namespace glimmerpad::test
