/*
 * Connects the shared read caches to the repositories. Each cache gets a reader coroutine that
 * turns its text key into one repository call, plus the bus and the data domains whose writes make
 * it read again. PendingRequestCount sits on top: it watches the two pending lists, passes their
 * changes on as one signal and adds up their sizes when asked.
 */
#include "features/appointment/data/booking_request_queries.h"

#include "core/data/domain_bus.h"

#include <stdexcept>

namespace glimmerpad::appointment {

namespace {

// The repository and the key come by value so that the coroutine's own copies stay alive while the
// fetch is suspended.
QCoro::Task<BookingRequestList> readRequestList(std::shared_ptr<BookingRequestRepository> repository, QString key) {
    if (key == BookingRequestQueries::closedKey())
        co_return co_await repository->fetchClosed();
    // An unknown key fails before a request goes out; the exception reaches whoever awaits the
    // task.
    if (key != BookingRequestQueries::pendingKey())
        throw std::invalid_argument("not a booking request list: " + key.toStdString());
    co_return co_await repository->fetchPending();
}

QCoro::Task<std::optional<BookingRequestDto>> readRequest(std::shared_ptr<BookingRequestRepository> repository, QString key) {
    bool ok = false;
    // The whole text must be a decimal number: "12" passes, while "12a" and an empty key fail. The
    // flag tells a failure from a real 0.
    const std::int64_t id = key.toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument("not a booking request id: " + key.toStdString());
    co_return co_await repository->fetchById(id);
}

// There is a single list, so the key has no effect on what is fetched.
QCoro::Task<CustomerRescheduleList> readReschedules(std::shared_ptr<CustomerRescheduleRepository> repository, QString) {
    co_return co_await repository->fetchPending();
}

data::DataDomainSet requestDomains() { return {models::DataDomain::bookingRequests, models::DataDomain::appointments}; }

} // namespace

// The shared pointers are copied, not moved, into the members because the lambdas after them
// capture the same parameters, which a move would have left empty.
BookingRequestQueries::BookingRequestQueries(std::shared_ptr<BookingRequestRepository> requests,
                                             std::shared_ptr<CustomerRescheduleRepository> reschedules,
                                             data::DomainBus* bus)
    : requests_(requests), customerReschedules_(reschedules),
      lists_(QStringLiteral("bookingRequests"),
             [requests](QString key) { return readRequestList(requests, std::move(key)); }, bus, requestDomains()),
      byId_(QStringLiteral("bookingRequestById"), [requests](QString key) { return readRequest(requests, std::move(key)); },
            bus, requestDomains()),
      reschedules_(QStringLiteral("customerReschedules"),
                   [reschedules](QString key) { return readReschedules(reschedules, std::move(key)); }, bus,
                   requestDomains()) {}

// queries is kept by reference and must outlive this object. The callbacks capture this, which is
// why the watches are owned here and end with it.
PendingRequestCount::PendingRequestCount(BookingRequestQueries& queries, QObject* parent)
    : QObject(parent), queries_(queries) {
    pending_ = queries_.lists().watch(BookingRequestQueries::pendingKey(), [this] { emit changed(); });
    reschedules_ = queries_.reschedules().watch(BookingRequestQueries::pendingKey(), [this] { emit changed(); });
}

PendingRequestCount::~PendingRequestCount() = default;

int PendingRequestCount::count() const {
    // A list without a value adds 0: three pending requests and reschedules not yet loaded give 3.
    const auto requests = queries_.lists().value(BookingRequestQueries::pendingKey());
    const auto reschedules = queries_.reschedules().value(BookingRequestQueries::pendingKey());
    return static_cast<int>((requests ? requests->size() : 0) + (reschedules ? reschedules->size() : 0));
}

} // namespace glimmerpad::appointment
