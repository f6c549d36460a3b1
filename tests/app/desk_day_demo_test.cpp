// The front desk on a busy day, over the demonstration store in the running program: a customer's
// package paying a service at the cart and at the checkout, its sessions counted down in the store.

#include "demo_program_fixture.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/presentation/cart_module.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace glimmerpad;

namespace {

// Gives the first column of the first row, or -1 when there is no row or the value is not an
// integer. The counts compared here are never below 0, so a failed read cannot pass for an
// expected count.
std::int64_t deskStoreInteger(db::AppDatabase& store, const std::string& sql, const std::vector<db::SqlValue>& args = {}) {
    const auto rows = store.select(sql, args);
    return rows.empty() || !std::holds_alternative<std::int64_t>(rows[0].at(0)) ? -1
                                                                                 : std::get<std::int64_t>(rows[0].at(0));
}

// Gives the first column of the first row, or an empty string when there is no row or the value is
// not text. A stored empty text looks the same to the caller.
std::string deskStoreText(db::AppDatabase& store, const std::string& sql, const std::vector<db::SqlValue>& args = {}) {
    const auto rows = store.select(sql, args);
    if (rows.empty() || !std::holds_alternative<std::string>(rows[0].at(0)))
        return {};
    return std::get<std::string>(rows[0].at(0));
}

// Scrolls the list or page that holds the item until it is in view, as staff scroll to it.
void deskScrollTo(QQuickItem* item) {
    // Climbs from the item to the nearest flickable, which includes list views since they inherit
    // from it, and scrolls only that one. An item with no flickable above it is left where it is.
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        // The position is taken in the content's own coordinates, the same ones contentY uses, so
        // the two can be compared directly.
        const QPointF at = item->mapToItem(content, QPointF(0, 0));
        // Content shorter than the viewport would give a negative limit; it is held at 0, so such
        // a page stays at its top.
        const qreal maxY = std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
        const qreal y = p->property("contentY").toReal();
        // An item partly or wholly out of view is moved so that its bottom edge lies at the middle
        // of the viewport, within the scroll limits. With a viewport 600 high, content 2000 high
        // and an item 100 high at 900, contentY becomes 1000 - 300 = 700, and the item shows 200
        // below the top edge.
        if (at.y() < y || at.y() + item->height() > y + p->height())
            p->setProperty("contentY", std::min(maxY, std::max<qreal>(0, at.y() + item->height() - p->height() / 2)));
        // Pending events run before the caller clicks, so that the click meets the item at its new
        // place.
        test::drainEvents();
        return;
    }
}

// Looks once, without waiting, and gives null when nothing visible has the name. The search starts
// at the window's content item rather than the loaded root, so it also reaches dialogs and sheets
// on the window's overlay.
QQuickItem* deskOnWindow(test::DemoProgram& program, const QString& name) {
    return test::findVisibleItem(program.harness.view().contentItem(), name);
}

// Waits for the item to show, scrolls it into view and clicks it. False means that it did not
// appear in time; true says only that the click was sent, so callers wait for its effect
// themselves.
bool deskTap(test::DemoProgram& program, const QString& name) {
    QQuickItem* item = nullptr;
    test::waitUntil([&] { return (item = deskOnWindow(program, name)) != nullptr; });
    if (!item)
        return false;
    deskScrollTo(item);
    program.harness.click(item);
    return true;
}

QString deskWindowText(test::DemoProgram& program) {
    return test::visibleText(program.harness.view().contentItem());
}

// A customer of the demonstration store holding an active session package of a service, with the
// sessions it has left.
struct DeskHeldPackage {
    // Stays 0 when the store has no matching package, which is what the tests check before they go
    // on.
    std::int64_t id = 0;
    std::int64_t customerId = 0;
    std::string customerName;
    std::int64_t serviceId = 0;
    // The count on this one package, or -1 when the package has no session count.
    std::int64_t remaining = 0;
    // The sessions the cart row offers: those left on every active package of the customer for the
    // service (the row spends them soonest-expiring first).
    std::int64_t offered = 0;
};

// Takes the customer and then the service. A package that loses its last session drops out of the
// sum, and a sum over no rows is null; COALESCE turns it into 0, so a customer who had 1 session
// reads as 1 - 1 = 0 and not as the -1 of a failed read.
constexpr const char* kDeskSessionsLeft =
    "SELECT COALESCE(SUM(remaining_sessions), 0) FROM customer_packages WHERE customer_id = ? AND service_id = ? "
    "AND status = 'active' AND type = 'sessions' AND remaining_sessions > 0 AND "
    "(expires_at IS NULL OR expires_at > CAST(strftime('%s','now') AS INTEGER))";

