// The appointment client and its shared reads over the in-process primary holding the
// demonstration store: what a write changes reads again once, because the primary's reply names
// what changed.

#include "core/booking/store_hours.h"
#include "core/database/ops/row_operations.h"
#include "features/appointment/data/appointment_queries.h"
#include "features/appointment/data/appt_item.h"
#include "features/appointment/data/calendar_layout.h"
#include "features/appointment/data/calendar_staff.h"
#include "features/staff/data/staff_dto.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/staff/data/active_tickets.h"
#include "screen_rig.h"
#include "shared/ui/query.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <set>

using namespace glimmerpad;
using appointment::AppointmentQueries;

namespace {

// Counts the requests of each "METHOD path" on their way to the primary.
class DemoCountingFront : public network::HttpTransport {
public:
    // The transport passed in is the one that really sends; this class counts and then hands over.
    explicit DemoCountingFront(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    // The key is made of method and path without the query parameters, so reads of different
    // windows add up under one entry.
    std::shared_ptr<std::map<std::string, int>> sent = std::make_shared<std::map<std::string, int>>();
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // The coroutine keeps its own reference to the transport, which therefore stays alive
        // through the wait even if this object is gone by then.
        const auto inner = inner_;
        // Counted before sending, so a request that fails counts too.
        ++(*sent)[request.method + " " + request.path];
        co_return co_await inner->send(request);
    }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// The order of the members matters. Building the rig fills in the front, so the front must be
// constructed first; declared after the rig, it would be reset to null. Destruction runs
// backwards, so the queries go before the rig whose bus they point to.
struct DemoApptRig {
    std::shared_ptr<DemoCountingFront> front;
    test::ScreenRig rig;
    std::shared_ptr<appointment::AppointmentRepository> repository;
    std::unique_ptr<AppointmentQueries> queries;

    static test::ScreenRigOptions options(std::shared_ptr<DemoCountingFront>& front) {
        test::ScreenRigOptions o;
        // Eight in the morning of the real current day, the same day that dayKey counts from.
        o.clock = QDateTime(QDate::currentDate(), QTime(8, 0), Qt::LocalTime);
        // Called while the rig is being built. It stores the front in the struct's member, held by
        // reference, and gives the same object to the client's side, so the tests can read its
        // counts.
        o.wrap = [&front](std::shared_ptr<network::InProcessTransport> inner) {
            front = std::make_shared<DemoCountingFront>(inner);
            return std::shared_ptr<network::HttpTransport>(front);
        };
        return o;
    }
    DemoApptRig() : rig(options(front)) {
        repository = std::make_shared<appointment::AppointmentRepository>([c = rig.client] { return c; });
        queries = std::make_unique<AppointmentQueries>(repository, &rig.bus);
    }
    // Asking for a request that was never sent gives 0 and adds an entry for it. That works in a
    // const method because the map lies behind a pointer.
    int sent(const std::string& what) const { return (*front->sent)[what]; }
    QString dayKey(int daysAhead) const {
        const QDate day = QDate::currentDate().addDays(daysAhead);
        // From local midnight to the next local midnight, so 0 is today and 1 is tomorrow. Equal
        // days give equal keys, which is how two watchers come to share one window.
        return appointment::appointmentWindowKey(QDateTime(day, QTime(0, 0), Qt::LocalTime),
                                                 QDateTime(day.addDays(1), QTime(0, 0), Qt::LocalTime));
    }
    // The watched window's value once its read has ended.
    appointment::AppointmentList settled(const QString& key) {
        // Waiting for a value alone is not enough, as an older value can still be there while the
        // window reads again. If the wait runs out, the test fails and the caller gets an empty
        // list.
        EXPECT_TRUE(test::waitUntil([&] { return queries->window().value(key) && !queries->window().loading(key); }));
        return queries->window().value(key).value_or(appointment::AppointmentList());
    }
};

// Moves the first booking of tomorrow to a day without bookings and follows both windows. The
// count of reads is taken before the write and compared once everything has settled.
TEST(AppointmentsOverTheDemoStore, ARescheduleMovesTheAppointmentAndEachWindowReadsOnce) {
    DemoApptRig demo;
    const QString tomorrow = demo.dayKey(1);
    const QString later = demo.dayKey(9); // past the demonstration store's bookings
    auto tomorrowWatch = demo.queries->window().watch(tomorrow);
    // A second watcher of the same key, which must not cause a read of its own.
    auto otherScreen = demo.queries->window().watch(tomorrow);
    auto laterWatch = demo.queries->window().watch(later);
    const auto booked = appointment::scheduledEarliestFirst(demo.settled(tomorrow));
    ASSERT_FALSE(booked.empty()) << "the demonstration store books the coming days";
    EXPECT_TRUE(demo.settled(later).empty());
    const int reads = demo.sent("GET /api/appointments");
    // Three watchers over two keys make two reads.
    EXPECT_EQ(reads, 2) << "one read per window, whoever watches it";

    const auto& moving = booked.front();
    const QDateTime target(QDate::currentDate().addDays(9), QTime(11, 0), Qt::LocalTime);
    test::waitFor(demo.repository->reschedule(moving.id, target));
    // Both ends of the move have to settle: the later day holds its one booking, and tomorrow is
    // no longer loading.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto v = demo.queries->window().value(later);
        return v && v->size() == 1 && !demo.queries->window().loading(tomorrow);
    }));
    const auto moved = demo.settled(later);
    EXPECT_EQ(moved.at(0).id, moving.id);
    EXPECT_EQ(moved.at(0).scheduledAt, target);
    for (const auto& a : demo.settled(tomorrow))
        EXPECT_NE(a.id, moving.id) << "gone from the day it left";
    // Works off what is still pending before counting, so that a surplus read would have been sent
    // and would show.
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(demo.sent("GET /api/appointments"), reads + 2) << "each live window once";
}

