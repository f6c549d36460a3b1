// The reports screen against a primary in process holding the demonstration store: today's range
// with the primary's own figures, the presets and steps with the reads they send, the key figures,
// the anomaly bar and the forfeited deposit card, the revenue CSV, the print menu (receipt to the
// printer, PDF to the preview) with the report PDFs read back, and the screen in every look.

#include "core/data/changed_domains_interceptor.h"
#include "core/models/payment_method_label.h"
#include "core/models/report_json.h"
#include "core/network/client/api_client.h"
#include "core/printing/receipt_repository.h"
#include "core/printing/receipt_service.h"
#include "core/receipt/escpos_text_fixture.h"
#include "fakes/loopback_receipts.h"
#include "features/reporting/data/report_pdf_builder.h"
#include "features/reporting/data/report_print_service.h"
#include "features/reporting/data/report_export.h"
#include "features/reporting/presentation/print_format_menu.h"
#include "features/reporting/presentation/report_export_words.h"
#include "features/reporting/presentation/report_pdf_preview.h"
#include "pdf_text.h"
#include "ready_task.h"
#include "refusing_port.h"
#include "shared/ui/kit_dialogs.h"
#include "core/utils/csv_text.h"
#include "core/utils/money_format.h"
#include "features/reporting/data/report_csv.h"
#include "features/reporting/data/report_repository.h"
#include "features/reporting/data/report_store.h"
#include "features/reporting/presentation/reports_entry_view_model.h"
#include "features/reporting/presentation/report_figures.h"
#include "features/reporting/presentation/reports_screen_view_model.h"
#include "features/session/presentation/session_history_model.h"
#include "held_transport.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QQuickItem>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>

using namespace glimmerpad;
using namespace glimmerpad::reporting;
using nlohmann::json;

namespace {

// Carries each request to the primary and notes it; an answer of a report path may be rewritten on
// its way back, as a primary with other figures would answer.
class ReportFront : public network::HttpTransport {
public:
    explicit ReportFront(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    // Each request is noted in sent before anything decides its answer, so failed, rewritten and
    // held requests count too. The order then is the empty receipt, the 500 of a path in failing,
    // and last the real answer with its rewrite; the first two return before inner is asked, so
    // the primary does not see those requests.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // A copy of the pointer in the coroutine keeps the inner transport alive while the send is
        // suspended. The rewrite map is still read through this object afterwards, so the front
        // itself has to outlive the request.
        const auto inner = inner_;
        // When the path holds no '?', find gives npos and substr takes the whole path. The bare
        // path is the key for failing and rewrite, so tests enter "/api/sessions" there without
        // its query.
        const std::string path = request.path.substr(0, request.path.find('?'));
        std::string query;
        // The query is rebuilt for the log from the parameters, in the order they iterate and
        // without percent-encoding: from 2025-03-09 and to 2025-03-15 become
        // "?from=2025-03-09&to=2025-03-15". Strings go in bare because dump() would put quotes
        // round them and sentFor would no longer match.
        for (auto it = request.queryParameters.begin(); it != request.queryParameters.end(); ++it)
            query += (query.empty() ? "?" : "&") + it.key() + "=" +
                     (it.value().is_string() ? it.value().get<std::string>() : it.value().dump());
        sent.push_back(path + query);
        network::ApiReply reply;
        // The body is kept whichever answer follows, so receiptBodies also counts requests that
        // got the empty answer. A request without a body is stored as JSON null.
        if (path == kReceiptPath) {
            receiptBodies.push_back(request.body.value_or(nlohmann::ordered_json()));
            if (emptyReceipt) {
                reply.status = 200;
                co_return reply;
            }
        }
        // The set is looked up at the moment of each request, so a test can let a read fail and
        // clear the set before the retry, without building the screen again.
        if (failing.count(path)) {
            reply.status = 500;
            reply.body = R"({"error":"internal"})";
            co_return reply;
        }
        reply = co_await inner->send(request);
        // Only an answer of status 200 is parsed and edited, so an error body passes through as it
        // came. The edit works on the parsed JSON in place and the result is written back as text
        // for the client to parse.
        if (const auto it = rewrite.find(path); it != rewrite.end() && reply.status == 200) {
            json body = json::parse(reply.body);
            it->second(body);
            reply.body = body.dump();
        }
        co_return reply;
    }
    // Requests sent to a report path for the range from-to.
    long sentFor(const std::string& path, const QString& from, const QString& to) const {
        // The whole string has to match: from first, then to, and no other parameter. A request
        // with a further parameter is not counted here, though sentTo would count it.
        const std::string full = path + "?from=" + from.toStdString() + "&to=" + to.toStdString();
        return std::count(sent.begin(), sent.end(), full);
    }
    long sentTo(const std::string& path) const {
        // The '?' belongs to the prefix, so a path that merely begins with the same words does not
        // match. Requests logged without query parameters are not counted either; receiptRequests
        // compares the bare path for that reason.
        return std::count_if(sent.begin(), sent.end(), [&](const std::string& p) { return p.rfind(path + "?", 0) == 0; });
    }
    // One entry for each request in the order sent, as path and query. Tests mostly compare
    // differences between two counts, since opening the screen already adds reads of its own.
    std::vector<std::string> sent;
    // Keyed by the path without its query; the function edits the answer in place. Entries are
    // best set before the screen is made, so that its first reads already get the changed figures.
    std::map<std::string, std::function<void(json&)>> rewrite;
    // Paths answered with a 500 until the test takes them out again. A path here wins over a
    // rewrite of the same path.
    std::set<std::string> failing;
    // The bodies of the report receipt requests; an empty answer to them when asked.
    std::vector<nlohmann::ordered_json> receiptBodies;
    bool emptyReceipt = false;
    static constexpr const char* kReceiptPath = "/api/reports/receipt";

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// These paths serve as keys for rewrite and failing, as arguments to sentFor and sentTo, and as
// routes for primaryReport, so they have to stay free of a query.
const char* kRevenue = "/api/reports/revenue-summary";
const char* kPayments = "/api/reports/payment-methods";
const char* kVoids = "/api/reports/voided-tickets";
const char* kForfeits = "/api/reports/forfeited-deposits";

// A primary, client, store and set of ports for the reports screen, all on one fixed clock.
// Members are built in the order they stand and destroyed in reverse, so the store, toast and
// printer, which use rig, go before it does.
struct ReportsScreenRig {
    // The wrap function below fills front and held. They stand before rig so that they already
    // exist if wrap runs while rig is being built; declared after it, their own initialisation
    // would then empty them again.
    std::shared_ptr<ReportFront> front;
    // Holds the requests a test asks it to, before they reach the primary.
    std::shared_ptr<test::HeldTransport> held;
    // The chain runs from the client through ReportFront to HeldTransport and on to the primary. A
    // held request has therefore been logged by the front already, and a path in failing is
    // answered without reaching the hold.
    test::ScreenRig rig{{.wrap = [this](std::shared_ptr<network::InProcessTransport> primary) {
                             held = std::make_shared<test::HeldTransport>(std::move(primary));
                             front = std::make_shared<ReportFront>(held);
                             return std::shared_ptr<network::HttpTransport>(front);
                         },
                         .clock = now()}};
    // The factory looks up rig.client when it is called, not now, because the constructor replaces
    // the client further down. Store and client interceptor are given the same bus.
    ReportStore store{[this] { return std::make_shared<ReportRepository>(rig.client); }, &rig.bus};
    AppToast toast{nullptr};
    test::TempDir exports;
    bool ownReportsOnly = false;
    // The locations the screen laid over itself, with their values.
    std::vector<std::pair<QString, QVariant>> pushed;
    // What reached the print preview.
    std::vector<ReportPdfDocument> previews;
    // This device's receipt printer; none: a device without one.
    std::unique_ptr<test::LoopbackReceipts> printer;
    // A QPointer turns null when its item is deleted, so a test window that goes before this rig
    // leaves the dialogs with no overlay instead of a dangling pointer.
    QPointer<QQuickItem> overlay;
    KitDialogs dialogs{[this] { return overlay.data(); }};

    ReportsScreenRig() {
        toast.attachHost();
        // Signed in as a manager who may read the reports.
        using namespace std::chrono_literals;
        // The demonstration store comes first, since its LAN token and its token mint are needed
        // for the headers below.
        test::StoreFixture& demo = rig.demo();
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + demo.lanToken);
        // The token lasts 43200 s, which is 12 hours. It carries accessReports and also
        // viewCloseoutReport, as the screen shows the close-out history beside the reports.
        headers.set("X-Action-Token",
                    demo.fx.tokens.mint({network::Permission::accessReports, network::Permission::viewCloseoutReport}, true,
                                        1, 43200s)
                        .token);
        // The client takes the front as its transport, so what the screen reads and what the tests
        // read for comparison go the same way and carry the same headers.
        rig.client = std::make_shared<network::ApiClient>(front, headers);
        rig.client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
    }
    // A Wednesday afternoon.
    static QDateTime now() { return QDateTime(QDate(2025, 3, 12), QTime(14, 20), Qt::LocalTime); }

