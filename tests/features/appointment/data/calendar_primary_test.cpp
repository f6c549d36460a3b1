// The demonstration store's day as the primary's appointment route sends it, made into calendar
// items and laid out in every staff column.

#include "core/database/demo/demo_fixture.h"
#include "json_view_of.h"
#include "core/network/client/api_client.h"
#include "core/network/server_fixture.h"
#include "features/appointment/data/calendar_layout.h"
#include "features/appointment/data/calendar_staff.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <set>

using namespace glimmerpad;
using namespace glimmerpad::appointment;

namespace {

// Reads one day's appointments over an in-process transport and checks the calendar layout against
// them. A seeded store backs the primary, and the client sends a session's bearer token with its
// request. The reply becomes calendar items, and these together with the active service staff give
// the columns. Each column is then laid out from the same full list of items, and its shown and
// hidden appointments together must equal those whose timeline has a segment for that staff
// member.
TEST(CalendarOverThePrimary, TodaysWindowLaysOutInEveryStaffColumn) {
    test::DemoStore store;
    store.seed();
    test::PrimaryFixture fx;
    fx.database = &store.db();
    auto pipeline = fx.pipeline();
    network::Headers headers;
    headers.set("Authorization", "Bearer " + fx.sessionFor("dev-secondary").token);
    auto client = std::make_shared<network::ApiClient>(std::make_shared<network::InProcessTransport>(pipeline, fx.cert.fingerprint),
                                                       headers);

    const QDate today = test::kDemoNow.date();
    network::ApiRequest request = network::ApiClient::make("GET", "/api/appointments", std::nullopt);
    // The window runs from local midnight to the next local midnight, sent as UTC instants.
    request.queryParameters["from"] = QDateTime(today, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs).toStdString();
    request.queryParameters["to"] = QDateTime(today.addDays(1), QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs).toStdString();
    const auto reply = test::waitFor(client->send(request));
    std::vector<ApptItemPtr> items;
    for (const models::JsonView a : test::jsonView(reply.body).elements())
        items.push_back(ApptItem::fromDto(AppointmentDto::fromJson(a)));
    ASSERT_GE(items.size(), 3u) << "the demonstration day has appointments";

    std::vector<StaffColumn> roster;
    for (const auto& row : store.db().select("SELECT id, name FROM staff WHERE is_active = 1 AND provides_services = 1 ORDER BY id")) {
        const QString name = QString::fromStdString(std::get<std::string>(row[1]));
        roster.push_back({std::get<std::int64_t>(row[0]), name, name.left(1)});
    }
    const auto columns = calendarStaffColumns(roster, items);
    const auto withLines = staffWithAppointmentsOn(items, today);
    for (const auto id : withLines)
        EXPECT_TRUE(std::any_of(columns.begin(), columns.end(), [id](const StaffColumn& c) { return c.id == id; })) << id;

    const int firstMinute = 8 * 60;
    int blocksShown = 0;
    for (const auto& column : columns) {
        SCOPED_TRACE(column.id);
        const DayColumnLayout layout = layoutDayColumn(items, firstMinute, column.id);
        std::set<std::int64_t> laidOut;
        for (const auto& b : layout.blocks) {
            laidOut.insert(b.item->appointmentId);
            // A minute is 1.4 units high: a block starting at 9:00 with an offset of 30 lies at
            // (540 + 30 - 480) * 1.4 = 126.
            EXPECT_NEAR(b.top, (b.item->startMinuteOfDay() + b.offsetMin - firstMinute) * 1.4, 1e-9);
            EXPECT_GE(b.height, 34);
            EXPECT_EQ(b.forStaffId, column.id);
        }
        // Appointments the layout hides still count as laid out; without them a crowded column
        // would seem to lose bookings.
        for (const auto& hidden : layout.hiddenItems)
            laidOut.insert(hidden->appointmentId);
        std::set<std::int64_t> expected;
        for (const auto& item : items)
            if (!item->timeline().segmentsFor(column.id).empty())
                expected.insert(item->appointmentId);
        EXPECT_EQ(laidOut, expected) << "each appointment with a line of this staff member, and no other";
        blocksShown += static_cast<int>(layout.blocks.size());
    }
    // Keeps the test from passing when every appointment ended up hidden and no block was checked.
    EXPECT_GT(blocksShown, 0);
}

} // namespace
