#pragma once

#include "core/models/card_reversal_hold_dto.h"
#include "core/models/json_read.h"
#include "core/models/online_deposit_error.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
class ApiError;
} // namespace glimmerpad::network

namespace glimmerpad::models {
class JsonView;
}

namespace glimmerpad::card_transactions {

// Why a deposit refund that runs through a bill or a booking failed.
enum class DepositBillRefundError {
    wrongState,
    inProgress,
    notOnboarded,
    cardReversalInProgress,
    reversalPending,
    refundUnavailable,
    shareUnavailable,
    partialSliceUnsupported,
    amountMismatch,
    reversalRequired,
    refundInProgress,
    refundResultUnknown,
    proofUnresolved,
    proofTooRecent,
    oldPrimary,
    notCorrupt,
    depositNotFound,
    proofNotFound,
    intentNotFound,
    noAccess,
    offline,
    refused,
    resultUnknown // read by the bill texts; no reply maps to it
};
// The kind's name as events name it ("intentNotFound").
const char* depositBillRefundErrorName(DepositBillRefundError kind);

class DepositBillRefundException : public std::runtime_error {
public:
    explicit DepositBillRefundException(DepositBillRefundError kind);
    DepositBillRefundError kind;
    std::optional<QString> depositStatus;
    std::optional<int> retryAfterSeconds;
    std::optional<std::int64_t> amountCents;
    // The card reversal hold that keeps the refund back, when the primary named one.
    std::optional<models::CardReversalHoldDto> hold;
    // The failed call; none when the client refused before asking.
    std::exception_ptr cause;
};

// The failure a refused or unanswered call of the resolve and discard routes stands for.
DepositBillRefundException depositBillRefundFailure(const network::ApiError& error);
// The kind a thrown 409 of a bill refund names, or none (another failure, or a code not known here).
std::optional<DepositBillRefundError> depositBillRefundErrorOf(const std::exception_ptr& failure);

// A failure of the online deposit list or of a deposit action.
class OnlineDepositException : public std::runtime_error {
public:
    explicit OnlineDepositException(OnlineDepositError error, std::optional<QString> status = std::nullopt);
    OnlineDepositError error;
    // The status the primary reported with a wrongState refusal.
    std::optional<QString> status;
};

// The failure a failed call of the list or of an action stands for. `movesMoney`: a call that may
// have moved money, whose missing answer therefore leaves the outcome unknown.
OnlineDepositException mapOnlineDepositError(const network::ApiError& error, bool movesMoney);

// One booked service of a group booking.
struct OnlineDepositLine {
    std::int64_t guestIndex = 0;
    QString name;
    std::optional<std::int64_t> priceCents;
    std::optional<QString> staffName;
    static std::optional<OnlineDepositLine> fromJson(const models::JsonView& v);
};

// What staff may do with a deposit, in the order the panel shows them.
enum class OnlineDepositAction { refund, keep, retry, markHandled };
const char* onlineDepositActionName(OnlineDepositAction action);

// One deposit as the list and every action reply give it. Money in cents.
struct OnlineDepositItem {
    QString id;
    QString kind;
    std::optional<QString> bookingId;
    QString status;
    std::int64_t amountCents = 0;
    std::optional<std::int64_t> capturedAmountCents;
    std::optional<std::int64_t> refundCents;
    std::optional<std::int64_t> refundedCents;
    std::optional<std::int64_t> refundableCents;
    std::optional<QString> cardBrand;
    std::optional<QString> cardLast4;
    QDateTime createdAt;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    QStringList serviceNames;
    std::optional<QDateTime> scheduledAt;
    std::optional<QDateTime> scheduledEndAt;
    std::optional<std::int64_t> guestCount;
    std::optional<bool> isGroup;
    bool creditedAtCheckout = false;
    bool surplusBooked = false;
    bool refundCheckPending = false;
    std::optional<std::int64_t> pendingProofTicketId;
    std::optional<std::int64_t> corruptProofTicketId;
    bool corruptIntent = false;
    bool handledExternally = false;
    bool bookingLive = false;
    QStringList allowedActions;
    std::optional<std::int64_t> failedRefundCents;
    std::optional<QString> voidReason;
    std::optional<QDateTime> voidedAt;
    std::optional<std::int64_t> creditedTicketId;
    std::optional<std::int64_t> creditedTicketNumber;
    std::vector<OnlineDepositLine> serviceLines;

