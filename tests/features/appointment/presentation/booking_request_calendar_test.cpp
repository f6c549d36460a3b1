// An accept from the request detail, over the in-process primary with the demonstration store and
// the request routes answered in front of it: the calendar opens on the appointment's day and
// lights the appointment.

#include "features/appointment/data/appointment_queries.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/data/booking_request_queries.h"
#include "features/appointment/data/booking_request_repository.h"
#include "features/appointment/presentation/appointment_screen_view_model.h"
#include "features/appointment/presentation/appt_day_view_model.h"
#include "features/appointment/presentation/booking_request_detail_view_model.h"
#include "features/appointment/presentation/booking_request_dialogs.h"
#include "screen_rig.h"
#include "shared/boot/shell_navigation.h"
#include "shared/ui/app_toast.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;

namespace {

// Answers one reschedule request by id and its accept, which names the appointment it moved and
// the domains the primary's decision writes; everything else reaches the primary.
class RequestFront : public network::HttpTransport {
public:
    explicit RequestFront(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    // Returned verbatim as the body of the GET. It starts empty, so the test fills it, and
    // `moved`, before the detail view model is built and reads it.
    std::string request;
    std::int64_t moved = 0;
    int accepts = 0;

    QCoro::Task<network::ApiReply> send(const network::ApiRequest& r) override {
        // The copy sits in the coroutine frame, so the inner transport stays alive across the
        // `co_await` even if this front lets go of its own reference.
        const auto inner = inner_;
        network::ApiReply reply;
        reply.status = 200;
        // Paths are matched whole. The 8 here, the "id" in the request body and the id given to
        // the detail view model have to stay the same number, or the detail's calls fall through
        // to the primary.
        if (r.method == "GET" && r.path == "/api/booking-requests/8") {
            reply.body = request;
            co_return reply;
        }
        if (r.method == "POST" && r.path == "/api/booking-requests/8/accept") {
            // The accept stops here and the store is left untouched. The calendar can still find
            // the appointment because the request asks for the start it already has.
            ++accepts;
            reply.body = R"({"appointmentId":)" + std::to_string(moved) + "}";
            reply.headers.set("X-Changed-Domains", "appointments,bookingRequests");
            co_return reply;
        }
        co_return co_await inner->send(r);
    }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// Keeps the value handed to each `go` and drops the location. Pushes and backs are ignored.
struct Going : boot::ShellNavigation {
    std::vector<QVariant> days;
    void go(const QString&, const QVariant& value) override { days.push_back(value); }
    void push(const QString&, const QVariant&) override {}
    void back() override {}
    QStringList stackLocations() const override { return {}; }
};

TEST(BookingRequestToCalendar, AnAcceptFromTheDetailOpensTheAppointmentsDayAndLightsIt) {
    // Filled by the `wrap` callback, which captures it by reference, so it has to be declared
    // before the rig and can be dereferenced once the rig has wrapped its transport.
    std::shared_ptr<RequestFront> front;
    test::ScreenRigOptions options;
    // The time of day is fixed, but the date is the real one, because `tomorrow` below is also
    // counted from `QDate::currentDate()`.
    options.clock = QDateTime(QDate::currentDate(), QTime(8, 0), Qt::LocalTime);
    options.wrap = [&front](std::shared_ptr<network::InProcessTransport> inner) {
        front = std::make_shared<RequestFront>(inner);
        return std::shared_ptr<network::HttpTransport>(front);
    };
    test::ScreenRig rig(options);
    AppToast toast{nullptr};
    auto repository = std::make_shared<AppointmentRepository>([c = rig.client] { return c; });
    AppointmentQueries appointments(repository, &rig.bus);
    AppointmentFocusNotifier focus;

    // The demonstration store's first booking tomorrow is what the customer asked to move.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    AppointmentListFilter day;
    day.from = QDateTime(tomorrow, QTime(0, 0), Qt::LocalTime);
    day.to = QDateTime(tomorrow.addDays(1), QTime(0, 0), Qt::LocalTime);
    const auto booked = scheduledEarliestFirst(test::waitFor(repository->list(day)));
    // Stops the test here on an empty day, as `front()` on an empty vector is undefined.
    ASSERT_FALSE(booked.empty());
    const AppointmentDto target = booked.front();
    // The requested start is the appointment's present start and the end is 3600 seconds, one
    // hour, later. The day to open is therefore `tomorrow`, whether or not the accept changes
    // anything in the store.
    nlohmann::ordered_json request = {
        {"id", 8},
        {"cloudBookingId", "bk_8"},
        {"requestedStart", requestInstantText(target.scheduledAt)},
        {"requestedEnd", requestInstantText(target.scheduledAt.addSecs(3600))},
        {"status", "pending"},
        {"isReschedule", true},
        {"appointmentId", target.id},
        {"services", nlohmann::ordered_json::array()}};
    front->request = request.dump();
    front->moved = target.id;

    AppointmentScreenPorts ports;
    ports.screen = rig.services();
    ports.screen.toast = &toast;
    ports.queries = &appointments;
    // The screen listens on the same notifier that `deps.focus` passes to `openCalendarAt`. This
    // shared object is what joins the detail to the calendar; with two notifiers nothing would
    // light up.
    ports.focus = &focus;
    ports.roster = []() -> QCoro::Task<std::vector<staff::StaffDto>> { co_return std::vector<staff::StaffDto>(); };
    ports.schedules = [](QString) -> QCoro::Task<std::vector<staff::StaffScheduleBundle>> {
        co_return std::vector<staff::StaffScheduleBundle>();
    };
    ports.storeHours = []() -> QCoro::Task<booking::StoreHours> { co_return booking::StoreHours{}; };
    ports.slotMinutes = [] { return 30; };
    ports.use24h = [] { return false; };
    ports.openBooking = [](BookingModalRequest) -> QCoro::Task<> { co_return; };
    ports.openDetail = [](ApptDetailRequest) -> QCoro::Task<> { co_return; };
    AppointmentScreenViewModel screen(ports, std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return screen.body() == QStringLiteral("view"); }));
    // The screen starts on today, so finding it on `tomorrow` later shows that the accept moved
    // it.
    ASSERT_EQ(screen.anchor(), QDate::currentDate());