// Finds the unexpired active package of the given type with the lowest id, so that a run over the
// same seeded data picks the same one. Deleted customers are passed over, as are packages tied to
// no service, because the sale needs a service to tap.
DeskHeldPackage deskHeldPackage(db::AppDatabase& store, const std::string& type) {
    DeskHeldPackage held;
    const auto rows = store.select(
        "SELECT cp.id, cp.customer_id, c.name, cp.service_id, COALESCE(cp.remaining_sessions, -1) FROM customer_packages cp "
        "JOIN customers c ON c.id = cp.customer_id WHERE cp.status = 'active' AND cp.type = ? AND "
        "cp.service_id IS NOT NULL AND (cp.remaining_sessions IS NULL OR cp.remaining_sessions > 0) AND "
        "(cp.expires_at IS NULL OR cp.expires_at > CAST(strftime('%s','now') AS INTEGER)) AND c.deleted_at IS NULL "
        "ORDER BY cp.id LIMIT 1",
        {type});
    // The untouched struct goes back with id 0. The reads below throw on an unexpected type, so
    // they must not run without a row.
    if (rows.empty())
        return held;
    held.id = std::get<std::int64_t>(rows[0].at(0));
    held.customerId = std::get<std::int64_t>(rows[0].at(1));
    held.customerName = std::get<std::string>(rows[0].at(2));
    held.serviceId = std::get<std::int64_t>(rows[0].at(3));
    held.remaining = std::get<std::int64_t>(rows[0].at(4));
    // This can be more than `remaining`: a customer with 3 sessions on this package and 5 on
    // another for the same service has 3 remaining and 8 offered.
    held.offered = deskStoreInteger(store, kDeskSessionsLeft, {held.customerId, held.serviceId});
    return held;
}

// The desk starts a sale for the customer and adds the service from the Sales screen.
void deskStartSale(test::DemoProgram& program, const DeskHeldPackage& held) {
    // A failed assertion ends only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop their own test too. The dashboard is awaited before going to Sales, so that the move
    // made by signing in cannot come after the one made here.
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));
    program.shell.router()->go(QStringLiteral("/sales"));
    ASSERT_TRUE(program.at("/sales"));
    // The customer is put on the cart through its notifier instead of by taps, and before the
    // service is added, so that the new row already belongs to someone whose packages can be
    // offered.
    checkin::CartNotifier* cart = program.shell.root()->context().read(boot::providers::cart);
    models::CustomerDto customer;
    customer.id = held.customerId;
    customer.name = QString::fromStdString(held.customerName);
    ASSERT_TRUE(test::waitFor(cart->selectCustomer(customer)));
    ASSERT_TRUE(deskTap(program, QStringLiteral("catalogueCard-service-%1").arg(held.serviceId))) << deskWindowText(program).toStdString();
    // The cart starts empty, so a visible row 0 is the service just tapped.
    ASSERT_TRUE(program.item(QStringLiteral("cartRow-0")));
}

} // namespace

