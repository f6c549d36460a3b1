// The calendar's own work on the device: a window of appointments as the primary sends it, decoded
// into calendar items with their timelines, and one day column laid out. Each beside its floor: the
// same reply parsed alone by the JSON parser (also measured in the same iterations as the window's
// items, "floor_ms" and "x_floor"), decoded alone, and the column's items merely put in order of start.

#include "features/appointment/data/appt_item.h"
#include "features/appointment/data/calendar_layout.h"
#include "support/smoke.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace glimmerpad;
using nlohmann::ordered_json;

// One appointment of a busy day: two or three lines of a few staff, some with processing time,
// every fourth a party of two.
ordered_json calendarBenchAppointment(int i) {
    const int start = 9 * 60 + (i * 7) % (10 * 60);
    ordered_json a = ordered_json::object();
    a["id"] = i + 1;
    a["customerId"] = 100 + i;
    a["customerName"] = "Customer " + std::to_string(i);
    a["scheduledAt"] = QStringLiteral("2026-03-%1T%2:%3:00")
                           .arg(2 + i % 7, 2, 10, QLatin1Char('0'))
                           .arg(start / 60, 2, 10, QLatin1Char('0'))
                           .arg(start % 60, 2, 10, QLatin1Char('0'))
                           .toStdString();
    a["status"] = i % 11 == 0 ? "cancelled" : "scheduled";
    a["customerTags"] = ordered_json::array({"VIP"});
    a["resourceIds"] = ordered_json::array({1 + i % 3});
    ordered_json lines = ordered_json::array();
    const int count = 2 + i % 2;
    for (int l = 0; l < count; ++l) {
        ordered_json line = ordered_json::object();
        line["id"] = (i + 1) * 10 + l;
        line["serviceId"] = 1 + (i + l) % 12;
        line["staffId"] = 1 + (i + l) % 6;
        line["staffName"] = "Staff " + std::to_string(1 + (i + l) % 6);
        line["serviceName"] = "Service " + std::to_string(1 + (i + l) % 12);
        line["durationMin"] = 30 + 15 * ((i + l) % 3);
        line["sortOrder"] = l;
        line["guestIndex"] = i % 4 == 0 ? l % 2 : 0;
        if ((i + l) % 3 == 0)
            line["extraTimesJson"] = R"([{"kind":"processing","durationMinutes":20},{"kind":"blocked","durationMinutes":5}])";
        lines.push_back(std::move(line));
    }
    a["services"] = std::move(lines);
    return a;
}

std::string calendarBenchWindow(int count) {
    ordered_json window = ordered_json::array();
    for (int i = 0; i < count; ++i)
        window.push_back(calendarBenchAppointment(i));
    return window.dump();
}

std::vector<appointment::ApptItemPtr> calendarBenchItems(const std::string& text) {
    std::vector<appointment::ApptItemPtr> items;
    const models::JsonDocument document(text);
    for (const models::JsonView a : document.root().elements())
        items.push_back(appointment::ApptItem::fromDto(appointment::AppointmentDto::fromJson(a)));
    return items;
}

// The views ask each item for its timeline and length on every build, three builds here.
void askLikeTheViews(const std::vector<appointment::ApptItemPtr>& items) {
    for (int build = 0; build < 3; ++build)
        for (const auto& item : items) {
            benchmark::DoNotOptimize(item->timeline().segments.size());
            benchmark::DoNotOptimize(item->blockMinutes());
        }
}

void BM_CalendarWindowParseOnly(benchmark::State& state) {
    const std::string text = calendarBenchWindow(static_cast<int>(state.range(0)));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element parsed;
        if (parser.parse(text.data(), text.size(), true).get(parsed) != simdjson::SUCCESS)
            state.SkipWithError("the window did not parse");
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_CalendarWindowParseOnly)->Arg(glimmerpad::bench::sized(500, 5))->Unit(benchmark::kMillisecond);