    auto services = std::make_shared<ScreenServices>(rig.services());
    auto requests = std::make_shared<BookingRequestRepository>([c = rig.client] { return c; });
    auto reschedules = std::make_shared<CustomerRescheduleRepository>([c = rig.client] { return c; });
    BookingRequestQueries requestQueries(requests, reschedules, &rig.bus);
    Going navigation;
    BookingInboxDeps deps;
    deps.services = services;
    deps.queries = &requestQueries;
    deps.focus = &focus;
    deps.navigation = &navigation;
    deps.ports.requests = requests;
    deps.ports.reschedules = reschedules;
    // The callback holds `deps` by reference, and `deps` holds raw pointers to the queries, the
    // focus and the navigation, so all of them are declared before the detail and outlive it.
    BookingRequestDetailViewModel detail(
        services, requestQueries, deps.ports,
        [&deps](std::optional<std::int64_t> id, QDateTime start, QString cloud) { openCalendarAt(deps, id, start, cloud); },
        8);
    // The accept is pressed once the request has been read, as staff would press it on a filled
    // detail.
    ASSERT_TRUE(test::waitUntil([&] { return !detail.body().isEmpty(); }));
    detail.accept();

    // Waits for the new day and for a shown view together, since the blocks read below belong to
    // that view.
    ASSERT_TRUE(test::waitUntil([&] { return screen.anchor() == tomorrow && screen.body() == QStringLiteral("view"); }));
    EXPECT_EQ(front->accepts, 1);
    ASSERT_EQ(navigation.days.size(), 1u);
    EXPECT_EQ(navigation.days[0].toDateTime().date(), tomorrow) << "the route opens on the requested day";
    // Walks each column of the day and the blocks inside it, and returns the appointment id of the
    // first highlighted block, or 0 when none is lit. A column without a blocks model gives a null
    // pointer and is passed over.
    const auto lit = [&] {
        for (int c = 0; c < screen.dayView()->columns()->rowCount(); ++c) {
            auto* blocks = qobject_cast<ApptRowsModel*>(
                screen.dayView()->columns()->row(c).value(QStringLiteral("blocks")).value<QObject*>());
            for (int b = 0; blocks && b < blocks->rowCount(); ++b)
                if (blocks->row(b).value(QStringLiteral("highlighted")).toBool())
                    return blocks->row(b).value(QStringLiteral("appointmentId")).toLongLong();
        }
        return qint64(0);
    };
    // The highlight may arrive after the view does, so it is waited for before the id is compared.
    ASSERT_TRUE(test::waitUntil([&] { return lit() != 0; }));
    EXPECT_EQ(lit(), target.id);
}

} // namespace
