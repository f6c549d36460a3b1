#pragma once

// The stand-in's data imports: jobs queued per store (a kind and its numbered rows), listed to the
// store's devices as waiting until a result is posted, downloaded once per call and answered with one
// result per job: a second result for the same job is refused with 409 "already_applied", and a result
// for a job never downloaded with 409 "not_delivered". The inspection routes queue jobs and show them
// with their results.

#include "standin_cloud/frame/standin_module.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace glimmerpad::standin {

class ImportsModule final : public StandinModule {
public:
    std::string name() const override { return "imports"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;

    // Queues a job of the store; its id is the given one or a new one. Answers the job as listed.
    static nlohmann::ordered_json queue(StandinContext& context, const std::string& storeId, const std::string& dataType,
                                        const nlohmann::json& rows, std::optional<std::string> jobId,
                                        std::int64_t schemaVersion = 1);
    // The same from a request's job: {"kind" (or "dataType"), "rows", "jobId"?, "schemaVersion"?}.
    static nlohmann::ordered_json queueOne(StandinContext& context, const std::string& storeId, const nlohmann::json& job);
};

} // namespace glimmerpad::standin