    // Each call makes a new view model over the same store and bus. The export folder is set to
    // the temporary directory before the test gets the model, so a CSV or PDF saved by a test does
    // not land in a real folder.
    std::unique_ptr<ReportsScreenViewModel> screen() {
        auto vm = std::make_unique<ReportsScreenViewModel>(ports());
        vm->setExportFolder(exports.path());
        return vm;
    }
    ReportsScreenPorts ports() {
        ReportsScreenPorts ports;
        ports.screen = rig.services();
        ports.screen.toast = &toast;
        ports.store = &store;
        // The flag is read at each question, so a test sets ownReportsOnly before it calls
        // screen(). With the flag off, each permission asked for is held.
        ports.holds = [this](Permission p) { return ownReportsOnly ? p == Permission::viewOwnReports : true; };
        // Steady time comes from the rig's timers, so tests pass the hold after a jump by
        // advancing them and not by waiting.
        ports.steadyClock = [this] { return rig.timers.now(); };
        ports.screen.dialogs = &dialogs;
        ports.storeName = [] { return QStringLiteral("美髮沙龍"); };
        auto repository = std::make_shared<printing::ReceiptRepository>([this] { return rig.client; });
        ports.receiptRepository = repository;
        // The choice is made at each call: with a printer its own service, without one a service
        // on a default PrinterConfig, which counts as not configured. Setting or resetting printer
        // in the middle of a test therefore changes where the next receipt goes.
        ports.receipts = [this, repository]() -> std::shared_ptr<printing::ReceiptService> {
            if (printer)
                return printer->provider->service();
            return std::make_shared<printing::ReceiptService>(repository, printing::PrinterConfig{}, nullptr, nullptr);
        };
        // The document is kept for the test and the task is finished at once, so printing a PDF
        // does not wait for anyone to close a preview.
        ports.previewPdf = [this](ReportPdfDocument document) {
            previews.push_back(std::move(document));
            return test::ready();
        };
        ports.push = [this](const QString& location, const QVariant& value) { pushed.emplace_back(location, value); };
        // Copied only after toast and dialogs have been put in, so the session history works with
        // the same toast and dialogs as the reports screen. Taken earlier, the copy would lack
        // them.
        const ScreenServices services = ports.screen;
        // Opening a session goes through the open function the screen hands over, and the model
        // gets the parent given, which as a QObject parent deletes it.
        ports.makeSessionHistory = [services](QObject* parent, std::function<void(const QString&, const QVariant&)> open) -> QObject* {
            return new session::SessionHistoryModel(services, std::move(open), parent);
        };
        return ports;
    }
    // Waits until revenue and payment methods of the current range have settled. A failed read
    // counts as settled too, so tests of failures use this as well. Voids, appointments and the
    // neighbouring ranges are not waited for; a test that needs them waits for them itself.
    bool ready(ReportsScreenViewModel& vm) {
        return test::waitUntil([&] {
            return vm.revenueState() != u"loading" && !store.revenueSummary().loading(vm.range().key()) &&
                   !store.paymentMethods().loading(vm.range().key());
        });
    }
    // The primary's own answer of a report route for the range.
    json primaryReport(const char* path, const ReportRange& range) {
        const auto from = range.from.toString(Qt::ISODate).toStdString();
        const auto to = range.to.toString(Qt::ISODate).toStdString();
        // This read passes through the front like those of the screen: a rewrite changes it, a
        // path in failing turns it into a 500, and it is added to the log. Counts of reads should
        // be taken before it.
        const network::ApiReply reply = test::waitFor(rig.client->get(std::string(path) + "?from=" + from + "&to=" + to));
        // A function that returns a value cannot use ASSERT, which returns without one, so a bad
        // status is recorded and the parse below still runs.
        EXPECT_EQ(reply.status, 200);
        return json::parse(reply.body);
    }
};

// An unknown key gives an empty map, whose values read as an empty string or false. A missing tile
// thus fails a comparison with a real figure instead of crashing the test.
QVariantMap tile(const ReportsScreenViewModel& vm, const char* key) {
    for (const QVariant& t : vm.kpiTiles())
        if (t.toMap().value(QStringLiteral("key")) == QLatin1String(key))
            return t.toMap();
    return {};
}

// The first row with the label wins. The marker for a missing row cannot be mistaken for an
// amount, so a renamed label shows up clearly in the failure message.
QString rowAmount(const ReportsScreenViewModel& vm, const char* label) {
    for (const QVariant& r : vm.revenueRows())
        if (r.toMap().value(QStringLiteral("label")) == QString::fromUtf8(label))
            return r.toMap().value(QStringLiteral("amount")).toString();
    return QStringLiteral("<no row>");
}

QStringList pillTexts(const ReportsScreenViewModel& vm) {
    QStringList out;
    for (const QVariant& p : vm.anomalyPills())
        out << p.toMap().value(QStringLiteral("text")).toString();
    return out;
}

// Expected amounts go through the app's own money formatter, so the tests check which figure is
// shown, not how money is written. A field that is null or missing makes get throw, which fails
// the test.
QString money(const json& dollars) { return utils::formatMoney(dollars.get<double>()); }

} // namespace

TEST(ReportsScreen, OpensOnTodayWithThePrimarysFigures) {
    ReportsScreenRig r;
    auto vm = r.screen();
    ASSERT_TRUE(r.ready(*vm));
    const ReportRange today{QDate(2025, 3, 12), QDate(2025, 3, 12)};
    EXPECT_EQ(vm->range(), today);
    EXPECT_EQ(vm->rangeLabelText(), QStringLiteral("Today"));
    EXPECT_TRUE(vm->isCurrent());
    EXPECT_EQ(vm->revenueState(), QStringLiteral("ready"));

    const json revenue = r.primaryReport(kRevenue, today);
    // With no sales the figures below would all be zero and would match even if the screen showed
    // the wrong fields.
    ASSERT_GT(revenue["ticketCount"].get<int>(), 0) << "the demonstration store sold today";
    EXPECT_EQ(tile(*vm, "tickets").value(QStringLiteral("value")).toString(),
              QString::number(revenue["ticketCount"].get<int>()));
    EXPECT_EQ(tile(*vm, "tips").value(QStringLiteral("value")).toString(), money(revenue["tips"]));
    EXPECT_EQ(tile(*vm, "revenue").value(QStringLiteral("caption")).toString(), QStringLiteral("vs last week"));
    EXPECT_TRUE(tile(*vm, "revenue").value(QStringLiteral("hasDelta")).toBool()) << "last Wednesday has loaded too";
    EXPECT_EQ(rowAmount(*vm, "Gross Sales"), money(revenue["grossSales"]));
    EXPECT_EQ(rowAmount(*vm, "Net Sales"), money(revenue["netSales"]));
    // The primary sends discounts as a positive amount and the row shows them as a deduction, so
    // the minus is put in front here.
    EXPECT_EQ(rowAmount(*vm, "Discounts"), u'-' + money(revenue["discounts"]));
    ASSERT_EQ(revenue["cashDiscount"].get<double>(), 0.0) << "the demonstration day takes no cash discount";
    EXPECT_EQ(rowAmount(*vm, "Cash Discount"), QStringLiteral("$0.00")) << "no deduction reads without a minus";
    EXPECT_EQ(rowAmount(*vm, "Total Collected"), money(revenue["totalCollected"]));

    // Today's appointments, as the primary counts them.
    ASSERT_TRUE(test::waitUntil([&] { return vm->pulseVisible(); }));
    const json stats = r.primaryReport("/api/reports/appointment-stats", today);
    EXPECT_EQ(vm->pulseTotal(), QString::number(stats["total"].get<int>()));
    // The separator is a middle dot with a space on each side, and each count is one the primary
    // gave, so a swap of two counts shows up unless they are equal.
    EXPECT_EQ(vm->pulseCounts(),
              QStringLiteral("%1 done · %2 scheduled · %3 no-show")
                  .arg(stats["completed"].get<int>())
                  .arg(stats["scheduled"].get<int>())
                  .arg(stats["noShow"].get<int>()));

    // The comparison is the same weekday a week before, read once.
    EXPECT_EQ(r.front->sentFor(kRevenue, QStringLiteral("2025-03-05"), QStringLiteral("2025-03-05")), 1);
    // Read after the count above, not before it: this request passes the same front and could be
    // counted as a read of the screen.
    const json lastWeek = r.primaryReport(kRevenue, {QDate(2025, 3, 5), QDate(2025, 3, 5)});
    // The expected kind comes from the same classifyDelta the app offers, fed with the primary's
    // two counts. The test thus checks that the right two days are compared and leaves the limits
    // between the kinds to that function.
    const DeltaResult expected = classifyDelta(revenue["ticketCount"].get<double>(), lastWeek["ticketCount"].get<double>());
    EXPECT_EQ(tile(*vm, "tickets").value(QStringLiteral("deltaKind")).toString(), deltaKindName(expected.kind));
}

TEST(ReportsScreen, APresetReadsItsRangeOnceAndAStepReadsNothingThePrefetchHeld) {
    ReportsScreenRig r;
    auto vm = r.screen();
    ASSERT_TRUE(r.ready(*vm));
    // Opening on today has already read revenue for today and its neighbours, so later counts are
    // taken as differences from here.
    const long revenueReads = r.front->sentTo(kRevenue);
    vm->setPreset(QStringLiteral("week"));
    // The week runs from Sunday to Saturday: Wednesday 12 March lies in 9 to 15 March.
    EXPECT_EQ(vm->range(), (ReportRange{QDate(2025, 3, 9), QDate(2025, 3, 15)}));
    EXPECT_EQ(vm->rangeLabelText(), QStringLiteral("This Week"));
    ASSERT_TRUE(r.ready(*vm));
    // The wait lets all three expected reads arrive; draining the events afterwards gives a fourth
    // the chance to show itself. Without the drain the exact count below could pass too early.
    ASSERT_TRUE(test::waitUntil([&] { return r.front->sentTo(kRevenue) - revenueReads >= 3; }));
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(r.front->sentFor(kRevenue, QStringLiteral("2025-03-09"), QStringLiteral("2025-03-15")), 1);
    EXPECT_EQ(r.front->sentFor(kPayments, QStringLiteral("2025-03-09"), QStringLiteral("2025-03-15")), 1);
    // The week, the week before it (the comparison and the step back) and the week after.
    EXPECT_EQ(r.front->sentTo(kRevenue) - revenueReads, 3);

    const long paymentsBefore = r.front->sentTo(kPayments);
    const long revenueBefore = r.front->sentTo(kRevenue);
    // One step moves by the length of the preset, from 9–15 March to 2–8 March. The state is
    // checked right after it with no wait between, so it can be ready only if the figures were
    // held already.
    vm->step(-1);
    EXPECT_EQ(vm->range(), (ReportRange{QDate(2025, 3, 2), QDate(2025, 3, 8)}));
    EXPECT_EQ(vm->rangeLabelText(), QStringLiteral("Last Week"));
    EXPECT_FALSE(vm->isCurrent());
    EXPECT_EQ(vm->revenueState(), QStringLiteral("ready")) << "shown at once from the prefetch";
    ASSERT_TRUE(r.ready(*vm));
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(r.front->sentFor(kRevenue, QStringLiteral("2025-03-02"), QStringLiteral("2025-03-08")), 1)
        << "read once, as the neighbour";
    EXPECT_EQ(r.front->sentFor(kPayments, QStringLiteral("2025-03-02"), QStringLiteral("2025-03-08")), 1);
    // Only the new neighbour and comparison further back are read.
    EXPECT_EQ(r.front->sentTo(kRevenue) - revenueBefore, 1);
    // The one new range is 23 February to 1 March. For revenue it serves both as the comparison
    // and as the next step back, so it costs one read and not two.
    EXPECT_EQ(r.front->sentTo(kPayments) - paymentsBefore, 1);

    EXPECT_FALSE(vm->pulseVisible()) << "the appointment strip is today's only";

    // The way back keeps the preset: the range returns to this week, not to today.
    vm->jumpToCurrent();
    EXPECT_EQ(vm->range(), (ReportRange{QDate(2025, 3, 9), QDate(2025, 3, 15)}));
    EXPECT_TRUE(vm->isCurrent());
}