    // None when the value is not a deposit. A present money member that is not a number throws
    // models::JsonDecodeError: the whole reply is then unreadable.
    static std::optional<OnlineDepositItem> fromJson(const models::JsonView& v);
    bool isPendingRefund() const { return kind == QLatin1String("pending_refund"); }
    // What a refunded deposit has given back already (0 for any other status).
    std::int64_t furtherRefundAlreadyCents() const;
};

// The actions the primary allows on the deposit, names it does not know left out.
std::set<OnlineDepositAction> onlineDepositActions(const OnlineDepositItem& item);
// The display order: refunds the cloud has not confirmed first, then the newest, then the greater id.
bool onlineDepositOrder(const OnlineDepositItem& a, const OnlineDepositItem& b);

// One list call: the deposits of every status asked, each once and in display order.
struct OnlineDepositPage {
    std::vector<OnlineDepositItem> items;
    // The paging cursor per status that has more to load.
    std::map<QString, QString> cursors;
    // Deposits that cannot be shown.
    std::int64_t skipped = 0;
    // More deposits exist than were sent.
    bool truncated = false;
    // The cloud was out of reach: only what the primary knows is listed.
    bool cloudUnavailable = false;
};

// What the primary and the cloud say about a damaged refund record.
struct DepositDiscardView {
    bool cloudChecked = false;
    std::optional<std::int64_t> cloudRefundCents;
    std::optional<QString> cloudStatus;
    std::optional<std::int64_t> ticketId;
};

struct BookingDepositResolution {
    bool cloudMayStillRefund = false;
    bool done = false;
    std::optional<QString> status;
};

// The cloud's proof that the deposit part of a ticket refund went back to the card.
struct DepositRefundProof {
    models::Json body;
    QString proofId;
    std::int64_t amountCents = 0;
};

// The client of the primary's online deposit routes. The list and the deposit actions fail with
// OnlineDepositException, the resolve and discard calls with DepositBillRefundException; a reply
// that is not the JSON expected fails as it is.
class OnlineDepositsRepository {
public:
    explicit OnlineDepositsRepository(std::shared_ptr<network::ApiClient> client) : client_(std::move(client)) {}

    // The deposits of the statuses `status` names (comma-separated; empty: every status). With
    // `cursors`, only the statuses named there, each from its cursor.
    QCoro::Task<OnlineDepositPage> list(QString status, std::optional<std::map<QString, QString>> cursors = std::nullopt);
    // The actions answer the deposit as it now is. `actionScope`: the elevation token of the PIN
    // granted for the action, when one was asked. 0 cents keeps the deposit.
    QCoro::Task<OnlineDepositItem> refund(QString bookingId, QString depositId, std::int64_t refundCents,
                                          std::optional<std::string> actionScope = std::nullopt);
    QCoro::Task<OnlineDepositItem> retryRefund(QString bookingId, QString depositId,
                                               std::optional<std::string> actionScope = std::nullopt);
    QCoro::Task<OnlineDepositItem> markHandled(QString bookingId, QString depositId,
                                               std::optional<std::string> actionScope = std::nullopt);
    QCoro::Task<OnlineDepositItem> byBookingRefund(QString bookingId, std::int64_t refundCents,
                                                   std::optional<std::string> actionScope = std::nullopt);

    QCoro::Task<BookingDepositResolution> resolveByBooking(QString bookingId);
    // None when nothing was pending.
    QCoro::Task<std::optional<DepositRefundProof>> resolveTicketRefund(std::int64_t ticketId);
    // The damaged refund record of the ticket (when given) or of the booking.
    QCoro::Task<DepositDiscardView> previewDiscard(std::optional<QString> bookingId, std::optional<std::int64_t> proofTicketId);
    QCoro::Task<DepositDiscardView> discard(std::optional<QString> bookingId, std::optional<std::int64_t> proofTicketId);

private:
    std::shared_ptr<network::ApiClient> client_;
};

} // namespace glimmerpad::card_transactions
