// The notification centre over a primary the test drives by hand: what it announces, how often it
// rings, and which reads it drops.

#include "core/data/notice_domains.h"
#include "features/notifications/data/notification_center.h"
#include "manual_timers.h"
#include "core/utils/detach.h"
#include "ready_task.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <vector>

using namespace glimmerpad;
using namespace glimmerpad::notifications;

namespace {

// Each id is one second later than the one before, so a higher id is also newer: id 3 is created
// at 1,741,000,003.
NotificationDto bellNotice(std::int64_t id, const char* type = "booking_request") {
    NotificationDto n;
    n.id = id;
    n.type = QString::fromLatin1(type);
    n.title = QStringLiteral("T");
    n.createdAt = QDateTime::fromSecsSinceEpoch(1'741'000'000 + id, Qt::UTC);
    return n;
}

// The primary's unread bells; a held read waits until released and then answers what is unread then.
struct BellPrimary {
    // Kept newest first, the order in which the tests expect the centre to show it.
    std::vector<NotificationDto> unread;
    bool hold = false;
    // Fails one read only; the read that throws clears it.
    bool failNext = false;
    // Counts reads as they start, so held and failed ones are included.
    int reads = 0;
    int dings = 0;
    // One entry per announcement, holding its ids, so a test can tell one call with two notices
    // from two calls with one each.
    std::vector<std::vector<std::int64_t>> announced;
    // Handles of suspended reads. They don't own the coroutines; release() resumes them.
    std::vector<std::coroutine_handle<>> waiting;

    // Both ends are included, and each id goes to the front: add(1, 3) leaves 3, 2, 1.
    void add(std::int64_t from, std::int64_t to, const char* type = "booking_request") {
        for (std::int64_t id = from; id <= to; ++id)
            unread.insert(unread.begin(), bellNotice(id, type));
    }
    // Takes the whole list out before resuming anything, because a resumed read can make the
    // centre start another that suspends and appends to waiting. Such a read is left for the next
    // release() and the loop's own list stays unchanged.
    void release() {
        auto held = std::move(waiting);
        waiting.clear();
        for (auto h : held)
            h.resume();
    }
};

// Awaiting this always suspends, and the handle goes to the primary, so the test decides when the
// read continues.
struct HeldRead {
    BellPrimary* primary;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { primary->waiting.push_back(h); }
    void await_resume() const noexcept {}
};

// The shared pointer is taken by value, so it lives in the coroutine frame and keeps the primary
// alive while a read is held. Failure and the answer are both decided after the hold, so changes
// made during it count.
QCoro::Task<std::vector<NotificationDto>> readBells(std::shared_ptr<BellPrimary> primary) {
    ++primary->reads;
    if (primary->hold) {
        HeldRead held{primary.get()};
        co_await held;
    }
    if (primary->failNext) {
        primary->failNext = false;
        throw std::runtime_error("no answer");
    }
    // A copy: QCoro's co_return moves from what it is given.
    std::vector<NotificationDto> answer = primary->unread;
    co_return answer;
}

// The centre is declared last and so destroyed first, while the timers it was built with still
// exist.
struct CentreRig {
    std::shared_ptr<BellPrimary> primary = std::make_shared<BellPrimary>();
    test::ManualTimers timers;
    std::unique_ptr<NotificationCenter> centre;

    CentreRig() {
        NotificationCenter::Operations ops;
        // The callbacks share ownership of the primary through this copy instead of pointing at
        // the rig.
        const auto p = primary;
        ops.fetch = [p] { return readBells(p); };
        // Changes the list at once and returns a finished task, so only reads can be held, never
        // the marking or clearing.
        ops.markRead = [p](std::int64_t id) {
            std::erase_if(p->unread, [id](const NotificationDto& n) { return n.id == id; });
            return test::ready();
        };
        ops.markAllRead = [p] {
            p->unread.clear();
            return test::ready();
        };
        ops.clearAll = [p] {
            p->unread.clear();
            return test::ready();
        };
        ops.onFresh = [p](const std::vector<NotificationDto>& fresh) {
            std::vector<std::int64_t> ids;
            for (const auto& n : fresh)
                ids.push_back(n.id);
            p->announced.push_back(ids);
        };
        ops.ding = [p] {
            ++p->dings;
            return test::ready();
        };
        centre = std::make_unique<NotificationCenter>(std::move(ops), timers.factory());
    }
    // Moves the manual clock by exactly one poll period. An unheld read finishes before this
    // returns, so tests can check the state on the next line.
    void poll() { timers.advance(NotificationCenter::kPollPeriod); }
    std::vector<std::int64_t> shownIds() const {
        std::vector<std::int64_t> out;
        for (const auto& n : centre->state().items)
            out.push_back(n.id);
        return out;
    }
};

} // namespace

TEST(NotificationCenter, TheFirstReadIsSilentAndLaterOnesAnnounceOnlyWhatIsNew) {
    CentreRig rig;
    rig.primary->add(1, 3);
    NotificationRefreshSignal bells;
    // Starting reads at once, without any timer step. The three notices count as unread but form
    // the baseline, so nothing rings.
    rig.centre->start({&bells});
    EXPECT_EQ(rig.centre->state().unreadCount, 3);
    EXPECT_TRUE(rig.centre->state().fresh.empty());
    EXPECT_EQ(rig.primary->dings, 0);
    EXPECT_TRUE(rig.primary->announced.empty());

    rig.primary->add(4, 4, "booking_restore_failed");
    rig.poll();
    EXPECT_EQ(rig.centre->state().unreadCount, 4);
    // Only 4 is passed on, though the read returned 4, 3, 2 and 1: the centre compares with what
    // it already knows.
    EXPECT_EQ(rig.primary->announced, (std::vector<std::vector<std::int64_t>>{{4}}));
    EXPECT_EQ(rig.primary->dings, 1);

    // Two at once ring once; a nudge of the bell table reads at once, without waiting for the timer.
    rig.primary->add(5, 6);
    bells.nudge();
    EXPECT_EQ(rig.shownIds(), (std::vector<std::int64_t>{6, 5, 4, 3, 2, 1}));
    // Both arrive in one announcement, newest first, which is why the bell goes from one ring to
    // two and not three.
    EXPECT_EQ(rig.primary->announced.back(), (std::vector<std::int64_t>{6, 5}));
    EXPECT_EQ(rig.primary->dings, 2);

    // Read on another device: it goes from the list and nothing is announced.
    std::erase_if(rig.primary->unread, [](const NotificationDto& n) { return n.id == 5; });
    rig.poll();
    EXPECT_EQ(rig.centre->state().unreadCount, 5);
    // The fresh list belongs to the latest read alone; 6 and 5 from the read before must not
    // linger in it.
    EXPECT_TRUE(rig.centre->state().fresh.empty());
    EXPECT_EQ(rig.primary->dings, 2);

    // The centre has two triggers, the poll timer and the refresh signal. Both are tried after
    // disposal, and notice 7 must not appear through either.
    rig.centre->dispose();
    rig.primary->add(7, 7);
    rig.poll();
    bells.nudge();
    EXPECT_EQ(rig.centre->state().unreadCount, 5) << "a disposed centre reads no more";
}

TEST(NotificationCenter, RequestsDuringAReadBecomeOneMoreRead) {
    CentreRig rig;
    rig.primary->add(1, 2);
    rig.centre->start({});
    ASSERT_EQ(rig.primary->reads, 1);
    // Set after the first read has finished, so it is the poll's read that hangs.
    rig.primary->hold = true;
    rig.poll();
    ASSERT_EQ(rig.primary->waiting.size(), 1u);
    for (int i = 0; i < 3; ++i)
        utils::detach(rig.centre->refresh(), {});
    // Still two: the three refreshes made while a read was running have not started reads of their
    // own.
    EXPECT_EQ(rig.primary->reads, 2);
    rig.primary->add(3, 3);
    // Hold is still on, so the follow-up read is suspended as well and needs its own release. The
    // cap of three rounds ends the loop even if the centre kept asking for more.
    for (int round = 0; round < 3 && !rig.primary->waiting.empty(); ++round)
        rig.primary->release();
    EXPECT_EQ(rig.primary->reads, 3) << "exactly one more read after the running one";
    EXPECT_EQ(rig.shownIds(), (std::vector<std::int64_t>{3, 2, 1}));
}

TEST(NotificationCenter, AReadOverlappingMarkReadDropsItsResult) {
    CentreRig rig;
    rig.primary->add(1, 3);
    rig.centre->start({});
    rig.primary->hold = true;
    rig.poll(); // this read will answer 1, 2 and 3 only if nothing drops it
    // Copied before marking, because markRead removes notice 2 from the primary's list and the
    // stale answer must still contain it.
    const auto before = rig.primary->unread;
    utils::detach(rig.centre->markRead(2), {});
    // Notice 2 leaves the shown list straight away, while the poll's read is still suspended.
    EXPECT_EQ(rig.shownIds(), (std::vector<std::int64_t>{3, 1}));
    rig.primary->unread = before; // the read in flight saw the notice still unread
    // The resumed read answers with 3, 2 and 1. Accepting that would bring 2 back, so the centre
    // must discard it. Hold is still on, so a read started now would stay suspended and can't hide
    // the effect.
    rig.primary->release();
    EXPECT_EQ(rig.shownIds(), (std::vector<std::int64_t>{3, 1}));
    EXPECT_EQ(rig.centre->state().unreadCount, 2);
}

TEST(NotificationCenter, SixHundredUnreadAreNeverAnnouncedAgain) {
    CentreRig rig;
    rig.primary->add(1, 600);
    rig.centre->start({});
    // Each poll returns the same 600. If the centre remembered only some of the ids it had seen,
    // the rest would come up as new here.
    for (int i = 0; i < 3; ++i)
        rig.poll();
    EXPECT_TRUE(rig.primary->announced.empty());
    EXPECT_EQ(rig.primary->dings, 0);
    rig.primary->add(601, 601);
    rig.poll();
    // One notice over a known set of 600 is announced alone.
    EXPECT_EQ(rig.primary->announced, (std::vector<std::vector<std::int64_t>>{{601}}));
    EXPECT_EQ(rig.centre->state().unreadCount, 601);
}

TEST(NotificationCenter, AFailedReadKeepsTheLastStateAndDoesNotCountAsTheFirst) {
    CentreRig rig;
    rig.primary->add(1, 2);
    rig.primary->failNext = true;
    rig.centre->start({});
    EXPECT_EQ(rig.centre->state().unreadCount, 0);
    // This is the second attempt but the first answer, so it sets the baseline and stays silent
    // about 1 and 2.
    rig.poll();
    EXPECT_EQ(rig.centre->state().unreadCount, 2);
    EXPECT_TRUE(rig.primary->announced.empty()) << "the first read that came back is the silent one";
    rig.primary->failNext = true;
    rig.primary->add(3, 3);
    rig.poll();
    // Notice 3 is already on the primary, but the failed read neither shows it nor clears the two
    // from before.
    EXPECT_EQ(rig.centre->state().unreadCount, 2);
    rig.poll();
    // The failure must not mark 3 as seen, so the next good read still announces it.
    EXPECT_EQ(rig.primary->announced, (std::vector<std::vector<std::int64_t>>{{3}}));
}

TEST(NotificationCenter, InboxKeysCountOnlyChangesAfterTheFirst) {
    InboxKeyTracker tracker;
    const std::optional<QString> none;
    EXPECT_FALSE(tracker.changed(QStringLiteral("a")));
    // A missing key is no change and doesn't replace the remembered one: "a" right after it still
    // counts as the same, and only "b" differs.
    EXPECT_FALSE(tracker.changed(none));
    EXPECT_FALSE(tracker.changed(QStringLiteral("a")));
    EXPECT_TRUE(tracker.changed(QStringLiteral("b")));
}

TEST(NotificationCenter, DomainsOfNoticeTypes) {
    using models::DataDomain;
    struct Case {
        std::vector<QString> types;
        std::vector<DataDomain> domains;
    };
    // The first case gathers the domains of several types into one set. The last shows that
    // booking_cancelled, egift_attention and an unknown type bring none.
    const Case cases[] = {
        {{QStringLiteral("booking_restore_failed"), QStringLiteral("unbooked_card_charge"),
          QStringLiteral("booking_request")},
         {DataDomain::bookingRequests, DataDomain::appointments, DataDomain::tickets, DataDomain::reporting}},
        {{QStringLiteral("customer_appointment_cancelled"), QStringLiteral("booking_confirmed")}, {DataDomain::appointments}},
        {{QStringLiteral("booking_cancelled"), QStringLiteral("egift_attention"), QStringLiteral("other")}, {}},
    };
    for (const auto& c : cases) {
        const auto set = data::notificationDomainsFor(c.types);
        // Comparing as vectors makes order matter, so each expected list must follow the set's own
        // iteration order.
        EXPECT_EQ(std::vector<DataDomain>(set.begin(), set.end()), c.domains);
    }
}
