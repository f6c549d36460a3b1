/*
 * Tests how an open checkout dialog changes its own lines and customer through callbacks supplied
 * by whoever opened it. Typically a test fills the rig's inputs, plugs in a FakeOpener's
 * callbacks, opens the view model and lets it settle, then makes an edit and checks both what the
 * opener was asked and what the view model shows. After a successful edit the lines shown are the
 * ones the opener answered with. Edits are asynchronous, so a test waits on the task or pumps
 * events before asserting the outcome. The callbacks point back at their FakeOpener, which is
 * therefore declared before the view model so that it is destroyed after it.
 */
#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "ready_task.h"

namespace glimmerpad::test {
namespace {

using namespace checkout;
using models::CheckoutLines;

// Builds a service line that differs between calls only in key, staff and price. The service id is
// fixed at 5 and the staff name follows from the id, so staff 2 becomes "Staff 2". The price is in
// cents: 4999 stands for 49.99.
models::CheckoutServiceLine editedService(const char* key, std::int64_t staffId, std::int64_t cents) {
    models::CheckoutServiceLine s;
    s.key = key;
    s.name = "Cut";
    s.price = Money::fromCents(cents);
    s.serviceId = 5;
    s.staffId = staffId;
    s.staffName = "Staff " + QString::number(staffId);
    return s;
}

models::CheckoutProductLine product(const char* key) {
    models::CheckoutProductLine p;
    p.key = key;
    p.name = "Shampoo";
    p.price = Money::fromCents(1200);
    p.quantity = 1;
    return p;
}

// The opener's side: records the calls and answers what the test sets.
struct FakeOpener {
    // Keys in call order, from both single-line removal and voucher removal. A key is recorded
    // before the answer is made, so a call that then fails still shows up here.
    std::vector<QString> removed;
    // One entry per group call, which lets a test tell one call with two keys from two calls with
    // one key each.
    std::vector<std::vector<QString>> removedTogether;
    // The lines a successful edit answers with. They are not computed from the keys, so a test
    // must set them to what should remain; left empty, they describe a ticket with nothing on it.
    CheckoutLines after;
    // Read at call time by single-line removal alone, so a test can swap in another failure
    // between two edits without rebuilding the callbacks.
    std::exception_ptr failure;
    // Holds a redemption answer back until the test completes it. When null, the toggle answers
    // without waiting.
    std::shared_ptr<PendingAnswer<bool>> gate;

    // The opener outlives every edit the test starts.
    QCoro::Task<CheckoutLines> toggledAfterTheGate() {
        // The lines are copied after the wait, not before it, so the answer reflects what `after`
        // holds when the gate opens.
        if (gate)
            co_await gate;
        co_return CheckoutLines(after);
    }

    // Hands out callbacks that capture this object's address, so the FakeOpener must stay in place
    // while a view model can still call them. Callbacks not assigned here, such as
    // onDuplicateLine, stay empty; withRemoveLines decides whether a group removal is offered too.
    CheckoutLineEdits edits(bool withRemoveLines) {
        CheckoutLineEdits e;
        e.onRemoveLine = [this](QString key) -> QCoro::Task<CheckoutLines> {
            removed.push_back(key);
            // The failure travels inside the returned task instead of being thrown from the
            // callback itself, so the caller meets it when it awaits.
            if (failure)
                return test::failed<CheckoutLines>(failure);
            return test::ready<CheckoutLines>(CheckoutLines(after));
        };
        if (withRemoveLines)
            e.onRemoveLines = [this](std::vector<QString> keys) -> QCoro::Task<CheckoutLines> {
                removedTogether.push_back(keys);
                return test::ready<CheckoutLines>(CheckoutLines(after));
            };
        // This lambda only forwards to a member coroutine. A lambda that was itself a coroutine
        // would reach `this` through its closure after resuming, and the closure might be gone by
        // then; the member's frame keeps its own `this`.
        e.onToggleRedemption = [this](QString, std::optional<std::int64_t>) -> QCoro::Task<CheckoutLines> {
            return toggledAfterTheGate();
        };
        e.onRemoveVoucher = [this](QString key) -> QCoro::Task<CheckoutLines> {
            removed.push_back(key);
            return test::ready<CheckoutLines>(CheckoutLines(after));
        };
        e.onDetachCustomer = []() -> QCoro::Task<bool> { co_return true; };
        // The customer is taken by value, so the coroutine frame owns its copy. The answer repeats
        // the given id and name with the fixed initials "MW".
        e.onAttachCustomer = [](models::CustomerDto c) -> QCoro::Task<std::optional<CheckoutCustomerBundle>> {
            co_return CheckoutCustomerBundle{c.id, c.name, "MW", std::nullopt, {}};
        };
        return e;
    }
};

TEST(CheckoutLineEdits, RemovingTheLastItemAsksFirstAndClosesCheckout) {
    CheckoutRig rig;
    FakeOpener opener;
    auto in = rig.inputs();
    in.edits = opener.edits(false);
    auto vm = rig.open(in);
    ASSERT_TRUE(CheckoutRig::settle(*vm));

    vm->removeLine("cart:1");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "removeLast"));
    EXPECT_EQ(vm->promptData().value("title").toString(), "Remove the last item?");
    EXPECT_EQ(vm->promptData().value("message").toString(), "This empties the whole ticket and closes checkout.");
    // The edit counts as in flight while its question is still open, so payment is held back
    // before the opener has been called.
    EXPECT_TRUE(vm->tenderLocked()) << "no payment starts on lines about to change";
    vm->answerPrompt(false);
    // Declining also ends the edit, so the in-flight count must return to zero here or the tender
    // would stay locked.
    ASSERT_TRUE(detail::runEventsUntil([&] { return vm->lineEditsInFlight() == 0; }, 2000));
    EXPECT_TRUE(opener.removed.empty()) << "declined: nothing is removed";
    EXPECT_EQ(vm->lines().services.size(), 1u);
    EXPECT_TRUE(vm->isOpen());

    // Asking again shows that the earlier refusal isn't remembered: the same removal brings up the
    // same question.
    vm->removeLine("cart:1");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "removeLast"));
    vm->answerPrompt(true);
    ASSERT_TRUE(detail::runEventsUntil([&] { return !vm->isOpen(); }, 2000));
    EXPECT_EQ(opener.removed, std::vector<QString>{"cart:1"});
}

