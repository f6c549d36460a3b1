#pragma once

// The stand-in's copy of each store's synced rows: POST /v1/sync/batch from the store's current
// primary keeps the newest row per (table, pk) and removes deleted ones; a batch id seen before is
// answered again without a second copy. The lease is the store's primary: the device set by the
// inspection route, else the store's first device. Refusals of rows can be scripted by seq or by
// table; whole answers (401, 403, 409, 5xx) through the frame's scripts.

#include "standin_cloud/frame/standin_module.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

    // One kept row, as the restore stream hands it out: `order` is its place in the stream (a row
    // keeps its place when a later batch replaces it).
    struct KeptRow {
        std::int64_t order = 0;
        std::string table;
        std::string pk;
        std::string payload;   // the payload's JSON text
    };
    // Up to `limit` kept rows of the store after the place `after` (0: from the start), in stream order.
    static std::vector<KeptRow> keptRows(StandinContext& context, const std::string& storeId, std::int64_t after,
                                         std::size_t limit);
    // Keeps a row as if the store's primary had pushed it (a restore test's rows of an older release).
    static void keepRow(StandinContext& context, const std::string& storeId, const std::string& table,
                        const std::string& pk, const std::string& payload);
};

} // namespace glimmerpad::standin
