// The staff, operations, customer and sales sections of the reports screen against a primary in
// process holding the demonstration store: the month's staff earnings with a member's detail sheet
// and its receipt, labour cost from the seeded hourly rates, the clock entries of a member, the
// staff-only view of a member who may read only their own reports, failures with their retries, and
// the sections in every look.

#include "app/theme/theme_controller.h"
#include "core/data/changed_domains_interceptor.h"
#include "core/database/tables/staff_table.h"
#include "core/models/report_json.h"
#include "core/network/client/api_client.h"
#include "core/printing/receipt_repository.h"
#include "core/printing/receipt_service.h"
#include "core/receipt/escpos_text_fixture.h"
#include "fakes/loopback_receipts.h"
#include "features/reporting/data/report_csv.h"
#include "features/reporting/data/report_repository.h"
#include "features/reporting/data/report_store.h"
#include "features/vouchers/data/voucher_repository.h"
#include "features/vouchers/presentation/voucher_list_table_model.h"
#include "features/reporting/presentation/report_figures.h"
#include "features/reporting/presentation/reports_screen_view_model.h"
#include "held_transport.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "temp_dir.h"
#include "wait.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QFile>
#include <QQuickItem>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <set>

using namespace glimmerpad;
using namespace glimmerpad::reporting;
using nlohmann::json;

namespace {

// Carries each request to the primary, failing the paths a test names.
class FailingFront : public network::HttpTransport {
public:
    explicit FailingFront(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    // Counts the request, then either answers it here or passes it on, and finally lets a test
    // rewrite a good reply. A path named in failing does not reach the primary, so the primary's
    // state stays untouched by a staged failure.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Held by the coroutine itself, so the transport lives on while the reply is awaited.
        const auto inner = inner_;
        // The query is cut off, so tests name a path without the dates of the range. A path with
        // an id after it is a different one: failing one member's detail leaves the list and the
        // other members alone.
        const std::string path = request.path.substr(0, request.path.find('?'));
        // Counted before the failure check, so a read that is made to fail still counts as sent.
        ++sent[path];
        if (path == "/api/reports/receipt")
            receipts.push_back(request.body.value_or(nlohmann::ordered_json()));
        network::ApiReply reply;
        if (failing.count(path)) {
            reply.status = 500;
            reply.body = R"({"error":"internal"})";
            co_return reply;
        }
        reply = co_await inner->send(request);
        if (path == "/api/reports/receipt")
            receiptStatuses.push_back(reply.status);
        // Error replies are passed on as they are, since their body need not have the shape a
        // rewrite expects.
        if (const auto it = rewrite.find(path); it != rewrite.end() && reply.status == 200) {
            json body = json::parse(reply.body);
            it->second(body);
            reply.body = body.dump();
        }
        co_return reply;
    }
    // Looked up on each request, so a test can start a failure or lift it in the middle, as the
    // retry tests do.
    std::set<std::string> failing;
    std::map<std::string, std::function<void(json&)>> rewrite;
    // Receipt requests are noted before they are passed on and their statuses once the reply is
    // back. A receipt request failed here would leave a body without a status.
    std::vector<nlohmann::ordered_json> receipts;
    std::vector<int> receiptStatuses;
    std::map<std::string, int> sent;

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

struct SectionsRig {
    // Declared before rig because the wrap function assigns these two pointers. Declared after it,
    // their own initialisation could wipe what wrap had already set.
    std::shared_ptr<FailingFront> front;
    std::shared_ptr<test::HeldTransport> held;
    // A request goes from the client through the failing front, then the holding transport, to the
    // primary in process. The front is outermost, so a staged failure comes back even while reads
    // of that path are held.
    test::ScreenRig rig{{.wrap = [this](std::shared_ptr<network::InProcessTransport> primary) {
                             held = std::make_shared<test::HeldTransport>(std::move(primary));
                             front = std::make_shared<FailingFront>(held);
                             return std::shared_ptr<network::HttpTransport>(front);
                         },
                         .clock = now()}};
    // The repository is made from rig.client when the store asks for one, and the store hears of
    // changes over the same bus the client's interceptor posts to.
    ReportStore store{[this] { return std::make_shared<ReportRepository>(rig.client); }, &rig.bus};
    AppToast toast{nullptr};
    test::TempDir exports;
    std::unique_ptr<test::LoopbackReceipts> printer;
    // Empty until a test gives it the root of its loaded view. As a QPointer it also turns null
    // when that item is destroyed, so the dialogs are not handed a dangling one.
    QPointer<QQuickItem> overlay;
    KitDialogs dialogs{[this] { return overlay.data(); }};
    // Decides what the screen believes the member may see, while signIn decides what the primary
    // allows. A test of a restricted member has to set both, or the two sides disagree.
    bool ownReportsOnly = false;

    SectionsRig() {
        toast.attachHost();
        signIn({Permission::accessReports}, 1);
    }
    // The next reads go as this member with these permissions.
    void signIn(PermissionSet permissions, long long staffId) {
        using namespace std::chrono_literals;
        // Fetched before the client is built: the tokens come from the demonstration store, and
        // front is handed to the client further down.
        test::StoreFixture& demo = rig.demo();
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + demo.lanToken);
        headers.set("X-Action-Token", demo.fx.tokens.mint(std::move(permissions), true, staffId, 43200s).token);
        // The whole client is replaced, not its headers changed. Whoever asks for rig.client
        // afterwards gets the new member, which is why the ports hand out functions and not the
        // client.
        rig.client = std::make_shared<network::ApiClient>(front, headers);
        // A new client comes without interceptors, so this one is added at each sign-in.
        rig.client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
    }
    // A fixed Wednesday, so the month's range runs from 1 March to this day whenever the test is
    // run. Static, because it is called while the rig's members are still being initialised.
    static QDateTime now() { return QDateTime(QDate(2025, 3, 12), QTime(14, 20), Qt::LocalTime); }
    // Returns 0 when the name is not in the demonstration store.
    std::int64_t staffId(const char* name) {
        const auto row = rig.demo().db->staff().selectOne(db::Where("name = ?", {std::string(name)}));
        return row ? row->id : 0;
    }

    // Places the certificate section led to. A push is noted with an invalid QVariant, since it
    // carries no extra value.
    std::vector<std::pair<QString, QVariant>> wentTo;
    bool managesGiftCards = true;

    // Builds the view model over the rig. Its ports capture the rig itself, so the rig must
    // outlive the screen: tests declare the rig first and the view model after it.
    std::unique_ptr<ReportsScreenViewModel> screen() {
        ReportsScreenPorts ports;
        ports.certificates.repository = std::make_shared<vouchers::VoucherRepository>([this] { return rig.client; });
        ports.certificates.go = [this](const QString& to, const QVariant& extra) { wentTo.emplace_back(to, extra); };
        ports.certificates.push = [this](const QString& to) { wentTo.emplace_back(to, QVariant()); };
        ports.certificates.opensRecords = [this] { return managesGiftCards; };
        ports.screen = rig.services();
        ports.screen.toast = &toast;
        ports.screen.dialogs = &dialogs;
        ports.store = &store;
        ports.holds = [this](Permission p) { return ownReportsOnly ? p == Permission::viewOwnReports : true; };
        // Section jumps and their pins run on this manual clock, so they end when a test advances
        // the timers and not as real time passes.
        ports.steadyClock = [this] { return rig.timers.now(); };
        ports.storeName = [] { return QStringLiteral("美髮沙龍"); };
        auto repository = std::make_shared<printing::ReceiptRepository>([this] { return rig.client; });
        ports.receiptRepository = repository;
        // The printer is looked up when a receipt service is asked for, so a test may set it up
        // after the rig is built. Without one the service has default settings and no device
        // behind it.
        ports.receipts = [this, repository]() -> std::shared_ptr<printing::ReceiptService> {
            if (printer)
                return printer->provider->service();
            return std::make_shared<printing::ReceiptService>(repository, printing::PrinterConfig{}, nullptr, nullptr);
        };
        ports.previewPdf = [](ReportPdfDocument) { return test::ready(); };
        auto vm = std::make_unique<ReportsScreenViewModel>(std::move(ports));
        // Exports go to a temporary folder of this rig and not to the user's own.
        vm->setExportFolder(exports.path());
        return vm;
    }
    // Reads the expected figures from the primary itself, for the same range as the screen. It
    // uses the rig's client, so the signed-in member's permissions apply, as do the failures,
    // rewrites and counts of the front.
    json primary(const std::string& path, const ReportRange& range) {
        const auto from = range.from.toString(Qt::ISODate).toStdString();
        const auto to = range.to.toString(Qt::ISODate).toStdString();
        const network::ApiReply reply = test::waitFor(rig.client->get(path + "?from=" + from + "&to=" + to));
        EXPECT_EQ(reply.status, 200) << path;
        return json::parse(reply.body);
    }
};

// Waits for the end of loading, whichever way it ended: a failed section is settled too. Callers
// that need figures check the state as well.
bool settled(ReportSectionModel* section) {
    return test::waitUntil([&] { return section->state() != u"loading"; });
}

// Gives the first row with that name. A missing row is an empty map, whose values read as empty
// strings, so a comparison with a real amount fails instead of crashing.
QVariantMap rowNamed(const QVariantList& rows, const QString& name) {
    for (const QVariant& r : rows)
        if (r.toMap().value(QStringLiteral("name")) == name)
            return r.toMap();
    return {};
}

QString primaryMoney(const json& dollars) { return formatReportMoney(dollars.get<double>()); }

// Holds the reads of a path until the test lets them go: the section shows its loading lines meanwhile.
void holdReads(SectionsRig& r, std::string path) {
    // Matches by the start of the path, so the query and longer paths under it are held as well.
    // The path is captured by value because the function stays in place after this call returns.
    r.held->hold = [path](const network::ApiRequest& request) { return request.path.rfind(path, 0) == 0; };
}
void letReadsGo(SectionsRig& r) {
    // The rule goes before the release, so reads made in answer to the released ones are not
    // caught in their turn.
    r.held->hold = nullptr;
    r.held->release();
}

// The primary answers the certificate list with this many sold in the period.
void answerCertificates(SectionsRig& r, int certificates) {
    r.front->rewrite["/api/vouchers"] = [certificates](json& body) {
        // The list may be the reply itself or stand under "vouchers". The reference lets the
        // replacement land in whichever form the primary used, and the demonstration store's own
        // certificates drop out.
        json& list = body.is_array() ? body : body["vouchers"];
        list = json::array();
        // Ids and codes count up from 9000, giving GC-9000, GC-9001 and so on. The export test
        // counts the shared start of these codes, and the sale date lies within the month the
        // tests choose.
        for (int i = 0; i < certificates; ++i)
            list.push_back({{"id", 9000 + i}, {"code", "GC-" + std::to_string(9000 + i)}, {"packageId", 1},
                            {"serviceId", 1}, {"name", "Blow-dry gift"}, {"redemptionBase", nullptr},
                            {"price", 50.0}, {"tax", 0.0}, {"taxExempt", false}, {"ticketId", 41},
                            {"sellerStaffId", nullptr}, {"sellerName", nullptr}, {"presentedBy", "Mia"},
                            {"recipientName", "Ann"}, {"recipientPhone", nullptr}, {"status", "unused"},
                            {"soldAt", "2025-03-10T10:00:00"}, {"saleTicketNumber", 12}, {"redeemedAt", nullptr},
                            {"redeemedTicketId", nullptr}, {"redeemedTicketNumber", nullptr},
                            {"redeemedCustomerName", nullptr}, {"stagedOnTicketNumber", nullptr},
                            {"refunded", false}});
    };
}

// Moves Qt's animations by hand: nothing moves until a step, and each step is the time given.
class ManualAnimationClock : public QAnimationDriver {
public:
    // Installed, the driver supplies the time to Qt's animations in this thread in place of the
    // real clock. The destructor takes it out again, so later tests are not left with frozen
    // animations.
    ManualAnimationClock() { install(); }
    ~ManualAnimationClock() override { uninstall(); }
    // The events posted so far (an animation starting), then the clock moved on in frames of 16 ms.
    void step(int ms) {
        for (int left = ms; left > 0; left -= 16) {
            // Runs before the time moves, so an animation whose start is still queued begins at
            // the frame's old time and does not lose its first frame.
            QCoreApplication::processEvents();
            // The last frame is cut to what is left, so the sum is exact: 110 ms are six frames of
            // 16 ms and one of 14 ms.
            elapsed_ += std::min(left, 16);
            advance();
        }
    }
    qint64 elapsed() const override { return elapsed_; }

protected:
    // Starting again counts from zero, so an animation does not inherit time from an earlier run.
    // The base call is needed for the driver to count as running.
    void start() override {
        elapsed_ = 0;
        QAnimationDriver::start();
    }

private:
    qint64 elapsed_ = 0;
};

} // namespace

// Expected amounts come from the primary's own replies and not from literals, so the test holds
// whatever the demonstration store sold. It checks that the screen passes them on unaltered and
// that a member's detail adds up to the list.
TEST(ReportSections, TheMonthsStaffFiguresShowAsThePrimaryComputesThem) {
    SectionsRig r;
    auto vm = r.screen();
    vm->setPreset(QStringLiteral("month"));
    StaffEarningsSectionModel* staff = vm->staffSection();
    ASSERT_TRUE(settled(staff));
    ASSERT_EQ(staff->state(), QStringLiteral("ready"));
    const json earnings = r.primary("/api/reports/staff-earnings", vm->range());
    ASSERT_FALSE(earnings.empty()) << "the demonstration month has sales";
    ASSERT_EQ(staff->rows().size(), qsizetype(earnings.size()));
    for (const json& e : earnings) {
        // Rows are matched by name because the section sorts them in its own order. The equal row
        // counts above rule out extra lines.
        const QVariantMap row = rowNamed(staff->rows(), QString::fromStdString(e["staffName"].get<std::string>()));
        EXPECT_EQ(row.value(QStringLiteral("total")).toString(), primaryMoney(e["total"]));
        EXPECT_EQ(row.value(QStringLiteral("commission")).toString(), primaryMoney(e["commission"]));
    }

    // A stylist's detail: the lines less what refunds took back make the row's commission.
    const std::int64_t leo = r.staffId("Leo Marchetti");
    // The sheet needs just the services and the store here. The remaining parts of the context
    // stay empty, as this test neither prints nor exports.
    auto sheet = std::make_unique<StaffDetailSheetModel>(ReportSectionContext{r.rig.services(), &r.store, {}, {}, {}, {}},
                                                         leo, QStringLiteral("Leo Marchetti"));
    sheet->setRange(vm->range());
    ASSERT_TRUE(settled(sheet.get()));
    // Taken from the store under the sheet's own key, since the sum below needs exact Money
    // amounts and not the formatted text the sheet shows.
    const auto detail = r.store.staffEarningsDetail().value(sheet->key());
    ASSERT_TRUE(detail && !detail->groups.empty());
    Money lines;
    for (const auto& g : detail->groups) {
        for (const auto& l : g.lines)
            lines += l.commission;
        // Refund lines carry the commission taken back as a positive amount, hence the
        // subtraction.
        for (const auto& l : g.refundLines)
            lines -= l.reversedCommission;
    }
    EXPECT_EQ(formatReportMoney(lines.dollars()),
              rowNamed(staff->rows(), QStringLiteral("Leo Marchetti")).value(QStringLiteral("commission")).toString());
    EXPECT_EQ(sheet->groups().size(), qsizetype(detail->groups.size()));

    // Labour cost: the time of the seeded rates.
    LaborCostSectionModel* labor = vm->laborCostSection();
    ASSERT_TRUE(settled(labor));
    const QVariantMap grace = rowNamed(labor->rows(), QStringLiteral("Grace Whitfield"));
    EXPECT_EQ(grace.value(QStringLiteral("rate")).toString(), QStringLiteral("$26.00"));
    EXPECT_NE(grace.value(QStringLiteral("timeCost")).toString(), QStringLiteral("$0.00")) << "she clocked in this month";
    // Ties the formatted cost to the primary's figure for the same member; the check above alone
    // would pass with another non-zero amount.
    const json cost = r.primary("/api/reports/labor-cost", vm->range());
    for (const json& c : cost) {
        if (c["staffName"] == "Grace Whitfield") {
            EXPECT_EQ(grace.value(QStringLiteral("timeCost")).toString(), primaryMoney(c["timeCost"]));
        }
    }

    // The clock entries of a member, once unfolded.
    AttendanceSectionModel* attendance = vm->attendanceSection();
    ASSERT_TRUE(settled(attendance));
    // Unfolding is what starts the read of the entries, so the pane has to be awaited separately
    // from its section.
    attendance->toggle(leo);
    // Fetches the rows anew on each call. They come as a copy, and a pane kept from before would
    // not show the change from loading to ready.
    const auto pane = [&] { return rowNamed(attendance->rows(), QStringLiteral("Leo Marchetti")).value(QStringLiteral("pane")).toMap(); };
    ASSERT_TRUE(test::waitUntil([&] { return pane().value(QStringLiteral("state")).toString() == u"ready"; }));
    const json entries = r.primary("/api/reports/attendance/" + std::to_string(leo), vm->range());
    ASSERT_FALSE(entries.empty()) << "the demonstration store has his clock entries";
    EXPECT_EQ(pane().value(QStringLiteral("entries")).toList().size(), qsizetype(entries.size()));
}

