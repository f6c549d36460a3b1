// The appointment reads screens share: one read per window key, read again when the primary names
// the appointments domain on a write's reply, and the calendar's one-shot focus request.

#include "core/data/changed_domains_interceptor.h"
#include "core/data/domain_bus.h"
#include "features/appointment/data/appointment_client_rig.h"
#include "features/appointment/data/appointment_queries.h"
#include "held_transport.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace glimmerpad;
using appointment::AppointmentQueries;
using appointment::appointmentWindowKey;

namespace {

// Puts a holding transport and a domain bus around the base rig. Requests made through the shared
// repository pass the holding transport, then the recording front, then the primary. The bus is
// declared before the queries that point to it, so it is destroyed after them.
struct ApptQueriesRig : test::ApptClientRig {
    data::DomainBus bus;
    std::shared_ptr<appointment::AppointmentRepository> shared;
    std::unique_ptr<AppointmentQueries> queries;

    // Holds the reads a test asks it to, in front of the recording front.
    std::shared_ptr<test::HeldTransport> held = std::make_shared<test::HeldTransport>(front);

    ApptQueriesRig() {
        network::Headers headers;
        headers.set("Authorization", "Bearer " + store.lanToken);
        headers.set("X-Action-Token", store.deskToken);
        // Replaces the base rig's client. The base repository keeps the earlier one, which skips
        // both the holding transport and the interceptor, so tests here write through the shared
        // repository.
        client = std::make_shared<network::ApiClient>(held, headers);
        // Passes the domains named on a reply to the bus, which is what makes the queries read
        // again after a write.
        client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
        shared = std::make_shared<appointment::AppointmentRepository>([c = client] { return c; });
        queries = std::make_unique<AppointmentQueries>(shared, &bus);
    }
    // The appointment list reads sent so far, each as its query text.
    std::vector<QUrlQuery> listReads() const {
        // Counted at the recording front, behind the holding transport, so a read still held back
        // is not in the list yet.
        std::vector<QUrlQuery> out;
        for (const auto& r : front->sent)
            if (r.method == "GET" && r.path == "/api/appointments") {
                QUrlQuery q;
                // Expects every query parameter to be stored as text; another type would make the
                // conversion throw.
                for (auto it = r.queryParameters.begin(); it != r.queryParameters.end(); ++it)
                    q.addQueryItem(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
                out.push_back(q);
            }
        return out;
    }
};

QDateTime apptLocal(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), Qt::LocalTime);
}

// Follows three windows through a first read, a shared read and a write, counting list reads on
// the way: one for the day, three once the week and the later window are read, five after the
// write.
TEST(AppointmentQueries, WatchersOfOneWindowShareOneReadAndAWriteReadsEachLiveWindowOnce) {
    ApptQueriesRig rig;
    auto& s = rig.store;
    const std::int64_t id = s.book(s.chloe, test::apptAt(12, 10), s.line(s.cut, s.anna));
    // At the day's closing midnight: the next day's, not this one's.
    s.book(s.chloe, test::apptAt(13, 0), s.line(s.cut, s.anna));
    auto& window = rig.queries->window();
    const QString day = appointmentWindowKey(apptLocal(12, 0), apptLocal(13, 0));
    const QString week = appointmentWindowKey(apptLocal(9, 0), apptLocal(16, 0));
    const QString later = appointmentWindowKey(apptLocal(20, 0), apptLocal(21, 0));

    int firstTold = 0;
    // Set before the first watch, so that its read is still under way when the second watcher
    // arrives.
    rig.held->hold = [](const network::ApiRequest& r) { return r.method == "GET"; };
    auto first = window.watch(day, [&] { ++firstTold; });
    auto second = window.watch(day);
    EXPECT_EQ(rig.held->waiting(), 1) << "the second watcher joins the read under way";
    // Cleared before the release so that the later reads of this test go straight through.
    rig.held->hold = nullptr;
    rig.held->release();
    ASSERT_TRUE(test::waitUntil([&] { return window.value(day).has_value(); }));
    ASSERT_EQ(rig.listReads().size(), 1u) << "one read for both watchers";
    // A window key is its start and end joined by a slash; the start goes out unchanged as the
    // query's lower bound.
    const auto halves = day.split(QLatin1Char('/'));
    EXPECT_EQ(rig.listReads()[0].queryItemValue("from"), halves[0]);
    EXPECT_EQ(rig.listReads()[0].queryItemValue("to").toStdString(),
              models::formatIsoDateTime(apptLocal(12, 23, 59).addSecs(59)).toStdString())
        << "the read stops a second before the window's end";
    ASSERT_EQ(window.value(day)->size(), 1u) << "the booking at the next midnight is not the day's";
    EXPECT_EQ(window.value(day)->at(0).customerName, "Chloe");
    const auto shared = test::waitFor(window.read(day));
    EXPECT_EQ(shared.size(), 1u);
    EXPECT_EQ(rig.listReads().size(), 1u) << "a read of a watched window is the kept one";

    auto weekWatch = window.watch(week);
    auto laterWatch = window.watch(later);
    ASSERT_TRUE(test::waitUntil([&] { return window.value(week) && window.value(later); }));
    // Let go before the write, so that the reread has just two live windows to cover.
    laterWatch.reset();
    EXPECT_FALSE(window.isLive(later)) << "the entry goes with its last watcher";
    ASSERT_EQ(rig.listReads().size(), 3u);

    // A write through the client: the primary's reply names the appointments domain.
    test::waitFor(rig.shared->reschedule(id, apptLocal(12, 11)));
    ASSERT_TRUE(test::waitUntil([&] { return window.value(day) && window.value(day)->at(0).scheduledAt == apptLocal(12, 11); }));
    // Both rereads must have ended before they are counted, or a late or extra one could be
    // missed.
    ASSERT_TRUE(test::settle([&] { return !window.loading(day) && !window.loading(week); }));
    const auto reads = rig.listReads();
    ASSERT_EQ(reads.size(), 5u) << "the day and the week once each; the window nobody watches not at all";
    // Told once for the first read and once for the reread after the write.
    EXPECT_EQ(firstTold, 2);
    first.reset();
    EXPECT_TRUE(window.isLive(day)) << "the second watcher keeps it";
}

