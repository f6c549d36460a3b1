#pragma once

// What the customer overview reads besides the customer's row and notes: the spend summary's
// recent visits, favourite services, spend by kind and no-shows, and the customer's appointments.

#include "core/models/json_read.h"
#include "core/utils/money.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::customers {

struct CustomerPackageDto;

struct OverviewVisit {
    std::int64_t ticketId = 0;
    QDateTime visitDate;
    QStringList serviceNames;
    QStringList staffNames;
    Money totalAmount;
    bool isGuestVisit = false;
    std::optional<QString> paidBy; // who paid a guest visit, when known
    static OverviewVisit fromJson(models::JsonView object);
};

struct FavoriteServiceDto {
    QString name;
    std::int64_t count = 0;
    std::optional<QDateTime> lastAt;
    std::optional<Money> lastPrice;
    static FavoriteServiceDto fromJson(models::JsonView object);
};

struct SpendBreakdownDto {
    Money services;
    Money products;
    Money packages;
};

struct CustomerOverviewSummary {
    std::vector<OverviewVisit> recentVisits;
    std::vector<FavoriteServiceDto> favoriteServiceDetails;
    std::optional<SpendBreakdownDto> spendBreakdown;
    std::int64_t noShowCount12m = 0;
    static CustomerOverviewSummary fromJson(models::JsonView object);
};

struct AppointmentServiceLine {
    QString serviceName;
    QString staffName;
    std::int64_t guestIndex = 0;
};

struct AppointmentGuest {
    std::int64_t guestIndex = 0;
    std::int64_t customerId = 0;
};

struct CustomerAppointment {
    std::int64_t id = 0;
    std::int64_t customerId = 0;
    QDateTime scheduledAt;
    QString status;
    std::vector<AppointmentServiceLine> services;
    std::vector<AppointmentGuest> guests;
    static CustomerAppointment fromJson(models::JsonView object);
};

// The customer's place in a party: none for a single-person appointment or when no guest is the
// customer; 0 for the booker.
std::optional<std::int64_t> appointmentGuestIndex(const CustomerAppointment& a, std::int64_t customerId);
// The customer's own service line, else the appointment's first; none without services.
const AppointmentServiceLine* appointmentOwnLine(const CustomerAppointment& a, std::int64_t customerId);

// Active packages that have not run out by `now` (one expiring exactly at `now` has).
int activePackageCount(const std::vector<CustomerPackageDto>& packages, const QDateTime& now);

class CustomerOverviewSource {
public:
    virtual ~CustomerOverviewSource() = default;
    virtual QCoro::Task<CustomerOverviewSummary> summary(std::int64_t customerId) = 0;
    // Every appointment of the customer, newest first.
    virtual QCoro::Task<std::vector<CustomerAppointment>> appointments(std::int64_t customerId) = 0;
};

class CustomerOverviewRepository final : public CustomerOverviewSource {
public:
    explicit CustomerOverviewRepository(std::shared_ptr<network::ApiClient> client) : client_(std::move(client)) {}
    QCoro::Task<CustomerOverviewSummary> summary(std::int64_t customerId) override;
    QCoro::Task<std::vector<CustomerAppointment>> appointments(std::int64_t customerId) override;

private:
    std::shared_ptr<network::ApiClient> client_;
};

} // namespace glimmerpad::customers