TEST(ReportSections, AFailedReadShowsTheRetryAndTheRetryShowsTheFigures) {
    struct Case {
        const char* path;
        std::function<ReportSectionModel*(ReportsScreenViewModel&)> section;
    };
    const Case cases[] = {
        {"/api/reports/staff-earnings", [](ReportsScreenViewModel& v) { return v.staffSection(); }},
        {"/api/reports/attendance", [](ReportsScreenViewModel& v) { return v.attendanceSection(); }},
        {"/api/reports/labor-cost", [](ReportsScreenViewModel& v) { return v.laborCostSection(); }},
        {"/api/reports/sales-detail", [](ReportsScreenViewModel& v) { return v.salesDetailSection(); }},
        {"/api/reports/appointment-stats", [](ReportsScreenViewModel& v) { return v.appointmentSection(); }},
        {"/api/reports/resource-utilization", [](ReportsScreenViewModel& v) { return v.resourceSection(); }},
        {"/api/reports/voided-tickets", [](ReportsScreenViewModel& v) { return v.voidsSection(); }},
        {"/api/reports/customer-analytics", [](ReportsScreenViewModel& v) { return v.customerSection(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SectionsRig r;
        // Set before the view model exists, so the section's very first read fails and there are
        // no earlier figures to fall back on. A later failure behaves differently: the customers
        // test shows that the figures stay.
        r.front->failing.insert(c.path);
        auto vm = r.screen();
        vm->setPreset(QStringLiteral("month"));
        ReportSectionModel* section = c.section(*vm);
        ASSERT_TRUE(settled(section));
        EXPECT_EQ(section->state(), QStringLiteral("failed")) << "not an empty period";
        // A failed read must leave a trace besides the message on screen.
        ASSERT_FALSE(r.rig.events.empty()) << "the failure is filed";
        r.front->failing.clear();
        section->retry();
        ASSERT_TRUE(test::waitUntil([&] { return section->state() == u"ready"; }));
        // The resource section may be ready and still have nothing to show, so a value is not
        // demanded of it.
        EXPECT_TRUE(section->hasValue() || c.path == std::string("/api/reports/resource-utilization"));
    }
}

// The sales detail counts what each tab lists, in the plural when it is not one.
TEST(ReportSections, TheSalesDetailNamesHowManyRowsEachTabShows) {
    SectionsRig r;
    auto vm = r.screen();
    vm->setPreset(QStringLiteral("month"));
    SalesDetailSectionModel* detail = vm->salesDetailSection();
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == u"ready"; }));
    const json body = r.primary("/api/reports/sales-detail", vm->range());
    struct Case {
        const char* tab;
        const char* key;
        const char* one;
        const char* many;
    };
    const Case cases[] = {
        {"services", "services", "service", "services"},
        {"products", "products", "product", "products"},
        {"categories", "categories", "category", "categories"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        detail->setTab(QString::fromLatin1(c.tab));
        // The count is taken from the primary's reply, so the case for exactly one row follows the
        // data. The tab changes neither the range nor the reply, and one read serves the three
        // cases.
        const std::size_t n = body.at(c.key).size();
        EXPECT_EQ(detail->subtitle(), QStringLiteral("showing %1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? c.one : c.many)));
    }
}

TEST(ReportSections, TheSheetAndThePaneRetryTheirOwnReadsOnly) {
    SectionsRig r;
    auto vm = r.screen();
    vm->setPreset(QStringLiteral("month"));
    const std::int64_t leo = r.staffId("Leo Marchetti");
    const std::int64_t hana = r.staffId("Hana Okafor");
    // Both failing paths end in one member's id. The lists behind them load normally, as does the
    // other member's pane.
    r.front->failing.insert("/api/reports/attendance/" + std::to_string(leo));
    r.front->failing.insert("/api/reports/staff-earnings/" + std::to_string(leo));
    AttendanceSectionModel* attendance = vm->attendanceSection();
    ASSERT_TRUE(settled(attendance));
    attendance->toggle(leo);
    attendance->toggle(hana);
    // An unknown row, or one without a pane, gives an empty text, which matches none of the states
    // waited for.
    const auto paneState = [&](const char* name) {
        return rowNamed(attendance->rows(), QString::fromLatin1(name)).value(QStringLiteral("pane")).toMap().value(QStringLiteral("state")).toString();
    };
    ASSERT_TRUE(test::waitUntil([&] { return paneState("Leo Marchetti") == u"failed" && paneState("Hana Okafor") == u"ready"; }))
        << "two panes at once, each with its own read";

    StaffDetailSheetModel sheet(ReportSectionContext{r.rig.services(), &r.store, {}, {}, {}, {}}, leo,
                                QStringLiteral("Leo Marchetti"));
    sheet.setRange(vm->range());
    ASSERT_TRUE(settled(&sheet));
    EXPECT_EQ(sheet.state(), QStringLiteral("failed"));
    EXPECT_FALSE(sheet.hasValue()) << "no print or export without the detail";

    r.front->failing.clear();
    // Pane and sheet are retried separately, as lifting the failure does not repeat either read.
    attendance->retryPane(leo);
    sheet.retry();
    EXPECT_TRUE(test::waitUntil([&] { return paneState("Leo Marchetti") == u"ready" && sheet.state() == u"ready"; }));
    EXPECT_TRUE(sheet.hasValue());
    // Folding one pane leaves the other.
    attendance->toggle(leo);
    EXPECT_FALSE(attendance->isExpanded(leo));
    EXPECT_TRUE(attendance->isExpanded(hana));
}

// Runs the restricted member's way through the real screen: one section, one row, the detail
// sheet, the print menu and the printer. It then aims the same print at another member to show
// that the refusal comes from the primary.
TEST(ReportSections, AMemberWhoSeesOnlyTheirOwnReportsPrintsOnlyTheirOwnDetail) {
    SectionsRig r;
    const std::int64_t leo = r.staffId("Leo Marchetti");
    const std::int64_t hana = r.staffId("Hana Okafor");
    // Permissions are set on both sides before the screen is built, so its sections and first
    // reads already follow them.
    r.signIn({Permission::viewOwnReports}, leo);
    r.ownReportsOnly = true;
    r.printer = std::make_unique<test::LoopbackReceipts>([&r] { return r.rig.client; });
    auto vm = r.screen();
    vm->setPreset(QStringLiteral("month"));
    const QVariantList sections = vm->sections();
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0].toMap().value(QStringLiteral("id")), QStringLiteral("staff"));
    const QVariantList rail = vm->railGroups();
    ASSERT_EQ(rail.size(), 1);
    EXPECT_EQ(rail[0].toMap().value(QStringLiteral("title")), QStringLiteral("STAFF"));
    EXPECT_EQ(rail[0].toMap().value(QStringLiteral("items")).toList().size(), 1);

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/reporting/presentation/ReportsScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(vm.get())}}));
    // Dialogs open over this item, so it must be set before the first click that opens one.
    r.overlay = harness.root();
    ASSERT_TRUE(settled(vm->staffSection()));
    ASSERT_EQ(vm->staffSection()->rows().size(), 1) << "their own line only";
    QQuickItem* content = harness.view().contentItem();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(content, QStringLiteral("staffRow-0")) != nullptr; }));
    harness.shotEveryScript(QStringLiteral("reports_staff_only"));
    harness.click(test::findVisibleItem(content, QStringLiteral("staffRow-0")));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(content, QStringLiteral("staffDetailGroup-0")) != nullptr; }));
    EXPECT_TRUE(test::visibleText(content).contains(QStringLiteral("Leo Marchetti · Earnings Detail")));
    harness.shotEveryScript(QStringLiteral("reports_staff_detail"));

    // The sheet's print and export pills stand alone, without the empty icon square of a section header.
    QQuickItem* pills = test::findVisibleItem(content, QStringLiteral("staffDetail-print"));
    ASSERT_NE(pills, nullptr);
    QQuickItem* square = nullptr;
    // Climbs at most six parents from the print pill and looks through the items below each one
    // until the header's icon square turns up.
    for (int up = 0; up < 6 && pills && !square; ++up) {
        pills = pills->parentItem();
        // findChild returns hidden items too, which is the point here: the square exists in the
        // header but must not show.
        square = pills ? pills->findChild<QQuickItem*>(QStringLiteral("reportSectionIcon")) : nullptr;
    }
    ASSERT_NE(square, nullptr);
    EXPECT_FALSE(square->isVisible());

    // Their own detail reaches the printer.
    ASSERT_NE(test::findVisibleItem(content, QStringLiteral("staffDetail-print")), nullptr);
    harness.click(test::findVisibleItem(content, QStringLiteral("staffDetail-print")));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(content, QStringLiteral("reportPrintReceipt")) != nullptr; }));
    harness.click(test::findVisibleItem(content, QStringLiteral("reportPrintReceipt")));
    ASSERT_TRUE(r.printer->printer.waitForBytes(100));
    EXPECT_TRUE(test::waitUntil([&] { return r.toast.message() == u"Sent to printer"; }));
    // One receipt request so far, accepted. The body noted for it names the section it prints.
    ASSERT_EQ(r.front->receiptStatuses, std::vector<int>{200});
    EXPECT_EQ(r.front->receipts[0]["section"], "staff-earnings-detail");

    // Another member's detail is refused by the primary, and the menu says so.
    ScreenServices services = r.rig.services();
    services.dialogs = &r.dialogs;
    services.toast = &r.toast;
    // The context borrows the screen's print service, so this sheet's request takes the same way
    // to the primary as the one above.
    StaffDetailSheetModel other(ReportSectionContext{services, &r.store, [&vm] { return vm->printService(); }, {},
                                                     [&r] { return r.exports.path(); }, {}},
                                hana, QStringLiteral("Hana Okafor"));
    // The other member's detail is loaded under full access, because a sheet without figures has
    // nothing to print. Going back to the restricted member before printing leaves the receipt
    // request as the one step that can be refused.
    r.signIn({Permission::accessReports}, 1);
    other.setRange(vm->range());
    ASSERT_TRUE(settled(&other));
    ASSERT_TRUE(other.hasValue());
    r.signIn({Permission::viewOwnReports}, leo);
    other.print();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(content, QStringLiteral("reportPrintReceipt")) != nullptr; }));
    harness.click(test::findVisibleItem(content, QStringLiteral("reportPrintReceipt")));
    EXPECT_TRUE(test::waitUntil([&] { return r.toast.message() == u"Print failed"; }));
    // The 403 shows that the request was sent and turned down by the primary, and not held back by
    // the screen.
    EXPECT_EQ(r.front->receiptStatuses, (std::vector<int>{200, 403}));
}

TEST(ReportSections, TheSectionsShowTheirFiguresInEveryLook) {
    SectionsRig r;
    auto vm = r.screen();
    vm->setPreset(QStringLiteral("month"));
    // The sections are loaded before the view is, so the pictures show figures and not loading
    // lines.
    for (ReportSectionModel* s : std::initializer_list<ReportSectionModel*>{
             vm->staffSection(), vm->attendanceSection(), vm->laborCostSection(), vm->salesDetailSection(),
             vm->appointmentSection(), vm->voidsSection(), vm->customerSection()})
        ASSERT_TRUE(settled(s));
    // Two panes are unfolded so the pictures of the attendance section include clock entries.
    vm->attendanceSection()->toggle(r.staffId("Leo Marchetti"));
    vm->attendanceSection()->toggle(r.staffId("Owen Lindqvist"));
    test::QmlHarness harness{QSize(1280, 800)};
    ASSERT_TRUE(harness.load(QStringLiteral("features/reporting/presentation/ReportsScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(vm.get())}}));
    QQuickItem* root = harness.root();
    const QStringList sections{"staff", "attendance", "laborCost", "salesDetail", "appointments", "voids", "customers"};
    for (const QString& id : sections) {
        SCOPED_TRACE(id.toStdString());
        vm->jumpToSection(id);
        // The manual clock stands still by itself. Two seconds take it past the jump's scroll and
        // pin, so the next jump starts from rest.
        r.rig.timers.advance(std::chrono::seconds(2));
        ASSERT_TRUE(harness.waitForFrame());
        EXPECT_NE(test::findVisibleItem(root, QStringLiteral("reportSection-") + id), nullptr);
        harness.shotEveryScript(QStringLiteral("reports_section_") + id);
    }
    EXPECT_TRUE(test::visibleText(root).contains(
        vm->customerSection()->tiles().value(0).toMap().value(QStringLiteral("label")).toString().toUpper()));
}

// The first part checks the limit of five and its wording, with a fresh rig per count. With six
// certificates five show and one is announced as more; with five there is nothing to unfold and
// the text is empty.
TEST(ReportSections, TheCertificateListShowsFiveAtATimeAndKeepsItsFilters) {
    struct Case {
        int certificates;
        int shown;
        const char* count;
        const char* more;
    };
    const Case cases[] = {{5, 5, "5 Gift Certificates", ""}, {6, 5, "6 Gift Certificates", "Show 1 more"},
                          {1, 1, "1 Gift Certificate", ""}, {0, 0, "0 Gift Certificates", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.certificates);
        SectionsRig r;
        answerCertificates(r, c.certificates);
        auto vm = r.screen();
        vm->setPreset(QStringLiteral("month"));
        VoucherReportSectionModel* section = vm->voucherSection();
        ASSERT_TRUE(test::waitUntil([&] { return section->state() == u"ready"; }));
        EXPECT_EQ(section->table()->rows().size(), c.shown);
        EXPECT_EQ(section->countText(), QString::fromLatin1(c.count));
        EXPECT_EQ(section->moreText(), QString::fromLatin1(c.more));
        EXPECT_EQ(section->hasValue(), c.certificates > 0) << "the export only with certificates";
        if (c.certificates == 6) {
            // Unfolding changes what the table shows without another read, and the same control
            // then offers the way back.
            section->toggleExpanded();
            EXPECT_EQ(section->table()->rows().size(), 6);
            EXPECT_EQ(section->moreText(), QStringLiteral("Show less"));
        }
    }

    // The filters stay while the screen does, whatever the sections shown meanwhile.
    SectionsRig r;
    auto vm = r.screen();
    VoucherReportSectionModel* section = vm->voucherSection();
    section->toggleStatus(QStringLiteral("void"));
    // The spaces are deliberate: the filter takes the trimmed text, while the field keeps what was
    // typed, as the check on the loaded view shows.
    section->setSearchText(QStringLiteral("  GC-1 "));
    EXPECT_EQ(section->filters().q, QString()) << "typing does not search";
    section->submitSearch();
    EXPECT_EQ(section->filters().q, QStringLiteral("GC-1"));
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/reporting/presentation/ReportsScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(vm.get())}}));
    vm->jumpToSection(QStringLiteral("vouchers"));
    r.rig.timers.advance(std::chrono::seconds(2));
    ASSERT_TRUE(test::waitUntil([&] { return section->state() != u"loading"; }));
    ASSERT_TRUE(harness.waitForFrame());
    QQuickItem* root = harness.root();
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("voucherSearch"))->property("text").toString(), QStringLiteral("  GC-1 "));
    EXPECT_TRUE(test::findVisibleItem(root, QStringLiteral("voucherStatus_void"))->property("selected").toBool());
    harness.shotEveryScript(QStringLiteral("reports_section_vouchers"));
    // Emptying is the one edit that acts without a submit. The status filter stays as it was.
    section->setSearchText(QString());
    EXPECT_EQ(section->filters().q, QString()) << "emptying the field drops the search at once";
    EXPECT_EQ(section->filters().statuses, std::vector<QString>{QStringLiteral("void")});

    // A ticket link always leads on; a record only for staff who manage gift cards.
    section->openTicket(41);
    section->openRecord(7);
    r.managesGiftCards = false;
    section->openRecord(8);
    ASSERT_EQ(r.wentTo.size(), 2u);
    EXPECT_EQ(r.wentTo[0].first, QStringLiteral("/tickets"));
    EXPECT_EQ(r.wentTo[0].second.toLongLong(), 41);
    EXPECT_EQ(r.wentTo[1].first, QStringLiteral("/settings/certificate-records/7"));
}

