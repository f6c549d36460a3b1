// The gift card pages over a store of 5,000 cards and one card with a 2,000-row ledger (goal: each
// under 50 ms). The primary's answers come from memory, so what is measured is the device's part:
// the request through the client, decoding, and the rows the page shows.
//
// BM_GiftCardSearchKeystroke: one more letter in the search until the new list's rows are ready;
// BM_GiftCardLedger: a detail page until its ledger rows are ready ("p50_ms", "p95_ms").

#include "core/network/client/api_client.h"
#include "features/gift_cards/data/gift_card_admin_queries.h"
#include "features/gift_cards/presentation/gift_card_detail_view_model.h"
#include "features/gift_cards/presentation/gift_cards_screen_view_model.h"
#include "support/pipeline_driver.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace glimmerpad;
using namespace glimmerpad::gift_cards;

namespace {

const int kCards = bench::sized(5000, 40);
const int kLedgerRows = bench::sized(2000, 40);

std::string gcCardsBody(int count) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", i + 1},
                        {"code", "GC-" + std::to_string(100000 + i)},
                        {"balance", 25.0 + i % 75},
                        {"active", i % 9 != 0},
                        {"createdAt", "2026-11-02T10:00:00.000Z"}});
    return list.dump();
}

std::string gcLedgerBody(int rows) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < rows; ++i)
        list.push_back({{"id", rows - i},
                        {"type", i + 1 == rows ? "issue" : (i % 3 == 0 ? "topup" : "redeem")},
                        {"amount", i % 3 == 0 ? 20.0 : -5.0},
                        {"balanceAfter", 100.0 + i % 40},
                        {"reason", i % 5 == 0 ? nlohmann::ordered_json("count") : nlohmann::ordered_json(nullptr)},
                        {"ticketId", i % 3 == 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(1000 + i)},
                        {"orderNumber", i % 3 == 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(i % 90 + 1)},
                        {"createdAt", "2026-11-02T10:00:00.000Z"},
                        {"promoRuleId", nullptr}});
    return list.dump();
}

// The primary's answers from memory: the list (a search keeps the codes that contain it), one card
// and its ledger, no promotion rules.
class GiftCardMemoryPrimary : public network::HttpTransport {
public:
    GiftCardMemoryPrimary(int cards, int ledgerRows) : cards_(gcCardsBody(cards)), ledger_(gcLedgerBody(ledgerRows)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        network::ApiReply reply;
        reply.status = 200;
        if (request.path == "/api/gift-cards")
            reply.body = request.queryParameters.count("search") ? searched(request.queryParameters.at("search")) : cards_;
        else if (request.path.find("/transactions") != std::string::npos)
            reply.body = ledger_;
        else if (request.path.find("/by-id/") != std::string::npos)
            reply.body = R"({"id":1,"code":"GC-100000","balance":120.0,"active":true})";
        else
            reply.body = "[]";
        co_return reply;
    }

private:
    std::string searched(const std::string& text) const {
        const auto all = nlohmann::json::parse(cards_);
        nlohmann::json out = nlohmann::json::array();
        for (const auto& c : all)
            if (c["code"].get<std::string>().find(text) != std::string::npos)
                out.push_back(c);
        return out.dump();
    }
    std::string cards_;
    std::string ledger_;
};

struct GiftCardBenchRig {
    std::shared_ptr<network::ApiClient> client =
        std::make_shared<network::ApiClient>(std::make_shared<GiftCardMemoryPrimary>(kCards, kLedgerRows), network::Headers{});
    std::shared_ptr<GiftCardAdminRepository> repository =
        std::make_shared<GiftCardAdminRepository>([c = client] { return c; });
    std::shared_ptr<GiftCardPromoRuleRepository> promo = std::make_shared<GiftCardPromoRuleRepository>([c = client] { return c; });
    GiftCardAdminQueries queries{repository, promo, nullptr};

    GiftCardScreenServices services() {
        GiftCardScreenServices s;
        s.admin.screen.client = [c = client] { return c; };
        s.queries = &queries;
        s.repository = repository;
        s.promoRules = promo;
        return s;
    }
};

void BM_GiftCardSearchKeystroke(benchmark::State& state) {
    GiftCardBenchRig rig;
    GiftCardsScreenViewModel vm(rig.services());
    while (vm.listState() == QStringLiteral("loading"))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::vector<double> millis;
    int shown = 0;
    int n = 0;
    for (auto _ : state) {
        // "GC-1" and "GC-10" in turn, each matching every card; the list of the text before is let go,
        // so each press reads and decodes the whole list anew.
        const QString text = n++ % 2 ? QStringLiteral("GC-10") : QStringLiteral("GC-1");
        const auto start = std::chrono::steady_clock::now();
        vm.setSearch(text);
        while (vm.listState() == QStringLiteral("loading"))
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        shown = static_cast<int>(vm.rows().size());
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (shown == 0) {
        state.SkipWithError("no cards were listed");
        return;
    }
    state.counters["rows"] = double(shown);
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    state.counters["p95_ms"] = bench::percentileMillis(millis, 95);
}

void BM_GiftCardLedger(benchmark::State& state) {
    std::vector<double> millis;
    int shown = 0;
    for (auto _ : state) {
        GiftCardBenchRig rig;
        const auto start = std::chrono::steady_clock::now();
        GiftCardDetailViewModel vm(rig.services(), 1);
        while (vm.ledgerState() == QStringLiteral("loading") || vm.cardState() == QStringLiteral("loading"))
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        shown = static_cast<int>(vm.ledgerRows().size());
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (shown == 0) {
        state.SkipWithError("no ledger rows were shown");
        return;
    }
    state.counters["rows"] = double(shown);
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    state.counters["p95_ms"] = bench::percentileMillis(millis, 95);
}

} // namespace

BENCHMARK(BM_GiftCardSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));
BENCHMARK(BM_GiftCardLedger)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));