TEST(CheckoutLineEdits, WhetherARemovalEmptiesTheSale) {
    CheckoutRig rig;
    auto in = rig.inputs();
    in.lines.services = {editedService("cart:1", 1, 1000), editedService("cart:2", 1, 1000), editedService("cart:3", 2, 1000)};
    in.lines.products = {product("cart:4"), product("cart:5")};
    auto vm = rig.open(in);
    struct Case { std::vector<QString> keys; bool empties; };
    // The ticket has five lines, three services and two products. Removing the three services
    // leaves the products, so it isn't emptied. Five copies of one key match the line count but
    // name a single line, leaving four. Only five distinct keys cover the ticket.
    const Case cases[] = {
        {{"cart:1", "cart:2", "cart:3"}, false},
        {{"cart:1", "cart:1", "cart:1", "cart:1", "cart:1"}, false}, // the same key counts once
        {{"cart:1", "cart:2", "cart:3", "cart:4", "cart:5"}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vm->wouldEmptyTicket(c.keys), c.empties) << c.keys.size();

    // With the products gone, two keys are enough, so the answer depends on the lines present and
    // not on a fixed number of keys.
    in.lines.services = {editedService("cart:1", 1, 1000), editedService("cart:2", 1, 1000)};
    in.lines.products.clear();
    auto two = rig.open(in);
    EXPECT_TRUE(two->wouldEmptyTicket({"cart:1", "cart:2"}));
}

TEST(CheckoutLineEdits, SeveralKeysGoOneByOneWithoutAGroupRemoval) {
    CheckoutRig rig;
    FakeOpener opener;
    auto in = rig.inputs();
    in.lines.services = {editedService("cart:1", 1, 1000), editedService("cart:2", 1, 1000), editedService("cart:3", 1, 1000)};
    // The answer to the first key already lacks cart:2, yet cart:2 must still be sent: the keys
    // come from the request, not from the lines as refreshed on the way.
    opener.after.services = {editedService("cart:3", 1, 1000)};
    in.edits = opener.edits(false);
    auto vm = rig.open(in);
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    waitFor(vm->runLineEdit([&] { return vm->gatedRemoveLines({"cart:1", "cart:2"}); }));
    EXPECT_EQ(opener.removed, (std::vector<QString>{"cart:1", "cart:2"}));
    ASSERT_EQ(vm->lines().services.size(), 1u);
    EXPECT_EQ(vm->lines().services[0].key, "cart:3");

    // The same request with a group callback present must arrive as one call holding both keys in
    // order, with the single-line callback left unused.
    FakeOpener grouped;
    grouped.after = opener.after;
    in.edits = grouped.edits(true);
    auto second = rig.open(in);
    ASSERT_TRUE(CheckoutRig::settle(*second));
    waitFor(second->runLineEdit([&] { return second->gatedRemoveLines({"cart:1", "cart:2"}); }));
    EXPECT_TRUE(grouped.removed.empty());
    ASSERT_EQ(grouped.removedTogether.size(), 1u);
    EXPECT_EQ(grouped.removedTogether[0], (std::vector<QString>{"cart:1", "cart:2"}));
}

TEST(CheckoutLineEdits, AFailedEditShowsItsTextAndAdoptsTheLinesItCarries) {
    CheckoutRig rig;
    FakeOpener opener;
    auto in = rig.inputs();
    in.lines.services.push_back(editedService("cart:2", 2, 3000));
    // The exception carries the lines as they now stand, with cart:1 already gone. Adopting them
    // keeps the dialog in step with the ticket even though the edit itself failed.
    CheckoutLines now;
    now.services = {editedService("cart:2", 2, 3000)};
    opener.failure = std::make_exception_ptr(CheckoutCallbackException("The ticket is closed.", false, now));
    in.edits = opener.edits(false);
    auto vm = rig.open(in);
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    // Counted after settling, so quotes asked while opening can't be mistaken for the one that the
    // adopted lines cause.
    const auto quotesBefore = rig.quotes->asked.size();

    waitFor(vm->runLineEdit([&] { return vm->gatedRemoveLines({"cart:1"}); }));
    EXPECT_EQ(rig.lastToast(), "Couldn't update the item. The ticket is closed.");
    ASSERT_EQ(vm->lines().services.size(), 1u);
    EXPECT_EQ(vm->lines().services[0].key, "cart:2");
    EXPECT_GT(rig.quotes->asked.size(), quotesBefore) << "the adopted lines are priced again";
    EXPECT_TRUE(rig.events.empty()) << "the opener already reported its own failure";
    EXPECT_EQ(vm->lineEditsInFlight(), 0);

    // An unworded failure is reported, and the lines stay as they were.
    opener.failure = std::make_exception_ptr(std::runtime_error("socket closed"));
    // onDuplicateLine isn't set by this opener, so the removal branch runs and returns the new
    // failure. Calling the callback directly inside runLineEdit tests its error handling without
    // the removal gate in front.
    waitFor(vm->runLineEdit([&] { return in.edits.onDuplicateLine ? in.edits.onDuplicateLine("cart:2")
                                                                   : in.edits.onRemoveLine("cart:2"); }));
    EXPECT_EQ(rig.lastToast(), "Couldn't update the item. socket closed");
    // Exactly one event in total, so the earlier worded failure added none and this one added its
    // own.
    ASSERT_EQ(rig.events.size(), 1u);
    EXPECT_EQ(rig.events[0].context["reason"], "line_edit_failed");
    EXPECT_EQ(rig.events[0].severity, "warning");
    EXPECT_EQ(vm->lines().services.size(), 1u);
}

TEST(CheckoutLineEdits, ARedemptionToggleMarksItsLineUntilTheAnswerAndReloadsPackages) {
    CheckoutRig rig;
    FakeOpener opener;
    opener.gate = std::make_shared<PendingAnswer<bool>>();
    auto in = rig.inputs();
    in.customerId = 9;
    opener.after.services = {editedService("cart:1", 1, 0)};
    opener.after.services[0].customerPackageId = 31;
    in.edits = opener.edits(false);
    // The view model is built by hand because the package loader has to be replaced in the
    // services before construction. That is also why start() is called explicitly below.
    auto vm = std::make_unique<CheckoutDialogViewModel>(in, [&] {
        auto s = rig.services();
        s.customerPackages = [](std::int64_t) -> QCoro::Task<std::vector<models::CustomerPackageDto>> {
            models::CustomerPackageDto p;
            p.id = 31;
            p.name = "Ten cuts";
            co_return std::vector<models::CustomerPackageDto>{p};
        };
        return s;
    }());
    vm->start();
    ASSERT_TRUE(CheckoutRig::settle(*vm));

    vm->toggleRedemption("cart:1", 31);
    // Checked without running events in between, so the mark must be set within the call itself.
    // The closed gate then keeps the edit pending long enough to see the tender lock as well.
    EXPECT_EQ(vm->pendingRedemptions("cart:1"), 1);
    EXPECT_TRUE(vm->tenderLocked());
    opener.gate->complete(true);
    ASSERT_TRUE(detail::runEventsUntil([&] { return vm->lineEditsInFlight() == 0; }, 2000));
    EXPECT_EQ(vm->pendingRedemptions("cart:1"), 0);
    EXPECT_EQ(vm->lines().services[0].customerPackageId, std::optional<std::int64_t>(31));
    ASSERT_EQ(vm->customerPackages().size(), 1u);
    EXPECT_EQ(vm->customerPackages()[0].name, "Ten cuts");
}

TEST(CheckoutLineEdits, ARedemptionAnswerAfterTheDialogClosedIsDropped) {
    CheckoutRig rig;
    FakeOpener opener;
    opener.gate = std::make_shared<PendingAnswer<bool>>();
    // The held answer prices the line at 0 while the open dialog shows 4999, so a late answer that
    // was wrongly applied would be visible in the price.
    opener.after.services = {editedService("cart:1", 1, 0)};
    auto in = rig.inputs();
    in.edits = opener.edits(false);
    auto vm = rig.open(in);
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    vm->toggleRedemption("cart:1", 31);
    // The order matters: the toggle is waiting at the gate, the dialog closes, and only then is
    // the gate opened and the event queue drained. Opening it earlier would test an ordinary edit
    // instead.
    waitFor(vm->runCloseWithConfirm());
    ASSERT_FALSE(vm->isOpen());
    opener.gate->complete(true);
    ASSERT_TRUE(drainEvents());
    EXPECT_EQ(vm->lines().services[0].price, Money::fromCents(4999)) << "the answer came too late to apply";
}

TEST(CheckoutLineEdits, ACertificateOnTheTicketNeedsApprovalToComeOffOneStagedInTheCartDoesNot) {
    CheckoutRig rig;
    FakeOpener opener;
    auto in = rig.inputs();
    in.lines.services[0].voucherId = 12;
    in.lines.services[0].voucherCode = "GC-1";
    // A new line with no ticket line id is only staged in the cart, so its certificate comes off
    // without asking for approval.
    in.lines.services[0].isNew = true;
    opener.after.services = {editedService("cart:1", 1, 4999)};
    in.edits = opener.edits(false);
    auto vm = rig.open(in);
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    waitFor(vm->runRemoveCertificate("cart:1"));
    EXPECT_TRUE(rig.approvalsAsked.empty());
    EXPECT_EQ(opener.removed, std::vector<QString>{"cart:1"});

    // The same line is now marked as already on the ticket, which is what makes the removal ask
    // for permission.
    in.lines.services[0].isNew = false;
    in.lines.services[0].ticketLineId = 501;
    FakeOpener written;
    written.after = opener.after;
    in.edits = written.edits(false);
    auto onTicket = rig.open(in);
    ASSERT_TRUE(CheckoutRig::settle(*onTicket));
    // An empty answer stands for a refusal. The request is still recorded, but the opener must not
    // be called.
    rig.approvalAnswer.reset();
    waitFor(onTicket->runRemoveCertificate("cart:1"));
    EXPECT_EQ(rig.approvalsAsked, std::vector<Permission>{Permission::editOrderItems});
    EXPECT_TRUE(written.removed.empty()) << "refused approval: nothing is sent";

    rig.approvalAnswer = "manager";
    waitFor(onTicket->runRemoveCertificate("cart:1"));
    EXPECT_EQ(written.removed, std::vector<QString>{"cart:1"});
    // The opener's answer holds a cart:1 without a voucher, so adopting it is what clears the
    // certificate from the line.
    EXPECT_FALSE(onTicket->lines().services[0].voucherId);
}

TEST(CheckoutLineEdits, RemovingTheCustomerNamesTheSaleAsItWasOpened) {
    CheckoutRig rig;
    FakeOpener opener;
    auto in = rig.inputs();
    in.customerId = 4;
    in.customerName = "Chloe Wu";
    in.edits = opener.edits(false);
    auto vm = rig.open(in);
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    waitFor(vm->runDetachCustomer());
    // This sale was opened with customer 4, so the opener's name belongs to the person just
    // removed and can't be shown again; a neutral "Guest" replaces it.
    EXPECT_EQ(vm->customerName(), "Guest");
    EXPECT_FALSE(vm->customerId());

    // Opened for a walk-in, a customer attached here and removed again gives the opener's name back.
    in.customerId.reset();
    in.customerName = "Walk-in 3";
    in.initials = "W3";
    auto walkIn = rig.open(in);
    ASSERT_TRUE(CheckoutRig::settle(*walkIn));
    models::CustomerDto mia;
    mia.id = 8;
    mia.name = "Mia Wong";
    waitFor(walkIn->runAttachCustomer(mia));
    EXPECT_EQ(walkIn->customerName(), "Mia Wong");
    EXPECT_EQ(walkIn->customerId(), std::optional<std::int64_t>(8));
    EXPECT_EQ(rig.quotes->asked.back().customerId, std::optional<std::int64_t>(8)) << "priced for the new customer";
    waitFor(walkIn->runDetachCustomer());
    EXPECT_EQ(walkIn->customerName(), "Walk-in 3");
    // The attached customer's bundle brought the initials "MW", so the initials have to be
    // restored along with the name.
    EXPECT_EQ(walkIn->initials(), "W3");
}

TEST(CheckoutLineEdits, TheCustomerStaysWhenPointsOrMoneyOrAPackageSaleTieThemToTheSale) {
    struct Case { const char* name; double points; double collected; bool packageSale; bool removable; };
    const Case cases[] = {
        {"nothing ties them", 0, 0, false, true},
        {"points applied", 5, 0, false, false},
        {"money collected", 0, 10, false, false},
        {"a package is sold", 0, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case keeps one case's quote reply and customer out of the next.
        CheckoutRig rig;
        FakeOpener opener;
        // Points and collected money reach the view model through the quote, not the inputs, so
        // the dialog must settle before the control is checked. The package sale is the exception:
        // it comes from the lines.
        rig.quotes->reply = [&](const auto&) {
            auto o = quoteReply(49.99);
            o["pointsAlreadyApplied"] = c.points;
            o["netCollected"] = c.collected;
            return o;
        };
        auto in = rig.inputs();
        in.customerId = 4;
        if (c.packageSale)
            in.lines.packages.push_back(models::CheckoutPackageLine{});
        in.edits = opener.edits(false);
        auto vm = rig.open(in);
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        EXPECT_EQ(vm->canRemoveCustomer(), c.removable);
        // The flag and the control map must agree, since either can be used to decide whether
        // removal is offered.
        EXPECT_EQ(vm->lineEditControls().value("removeCustomer").toBool(), c.removable);
    }
}

TEST(CheckoutLineEdits, NewLinesDropASplitNamingStaffWithNoLineLeftAndACertificateSaleLosesItsTip) {
    CheckoutRig rig;
    auto in = rig.inputs();
    in.lines.services.push_back(editedService("cart:2", 2, 3000));
    auto vm = rig.open(in);
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    vm->chooseTip(1);
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    CheckoutLines both;
    // Staff 1 and 2 both still have a service line after this refresh, so nothing the tip depends
    // on has gone.
    both.services = {editedService("cart:1", 1, 4999), editedService("cart:2", 2, 3000)};
    vm->applyLineRefresh(both);
    EXPECT_TRUE(vm->currentTip().rate.has_value()) << "the tip stays while its staff keep lines";

    // No service line is left here, hence no staff to receive a tip, so both the chosen rate and
    // the split must go.
    CheckoutLines certificatesOnly;
    certificatesOnly.vouchers.push_back(models::CheckoutVoucherLine{"GC-9", "Gift", Money::fromCents(5000), {}, {}});
    vm->applyLineRefresh(certificatesOnly);
    EXPECT_FALSE(vm->currentTip().rate.has_value());
    EXPECT_FALSE(vm->tipSplitActive());
}

TEST(CheckoutLineEdits, RedeemedPointsStayBetweenNoneAndTheQuotesMaximum) {
    CheckoutRig rig;
    rig.quotes->reply = [](const auto&) {
        auto o = quoteReply(49.99);
        o["maxRedeemablePoints"] = 300;
        return o;
    };
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    // Requests are clamped to the range 0 to 300: -20 becomes 0 and 1000 becomes 300. The upper
    // bound arrives with the quote, so settling first is required.
    vm->applyRedeem(-20);
    EXPECT_EQ(vm->redeemPoints(), 0);
    vm->applyRedeem(1000);
    EXPECT_EQ(vm->redeemPoints(), 300);
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    // The quote is asked with the clamped 300, not the 1000 that was typed, so the priced total
    // matches the points shown.
    EXPECT_EQ(rig.quotes->asked.back().redeemPointsRequested, 300);
}

TEST(CheckoutLineEdits, ControlsWithoutACallbackAreAbsent) {
    CheckoutRig rig;
    auto vm = rig.open();
    // A QVariantMap gives an invalid value for a missing key, and that converts to false, so a
    // control left out and one set to false both pass the loop below.
    const QVariantMap none = vm->lineEditControls();
    for (const char* control : {"remove", "quantity", "duplicate", "redemption", "redeemCertificate",
                                "removeCertificate", "attachCustomer", "removeCustomer", "note"})
        EXPECT_FALSE(none.value(control).toBool()) << control;
    // With no removal callback the call does nothing: no edit starts, no count is left behind to
    // lock the tender, and the line stays.
    vm->removeLine("cart:1");
    EXPECT_EQ(vm->lineEditsInFlight(), 0);
    EXPECT_EQ(vm->lines().services.size(), 1u);
}

} // namespace
} // namespace glimmerpad::test
