// The customers screen's side of the directory: a reply of 5,000 customers with every member the
// primary writes, read into the directory's rows. Its floor is the JSON parser's own parse of the same
// bytes, measured beside it in the same iterations ("floor_p50_ms"; the goal is at most twice that,
// "x_floor"). Each reports "p50_ms".

#include "features/customers/data/customer_membership_repository.h"
#include "support/smoke.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

const int kCustomers = glimmerpad::bench::sized(5000, 40);

std::string quoted(const std::string& value) { return "\"" + value + "\""; }

// Customers as the directory reply writes them: a tier on every fifth, tags on every third, a next
// appointment on every fourth, store credit and points on some.
std::string directoryReply(int customers) {
    std::string out = "[";
    for (int i = 0; i < customers; ++i) {
        if (i)
            out += ',';
        out += "{\"customerId\":" + std::to_string(i + 1);
        out += ",\"customerName\":" + quoted("Customer " + std::to_string(i));
        out += ",\"phone\":" + quoted(std::to_string(4155550000LL + i));
        out += ",\"email\":" + (i % 2 ? quoted("c" + std::to_string(i) + "@example.com") : "null");
        out += ",\"tags\":" + std::string(i % 3 == 0 ? "[\"vip\",\"regular\"]" : "[]");
        out += ",\"birthday\":" + (i % 6 == 0 ? quoted("1990-05-17T00:00:00.000") : "null");
        out += ",\"referralSource\":null";
        out += ",\"totalSpend\":" + std::to_string(100 + i % 900) + ".5";
        out += ",\"visitCount\":" + std::to_string(i % 40);
        out += ",\"lastVisitAt\":" + quoted("2026-11-" + std::to_string(10 + i % 18) + "T14:30:00.000");
        out += ",\"tier\":" + std::string(i % 5 == 0 ? R"({"id":2,"name":"Gold","minSpend":500,"discountRate":0.1,)"
                                                       R"("colorHex":"#D4AF37","iconName":"star"})"
                                                     : "null");
        out += ",\"storeCredit\":" + std::string(i % 7 == 0 ? "12.5" : "0");
        out += ",\"pointsBalance\":" + std::to_string(i % 300);
        out += ",\"pointsBalanceValue\":" + std::string(i % 300 ? "1.25" : "null");
        out += ",\"createdAt\":" + quoted("2025-01-0" + std::to_string(1 + i % 9) + "T09:00:00.000");
        out += ",\"nextAppointmentAt\":" + (i % 4 == 0 ? quoted("2026-12-02T10:00:00.000") : "null");
        out += ",\"alertCount\":" + std::to_string(i % 11 == 0 ? 1 : 0) + "}";
    }
    return out + "]";
}

double directoryMillisSince(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

void BM_CustomerDirectoryDecode(benchmark::State& state) {
    const std::string body = directoryReply(kCustomers);
    simdjson::dom::parser parser;
    std::vector<double> read;
    std::vector<double> floor;
    std::size_t rows = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        simdjson::dom::element root;
        if (parser.parse(body.data(), body.size(), true).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("the reply did not parse");
            return;
        }
        floor.push_back(directoryMillisSince(begin));
        begin = std::chrono::steady_clock::now();
        const auto customers = glimmerpad::customers::readCustomerDirectory(body);
        read.push_back(directoryMillisSince(begin));
        rows = customers.size();
        benchmark::DoNotOptimize(customers.data());
    }
    std::sort(read.begin(), read.end());
    std::sort(floor.begin(), floor.end());
    const double p50 = read[read.size() / 2];
    const double floorP50 = floor[floor.size() / 2];
    state.counters["customers"] = double(rows);
    state.counters["replyKB"] = double(body.size()) / 1024.0;
    state.counters["p50_ms"] = p50;
    state.counters["floor_p50_ms"] = floorP50;
    state.counters["x_floor"] = p50 / floorP50;
}

} // namespace

BENCHMARK(BM_CustomerDirectoryDecode)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(40));
