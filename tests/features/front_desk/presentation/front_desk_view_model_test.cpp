// The front desk's queue over canned lists: the one-shot waiting request, session filtering and
// card refreshes that leave unchanged cards alone.

#include "features/front_desk/presentation/front_desk_view_model.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace {

// Fixed instant behind the times used here: ticket() dates tickets back from it and the view
// model's clock returns it, so the expected waiting texts don't depend on when the tests run.
const QDateTime kNow(QDate(2026, 12, 18), QTime(10, 0));

// Answers from public fields that a test may change between reads. Each coroutine returns the
// field as it stands when its body runs, so data swapped in later shows up only after another
// read.
struct CannedRepository : FrontDeskRepository {
    CannedRepository() : FrontDeskRepository({}) {}
    std::vector<models::TicketWithDetails> tickets;
    std::optional<std::int64_t> session = 7;
    // Goes up once per run of activeTickets(), which lets a test tell a card refresh or a shared
    // read from an extra trip to the repository.
    int ticketReads = 0;
    QCoro::Task<std::vector<models::TicketWithDetails>> activeTickets() override {
        ++ticketReads;
        co_return tickets;
    }
    QCoro::Task<std::optional<std::int64_t>> currentSessionId() override { co_return session; }
    QCoro::Task<std::vector<QueueAppointment>> todayAppointments(QDateTime) override { co_return {}; }
    std::vector<staff::StaffDto> staffList;
    QCoro::Task<std::vector<staff::StaffDto>> activeStaff() override { co_return staffList; }
    FrontDeskSettings storeSettings;
    QCoro::Task<FrontDeskSettings> settings() override { co_return storeSettings; }
};

// Builds a ticket with one service line. An empty session means the ticket belongs to no session,
// which the queue treats differently from belonging to another one.
models::TicketWithDetails ticket(std::int64_t id, const char* status, std::optional<std::int64_t> session,
                                 int minutesAgo) {
    models::TicketWithDetails t;
    t.ticket.id = id;
    t.ticket.status = QString::fromLatin1(status);
    t.ticket.sessionId = session;
    // 65 minutes ago becomes -3900 seconds, so the ticket is created at 08:55 against a clock of
    // 10:00.
    t.ticket.createdAt = kNow.addSecs(-60 * minutesAgo);
    models::TicketServiceDto line;
    line.id = id * 10;
    line.serviceName = QStringLiteral("Cut");
    // Any status other than "waiting" gives an "in_service" line, so a "ready" ticket still
    // carries a line in service.
    line.status = t.ticket.status == QLatin1String("waiting") ? QStringLiteral("waiting") : QStringLiteral("in_service");
    t.services.push_back(line);
    return t;
}

// Holds what a view model is built from. It must outlive the views it makes, because they are
// handed the address of pending.
struct Desk {
    std::shared_ptr<CannedRepository> repo = std::make_shared<CannedRepository>();
    // Shared by all views made from one Desk, so a request consumed by the first is gone for the
    // second.
    std::optional<QString> pending;
    std::shared_ptr<ScreenServices> services = [] {
        auto s = std::make_shared<ScreenServices>();
        s->clock = [] { return kNow; };
        return s;
    }();
    // Left empty, it stands for a desk with no inbox. Set it before make(), which copies it into
    // the dependencies.
    std::function<QCoro::Task<PendingBookingRequests>()> bookingRequests;
    // Returns once the layout is known and the waiting list has left Loading, so callers can check
    // tabs and counts at once. Running out of time records a failure but still returns the view.
    // Staff pills and booking counts are not part of this wait.
    std::unique_ptr<FrontDeskViewModel> make() {
        FrontDeskViewModel::Deps d;
        d.repository = repo;
        d.pendingQueueTab = &pending;
        d.pendingBookingRequests = bookingRequests;
        auto vm = std::make_unique<FrontDeskViewModel>(services, d);
        EXPECT_TRUE(test::waitUntil([&] { return vm->layoutKnown() && vm->waitingState() != FrontDeskViewModel::Loading; }));
        return vm;
    }
};

TEST(FrontDeskQueue, OpensOnWaitingExactlyOnce) {
    setActiveLanguage(AppLanguage::English);
    Desk desk;
    desk.pending = QStringLiteral("waiting");
    const auto first = desk.make();
    EXPECT_EQ(first->selectedTab(), FrontDeskViewModel::Waiting);
    EXPECT_FALSE(desk.pending.has_value()) << "the request is consumed";
    const auto second = desk.make();
    EXPECT_EQ(second->selectedTab(), FrontDeskViewModel::InService);

    desk.pending = QStringLiteral("appointments");
    const auto third = desk.make();
    EXPECT_EQ(third->selectedTab(), FrontDeskViewModel::InService) << "any other value is thrown away";
    EXPECT_FALSE(desk.pending.has_value());

    // A request written while a view exists waits for the next view.
    desk.pending = QStringLiteral("waiting");
    // Reloading the existing view must neither switch its tab nor consume the request.
    third->reload();
    EXPECT_TRUE(test::waitUntil([&] { return third->waitingState() != FrontDeskViewModel::Loading; }));
    EXPECT_EQ(third->selectedTab(), FrontDeskViewModel::InService);
    EXPECT_TRUE(desk.pending.has_value());
}

