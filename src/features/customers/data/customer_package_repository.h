#pragma once

#include "core/models/checkout_models.h"
#include "core/models/customer_package.h"
#include "core/models/json_read.h"
#include "core/models/ticket_queries.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::customers {

// A package a customer owns: a session card, or a stored-value card ("value") spent down.
struct CustomerPackageDto {
    std::int64_t id = 0;
    QString name;
    QString type = QStringLiteral("sessions");
    std::optional<std::int64_t> serviceId;
    std::vector<std::int64_t> categoryIds;
    std::optional<std::int64_t> totalSessions;
    std::optional<std::int64_t> remainingSessions;
    Money paidAmount;
    std::optional<Money> redemptionBase;
    std::optional<QDateTime> expiresAt; // none: never expires
    QString status;
    std::optional<Money> faceValue;
    std::optional<Money> remainingValue;
    std::optional<std::int64_t> dailyLimit;
    std::optional<std::int64_t> weeklyLimit;
    std::int64_t redeemedToday = 0;
    std::int64_t redeemedThisWeek = 0;
    std::optional<std::int64_t> ticketId;

    static CustomerPackageDto fromJson(models::JsonView object);
    bool isValueCard() const { return type == u"value"; }
    // Active, and not expired at `now`.
    bool usable(const QDateTime& now) const;
    bool covers(std::optional<std::int64_t> categoryId, std::int64_t serviceId) const;
    // The same package as the sale screens' eligibility rules read it.
    models::CustomerPackageDto forSale() const;
};

struct CustomerPackageUsageDto {
    std::int64_t id = 0;
    QDateTime redeemedAt;
    QString packageName;
    std::optional<QString> serviceName;
    std::optional<std::int64_t> orderNumber;
    std::optional<QString> staffName;
    static CustomerPackageUsageDto fromJson(models::JsonView object);
};

struct PackageRefundLegDto {
    QString method;
    Money amount;
    static PackageRefundLegDto fromJson(models::JsonView object);
};

struct CustomerPackageTxnDto {
    std::int64_t id = 0;
    QString type;
    std::optional<std::int64_t> sessionsDelta;
    QDateTime createdAt;
    std::optional<Money> valueDelta;
    std::optional<Money> refundAmount;
    std::optional<QString> note;
    std::vector<PackageRefundLegDto> refundLegs;
    static CustomerPackageTxnDto fromJson(models::JsonView object);
};

struct PackageRefundPreviewDto {
    Money suggestedRefund;
    Money suggestedRefundReal; // the suggested refund when the reply has none
    std::optional<QString> sellerName;
    bool sellerActive = false;
    Money saleCommission;
    Money paidAmount;
    Money deduction;
    QString refundBasis = QStringLiteral("none");
    std::optional<Money> clawbackFor;
    std::optional<Money> refundRealFor;
    std::optional<Money> maxRefund;
    static PackageRefundPreviewDto fromJson(models::JsonView object);
};

struct PackageReversalPreview {
    Money creditCardAmount;
    std::vector<models::CustomTotal> customTotals;
    std::optional<models::RefundPayoutPreview> payout;
    Money realAmount;
    std::optional<bool> terminalReversible;
    static PackageReversalPreview fromJson(models::JsonView object);
};

// The primary does not serve the package routes (it answers them with "route not found"): a
// refusal of its own, so screens can say so instead of showing a failed read.
class PackagesUnavailable : public std::runtime_error {
public:
    PackagesUnavailable() : std::runtime_error("the primary does not serve customer packages") {}
};

