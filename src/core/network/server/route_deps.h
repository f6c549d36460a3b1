#pragma once

// What the routes of an area are built from. An area takes these plain values and pointers, never
// the whole server's dependencies: it sees neither the LAN trust nor the device's certificate.

#include "core/network/http/clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
class PendingEventQueue;
class RemoteLogRequestStore;
}

namespace glimmerpad::network {

class ActionTokenService;
class StoreMediaUploader;
class MenuRecognizer;

// How a pull of the cloud's booking outbox ended: intents brought in, no network, or anything else.
enum class BookingPullOutcome { ok, offline, failed };

// What most routes need. Each object outlives the routes built over it.
struct RouteDeps {
    db::AppDatabase* database = nullptr;        // the store; requests run on its thread
    ActionTokenService* actionTokens = nullptr; // staff action tokens (permissions of a request)
    Clock clock = systemClock();
    std::function<void()> syncNow;              // asks cloud sync to push soon; empty: nothing
    std::shared_ptr<obs::ObsLogger> obsLogger;  // where routes file their warning and error events
    std::string deviceId;                       // this device
};

// What the cloud bridges (store media, menu scan, web reports) need. The lookups are read afresh on
// every request, on the store thread; a missing value is answered 409 "not_onboarded".
struct CloudBridgeDeps {
    using Lookup = std::function<std::optional<std::string>()>;
    Lookup endpoint;      // the cloud's base address; none unless it is an accepted (https) address
    Lookup storeId;
    Lookup deviceToken;   // the device's bearer token, or the store's sync token when it has none
    std::function<bool()> uploadEnabled;
    // The configured address of the cloud report dashboard, read as an https origin when the server
    // is built; none, or an address that is no origin: no web reports.
    std::optional<std::string> dashboardAddress;
    // Time limits of the cloud calls.
    std::chrono::milliseconds mediaIdleLimit{25000};
    std::chrono::milliseconds menuScanLimit{115000};
    std::chrono::milliseconds reportIdleLimit{12000};
    std::chrono::milliseconds reportOverallLimit{14000};
    // The demonstration cloud of a demonstration store: while the store has no cloud address and
    // store id of its own, the media bridge hands its images here under a link of the demonstration
    // cloud's own (nothing is written to the store's link settings). None: no such fallback.
    std::shared_ptr<StoreMediaUploader> demoMedia;
    // The same for the menu scan bridge's recognition.
    std::shared_ptr<MenuRecognizer> demoMenuScan;
};

// What the intake of events and log files from secondaries needs.
struct ObsIntakeDeps {
    std::shared_ptr<obs::PendingEventQueue> queue;
    obs::RemoteLogRequestStore* remoteLogs = nullptr;
    std::function<void()> poke;            // wakes the event uploader
    std::function<void()> afterUpload;     // a log file was stored: poll the cloud's commands now
    std::function<bool()> captureEnabled;  // the observability capture switch
    std::int64_t uploadLimit = 33554432;   // bytes of one log file
};

} // namespace glimmerpad::network
