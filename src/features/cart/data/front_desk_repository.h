#pragma once

// The front desk's reads of the primary: the queue, today's appointments, the current session,
// the staff with their duty sets, the catalogue and the store settings the desk follows; and the
// appointment check-in write.

#include "core/customers/customer_risk.h"
#include "core/models/ticket_with_details.h"
#include "core/utils/money.h"
#include "features/cart/data/cart_model.h"
#include "features/staff/data/staff_dto.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::checkin {

struct QueueAppointmentLine {
    std::int64_t id = 0;
    std::int64_t serviceId = 0;
    QString serviceName;
    QString staffName;
    QString priceType = QStringLiteral("fixed");
    std::optional<std::int64_t> customerPackageId;
};

struct QueueAppointment {
    std::int64_t id = 0;
    std::int64_t customerId = 0; // 0: no customer
    QString customerName;
    std::optional<QString> notes;
    QDateTime scheduledAt;
    std::optional<QDateTime> endAt;
    QString status;
    std::int64_t partySize = 1;
    std::vector<QueueAppointmentLine> services;

    static QueueAppointment fromJson(models::JsonView object);
    // The service names joined with " · ", or "—".
    QString serviceNames() const;
};

struct CatalogueCategory {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> nameAlt;
    QString type;
    bool isActive = true;
};

struct CatalogueService {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> nameAlt;
    std::int64_t categoryId = 0;
    QString categoryName;
    Money price;
    QString priceType = QStringLiteral("fixed");
    std::int64_t estimatedMinutes = 0;
    bool addOnAutoPrompt = false;
};

struct CatalogueProduct {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> nameAlt;
    std::int64_t categoryId = 0;
    Money price;
    QString priceType = QStringLiteral("fixed");
    std::optional<QString> sku;
    std::int64_t stock = 0;
    bool trackInventory = false;
};

// A gift certificate definition as the certificate sale offers it: the package the cart line
// carries and the service it pays for.
struct CertificateDefinition {
    CartPackage package;
    std::int64_t serviceId = 0;
};

struct CataloguePackage {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> nameAlt;
    QString type = QStringLiteral("sessions");
    Money price;
    std::int64_t totalSessions = 0;
};

// The primary does not serve a catalogue route the desk asked for (an unserved route answers 404
// without an error code): the desk shows that part as empty.
class CatalogueRouteUnavailable : public std::runtime_error {
public:
    explicit CatalogueRouteUnavailable(const std::string& path)
        : std::runtime_error("the primary does not serve " + path) {}
};

// The store settings the desk follows; each takes its documented default when the store lacks it.
struct FrontDeskSettings {
    bool appointmentsEnabled = true;
    bool allowBookingDuringProcessing = false;
    bool promptStaffOnServiceAdd = false;
    bool giftCardSaleEnabled = false;
    bool horizontalLayout = false; // "vertical" or nothing gives the vertical layout
    std::optional<QString> menuAltLocale;
    static FrontDeskSettings fromJson(models::JsonView object);
};

// Pending requests of the booking-request inbox; a list still loading or failed counts 0.
struct PendingBookingRequests {
    int bookings = 0;
    int reschedules = 0;
};

struct CheckInReply {
    std::optional<std::int64_t> ticketId;
    // (service name, reason) of each booked package that could not be used.
    std::vector<std::pair<QString, QString>> packageFallbacks;
};

class FrontDeskRepository {
public:
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit FrontDeskRepository(ClientSource client) : client_(std::move(client)) {}
    virtual ~FrontDeskRepository() = default;

    // Tickets waiting, in service or ready, newest first.
    virtual QCoro::Task<std::vector<models::TicketWithDetails>> activeTickets();
    // None while no session is open.
    virtual QCoro::Task<std::optional<std::int64_t>> currentSessionId();
    // Scheduled appointments from local midnight today to local midnight tomorrow, by time.
    virtual QCoro::Task<std::vector<QueueAppointment>> todayAppointments(QDateTime now);
    virtual QCoro::Task<std::vector<staff::StaffDto>> activeStaff();
    virtual QCoro::Task<FrontDeskSettings> settings();
    virtual QCoro::Task<std::vector<CatalogueService>> activeServices();
    virtual QCoro::Task<std::vector<CatalogueProduct>> activeProducts();
    virtual QCoro::Task<std::vector<CatalogueCategory>> categories();
    // GET /api/service-packages: the active packages that can be sold, certificate definitions left
    // out. CatalogueRouteUnavailable when the primary does not serve it.
    virtual QCoro::Task<std::vector<CataloguePackage>> servicePackages();
    // GET /api/service-packages?kind=certificate: whether an active certificate definition can be
    // sold; CatalogueRouteUnavailable when the route is not served.
    virtual QCoro::Task<bool> hasSellableCertificates();
    // The same route: the certificate definitions that may be sold, in the served order (active,
    // marked certificate, type "sessions", exactly one session, a bound service).
    virtual QCoro::Task<std::vector<CertificateDefinition>> sellableCertificateDefinitions();
    // GET /api/customers, with "q" the trimmed text when it is not empty.
    virtual QCoro::Task<std::vector<models::CustomerDto>> searchCustomers(QString text);
    // GET /api/customers/<id>/risk
    virtual QCoro::Task<network::CustomerRisk> customerRisk(std::int64_t customerId);
    // PATCH /api/appointments/<id> {"status":"checked_in"} with "linePrices" only when any.
    virtual QCoro::Task<CheckInReply> checkInAppointment(std::int64_t appointmentId,
                                                         std::map<std::int64_t, Money> linePrices);

protected:
    std::shared_ptr<network::ApiClient> client() const;

private:
    ClientSource client_;
};

// Keeps the items whose category is active (when the set is known), then those of the chosen
// category, then those whose name contains the search text in any case. Input order is kept.
template <class T, class CategoryOf, class NameOf>
std::vector<T> filterCatalogueItems(const std::vector<T>& items, const std::optional<std::set<std::int64_t>>& active,
                                    CategoryOf categoryOf, NameOf nameOf, const QString& search,
                                    std::optional<std::int64_t> selectedCategory) {
    std::vector<T> kept;
    const QString needle = search.trimmed().toLower();
    for (const auto& item : items) {
        if (active && !active->count(categoryOf(item)))
            continue;
        if (selectedCategory && categoryOf(item) != *selectedCategory)
            continue;
        if (!needle.isEmpty() && !nameOf(item).toLower().contains(needle))
            continue;
        kept.push_back(item);
    }
    return kept;
}

} // namespace glimmerpad::checkin
