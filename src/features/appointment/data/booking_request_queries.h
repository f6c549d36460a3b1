#pragma once

// The booking request reads screens share: the pending and the closed requests, one request by id,
// the pending customer reschedules, and the count of requests waiting for the store. Each is read
// again when a write names the booking requests or the appointments domain.

#include "features/appointment/data/booking_request_dto.h"
#include "features/appointment/data/booking_request_repository.h"
#include "core/data/keyed_read_cache.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::data {
class DomainBus;
}

namespace glimmerpad::appointment {

using data::KeyedReadCache;

using BookingRequestList = std::vector<BookingRequestDto>;
using CustomerRescheduleList = std::vector<CustomerRescheduleDto>;

class BookingRequestQueries {
public:
    BookingRequestQueries(std::shared_ptr<BookingRequestRepository> requests,
                          std::shared_ptr<CustomerRescheduleRepository> reschedules, data::DomainBus* bus);

    static QString pendingKey() { return QStringLiteral("pending"); }
    static QString closedKey() { return QStringLiteral("closed"); }

    // By pendingKey() or closedKey(): the pending requests (earliest requested start first) or the
    // recently closed ones (latest first), in the primary's order.
    KeyedReadCache<BookingRequestList>& lists() { return lists_; }
    // By request id (decimal text): the request, none when the primary does not know it.
    KeyedReadCache<std::optional<BookingRequestDto>>& byId() { return byId_; }
    // By pendingKey(): the customer reschedules waiting for an answer.
    KeyedReadCache<CustomerRescheduleList>& reschedules() { return reschedules_; }

    BookingRequestRepository& requests() { return *requests_; }
    CustomerRescheduleRepository& customerReschedules() { return *customerReschedules_; }

private:
    std::shared_ptr<BookingRequestRepository> requests_;
    std::shared_ptr<CustomerRescheduleRepository> customerReschedules_;
    KeyedReadCache<BookingRequestList> lists_;
    KeyedReadCache<std::optional<BookingRequestDto>> byId_;
    KeyedReadCache<CustomerRescheduleList> reschedules_;
};

// The requests waiting for the store: the pending booking requests and customer reschedules,
// watched (so loaded) for as long as this lives. A list keeps its last count while it reads again
// and after a failed read; one whose first load failed or runs counts 0.
class PendingRequestCount : public QObject {
    Q_OBJECT
public:
    explicit PendingRequestCount(BookingRequestQueries& queries, QObject* parent = nullptr);
    ~PendingRequestCount() override;

    int count() const;

signals:
    void changed();

private:
    BookingRequestQueries& queries_;
    std::unique_ptr<KeyedReadCache<BookingRequestList>::Watch> pending_;
    std::unique_ptr<KeyedReadCache<CustomerRescheduleList>::Watch> reschedules_;
};

} // namespace glimmerpad::appointment