TEST(FrontDeskQueue, CountsTheCurrentSessionAndRebuildsOnlyChangedCards) {
    setActiveLanguage(AppLanguage::English);
    Desk desk;
    // With session 7 current, tickets 1 and 2 make up the in-service count and ticket 3 drops out
    // for session 6. Tickets 4 and 5 are the waiting pair, 0 and 65 minutes old.
    desk.repo->tickets = {ticket(1, "in_service", 7, 40), ticket(2, "ready", std::nullopt, 30),
                          ticket(3, "in_service", 6, 90), ticket(4, "waiting", 7, 0), ticket(5, "waiting", 7, 65)};
    const auto vm = desk.make();
    EXPECT_EQ(vm->inServiceCount(), 2) << "a ticket of another session is left out; one without a session stays";
    EXPECT_EQ(vm->waitingCount(), 2);
    EXPECT_EQ(vm->waitingCards()->get(0).value("waited").toString(), QStringLiteral("Just arrived"));
    EXPECT_EQ(vm->waitingCards()->get(1).value("waited").toString(), QStringLiteral("1h5m"));

    EXPECT_EQ(vm->refreshCards(kNow), 0) << "nothing changed, nothing rebuilt";
    // A tick that changes no text rebuilds nothing; a minute on, the two waiting times move.
    EXPECT_EQ(vm->refreshCards(kNow.addSecs(30)), 0);
    // Ticket 4 goes from "Just arrived" to "1m" and ticket 5 from 65 to 66 minutes, while the
    // in-service cards keep their content.
    EXPECT_EQ(vm->refreshCards(kNow.addSecs(60)), 2);
    EXPECT_EQ(vm->waitingCards()->get(0).value("waited").toString(), QStringLiteral("1m"));
    const int reads = desk.repo->ticketReads;
    vm->refreshCards(kNow.addSecs(90));
    EXPECT_EQ(desk.repo->ticketReads, reads) << "the clock reads nothing from the primary";
}

TEST(FrontDeskQueue, TheStaffStripFollowsTheQueuesOneRead) {
    setActiveLanguage(AppLanguage::English);
    Desk desk;
    // Declared before the view model so that it is destroyed after it; the services are given only
    // its address.
    data::DomainBus bus;
    desk.services->bus = &bus;
    staff::StaffDto ann;
    ann.id = 3;
    ann.name = QStringLiteral("Ann");
    desk.repo->staffList = {ann};
    auto serving = ticket(1, "in_service", 7, 20);
    models::StaffAssignmentDto by;
    by.staffId = 3;
    by.staffName = QStringLiteral("Ann");
    serving.services[0].assignments.push_back(by);
    desk.repo->tickets = {serving};
    const auto vm = desk.make();
    // Reads the pills afresh on each call. An empty string means no pill exists yet, which the
    // first wait below relies on.
    const auto status = [&] {
        const auto pills = vm->staffPills();
        return pills.isEmpty() ? QString() : pills.at(0).toMap().value("status").toString();
    };
    ASSERT_TRUE(test::waitUntil([&] { return !status().isEmpty(); }));
    EXPECT_EQ(status(), QStringLiteral("busy"));
    EXPECT_EQ(desk.repo->ticketReads, 1) << "the cards and the strips share one read of the queue";

    // The service ends on another device: one read again, and both the queue and the strip follow.
    desk.repo->tickets = {};
    // The ticket list is emptied first, so the read this triggers already finds the service gone.
    // The staff list stays the same, so the pill changes through tickets alone.
    desk.services->bus->invalidateDomains({data::DataDomain::tickets});
    ASSERT_TRUE(test::waitUntil([&] { return status() == QLatin1String("available"); }));
    EXPECT_EQ(vm->inServiceCount(), 0);
    EXPECT_EQ(desk.repo->ticketReads, 2);
}

TEST(FrontDeskQueue, BookingRequestsHeaderNeedsPendingRequestsItCanShow) {
    struct Case {
        const char* name;
        bool appointments;
        PendingBookingRequests pending;
        bool failed;
        bool shown;
        int count;
    };
    // The count is the sum of both kinds whatever the setting, but with appointments off only a
    // reschedule brings up the header: {2, 0} counts 2 and stays hidden, {2, 1} counts 3 and
    // shows.
    const Case cases[] = {
        {"appointments on, nothing pending", true, {0, 0}, false, false, 0},
        {"appointments on, bookings and reschedules", true, {2, 1}, false, true, 3},
        {"appointments off, a reschedule pending", false, {2, 1}, false, true, 3},
        {"appointments off, bookings only", false, {2, 0}, false, false, 2},
        {"a failed read counts nothing", true, {5, 5}, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        desk.repo->storeSettings.appointmentsEnabled = c.appointments;
        // Captures the case by value, so the stored function doesn't depend on the loop variable.
        // It returns ready-made tasks and is no coroutine itself, so its captures are needed only
        // during the call.
        desk.bookingRequests = [c]() -> QCoro::Task<PendingBookingRequests> {
            if (c.failed)
                return test::failed<PendingBookingRequests>(
                    std::make_exception_ptr(std::runtime_error("inbox unreachable")));
            return test::ready<PendingBookingRequests>(c.pending);
        };
        const auto vm = desk.make();
        // The result is ignored on purpose: rows expecting zero never meet the condition and use
        // up the limit, which gives a wrong count time to appear before the checks.
        test::waitUntil([&] { return vm->bookingRequestCount() > 0; }, 300);
        EXPECT_EQ(vm->showBookingRequests(), c.shown);
        EXPECT_EQ(vm->bookingRequestCount(), c.count);
    }
    Desk none;
    EXPECT_FALSE(none.make()->showBookingRequests()) << "no inbox, no header";
}

} // namespace
