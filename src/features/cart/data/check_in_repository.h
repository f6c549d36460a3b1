#pragma once

// Opening a ticket on the primary with its first lines in one request, and the other ticket
// writes the cart makes.

#include "core/utils/money.h"
#include "features/cart/data/cart_model.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::checkin {

// The client of the primary as it is now: the device may be paired again while the program runs.
using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
inline ClientSource fixedClient(std::shared_ptr<network::ApiClient> client) {
    return [client = std::move(client)] { return client; };
}

struct ServiceSelection {
    std::int64_t serviceId = 0;
    QString serviceName;
    Money price;
    std::optional<std::int64_t> staffId;
    std::optional<std::int64_t> customerPackageId;
    std::optional<std::int64_t> resourceId;
    std::optional<Money> customPrice;
    std::optional<std::int64_t> addOnOfIndex;
    std::optional<QString> voucherCode;
    nlohmann::ordered_json toJson() const;
};

struct ProductSelection {
    std::int64_t productId = 0;
    QString productName;
    Money price;
    std::int64_t quantity = 1;
    std::optional<std::int64_t> staffId;
    std::optional<Money> customPrice;
    nlohmann::ordered_json toJson() const;
};

struct TicketCreateResult {
    std::int64_t id = 0;
    int autoStartSkipped = 0;
    std::vector<std::int64_t> serviceLineIds;
    std::vector<std::int64_t> productLineIds;
    // Throws models::JsonDecodeError when the reply is no object or its id no integer.
    static TicketCreateResult fromJson(models::JsonView reply);
};

// What travels with a write besides its body.
struct WriteOptions {
    std::optional<std::string> idempotencyKey;
    std::optional<std::string> actionToken;
    bool neverBuffer = false;
    // The elevation this write runs under (an append approved by a manager); the request's own
    // action token, when it has one, still wins.
    std::optional<std::string> scopeToken;
};

struct ProductGroup {
    std::vector<CartItem> items;
    ProductSelection selection;
};

// The grouping key of products in a request: product, staff, and the custom price when set.
std::string productSelectionKey(const CartItem& line);
std::vector<ProductSelection> aggregateCartProducts(const std::vector<CartItem>& lines);
std::vector<ProductGroup> groupUnwrittenProducts(const std::vector<CartItem>& lines);

struct PickedService {
    std::int64_t serviceId = 0;
    QString serviceName;
    Money price;
    std::optional<std::int64_t> staffId;
};
std::vector<ServiceSelection> buildServiceSelections(const std::vector<PickedService>& picked,
                                                     const std::map<std::int64_t, std::int64_t>& packageByServiceId);

// The create request's body: customerId (when given), deviceId, services, products (when any), notes.
nlohmann::ordered_json ticketCreateBody(std::optional<std::int64_t> customerId,
                                        const std::vector<ServiceSelection>& services,
                                        const std::vector<ProductSelection>& products,
                                        const std::optional<QString>& notes);

// POST /api/tickets. Errors of the API client reach the caller unchanged.
class CheckInRepository {
public:
    virtual ~CheckInRepository() = default;
    explicit CheckInRepository(ClientSource client) : client_(std::move(client)) {}
    explicit CheckInRepository(std::shared_ptr<network::ApiClient> client) : client_(fixedClient(std::move(client))) {}
    virtual QCoro::Task<TicketCreateResult> createTicket(std::optional<std::int64_t> customerId,
                                                         std::vector<ServiceSelection> services,
                                                         std::vector<ProductSelection> products,
                                                         std::optional<QString> notes, WriteOptions options);

private:
    ClientSource client_;
};

struct AppendService {
    std::optional<std::int64_t> customerId;
    std::int64_t serviceId = 0;
    QString serviceName;
    Money price;
    std::optional<std::int64_t> staffId;
    std::optional<std::int64_t> customerPackageId;
    std::optional<Money> customPrice;
    std::optional<std::int64_t> addOnOfLineId;
    std::optional<QString> voucherCode;
};

