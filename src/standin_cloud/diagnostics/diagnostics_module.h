#pragma once

// The stand-in's remote diagnostics: the failure events a store's primary uploads (kept per store),
// the log bundles it uploads (kept per command, gunzipped so that they can be read), and the
// diagnostic commands queued for a store through inspection, which the primary polls and
// acknowledges. A second bundle for the same command answers 409.

#include "standin_cloud/frame/standin_module.h"

#include <optional>
#include <string>

namespace glimmerpad::standin {

class DiagnosticsModule final : public StandinModule {
public:
    std::string name() const override { return "diagnostics"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;

    // The gzip stream's bytes; none when they are not one whole gzip stream or inflate beyond the
    // limit.
    static std::optional<std::string> gunzip(const std::string& bytes, std::size_t limit);
};

} // namespace glimmerpad::standin