// A customer's packages, their use and ledger, and the refund, void, adjustment and extension writes.
// Failures are the client's errors, a JsonDecodeError, or PackagesUnavailable.
class CustomerPackageSource {
public:
    virtual ~CustomerPackageSource() = default;
    // Every status, in reply order.
    virtual QCoro::Task<std::vector<CustomerPackageDto>> forCustomer(std::int64_t customerId) = 0;
    virtual QCoro::Task<std::vector<CustomerPackageUsageDto>> usage(std::int64_t customerId) = 0;
    virtual QCoro::Task<std::vector<CustomerPackageTxnDto>> transactions(std::int64_t customerPackageId) = 0;
    virtual QCoro::Task<PackageRefundPreviewDto> refundPreview(std::int64_t customerPackageId,
                                                               std::optional<Money> refundAmount) = 0;
    virtual QCoro::Task<PackageReversalPreview> reversalPreview(std::int64_t customerPackageId, std::string holdKey,
                                                                QString kind, std::optional<Money> amount) = 0;
    // kind "refund" or "void"; `key` is both the idempotency key and the card reversal hold key.
    virtual QCoro::Task<> commitReversal(std::int64_t customerPackageId, std::optional<std::string> actionToken,
                                         models::Json body, std::string key, QString kind) = 0;
    virtual QCoro::Task<> adjust(std::int64_t customerPackageId, QString reason, std::optional<std::int64_t> sessionsDelta,
                                 std::optional<std::int64_t> staffId, std::optional<Money> valueDelta) = 0;
    virtual QCoro::Task<> extend(std::int64_t customerPackageId, QDateTime newExpiry, std::optional<std::int64_t> staffId) = 0;
};

// Over the primary's package routes.
class CustomerPackageRepository : public CustomerPackageSource {
public:
    explicit CustomerPackageRepository(std::shared_ptr<network::ApiClient> client) : client_(std::move(client)) {}

    QCoro::Task<std::vector<CustomerPackageDto>> forCustomer(std::int64_t customerId) override;
    QCoro::Task<std::vector<CustomerPackageUsageDto>> usage(std::int64_t customerId) override;
    QCoro::Task<std::vector<CustomerPackageTxnDto>> transactions(std::int64_t customerPackageId) override;
    QCoro::Task<PackageRefundPreviewDto> refundPreview(std::int64_t customerPackageId,
                                                       std::optional<Money> refundAmount) override;
    QCoro::Task<PackageReversalPreview> reversalPreview(std::int64_t customerPackageId, std::string holdKey,
                                                        QString kind, std::optional<Money> amount) override;
    QCoro::Task<> commitReversal(std::int64_t customerPackageId, std::optional<std::string> actionToken,
                                 models::Json body, std::string key, QString kind) override;
    QCoro::Task<> adjust(std::int64_t customerPackageId, QString reason, std::optional<std::int64_t> sessionsDelta,
                         std::optional<std::int64_t> staffId, std::optional<Money> valueDelta) override;
    QCoro::Task<> extend(std::int64_t customerPackageId, QDateTime newExpiry, std::optional<std::int64_t> staffId) override;

    static std::string refundPreviewPath(std::int64_t customerPackageId, std::optional<Money> refundAmount);
    // Keys in the order the route reads them; optional ones only when given, bookOnly only when true.
    static models::Json refundBody(Money refundAmount, std::optional<models::Json> billSpaceRefundAmount,
                                   Money clawbackAmount, std::optional<QString> reason,
                                   std::optional<std::int64_t> staffId, std::optional<models::Json> cardReversal,
                                   bool bookOnly, std::optional<models::Json> refundPayout);
    static models::Json voidBody(std::optional<QString> reason, std::optional<std::int64_t> staffId,
                                 std::optional<models::Json> cardReversal, bool bookOnly,
                                 std::optional<models::Json> refundPayout);

private:
    QCoro::Task<std::string> send(std::string method, std::string path, std::optional<models::Json> body);
    std::shared_ptr<network::ApiClient> client_;
};

// The used and total amounts behind a package's progress bar: dollars of a stored-value card, or
// sessions. None without a positive total.
struct PackageProgress {
    double used = 0;
    double total = 0;
    bool isValue = false;
    double fraction() const;
};
std::optional<PackageProgress> packageProgress(const CustomerPackageDto& package);

// The new expiry when a package is extended to `picked`: the current time of day when the current
// expiry has one, else the end of the picked day.
QDateTime extendedExpiry(const std::optional<QDateTime>& current, const QDate& picked);

} // namespace glimmerpad::customers