TEST(DeskDayDemo, ACustomersSessionPackagePaysTheServiceAtTheCartAndLosesOneSession) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::DemoProgram program(env);
    DeskHeldPackage held;
    // The package is read while the store is seeded, before the shell starts, so `held` has the
    // counts from before the sale.
    ASSERT_TRUE(program.start([&](db::AppDatabase& store) { held = deskHeldPackage(store, "sessions"); }));
    ASSERT_GT(held.id, 0) << "a demonstration customer holds a session package of a service";
    ASSERT_NO_FATAL_FAILURE(deskStartSale(program, held));

    // The row offers the package with the sessions it has left; a tap pays the row with it.
    QQuickItem* chip = program.item(QStringLiteral("cartRowPackage-0"));
    ASSERT_TRUE(chip) << deskWindowText(program).toStdString();
    // The label is compared with the sum over all the customer's matching packages, not with the
    // count of the single package found.
    EXPECT_EQ(test::visibleText(chip), QStringLiteral("Use package · %1").arg(held.offered));
    program.harness.click(chip);
    QQuickItem* total = program.item(QStringLiteral("cartTotal"));
    ASSERT_TRUE(total);
    // The new total arrives some time after the tap, so it is polled rather than read once.
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(total).contains(QStringLiteral("$0.00")); }))
        << test::visibleText(total).toStdString();
    // The chip is looked up again on each pass, because the row may be rebuilt when its payment
    // changes and an earlier pointer could then be stale.
    EXPECT_TRUE(test::waitUntil([&] {
        QQuickItem* c = deskOnWindow(program, QStringLiteral("cartRowPackage-0"));
        return c && c->property("selected").toBool() && !test::visibleText(c).startsWith(QStringLiteral("Use package"));
    })) << "the paying row names its package";
    program.harness.shot(QStringLiteral("cart-package-redeemed-en"));

    // Nothing is left to pay: the desk completes the ticket, and the package has one session less.
    ASSERT_TRUE(deskTap(program, QStringLiteral("cartCheckout")));
    // With nothing due, the sale ends with this confirmation and no payment is chosen.
    ASSERT_TRUE(deskTap(program, QStringLiteral("zeroDueConfirmComplete"))) << deskWindowText(program).toStdString();
    // A second connection to the file the running program uses; it sees the sale once the program
    // has committed it.
    const std::unique_ptr<db::AppDatabase> store = program.openStore();
    // Completion runs on after the tap, so the count is polled: 8 sessions offered must become 7,
    // whichever package gave the session.
    EXPECT_TRUE(test::waitUntil([&] {
        return deskStoreInteger(*store, kDeskSessionsLeft, {held.customerId, held.serviceId}) == held.offered - 1;
    })) << deskStoreInteger(*store, kDeskSessionsLeft, {held.customerId, held.serviceId});
    // Matches the ticket line against any of the customer's packages for the service, not just
    // `held.id`, because the session may have come from another one that expires sooner. The
    // highest ticket id is the sale just made.
    EXPECT_EQ(deskStoreText(*store,
                        "SELECT t.status FROM tickets t JOIN ticket_services ts ON ts.ticket_id = t.id "
                        "WHERE ts.customer_package_id IN (SELECT id FROM customer_packages WHERE customer_id = ? "
                        "AND service_id = ?) ORDER BY t.id DESC LIMIT 1",
                        {held.customerId, held.serviceId}),
              "completed");
}

TEST(DeskDayDemo, TheCheckoutOffersTheCustomersPackageInTraditionalChinese) {
    setActiveLanguage(AppLanguage::TraditionalChinese);
    test::BootEnvironment env;
    test::DemoProgram program(env);
    DeskHeldPackage held;
    ASSERT_TRUE(program.start([&](db::AppDatabase& store) { held = deskHeldPackage(store, "sessions"); }));
    ASSERT_GT(held.id, 0) << "a demonstration customer holds a session package of a service";
    ASSERT_NO_FATAL_FAILURE(deskStartSale(program, held));
    // The desk switches to Traditional Chinese (the store opened in its own language).
    setActiveLanguage(AppLanguage::TraditionalChinese);

    // Straight to the checkout: its member benefits offer the package for the service.
    ASSERT_TRUE(deskTap(program, QStringLiteral("cartCheckout")));
    ASSERT_TRUE(deskTap(program, QStringLiteral("checkoutMemberBenefits"))) << deskWindowText(program).toStdString();
    QQuickItem* chip = nullptr;
    // The chip's name ends in a part this test does not know, so the tree is searched depth first
    // for the first visible item with the prefix. The lambda is held in a std::function so that it
    // can call itself.
    ASSERT_TRUE(test::waitUntil([&] {
        std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* i) -> QQuickItem* {
            if (i->isVisible() && i->objectName().startsWith(QLatin1String("benefitsPackageChip_")))
                return i;
            for (QQuickItem* c : i->childItems())
                if (QQuickItem* f = find(c))
                    return f;
            return nullptr;
        };
        return (chip = find(program.harness.view().contentItem())) != nullptr;
    })) << deskWindowText(program).toStdString();
    EXPECT_EQ(test::visibleText(chip), QStringLiteral("套票折抵 · %1").arg(held.offered));
    // The sheet's rows are drawn again once the line is redeemed: the chip is found again by its name.
    const QString chipName = chip->objectName();
    program.harness.click(chip);
    // Redeeming takes effect after the click; a chip that is absent for a moment during the redraw
    // just counts as not yet selected.
    EXPECT_TRUE(test::waitUntil([&] {
        QQuickItem* shown = deskOnWindow(program, chipName);
        return shown && shown->property("selected").toBool();
    })) << deskWindowText(program).toStdString();
    program.harness.shot(QStringLiteral("checkout-benefits-package-zh-hant"));
    // The package pays the line: nothing is left to pay.
    EXPECT_TRUE(test::waitUntil([&] {
        QQuickItem* due = deskOnWindow(program, QStringLiteral("checkoutDue"));
        return due && test::visibleText(due).contains(QStringLiteral("$0.00"));
    })) << deskWindowText(program).toStdString();
    // The active language outlives the test, so it is put back for those that run afterwards in
    // the same process.
    setActiveLanguage(AppLanguage::English);
}