TEST(ReportSections, TheCertificateExportTakesTheWholeListAndSaysWhenItCouldNotWrite) {
    struct Case {
        AppLanguage language;
        bool folderThere;
        const char* toast;
    };
    const Case cases[] = {
        {AppLanguage::English, true, "Saved "},
        {AppLanguage::English, false, "Couldn't export the CSV file."},
        {AppLanguage::TraditionalChinese, false, "無法匯出 CSV 檔案。"},
        {AppLanguage::SimplifiedChinese, false, "无法导出 CSV 文件。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast);
        SectionsRig r;
        // Six is one more than the table shows folded, so an export of just the visible rows would
        // be noticed.
        answerCertificates(r, 6);
        auto vm = r.screen();
        vm->setPreset(QStringLiteral("month"));
        VoucherReportSectionModel* section = vm->voucherSection();
        ASSERT_TRUE(test::waitUntil([&] { return section->state() == u"ready"; }));
        if (!c.folderThere) {   // a folder that cannot be made: a plain file stands where it would go
            // Opening the file for writing creates it. A folder cannot be made below a plain file,
            // so the export fails on whatever system runs the test.
            QFile blocker(r.exports.path() + QStringLiteral("/taken"));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            vm->setExportFolder(r.exports.path() + QStringLiteral("/taken/gone"));
        }
        // The message is written in the language active when the export runs. The setting is
        // shared by the whole process, so it goes back to English straight away, before a check
        // can leave the test.
        setActiveLanguage(c.language);
        section->exportCsv();
        setActiveLanguage(AppLanguage::English);
        const QString name = reportFilename(QStringLiteral("gift_certificates"), vm->range().dateRange());
        // The success message ends with the file's name and folder, the failure message stands
        // alone.
        EXPECT_EQ(r.toast.message(),
                  QString::fromUtf8(c.toast) +
                      (c.folderThere ? name + " in " + QDir::toNativeSeparators(r.exports.path()) : QString()));
        QFile file(r.exports.path() + u'/' + name);
        ASSERT_EQ(file.exists(), c.folderThere);
        if (c.folderThere) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            // The codes GC-9000 to GC-9005 each hold this text once, so the count is the number of
            // certificates written.
            EXPECT_EQ(text.count(QStringLiteral("GC-90")), 6) << "all six, not the five shown";
        }
    }
}