// The first watcher's callback destroys the second watch while the cache is still telling its
// watchers. The cache must notice this and not call the callback of a watch that is gone.
TEST(AppointmentQueries, AWatcherLetGoWhileAReadEndsIsNotToldOfIt) {
    ApptQueriesRig rig;
    auto& window = rig.queries->window();
    const QString day = appointmentWindowKey(apptLocal(12, 0), apptLocal(13, 0));
    // Declared ahead of the first watch because that one's callback resets it by reference; it is
    // filled in afterwards.
    std::unique_ptr<appointment::KeyedReadCache<appointment::AppointmentList>::Watch> second;
    int secondTold = 0;
    rig.held->hold = [](const network::ApiRequest& r) { return r.method == "GET"; };
    auto first = window.watch(day, [&] { second.reset(); });
    second = window.watch(day, [&] { ++secondTold; });
    rig.held->hold = nullptr;
    rig.held->release();
    ASSERT_TRUE(test::waitUntil([&] { return window.value(day).has_value(); }));
    EXPECT_FALSE(second);
    EXPECT_EQ(secondTold, 0);
    EXPECT_TRUE(window.isLive(day)) << "the first watcher still holds it";
}

// The key is taken by value so that it lives in the coroutine frame across the await. The cache
// and the output are plain pointers and must outlive the read.
QCoro::Task<> apptReadInto(appointment::KeyedReadCache<appointment::AppointmentList>* cache, QString key,
                           std::optional<appointment::AppointmentList>* out) {
    appointment::AppointmentList read = co_await cache->read(key);
    *out = std::move(read);
}

// The first read is held while a write moves the booking from 10:00 to 11:00. The read the write
// sets off overtakes it, and both the watcher and a caller already waiting must end up with the
// newer list.
TEST(AppointmentQueries, AWriteDuringAReadReadsAgainAndOnlyTheNewerReadCounts) {
    ApptQueriesRig rig;
    auto& s = rig.store;
    const std::int64_t id = s.book(s.chloe, test::apptAt(12, 10), s.line(s.cut, s.anna));
    auto& window = rig.queries->window();
    const QString day = appointmentWindowKey(apptLocal(12, 0), apptLocal(13, 0));
    int told = 0;
    rig.held->hold = [](const network::ApiRequest& r) { return r.method == "GET"; };
    auto watch = window.watch(day, [&] { ++told; });
    std::optional<appointment::AppointmentList> read;
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    // The call joins the watcher's read, so one request is waiting, not two.
    apptReadInto(&window, day, &read);
    ASSERT_EQ(rig.held->waiting(), 1);
    // The hold catches GET requests alone, so this write gets through while the first read stays
    // held.
    test::waitFor(rig.shared->reschedule(id, apptLocal(12, 11)));
    EXPECT_EQ(rig.held->waiting(), 2) << "the write named the appointments domain: a new read";
    rig.held->hold = nullptr;
    rig.held->release();
    ASSERT_TRUE(test::waitUntil([&] { return read.has_value() && !window.loading(day); }));
    EXPECT_EQ(told, 1) << "the overtaken read counts for nothing";
    ASSERT_EQ(read->size(), 1u);
    // The caller joined before the write, yet it receives the list read after it.
    EXPECT_EQ(read->at(0).scheduledAt, apptLocal(12, 11));
    EXPECT_EQ(window.value(day)->at(0).scheduledAt, apptLocal(12, 11));
}

