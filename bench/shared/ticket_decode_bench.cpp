#include "core/models/ticket_with_details.h"

#include "../../tests/core/models/ticket_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

// Decoding one ticket of 50 service lines, as the list and detail routes deliver it (already parsed JSON).
void BM_DecodeTicket50Lines(benchmark::State& state) {
    const glimmerpad::models::JsonDocument json(glimmerpad::test::largeTicketJson(50).dump());
    for (auto _ : state) {
        auto ticket = glimmerpad::models::TicketWithDetails::fromJson(json.root());
        benchmark::DoNotOptimize(ticket);
    }
}
BENCHMARK(BM_DecodeTicket50Lines)->Unit(benchmark::kMicrosecond);

// The same from the reply text, parse included.
void BM_ParseAndDecodeTicket50Lines(benchmark::State& state) {
    const std::string text = glimmerpad::test::largeTicketJson(50).dump();
    for (auto _ : state) {
        auto ticket = glimmerpad::models::json::decodeObject<glimmerpad::models::TicketWithDetails>(text, "ticket");
        benchmark::DoNotOptimize(ticket);
    }
}
BENCHMARK(BM_ParseAndDecodeTicket50Lines)->Unit(benchmark::kMicrosecond);

} // namespace
