/*
 * Serves three cached appointment reads and holds the calendar's pending focus request. A time
 * window travels as text: a caller builds a key, the cache hands it to a reader coroutine, and the
 * reader parses it back into two instants before asking the repository, so formatting and parsing
 * must change together. Focus requests are told apart by pointer, which lets a late clear leave a
 * newer request alone.
 */
#include "features/appointment/data/appointment_queries.h"

#include "core/data/domain_bus.h"

#include <algorithm>
#include <stdexcept>

namespace glimmerpad::appointment {

namespace {

// Gets the whole key as well as the half, so the exception quotes what the caller passed and not a
// fragment.
QDateTime windowHalfOf(const QString& text, const QString& key) {
    const auto parsed = models::parseIsoDateTime(text.toStdString());
    if (!parsed)
        throw std::invalid_argument("not an appointment window: " + key.toStdString());
    return *parsed;
}

// A window holds its first instant and not its last: a day's window ends at the next midnight, and a
// booking at that midnight is the next day's. The store's `to` is the last instant it returns, one
// second (the stored resolution) before the window's end.
QCoro::Task<AppointmentList> readWindow(std::shared_ptr<AppointmentRepository> repository, QString key) {
    // A key from 5 March 00:00 to 6 March 00:00 asks the store for 5 March 00:00:00 to 23:59:59.
    const auto [from, to] = appointmentWindowOf(key);
    AppointmentListFilter filter;
    filter.from = from;
    filter.to = to.addSecs(-1);
    co_return co_await repository->list(filter);
}

QCoro::Task<AppointmentList> readCheckedInWindow(std::shared_ptr<AppointmentRepository> repository, QString key) {
    const auto [from, to] = appointmentWindowOf(key);
    AppointmentListFilter filter;
    filter.checkedInFrom = from;
    filter.checkedInTo = to.addSecs(-1);
    co_return co_await repository->list(filter);
}

// The parameters are taken by value because the coroutine can outlive the call that started it;
// references could dangle across the await.
QCoro::Task<AppointmentList> readCustomerAppointments(std::shared_ptr<AppointmentRepository> repository, QString key) {
    bool ok = false;
    const std::int64_t customerId = key.toLongLong(&ok);
    // A failed toLongLong returns 0, so without this check a malformed key would query customer 0.
    if (!ok)
        throw std::invalid_argument("not a customer id: " + key.toStdString());
    AppointmentListFilter filter;
    filter.customerId = customerId;
    AppointmentList list = co_await repository->list(filter);
    // Stable, so appointments with equal starts keep the order the repository gave.
    std::stable_sort(list.begin(), list.end(),
                     [](const AppointmentDto& a, const AppointmentDto& b) { return a.scheduledAt > b.scheduledAt; });
    co_return list;
}

} // namespace

QString appointmentWindowKey(const QDateTime& from, const QDateTime& to) {
    return models::formatIsoDateTime(from) + QLatin1Char('/') + models::formatIsoDateTime(to);
}

std::pair<QDateTime, QDateTime> appointmentWindowOf(const QString& key) {
    const QStringList halves = key.split(QLatin1Char('/'));
    if (halves.size() < 2)
        throw std::invalid_argument("not an appointment window: " + key.toStdString());
    return {windowHalfOf(halves[0], key), windowHalfOf(halves[1], key)};
}

QString todayAppointmentWindowKey(const QDateTime& now) {
    // Converted before the date is taken: a UTC `now` may still be on the previous or already on
    // the next local day.
    const QDateTime local = now.toLocalTime();
    const QDateTime start(local.date(), QTime(0, 0), Qt::LocalTime);
    // Steps the calendar date instead of adding 24 hours, since a day with a clock change lasts 23
    // or 25.
    const QDateTime end(local.date().addDays(1), QTime(0, 0), Qt::LocalTime);
    return appointmentWindowKey(start, end);
}

AppointmentList scheduledEarliestFirst(AppointmentList appointments) {
    AppointmentList out;
    for (auto& a : appointments)
        if (a.status == QLatin1String("scheduled"))
            out.push_back(std::move(a));
    std::stable_sort(out.begin(), out.end(),
                     [](const AppointmentDto& a, const AppointmentDto& b) { return a.scheduledAt < b.scheduledAt; });
    return out;
}

// `repository` is copied into the member and not moved, because the three lambdas capture it
// afterwards; after a move they would hold null.
AppointmentQueries::AppointmentQueries(std::shared_ptr<AppointmentRepository> repository, data::DomainBus* bus)
    : repository_(repository),
      window_(QStringLiteral("appointmentsWindow"),
              [repository](QString key) { return readWindow(repository, std::move(key)); }, bus,
              {models::DataDomain::appointments}),
      checkedIn_(QStringLiteral("checkedInAppointments"),
                 [repository](QString key) { return readCheckedInWindow(repository, std::move(key)); }, bus,
                 {models::DataDomain::appointments}),
      customer_(QStringLiteral("customerAppointments"),
                [repository](QString key) { return readCustomerAppointments(repository, std::move(key)); }, bus,
                {models::DataDomain::appointments}) {}

// A differing appointment id does not end the test: a request with id 7 and booking "b1" still
// matches appointment 9 of booking "b1".
bool ApptFocusRequest::matches(std::int64_t appointment, const std::optional<QString>& cloudBooking) const {
    if (appointmentId && *appointmentId == appointment)
        return true;
    if (cloudBookingId && !cloudBookingId->isEmpty())
        return cloudBooking && *cloudBooking == *cloudBookingId;
    return false;
}

std::shared_ptr<const ApptFocusRequest> AppointmentFocusNotifier::request(std::optional<std::int64_t> appointmentId,
                                                                          QDateTime start,
                                                                          std::optional<QString> cloudBookingId) {
    // The aggregate takes the booking id before the start, unlike the parameters. Each call
    // allocates a new object, so repeated requests for one appointment stay distinct to clear().
    auto made = std::make_shared<const ApptFocusRequest>(
        ApptFocusRequest{appointmentId, std::move(cloudBookingId), std::move(start)});
    // Stored before the signal, so a directly connected slot already sees it in current().
    // Returning `made` keeps the result valid even if that slot clears it.
    current_ = made;
    emit changed();
    return made;
}

void AppointmentFocusNotifier::clear(const std::shared_ptr<const ApptFocusRequest>& taken) {
    // If B has replaced A, clear(A) does nothing and B stays pending.
    if (!current_ || current_ != taken)
        return;
    current_.reset();
    emit changed();
}

} // namespace glimmerpad::appointment
