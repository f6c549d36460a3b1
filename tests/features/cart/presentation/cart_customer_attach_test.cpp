// A customer added from the cart who turns out to exist already (same phone) brings their real alerts.

#include "features/cart/data/cart_fixture.h"
#include "features/cart/presentation/cart_customer_attach.h"
#include "features/customers/data/customer_dialog_source.h"
#include "ready_task.h"

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// Attaches a customer flagged as already existing and follows the alert chain through to the cart.
// The customer is loaded from the database by id, so the notes shown and the notes kept on the
// cart come from stored rows. The ports are lambdas that record what was asked and answer at once.
// The second half changes the blacklist answer to false and expects the cart to keep the customer
// it already had.
TEST(CartCustomerAttach, AnExistingCustomerMatchedByPhoneRunsTheAlertChainOnTheirOwnNotes) {
    CartStore s;
    s.db->execute("INSERT INTO customers (name, phone) VALUES ('Dora', '5550101')");
    // Has to follow its insert directly, since another insert on the connection would change the
    // id it returns.
    const std::int64_t dora = s.integer("SELECT last_insert_rowid()");
    s.db->execute("INSERT INTO customer_notes (customer_id, content, note_type, is_pinned, created_at, updated_at) "
                  "VALUES (?, 'Latex', 'allergy', 0, 100, 100)",
                  {dora});
    customers::CustomerDialogSource source([&s] { return s.client; });
    std::vector<QStringList> allergyShown;
    int blacklistAsked = 0;
    CustomerAlertPorts alerts;
    alerts.loadCustomer = [&](std::int64_t id) { return source.loadCustomer(id); };
    alerts.blacklistWarning = [&](models::CustomerUiModel) -> QCoro::Task<bool> {
        ++blacklistAsked;
        return test::ready<bool>(true);
    };
    alerts.allergyAlert = [&](models::CustomerUiModel c) -> QCoro::Task<> {
        allergyShown.push_back(c.allergyNotes);
        return test::ready();
    };
    alerts.notesAlert = [](models::CustomerUiModel) -> QCoro::Task<> { co_return; };

    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut())));
    const auto change = test::waitFor(attachAddedCustomer(s.cart, AddedCustomer{dora, true}, alerts, {}));
    ASSERT_TRUE(change);
    EXPECT_EQ(*change, CartCustomerChange::landed);
    ASSERT_EQ(allergyShown.size(), 1u) << "the chain read the customer's own notes";
    EXPECT_EQ(allergyShown[0], QStringList{"Latex"});
    // Dora has an allergy note and no blacklist note, so that warning is not asked for.
    EXPECT_EQ(blacklistAsked, 0);
    ASSERT_TRUE(s.cart.state()->selectedCustomer);
    EXPECT_EQ(s.cart.state()->selectedCustomer->id, dora);
    EXPECT_EQ(s.cart.state()->selectedCustomer->allergyNotes, QStringList{"Latex"});

    // A customer staff stop at the blacklist warning does not join the cart.
    s.db->execute("INSERT INTO customer_notes (customer_id, content, note_type, is_pinned, created_at, updated_at) "
                  "VALUES (?, 'No-show', 'blacklist', 0, 100, 100)",
                  {s.customerId});
    // Replaces the port that answered true. The counter is shared by both versions, so the 1
    // expected below comes from this call alone.
    alerts.blacklistWarning = [&](models::CustomerUiModel) -> QCoro::Task<bool> {
        ++blacklistAsked;
        return test::ready<bool>(false);
    };
    // A stopped attach gives an empty result, unlike the landed value above.
    EXPECT_FALSE(test::waitFor(attachAddedCustomer(s.cart, AddedCustomer{s.customerId, true}, alerts, {})));
    EXPECT_EQ(blacklistAsked, 1);
    // Dora from the first half is still selected: stopping neither replaces nor clears the current
    // customer.
    EXPECT_EQ(s.cart.state()->selectedCustomer->id, dora);
}

} // namespace
} // namespace glimmerpad::test
