/*
 * Checks that a tap on a service waits for its add-ons up to a limit of 1500 milliseconds and then
 * goes on without them. A tap runs addOnsWithin over a shared CartAddOns cache; the links come
 * only when the test calls answer(), and the limit passes only when the test advances the manual
 * timers. Whichever comes first, the answer, a failure or the limit, settles the offer. A load
 * that comes too late for its own tap still runs to its end and fills the cache for the next one.
 */
#include "features/sales/data/add_on_offer_wait.h"

#include "support/manual_timers.h"
#include "wait.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <gtest/gtest.h>

namespace glimmerpad::checkin {
namespace {

// A primary that answers the links only when the test says so, and then the services at once.
struct HeldAddOnCatalogue : AddOnCatalogue {
    // A promise is finished once, so answer() may be called once for each catalogue. It must be
    // started before it can take a result, which the constructor sees to.
    QPromise<AddOnLinks> held;
    int linkReads = 0;
    bool fail = false;
    HeldAddOnCatalogue() { held.start(); }
    QCoro::Task<AddOnLinks> links() override {
        ++linkReads;
        AddOnLinks got = co_await held.future();
        // Looked at only after the wait, so a failure also arrives when the test calls answer().
        if (fail)
            throw std::runtime_error("no route");
        co_return got;
    }
    QCoro::Task<std::vector<AddOnService>> activeServices() override {
        AddOnService a;
        a.service.id = 8;
        a.service.name = QStringLiteral("Hand massage");
        co_return std::vector<AddOnService>{a};
    }
    void answer() {
        // Service 1 is the one tap() asks about, and 8 is the id activeServices() gives its
        // add-on; the two must agree for an offer to appear.
        held.addResult(AddOnLinks{{1, {8}}});
        held.finish();
    }
};

struct OfferWait {
    std::shared_ptr<HeldAddOnCatalogue> primary = std::make_shared<HeldAddOnCatalogue>();
    std::shared_ptr<CartAddOns> addOns = std::make_shared<CartAddOns>(primary.get());
    test::ManualTimers timers;
    std::optional<std::vector<AddOnService>> offered;

    void tap() {
        offered.reset();
        // The lambda captures nothing and takes the object as a parameter: parameters are kept in
        // the coroutine's frame, while captures would go with the lambda at the end of this
        // statement.
        [](OfferWait* self) -> QCoro::Task<> {
            self->offered = co_await addOnsWithin(self->addOns, self->primary, 1, self->timers.make());
        }(this);
    }
};

TEST(AddOnOfferWait, ASlowPrimaryCountsAsNoAddOnsAfterTheLimit) {
    OfferWait w;
    w.tap();
    // The condition is never true, so this only lets the event loop run for a while before
    // checking that nothing was offered.
    test::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(w.offered) << "the load is still within its time";
    EXPECT_EQ(w.timers.starts(), (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1500)}));
    w.timers.advance(std::chrono::milliseconds(1499));
    test::waitUntil([] { return false; }, 20);
    EXPECT_FALSE(w.offered);
    w.timers.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(test::waitUntil([&] { return w.offered.has_value(); }));
    EXPECT_TRUE(w.offered->empty()) << "the service goes in at once, without the picker";

    // The late answer fills the cache; the next tap finds the add-on in memory, without a timer.
    w.primary->answer();
    ASSERT_TRUE(test::waitUntil([&] { return w.addOns->linksLoaded(); }));
    const auto started = w.timers.starts().size();
    w.tap();
    ASSERT_TRUE(test::waitUntil([&] { return w.offered.has_value(); }));
    ASSERT_EQ(w.offered->size(), 1u);
    EXPECT_EQ(w.offered->at(0).service.name, QStringLiteral("Hand massage"));
    EXPECT_EQ(w.timers.starts().size(), started) << "an answer from memory waits for nothing";
    EXPECT_EQ(w.primary->linkReads, 1);
}

TEST(AddOnOfferWait, AFailedLoadCountsAsNoneAndTheCallerMayGoFirst) {
    OfferWait w;
    w.primary->fail = true;
    w.tap();
    w.primary->answer();
    ASSERT_TRUE(test::waitUntil([&] { return w.offered.has_value(); }));
    EXPECT_TRUE(w.offered->empty());
    EXPECT_EQ(w.timers.pending(), 0) << "the limit is dropped once the load has answered";

    // The panel that asked is gone before the answer: what the load reads stays alive until it ends.
    OfferWait late;
    std::weak_ptr<CartAddOns> cache = late.addOns;
    late.tap();
    // With the panel's share dropped, only the running load can keep the cache alive, and the weak
    // pointer shows when it lets go.
    late.addOns.reset();
    late.timers.advance(std::chrono::milliseconds(1500));
    ASSERT_TRUE(test::waitUntil([&] { return late.offered.has_value(); }));
    EXPECT_FALSE(cache.expired()) << "the load still holds its cache";
    late.primary->answer();
    ASSERT_TRUE(test::waitUntil([&] { return cache.expired(); }));
}

} // namespace
} // namespace glimmerpad::checkin