// The sort belongs to the table on screen. As long as figures stay visible it is kept, through a
// refresh, a failed refresh or the same range chosen again; once loading lines or the retry
// replace the table, it returns to spend from high to low.
TEST(ReportSections, TheCustomersTableKeepsItsSortWhileItStaysOnScreen) {
    const std::string path = "/api/reports/customer-analytics";
    struct Case {
        const char* name;
        std::function<void(SectionsRig&, ReportsScreenViewModel&)> then;
        bool reads;
        const char* column;
        bool ascending;
    };
    const Case cases[] = {
        {"the screen's refresh", [](SectionsRig&, ReportsScreenViewModel& v) { v.refresh(); }, true, "lastVisit", true},
        {"a refresh that fails keeps the figures",
         [path](SectionsRig& r, ReportsScreenViewModel& v) {
             r.front->failing.insert(path);
             v.refresh();
         },
         true, "lastVisit", true},
        {"the same range chosen again", [](SectionsRig&, ReportsScreenViewModel& v) { v.setPreset(QStringLiteral("month")); },
         false, "lastVisit", true},
        {"another range loads first",
         [path](SectionsRig& r, ReportsScreenViewModel& v) {
             // Held, so that loading is certain to be seen. An answer that came at once could hide
             // the moment in which the table is gone.
             holdReads(r, path);
             v.step(-1);
             EXPECT_EQ(v.customerSection()->state(), QStringLiteral("loading"));
             letReadsGo(r);
         },
         true, "spend", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SectionsRig r;
        auto vm = r.screen();
        vm->setPreset(QStringLiteral("month"));
        CustomerSectionModel* customers = vm->customerSection();
        ASSERT_TRUE(settled(customers));
        // The first toggle sorts by last visit from high to low, the second turns it upward. Both
        // differ from the starting sort, so a reset is visible in the column and in the direction.
        customers->toggleSort(QStringLiteral("lastVisit"));
        customers->toggleSort(QStringLiteral("lastVisit"));
        customers->setTab(QStringLiteral("ltv"));
        ASSERT_EQ(customers->sortColumn(), QStringLiteral("lastVisit")) << "a tab change keeps the sort";
        ASSERT_TRUE(customers->ascending());
        // Taken before the action, so the wait below can tell a new read from the first one.
        const int before = r.front->sent[path];
        c.then(r, *vm);
        // Waiting for the end of loading alone could succeed before the new read had begun. For
        // cases that read, the count must therefore have risen first; for the range chosen again
        // there is no read to wait for.
        ASSERT_TRUE(test::waitUntil([&] {
            return (!c.reads || r.front->sent[path] > before) && !r.store.customerAnalytics().loading(customers->range().key());
        }));
        // Holds after the failed refresh too: with figures already there, the section does not
        // turn to the failed state.
        EXPECT_EQ(customers->state(), QStringLiteral("ready"));
        EXPECT_EQ(customers->sortColumn(), QString::fromLatin1(c.column));
        EXPECT_EQ(customers->ascending(), c.ascending);
    }

    // A first read that failed shows the retry in the table's place; the table then starts afresh.
    SectionsRig r;
    r.front->failing.insert(path);
    auto vm = r.screen();
    vm->setPreset(QStringLiteral("month"));
    CustomerSectionModel* customers = vm->customerSection();
    ASSERT_TRUE(settled(customers));
    // Chosen while the retry stands in place of the table, so this sort must not carry over to the
    // figures that follow.
    customers->toggleSort(QStringLiteral("lastVisit"));
    r.front->failing.clear();
    customers->retry();
    ASSERT_TRUE(test::waitUntil([&] { return customers->state() == u"ready"; }));
    EXPECT_EQ(customers->sortColumn(), QStringLiteral("spend"));
    EXPECT_FALSE(customers->ascending());
}

TEST(ReportSections, AChangeOfTabSlidesTheNewContentInAndAReloadShowsAtOnce) {
    struct Case {
        const char* qml;
        std::function<ReportSectionModel*(ReportsScreenViewModel&)> section;
        const char* area;
        const char* tab;
        const char* path;
    };
    const Case cases[] = {
        {"SalesDetailSection.qml", [](ReportsScreenViewModel& v) { return v.salesDetailSection(); }, "salesDetailTabContent",
         "products", "/api/reports/sales-detail"},
        {"CustomerAnalyticsSection.qml", [](ReportsScreenViewModel& v) { return v.customerSection(); }, "customerTabContent",
         "ltv", "/api/reports/customer-analytics"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qml);
        SectionsRig r;
        auto vm = r.screen();
        vm->setPreset(QStringLiteral("month"));
        ReportSectionModel* section = c.section(*vm);
        ASSERT_TRUE(settled(section));
        // Set up before the view is loaded, so the view's animations run on it from the start, and
        // destroyed after the harness, which is declared later.
        ManualAnimationClock clock;
        test::QmlHarness harness{QSize(1000, 800)};
        // The movement under test depends on this theme setting, so it is switched on for the
        // loaded view.
        harness.theme().setAnimateChanges(true);
        ASSERT_TRUE(harness.load(QStringLiteral("features/reporting/presentation/") + QString::fromLatin1(c.qml),
                                 {{QStringLiteral("vm"), QVariant::fromValue(section)}}));
        ASSERT_TRUE(harness.waitForFrame());
        QQuickItem* area = harness.findItem(QString::fromLatin1(c.area));
        ASSERT_NE(area, nullptr);
        QQuickItem* content = area->findChild<QQuickItem*>(QStringLiteral("reportTabContent"));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->opacity(), 1.0);
        EXPECT_EQ(content->x(), 0.0);
        // The new content starts 6% of the area's width to the side. The check that follows rules
        // out an area without width, where the later position checks would mean nothing.
        const double slide = area->width() * 0.06;
        ASSERT_GT(slide, 0.0);

        // Called by name through Qt's meta-object system, because the table holds the sections by
        // their common base type. The new state is checked right after, before a frame has run:
        // transparent and fully to the side.
        QMetaObject::invokeMethod(section, "setTab", Q_ARG(QString, QString::fromLatin1(c.tab)));
        EXPECT_EQ(content->opacity(), 0.0) << "the list before is not kept on screen";
        EXPECT_DOUBLE_EQ(content->x(), slide);
        EXPECT_TRUE(area->clip()) << "the slide stays in its box";
        // Half way through the 220 ms, an ease-out curve has done most of its way (0.875 of it).
        clock.step(110);
        // 1 - 0.5³ = 0.875 for the opacity, so about an eighth of the slide is left. The bounds
        // leave room for small differences in timing but would reject a linear curve, which stands
        // at 0.5 here.
        EXPECT_GT(content->opacity(), 0.8);
        EXPECT_LT(content->opacity(), 0.95);
        EXPECT_GT(content->x(), 0.0);
        EXPECT_LT(content->x(), slide * 0.2);
        harness.shot(QStringLiteral("reports_tab_change_") + QString::fromLatin1(c.tab));
        // Together 270 ms, past the end of the 220 ms.
        clock.step(160);
        EXPECT_EQ(content->opacity(), 1.0);
        EXPECT_EQ(content->x(), 0.0);
        EXPECT_FALSE(area->clip()) << "at rest the card's shadow is not cut";

        // Another range within the same tab: its loading lines and then its figures show at once.
        holdReads(r, c.path);
        vm->step(-1);
        EXPECT_EQ(section->state(), QStringLiteral("loading"));
        // One frame is enough to show a movement that had started by mistake: the opacity would
        // have dropped.
        clock.step(16);
        EXPECT_EQ(content->opacity(), 1.0);
        letReadsGo(r);
        ASSERT_TRUE(test::waitUntil([&] { return section->state() == u"ready"; }));
        clock.step(16);
        EXPECT_EQ(content->opacity(), 1.0);
        EXPECT_EQ(content->x(), 0.0);
    }
}

