#pragma once

#include "core/models/customer_dto.h"
#include "core/models/json_read.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::customers {

// One customer of the directory with its membership figures.
struct CustomerMembershipDto {
    std::int64_t customerId = 0;
    QString customerName;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QStringList> tags; // absent stays absent, not empty
    std::optional<QDateTime> birthday;
    std::optional<QString> referralSource;
    Money totalSpend;
    std::int64_t visitCount = 0;
    std::optional<QDateTime> lastVisitAt;
    std::optional<models::MembershipTierDto> tier;
    Money storeCredit;
    std::int64_t pointsBalance = 0;
    std::optional<Money> pointsBalanceValue;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> nextAppointmentAt;
    std::int64_t alertCount = 0;

    static CustomerMembershipDto fromJson(models::JsonView object);
};

// The directory reply: a list whose every row must read, else the whole read fails. A null or empty
// body is an empty directory.
std::vector<CustomerMembershipDto> readCustomerDirectory(const std::string& body);
// Customer id → active package count; a key that is not a decimal id fails the whole read.
std::map<std::int64_t, std::int64_t> readActivePackageCounts(const std::string& body);

// A customer to create or a profile to save.
struct CustomerProfileDraft {
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> notes; // creation only
    QStringList tags;
    std::optional<QDateTime> birthday;
    std::optional<QString> referralSource;
};

// The key of one page of a customer's visits, carried as one text: id|from|to|query|page. The query
// may itself hold "|": everything between the third and the last bar is the query.
struct CustomerVisitsKey {
    std::int64_t customerId = 0;
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    QString query;
    int page = 1;

    QString encode() const;
    // Throws std::invalid_argument for a text that is not such a key.
    static CustomerVisitsKey decode(const QString& text);
    int offset() const { return (page - 1) * 20; }
    bool operator==(const CustomerVisitsKey&) const = default;
};

// One visit of a customer: a completed ticket the customer took part in.
struct CustomerVisitRowDto {
    std::int64_t ticketId = 0;
    QDateTime visitDate;
    QStringList serviceNames;
    QStringList staffNames;
    QStringList payMethods;
    Money totalAmount;
    bool isGuestVisit = false;
    std::optional<QString> paidBy;

    static CustomerVisitRowDto fromJson(models::JsonView object);
};

// One page of visits; total counts the matching visits over all pages.
struct CustomerVisitsPageDto {
    std::int64_t total = 0;
    std::vector<CustomerVisitRowDto> rows;

    static CustomerVisitsPageDto fromJson(models::JsonView object);
};

// One row of the store credit ledger.
struct StoreCreditHistoryEntryDto {
    std::int64_t id = 0;
    QString type;
    Money amount;
    Money balanceAfter;
    std::optional<QString> reason;
    std::optional<QString> staffName;
    QDateTime createdAt;

    static StoreCreditHistoryEntryDto fromJson(models::JsonView object);
};

// What a store credit write did; either figure is absent when the reply leaves it out.
struct StoreCreditResult {
    std::optional<Money> applied;
    std::optional<Money> storeCredit;
};

// The money side of customers on the primary: the directory, package counts, tiers, and creating,
// editing and archiving customers. Failures are the client's errors or a JsonDecodeError; nothing
// is caught or retried here.
class CustomerMembershipRepository {
public:
    explicit CustomerMembershipRepository(std::shared_ptr<network::ApiClient> client) : client_(std::move(client)) {}

    // The whole directory; a blank text asks without a query.
    QCoro::Task<std::vector<CustomerMembershipDto>> fetchAll(QString search = {});
    QCoro::Task<std::map<std::int64_t, std::int64_t>> fetchActivePackageCounts();
    QCoro::Task<std::vector<models::MembershipTierDto>> fetchTiers();
    QCoro::Task<std::optional<models::MembershipTierDto>> fetchCustomerTier(std::int64_t customerId);
    // The new tier's id.
    QCoro::Task<std::int64_t> createTier(QString name, Money minSpend, double discountRate, QString colorHex);
    QCoro::Task<> updateTier(std::int64_t tierId, QString name, Money minSpend, double discountRate, QString colorHex);
    QCoro::Task<> deleteTier(std::int64_t tierId);
    // One page of twenty visits from offset; dates are calendar days, both included.
    QCoro::Task<CustomerVisitsPageDto> fetchVisits(std::int64_t customerId, std::optional<QDate> from,
                                                   std::optional<QDate> to, QString query, int offset);
    QCoro::Task<std::vector<StoreCreditHistoryEntryDto>> fetchStoreCreditHistory(std::int64_t customerId);
    // Sets the balance to targetBalance; never held for later sending, so the staff member sees at once
    // whether it took.
    QCoro::Task<StoreCreditResult> setStoreCredit(std::int64_t customerId, QString reason, Money targetBalance);
    // The new customer's id.
    QCoro::Task<std::int64_t> createCustomer(CustomerProfileDraft draft);
    QCoro::Task<> updateCustomer(std::int64_t customerId, CustomerProfileDraft draft);
    // Archives the customer.
    QCoro::Task<> deleteCustomer(std::int64_t customerId);

    // The request bodies, as sent.
    static models::Json createBody(const CustomerProfileDraft& draft);
    static models::Json updateBody(const CustomerProfileDraft& draft);
    // The visits path with its query parameters in the order the route documents.
    static std::string visitsPath(std::int64_t customerId, std::optional<QDate> from, std::optional<QDate> to,
                                  const QString& query, int offset);

private:
    std::shared_ptr<network::ApiClient> client_;
};

} // namespace glimmerpad::customers