TEST(ReportsScreen, TheExportMenuTheKeyFiguresAndTheBarBringTheirSectionsIntoView) {
    ReportsScreenRig r;
    auto vm = r.screen();
    ASSERT_TRUE(r.ready(*vm));
    std::vector<int> scrolls;
    // Each request to scroll is kept in order, so the checks below also catch a scroll that should
    // not have happened. The flag that comes with the index is left out of the comparison.
    QObject::connect(vm.get(), &ReportsScreenViewModel::scrollRequested, [&](int index, bool) { scrolls.push_back(index); });
    vm->selectExport(QStringLiteral("revenue"));
    // The index is the place in the section list: overview 0, revenue 1, payments 2, sales detail
    // 3. A new section put in between moves these numbers.
    EXPECT_EQ(vm->active(), 1);
    EXPECT_EQ(scrolls, std::vector<int>{1});
    // Sections not in the list are skipped: the export entries, tiles and pills that lead to them.
    r.rig.timers.advance(std::chrono::seconds(2));
    vm->selectExport(QStringLiteral("payments"));
    EXPECT_EQ(scrolls, (std::vector<int>{1, 2}));
    EXPECT_EQ(vm->stickyLabel(), QStringLiteral("Payment Methods"));
    // A jump holds its section for a while; moving the clock on 2 s ends that hold, so each jump
    // starts from a settled screen.
    r.rig.timers.advance(std::chrono::seconds(2));
    // A name that leads to no section leaves the list where it is and adds no scroll.
    vm->selectExport(QStringLiteral("no_such_entry"));
    EXPECT_EQ(scrolls, (std::vector<int>{1, 2}));
    vm->kpiTap(QStringLiteral("revenue"));
    EXPECT_EQ(scrolls, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(vm->stickyLabel(), QStringLiteral("Revenue"));
    r.rig.timers.advance(std::chrono::seconds(2));
    // The tickets tile has no section of its own name; it leads to Sales Detail, index 3.
    vm->kpiTap(QStringLiteral("tickets"));
    EXPECT_EQ(scrolls, (std::vector<int>{1, 2, 1, 3}));
    EXPECT_EQ(vm->stickyLabel(), QStringLiteral("Sales Detail"));
}

TEST(ReportsScreen, TheAnomalyBarWarnsOfRefundsDiscountsAndVoids) {
    struct Case {
        const char* name;
        double gross, discounts, refunds;
        int refundCount, voidCount;
        double voidAmount;
        QStringList pills;
    };
    // Worked through the first row: discounts of 12.4 on gross sales of 100 read as 12%, refunds
    // keep their cents, and the voided 120.6 is rounded to $121. The limit for discounts includes
    // 10% itself, so 9.99% stays silent, and with gross sales of zero there is no share to speak
    // of and no pill.
    const Case cases[] = {
        {"the worked example", 100.0, 12.4, 45.5, 3, 1, 120.6,
         {QStringLiteral("$45.50 · 3 refunds"), QStringLiteral("Discounts 12% of gross"), QStringLiteral("$121 · 1 void")}},
        {"refunds of nothing still count", 100.0, 0, 0, 2, 0, 0, {QStringLiteral("$0.00 · 2 refunds")}},
        {"discounts of exactly 10 %", 100.0, 10.0, 0, 0, 0, 0, {QStringLiteral("Discounts 10% of gross")}},
        {"discounts of 9.99 %", 100.0, 9.99, 0, 0, 0, 0, {}},
        {"no gross sales", 0, 5.0, 0, 0, 0, 0, {}},
        {"only voids", 100.0, 0, 0, 0, 2, 40, {QStringLiteral("$40 · 2 voids")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportsScreenRig r;
        // The functions capture this round's case and rig by reference, which holds because both
        // outlive the view model made further down in the same round.
        r.front->rewrite[kRevenue] = [&](json& b) {
            b["grossSales"] = c.gross;
            b["discounts"] = c.discounts;
            b["refundsInPeriod"] = c.refunds;
        };
        // The demonstration day may have refunds of its own, so their counts are first set to zero
        // in the rows the primary sent. One added row then carries the whole count of the case;
        // with a count of 0 no row is added.
        r.front->rewrite[kPayments] = [&](json& rows) {
            for (auto& row : rows)
                row["refundsCount"] = 0;
            if (c.refundCount)
                rows.push_back({{"method", "cash"}, {"count", 0}, {"amount", 0}, {"fraction", 0},
                                {"refundsAmount", c.refunds}, {"refundsCount", c.refundCount}, {"netAmount", 0}});
        };
        r.front->rewrite[kVoids] = [&](json& b) {
            b["count"] = c.voidCount;
            b["totalAmount"] = c.voidAmount;
        };
        auto vm = r.screen();
        ASSERT_TRUE(r.ready(*vm));
        // The pill for voids depends on a read that ready() does not cover. Without this wait the
        // pills could be compared before the voids are in.
        ASSERT_TRUE(test::waitUntil([&] { return r.store.voidedTickets().value(vm->range().key()).has_value(); }));
        EXPECT_EQ(pillTexts(*vm), c.pills);
    }
}

TEST(ReportsScreen, TheForfeitedDepositCardListsTheRangesEntriesWhenOpened) {
    ReportsScreenRig r;
    r.front->rewrite[kRevenue] = [](json& b) { b["forfeitedDepositIncome"] = -5.0; };
    // Each entry covers one way to show a row: a known customer by name, a missing customer by the
    // end of the booking id, and a kind the card has no words for. The amounts add up to -5, the
    // same total the revenue summary is made to give.
    r.front->rewrite[kForfeits] = [](json& rows) {
        rows = json::array({
            {{"createdAt", "2025-03-12T11:05:00"}, {"kind", "reversal"}, {"amount", -20.0},
             {"cloudBookingId", "bk_7f3a9c21"}, {"customerName", "Mia Chen"}},
            {{"createdAt", "2025-03-12T09:40:00"}, {"kind", "forfeit"}, {"amount", 15.0},
             {"cloudBookingId", "cb_4e81d0"}, {"customerName", nullptr}},
            {{"createdAt", "2025-03-12T08:15:00"}, {"kind", "regift"}, {"amount", 0.0},
             {"cloudBookingId", "x12"}, {"customerName", nullptr}},
        });
    };
    auto vm = r.screen();
    ASSERT_TRUE(r.ready(*vm));
    // The total stands before the entries have been read, because it comes from the revenue
    // summary and not from the list.
    EXPECT_EQ(vm->forfeitTotal(), QStringLiteral("-$5.00")) << "a negative total with its minus";
    EXPECT_EQ(r.front->sentTo(kForfeits), 0) << "the entries are read when the details open";

    vm->toggleForfeitDetails();
    ASSERT_TRUE(test::waitUntil([&] { return vm->forfeitState() == u"ready"; }));
    const QVariantList rows = vm->forfeitRows();
    ASSERT_EQ(rows.size(), 3);
    // Reads one value of a row by its key; the ASSERT on three rows just above keeps the index in
    // range.
    const auto field = [&](int i, const char* key) { return rows[i].toMap().value(QString::fromLatin1(key)); };
    EXPECT_EQ(field(0, "label").toString(), QStringLiteral("Reversed"));
    EXPECT_EQ(field(0, "amount").toString(), QStringLiteral("-$20.00"));
    EXPECT_TRUE(field(0, "negative").toBool());
    EXPECT_EQ(field(0, "who").toString(), QStringLiteral("Mia Chen"));
    EXPECT_EQ(field(1, "label").toString(), QStringLiteral("Kept on cancel/no-show"));
    EXPECT_EQ(field(1, "who").toString(), QStringLiteral("4e81d0")) << "the booking's last six characters";
    EXPECT_EQ(field(1, "amount").toString(), QStringLiteral("$15.00"));
    EXPECT_EQ(field(2, "label").toString(), QStringLiteral("regift")) << "a kind the card does not know reads as itself";
    // The id "x12" has fewer than six characters and is shown whole, where "cb_4e81d0" is cut down
    // to "4e81d0".
    EXPECT_EQ(field(2, "who").toString(), QStringLiteral("x12"));

    // Closing lets the list go; opening again reads it again.
    vm->toggleForfeitDetails();
    // The check follows the toggle at once, so the list is let go by the closing itself and not by
    // a later timer.
    EXPECT_FALSE(r.store.forfeitedDeposits().isLive(vm->range().key()));
    vm->toggleForfeitDetails();
    ASSERT_TRUE(test::waitUntil([&] { return vm->forfeitState() == u"ready"; }));
    // One read for each opening: the entries are not kept from the first time, so changes made in
    // between would be shown.
    EXPECT_EQ(r.front->sentTo(kForfeits), 2);
}

TEST(ReportsScreen, AFailedRevenueReadShowsTheRetryAndARefreshKeepsTheLastFigures) {
    ReportsScreenRig r;
    r.front->failing.insert(kRevenue);
    auto vm = r.screen();
    // ready() returns true here although the read failed, since it only waits for the loading to
    // end.
    ASSERT_TRUE(r.ready(*vm));
    EXPECT_EQ(vm->revenueState(), QStringLiteral("failed"));
    EXPECT_EQ(tile(*vm, "revenue").value(QStringLiteral("value")).toString(), QStringLiteral("—"));
    ASSERT_FALSE(r.rig.events.empty());
    // The last event filed names the read that failed in its context under "op", which tells it
    // apart from failures of other sections.
    EXPECT_EQ(r.rig.events.back().context.value("op", ""), "revenue");

    r.front->failing.clear();
    vm->retryRevenue();
    ASSERT_TRUE(test::waitUntil([&] { return vm->revenueState() == u"ready"; }));
    const QString net = rowAmount(*vm, "Net Sales");

    // A refresh that fails keeps what was shown.
    r.front->failing.insert(kRevenue);
    vm->refresh();
    // Checked while the refresh is still under way: the section does not fall back to its loading
    // state when it has figures to show.
    EXPECT_EQ(vm->revenueState(), QStringLiteral("ready"));
    // The state stays ready throughout, so it cannot tell when the refresh has ended. The store's
    // own loading flag is waited for instead.
    ASSERT_TRUE(test::waitUntil([&] { return !r.store.revenueSummary().loading(vm->range().key()); }));
    EXPECT_EQ(vm->revenueState(), QStringLiteral("ready"));
    EXPECT_EQ(rowAmount(*vm, "Net Sales"), net);
}

TEST(ReportsScreen, TheRevenueCsvLandsInTheExportFolderAsTheCsvWriterWritesIt) {
    ReportsScreenRig r;
    auto vm = r.screen();
    ASSERT_TRUE(r.ready(*vm));
    vm->exportRevenueCsv();
    // The name carries the first and the last day of the range as month, day and year, so a single
    // day stands there twice.
    const QString name = QStringLiteral("revenue_03-12-2025_03-12-2025.csv");
    QFile file(QDir(r.exports.path()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The expected file is built from the summary the store holds, the same one the screen shows.
    // The check thus covers the name, folder and bytes written, while the wording of the CSV is
    // left to buildRevenueCsv.
    const auto summary = r.store.revenueSummary().value(vm->range().key());
    ASSERT_TRUE(summary);
    EXPECT_EQ(file.readAll(), utils::csvBytes(buildRevenueCsv(AppLanguage::English, *summary)));
}

TEST(ReportsScreen, StaffWhoSeeOnlyTheirOwnReportsGetNoStoreFigures) {
    ReportsScreenRig r;
    // Set before the screen is made, because the sections depend on the permissions.
    r.ownReportsOnly = true;
    auto vm = r.screen();
    ASSERT_EQ(vm->sections().size(), 1) << "their own staff section alone";
    EXPECT_EQ(vm->sections()[0].toMap().value(QStringLiteral("id")), QStringLiteral("staff"));
    EXPECT_EQ(vm->railGroups().size(), 1);
}

TEST(ReportsScreen, TheScreenShowsItsSectionsAndNavigatesInEveryLook) {
    ReportsScreenRig r;
    // These entries give the revenue section rows the demonstration day may not have: refunds, an
    // exchange with its sign, vouchers and the deposit card. The deposit income of 35 is the 55
    // kept less the 20 reversed in the list below.
    r.front->rewrite[kRevenue] = [](json& b) {
        b["refundsInPeriod"] = 45.5;
        b["exchangeNetInPeriod"] = 12.0;
        b["forfeitedDepositIncome"] = 35.0;
        b["vouchersSoldCount"] = 3;
        b["vouchersSoldAmount"] = 150.0;
    };
    r.front->rewrite[kVoids] = [](json& b) {
        b["count"] = 1;
        b["totalAmount"] = 120.6;
    };
    r.front->rewrite[kForfeits] = [](json& rows) {
        rows = json::array({{{"createdAt", "2025-03-12T11:05:00"}, {"kind", "forfeit"}, {"amount", 55.0},
                             {"cloudBookingId", "bk_7f3a9c21"}, {"customerName", "Mia Chen"}},
                            {{"createdAt", "2025-03-11T16:30:00"}, {"kind", "reversal"}, {"amount", -20.0},
                             {"cloudBookingId", "cb_4e81d0"}, {"customerName", nullptr}}});
    };
    auto vm = r.screen();
    ASSERT_TRUE(r.ready(*vm));
    ASSERT_TRUE(test::waitUntil([&] { return !vm->anomalyPills().isEmpty(); }));
    // Declared after the view model and so destroyed before it. The QML gets a bare pointer to the
    // model and must not outlive it.
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/reporting/presentation/ReportsScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(vm.get())}}));
    QQuickItem* root = harness.root();
    const QString text = test::visibleText(root);
    EXPECT_TRUE(text.contains(QStringLiteral("Today")));
    EXPECT_TRUE(text.contains(QStringLiteral("$121 · 1 void")));
    EXPECT_TRUE(text.contains(rowAmount(*vm, "Net Sales")));
    EXPECT_TRUE(text.contains(QStringLiteral("Gift Certificates sold: 3 · $150.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("+$12.00"))) << "the exchange net with its sign";
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("railTile-revenue")), nullptr);
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("railTile-payments")), nullptr);
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("railTile-salesDetail")), nullptr);
    harness.shotEveryScript(QStringLiteral("reports_today"));

    // A rail tap makes the revenue section active at once and brings it up.
    harness.click(test::findVisibleItem(root, QStringLiteral("railTile-revenue")));
    // Checked straight after the tap with no wait, so the active section follows the tap itself
    // and not the scrolling that brings the section up.
    EXPECT_EQ(vm->active(), 1);
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("reportsStickyStrip")) != nullptr; }));
    QQuickItem* list = test::findVisibleItem(root, QStringLiteral("reportsList"));
    ASSERT_NE(list, nullptr);
    // A section brought up by the rail lands under the strip: its title and buttons are not
    // covered, and it is the section the strip names.
    const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    struct Landing { const char* id; int index; const char* label; };
    // The second landing starts from the first, so the jump is tried from the top of the list and
    // from one section to the next.
    for (const Landing c : {Landing{"revenue", 1, "Revenue"}, Landing{"payments", 2, "Payment Methods"}}) {
        const char* id = c.id;
        SCOPED_TRACE(id);
        harness.click(test::findVisibleItem(root, QStringLiteral("railTile-") + QString::fromLatin1(id)));
        QQuickItem* section = test::findVisibleItem(root, QStringLiteral("reportSection-") + QString::fromLatin1(id));
        ASSERT_NE(section, nullptr);
        QQuickItem* header = test::findVisibleItem(section, QStringLiteral("reportSectionIcon"));
        ASSERT_NE(header, nullptr);
        QQuickItem* strip = test::findVisibleItem(root, QStringLiteral("reportsStickyStrip"));
        ASSERT_NE(strip, nullptr);
        // The list may still be moving after the tap, so the position is polled. The title has to
        // lie wholly between the lower edge of the strip and the lower edge of the list.
        EXPECT_TRUE(test::waitUntil([&] {
            const QRectF title = sceneRect(header);
            return title.top() >= sceneRect(strip).bottom() && title.bottom() <= sceneRect(list).bottom();
        })) << "title at " << sceneRect(header).top() << ", strip down to " << sceneRect(strip).bottom();
        // The wait above would also pass with the title far down the list; this upper limit of two
        // header heights keeps it close under the strip.
        EXPECT_LT(sceneRect(header).top() - sceneRect(strip).bottom(), 2 * header->height()) << "and right under it";
        // Once the jump's hold is over, a point of scrolling keeps it the section being read.
        r.rig.timers.advance(std::chrono::seconds(2));
        // While the hold lasts the jump decides the active section; afterwards the position does.
        // A landing a little too high would make this small scroll switch the strip to the section
        // before.
        list->setProperty("contentY", list->property("contentY").toDouble() + 1);
        ASSERT_TRUE(harness.waitForFrame());
        EXPECT_EQ(vm->active(), c.index);
        EXPECT_EQ(vm->stickyLabel(), QString::fromLatin1(c.label));
    }
    harness.shotEveryScript(QStringLiteral("reports_jumped"));
    ASSERT_TRUE(harness.waitForFrame()) << "laid out again in English";
    // Down to the deposit card under the revenue figures.
    const auto scrollTo = [&](const char* name) {
        QQuickItem* item = test::findVisibleItem(root, QString::fromLatin1(name));
        if (!item)
            return false;
        QQuickItem* content = list->property("contentItem").value<QQuickItem*>();
        const double top = item->mapToItem(content, QPointF(0, 0)).y();
        // The position is kept within what the list can scroll. An item at 150 would ask for -50
        // and gets 0; with content 3000 high and a list of 800, an item at 2900 asks for 2700 and
        // gets 2200.
        list->setProperty("contentY", std::max(0.0, std::min(top - 200, list->property("contentHeight").toDouble() - list->height())));
        return harness.waitForFrame();
    };
    ASSERT_TRUE(scrollTo("forfeitedDepositDetails"));
    harness.click(test::findVisibleItem(root, QStringLiteral("forfeitedDepositDetails")));
    ASSERT_TRUE(test::waitUntil([&] { return vm->forfeitState() == u"ready"; }));
    ASSERT_TRUE(harness.waitForFrame());
    // Opening the details adds rows and can move the card, so it is scrolled to a second time
    // before its text is read.
    ASSERT_TRUE(scrollTo("forfeitedDepositDetails"));
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("Kept on cancel/no-show")); }));
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("4e81d0")));
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Refunds and exchanges made in the period")));
    EXPECT_FALSE(test::visibleText(root).contains(QStringLiteral("createdAt"))) << "no field name reaches the owner";
    harness.shotEveryScript(QStringLiteral("reports_revenue"));

    // A preset tap changes the range and its label.
    harness.click(test::findVisibleItem(root, QStringLiteral("segment-month")));
    EXPECT_EQ(vm->preset(), QStringLiteral("month"));
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("March 2025")); }));
    ASSERT_TRUE(r.ready(*vm));
    // The figures are in already, yet the list is still dim: the fade runs on the rig's timers,
    // which stand still until the next line moves them on by 120 ms.
    EXPECT_LT(vm->bodyOpacity(), 1.0) << "the list dims while the new range loads";
    r.rig.timers.advance(std::chrono::milliseconds(120));
    EXPECT_EQ(vm->bodyOpacity(), 1.0);
    harness.shotEveryScript(QStringLiteral("reports_month"));
}

