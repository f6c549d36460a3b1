// Who may redeem a certificate, and how long a manager's approval is used before asking again.

#include "features/cart/data/cart_redeem_approval.h"
#include "ready_task.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// The ports read these fields through this at the moment they are called, so a test can change the
// right, the answer or the clock between two runs. The holder is shared by the runs, which is how
// an approval from one is found by the next. Keep the object in place while its ports are in use.
struct Approvals {
    bool holds = false;
    std::optional<std::string> answer = "approval-1";
    int asked = 0;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    std::shared_ptr<RedeemApprovalHolder> holder = std::make_shared<RedeemApprovalHolder>();

    RedeemApprovalPorts ports() {
        RedeemApprovalPorts p;
        p.holdsEditOrderItems = [this] { return holds; };
        p.now = [this] { return now; };
        p.ask = [this]() -> QCoro::Task<std::optional<std::string>> {
            ++asked;
            return test::ready<std::optional<std::string>>(answer);
        };
        return p;
    }
    RedeemApproval run(const CartState& s) {
        return test::waitFor(redeemApprovalFor(std::make_shared<const CartState>(s), holder, ports()));
    }
};

CartState cart(bool certificate) {
    CartState s;
    CartItem i;
    i.id = 1;
    // The kind is left at its default, and the line is priced and redeemed as a service.
    i.service = CartService{5, "Cut", Money::fromCents(4000)};
    if (certificate)
        i.setVoucher(CartVoucher{40, "gc-7", "Spa", Money::fromCents(4000), std::nullopt, 5});
    s.items = {i};
    return s;
}

TEST(CartRedeemApproval, OnlyACertificateRedemptionByStaffWithoutTheRightAsks) {
    Approvals a;
    auto r = a.run(cart(false));
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.token);
    a.holds = true;
    r = a.run(cart(true));
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.token) << "their own token goes with the requests";
    EXPECT_EQ(a.asked, 0);

    // An empty answer means the manager refused. The question counts as asked, but nothing is
    // stored in the holder, so no token is found afterwards.
    a.holds = false;
    a.answer.reset();
    r = a.run(cart(true));
    EXPECT_FALSE(r.ok) << "a refused approval stops the write";
    EXPECT_FALSE(r.token);
    EXPECT_EQ(a.asked, 1);
    EXPECT_FALSE(heldRedeemToken(cart(true), *a.holder, a.ports()));
}

// The approval holds while its age is below 180 seconds: at 179 the first token comes back, at 180
// it is gone.
TEST(CartRedeemApproval, AnApprovalIsReusedFor179SecondsAndAskedAgainFrom180) {
    Approvals a;
    const QDateTime given = a.now;
    auto r = a.run(cart(true));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.token, "approval-1");
    EXPECT_EQ(a.asked, 1);

    // The next answer is changed early, so asking too soon would show up as approval-2.
    a.answer = "approval-2";
    a.now = given.addSecs(179);
    r = a.run(cart(true));
    EXPECT_EQ(r.token, "approval-1");
    EXPECT_EQ(a.asked, 1);
    EXPECT_EQ(heldRedeemToken(cart(true), *a.holder, a.ports()), "approval-1");
    EXPECT_FALSE(heldRedeemToken(cart(false), *a.holder, a.ports())) << "nothing to redeem, nothing sent";

    a.now = given.addSecs(180);
    // Looking up a held token applies the same limit but does not ask: the count reaches 2 only
    // through the run that follows.
    EXPECT_FALSE(heldRedeemToken(cart(true), *a.holder, a.ports()));
    r = a.run(cart(true));
    EXPECT_EQ(r.token, "approval-2");
    EXPECT_EQ(a.asked, 2);
}

} // namespace
} // namespace glimmerpad::test