void BM_CalendarWindowDecodeDtos(benchmark::State& state) {
    const std::string text = calendarBenchWindow(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<appointment::AppointmentDto> dtos;
        const models::JsonDocument document(text);
        for (const models::JsonView a : document.root().elements())
            dtos.push_back(appointment::AppointmentDto::fromJson(a));
        benchmark::DoNotOptimize(dtos);
    }
}
BENCHMARK(BM_CalendarWindowDecodeDtos)->Arg(glimmerpad::bench::sized(500, 5))->Unit(benchmark::kMillisecond);

// The goal: under 25 ms for 500, timelines included, and at most 1.5 times the parser's own parse.
void BM_CalendarWindowToItemsWithTimelines(benchmark::State& state) {
    const std::string text = calendarBenchWindow(static_cast<int>(state.range(0)));
    simdjson::dom::parser parser;
    double floorMs = 0;
    double itemsMs = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        simdjson::dom::element parsed;
        if (parser.parse(text.data(), text.size(), true).get(parsed) != simdjson::SUCCESS)
            state.SkipWithError("the window did not parse");
        benchmark::DoNotOptimize(parsed);
        floorMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        begin = std::chrono::steady_clock::now();
        const auto items = calendarBenchItems(text);
        askLikeTheViews(items);
        benchmark::DoNotOptimize(items.data());
        itemsMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
    state.counters["floor_ms"] = floorMs / double(state.iterations());
    state.counters["items_ms"] = itemsMs / double(state.iterations());
    state.counters["x_floor"] = itemsMs / floorMs;
}
BENCHMARK(BM_CalendarWindowToItemsWithTimelines)->Arg(glimmerpad::bench::sized(500, 5))->Unit(benchmark::kMillisecond);

// The items of one busy day column: 60 appointments between 09:00 and 19:00.
std::vector<appointment::ApptItemPtr> calendarBenchColumn(int count) {
    ordered_json window = ordered_json::array();
    for (int i = 0; i < count; ++i) {
        ordered_json a = calendarBenchAppointment(i);
        a["scheduledAt"] = a["scheduledAt"].get<std::string>().replace(0, 10, "2026-03-05");
        window.push_back(std::move(a));
    }
    auto items = calendarBenchItems(window.dump());
    askLikeTheViews(items); // the timelines are built by the time a column is laid out
    return items;
}

void BM_CalendarColumnSortOnly(benchmark::State& state) {
    const auto items = calendarBenchColumn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each item's start read once, then the column put in order: what any layout does first.
        std::vector<std::pair<int, appointment::ApptItemPtr>> sorted;
        sorted.reserve(items.size());
        for (const auto& item : items)
            sorted.emplace_back(item->startMinuteOfDay(), item);
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_CalendarColumnSortOnly)->Arg(glimmerpad::bench::sized(60, 5))->Unit(benchmark::kMicrosecond);

// The goal: under 2 ms for 60, whole appointments (the week view's day column).
void BM_CalendarLayoutDayColumn(benchmark::State& state) {
    const auto items = calendarBenchColumn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto layout = appointment::layoutDayColumn(items, 540);
        benchmark::DoNotOptimize(layout.blocks.data());
    }
}
BENCHMARK(BM_CalendarLayoutDayColumn)->Arg(glimmerpad::bench::sized(60, 5))->Unit(benchmark::kMicrosecond);

// The same 60 in one staff member's column of the day view.
void BM_CalendarLayoutStaffColumn(benchmark::State& state) {
    const auto items = calendarBenchColumn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto layout = appointment::layoutDayColumn(items, 540, 2);
        benchmark::DoNotOptimize(layout.blocks.data());
    }
}
BENCHMARK(BM_CalendarLayoutStaffColumn)->Arg(glimmerpad::bench::sized(60, 5))->Unit(benchmark::kMicrosecond);

} // namespace
