#pragma once

// The one client of the primary's ticket routes: lists, counts, single tickets and their audit,
// line and ticket edits, and the reversal previews and commits. It chooses each request's headers,
// flags and limits and reads the replies into typed objects; it keeps no cache.

#include "core/models/checkout_models.h"
#include "core/models/customer_dto.h"
#include "core/models/ticket_queries.h"
#include "core/models/ticket_with_details.h"
#include "core/utils/money.h"
#include "features/card_transactions/data/reversal_preview.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
struct ApiRequest;
}

namespace glimmerpad::ticket {

using OJson = nlohmann::ordered_json;
using models::Id;
// The reversal preview is the card journal client's; the ticket screens read the same plan.
using card_transactions::RefundLineInput;
using card_transactions::RefundPreviewRequest;
using card_transactions::ReversalPreviewResult;
using card_transactions::VoidDepositDecisionPreview;

// The tickets known to sell gift certificates: writes to them are never buffered for later.
class CertificateTicketRegistry {
public:
    void add(Id ticketId) {
        std::lock_guard lock(mutex_);
        ids_.insert(ticketId);
    }
    bool contains(Id ticketId) const {
        std::lock_guard lock(mutex_);
        return ids_.contains(ticketId);
    }

private:
    mutable std::mutex mutex_;
    QSet<Id> ids_;
};

struct ExchangeReturnInput {
    Id sourceId = 0;
    std::int64_t quantity = 0;
};

struct ExchangeAddInput {
    Id productId = 0;
    QString productName;
    Money price;
    std::int64_t quantity = 0;
};

struct ExchangePreviewRequest {
    Id ticketId = 0;
    std::vector<ExchangeReturnInput> returns;
    std::vector<ExchangeAddInput> adds;
    std::optional<QString> netCollectMethod;
    OJson toJson() const;
};

enum class VoidDepositRefundState { refunded, pending, failed };

struct VoidDepositRefundResult {
    VoidDepositRefundState state = VoidDepositRefundState::failed;
    std::optional<QString> code;
    static std::optional<VoidDepositRefundResult> fromJson(models::JsonView value);
};

struct ExchangeAddPreview {
    Money amount;
    Money price;
    Id productId = 0;
    std::int64_t quantity = 0;
};

struct ExchangeGiveBack {
    Money cardTotal;
    Money cashTotal;
    Money storedValueTotal;
    std::optional<QString> cardRefundSale;
    std::vector<models::CustomTotal> customTotals;
    static std::optional<ExchangeGiveBack> fromJson(models::JsonView value);
};

struct ExchangePreview {
    std::optional<models::RefundPayoutPreview> payout;
    std::optional<Money> exchangeSurcharge;
    std::optional<Money> netAmount;
    std::optional<Money> returnedValue;
    std::optional<Money> addedValue;
    std::optional<Money> billSpaceAmount;
    std::optional<std::vector<ExchangeAddPreview>> adds;
    // tender → (adjustment, charge)
    std::optional<std::map<QString, std::pair<Money, Money>>> collectOptions;
    std::optional<ExchangeGiveBack> giveBack;
    // Members of the wrong type read as absent.
    static ExchangePreview fromJson(models::JsonView value);
    // Whether the exchange dialog may confirm on this preview.
    bool isComplete() const;
};

// Units of a product line already gone: (returned by exchanges, refunded).
std::pair<std::int64_t, std::int64_t> consumedProductQty(const std::vector<models::ExchangeDto>& exchanges, Id productLineId,
                                                         const std::vector<models::RefundDto>& refunds);

// Request bodies that the reversal dialogs also build and save before a card payout. The
// "cardReversal", "card" and "refundPayout" objects pass through unchanged.
OJson voidBody(const QString& reason, std::optional<Id> actorStaffId, std::optional<OJson> cardReversal = std::nullopt,
               std::optional<std::int64_t> depositRefundCents = std::nullopt,
               std::optional<OJson> refundPayout = std::nullopt);
OJson refundBody(std::optional<Id> actorStaffId, std::optional<Money> amount, const QString& kind,
                 const std::optional<std::vector<RefundLineInput>>& lines, const QString& reason, const QString& target,
                 std::optional<OJson> cardReversal = std::nullopt, std::optional<OJson> refundPayout = std::nullopt);
OJson exchangeBody(const ExchangePreviewRequest& request, std::optional<Id> actorStaffId, const QString& netTarget,
                   const QString& reason, std::optional<OJson> card = std::nullopt,
                   std::optional<OJson> cardReversal = std::nullopt, std::optional<OJson> refundPayout = std::nullopt);

struct AddServiceOptions {
    std::optional<Id> staffId;
    std::optional<Id> customerPackageId;
    std::optional<Id> copyOfLineId;
    std::optional<Money> customPrice;
    std::optional<Id> addOnOfLineId;
    std::optional<QString> voucherCode;
    std::optional<std::string> actionToken;
    bool neverBuffer = false;
};

struct FetchTicketsArgs {
    std::vector<QString> statuses;
    std::optional<Id> customerId;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
    QString sort = QStringLiteral("newest");
    std::optional<QString> query;
};

// The client of the primary as it is at each call (a device may be paired again while it runs).
using TicketClientSource = std::function<std::shared_ptr<network::ApiClient>()>;

// Failures are the API client's errors, unchanged; a reply that lacks a required part raises
// models::JsonDecodeError.
class TicketRepository {
public:
    explicit TicketRepository(TicketClientSource client, std::shared_ptr<CertificateTicketRegistry> registry = nullptr)
        : client_(std::move(client)), registry_(std::move(registry)) {}
    explicit TicketRepository(std::shared_ptr<network::ApiClient> client,
                              std::shared_ptr<CertificateTicketRegistry> registry = nullptr);
    virtual ~TicketRepository() = default;

