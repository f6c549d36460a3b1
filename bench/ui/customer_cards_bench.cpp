// The customer detail's heaviest cards, from the view-model's values to laid-out items: the visit
// drawer over a ticket of 40 lines, the packages tab of 30 packages rebuilt, and one package row
// opened on a ledger of 50 transactions. One frame at 60 Hz is 16.7 ms; each must fit in one.

#include "app/app_module.h"
#include "core/models/ticket_with_details.h"
#include "features/customers/presentation/customer_packages_tab.h"
#include "features/customers/presentation/customer_visit_detail_view_model.h"
#include "features/customers/presentation/keyed_rows_model.h"
#include "shared/ui/screen_services.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>
#include "support/smoke.h"

namespace {

using glimmerpad::customers::CustomerPackageDto;
using glimmerpad::customers::CustomerPackageTxnDto;

// Times three pieces of customer UI on fixtures that are written as JSON and pass through the
// program's own decoders before QML sees them. Each benchmark shows a real window, prepares its
// data and component ahead of the timed loop, and gives up with an error if the window or the QML
// item is not there. The drawer and its view-model are made anew in each pass, whereas the two
// package benchmarks keep one tab alive and swap the rows in its model. Events are processed
// inside the timed part, so work that QML posts for later is counted too.
QCoro::Task<glimmerpad::models::TicketWithDetails> cardsBenchTicket(glimmerpad::models::TicketWithDetails t) { co_return t; }

glimmerpad::models::TicketWithDetails cardsBenchVisit(int lines) {
    // The amounts agree among themselves (900 + 72 + 40 = 1012) and with the single payment below,
    // but they are fixed and do not follow from the lines. Id 41 is also the id the drawer's
    // view-model is opened with.
    nlohmann::ordered_json j = {{"id", 41}, {"orderNumber", 7}, {"status", "completed"}, {"version", 3}, {"deviceId", "primary"},
                                {"createdAt", "2025-03-05T10:00:00.000"}, {"updatedAt", "2025-03-05T14:30:00.000"},
                                {"displaySubtotal", 900}, {"summaryTax", 72}, {"summaryTip", 40}, {"displayAmount", 1012},
                                {"notes", "Prefers the window seat"}, {"pointsEarned", 90}};
    // Every list starts as an empty array, so its key is there even when no line of that kind
    // follows: a ticket of 4 lines has three services, one product and no gift card.
    j["customers"] = nlohmann::ordered_json::array();
    j["services"] = nlohmann::ordered_json::array();
    j["products"] = nlohmann::ordered_json::array();
    j["giftCards"] = nlohmann::ordered_json::array();
    j["payments"] = nlohmann::ordered_json::array();
    for (int i = 0; i < lines; ++i) {
        // The order of the tests decides the mix. Of 40 lines, 10 are products (3, 7, ... 39); 15
        // and 35 would also pass the gift card test but are taken here, which leaves gift cards 5
        // and 25 and 28 services.
        if (i % 4 == 3) {
            j["products"].push_back({{"id", i}, {"productId", 9}, {"name", "Cuticle oil"}, {"price", 12.5}, {"quantity", 1 + i % 3}});
        } else if (i % 10 == 5) {
            j["giftCards"].push_back({{"id", i}, {"code", "GC12345678"}, {"amount", 50}, {"promoBonus", 5}});
        } else {
            nlohmann::ordered_json s = {{"id", i}, {"serviceId", 5}, {"serviceName", "Gel manicure"}, {"price", 45.0}, {"status", "completed"}};
            // array() is spelled out because nlohmann/json turns a braced list of name and value
            // pairs into an object; the result here is a list holding one assignment object.
            s["assignments"] = nlohmann::ordered_json::array({{{"staffId", 1 + i % 4}, {"staffName", "Staff " + std::to_string(i % 4)}, {"ratio", 1.0}}});
            if (i % 6 == 0) {
                s["preRedeemPrice"] = 45;
                s["packageName"] = "Ten manicures";
            }
            j["services"].push_back(s);
        }
    }
    j["payments"].push_back({{"id", 1}, {"method", "credit_card"}, {"amount", 1012}, {"paidAt", "2025-03-05T14:00:00.000"}});
    return glimmerpad::models::json::decodeObject<glimmerpad::models::TicketWithDetails>(j.dump(), "ticket");
}

// Makes the map the packages tab is bound to. The ids stay i + 1 whatever the generation, which
// moves only the names: row 0 is "Package 0" in generation 0 and "Package 1" in generation 1. Two
// views of different generations thus hold the same packages with changed text.
QVariantMap cardsBenchPackagesView(int packages, int expandedLedger, int generation) {
    const QDateTime now(QDate(2025, 3, 12), QTime(9, 0));
    QVariantList rows;
    for (int i = 0; i < packages; ++i) {
        nlohmann::ordered_json j = {{"id", i + 1}, {"packageId", 1}, {"name", "Package " + std::to_string(i + generation)},
                                    {"paidAmount", 100}, {"status", i % 5 == 4 ? "depleted" : "active"}};
        // Every third package holds money, the others sessions. Its remaining value falls with the
        // index, from 100 at row 0 to 73 at row 27 when there are 30 packages.
        if (i % 3 == 0) {
            j["type"] = "value";
            j["faceValue"] = 100;
            j["remainingValue"] = 100 - i;
        } else {
            j["totalSessions"] = 10;
            j["remainingSessions"] = i % 10;
        }
        if (i % 2 == 0)
            j["expiresAt"] = "2026-01-01T23:59:59.000";
        QVariantMap row = glimmerpad::customers::packageRowView(glimmerpad::models::json::decodeObject<CustomerPackageDto>(j.dump(), "package"), now, true);
        QVariantList ledger;
        // Only the first row can have a ledger; its entries alternate between an adjustment of +1
        // and a redemption of -1. With expandedLedger at 0 the list stays empty and the row is
        // closed.
        if (i == 0)
            for (int t = 0; t < expandedLedger; ++t) {
                nlohmann::ordered_json tx = {{"id", t + 1}, {"type", t % 2 ? "redeem" : "adjust"}, {"sessionsDelta", t % 2 ? -1 : 1},
                                             {"createdAt", "2025-02-01T10:00:00"}, {"note", "Note " + std::to_string(t)}};
                ledger << glimmerpad::customers::packageTxnView(glimmerpad::models::json::decodeObject<CustomerPackageTxnDto>(tx.dump(), "transaction"));
            }
        // The keys from here on are added to what packageRowView returned, so the row carries its
        // open or closed state along with the package's data.
        row[QStringLiteral("expanded")] = i == 0 && expandedLedger > 0;
        row[QStringLiteral("ledger")] = ledger;
        row[QStringLiteral("chips")] = QVariantList{QVariantMap{{QStringLiteral("id"), QStringLiteral("extend")}, {QStringLiteral("label"), QStringLiteral("Extend")}},
                                                    QVariantMap{{QStringLiteral("id"), QStringLiteral("adjust")}, {QStringLiteral("label"), QStringLiteral("Adjust")}}};
        row[QStringLiteral("busy")] = false;
        row[QStringLiteral("note")] = QString();
        rows << row;
    }
    return {{QStringLiteral("state"), QStringLiteral("rows")}, {QStringLiteral("rows"), rows}, {QStringLiteral("storeCredit"), QStringLiteral("$20")}};
}

// Owns the window and the engine in it. It must be declared before the components and items that
// use that engine, so that it is destroyed after them.
struct CardsBenchWindow {
    QQuickView view;
    bool ready = false;
    CardsBenchWindow() {
        glimmerpad::prepareQmlEngine(*view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 800);
        view.show();
        ready = QTest::qWaitForWindowExposed(&view);
    }
    // Makes the file's item over the window with the given properties and lays it out.
    QQuickItem* make(QQmlComponent& component, const QVariantMap& properties, qreal width) {
        QObject* made = component.createWithInitialProperties(properties);
        auto* item = qobject_cast<QQuickItem*>(made);
        // Covers both a failed creation, where made is null, and a root object that is not an
        // item, which is deleted here because nobody else would own it.
        if (!item) {
            delete made;
            return nullptr;
        }
        // This sets the visual parent only. The caller still owns the item and must delete it,
        // which the benchmarks do through a unique_ptr.
        item->setParentItem(view.contentItem());
        // The width is set before events run, so the queued work already sees the final width.
        item->setWidth(width);
        QCoreApplication::processEvents();
        return item;
    }
};

void BM_VisitDrawerOfALargeTicket(benchmark::State& state) {
    CardsBenchWindow window;
    if (!window.ready) {
        state.SkipWithError("the window was not shown");
        return;
    }
    // Decoded once, outside the loop; a pass pays for copying the ticket but not for parsing it.
    const auto ticket = cardsBenchVisit(int(state.range(0)));
    glimmerpad::ScreenServices services;
    QQmlComponent component(window.view.engine(),
                            QUrl(QStringLiteral("qrc:/Glimmerpad/features/customers/presentation/CustomerVisitDetailDrawer.qml")));
    if (!component.isReady()) {
        state.SkipWithError("the file did not load");
        return;
    }
    for (auto _ : state) {
        // The loader ignores the id and hands over a copy of the ticket. cardsBenchTicket takes it
        // by value, so the coroutine owns what it returns and does not depend on the lambda's
        // capture.
        glimmerpad::customers::CustomerVisitDetailViewModel vm(services, 41, [ticket](std::int64_t) { return cardsBenchTicket(ticket); });
        QVariantMap properties;
        properties.insert(QStringLiteral("vm"), QVariant::fromValue(&vm));
        // Declared after the view-model, so the drawer goes first at the end of a pass and its
        // bindings never outlive vm. Both destructions fall within the measured time.
        std::unique_ptr<QQuickItem> drawer(window.make(component, properties, 1280));
        if (!drawer) {
            state.SkipWithError("the drawer did not load");
            return;
        }
        benchmark::DoNotOptimize(drawer.get());
    }
    state.counters["lines"] = double(state.range(0));
}
BENCHMARK(BM_VisitDrawerOfALargeTicket)->Arg(glimmerpad::bench::sized(40, 4))->Unit(benchmark::kMillisecond);

void BM_PackagesTabRebuild(benchmark::State& state) {
    CardsBenchWindow window;
    if (!window.ready) {
        state.SkipWithError("the window was not shown");
        return;
    }
    QQmlComponent component(window.view.engine(),
                            QUrl(QStringLiteral("qrc:/Glimmerpad/features/customers/presentation/CustomerPackagesTab.qml")));
    glimmerpad::customers::KeyedRowsModel rows;
    // Generation 0 is what the tab is made with. The view and the model are given the same rows,
    // here and in the loop.
    const QVariantMap first = cardsBenchPackagesView(int(state.range(0)), 0, 0);
    rows.setRows(first.value(QStringLiteral("rows")).toList());
    QVariantMap properties;
    properties.insert(QStringLiteral("view"), first);
    properties.insert(QStringLiteral("rowsModel"), QVariant::fromValue(&rows));
    std::unique_ptr<QQuickItem> tab(window.make(component, properties, 860));
    if (!tab) {
        state.SkipWithError("the file did not load");
        return;
    }
    // Every row's text changes (its name), as when the packages read again after a change.
    const QVariantMap views[2] = {cardsBenchPackagesView(int(state.range(0)), 0, 1), cardsBenchPackagesView(int(state.range(0)), 0, 2)};
    int n = 0;
    for (auto _ : state) {
        const QVariantMap& view = views[n++ % 2];
        tab->setProperty("view", view);
        rows.setRows(view.value(QStringLiteral("rows")).toList());
        QCoreApplication::processEvents();
    }
    state.counters["packages"] = double(state.range(0));
}
BENCHMARK(BM_PackagesTabRebuild)->Arg(glimmerpad::bench::sized(30, 3))->Unit(benchmark::kMillisecond);

void BM_PackageRowOpensItsLedger(benchmark::State& state) {
    CardsBenchWindow window;
    if (!window.ready) {
        state.SkipWithError("the window was not shown");
        return;
    }
    QQmlComponent component(window.view.engine(),
                            QUrl(QStringLiteral("qrc:/Glimmerpad/features/customers/presentation/CustomerPackagesTab.qml")));
    const QVariantMap closed = cardsBenchPackagesView(glimmerpad::bench::sized(30, 3), 0, 0);
    glimmerpad::customers::KeyedRowsModel rows;
    rows.setRows(closed.value(QStringLiteral("rows")).toList());
    QVariantMap properties;
    properties.insert(QStringLiteral("view"), closed);
    properties.insert(QStringLiteral("rowsModel"), QVariant::fromValue(&rows));
    std::unique_ptr<QQuickItem> tab(window.make(component, properties, 860));
    if (!tab) {
        state.SkipWithError("the file did not load");
        return;
    }
    // Same counts and generation as the closed view, so the two differ in the first row alone: its
    // expanded flag and its ledger.
    const QVariantMap opened = cardsBenchPackagesView(glimmerpad::bench::sized(30, 3), int(state.range(0)), 0);
    for (auto _ : state) {
        rows.setRows(opened.value(QStringLiteral("rows")).toList());
        QCoreApplication::processEvents();
        // Closing the row again is left out of the timing, including the events it causes, so that
        // each pass starts from a closed row with nothing left over.
        state.PauseTiming();
        rows.setRows(closed.value(QStringLiteral("rows")).toList());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["ledgerRows"] = double(state.range(0));
}
// The argument is the number of ledger entries; the number of packages is chosen inside the
// benchmark.
BENCHMARK(BM_PackageRowOpensItsLedger)->Arg(glimmerpad::bench::sized(50, 5))->Unit(benchmark::kMillisecond);

} // namespace