// Measures the laid-out header texts instead of comparing pictures, so a label that outgrows its
// column is named in the failure.
TEST(ReportSections, TheStaffTableHeadersStayInTheirColumns) {
    {
        const int width = 1280;
        SectionsRig r;
        auto vm = r.screen();
        vm->setPreset(QStringLiteral("month"));
        ASSERT_TRUE(settled(vm->staffSection()));
        test::QmlHarness harness{QSize(width, 800)};
        ASSERT_TRUE(harness.load(QStringLiteral("features/reporting/presentation/ReportsScreen.qml"),
                                 {{QStringLiteral("vm"), QVariant::fromValue(vm.get())}}));
        vm->jumpToSection(QStringLiteral("staff"));
        r.rig.timers.advance(std::chrono::seconds(2));
        ASSERT_TRUE(harness.waitForFrame());
        QQuickItem* header = test::findVisibleItem(harness.root(), QStringLiteral("staffTableHeader"));
        ASSERT_NE(header, nullptr);
        std::vector<QQuickItem*> cells;
        // Collects the text items at every depth below the header. It is a std::function because
        // the lambda has to call itself.
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            // Compared by class name, since Qt's text item has no public C++ class to cast to.
            if (item->inherits("QQuickText"))
                cells.push_back(item);
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(header);
        const int labels = int(cells.size());
        for (QQuickItem* cell : cells) {
            const QString text = cell->property("text").toString();
            // The paddings belong to the cell's width but not to the space for its text. The half
            // pixel allowed below absorbs rounding in the layout.
            const double room = cell->width() - cell->property("leftPadding").toDouble() - cell->property("rightPadding").toDouble();
            EXPECT_LE(cell->property("contentWidth").toDouble(), room + 0.5) << text.toStdString() << " runs into the next column";
            EXPECT_LE(cell->property("lineCount").toInt(), 2) << text.toStdString();
        }
        // Guards the loop above, which would pass without a single check if the search found no
        // texts.
        EXPECT_EQ(labels, 12);
        harness.shot(QStringLiteral("reports_staff_headers_") + QString::number(width));
    }
}
