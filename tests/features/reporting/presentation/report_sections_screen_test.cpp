// The staff, operations, customer and sales sections of the reports screen against a primary in
// process holding the demonstration store: the month's staff earnings with a member's detail sheet
// and its receipt, labour cost from the seeded hourly rates, the clock entries of a member, the
// staff-only view of a member who may read only their own reports, failures with their retries, and
// the sections in every look.

#include "core/data/changed_domains_interceptor.h"
#include "core/database/tables/staff_table.h"
#include "core/models/report_json.h"
#include "core/network/client/api_client.h"
#include "core/printing/receipt_repository.h"
#include "core/printing/receipt_service.h"
#include "core/receipt/escpos_text_fixture.h"
#include "fakes/loopback_receipts.h"
#include "features/reporting/data/report_repository.h"
#include "features/reporting/data/report_store.h"
#include "features/vouchers/data/voucher_repository.h"
#include "features/vouchers/presentation/voucher_list_table_model.h"
#include "features/reporting/presentation/report_figures.h"
#include "features/reporting/presentation/reports_screen_view_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "temp_dir.h"
#include "wait.h"

#include <QQuickItem>

#include <nlohmann/json.hpp>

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
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        const auto inner = inner_;
        const std::string path = request.path.substr(0, request.path.find('?'));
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
        if (const auto it = rewrite.find(path); it != rewrite.end() && reply.status == 200) {
            json body = json::parse(reply.body);
            it->second(body);
            reply.body = body.dump();
        }
        co_return reply;
    }
    std::set<std::string> failing;
    std::map<std::string, std::function<void(json&)>> rewrite;
    std::vector<nlohmann::ordered_json> receipts;
    std::vector<int> receiptStatuses;

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

struct SectionsRig {
    std::shared_ptr<FailingFront> front;
    test::ScreenRig rig{{.wrap = [this](std::shared_ptr<network::InProcessTransport> primary) {
                             front = std::make_shared<FailingFront>(std::move(primary));
                             return std::shared_ptr<network::HttpTransport>(front);
                         },
                         .clock = now()}};
    ReportStore store{[this] { return std::make_shared<ReportRepository>(rig.client); }, &rig.bus};
    AppToast toast{nullptr};
    test::TempDir exports;
    std::unique_ptr<test::LoopbackReceipts> printer;
    QPointer<QQuickItem> overlay;
    KitDialogs dialogs{[this] { return overlay.data(); }};
    bool ownReportsOnly = false;

    SectionsRig() {
        toast.attachHost();
        signIn({Permission::accessReports}, 1);
    }
    // The next reads go as this member with these permissions.
    void signIn(PermissionSet permissions, long long staffId) {
        using namespace std::chrono_literals;
        test::StoreFixture& demo = rig.demo();
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + demo.lanToken);
        headers.set("X-Action-Token", demo.fx.tokens.mint(std::move(permissions), true, staffId, 43200s).token);
        rig.client = std::make_shared<network::ApiClient>(front, headers);
        rig.client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
    }
    static QDateTime now() { return QDateTime(QDate(2025, 3, 12), QTime(14, 20), Qt::LocalTime); }
    std::int64_t staffId(const char* name) {
        const auto row = rig.demo().db->staff().selectOne(db::Where("name = ?", {std::string(name)}));
        return row ? row->id : 0;
    }

    std::vector<std::pair<QString, QVariant>> wentTo;
    bool managesGiftCards = true;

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
        ports.steadyClock = [this] { return rig.timers.now(); };
        ports.storeName = [] { return QStringLiteral("美髮沙龍"); };
        auto repository = std::make_shared<printing::ReceiptRepository>([this] { return rig.client; });
        ports.receiptRepository = repository;
        ports.receipts = [this, repository]() -> std::shared_ptr<printing::ReceiptService> {
            if (printer)
                return printer->provider->service();
            return std::make_shared<printing::ReceiptService>(repository, printing::PrinterConfig{}, nullptr, nullptr);
        };
        ports.previewPdf = [](ReportPdfDocument) { return test::ready(); };
        auto vm = std::make_unique<ReportsScreenViewModel>(std::move(ports));
        vm->setExportFolder(exports.path());
        return vm;
    }
    json primary(const std::string& path, const ReportRange& range) {
        const auto from = range.from.toString(Qt::ISODate).toStdString();
        const auto to = range.to.toString(Qt::ISODate).toStdString();
        const network::ApiReply reply = test::waitFor(rig.client->get(path + "?from=" + from + "&to=" + to));
        EXPECT_EQ(reply.status, 200) << path;
        return json::parse(reply.body);
    }
};