    // Reads.
    virtual QCoro::Task<std::vector<models::TicketWithDetails>> fetchTickets(FetchTicketsArgs args);
    virtual QCoro::Task<std::map<QString, std::int64_t>> fetchStatusCounts(std::optional<Id> customerId,
                                                                           std::optional<QDate> startDate,
                                                                           std::optional<QDate> endDate,
                                                                           std::vector<Id> staffIds,
                                                                           std::vector<Id> serviceIds);
    virtual QCoro::Task<models::TicketWithDetails> fetchTicket(Id ticketId);
    virtual QCoro::Task<std::vector<models::AuditEntryDto>> fetchAuditLog(Id ticketId);

    // Lines. Adds answer the new line's id, or none when the reply names none.
    virtual QCoro::Task<std::optional<Id>> addService(Id ticketId, std::optional<Id> customerId, Money price, Id serviceId,
                                                      QString serviceName, AddServiceOptions options = {});
    QCoro::Task<std::optional<Id>> addProduct(Id ticketId, Id productId, QString productName, Money price,
                                              std::int64_t quantity, std::optional<Id> staffId = std::nullopt,
                                              std::optional<Money> customPrice = std::nullopt);
    QCoro::Task<std::optional<Id>> addPackageLine(Id ticketId, Id packageId, std::optional<Id> customerId, Money price,
                                                  std::optional<Id> staffId = std::nullopt);
    QCoro::Task<std::optional<Id>> addGiftCardLine(Id ticketId, QString code, Money amount,
                                                   std::optional<Id> promoRuleId = std::nullopt,
                                                   std::optional<Money> bonusAmount = std::nullopt);
    virtual QCoro::Task<> overrideServiceLinePrice(Id ticketId, Id line, Money price,
                                                   std::optional<std::string> actionToken = std::nullopt);
    QCoro::Task<> overrideProductLinePrice(Id ticketId, Id line, Money price,
                                           std::optional<std::string> actionToken = std::nullopt);
    QCoro::Task<> setLineRedemption(Id ticketId, Id line, std::optional<Id> customerPackageId,
                                    std::optional<QString> voucherCode = std::nullopt, bool clearsVoucher = false,
                                    std::optional<std::string> actionToken = std::nullopt);
    QCoro::Task<> patchServiceResource(Id ticketId, Id line, std::optional<Id> resourceId);
    virtual QCoro::Task<> startService(Id ticketId, Id serviceLineId, std::optional<Id> staffId = std::nullopt);
    virtual QCoro::Task<> reassignStaff(Id ticketId, Id serviceLineId, Id staffId,
                                        std::optional<Id> actorStaffId = std::nullopt);
    // The same reassignment under a manager's action token, when one approved it.
    QCoro::Task<> reassignStaffUnder(Id ticketId, Id serviceLineId, Id staffId, std::optional<Id> actorStaffId,
                                     std::optional<std::string> actionToken);
    virtual QCoro::Task<> completeService(Id ticketId, Id serviceLineId);
    QCoro::Task<> reassignProductStaff(Id ticketId, Id line, std::optional<Id> staffId,
                                       std::optional<std::string> actionToken = std::nullopt);
    // The removals and the quantity take the token of a manager who approved the edit, when one did.
    virtual QCoro::Task<> setProductQuantity(Id ticketId, Id line, std::int64_t quantity,
                                             std::optional<std::string> actionToken = std::nullopt);
    virtual QCoro::Task<> removeService(Id ticketId, Id line, bool neverBuffer = false,
                                        std::optional<std::string> actionToken = std::nullopt);
    virtual QCoro::Task<> removeProduct(Id ticketId, Id line, std::optional<std::string> actionToken = std::nullopt);
    QCoro::Task<> removePackageLine(Id ticketId, Id line, std::optional<std::string> actionToken = std::nullopt);
    QCoro::Task<> removeGiftCardLine(Id ticketId, Id line, std::optional<std::string> actionToken = std::nullopt);
    QCoro::Task<> removeVoucherLine(Id ticketId, Id line, std::optional<std::string> actionToken = std::nullopt);