// One write touches two kinds of data, the appointments and the tickets. Each has a watcher here,
// and each must read again exactly once.
TEST(AppointmentsOverTheDemoStore, ACheckInOpensItsTicketAndTheWindowAndTheTicketsReadOnce) {
    DemoApptRig demo;
    const QString today = demo.dayKey(0);
    auto watch = demo.queries->window().watch(today);
    const auto waiting = appointment::scheduledEarliestFirst(demo.settled(today));
    ASSERT_FALSE(waiting.empty()) << "today's bookings after eight";

    // Another screen's list of the tickets at the desk.
    QObject page;
    // The page owns the query and deletes it. As it is declared after the rig, it goes first,
    // while the rig's services are still there.
    auto* tickets = new QueryOf<std::vector<models::TicketWithDetails>>(QStringLiteral("deskTickets"), &page);
    tickets->setFetch([client = demo.rig.client] { return ticket::fetchActiveTickets(client); });
    // Ties the query to changes of the tickets, so the check-in below makes it read again without
    // a call from the test. The first read is asked for by hand.
    tickets->watch(demo.rig.services(), {models::DataDomain::tickets});
    tickets->reload();
    ASSERT_TRUE(test::waitUntil([&] { return tickets->ready(); }));
    const std::size_t before = tickets->value()->size();
    const int windowReads = demo.sent("GET /api/appointments");
    const int ticketReads = demo.sent("GET /api/tickets");

    const auto outcome = test::waitFor(demo.repository->checkIn(waiting.front().id, {}));
    ASSERT_TRUE(outcome.ticketId);
    // Waits for the reread to bring exactly one ticket more than before.
    ASSERT_TRUE(test::waitUntil([&] { return tickets->ready() && tickets->value()->size() == before + 1; }));
    bool listed = false;
    for (const auto& t : *tickets->value())
        listed = listed || t.ticket.id == *outcome.ticketId;
    EXPECT_TRUE(listed) << "the new ticket waits at the desk";
    const auto now = demo.settled(today);
    for (const auto& a : now) {
        if (a.id == waiting.front().id) {
            EXPECT_EQ(a.status, "checked_in");
        }
    }
    // The counts are compared only after the pending events are done, or a second read still to
    // come would be missed.
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(demo.sent("GET /api/appointments"), windowReads + 1);
    EXPECT_EQ(demo.sent("GET /api/tickets"), ticketReads + 1);
}