TEST(ReportsScreen, AFailedRevenueSectionOffersItsRetryInEveryLook) {
    ReportsScreenRig r;
    r.front->failing.insert(kRevenue);
    auto vm = r.screen();
    ASSERT_TRUE(r.ready(*vm));
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/reporting/presentation/ReportsScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(vm.get())}}));
    QQuickItem* root = harness.root();
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Couldn't load")));
    harness.shotEveryScript(QStringLiteral("reports_failed"));
    // The path has to work again before the tap, as the retry sends its read at once.
    r.front->failing.clear();
    harness.click(test::findVisibleItem(root, QStringLiteral("reportRetry")));
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("Total Collected")); }));
}

TEST(ReportsScreen, WhileTheFirstFiguresLoadTheSectionsShowTheirPlaceholders) {
    ReportsScreenRig r;
    // Set before the screen is made, so that its first reads are caught and the loading state
    // lasts as long as the test needs it.
    r.held->hold = [](const network::ApiRequest&) { return true; };
    auto vm = r.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/reporting/presentation/ReportsScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(vm.get())}}));
    QQuickItem* root = harness.root();
    EXPECT_EQ(vm->revenueState(), QStringLiteral("loading"));
    EXPECT_EQ(tile(*vm, "revenue").value(QStringLiteral("value")).toString(), QStringLiteral("—"));
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("skeleton")), nullptr) << "the revenue section's grey lines";
    EXPECT_FALSE(test::visibleText(root).contains(QStringLiteral("Gross Sales")));
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("anomalyBar")), nullptr) << "nothing to warn of yet";
    harness.shotEveryScript(QStringLiteral("reports_loading"));
    // The hold is lifted before the waiting requests are let go. The other way round, reads that
    // follow from the first answers would be caught again.
    r.held->hold = {};
    r.held->release();
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("Gross Sales")); }));
}

