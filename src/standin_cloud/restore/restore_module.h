#pragma once

// The stand-in's restore stream and its review area of late batches.
//
// GET /v1/restore/rows?storeId=…[&cursor=…][&limit=n] hands out the rows the sync module keeps for
// the store, in stream order, `limit` (default and at most 500) per page, with an opaque cursor of
// the next page (null after the last) and "schemaVersion" 138. POST /v1/sync/late-batch keeps the
// rows a former primary never sent in a review area: never applied to the store's rows, and a batch
// id seen before is taken again without a second copy.
//
// Scripts (POST /standin/restore/<storeId>/scripts) bend the stream for tests: another schema
// version, a page whose next cursor repeats its own, entries that are not objects, a status (400,
// 401, 5xx) for a page, or a status for the n-th late batch to come.

#include "standin_cloud/frame/standin_module.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::standin {

class RestoreModule final : public StandinModule {
public:
    static constexpr int kSchemaVersion = 138;
    static constexpr int kPageLimit = 500;
    static constexpr std::size_t kLateBatchBodyLimit = 16 * 1024 * 1024;

    std::string name() const override { return "restore"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;

private:
    // Scripts live in memory, beside the frame's own: a scripted failure rolls its request back, and
    // its countdown must stay.
    struct Script {
        std::string storeId;
        std::string kind;
        std::optional<std::int64_t> at;      // the page (or late-batch request) it applies to; none: all
        std::int64_t value = 0;
        std::optional<std::int64_t> times;   // none: always
    };
    std::optional<std::int64_t> scripted(const std::string& storeId, const std::string& kind, std::int64_t n);

    std::vector<Script> scripts_;
    // Late-batch requests per store since the start.
    std::map<std::string, std::int64_t> lateRequests_;
};

} // namespace glimmerpad::standin