// Goes from the watched window through the items and staff columns to the layout of each column,
// and checks that no booking with a service gets lost on the way.
TEST(AppointmentsOverTheDemoStore, TodaysWindowLaysOutInEveryStaffColumn) {
    DemoApptRig demo;
    const QString today = demo.dayKey(0);
    auto watch = demo.queries->window().watch(today);
    std::vector<appointment::ApptItemPtr> items;
    for (const auto& dto : demo.settled(today))
        items.push_back(appointment::ApptItem::fromDto(dto));
    ASSERT_GE(items.size(), 3u) << "the demonstration store books today";

    std::vector<appointment::StaffColumn> roster;
    // The initials stay empty, since the checks use just the id and the name of a column.
    for (const auto& member : test::waitFor(staff::fetchActiveStaff(demo.rig.client)))
        roster.push_back({member.id, member.name, QString()});
    const auto columns = appointment::calendarStaffColumns(roster, items);
    std::set<std::int64_t> shown;
    int busyColumns = 0;
    for (const auto& column : columns) {
        SCOPED_TRACE(column.name.toStdString());
        // Gathers the bookings with at least one line of this column's staff member. A booking
        // served by two people goes into both of their columns.
        std::vector<appointment::ApptItemPtr> theirs;
        for (const auto& item : items) {
            bool serves = false;
            for (const auto& line : item->services)
                serves = serves || line.staffId == column.id;
            if (serves)
                theirs.push_back(item);
        }
        // The column starts at minute 480, eight in the morning.
        const auto layout = appointment::layoutDayColumn(theirs, 8 * 60, column.id);
        std::set<std::int64_t> inColumn;
        for (const auto& block : layout.blocks) {
            inColumn.insert(block.item->appointmentId);
            EXPECT_GE(block.height, appointment::kCalendarMinBlockHeight);
            EXPECT_EQ(block.forStaffId, column.id);
        }
        // Bookings the layout hides are added to the shown ones, so that the count below covers
        // them all.
        for (const auto& hidden : layout.hiddenItems)
            inColumn.insert(hidden->appointmentId);
        EXPECT_EQ(inColumn.size(), theirs.size()) << "each of the column's bookings shows or waits behind a marker";
        busyColumns += theirs.empty() ? 0 : 1;
        shown.insert(inColumn.begin(), inColumn.end());
    }
    for (const auto& item : items) {
        // A booking without services belongs to no column and is left out of the check.
        if (!item->services.empty()) {
            EXPECT_TRUE(shown.count(item->appointmentId)) << item->appointmentId;
        }
    }
    // Guards against a day whose bookings all fall to one person, which would hardly test the
    // columns.
    EXPECT_GE(busyColumns, 2) << "today's bookings spread over the staff";
}

// Compares two sources: the bookings come through the client, while the opening hours and the
// address are read straight from the store's database.
TEST(AppointmentsOverTheDemoStore, TheStoreIsOpenOnEveryDayItBooksAndItsAddressLiesInItsZone) {
    DemoApptRig demo;
    const db::StoreSetting settings = db::readStoreSettings(*demo.rig.demo().db);
    const auto hours = booking::StoreHours::parseStored(settings.storeHoursJson, settings.holidaysJson);
    int bookedDays = 0;
    // The coming week: every weekday once, today's bookings included.
    for (int ahead = 0; ahead < 7; ++ahead) {
        const QString key = demo.dayKey(ahead);
        // Each day is watched for its own turn of the loop only.
        auto watch = demo.queries->window().watch(key);
        const auto day = demo.settled(key);
        const QDate date = QDate::currentDate().addDays(ahead);
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        // A day without bookings may be a closed one, so nothing is asked of it.
        if (day.empty())
            continue;
        ++bookedDays;
        const auto open = hours.forDate(date);
        // The day needs hours at all, and they must span some time: equal opening and closing
        // times fail.
        ASSERT_TRUE(open && open->open < open->close) << "a day with bookings is a day the store is open";
    }
    // Keeps the loop from passing on an empty book: at least five of the seven days must have been
    // checked.
    EXPECT_GE(bookedDays, 5) << "the demonstration books most days of the week";
    EXPECT_EQ(settings.timezone, "America/New_York");
    EXPECT_NE(settings.storeAddress.find("New York, NY"), std::string::npos) << settings.storeAddress;
}

} // namespace