TEST(DeskDayDemo, AnUnusedGiftCertificateRedeemsItsServiceOnTheMainDevice) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::DemoProgram program(env);
    checkin::CartVoucher voucher;
    ASSERT_TRUE(program.start([&](db::AppDatabase& store) {
        // The price is cast to REAL because the read below takes a double, and std::get throws if
        // the database hands back an integer.
        const auto rows = store.select("SELECT id, code, name, CAST(price AS REAL), service_id FROM vouchers WHERE status = 'unused' "
                                       "ORDER BY id LIMIT 1");
        // Leaves the voucher's id unset, which the assertion after the start reports as a missing
        // certificate.
        if (rows.empty())
            return;
        voucher.id = std::get<std::int64_t>(rows[0].at(0));
        voucher.code = QString::fromStdString(std::get<std::string>(rows[0].at(1)));
        voucher.name = QString::fromStdString(std::get<std::string>(rows[0].at(2)));
        voucher.price = Money::fromDollarsChecked(std::get<double>(rows[0].at(3)));
        voucher.serviceId = std::get<std::int64_t>(rows[0].at(4));
    }));
    ASSERT_GT(voucher.id, 0) << "the demonstration store holds an unused gift certificate";
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));
    program.shell.router()->go(QStringLiteral("/sales"));
    ASSERT_TRUE(program.at("/sales"));
    ASSERT_TRUE(deskTap(program, QStringLiteral("catalogueCard-service-%1").arg(voucher.serviceId)))
        << deskWindowText(program).toStdString();
    ASSERT_TRUE(program.item(QStringLiteral("cartRow-0")));

    // The certificate staged on the line: the main device prices the line at nothing and the row
    // carries no refusal.
    checkin::CartNotifier* cart = program.shell.root()->context().read(boot::providers::cart);
    // The line's id is read only once the cart has finished adding the service, and the size check
    // comes before front(), which must not be called on an empty list.
    ASSERT_TRUE(test::waitUntil([&] { return !cart->busy(); }));
    ASSERT_EQ(cart->state()->items.size(), 1u);
    ASSERT_TRUE(cart->redeemVoucher(cart->state()->items.front().id, voucher));
    QQuickItem* total = program.item(QStringLiteral("cartTotal"));
    ASSERT_TRUE(total);
    // A zero on screen counts only when the cart is idle and its quote is no longer stale, so a
    // total shown in the middle of repricing cannot pass the test.
    EXPECT_TRUE(test::waitUntil([&] {
        return !cart->busy() && !cart->state()->quoteStale && test::visibleText(total).contains(QStringLiteral("$0.00"));
    })) << test::visibleText(total).toStdString();
    // The issue item may be absent or present with no text; both mean no refusal. The text is read
    // only after the item is found, and the failure message is evaluated only when the item
    // exists.
    EXPECT_FALSE(deskOnWindow(program, QStringLiteral("cartRowIssue-0")) &&
                 !test::visibleText(deskOnWindow(program, QStringLiteral("cartRowIssue-0"))).isEmpty())
        << test::visibleText(deskOnWindow(program, QStringLiteral("cartRowIssue-0"))).toStdString();
    EXPECT_FALSE(deskWindowText(program).contains(QStringLiteral("needs an update"))) << deskWindowText(program).toStdString();
    program.harness.shot(QStringLiteral("cart-certificate-redeemed-en"));
}