TEST(AppointmentQueries, CustomersAndTodayComeInTheirOrder) {
    ApptQueriesRig rig;
    auto& s = rig.store;
    s.book(s.chloe, test::apptAt(12, 9), s.line(s.cut, s.anna));
    const std::int64_t second = s.book(s.chloe, test::apptAt(14, 9), s.line(s.cut, s.anna));
    const std::int64_t early = s.book(s.dan, test::apptAt(12, 8, 30), s.line(s.cut, s.ben));
    s.book(s.dan, test::apptAt(12, 14), s.line(s.cut, s.ben));
    // Checked in so that the scheduled list below has something to leave out: of the day's
    // bookings at 8:30, 9:00 and 14:00, the first drops away.
    ASSERT_EQ(s.patch(early, {{"status", "checked_in"}}).status, 200);

    auto mine = rig.queries->customerAppointments().watch(QString::number(s.chloe));
    ASSERT_TRUE(test::waitUntil([&] { return rig.queries->customerAppointments().value(QString::number(s.chloe)).has_value(); }));
    const auto list = *rig.queries->customerAppointments().value(QString::number(s.chloe));
    ASSERT_EQ(list.size(), 2u);
    // The booking of the 14th comes before that of the 12th; Dan's two are not in this customer's
    // list.
    EXPECT_EQ(list[0].id, second) << "latest first";

    // The time of day does not matter: 08:00 on the 12th gives the window from that midnight to
    // the next.
    const QString today = appointment::todayAppointmentWindowKey(apptLocal(12, 8));
    EXPECT_EQ(today, appointmentWindowKey(apptLocal(12, 0), apptLocal(13, 0)));
    const auto scheduled = appointment::scheduledEarliestFirst(test::waitFor(rig.queries->window().read(today)));
    ASSERT_EQ(scheduled.size(), 2u) << "the checked-in one is left out";
    EXPECT_EQ(scheduled[0].scheduledAt.time(), QTime(9, 0));
    EXPECT_EQ(scheduled[1].scheduledAt.time(), QTime(14, 0));
    // A key that is not a window fails the read with an exception, delivered through the task.
    EXPECT_THROW(test::waitFor(rig.queries->window().read(QStringLiteral("yesterday"))), std::invalid_argument);
}

// A screen that finishes late with an old focus request must not wipe out one made since. Clearing
// therefore compares the request object itself, not its contents.
TEST(AppointmentFocus, ClearingAnOlderRequestKeepsTheNewer) {
    appointment::AppointmentFocusNotifier focus;
    const auto older = focus.request(12, apptLocal(12, 10), QString());
    const auto newer = focus.request(std::nullopt, apptLocal(13, 9), QStringLiteral("bk_1"));
    focus.clear(older);
    EXPECT_EQ(focus.current(), newer);
    // A copy with the same contents but its own address, to show that equality is not enough.
    const auto equal = std::make_shared<const appointment::ApptFocusRequest>(*newer);
    focus.clear(equal);
    EXPECT_EQ(focus.current(), newer) << "an equal request is not the same one";
    focus.clear(newer);
    EXPECT_FALSE(focus.current());

    // Either the appointment id or the cloud id is enough for a match. The newer request has no
    // appointment id, so 99 plays no part and "bk_1" decides. The older one was made with an empty
    // cloud id, and an empty id passed in still does not match it.
    EXPECT_TRUE(older->matches(12, std::nullopt));
    EXPECT_FALSE(older->matches(13, QStringLiteral(""))) << "an empty cloud id matches nothing";
    EXPECT_TRUE(newer->matches(99, QStringLiteral("bk_1")));
    EXPECT_FALSE(newer->matches(99, QStringLiteral("bk_2")));
}

} // namespace
