// One keystroke in the customer search over a directory of 20,000 customers: the list rules alone,
// and the screen's whole rebuild (rules, pinned row, page slice, models reset). One frame at 60 Hz is
// 16.7 ms; the search has no delay, so a keystroke must fit well inside one.

#include "core/network/client/api_client.h"
#include "features/customers/data/customer_list_logic.h"
#include "features/customers/presentation/customers_screen_view_model.h"
#include "shared/ui/screen_services.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <nlohmann/json.hpp>
#include "support/smoke.h"

namespace {

// Measures what each typed character costs in the customer search, on a generated directory. The
// first benchmark parses the directory once and times only the filter and sort rules; the second
// feeds the same JSON through a canned transport into a real view-model, waits for its rows, then
// times setting the query. Both type the same text one character further per pass and use one
// fixed clock.
const char* const kCustomersBenchFirst[] = {"Ann", "Bo", "Cy", "Dee", "Eli", "Fay", "Gus", "Hana", "Ivo", "Jun"};
const char* const kCustomersBenchLast[] = {"Lee", "Chen", "Park", "Smith", "Garcia", "Wong", "Kim", "Nguyen"};

// Names repeat every 80 customers and the index makes them unique: 0 is "Ann Lee 0", 80 is "Ann
// Lee 80" and 1200 is "Ann Lee 1200".
std::string customersBenchDirectory(int n) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < n; ++i) {
        nlohmann::ordered_json c;
        c["customerId"] = i + 1;
        c["customerName"] = std::string(kCustomersBenchFirst[i % 10]) + " " + kCustomersBenchLast[(i / 10) % 8] + " " +
                            std::to_string(i);
        // The offsets keep the number's width constant: 100 to 999, then 1000 to 9999.
        c["phone"] = "(555) " + std::to_string(100 + i % 900) + "-" + std::to_string(1000 + i % 9000);
        c["email"] = "customer" + std::to_string(i) + "@example.com";
        c["totalSpend"] = (i % 500) * 1.25;
        c["visitCount"] = i % 40;
        // Every seventh customer has no last visit at all, so the sort by last visit also meets
        // missing values. The others fall on days 10 to 19 of January to March; customer 12 gets
        // 2025-01-12.
        if (i % 7 != 0)
            c["lastVisitAt"] = "2025-0" + std::to_string(1 + i % 3) + "-1" + std::to_string(i % 10) + "T10:00:00.000";
        c["createdAt"] = "2024-1" + std::to_string(i % 3) + "-0" + std::to_string(1 + i % 9) + "T09:00:00.000";
        c["storeCredit"] = 0;
        c["pointsBalance"] = i % 300;
        if (i % 4 == 0)
            c["tier"] = {{"id", 1}, {"name", "Gold"}, {"minSpend", 500}, {"discountRate", 0.1},
                         {"colorHex", "#C9A227"}, {"iconName", "star"}};
        list.push_back(std::move(c));
    }
    return list.dump();
}

class CustomersBenchTransport : public glimmerpad::network::HttpTransport {
public:
    std::string body;
    // Any request gets the whole directory with status 200, whatever it asked for.
    QCoro::Task<glimmerpad::network::ApiReply> send(const glimmerpad::network::ApiRequest&) override {
        glimmerpad::network::ApiReply reply;
        reply.status = 200;
        reply.body = body;
        co_return reply;
    }
};

const QDateTime kCustomersBenchNow(QDate(2025, 3, 12), QTime(14, 20), Qt::LocalTime);
const QString kCustomersBenchTyped = QStringLiteral("ann lee 12");

void BM_CustomerSearchKeystrokeRules(benchmark::State& state) {
    const auto all = glimmerpad::customers::readCustomerDirectory(customersBenchDirectory(int(state.range(0))));
    int i = 0;
    for (auto _ : state) {
        // The prefix grows from "a" at i = 0 to all ten characters at i = 9, then starts again, so
        // the result averages short and long queries.
        const QString text = kCustomersBenchTyped.left(1 + i++ % kCustomersBenchTyped.size());
        auto rows = glimmerpad::customers::applyCustomerList(all, {}, kCustomersBenchNow, text,
                                                             glimmerpad::customers::CustomerSort::lastVisitNewest,
                                                             glimmerpad::customers::CustomerListTab::all);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_CustomerSearchKeystrokeRules)->Arg(glimmerpad::bench::sized(20000, 200))->Unit(benchmark::kMillisecond);

void BM_CustomerSearchKeystrokeScreen(benchmark::State& state) {
    auto transport = std::make_shared<CustomersBenchTransport>();
    transport->body = customersBenchDirectory(int(state.range(0)));
    auto client = std::make_shared<glimmerpad::network::ApiClient>(transport, glimmerpad::network::Headers{});
    glimmerpad::ScreenServices services;
    services.client = [client] { return client; };
    services.clock = [] { return kCustomersBenchNow; };
    glimmerpad::customers::CustomersScreenViewModel vm(services);
    // The directory must be read and bound before the loop, or the first keystrokes would work on
    // an empty list.
    while (vm.bodyState() != QStringLiteral("rows"))
        QCoreApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        // No events are processed in this loop, so the time covers what setQuery does before it
        // returns, plus reading the row count.
        vm.setQuery(kCustomersBenchTyped.left(1 + i++ % kCustomersBenchTyped.size()));
        benchmark::DoNotOptimize(vm.pageRows()->count());
    }
}
BENCHMARK(BM_CustomerSearchKeystrokeScreen)->Arg(glimmerpad::bench::sized(20000, 200))->Unit(benchmark::kMillisecond);

} // namespace