    // Ticket edits. The customer and notes routes check the action token themselves: the request
    // carries the caller's token and no acting staff in its body.
    virtual QCoro::Task<> relinkCustomer(Id ticketId, std::optional<Id> customerId,
                                         std::optional<std::string> actionToken = std::nullopt);
    virtual QCoro::Task<> editNotes(Id ticketId, QString notes, std::optional<std::string> actionToken = std::nullopt);
    QCoro::Task<Id> splitTicket(Id ticketId, std::int64_t guestIndex);
    QCoro::Task<std::vector<Id>> splitAllTickets(Id ticketId);
    QCoro::Task<> mergeTickets(Id targetTicketId, std::vector<Id> sourceTicketIds);

    // Reversals.
    virtual QCoro::Task<ReversalPreviewResult> previewReversal(RefundPreviewRequest request);
    QCoro::Task<std::optional<VoidDepositDecisionPreview>> previewVoidDeposit(Id ticketId);
    QCoro::Task<std::optional<VoidDepositRefundResult>> voidTicket(Id ticketId, QString reason, std::optional<Id> actorStaffId,
                                                                   std::optional<OJson> cardReversal,
                                                                   std::optional<std::int64_t> depositRefundCents,
                                                                   std::optional<std::string> holdKey, bool neverBuffer);
    // The void under one key that is both its idempotency key and its card reversal hold's key, so
    // a retry after a lost answer is answered from the primary's stored reply. A deposit refund
    // waits up to 90 s; nothing of it is ever held in the emergency write buffer.
    QCoro::Task<std::optional<VoidDepositRefundResult>> voidTicketUnderKey(Id ticketId, OJson body, std::string key,
                                                                           bool depositRefund,
                                                                           std::optional<std::string> actionToken);
    QCoro::Task<Id> refund(Id ticketId, QString kind, QString target, std::optional<std::vector<RefundLineInput>> lines,
                           std::optional<Money> amount, QString reason, std::optional<Id> actorStaffId,
                           std::optional<OJson> cardReversal, std::string idempotencyKey,
                           std::optional<std::string> holdKey, std::optional<std::string> actionToken);
    QCoro::Task<ExchangePreview> previewExchangeAmount(ExchangePreviewRequest request);
    QCoro::Task<Id> exchange(ExchangePreviewRequest request, QString netTarget, QString reason,
                             std::optional<Id> actorStaffId, std::optional<OJson> card, std::optional<OJson> cardReversal,
                             std::string idempotencyKey, std::optional<std::string> holdKey,
                             std::optional<std::string> actionToken);
    // Sends a reversal body saved before a card payout: op "refund", "void" or "exchange" (any
    // other throws std::invalid_argument before anything is sent). The key is both the idempotency
    // key and the card reversal hold's key, so a retry is answered from the primary's stored reply.
    QCoro::Task<> commitReversal(Id ticketId, QString op, OJson body, std::string key,
                                 std::optional<std::string> actionToken = std::nullopt);

    // The flags and limits of every preview: never buffered, never uses up an elevation, 5 s.
    static void applyPreviewOptions(network::ApiRequest& request, const std::optional<std::string>& holdKey);

private:
    std::shared_ptr<network::ApiClient> client() const;
    models::TicketWithDetails learn(models::TicketWithDetails ticket) const;

    TicketClientSource client_;
    std::shared_ptr<CertificateTicketRegistry> registry_;
};

} // namespace glimmerpad::ticket
