#pragma once

// The stand-in's copy of each store's synced rows: POST /v1/sync/batch from the store's current
// primary keeps the newest row per (table, pk) and removes deleted ones; a batch id seen before is
// answered again without a second copy. The lease is the store's primary: the device set by the
// inspection route, else the store's first device. Refusals of rows can be scripted by seq or by
// table; whole answers (401, 403, 409, 5xx) through the frame's scripts.

#include "standin_cloud/frame/standin_module.h"

#include <optional>
#include <string>

namespace glimmerpad::standin {

class SyncModule final : public StandinModule {
public:
    static constexpr std::size_t kBatchBodyLimit = 16 * 1024 * 1024;

    std::string name() const override { return "sync"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;

    // The device whose batches the store takes.
    static std::optional<std::string> leaseHolder(StandinContext& context, const std::string& storeId);
    static void setLeaseHolder(StandinContext& context, const std::string& storeId, const std::string& deviceId);
};

} // namespace glimmerpad::standin