namespace {

// The code a receipt print failed with; "<none>" when it did not fail that way.
QString receiptCode(QCoro::Task<> task) {
    // Only a ReceiptPrintException is turned into its code. Any other exception leaves this
    // function and fails the test, so it cannot pass for a print that went well.
    try {
        test::waitFor(std::move(task));
    } catch (const printing::ReceiptPrintException& e) {
        return e.code();
    }
    return QStringLiteral("<none>");
}

long receiptRequests(const ReportFront& front) {
    // A receipt request carries its figures in the body and has no query, so its log entry is the
    // bare path, which sentTo would miss. Requests answered with an empty receipt are counted too.
    return std::count(front.sent.begin(), front.sent.end(), std::string(ReportFront::kReceiptPath));
}

// The screen in a window whose overlay carries the print menu and the preview.
struct ReportsWindow {
    // Tall enough that the revenue header shows below the key figures without a scroll.
    test::QmlHarness harness{QSize(1280, 1400)};
    // The window's root becomes the overlay, without which the dialogs have no place to open, so
    // this runs before a test taps a print button.
    bool load(ReportsScreenRig& r, ReportsScreenViewModel& vm) {
        if (!harness.load(QStringLiteral("features/reporting/presentation/ReportsScreen.qml"),
                          {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}))
            return false;
        r.overlay = harness.root();
        return harness.waitForFrame();
    }
    // The search starts at the content of the whole window and not at the screen's root, so a
    // dialog is found wherever it was placed in the window.
    QQuickItem* visible(const char* name) { return test::findVisibleItem(harness.view().contentItem(), name); }
    bool waitVisible(const char* name) {
        return test::waitUntil([&] { return visible(name) != nullptr; });
    }
    // Taps the item once it shows within the window (a list may still be scrolling it up).
    bool tap(const char* name) {
        // Being visible is not enough: a click goes to the item's centre, which has to lie inside
        // the window. The item is looked up afresh at each poll and once more for the click, so no
        // pointer is kept while the list moves.
        const bool shown = test::waitUntil([&] {
            QQuickItem* item = visible(name);
            if (!item)
                return false;
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            return centre.y() > 0 && centre.y() < harness.view().height() && centre.x() > 0 &&
                   centre.x() < harness.view().width();
        });
        if (!shown)
            return false;
        harness.click(visible(name));
        return true;
    }
};

} // namespace

TEST(ReportPrintService, AReceiptGoesOnlyToAConfiguredPrinterAndAnEmptyAnswerPrintsNothing) {
    ReportsScreenRig r;
    auto vm = r.screen();
    ASSERT_TRUE(r.ready(*vm));
    // A copy, so the figures compared below stay the same whatever the store does later.
    const reports::RevenueSummary summary = *r.store.revenueSummary().value(vm->range().key());
    // May 2024 is not the screen's range, which shows that the dates sent come from the argument.
    // The end is the last second of 31 May, and the request names that day as the last one.
    const utils::date_range::DateRange may(QDateTime(QDate(2024, 5, 1), QTime(0, 0)),
                                           QDateTime(QDate(2024, 5, 31), QTime(23, 59, 59)));

    // No printer set up: refused before any request; the PDF still reaches the preview.
    const ReportPrintService none = vm->printService();
    EXPECT_FALSE(none.isConfigured());
    EXPECT_EQ(receiptCode(none.printThermal(reports::toJson(summary), may, ReportPrintSection::revenue)),
              "not_configured");
    // The count of zero shows that the refusal comes before the primary is asked to lay out a
    // receipt.
    EXPECT_EQ(receiptRequests(*r.front), 0);
    ReportPdfDocument doc;
    doc.title = QStringLiteral("Revenue Report");
    // The document goes to the preview as it is, even without any bytes, since this path needs
    // neither a printer nor the primary.
    test::waitFor(none.printPdf(doc));
    ASSERT_EQ(r.previews.size(), 1u);

    // A printer: the section's key and the range's dates go with the figures as they are.
    r.printer = std::make_unique<test::LoopbackReceipts>([&r] { return r.rig.client; });
    // A new service is taken once the printer exists; the one taken earlier stays without it.
    const ReportPrintService service = vm->printService();
    EXPECT_TRUE(service.isConfigured());
    struct Case {
        ReportPrintSection section;
        const char* key;
    };
    // The keys are part of the request, so they are written out here instead of being derived:
    // words in lower case joined by hyphens.
    for (const Case c : {Case{ReportPrintSection::laborCost, "labor-cost"}, Case{ReportPrintSection::voids, "voids"},
                         Case{ReportPrintSection::appointments, "appointments"},
                         Case{ReportPrintSection::resourceUtilization, "resource-utilization"},
                         Case{ReportPrintSection::staffEarningsDetail, "staff-earnings-detail"}})
        EXPECT_EQ(reportPrintSectionKey(c.section), c.key);
    // The primary answers 200 but with nothing in the body. That counts as a failure with a code
    // of its own, so a blank job does not go to the printer as if it were a receipt.
    r.front->emptyReceipt = true;
    EXPECT_EQ(receiptCode(service.printThermal(reports::toJson(summary), may, ReportPrintSection::revenue)),
              "empty_payload");
    ASSERT_EQ(r.front->receiptBodies.size(), 1u);
    const nlohmann::ordered_json& body = r.front->receiptBodies[0];
    EXPECT_EQ(body["section"], "revenue");
    EXPECT_EQ(body["from"], "2024-05-01");
    EXPECT_EQ(body["to"], "2024-05-31");
    // The summary travels unchanged as JSON, so the receipt shows the figures on the screen and
    // not a second reading of them.
    EXPECT_EQ(body["data"], reports::toJson(summary));
    EXPECT_TRUE(r.printer->printer.jobs().empty()) << "nothing was printed";

    // A guided tour's stand-in counts as a printer: the receipt is fetched and dropped.
    r.front->emptyReceipt = false;
    const ReportPrintService tour(std::make_shared<printing::ReceiptRepository>([&r] { return r.rig.client; }),
                                  std::make_shared<printing::NoOpReceiptService>(), {});
    EXPECT_TRUE(tour.isConfigured());
    EXPECT_EQ(receiptCode(tour.printThermal(reports::toJson(summary), may, ReportPrintSection::revenue)), "<none>");
    // One request got the empty answer and one came from the tour; the refused print at the start
    // sent none.
    EXPECT_EQ(receiptRequests(*r.front), 2);
}

TEST(ReportsScreen, TheRevenuePrintMenuSendsTheReceiptOrShowsThePdfAndSaysHowItWent) {
    ReportsScreenRig r;
    r.printer = std::make_unique<test::LoopbackReceipts>([&r] { return r.rig.client; });
    auto vm = r.screen();
    ASSERT_TRUE(r.ready(*vm));
    ReportsWindow w;
    ASSERT_TRUE(w.load(r, *vm));

    // Print receipt: the primary's receipt of the screen's own figures reaches the printer.
    ASSERT_TRUE(w.tap("sectionHeader-print"));
    ASSERT_TRUE(w.waitVisible("reportPrintReceipt"));
    w.harness.shotEveryScript(QStringLiteral("reports_print_menu"));
    ASSERT_TRUE(w.tap("reportPrintReceipt"));
    ASSERT_TRUE(r.printer->printer.waitForBytes(100));
    const QString paper = test::renderEscPos(r.printer->printer.received());
    const QString netSales = rowAmount(*vm, "Net Sales");
    EXPECT_TRUE(paper.contains(netSales)) << netSales.toStdString() << "\n" << paper.toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return r.toast.message() == u"Sent to printer"; }));
    ASSERT_EQ(r.front->receiptBodies.size(), 1u);
    EXPECT_EQ(r.front->receiptBodies[0]["from"], "2025-03-12");
    // Compared through the same toJson the request uses, so both numbers have the same form.
    EXPECT_EQ(r.front->receiptBodies[0]["data"]["netSales"],
              reports::toJson(*r.store.revenueSummary().value(vm->range().key()))["netSales"]);

    // Print / Save PDF: the revenue document reaches the preview; no message follows.
    const QString before = r.toast.message();
    ASSERT_TRUE(w.tap("sectionHeader-print"));
    ASSERT_TRUE(w.tap("reportPrintPdf"));
    ASSERT_TRUE(test::waitUntil([&] { return r.previews.size() == 1; }));
    EXPECT_EQ(r.previews[0].title, "Revenue Report");
    // The text is read back out of the finished PDF. The store name in Chinese characters checks
    // that they survive in an English document, and pdfForm puts the amount into the form the
    // extracted text has.
    const QString pdf = test::pdfText(r.previews[0].bytes);
    EXPECT_TRUE(pdf.contains(QStringLiteral("美髮沙龍"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(test::pdfForm(netSales))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("03/12/2025")));

    // Dismissed: neither action runs.
    const std::size_t jobs = r.printer->printer.jobs().size();
    ASSERT_TRUE(w.tap("sectionHeader-print"));
    ASSERT_TRUE(w.waitVisible("reportPrintPdf"));
    // A point near the corner of the window lies outside the menu, so the click closes it without
    // a choice.
    w.harness.click(w.harness.root(), QPointF(20, 20));
    EXPECT_TRUE(test::waitUntil([&] { return w.visible("reportPrintPdf") == nullptr; }));
    EXPECT_EQ(r.previews.size(), 1u);
    EXPECT_EQ(r.printer->printer.jobs().size(), jobs);
    EXPECT_EQ(r.front->receiptBodies.size(), 1u);
    // Checked before the failures below are set up, so each event found later belongs to one of
    // them.
    EXPECT_TRUE(r.rig.events.empty()) << "nothing failed";

    // A printer that cannot be reached: "Print failed", and the event names the code.
    test::RefusingPort refusing;
    // The rest of the configuration is kept and only the port changes. The screen is not built
    // again, so the new port is picked up by the next print.
    printing::PrinterConfig unreachable = r.printer->config.config();
    unreachable.networkPort = refusing.port();
    r.printer->config.write(unreachable);
    ASSERT_TRUE(w.tap("sectionHeader-print"));
    ASSERT_TRUE(w.tap("reportPrintReceipt"));
    EXPECT_TRUE(test::waitUntil([&] { return r.toast.message() == u"Print failed"; }));
    ASSERT_FALSE(r.rig.events.empty());
    // rfind with position 0 tests only the beginning of the message. What follows the code is the
    // detail of the refused connection, which differs between systems.
    EXPECT_EQ(r.rig.events.back().message.rfind("showReportPrintMenu failed: transport: ", 0), 0u)
        << r.rig.events.back().message;
    EXPECT_EQ(r.rig.events.back().context["kind"], "ReceiptPrintException");

    // No printer at all: the hint, in the active language, and the event with the code.
    r.printer.reset();
    // With the printer gone the port hands out a service that is not configured, so each round
    // ends in the hint instead of a print.
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::TraditionalChinese,
                                       AppLanguage::SimplifiedChinese}) {
        setActiveLanguage(language);
        ASSERT_TRUE(w.tap("sectionHeader-print"));
        ASSERT_TRUE(w.tap("reportPrintReceipt"));
        // tr3 picks the text for the active language, so the expected hint is built after the
        // language is set in each round.
        const QString hint = tr3("No printer configured. Set one in Settings.", "尚未設定印表機，請至設定。",
                                 "尚未设置打印机，请至设置。");
        EXPECT_TRUE(test::waitUntil([&] { return r.toast.message() == hint; })) << r.toast.message().toStdString();
        EXPECT_EQ(r.rig.events.back().message, "showReportPrintMenu failed: not_configured");
    }
    // The active language belongs to the whole process; left on Chinese it would change the texts
    // expected by the tests that follow.
    setActiveLanguage(AppLanguage::English);
    // The two are the first good print and the unreachable printer, whose receipt is fetched
    // before the connection is tried. The three rounds without a printer were refused before a
    // request.
    EXPECT_EQ(r.front->receiptBodies.size(), 2u) << "only the unreachable printer's try fetched a receipt";
}