// An open-priced service that came into the cart at $0 (from a ticket or a check-in) is priced
// before the checkout opens: cancelling the question opens no checkout and leaves the line as it
// was; a price entered goes on the line and the checkout shows it.
TEST(DeskDayDemo, AnOpenPricedServiceStillAtZeroIsPricedBeforeTheCheckoutOpens) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::DemoProgram program(env);
    checkin::CartService open;
    ASSERT_TRUE(program.start([&](db::AppDatabase& store) {
        const auto rows = store.select("SELECT id, name, category_id FROM services WHERE is_active = 1 "
                                       "ORDER BY id LIMIT 1");
        if (rows.empty())
            return;
        open.id = std::get<std::int64_t>(rows[0].at(0));
        open.name = QString::fromStdString(std::get<std::string>(rows[0].at(1)));
        open.categoryId = std::get<std::int64_t>(rows[0].at(2));
        open.priceType = QStringLiteral("open");
        // The stored service is made open-priced at 0 to match the cart service built above. This
        // happens before the program starts, so it loads its menu with the change in place.
        store.execute("UPDATE services SET price_type = 'open', price = 0 WHERE id = ?", {open.id});
    }));
    ASSERT_GT(open.id, 0) << "the demonstration menu has an active service";
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));
    program.shell.router()->go(QStringLiteral("/sales"));
    ASSERT_TRUE(program.at("/sales"));
    checkin::CartNotifier* cart = program.shell.root()->context().read(boot::providers::cart);
    // Adding through the notifier goes round the catalogue card, so the line enters the cart with
    // no price asked for.
    ASSERT_TRUE(test::waitFor(cart->addService(open)));
    ASSERT_TRUE(program.item(QStringLiteral("cartRow-0")));
    // The quote is settled before the checkout is tapped, so what opens next depends on the
    // missing price and not on pricing still under way.
    ASSERT_TRUE(test::waitUntil([&] { return !cart->busy() && !cart->state()->quoteStale; }));

    ASSERT_TRUE(deskTap(program, QStringLiteral("cartCheckout")));
    ASSERT_TRUE(deskOnWindow(program, QStringLiteral("openPriceEnter-0")) ||
                test::waitUntil([&] { return deskOnWindow(program, QStringLiteral("openPriceEnter-0")) != nullptr; }))
        << deskWindowText(program).toStdString();
    const QString asked = deskWindowText(program);
    EXPECT_TRUE(asked.contains(open.name)) << asked.toStdString();
    program.harness.shot(QStringLiteral("cart-open-price-gate-en"));
    ASSERT_TRUE(deskTap(program, QStringLiteral("openPriceGateCancel")));
    ASSERT_TRUE(test::waitUntil([&] { return !deskOnWindow(program, QStringLiteral("openPriceEnter-0")); }));
    // Something that must not appear is looked for only after the cart has gone idle; looking
    // straight after the cancel could pass merely by being too early.
    ASSERT_TRUE(test::waitUntil([&] { return !cart->busy(); }));
    EXPECT_FALSE(deskOnWindow(program, QStringLiteral("checkoutDialog"))) << "no checkout without a price";
    ASSERT_EQ(cart->state()->items.size(), 1u);
    // An empty optional means that no price was given, which is different from a price of $0.
    EXPECT_FALSE(cart->state()->items[0].customPrice.has_value());

    ASSERT_TRUE(deskTap(program, QStringLiteral("cartCheckout")));
    ASSERT_TRUE(deskTap(program, QStringLiteral("openPriceEnter-0"))) << deskWindowText(program).toStdString();
    // The digits fill the amount from the cents up, without a decimal point: 4, 0, 0, 0 makes 4000
    // cents, which is $40.00.
    for (const char* key : {"numpadKey_4", "numpadKey_0", "numpadKey_0", "numpadKey_0"})
        ASSERT_TRUE(deskTap(program, QString::fromLatin1(key))) << deskWindowText(program).toStdString();
    ASSERT_TRUE(deskTap(program, QStringLiteral("amountNumpadOk")));
    // Continue is offered once the price is on the line.
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* go = deskOnWindow(program, QStringLiteral("openPriceGateContinue"));
        return go && go->isEnabled();
    })) << deskWindowText(program).toStdString();
    ASSERT_TRUE(deskTap(program, QStringLiteral("openPriceGateContinue"))) << deskWindowText(program).toStdString();
    // The cash button shows that the checkout itself is open, not just that the price question has
    // closed.
    ASSERT_TRUE(test::waitUntil([&] { return deskOnWindow(program, QStringLiteral("checkoutPayCash")) != nullptr; }))
        << deskWindowText(program).toStdString();
    // An empty optional is unequal to any amount, so this also proves that a price was set.
    EXPECT_EQ(cart->state()->items[0].customPrice, Money::fromCents(4000));
    EXPECT_TRUE(deskWindowText(program).contains(QStringLiteral("$40.00"))) << deskWindowText(program).toStdString();
}
