// The front desk's queue with 200 entries: a refresh that brings the same tickets again rebuilds no
// card (the "rebuilt" counter stays 0), so QML keeps every delegate it has.

#include "app/app_module.h"
#include "features/check_in/data/cart_notifier.h"
#include "features/check_in/presentation/cart_panel_view_model.h"
#include "features/check_in/presentation/catalogue_panel_view_model.h"
#include "features/check_in/presentation/front_desk_view_model.h"
#include "shared/ui/screen_services.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace {

QGuiApplication& frontDeskBenchApp() {
    static int argc = 1;
    static char name[] = "ui_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    static QGuiApplication app(argc, argv);
    return app;
}

const QDateTime kBenchNow(QDate(2026, 12, 18), QTime(11, 0));

// Answers at once from memory: what the primary would send, without the wire.
struct BenchRepository : FrontDeskRepository {
    BenchRepository() : FrontDeskRepository({}) {
        for (int i = 0; i < 200; ++i) {
            models::TicketWithDetails t;
            t.ticket.id = i + 1;
            t.ticket.status = i % 2 ? QStringLiteral("waiting") : QStringLiteral("in_service");
            t.ticket.sessionId = 1;
            t.ticket.createdAt = kBenchNow.addSecs(-60 * (i % 90));
            t.ticket.displayAmount = Money::fromCents(4500 + i);
            models::CustomerDto c;
            c.id = i + 1;
            c.name = QStringLiteral("Customer %1").arg(i + 1);
            t.customers.push_back(c);
            for (int l = 0; l < 2; ++l) {
                models::TicketServiceDto line;
                line.id = (i + 1) * 10 + l;
                line.serviceId = 1 + (i + l) % 300;
                line.serviceName = QStringLiteral("Service %1").arg(line.serviceId);
                line.status = t.ticket.status == QLatin1String("waiting") ? QStringLiteral("waiting") : QStringLiteral("in_service");
                if (line.status == QLatin1String("in_service"))
                    line.startedAt = t.ticket.createdAt.addSecs(300);
                models::StaffAssignmentDto a;
                a.staffId = 1 + i % 8;
                a.staffName = QStringLiteral("Staff %1").arg(a.staffId);
                line.assignments.push_back(a);
                t.services.push_back(line);
            }
            ticketRows.push_back(std::move(t));
        }
        for (int i = 0; i < 300; ++i)
            serviceRows.push_back({i + 1, QStringLiteral("Service %1").arg(i + 1), std::nullopt, 1 + i % 6,
                                QStringLiteral("Hair"), Money::fromCents(2500 + 100 * (i % 40)), QStringLiteral("fixed"),
                                30 + i % 60, false});
        for (int i = 0; i < 6; ++i)
            categoryRows.push_back({i + 1, QStringLiteral("Category %1").arg(i + 1), std::nullopt, QStringLiteral("service"), true});
        for (int i = 0; i < 8; ++i) {
            staff::StaffDto s;
            s.id = i + 1;
            s.name = QStringLiteral("Staff %1").arg(i + 1);
            staffRows.push_back(s);
        }
    }
    std::vector<models::TicketWithDetails> ticketRows;
    std::vector<CatalogueService> serviceRows;
    std::vector<CatalogueCategory> categoryRows;
    std::vector<staff::StaffDto> staffRows;
    QCoro::Task<std::vector<models::TicketWithDetails>> activeTickets() override { co_return ticketRows; }
    QCoro::Task<std::optional<std::int64_t>> currentSessionId() override { co_return std::int64_t{1}; }
    QCoro::Task<std::vector<QueueAppointment>> todayAppointments(QDateTime) override { co_return {}; }
    QCoro::Task<std::vector<staff::StaffDto>> activeStaff() override { co_return staffRows; }
    QCoro::Task<FrontDeskSettings> settings() override { co_return FrontDeskSettings{}; }
    QCoro::Task<std::vector<CatalogueService>> activeServices() override { co_return serviceRows; }
    QCoro::Task<std::vector<CatalogueProduct>> activeProducts() override { co_return {}; }
    QCoro::Task<std::vector<CatalogueCategory>> categories() override { co_return categoryRows; }
};

struct NoQuotes : CartQuoteSource {
    QCoro::Task<CartQuote> quote(nlohmann::ordered_json) override { co_return CartQuote{}; }
    QCoro::Task<std::optional<models::MembershipTierDto>> tier(std::int64_t) override { co_return std::nullopt; }
};

std::shared_ptr<ScreenServices> benchServices() {
    auto s = std::make_shared<ScreenServices>();
    s->clock = [] { return kBenchNow; };
    return s;
}

void BM_FrontDeskQueueRefreshUnchanged(benchmark::State& state) {
    frontDeskBenchApp();
    FrontDeskViewModel::Deps d;
    d.repository = std::make_shared<BenchRepository>();
    FrontDeskViewModel vm(benchServices(), d);
    QElapsedTimer limit;
    limit.start();
    while (vm.inServiceCount() == 0 && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (vm.inServiceCount() == 0) {
        state.SkipWithError("the queue did not load");
        return;
    }
    int rebuilt = 0;
    for (auto _ : state)
        rebuilt += vm.refreshCards(kBenchNow);
    state.counters["rebuilt"] = rebuilt;
    state.counters["cards"] = vm.inServiceCount() + vm.waitingCount();
}
BENCHMARK(BM_FrontDeskQueueRefreshUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace
