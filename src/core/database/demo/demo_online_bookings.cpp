#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"

#include "core/database/tables/appointment_guests_table.h"
#include "core/database/tables/appointment_services_table.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/booking_requests_table.h"
#include "core/database/tables/customer_reschedule_requests_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/recurring_appointment_series_table.h"
#include "core/database/tables/services_table.h"
#include "core/models/extra_times.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

namespace glimmerpad::db {

using namespace demo;

namespace {

// One service line of a booking: the guest it is for, its start after the booking's and its staff.
struct DemoLine {
    const Service* service;
    const StaffData* staff;
    std::int64_t guestIndex = 0;
    std::int64_t startOffsetMin = 0;
};

std::int64_t lineMinutes(const Service& service) {
    return models::computeApptBlock(service.durationMinutes, service.extraTimesJson).totalBlockMin();
}

class DemoBookingWriter {
public:
    explicit DemoBookingWriter(AppDatabase& db) : db_(db) {}

    // A scheduled booking whose end is its last line's end.
    std::int64_t book(std::int64_t customerId, const QDateTime& start, const std::vector<DemoLine>& lines,
                      const std::function<void(AppointmentsCompanion&)>& more = {}) {
        std::int64_t end = 0;
        for (const auto& line : lines)
            end = std::max(end, line.startOffsetMin + lineMinutes(*line.service));
        auto row = AppointmentsCompanion::insert(customerId, stored(start), "scheduled");
        row.endAt = stored(start.addSecs(60 * end));
        if (more)
            more(row);
        const std::int64_t id = db_.appointments().insert(row);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto line = AppointmentServicesCompanion::insert(id, lines[i].service->id, lines[i].staff->id);
            line.sortOrder = static_cast<std::int64_t>(i);
            line.guestIndex = lines[i].guestIndex;
            if (lines[i].startOffsetMin > 0)
                line.startOffsetMin = lines[i].startOffsetMin;
            db_.appointmentServices().insert(line);
        }
        return id;
    }

private:
    AppDatabase& db_;
};

// The services_json of a request, as the intake writes it.
std::string requestLines(const std::vector<DemoLine>& lines) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        nlohmann::ordered_json line;
        line["serviceId"] = lines[i].service->id;
        line["staffId"] = lines[i].staff->id;
        line["sortOrder"] = static_cast<std::int64_t>(i);
        if (lines[i].guestIndex != 0)
            line["guestIndex"] = lines[i].guestIndex;
        out.push_back(line);
    }
    return out.dump();
}

std::int64_t minutesOf(const std::vector<DemoLine>& lines) {
    std::int64_t end = 0;
    for (const auto& line : lines)
        end = std::max(end, line.startOffsetMin + lineMinutes(*line.service));
    return end;
}

// Whether a stylist has a live booking overlapping [start, end).
bool stylistBusy(AppDatabase& db, std::int64_t staffId, const QDateTime& start, const QDateTime& end) {
    return db
        .selectValue("SELECT 1 FROM appointments a JOIN appointment_services aps ON aps.appointment_id = a.id "
                     "WHERE aps.staff_id = ? AND a.status IN ('scheduled', 'checked_in') AND a.scheduled_at < ? "
                     "AND a.end_at > ? LIMIT 1",
                     {staffId, end.toSecsSinceEpoch(), start.toSecsSinceEpoch()})
        .has_value();
}

// The first half hour from `hour`:`minute` of the day, ending by 20:00 when the store closes, at which every line's
// stylist is free: a request meant to wait without a clash must not land on one of the day's generated
// bookings, whose times change with the day the store is made. The asked time when no such start exists.
QDateTime firstFreeStart(AppDatabase& db, QDate day, int hour, int minute, const std::vector<DemoLine>& lines) {
    const std::int64_t length = minutesOf(lines);
    for (std::int64_t at = hour * 60 + minute; at + length <= 20 * 60; at += 30) {
        const QDateTime start = wallClock(day, static_cast<int>(at / 60), static_cast<int>(at % 60));
        const QDateTime end = start.addSecs(60 * length);
        bool free = true;
        for (const DemoLine& line : lines)
            free = free && !stylistBusy(db, line.staff->id, start, end);
        if (free)
            return start;
    }
    return wallClock(day, hour, minute);
}

} // namespace