bool settled(ReportSectionModel* section) {
    return test::waitUntil([&] { return section->state() != u"loading"; });
}

QVariantMap rowNamed(const QVariantList& rows, const QString& name) {
    for (const QVariant& r : rows)
        if (r.toMap().value(QStringLiteral("name")) == name)
            return r.toMap();
    return {};
}

QString primaryMoney(const json& dollars) { return formatReportMoney(dollars.get<double>()); }

} // namespace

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
        const QVariantMap row = rowNamed(staff->rows(), QString::fromStdString(e["staffName"].get<std::string>()));
        EXPECT_EQ(row.value(QStringLiteral("total")).toString(), primaryMoney(e["total"]));
        EXPECT_EQ(row.value(QStringLiteral("commission")).toString(), primaryMoney(e["commission"]));
    }

    // A stylist's detail: the lines less what refunds took back make the row's commission.
    const std::int64_t leo = r.staffId("Leo Marchetti");
    auto sheet = std::make_unique<StaffDetailSheetModel>(ReportSectionContext{r.rig.services(), &r.store, {}, {}, {}, {}},
                                                         leo, QStringLiteral("Leo Marchetti"));
    sheet->setRange(vm->range());
    ASSERT_TRUE(settled(sheet.get()));
    const auto detail = r.store.staffEarningsDetail().value(sheet->key());
    ASSERT_TRUE(detail && !detail->groups.empty());
    Money lines;
    for (const auto& g : detail->groups) {
        for (const auto& l : g.lines)
            lines += l.commission;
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
    const json cost = r.primary("/api/reports/labor-cost", vm->range());
    for (const json& c : cost) {
        if (c["staffName"] == "Grace Whitfield") {
            EXPECT_EQ(grace.value(QStringLiteral("timeCost")).toString(), primaryMoney(c["timeCost"]));
        }
    }

    // The clock entries of a member, once unfolded.
    AttendanceSectionModel* attendance = vm->attendanceSection();
    ASSERT_TRUE(settled(attendance));
    attendance->toggle(leo);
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
        r.front->failing.insert(c.path);
        auto vm = r.screen();
        vm->setPreset(QStringLiteral("month"));
        ReportSectionModel* section = c.section(*vm);
        ASSERT_TRUE(settled(section));
        EXPECT_EQ(section->state(), QStringLiteral("failed")) << "not an empty period";
        ASSERT_FALSE(r.rig.events.empty()) << "the failure is filed";
        r.front->failing.clear();
        section->retry();
        ASSERT_TRUE(test::waitUntil([&] { return section->state() == u"ready"; }));
        EXPECT_TRUE(section->hasValue() || c.path == std::string("/api/reports/resource-utilization"));
    }
}

TEST(ReportSections, TheSheetAndThePaneRetryTheirOwnReadsOnly) {
    SectionsRig r;
    auto vm = r.screen();
    vm->setPreset(QStringLiteral("month"));
    const std::int64_t leo = r.staffId("Leo Marchetti");
    const std::int64_t hana = r.staffId("Hana Okafor");
    r.front->failing.insert("/api/reports/attendance/" + std::to_string(leo));
    r.front->failing.insert("/api/reports/staff-earnings/" + std::to_string(leo));
    AttendanceSectionModel* attendance = vm->attendanceSection();
    ASSERT_TRUE(settled(attendance));
    attendance->toggle(leo);
    attendance->toggle(hana);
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
    attendance->retryPane(leo);
    sheet.retry();
    EXPECT_TRUE(test::waitUntil([&] { return paneState("Leo Marchetti") == u"ready" && sheet.state() == u"ready"; }));
    EXPECT_TRUE(sheet.hasValue());
    // Folding one pane leaves the other.
    attendance->toggle(leo);
    EXPECT_FALSE(attendance->isExpanded(leo));
    EXPECT_TRUE(attendance->isExpanded(hana));
}