TEST(ReportsScreen, AChoiceMadeAfterTheScreenWentIsIgnored) {
    ReportsScreenRig r;
    r.printer = std::make_unique<test::LoopbackReceipts>([&r] { return r.rig.client; });
    test::QmlHarness harness;
    ASSERT_TRUE(harness.loadBlank());
    r.overlay = harness.root();
    bool mounted = true;
    int ran = 0;
    ReportPrintAction pdf = [&ran] {
        ++ran;
        return test::ready();
    };
    // Both entries share one counter, so it would show a run of either action.
    ReportPrintAction receipt = pdf;
    ScreenServices screen = r.rig.services();
    screen.dialogs = &r.dialogs;
    screen.toast = &r.toast;
    // The menu gets a function and not the value, so it can ask at the time of the choice whether
    // the screen is still there.
    auto menu = showReportPrintMenu(screen, [&mounted] { return mounted; }, pdf, receipt);
    QQuickItem* row = nullptr;
    // The assignment inside the condition keeps the row that was found, so the click below hits
    // the same item.
    ASSERT_TRUE(test::waitUntil([&] {
        return (row = test::findVisibleItem(harness.view().contentItem(), QStringLiteral("reportPrintPdf"))) != nullptr;
    }));
    // The screen goes while the menu is still open, which has to happen before the click for the
    // test to mean anything.
    mounted = false;
    harness.click(row);
    // The task still comes to its end without an exception; the choice is dropped quietly.
    test::waitFor(std::move(menu));
    EXPECT_EQ(ran, 0);
}

