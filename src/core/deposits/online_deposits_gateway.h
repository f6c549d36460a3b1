#pragma once

// What every online deposit route shares: the replies, the permission guard, the deposits and
// tickets being acted on right now, the cloud context, the lookup of a booking's deposit in the
// cloud's list, the memory of the deposits seen (which booking each belongs to, what was refunded
// of it), writing a cloud status to the booking's rows, the local facts that refuse an action, and
// the events filed. One gateway per server, made by the online deposits handler; store thread.

#include "core/deposits/deposit_refund_proofs.h"
#include "core/network/http/async_route.h"
#include "core/network/http/clock.h"
#include "core/network/http/http_types.h"
#include "core/network/http/permission.h"
#include "core/network/server/action_tokens.h"
#include "core/online_booking/booking_deposits_client.h"

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
struct Ticket;
}
namespace glimmerpad::obs {
class ObsLogger;
}
namespace glimmerpad::online_booking {
class BookingIntentApplier;
}

namespace glimmerpad::deposits {

using network::HttpRequest;
using network::HttpResponse;
using online_booking::DepositFailure;
using online_booking::OnlineDeposit;

// The statuses in which the cloud has a refund of a deposit (finished, running or failed).
bool isRefundStatus(const std::string& status);
// The eleven statuses the cloud reports.
bool isDepositStatus(const std::string& status);

HttpResponse depositJsonResponse(int status, const nlohmann::ordered_json& body);
// The reply to a failed cloud call: 502 {"code": "offline" | "unauthorized" | "failed"}, or
// 400/404/409 {"error"}.
HttpResponse depositFailureResponse(DepositFailure failure, const std::optional<std::string>& cloudError);
// The body as a JSON object (a blank body is the empty object); none when it is no JSON object.
std::optional<nlohmann::ordered_json> readDepositBody(const HttpRequest& request);
// "bookingId" when it is a text that is not empty.
std::optional<std::string> bookingIdOf(const nlohmann::ordered_json& body);

struct DepositCloud {
    std::string endpoint;
    std::string storeId;
    std::string token;
};

struct DepositLookup {
    std::optional<OnlineDeposit> deposit;
    std::optional<HttpResponse> failure;
};

struct DepositAuditEntity {
    std::int64_t entityId = 0;
    std::string entityType; // "appointment" or "bookingRequest"
};

// Elapsed time since the stopwatch was started.
using DepositStopwatch = std::function<std::chrono::milliseconds()>;

struct OnlineDepositsGatewayDeps {
    db::AppDatabase* database = nullptr;
    std::shared_ptr<online_booking::BookingDepositsClient> client;
    network::ActionTokenService* tokens = nullptr;
    std::string deviceId;
    std::shared_ptr<obs::ObsLogger> logger;
    network::Clock clock = network::systemClock();
    // The cloud context, read afresh at every use on the store thread.
    std::function<std::optional<std::string>()> endpoint;
    std::function<std::optional<std::string>()> storeId;
    std::function<std::optional<std::string>()> deviceToken;
    // Starts a stopwatch per deposit lookup; the steady clock's when empty.
    std::function<DepositStopwatch()> startStopwatch;
};

class OnlineDepositsGateway {
public:
    static constexpr std::chrono::milliseconds kLookupBudget{20000};
    static constexpr int kLookupPages = 5;

    explicit OnlineDepositsGateway(OnlineDepositsGatewayDeps deps);
    ~OnlineDepositsGateway();

    db::AppDatabase& database() const { return *deps_.database; }
    std::shared_ptr<online_booking::BookingDepositsClient> sharedClient() const { return deps_.client; }
    const std::string& deviceId() const { return deps_.deviceId; }
    network::ActionTokenService& tokens() const { return *deps_.tokens; }
    const std::shared_ptr<obs::ObsLogger>& logger() const { return deps_.logger; }
    QDateTime nowUtc() const;

