// The append elevation lives while the cart works on its ticket, and is ended exactly once.

#include "features/cart/data/append_privilege_notifier.h"
#include "features/cart/data/cart_fixture.h"

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// Drives AppendPrivilegeNotifier with made-up grants and records the token of each grant its end
// callback receives, so a test can check both that a grant ended and how often. A grant is held
// for one ticket id and ends when the append target moves away, when another grant is held or when
// the watched cart empties. The callback captures this, so a Grants object must stay where it was
// built.
struct Grants {
    std::vector<std::string> ended;
    AppendPrivilegeNotifier notifier{[this](const staff::PrivilegeGrant& g) { ended.push_back(g.token().value_or("")); }};
    static staff::PrivilegeGrant grant(const char* token) { return staff::PrivilegeGrant(nullptr, std::string(token)); }
};

TEST(AppendPrivilege, ATicketChangeOrAnotherGrantEndsTheHeldOneOnce) {
    Grants g;
    g.notifier.hold(12, Grants::grant("t12"));
    ASSERT_TRUE(g.notifier.forTicket(12));
    EXPECT_EQ(g.notifier.forTicket(12)->token(), std::optional<std::string>("t12"));
    EXPECT_FALSE(g.notifier.forTicket(15)) << "writes to another ticket run without it";

    g.notifier.appendTargetChanged(12);
    EXPECT_TRUE(g.ended.empty()) << "the same ticket keeps it";
    g.notifier.hold(15, Grants::grant("t15"));
    EXPECT_EQ(g.ended, std::vector<std::string>{"t12"});
    // Having no target ends t15. The second change and end() then find nothing held, so the list
    // stays at two entries.
    g.notifier.appendTargetChanged(std::nullopt);
    g.notifier.appendTargetChanged(std::nullopt);
    g.notifier.end();
    EXPECT_EQ(g.ended, (std::vector<std::string>{"t12", "t15"}));
    EXPECT_FALSE(g.notifier.forTicket(15));
}

TEST(AppendPrivilege, EmptyingTheCartEndsTheGrant) {
    CartStore s;
    Grants g;
    g.notifier.watch(&s.cart);
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut())));
    g.notifier.hold(12, Grants::grant("t12"));
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut())));
    EXPECT_TRUE(g.ended.empty());
    s.cart.clear();
    EXPECT_EQ(g.ended, std::vector<std::string>{"t12"});
    // Clearing an already empty cart must not report the same grant again.
    s.cart.clear();
    EXPECT_EQ(g.ended.size(), 1u);
}

} // namespace
} // namespace glimmerpad::test
