#pragma once

// The stand-in's remote diagnostics: the failure events a store's primary uploads (kept per store),
// the log bundles it uploads (kept per command as they came, and read out gunzipped), and the
// diagnostic commands queued for a store through inspection, which the primary polls and
// acknowledges. A second bundle for the same command answers 409.

#include "standin_cloud/frame/standin_module.h"

#include <string>

namespace glimmerpad::standin {

class DiagnosticsModule final : public StandinModule {
public:
    std::string name() const override { return "diagnostics"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;

    // Whether the bytes are one whole gzip stream that inflates to at most `limit` bytes; what
    // they inflate to goes to `out` when one is given.
    static bool gunzip(const std::string& bytes, std::size_t limit, std::string* out);
};

} // namespace glimmerpad::standin