// The line writes to an existing ticket. Each answers the new line's id.
class CartTicketPort {
public:
    virtual ~CartTicketPort() = default;
    virtual QCoro::Task<std::int64_t> addService(std::int64_t ticketId, AppendService line, WriteOptions options) = 0;
    virtual QCoro::Task<std::int64_t> addProduct(std::int64_t ticketId, ProductSelection line, Money catalogPrice,
                                                 WriteOptions options) = 0;
    virtual QCoro::Task<> relinkCustomer(std::int64_t ticketId, std::int64_t customerId, WriteOptions options) = 0;
    virtual QCoro::Task<std::int64_t> addGiftCardLine(std::int64_t ticketId, QString code, Money amount,
                                                      std::optional<std::int64_t> promoRuleId,
                                                      std::optional<Money> bonus, WriteOptions options) = 0;
    virtual QCoro::Task<std::int64_t> addPackageLine(std::int64_t ticketId, std::optional<std::int64_t> customerId,
                                                     std::int64_t packageId, std::optional<std::int64_t> staffId,
                                                     Money price, WriteOptions options) = 0;
};

class ApiCartTicketPort : public CartTicketPort {
public:
    explicit ApiCartTicketPort(ClientSource client) : client_(std::move(client)) {}
    explicit ApiCartTicketPort(std::shared_ptr<network::ApiClient> client) : client_(fixedClient(std::move(client))) {}
    QCoro::Task<std::int64_t> addService(std::int64_t ticketId, AppendService line, WriteOptions options) override;
    QCoro::Task<std::int64_t> addProduct(std::int64_t ticketId, ProductSelection line, Money catalogPrice,
                                         WriteOptions options) override;
    QCoro::Task<> relinkCustomer(std::int64_t ticketId, std::int64_t customerId, WriteOptions options) override;
    QCoro::Task<std::int64_t> addGiftCardLine(std::int64_t ticketId, QString code, Money amount,
                                              std::optional<std::int64_t> promoRuleId, std::optional<Money> bonus,
                                              WriteOptions options) override;
    QCoro::Task<std::int64_t> addPackageLine(std::int64_t ticketId, std::optional<std::int64_t> customerId,
                                             std::int64_t packageId, std::optional<std::int64_t> staffId, Money price,
                                             WriteOptions options) override;

private:
    ClientSource client_;
};

// A refusal by a subsystem this device cannot reach yet (gift certificates, e-gift). Its text
// names the subsystem and never the request.
class SubsystemUnavailable : public std::runtime_error {
public:
    explicit SubsystemUnavailable(const std::string& subsystem)
        : std::runtime_error(subsystem + " are not available on this device yet"), code(subsystem + "_unavailable") {}
    std::string code;
};

struct CertificateSale {
    QString serial;
    std::int64_t definitionId = 0;
    std::optional<QString> presentedBy;
    std::optional<QString> recipientName;
    std::optional<QString> recipientPhone;
    std::optional<std::int64_t> staffId;
};

// Gift certificate writes and reads. The primary serves them; until the device's certificate client
// comes with the certificate screens, the unavailable one refuses every call.
class CertificatePort {
public:
    virtual ~CertificatePort() = default;
    virtual QCoro::Task<std::int64_t> addVoucherLine(std::int64_t ticketId, CertificateSale sale,
                                                     WriteOptions options) = 0;
    virtual QCoro::Task<std::optional<CartVoucher>> lookup(QString serial) = 0;
};

class UnavailableCertificates : public CertificatePort {
public:
    QCoro::Task<std::int64_t> addVoucherLine(std::int64_t, CertificateSale, WriteOptions) override;
    QCoro::Task<std::optional<CartVoucher>> lookup(QString) override;
};

} // namespace glimmerpad::checkin

namespace glimmerpad::checkout {
class GiftCardRepository;
}

namespace glimmerpad::checkin {

// A store gift card as the lookup answers it.
struct GiftCardInfo {
    Money balance;
    bool active = true;
};

// The store's gift card by its number, inactive cards included; none for an unknown number.
// Until the gift card routes exist, the unavailable one refuses every lookup.
class GiftCardLookup {
public:
    virtual ~GiftCardLookup() = default;
    virtual QCoro::Task<std::optional<GiftCardInfo>> lookup(QString code) = 0;
};

class UnavailableGiftCardLookup : public GiftCardLookup {
public:
    QCoro::Task<std::optional<GiftCardInfo>> lookup(QString) override;
};

// The lookup the desk sells cards with: the primary's gift cards through the one client the checkout
// takes cards as a tender with.
class PrimaryGiftCardLookup : public GiftCardLookup {
public:
    explicit PrimaryGiftCardLookup(std::shared_ptr<checkout::GiftCardRepository> cards) : cards_(std::move(cards)) {}
    QCoro::Task<std::optional<GiftCardInfo>> lookup(QString code) override;

private:
    std::shared_ptr<checkout::GiftCardRepository> cards_;
};

} // namespace glimmerpad::checkin
