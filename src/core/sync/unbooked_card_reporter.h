#pragma once

#include "core/network/client/api_client.h"
#include "core/sync/sync_buffer_service.h"
#include "core/terminal/pending_sale_store.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::sync {

enum class UnbookedReportStatus { done, busy, unreachable, unsupported, refused };

// How the primary answered one item; every outcome but `invalid` means it took the charge.
enum class UnbookedReportOutcome { stored, alreadyStored, alreadyRecorded, booked, invalid };
const char* wireText(UnbookedReportOutcome outcome);
std::optional<UnbookedReportOutcome> unbookedReportOutcomeFromWire(std::string_view text);

// Shared with the primary's unbooked charge queue.
enum class UnbookedChargeKind { sale, tipAdjust, voidSale, refund };
const char* wireText(UnbookedChargeKind kind);
std::optional<UnbookedChargeKind> unbookedChargeKindFromWire(std::string_view text);

struct UnbookedReportResult {
    UnbookedReportStatus status = UnbookedReportStatus::done;
    int sent = 0;         // sources the primary accepted
    int refused = 0;      // sources it did not accept, and sources that could not be turned into items
    int otherStore = 0;   // taken under another store than the primary's; not sent
    int noStore = 0;      // not sent: their store or the primary's store is unknown
    std::optional<std::string> firstRefusal;

    bool operator==(const UnbookedReportResult&) const = default;
};

// The request items of one refused card write, in the order the primary gets them; none when
// the write cannot be reported (a card result without a merchant order number, or no card result).
std::optional<std::vector<nlohmann::ordered_json>> unbookedChargeItemsOf(const RefusedCardWrite& write);
nlohmann::ordered_json unbookedChargeItemOfParkedSale(const terminal::PendingSale& sale);

struct UnbookedCardReporterDeps {
    // The current API client, asked anew for every request.
    std::function<std::shared_ptr<network::ApiClient>()> apiClient;
    SyncBufferService* syncBuffer = nullptr;
    std::shared_ptr<terminal::PendingSaleStore> pendingSales;
    // This device's cloud store id, or none.
    std::function<QCoro::Task<std::optional<std::string>>()> storeId;
    std::shared_ptr<obs::ObsLogger> logger;   // optional
    // Run once a report had charges accepted: the unrecorded card operations view reloads.
    std::function<void()> onAccepted;
    std::chrono::milliseconds timeLimit{5000};
};

// Hands the card operations the primary never booked to its unbooked card charge queue: refused
// card writes of the write buffer on every report, parked terminal sales when staff send them.
// Only traces taken under the primary's own store are sent; what it accepts is marked on the
// device so that each trace is reported until accepted once. One report at a time.
class UnbookedCardReporter {
public:
    explicit UnbookedCardReporter(UnbookedCardReporterDeps deps);
    UnbookedCardReporter(const UnbookedCardReporter&) = delete;
    UnbookedCardReporter& operator=(const UnbookedCardReporter&) = delete;

    // Reports every refused card write; answers `busy` at once while a report runs, and then
    // runs once more after it.
    QCoro::Task<UnbookedReportResult> reportFrozen();
    // Reports the given parked sales, after the report that is running, if any.
    QCoro::Task<UnbookedReportResult> sendParked(std::vector<terminal::PendingSale> sales);

    bool running() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

// The program's reporter over its write buffer service, pending sale store, store database and
// event logger; the client is asked from apiClient at each request, so a client rebuilt for a new
// primary address is used by the next one.
std::shared_ptr<UnbookedCardReporter> unbookedCardReporterProvider(
    std::function<std::shared_ptr<network::ApiClient>()> apiClient, SyncBufferService& syncBuffer,
    std::shared_ptr<terminal::PendingSaleStore> pendingSales, db::AppDatabase& database,
    std::shared_ptr<obs::ObsLogger> logger, std::function<void()> onAccepted);

// Starts a report of the refused card writes without waiting for it; a failure to get the reporter
// or to start it is only printed.
void triggerUnbookedCardReport(const std::function<std::shared_ptr<UnbookedCardReporter>()>& reporter);

} // namespace glimmerpad::sync
