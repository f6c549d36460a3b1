/*
 * Prepares the appointment book screen in two steps: one collects its data sources and openers
 * from the providers, the next builds the view model from them under the screen's owner.
 * Registration joins both steps under one screen name. The small reader coroutines give an empty
 * result when their client, cache or key is missing, so the view model gets an answer and can go
 * on drawing.
 */
#include "features/appointment/presentation/appointment_module.h"

#include "features/appointment/presentation/appointment_screen_view_model.h"
#include "features/staff/data/staff_dto.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/time_clock_repository.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/screen_needs.h"

#include <QPointer>

namespace glimmerpad::appointment {

namespace {

// With no client the roster is an empty list and not an error. A failed fetch does throw, and
// loadRoster deals with it.
QCoro::Task<std::vector<staff::StaffDto>> readScreenRoster(std::function<std::shared_ptr<network::ApiClient>()> client) {
    std::shared_ptr<network::ApiClient> c = client ? client() : nullptr;
    if (!c)
        co_return std::vector<staff::StaffDto>{};
    co_return co_await staff::fetchActiveStaff(std::move(c));
}

// The cache is held weakly, as the screen's ports may outlive it. An empty key means there are no
// staff to ask about, so the cache is not touched.
QCoro::Task<std::vector<staff::StaffScheduleBundle>> readScreenSchedules(QPointer<staff::StaffScheduleCache> schedules, QString key) {
    if (!schedules || key.isEmpty())
        co_return std::vector<staff::StaffScheduleBundle>{};
    co_return co_await schedules->bundles(std::move(key));
}

QCoro::Task<std::map<std::int64_t, QDateTime>> readScreenClocks(std::function<std::shared_ptr<network::ApiClient>()> client) {
    std::map<std::int64_t, QDateTime> out;
    std::shared_ptr<network::ApiClient> c = client ? client() : nullptr;
    if (!c)
        co_return out;
    // A failure part way never leaves a half filled map: the catch empties it, and the caller gets
    // a normal, empty answer in place of an exception.
    try {
        for (const staff::ActiveClock& clock : co_await staff::TimeClockRepository(std::move(c)).getActiveClocks())
            out[clock.staffId] = clock.clockedInAt;
    } catch (...) {
        out.clear(); // the shifts alone decide then
    }
    co_return out;
}

// The settings subscription travels beside the ports because it needs the view model as its
// receiver, which does not exist yet while the ports are gathered.
struct AppointmentScreenNeeds {
    AppointmentScreenPorts ports;
    std::function<void(QObject*, std::function<void()>)> onSettingsChange;
};

AppointmentScreenNeeds gatherAppointmentScreen(const boot::ScreenScope& s, ShowBookingModal::Function booking,
                                               ShowApptDetail::Function detail) {
    namespace providers = boot::providers;
    AppointmentScreenNeeds n;
    AppointmentScreenPorts& p = n.ports;
    p.screen = *s.context.read(providers::screenServices);
    p.queries = s.context.read(providers::appointmentQueries);
    p.focus = s.context.read(providers::appointmentFocus);
    // Copied out so that the roster and clock readers own their client source; they are called
    // long after this function has returned.
    const auto client = p.screen.client;
    p.roster = [client] { return readScreenRoster(client); };
    QPointer<staff::StaffScheduleCache> schedules = s.context.read(providers::staffSchedule);
    p.schedules = [schedules](QString key) { return readScreenSchedules(schedules, std::move(key)); };
    p.clockedIn = [client] { return readScreenClocks(client); };
    const ApptCalendarSettings calendar = s.context.read(providers::apptCalendarSettings);
    p.storeHours = calendar.storeHours;
    p.slotMinutes = calendar.slotMinutes;
    p.use24h = calendar.use24h;
    n.onSettingsChange = calendar.onChange;
    p.requests = s.context.read(providers::bookingRequestQueries);
    p.openInbox = s.context.read(providers::showBookingRequestsSheet);
    p.openBooking = std::move(booking);
    p.openDetail = std::move(detail);
    return n;
}

QVariantMap makeAppointmentScreen(AppointmentScreenNeeds n, const boot::ScreenScope& s) {
    const QVariant day = s.arguments.value(QStringLiteral("day"));
    std::optional<QDateTime> initial;
    // Only a QDateTime is accepted as the opening day. A missing argument or another type leaves
    // the value empty, and the view model then opens on today.
    if (day.typeId() == QMetaType::QDateTime)
        initial = day.toDateTime();
    auto* vm = new AppointmentScreenViewModel(std::move(n.ports), initial, s.owner);
    // The view model is passed as the receiver as well, which limits the subscription to its
    // lifetime and keeps the captured pointer valid.
    if (n.onSettingsChange)
        n.onSettingsChange(vm, [vm] { vm->settingsChanged(); });
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

} // namespace

// The factories capture readers of the two slots and not the module, so opening a screen does not
// depend on the module object.
void AppointmentModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    const ShowBookingModal::Function booking = bookingModal_.reader();
    const ShowApptDetail::Function detail = detail_.reader();
    screens.add(
        QStringLiteral("appointments"),
        [booking, detail](const boot::ScreenScope& s) { return gatherAppointmentScreen(s, booking, detail); },
        makeAppointmentScreen);
}

} // namespace glimmerpad::appointment
