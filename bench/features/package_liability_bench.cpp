// The package liability of a large store: 5,000 customer packages (a tenth of them expired) read
// from the primary's answer into the section's rows with its two five-row tables, and the CSV of
// them all. Beside the read, the least the same text can cost: our JSON parser passing over it
// without keeping anything, the same parser building the whole document, and Qt's parser building
// its own.

#include "core/models/report_json.h"
#include "features/reporting/data/report_csv.h"
#include "features/reporting/presentation/program_sections.h"

#include <QByteArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include "support/smoke.h"

using namespace glimmerpad;

namespace {

// Builds a liability summary in memory and, for the reading benchmarks, turns it into one JSON
// text before any timing starts. The same text is then decoded and shown, passed over by a SAX
// handler that keeps nothing, and built into a document by each of two parsers, so the four times
// can be set side by side. The CSV benchmark skips the text and starts from the summary itself.
reports::PackageLiabilitySummary benchLiability(int count) {
    reports::PackageLiabilitySummary s;
    for (int i = 0; i < count; ++i) {
        reports::PackageLiabilityRow r;
        r.cardId = i + 1;
        // Ids and names both follow i % 900, so at 5,000 rows a customer owns five or six
        // packages, always under the same name: rows 0 and 900 are both customer 1, "Customer 0".
        r.customerId = 1 + i % 900;
        r.customerName = "Customer " + std::to_string(i % 900);
        r.packageName = i % 3 == 0 ? "$200 Value Card" : "10-Session Gel Manicure Package";
        r.type = i % 3 == 0 ? "value" : i % 3 == 1 ? "sessions" : "period";
        r.remainingSessions = i % 10;
        r.totalSessions = 10;
        r.remainingValue = Money::fromCents(4550 + i);
        r.paidAmount = Money::fromCents(20000);
        // Only even rows get an expiry, one step further for each i. Expired rows are multiples of
        // 10 and therefore even, so each of them has a date; the flag itself is set from i and not
        // worked out from that date.
        if (i % 2 == 0)
            r.expiresAt = 1'750'000'000'000 + std::int64_t(i) * 86'400'000;
        r.purchasedAt = 1'700'000'000'000;
        r.outstanding = Money::fromCents(2500 + i);
        r.expired = i % 10 == 0;
        (r.expired ? s.expiredRows : s.rows).push_back(r);
        // The totals follow the same split as the lists: row 10 adds 2510 cents to the expired sum
        // and nothing to the other, row 11 adds 2511 cents to the other alone.
        s.totalOutstanding += r.expired ? Money() : r.outstanding;
        s.expiredOutstanding += r.expired ? r.outstanding : Money();
    }
    s.unusedVoucherCount = 12;
    s.unusedVoucherOutstanding = Money::fromCents(60000);
    return s;
}

// The text comes from the project's own writer, so the decoder reads the shape that toJson
// produces. Every caller builds it ahead of its loop, which keeps the writing out of the times.
std::string benchBody() { return reports::toJson(benchLiability(bench::sized(5000, 50))).dump(); }

void BM_PackageLiabilityReadAndShow(benchmark::State& state) {
    const std::string body = benchBody();
    for (auto _ : state) {
        // Decoding and building the view are timed together, and the summary is made anew each
        // round, so its release is counted as well.
        const reports::PackageLiabilitySummary s = reports::decodePackageLiabilitySummary(body);
        benchmark::DoNotOptimize(reporting::packageLiabilityView(s));
    }
}
BENCHMARK(BM_PackageLiabilityReadAndShow)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));

// Every token of the text passed over and dropped: what any read with this parser costs at least.
class DropEverything final : public nlohmann::json_sax<models::Json> {
public:
    // Returning true tells the parser to go on; a false from any callback would end the pass early
    // and make the text look cheaper than it is.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(models::Json::number_integer_t) override { return true; }
    bool number_unsigned(models::Json::number_unsigned_t) override { return true; }
    bool number_float(models::Json::number_float_t, const models::Json::string_t&) override { return true; }
    bool string(models::Json::string_t&) override { return true; }
    bool binary(models::Json::binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(models::Json::string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // False ends the parse at the first error and becomes the result of sax_parse, which is what
    // the benchmark below tests.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

void BM_PackageLiabilityTextPassOnly(benchmark::State& state) {
    const std::string body = benchBody();
    for (auto _ : state) {
        DropEverything drop;
        if (!models::Json::sax_parse(body, &drop))
            state.SkipWithError("the text did not parse");
    }
}
BENCHMARK(BM_PackageLiabilityTextPassOnly)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));

void BM_PackageLiabilityWholeDocument(benchmark::State& state) {
    const std::string body = benchBody();
    for (auto _ : state)
        benchmark::DoNotOptimize(models::Json::parse(body));
}
BENCHMARK(BM_PackageLiabilityWholeDocument)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));

void BM_PackageLiabilityQtDocument(benchmark::State& state) {
    // The conversion to QByteArray happens once, before the loop, so that only Qt's parsing is
    // timed.
    const QByteArray body = QByteArray::fromStdString(benchBody());
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(body));
}
BENCHMARK(BM_PackageLiabilityQtDocument)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));

void BM_PackageLiabilityCsv(benchmark::State& state) {
    const reports::PackageLiabilitySummary s = benchLiability(bench::sized(5000, 50));
    for (auto _ : state)
        benchmark::DoNotOptimize(reporting::buildPackageLiabilityCsv(AppLanguage::English, s));
}
BENCHMARK(BM_PackageLiabilityCsv)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));

} // namespace