TEST(ReportSections, AMemberWhoSeesOnlyTheirOwnReportsPrintsOnlyTheirOwnDetail) {
    SectionsRig r;
    const std::int64_t leo = r.staffId("Leo Marchetti");
    const std::int64_t hana = r.staffId("Hana Okafor");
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
    for (int up = 0; up < 6 && pills && !square; ++up) {
        pills = pills->parentItem();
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
    ASSERT_EQ(r.front->receiptStatuses, std::vector<int>{200});
    EXPECT_EQ(r.front->receipts[0]["section"], "staff-earnings-detail");

    // Another member's detail is refused by the primary, and the menu says so.
    ScreenServices services = r.rig.services();
    services.dialogs = &r.dialogs;
    services.toast = &r.toast;
    StaffDetailSheetModel other(ReportSectionContext{services, &r.store, [&vm] { return vm->printService(); }, {},
                                                     [&r] { return r.exports.path(); }, {}},
                                hana, QStringLiteral("Hana Okafor"));
    r.signIn({Permission::accessReports}, 1);
    other.setRange(vm->range());
    ASSERT_TRUE(settled(&other));
    ASSERT_TRUE(other.hasValue());
    r.signIn({Permission::viewOwnReports}, leo);
    other.print();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(content, QStringLiteral("reportPrintReceipt")) != nullptr; }));
    harness.click(test::findVisibleItem(content, QStringLiteral("reportPrintReceipt")));
    EXPECT_TRUE(test::waitUntil([&] { return r.toast.message() == u"Print failed"; }));
    EXPECT_EQ(r.front->receiptStatuses, (std::vector<int>{200, 403}));
}

TEST(ReportSections, TheSectionsShowTheirFiguresInEveryLook) {
    SectionsRig r;
    auto vm = r.screen();
    vm->setPreset(QStringLiteral("month"));
    for (ReportSectionModel* s : std::initializer_list<ReportSectionModel*>{
             vm->staffSection(), vm->attendanceSection(), vm->laborCostSection(), vm->salesDetailSection(),
             vm->appointmentSection(), vm->voidsSection(), vm->customerSection()})
        ASSERT_TRUE(settled(s));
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
        r.rig.timers.advance(std::chrono::seconds(2));
        ASSERT_TRUE(harness.waitForFrame());
        EXPECT_NE(test::findVisibleItem(root, QStringLiteral("reportSection-") + id), nullptr);
        harness.shotEveryScript(QStringLiteral("reports_section_") + id);
    }
    EXPECT_TRUE(test::visibleText(root).contains(
        vm->customerSection()->tiles().value(0).toMap().value(QStringLiteral("label")).toString().toUpper()));
}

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
        r.front->rewrite["/api/vouchers"] = [&c](json& body) {
            json& list = body.is_array() ? body : body["vouchers"];
            list = json::array();
            for (int i = 0; i < c.certificates; ++i)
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
        auto vm = r.screen();
        vm->setPreset(QStringLiteral("month"));
        VoucherReportSectionModel* section = vm->voucherSection();
        ASSERT_TRUE(test::waitUntil([&] { return section->state() == u"ready"; }));
        EXPECT_EQ(section->table()->rows().size(), c.shown);
        EXPECT_EQ(section->countText(), QString::fromLatin1(c.count));
        EXPECT_EQ(section->moreText(), QString::fromLatin1(c.more));
        EXPECT_EQ(section->hasValue(), c.certificates > 0) << "the export only with certificates";
        if (c.certificates == 6) {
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
