#pragma once

// The store's public booking link: the slug (the last part of the store's booking address) is kept
// in the app setting "booking_slug", refreshed from the cloud at most every 15 minutes by the cloud
// tick, once when the primary starts serving and whenever the local server asks for it, so that the
// settings screens show the link without asking the cloud.

#include "core/cloud/cloud_http.h"
#include "core/observability/obs_event.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::network {
class CloudSyncConfig;
}
namespace glimmerpad::cloudsync {
class RestoreInProgress;
}

namespace glimmerpad::sync {

// A slug, or why there is none: a result without a slug and without a flag failed for no particular
// reason (no answer, 500 or more, an unreadable body, any other status).
struct SlugResult {
    std::optional<std::string> slug;
    bool notFound = false;
    bool unauthorized = false;
    bool badRequest = false;
};

// GET <endpoint>/v1/booking/slug?storeId=<id> with the device's bearer token; connect 5 s, answer 8 s.
class BookingSlugClient {
public:
    explicit BookingSlugClient(std::shared_ptr<network::CloudHttpClient> http);
    QCoro::Task<SlugResult> fetch(std::string endpoint, std::string storeId, std::string token);

    // The slug a 200 answer's body gives: "slug" as text, a number as its decimal text; none when
    // empty or missing. A text body that is not JSON throws.
    static std::optional<std::string> slugOf(const std::string& body);

private:
    std::shared_ptr<network::CloudHttpClient> http_;
};

// The "booking_slug" app setting. Store thread only.
class BookingSlugStore {
public:
    static std::optional<std::string> read(db::AppDatabase& database);
    static void write(db::AppDatabase& database, const std::string& slug);
};

class CloudConfigWorker {
public:
    struct Inputs {
        db::AppDatabase* database = nullptr;
        std::shared_ptr<network::CloudSyncConfig> config;
        // The device's token (none: the store's fallback token from the cloud settings).
        std::function<QCoro::Task<std::optional<std::string>>()> deviceToken;
        std::shared_ptr<BookingSlugClient> client;
        std::shared_ptr<cloudsync::RestoreInProgress> restoreInProgress;
        std::function<void(obs::ObsEventDraft)> report;
        obs::ObsClock clock;   // the system's when empty
        std::chrono::milliseconds period{900000};
    };
    explicit CloudConfigWorker(Inputs inputs);

    // runOnce when the last run with credentials began a period ago or more (or never ran).
    QCoro::Task<> runPeriodic();
    // One refresh; does nothing while another runs or a restore is under way. Never throws.
    QCoro::Task<> runOnce();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace glimmerpad::sync
