/*
 * Lets a test log through ObsLogger and read back the breadcrumbs it holds in memory and the
 * events in its upload queue, on a clock that stands still until advance() is called.
 */
#pragma once

#include "core/device/device_preferences.h"
#include "core/observability/obs_log_level_store.h"
#include "core/observability/obs_logger.h"
#include "core/observability/pending_event_queue.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace glimmerpad::test {

// A real event logger over a temporary data directory and a clock the test moves.
struct ObsTestLogger {
    explicit ObsTestLogger(std::string deviceId = "dev-self") {
        EXPECT_TRUE(dir.isValid());
        logger = obs::ObsLogger::open(dir.path(), prefs, std::move(deviceId), clock());
    }

    // The returned clock shares ownership of the time value, so it sees later advances and stays
    // valid even after this object is gone.
    obs::ObsClock clock() {
        return [now = now] { return now->load(); };
    }
    void advance(std::int64_t ms) { *now += ms; }
    // Verbose needs an end time; this one lies an hour ahead on the fake clock, so a test that
    // advances further than that leaves verbose mode.
    void setVerbose() { ASSERT_TRUE(logger->logLevelStore()->apply("verbose", now->load() + 3600000)); }

    // Breadcrumbs of one kind, oldest first.
    std::vector<nlohmann::ordered_json> crumbs(const std::string& kind) const {
        std::vector<nlohmann::ordered_json> out;
        for (auto& b : logger->recentBreadcrumbs())
            if (b.value("kind", "") == kind)
                out.push_back(b);
        return out;
    }
    // The events filed for upload, oldest first.
    std::vector<nlohmann::ordered_json> events() const {
        // Reports may not have been waited on, so they are flushed before the queue is read.
        logger->flush();
        std::vector<nlohmann::ordered_json> out;
        for (auto& queued : logger->queue()->peek(1000).result())
            out.push_back(queued.event);
        return out;
    }

    // The constructor opens the logger on the members declared before it. Being last, it is also
    // released first, before the preferences and the directory go.
    std::shared_ptr<std::atomic<std::int64_t>> now = std::make_shared<std::atomic<std::int64_t>>(1700000000000);
    QTemporaryDir dir;
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<obs::ObsLogger> logger;
};

} // namespace glimmerpad::test