    // The route's body run with the acting staff id after the `refundOrder` check; a refused check
    // answers 401/403, anything thrown 500 with a sanitised text.
    template <class F>
    QCoro::Task<HttpResponse> guardedAs(HttpRequest& request, F body) {
        network::ActionTokenService* tokens = deps_.tokens;
        return network::guardedAsync(request, [tokens, &request, body] {
            const auto actor = network::requirePermission(request, network::Permission::refundOrder, *tokens);
            return body(static_cast<std::int64_t>(actor));
        });
    }

    // A deposit id or ticket id held while one request acts on it; released when the entry goes.
    class Entry {
    public:
        Entry() = default;
        Entry(Entry&& other) noexcept;
        Entry& operator=(Entry&& other) noexcept;
        ~Entry();

    private:
        friend class OnlineDepositsGateway;
        void release();
        std::set<std::string>* deposits_ = nullptr;
        std::set<std::int64_t>* tickets_ = nullptr;
        std::string depositId_;
        std::int64_t ticketId_ = 0;
    };
    // None while another request holds the id (the caller answers inProgress()).
    std::optional<Entry> enterDeposit(const std::string& depositId);
    std::optional<Entry> enterTicket(std::int64_t ticketId);
    static HttpResponse inProgress();

    std::optional<DepositCloud> cloud() const;
    static HttpResponse notOnboarded();

    struct FindOptions {
        std::optional<std::string> preferId;
        bool preferredOnly = false;
    };
    // The booking's first deposit in one of the statuses, status by status, at most five pages of 100
    // each and 20 s in all; an exhausted budget or a time-out answers offline.
    QCoro::Task<DepositLookup> findDeposit(DepositCloud cloud, std::string bookingId, std::vector<std::string> statuses,
                                           FindOptions options);
    QCoro::Task<DepositLookup> findDeposit(DepositCloud cloud, std::string bookingId, std::vector<std::string> statuses);

    void remember(const std::vector<OnlineDeposit>& deposits);
    std::optional<std::string> rememberedBooking(const std::string& depositId) const;
    std::optional<std::int64_t> rememberedRefund(const std::string& depositId) const;

    // Writes a cloud status (all but "decision_pending") to the booking's rows; a failure is
    // reported, never thrown.
    void apply(const std::string& bookingId, const std::string& status, const std::string& depositId,
               std::optional<std::int64_t> refundCents = std::nullopt);

    std::optional<std::string> refusalCode(const std::string& action, const std::string& bookingId, bool handled = false,
                                           bool refundPending = false);
    // Before a refund: a remembered booking that differs (409 "booking_mismatch"), else the refusal code.
    std::optional<HttpResponse> refusal(const std::string& depositId, const std::string& bookingId);
    bool creditedAtCheckout(const std::string& bookingId);
    bool returnedByBill(const std::string& bookingId);
    std::set<std::string> handledDepositIds();
    DepositAuditEntity intentAuditEntity(const std::string& bookingId);
    std::optional<std::string> bookingIdOfTicket(const db::Ticket& ticket);
    std::vector<std::int64_t> appointmentsOfBooking(const std::string& bookingId);

    // Resolving a proof whose deposit the cloud shows refunded: done when the amounts agree.
    std::optional<HttpResponse> adoptIfRefunded(const DepositRefundProof& proof, const OnlineDeposit& deposit);
    std::optional<HttpResponse> tooRecent(const DepositRefundProof& proof) const;
    std::optional<HttpResponse> tooRecentAt(const std::optional<QDateTime>& at) const;

    void report(const std::string& reason, const std::string& error, const nlohmann::ordered_json& extra,
                std::exception_ptr failure = nullptr);
    void reportMismatch(const OnlineDeposit& deposit, const std::string& supplied);

private:
    OnlineDepositsGatewayDeps deps_;
    std::unique_ptr<online_booking::BookingIntentApplier> applier_;
    std::set<std::string> depositsInFlight_;
    std::set<std::int64_t> ticketsInFlight_;
    std::map<std::string, std::string> bookingOfDeposit_;
    std::map<std::string, std::int64_t> refundOfDeposit_;
};

} // namespace glimmerpad::deposits