void seedDemoOnlineBookingsIfMissing(AppDatabase& db, const QDateTime& nowIn) {
    if (db.bookingRequests().countWhere(Where("1 = 1")) > 0)
        return;
    const QDateTime now = localTime(nowIn);
    const QDate today = now.date();
    auto customers = db.customers().select(Where("deleted_at IS NULL AND is_guest = 0"), "ORDER BY id");
    auto services = db.services().select(Where("is_active = 1"), "ORDER BY id");
    const auto staff = staffWithRoles(db, {"Stylist"});
    if (customers.size() < 8 || services.size() < 3 || staff.size() < 3)
        return;

    // A colour whose developer works while the stylist is free: 45 minutes, then 20 of processing.
    auto colour = ServicesCompanion::insert("Gloss Colour", 65.0, services.front().categoryId);
    colour.durationMinutes = 45;
    colour.estimatedMinutes = 45;
    colour.extraTimesJson = std::string(R"([{"kind":"processing","durationMinutes":20}])");
    const std::int64_t colourId = db.services().insert(colour);
    const Service processing = *db.services().selectOne(Where("id = ?", {colourId}));
    const Service& a = services[0];
    const Service& b = services[1];
    const Service& c = services[2];
    const StaffData& s1 = staff[0];
    const StaffData& s2 = staff[1];
    const StaffData& s3 = staff[2];
    const auto day = [&today](int ahead) { return utils::addCalendarDays(QDateTime(today, QTime(0, 0)), ahead).date(); };
    const DateTime created = stored(now.addSecs(-3 * 3600));
    DemoBookingWriter writer(db);

    // A party of three: the booker and two guests, each with a stylist, side by side.
    const std::vector<DemoLine> party = {{&a, &s1, 0, 0}, {&b, &s2, 1, 0}, {&c, &s3, 2, 0}};
    const std::int64_t partyId = writer.book(customers[0].id, wallClock(day(1), 17, 30), party);
    db.appointmentGuests().insert(AppointmentGuestsCompanion::insert(partyId, 1, customers[1].id));
    db.appointmentGuests().insert(AppointmentGuestsCompanion::insert(partyId, 2, customers[2].id));

    // A weekly series of four, from tomorrow.
    const std::int64_t seriesId = db.recurringAppointmentSeries().insert(
        RecurringAppointmentSeriesCompanion::insert(customers[3].id, "weekly", 4, created));
    for (int i = 0; i < 4; ++i)
        writer.book(customers[3].id, wallClock(day(1 + 7 * i), 18, 0), {{&a, &s3, 0, 0}}, [&](AppointmentsCompanion& row) {
            row.seriesId = seriesId;
            row.occurrenceIndex = i;
        });

    // Two stylists one after the other on one booking.
    const std::int64_t twoStaffId =
        writer.book(customers[4].id, wallClock(day(2), 17, 0), {{&a, &s1, 0, 0}, {&b, &s2, 0, a.durationMinutes}});

    // The colour with its processing time.
    writer.book(customers[5].id, wallClock(day(3), 18, 0), {{&processing, &s2, 0, 0}});

    // Online bookings: one with its deposit held (its request accepted), one whose customer asks to move it.
    const std::vector<DemoLine> depositLines = {{&b, &s3, 0, 0}};
    const QDateTime depositStart = wallClock(day(2), 18, 30);
    writer.book(customers[6].id, depositStart, depositLines, [](AppointmentsCompanion& row) {
        row.cloudBookingId = std::string("demo-online-1001");
        row.depositAmountCents = 2000;
        row.depositTotalCents = 2000;
        row.depositStatus = std::string("held");
    });
    const std::vector<DemoLine> movingLines = {{&a, &s2, 0, 0}};
    const QDateTime movingStart = wallClock(day(4), 17, 30);
    const std::int64_t movingId = writer.book(customers[7].id, movingStart, movingLines, [](AppointmentsCompanion& row) {
        row.cloudBookingId = std::string("demo-online-1002");
    });

    const auto request = [&](const std::string& cloudId, const QDateTime& start, const std::vector<DemoLine>& lines,
                             const std::string& name, const std::string& phone) {
        auto row = BookingRequestsCompanion::insert(cloudId, stored(start), stored(start.addSecs(60 * minutesOf(lines))),
                                                    requestLines(lines), created);
        row.customerName = name;
        row.customerPhone = phone;
        row.timezone = std::string("America/Los_Angeles");
        row.phoneVerified = true;
        return row;
    };
    auto accepted = request("demo-online-1001", depositStart, depositLines, customers[6].name,
                            customers[6].phone.value_or(std::string()));
    accepted.status = std::string("accepted");
    accepted.depositAmountCents = 2000;
    accepted.depositTotalCents = 2000;
    accepted.depositStatus = std::string("held");
    db.bookingRequests().insert(accepted);

    auto moving = request("demo-online-1002", firstFreeStart(db, day(5), 17, 0, movingLines), movingLines, customers[7].name,
                          customers[7].phone.value_or(std::string()));
    moving.rescheduleOfAppointmentId = movingId;
    db.bookingRequests().insert(moving);

    // Three new requests waiting: one person, a party of two, and one at a time already taken.
    const std::vector<DemoLine> oneLines = {{&c, &s1, 0, 0}};
    db.bookingRequests().insert(request("demo-online-1003", firstFreeStart(db, day(3), 17, 0, oneLines), oneLines,
                                        "Olivia Park", "4155550143"));
    const std::vector<DemoLine> pairLines = {{&a, &s1, 0, 0}, {&b, &s3, 1, 0}};
    auto pair = request("demo-online-1004", firstFreeStart(db, day(4), 17, 0, pairLines), pairLines, "Hannah Lee",
                        "4155550178");
    pair.guestsJson = std::string(R"([{"guestIndex":1,"name":"Grace Lee"}])");
    db.bookingRequests().insert(pair);
    auto clash = request("demo-online-1005", wallClock(day(1), 17, 30), {{&b, &s1, 0, 0}}, "Marcus Reed", "4155550112");
    clash.hasConflict = true;
    db.bookingRequests().insert(clash);

    // One the desk declined yesterday.
    auto declined = request("demo-online-1006", wallClock(day(2), 10, 0), {{&c, &s2, 0, 0}}, "Jordan Blake", "4155550190");
    declined.status = std::string("rejected");
    declined.createdAt = stored(now.addSecs(-26 * 3600));
    db.bookingRequests().insert(declined);

    // A customer asks, through the booking page, to move the two-stylist booking a day later.
    const QDateTime twoStaffStart = wallClock(day(2), 17, 0);
    db.customerRescheduleRequests().insert(CustomerRescheduleRequestsCompanion::insert(
        "demo-move-2001", twoStaffId, customers[4].id, stored(twoStaffStart), stored(twoStaffStart.addDays(1)),
        stored(now.addSecs(48 * 3600)), created));
}

} // namespace glimmerpad::db