TEST(ReportsScreen, ThePdfPreviewShowsThePagesAndSavesIntoTheExportFolder) {
    ReportsScreenRig r;
    auto vm = r.screen();
    ASSERT_TRUE(r.ready(*vm));
    // Built from the figures the store holds and the range on the screen, so the title, file name
    // and page count expected below are those of a real report.
    const ReportPdfDocument doc = test::waitFor(ReportPdfBuilder::revenue(
        *r.store.revenueSummary().value(vm->range().key()), reportPdfMoney, QStringLiteral("美髮沙龍"),
        vm->range().dateRange()));
    test::QmlHarness harness;
    ASSERT_TRUE(harness.loadBlank());
    r.overlay = harness.root();
    QQuickItem* content = harness.view().contentItem();

    // Cancel is a success and saves nothing.
    auto cancelled = showReportPdfPreview(&r.dialogs, &r.toast, r.exports.path(), doc);
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(content, QStringLiteral("reportPdfPage-0")); }));
    EXPECT_TRUE(test::visibleText(content).contains(QStringLiteral("Revenue Report")));
    EXPECT_TRUE(test::visibleText(content).contains(QStringLiteral("revenue_03-12-2025_03-12-2025.pdf · 1 page")));
    harness.shotEveryScript(QStringLiteral("reports_pdf_preview"));
    harness.click(test::findVisibleItem(content, QStringLiteral("reportPdfCancel")));
    // waitFor would pass on an exception, so returning from it shows that cancelling is a normal
    // end.
    test::waitFor(std::move(cancelled));
    EXPECT_TRUE(QDir(r.exports.path()).entryList(QDir::Files).isEmpty());

    // The same document is shown a second time after the first preview has ended. The folder was
    // just found empty, so a file in it can only come from this save.
    auto saved = showReportPdfPreview(&r.dialogs, &r.toast, r.exports.path(), doc);
    QQuickItem* save = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        return (save = test::findVisibleItem(content, QStringLiteral("reportPdfSave"))) != nullptr;
    }));
    harness.click(save);
    test::waitFor(std::move(saved));
    QFile file(QDir(r.exports.path()).filePath(doc.fileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file has to hold the same bytes as the document that was shown: saving does not build
    // the PDF again.
    EXPECT_EQ(file.readAll(), doc.bytes);
    EXPECT_EQ(r.toast.message(), "Saved " + doc.fileName + " in " + QDir::toNativeSeparators(r.exports.path()));
}

namespace {

const char* kDiscounts = "/api/reports/discounts";
const char* kGiftCards = "/api/reports/gift-cards";
const char* kLoyalty = "/api/reports/loyalty";
const char* kPackages = "/api/reports/package-liability";

// Gives null when no history was made or when it is of another type, so callers check it before
// use.
session::SessionHistoryModel* historyOf(const ReportsScreenViewModel& vm) {
    return qobject_cast<session::SessionHistoryModel*>(vm.sessionHistory());
}

// Adds the four program sections and the session history to what ready() waits for. As there,
// failed counts as settled; only loading keeps it waiting.
bool programsSettled(ReportsScreenRig& r, ReportsScreenViewModel& vm) {
    return r.ready(vm) && test::waitUntil([&] {
               for (ReportSectionFigures* f : {vm.discountSection(), vm.loyaltySection(), vm.giftCardSection(), vm.packageSection()})
                   if (f->state() == u"loading")
                       return false;
               return historyOf(vm) && historyOf(vm)->state() != u"loading";
           });
}

} // namespace

TEST(ReportsScreen, ThePaymentsSectionShowsThePrimarysRowsAndExportsThem) {
    ReportsScreenRig r;
    auto vm = r.screen();
    ASSERT_TRUE(r.ready(*vm));
    const json rows = r.primaryReport(kPayments, vm->range());
    // Without rows the loop below would compare nothing and the test would pass empty.
    ASSERT_FALSE(rows.empty()) << "the demonstration day took payments";
    const QVariantList shown = vm->paymentsSection()->rows();
    // An ASSERT, because the loop uses the primary's index on the rows shown and would run past
    // the end of a shorter list.
    ASSERT_EQ(shown.size(), qsizetype(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QVariantMap row = shown[qsizetype(i)].toMap();
        EXPECT_EQ(row.value(QStringLiteral("label")).toString(),
                  utils::paymentMethodLabel(AppLanguage::English, QString::fromStdString(rows[i]["method"].get<std::string>())));
        EXPECT_EQ(row.value(QStringLiteral("amount")).toString(), money(rows[i]["amount"]));
        EXPECT_EQ(row.value(QStringLiteral("count")).toString(), QString::number(rows[i]["count"].get<int>()));
    }
    EXPECT_TRUE(vm->paymentsSection()->canExport());
    vm->paymentsSection()->exportCsv();
    QFile file(QDir(r.exports.path()).filePath(QStringLiteral("payments_03-12-2025_03-12-2025.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              utils::csvBytes(buildPaymentsCsv(AppLanguage::English, *r.store.paymentMethods().value(vm->range().key()))));

    // A failed read shows the retry; the retry shows the rows.
    ReportsScreenRig failing;
    failing.front->failing.insert(kPayments);
    auto broken = failing.screen();
    ASSERT_TRUE(failing.ready(*broken));
    EXPECT_EQ(broken->paymentsSection()->state(), QStringLiteral("failed"));
    EXPECT_FALSE(broken->paymentsSection()->canPrint());
    failing.front->failing.clear();
    broken->paymentsSection()->retry();
    EXPECT_TRUE(test::waitUntil([&] { return broken->paymentsSection()->state() == u"ready"; }));
    // Both rigs hold the same demonstration store at the same time of day, so the number of rows
    // has to agree.
    EXPECT_EQ(broken->paymentsSection()->rows().size(), shown.size());
}

TEST(ReportsScreen, TheProgramSectionsShowTheDemonstrationStoresActivity) {
    ReportsScreenRig r;
    r.printer = std::make_unique<test::LoopbackReceipts>([&r] { return r.rig.client; });
    auto vm = r.screen();
    // A month instead of today, to give the program sections enough activity to show.
    vm->setPreset(QStringLiteral("month"));
    ASSERT_TRUE(programsSettled(r, *vm));
    const json loyalty = r.primaryReport(kLoyalty, vm->range());
    const json cards = r.primaryReport(kGiftCards, vm->range());
    ASSERT_GT(loyalty["earnedPoints"].get<int>(), 0) << "the demonstration customers earned points";
    ASSERT_FALSE(cards["topCards"].empty()) << "the demonstration gift cards were used";
    const QVariantMap points = vm->loyaltySection()->view();
    // The points are grouped in thousands in the American way, so 1250 reads as "1,250 pts".
    EXPECT_EQ(points.value(QStringLiteral("earned")).toString(),
              QLocale(QLocale::English, QLocale::UnitedStates).toString(loyalty["earnedPoints"].get<qlonglong>()) + " pts");
    const QVariantMap giftCards = vm->giftCardSection()->view();
    EXPECT_EQ(giftCards.value(QStringLiteral("outstanding")).toString(), money(cards["outstandingBalance"]));
    EXPECT_EQ(giftCards.value(QStringLiteral("topCards")).toList().size(), qsizetype(cards["topCards"].size()));
    EXPECT_TRUE(vm->giftCardSection()->canExport());
    // Read without dates, unlike the other reports: the liability is compared as it stands and not
    // for the range on the screen.
    const json liability = json::parse(test::waitFor(r.rig.client->get(kPackages)).body);
    ASSERT_FALSE(liability["rows"].empty()) << "the demonstration customers hold packages";
    const QVariantMap packages = vm->packageSection()->view();
    EXPECT_FALSE(packages.value(QStringLiteral("empty")).toBool());
    EXPECT_EQ(packages.value(QStringLiteral("activeTable")).toMap().value(QStringLiteral("count")).toLongLong(),
              qint64(liability["rows"].size()));
    // The order matters as well as the names: the rail and the jumps work with the index, and
    // other tests expect revenue at 1, payments at 2 and sales detail at 3.
    QStringList ids;
    for (const QVariant& s : vm->sections())
        ids << s.toMap().value(QStringLiteral("id")).toString();
    EXPECT_EQ(ids, (QStringList{"overview", "revenue", "payments", "salesDetail", "staff", "attendance", "laborCost",
                                "appointments", "resourceUtil", "voids", "customers", "discounts", "giftCards", "loyalty",
                                "packageLiability", "vouchers", "sessionHistory"}));

    // The gift card receipt: the primary lays out the section's figures and the printer gets them.
    ReportsWindow w;
    ASSERT_TRUE(w.load(r, *vm));
    vm->jumpToSection(QStringLiteral("giftCards"));
    // Called directly instead of tapping the button. It opens the same menu, so the window with
    // its overlay has to be loaded by then.
    vm->giftCardSection()->print();
    ASSERT_TRUE(w.tap("reportPrintReceipt"));
    ASSERT_TRUE(r.printer->printer.waitForBytes(100));
    ASSERT_EQ(r.front->receiptBodies.size(), 1u);
    EXPECT_EQ(r.front->receiptBodies[0]["section"], "gift-cards");
    EXPECT_EQ(r.front->receiptBodies[0]["data"]["outstandingBalance"], cards["outstandingBalance"]);
    const QString paper = test::renderEscPos(r.printer->printer.received());
    EXPECT_TRUE(paper.contains(money(cards["outstandingBalance"]))) << paper.toStdString();
    w.harness.shotEveryLook(QStringLiteral("reports_gift_cards"));
    vm->jumpToSection(QStringLiteral("packageLiability"));
    ASSERT_TRUE(w.harness.waitForFrame());
    w.harness.shotEveryLook(QStringLiteral("reports_packages"));
    vm->jumpToSection(QStringLiteral("loyalty"));
    ASSERT_TRUE(w.harness.waitForFrame());
    w.harness.shotEveryLook(QStringLiteral("reports_loyalty"));
}

TEST(ReportsScreen, AFailedProgramSectionOffersItsRetryEvenWithEarlierFigures) {
    struct Case {
        const char* path;
        // A pointer to the member function and not to the section, because the view model is made
        // only inside the loop.
        ReportSectionFigures* (ReportsScreenViewModel::*figures)() const;
        bool printsHeld;
    };
    const Case cases[] = {
        {kDiscounts, &ReportsScreenViewModel::discountSection, true},
        {kLoyalty, &ReportsScreenViewModel::loyaltySection, true},
        {kGiftCards, &ReportsScreenViewModel::giftCardSection, true},
        {kPackages, &ReportsScreenViewModel::packageSection, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ReportsScreenRig r;
        r.front->failing.insert(c.path);
        auto vm = r.screen();
        // Setting the range right after building the screen keeps the failing path in place for
        // the month too, so the section has no earlier figures at its first failure.
        vm->setPreset(QStringLiteral("month"));
        ASSERT_TRUE(programsSettled(r, *vm));
        ReportSectionFigures* f = ((*vm).*c.figures)();
        EXPECT_EQ(f->state(), QStringLiteral("failed"));
        EXPECT_FALSE(f->canExport());
        ASSERT_FALSE(r.rig.events.empty()) << "the failure is filed";
        r.front->failing.clear();
        f->retry();
        ASSERT_TRUE(test::waitUntil([&] { return f->state() == u"ready"; }));
        EXPECT_FALSE(f->view().isEmpty());
        // A refresh that fails shows the failure again; the pills follow the summary still held.
        const QVariantMap held = f->view();
        const bool printable = f->canPrint();
        r.front->failing.insert(c.path);
        // Here these sections differ from revenue, which stays ready when a refresh fails: the
        // state turns to failed, while view() and canPrint() keep what they gave before.
        vm->refresh();
        ASSERT_TRUE(test::waitUntil([&] { return f->state() == u"failed"; }));
        EXPECT_EQ(f->canPrint(), printable);
        EXPECT_EQ(f->view(), held);
        r.front->failing.clear();
        f->retry();
        EXPECT_TRUE(test::waitUntil([&] { return f->state() == u"ready"; }));
        // Only the sections marked printsHeld have to be printable once their figures are back;
        // for the package liability the test asks no more than that printing did not change during
        // the failure.
        if (c.printsHeld) {
            EXPECT_TRUE(f->canPrint());
        }
    }
}

TEST(ReportsScreen, TheProgramSectionsShowTheirFailureOnScreenInEveryLook) {
    ReportsScreenRig r;
    auto vm = r.screen();
    vm->setPreset(QStringLiteral("month"));
    ASSERT_TRUE(programsSettled(r, *vm));
    ReportsWindow w;
    ASSERT_TRUE(w.load(r, *vm));
    // Figures were shown; a refresh then fails for all four, which keep their place in the list.
    const struct {
        const char* id;
        const char* path;
        const char* header;
        const char* body;
        const char* file;
        ReportSectionFigures* figures;
    } sections[] = {
        {"discounts", kDiscounts, "discountHeader", "TOTAL DISCOUNTS", "DiscountSection", vm->discountSection()},
        {"loyalty", kLoyalty, "loyaltyHeader", "EARNED", "LoyaltySection", vm->loyaltySection()},
        {"giftCards", kGiftCards, "giftCardHeader", "Outstanding", "GiftCardSection", vm->giftCardSection()},
        {"packageLiability", kPackages, "packageHeader", "CUSTOMER", "PackageLiabilitySection", vm->packageSection()},
    };
    for (const auto& s : sections)
        r.front->failing.insert(s.path);
    vm->refresh();
    // Each of the four has to report its failure before the screen is looked at; the figures were
    // loaded before, so an earlier look could still find them.
    ASSERT_TRUE(test::waitUntil([&] {
        for (ReportSectionFigures* f : {vm->discountSection(), vm->loyaltySection(), vm->giftCardSection(), vm->packageSection()})
            if (f->state() != u"failed")
                return false;
        return true;
    }));
    r.rig.timers.advance(std::chrono::seconds(2));
    for (const auto& s : sections) {
        SCOPED_TRACE(s.id);
        vm->jumpToSection(QString::fromLatin1(s.id));
        r.rig.timers.advance(std::chrono::seconds(2));
        ASSERT_TRUE(w.waitVisible(s.header));
        ASSERT_TRUE(w.harness.waitForFrame());
        // All four sections show the same failure text, so the search is kept to the parent of
        // this section's header. A search of the whole screen would pass on the text of a
        // neighbour.
        QQuickItem* frame = w.visible(s.header)->parentItem();
        const QString text = test::visibleText(frame);
        EXPECT_TRUE(text.contains(QStringLiteral("Couldn't load"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Tap to retry")));
        EXPECT_FALSE(text.contains(QString::fromLatin1(s.body))) << "the figures held are not shown as if they were fresh";
        // The section alone, as it looks in every look.
        test::QmlHarness alone{QSize(1000, 260)};
        QVariantMap properties{{QStringLiteral("figures"), QVariant::fromValue(s.figures)}};
        // The package section takes the screen's view model as well as its figures; the other
        // three are loaded with the figures alone.
        if (s.figures == vm->packageSection())
            properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm.get()));
        ASSERT_TRUE(alone.load(QStringLiteral("features/reporting/presentation/") + QString::fromLatin1(s.file) + ".qml",
                               properties));
        EXPECT_TRUE(test::visibleText(alone.root()).contains(QStringLiteral("Couldn't load")));
        alone.shotEveryLook(QStringLiteral("reports_failed_") + QString::fromLatin1(s.id));
    }
    // The package liability's own retry (what its retry link calls) brings its figures back and
    // leaves the others failed.
    r.front->failing.erase(kPackages);
    QQuickItem* frame = w.visible("packageHeader")->parentItem();
    ASSERT_NE(test::findVisibleItem(frame, QStringLiteral("reportRetry")), nullptr);
    // The link is only checked for being there, and the retry is called directly. The three other
    // paths still fail, so the discount section must stay failed below.
    vm->packageSection()->retry();
    ASSERT_TRUE(test::waitUntil([&] { return vm->packageSection()->state() == u"ready"; }));
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(frame).contains(QStringLiteral("CUSTOMER")); }));
    EXPECT_EQ(vm->discountSection()->state(), QStringLiteral("failed"));
}

TEST(ReportsScreen, TheCloseOutHistoryListsThePrimarysSessionsAndOpensOneToRead) {
    ReportsScreenRig r;
    auto vm = r.screen();
    ASSERT_TRUE(programsSettled(r, *vm));
    session::SessionHistoryModel* history = historyOf(*vm);
    ASSERT_TRUE(history);
    ASSERT_EQ(history->state(), QStringLiteral("ready"));
    const json sessions = json::parse(test::waitFor(r.rig.client->get("/api/sessions?limit=60")).body);
    // At least two are needed: the first is the open session and the second is opened further
    // down.
    ASSERT_GT(sessions.size(), 1u) << "a closed session for every past day with sales and today's open one";
    const QVariantList rows = history->rows();
    ASSERT_EQ(rows.size(), qsizetype(sessions.size()));
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("sessionId")).toLongLong(), sessions[0]["id"].get<qint64>());
    EXPECT_TRUE(rows[0].toMap().value(QStringLiteral("open")).toBool()) << "today's session leads";
    // The session is still open, so the span ends at the dash with no closing time after it.
    EXPECT_TRUE(rows[0].toMap().value(QStringLiteral("span")).toString().endsWith(QStringLiteral(" –")));

    ReportsWindow w;
    ASSERT_TRUE(w.load(r, *vm));
    vm->jumpToSection(QStringLiteral("sessionHistory"));
    // Noted after the jump, to compare once a session has been opened on top.
    const int active = vm->active();
    w.harness.shotEveryLook(QStringLiteral("reports_session_history"));
    // Rows count from 0, so this is the second session, the most recent one after today's.
    ASSERT_TRUE(w.tap("sessionRow-1"));
    ASSERT_EQ(r.pushed.size(), 1u);
    EXPECT_EQ(r.pushed[0].first, QStringLiteral("/session"));
    const QVariantMap value = r.pushed[0].second.toMap();
    EXPECT_EQ(value.value(QStringLiteral("sessionId")).toLongLong(), sessions[1]["id"].get<qint64>());
    EXPECT_EQ(value.value(QStringLiteral("mode")).toString(), QStringLiteral("view"));
    EXPECT_EQ(vm->active(), active) << "the reports stay at the history underneath";

    // A range of its own: a new range reads no sessions again.
    const long before = r.front->sentTo("/api/sessions");
    vm->setPreset(QStringLiteral("week"));
    ASSERT_TRUE(r.ready(*vm));
    // The list of sessions does not depend on the range, so a change of preset costs no further
    // request. Had the count been taken as an absolute number, the test's own read above could
    // have been part of it.
    EXPECT_EQ(r.front->sentTo("/api/sessions"), before);
    // A failed read offers the retry, then the list.
    ReportsScreenRig failing;
    // The path stands without "?limit=60", since the front looks it up with the query cut off.
    failing.front->failing.insert("/api/sessions");
    auto broken = failing.screen();
    ASSERT_TRUE(programsSettled(failing, *broken));
    EXPECT_EQ(historyOf(*broken)->state(), QStringLiteral("failed"));
    failing.front->failing.clear();
    historyOf(*broken)->retry();
    EXPECT_TRUE(test::waitUntil([&] { return historyOf(*broken)->state() == u"ready"; }));
}

namespace {

// A dashboard whose gates are on: the first answer is the native reports; each background check
// answers `cloud` and is counted.
class OpenGates final : public CloudReportsPort {
public:
    bool webViewEnabled() const override { return true; }
    bool platformSupported() const override { return true; }
    QString dashboardOrigin() const override { return origin; }
    QCoro::Task<bool> mode() override { co_return false; }
    // The answer is whatever cloud holds at that moment, so a test can turn it on between two
    // checks and the next one reports it.
    QCoro::Task<bool> recheck() override {
        ++rechecks;
        co_return cloud;
    }
    QString origin = QStringLiteral("https://dashboard.test");
    bool cloud = false;
    int rechecks = 0;
};

// Builds the entry on top of a reports rig. The rig is the first member and so the last to go; the
// entry holds functions that point into it and has to be gone before it.
struct EntryRig {
    ReportsScreenRig r;
    // One entry for each native screen built, with the section it was asked to open at. It shows
    // both that a screen was built and how often.
    std::vector<QString> builtAt;
    bool covered = false;
    std::unique_ptr<ReportsEntryViewModel> entry(const QString& section, std::shared_ptr<CloudReportsPort> cloud = {}) {
        ReportsEntryPorts ports;
        ports.screen = r.rig.services();
        ports.cloud = std::move(cloud);
        // The screen is handed over as a plain pointer and belongs to the parent given, which
        // deletes it as a QObject child.
        ports.nativeScreen = [this](const QString& at, QObject* parent) -> ReportsScreenViewModel* {
            builtAt.push_back(at);
            return new ReportsScreenViewModel(r.ports(), parent);
        };
        ports.covered = [this] { return covered; };
        // Without a cloud port the entry gets a null pointer, which stands for closed gates.
        // Covered is asked through the function above, so a test can change it after the entry was
        // made.
        return std::make_unique<ReportsEntryViewModel>(std::move(ports), section);
    }
};

} // namespace

TEST(ReportsEntry, WithTheGatesOffTheNativeReportsComeAtOnceAtTheirSection) {
    EntryRig e;
    const long before = e.r.front->sent.size();
    auto entry = e.entry(QStringLiteral("sessionHistory"));
    EXPECT_EQ(entry->mode(), QStringLiteral("native")) << "decided without waiting";
    ASSERT_NE(entry->native(), nullptr);
    EXPECT_EQ(e.builtAt, std::vector<QString>{QStringLiteral("sessionHistory")});
    EXPECT_FALSE(entry->recheckPending());
    const auto& starts = e.r.rig.timers.starts();
    // The rig keeps the length of each timer started, so the absence of a 5000 ms start shows that
    // no check was even planned, without waiting for one.
    EXPECT_EQ(std::count(starts.begin(), starts.end(), std::chrono::milliseconds(5000)), 0) << "no background check";
    EXPECT_EQ(e.r.front->sentTo("/api/reports/cloud-mode"), 0);
    EXPECT_TRUE(e.r.rig.events.empty());

    // On screen, the reports open at the section given.
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/reporting/presentation/ReportsEntryScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(entry.get())}}));
    ReportsScreenViewModel* reports = entry->native();
    ASSERT_TRUE(e.r.ready(*reports));
    ASSERT_NE(test::findVisibleItem(harness.root(), QStringLiteral("reportsScreen")), nullptr);
    // The section can be reached only once the list is laid out and filled, so the label is waited
    // for and not read at once.
    EXPECT_TRUE(test::waitUntil([&] { return reports->stickyLabel() == u"Close-out history"; }));
    EXPECT_GT(e.r.front->sent.size(), std::size_t(before)) << "the reports read their figures";
    EXPECT_EQ(e.r.front->sentTo("/api/reports/cloud-mode"), 0);

    EXPECT_TRUE(e.entry(QStringLiteral("nowhere"))->initialSection().isEmpty()) << "an unknown name opens the top";
}

TEST(ReportsEntry, WithTheGatesOnItAsksAgainAndSwitchesOnlyWhenNothingCoversTheReports) {
    using namespace std::chrono_literals;
    EntryRig e;
    auto gates = std::make_shared<OpenGates>();
    auto entry = e.entry(QString(), gates);
    EXPECT_EQ(entry->mode(), QStringLiteral("native"));
    EXPECT_TRUE(entry->recheckPending());
    // One millisecond short of the 5 s and then the last one, which pins the first check to
    // exactly 5000 ms.
    e.r.rig.timers.advance(4999ms);
    EXPECT_EQ(gates->rechecks, 0);
    e.r.rig.timers.advance(1ms);
    EXPECT_EQ(gates->rechecks, 1) << "the first check after 5 s";
    e.r.rig.timers.advance(15s);
    EXPECT_EQ(gates->rechecks, 2) << "then every 15 s";

    gates->cloud = true;
    // The cloud now answers yes at 35 s, but something lies over the reports, so the switch is put
    // off and the checks go on. At 50 s the way is free and the entry switches.
    e.covered = true; // a dialog is open, or a route lies above the reports
    e.r.rig.timers.advance(15s);
    EXPECT_EQ(gates->rechecks, 3);
    EXPECT_EQ(entry->mode(), QStringLiteral("native"));
    EXPECT_TRUE(entry->recheckPending());
    e.covered = false;
    e.r.rig.timers.advance(15s);
    EXPECT_EQ(gates->rechecks, 4);
    EXPECT_EQ(entry->mode(), QStringLiteral("cloud"));
    EXPECT_FALSE(entry->recheckPending());
    // Four more intervals of 15 s would fit into this minute, so a chain that went on would show
    // in the count.
    e.r.rig.timers.advance(60s);
    EXPECT_EQ(gates->rechecks, 4) << "the chain ends with the switch";

    // An empty origin schedules nothing; leaving before the first check asks nothing.
    auto noOrigin = std::make_shared<OpenGates>();
    noOrigin->origin.clear();
    EXPECT_FALSE(e.entry(QString(), noOrigin)->recheckPending());
    auto leaving = std::make_shared<OpenGates>();
    // The entry is destroyed at once, before any time has passed. The minute that follows covers
    // both fakes and would show a timer left running.
    e.entry(QString(), leaving).reset();
    e.r.rig.timers.advance(60s);
    EXPECT_EQ(leaving->rechecks, 0);
    EXPECT_EQ(noOrigin->rechecks, 0);
}

// After an export staff read the file and its folder; after a failure, why, in each language.
TEST(ReportExportWords, NameTheFolderOnSuccessAndTheReasonOnFailure) {
    test::TempDir dir;
    const QString downloads = dir.file(QStringLiteral("home/Downloads"));
    // The path returned is the full one; the words for staff are made by splitting it into the
    // file name and its folder.
    const QString path = saveReportCsv(downloads, QStringLiteral("r.csv"), QStringLiteral("a\n"));
    EXPECT_EQ(reportSavedText(path), QStringLiteral("Saved r.csv in ") + QDir::toNativeSeparators(downloads));

    // A plain file stands where a folder would be needed, so making the folder below it fails on
    // any system and for any user.
    QFile blocker(dir.file(QStringLiteral("plain-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString underAFile = dir.file(QStringLiteral("plain-file/Downloads"));
    // The exception is kept and not just its text, because the same failure is put into words in
    // three languages below.
    std::exception_ptr notMade;
    try {
        saveReportCsv(underAFile, QStringLiteral("r.csv"), QStringLiteral("a\n"));
    } catch (...) {
        notMade = std::current_exception();
    }
    ASSERT_TRUE(notMade);
    std::exception_ptr full;
    // Stands in for a disk that takes no more: the folder can be made and the file opened, but the
    // write reports failure.
    const ReportFileWrite failing = [](QIODevice&, const QByteArray&) { return false; };
    try {
        saveReportCsv(downloads, QStringLiteral("s.csv"), QStringLiteral("a\n"), failing);
    } catch (...) {
        full = std::current_exception();
    }
    ASSERT_TRUE(full);
    const QString shown = QDir::toNativeSeparators(underAFile);
    struct Case {
        AppLanguage language;
        std::exception_ptr failure;
        QString name;
        QString text;
    };
    // The folder and the disk failure each give their own reason with the folder named. The last
    // row is an exception saveReportCsv did not raise; its text "other" does not reach staff, who
    // read only that the file could not be saved.
    const Case cases[] = {
        {AppLanguage::English, notMade, QStringLiteral("r.csv"),
         QStringLiteral("Couldn't save r.csv: the folder %1 can't be made").arg(shown)},
        {AppLanguage::TraditionalChinese, notMade, QStringLiteral("r.csv"),
         QStringLiteral("無法儲存 r.csv：無法建立資料夾 %1").arg(shown)},
        {AppLanguage::SimplifiedChinese, notMade, QStringLiteral("r.csv"),
         QStringLiteral("无法保存 r.csv：无法创建文件夹 %1").arg(shown)},
        {AppLanguage::English, full, QStringLiteral("s.csv"),
         QStringLiteral("Couldn't save s.csv: writing it to %1 failed (is the disk full?)")
             .arg(QDir::toNativeSeparators(downloads))},
        {AppLanguage::English, std::make_exception_ptr(std::runtime_error("other")), QStringLiteral("t.pdf"),
         QStringLiteral("Couldn't save t.pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        setActiveLanguage(c.language);
        EXPECT_EQ(reportSaveFailedText(c.name, c.failure), c.text);
    }
    // Back to English for the tests that follow, since the language is shared by the whole
    // process.
    setActiveLanguage(AppLanguage::English);
}
