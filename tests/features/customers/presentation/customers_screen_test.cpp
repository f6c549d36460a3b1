// The customers screen against a primary in process holding the demonstration store: the list, the
// detail with its notes, the drawers and dialogs, creating, archiving and exporting.

#include "app/theme/theme_controller.h"
#include "core/data/domain_bus.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "core/observability/obs_event.h"
#include "core/printing/receipt_service.h"
#include "features/customers/presentation/customers_screen_view_model.h"
#include "features/customers/presentation/membership_benefits.h"
#include "counted_transport.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/screen_services.h"
#include "support/temp_dir.h"
#include "wait.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTest>

#include <chrono>

using namespace glimmerpad;
using customers::CustomerMembershipRepository;
using customers::CustomersScreenViewModel;

namespace {

// Carries each request to the primary after a short wait, so a test can act while one is under way.
class SlowTransport : public network::HttpTransport {
public:
    explicit SlowTransport(std::shared_ptr<network::InProcessTransport> inner) : inner_(std::move(inner)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        const auto inner = inner_;
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        co_return co_await inner->send(request);
    }
    int delayMs = 0;

private:
    std::shared_ptr<network::InProcessTransport> inner_;
};

struct CustomersScreenStore {
    test::StoreFixture primary;
    test::TempDir dir;
    std::shared_ptr<SlowTransport> transport;
    std::shared_ptr<test::CountedTransport> counted;
    std::shared_ptr<network::ApiClient> client;
    data::DomainBus bus;
    AppToast toast{nullptr};
    AppLocalizations catalogue{nullptr};
    std::vector<obs::ObsEventDraft> events;

    CustomersScreenStore() {
        setActiveLanguage(AppLanguage::English);
        toast.attachHost();
        const QString config = dir.file(QStringLiteral("first_run.json"));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
        file.close();
        db::DemoRandom random(7);
        db::seedAllDemoData(*primary.db, true, db::DemoSeedInputs{now(), &random, config});
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + primary.lanToken);
        headers.set("X-Action-Token", primary.staffToken);
        transport = std::make_shared<SlowTransport>(
            std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint));
        counted = std::make_shared<test::CountedTransport>(transport);
        client = std::make_shared<network::ApiClient>(counted, headers);
    }
    static QDateTime now() { return QDateTime(QDate(2025, 3, 12), QTime(14, 20), Qt::LocalTime); }
    // A client whose staff member may adjust store credit.
    std::shared_ptr<network::ApiClient> managerClient() {
        using namespace std::chrono_literals;
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + primary.lanToken);
        headers.set("X-Action-Token", primary.fx.tokens.mint({network::Permission::manageGiftCards}, true, 1, 43200s).token);
        return std::make_shared<network::ApiClient>(counted, headers);
    }
    ScreenServices services() {
        ScreenServices s;
        s.client = [c = client] { return c; };
        s.bus = &bus;
        s.report = [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
        s.clock = [] { return now(); };
        s.toast = &toast;
        s.localizations = &catalogue;
        return s;
    }
    // Lets the reads a write set off finish before the primary goes with the test.
    void settle(CustomersScreenViewModel& vm) {
        EXPECT_TRUE(test::waitUntil([&] { return !vm.directoryQuery()->loading(); }));
        EXPECT_TRUE(test::settle([&] { return counted->inFlight() == 0; }));
    }
    std::unique_ptr<CustomersScreenViewModel> screen() {
        auto vm = std::make_unique<CustomersScreenViewModel>(services());
        vm->setExportPermission([] { return true; });
        EXPECT_TRUE(test::waitUntil([&] { return vm->bodyState() == QStringLiteral("rows"); }));
        return vm;
    }
};

QCoro::Task<bool> samePhoneAnswer(bool goOn, std::vector<QString>* asked, std::optional<QString> phone) {
    asked->push_back(phone.value_or(QString()));
    co_return goOn;
}


// Every look: English and Traditional Chinese by the harness, then Simplified Chinese, light and dark.
void shotScreenLooks(test::QmlHarness& harness, const QString& name) {
    harness.shotEveryLook(name);
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    for (bool dark : {false, true}) {
        harness.theme().setDark(dark);
        harness.look(name + "_zh_Hans" + (dark ? "_dark" : "_light"), activeLanguage(), harness.theme().dark());
    }
    harness.theme().setDark(false);
    setActiveLanguage(AppLanguage::English);
}
} // namespace

TEST(CustomersScreen, ListsTheDemonstrationCustomersOpensOneAndShowsANewNote) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/customers/presentation/CustomersScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(vm.get())}}));
    QQuickItem* root = harness.view().contentItem();
    EXPECT_EQ(vm->directoryQuery()->ready(), true);
    EXPECT_EQ(vm->pageRows()->count(), 20);
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("1–20 of 25")));
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("customersTab-all")), nullptr);
    shotScreenLooks(harness, QStringLiteral("customers_list"));
    harness.click(test::findVisibleItem(root, QStringLiteral("customersPage-2")));
    EXPECT_EQ(vm->shownPage(), 2);
    EXPECT_EQ(vm->pageRows()->count(), 5);
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("21–25 of 25")));
    harness.click(test::findVisibleItem(root, QStringLiteral("customersPage-prev")));
    EXPECT_EQ(vm->shownPage(), 1);

    const qint64 id = vm->pageRows()->at(0)->customerId;
    const QString name = vm->pageRows()->at(0)->customerName;
    harness.click(test::findVisibleItem(root, QStringLiteral("customerRow-%1").arg(id)));
    ASSERT_EQ(vm->selectedId(), id);
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("customerDetailName")) != nullptr; }));
    EXPECT_TRUE(test::visibleText(root).contains(name));

    harness.click(test::findVisibleItem(root, QStringLiteral("customerActionAddNote")));
    ASSERT_TRUE(vm->noteOpen());
    EXPECT_FALSE(vm->noteCanSave()) << "nothing typed yet";
    vm->setNoteText(QStringLiteral("<img src=x> Latex allergy"));
    vm->setNoteType(QStringLiteral("allergy"));
    shotScreenLooks(harness, QStringLiteral("customers_note_dialog"));
    ASSERT_TRUE(vm->noteCanSave());
    EXPECT_TRUE(test::waitFor(vm->writeNote()));
    EXPECT_FALSE(vm->noteOpen());
    EXPECT_TRUE(test::waitUntil([&] { return vm->alertBanner().contains(QStringLiteral("Latex allergy")); }));
    EXPECT_TRUE(test::waitUntil([&] {
        return test::visibleText(root).contains(QStringLiteral("<img src=x> Latex allergy"));
    })) << "the note shows as plain text, markup and all";
    shotScreenLooks(harness, QStringLiteral("customers_detail"));

    vm->openArchive();
    shotScreenLooks(harness, QStringLiteral("customers_archive_dialog"));
    vm->closeArchive();
    vm->openNewCustomer();
    shotScreenLooks(harness, QStringLiteral("customers_new_customer_dialog"));
    vm->closeProfile();
    vm->closeDetail();

    test::waitFor(vm->loadTiers());
    ASSERT_TRUE(vm->filterOpen());
    vm->toggleNewOnly();
    vm->setWindowDays(90);
    shotScreenLooks(harness, QStringLiteral("customers_filter_drawer"));
    vm->applyFilters();
    EXPECT_EQ(vm->filterCount(), 2);
    shotScreenLooks(harness, QStringLiteral("customers_filtered"));
    vm->clearAllFilters();
    vm->openExport();
    ASSERT_TRUE(vm->exportOpen());
    shotScreenLooks(harness, QStringLiteral("customers_export_drawer"));
    vm->closeExport();
    vm->setQuery(QStringLiteral("nobody at all"));
    EXPECT_EQ(vm->bodyState(), QStringLiteral("noResults"));
    EXPECT_TRUE(vm->noMatch());
    shotScreenLooks(harness, QStringLiteral("customers_no_results"));
    store.settle(*vm);
}

TEST(CustomersScreen, ANewCustomerOpensAndStandsFirstUntilTheViewChanges) {
    CustomersScreenStore store;
    auto vm = store.screen();
    vm->setSort(int(customers::CustomerSort::nameAz));
    vm->setQuery(QStringLiteral("a"));
    vm->openNewCustomer();
    customers::CustomerProfileDraft draft;
    draft.name = QStringLiteral("Zzz Newcomer");
    test::waitFor(vm->createCustomer(draft));
    ASSERT_TRUE(vm->pinnedId().has_value());
    EXPECT_EQ(vm->selectedId(), *vm->pinnedId());
    EXPECT_FALSE(vm->profileOpen());
    EXPECT_EQ(vm->query(), QString()) << "search, tab and filters reset";
    EXPECT_EQ(vm->sort(), int(customers::CustomerSort::nameAz)) << "the sort is kept";
    ASSERT_TRUE(test::waitUntil([&] { return vm->masterRows()->count() == 26; }));
    EXPECT_EQ(vm->masterRows()->at(0)->customerName, QStringLiteral("Zzz Newcomer")) << "first despite the sort";
    vm->select(vm->masterRows()->at(3)->customerId);
    EXPECT_EQ(vm->masterRows()->at(0)->customerName, QStringLiteral("Zzz Newcomer")) << "choosing another keeps it";
    vm->setTab(int(customers::CustomerListTab::all));
    EXPECT_FALSE(vm->pinnedId().has_value());
    EXPECT_EQ(vm->masterRows()->at(25)->customerName, QStringLiteral("Zzz Newcomer")) << "back in its sorted place";
    store.settle(*vm);
}

TEST(CustomersScreen, ClosingTheArchiveDialogMidRequestRunsNoSuccess) {
    CustomersScreenStore store;
    auto vm = store.screen();
    const qint64 id = vm->pageRows()->at(0)->customerId;
    vm->select(id);
    vm->openArchive();
    store.transport->delayMs = 100;
    auto running = vm->archive();
    EXPECT_TRUE(vm->archiveBusy());
    vm->closeArchive();
    EXPECT_FALSE(test::waitFor(std::move(running))) << "the opener heard no archive";
    store.transport->delayMs = 0;
    EXPECT_EQ(vm->selectedId(), id) << "the pane was not closed by the late success";
    EXPECT_TRUE(test::waitUntil([&] { return vm->detailState() == QStringLiteral("missing"); }))
        << "the re-read list no longer holds the customer";

    vm->closeDetail();
    const qint64 other = vm->pageRows()->at(0)->customerId;
    vm->select(other);
    vm->openArchive();
    EXPECT_TRUE(test::waitFor(vm->archive()));
    EXPECT_EQ(vm->selectedId(), -1) << "a finished archive closes the pane";
    store.settle(*vm);
}

TEST(CustomersScreen, ExportsCsvAndXlsxIntoTheChosenFolderOnly) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::TempDir out;
    const QString folder = QFileInfo(out.file(QStringLiteral("x"))).absolutePath();
    vm->setExportFolder(folder);
    customers::CustomerExportRequest request;
    request.columns = {customers::CustomerExportColumn::basic, customers::CustomerExportColumn::activePackages};
    request.format = customers::CustomerExportFormat::csv;
    test::waitFor(vm->exportNow(request));
    const QString csvPath = QDir(folder).filePath(QStringLiteral("customers_2025-03-12.csv"));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << "events: " << store.events.size();
    const QByteArray bytes = csv.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes).count(u'\n'), 26) << "a header and every customer";

    vm->setQuery(QStringLiteral("a"));
    request.scope = customers::CustomerExportScope::filtered;
    request.format = customers::CustomerExportFormat::xlsx;
    test::waitFor(vm->exportNow(request));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("customers_2025-03-12.xlsx"))));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2) << "nothing else lands in the folder";

    vm->setExportFolder(QDir(folder).filePath(QStringLiteral("missing")));
    test::waitFor(vm->exportNow(request));
    ASSERT_FALSE(store.events.empty());
    EXPECT_EQ(store.events.back().context.value("reason", ""), "export_failed");
}

TEST(CustomersScreen, GoingBackFromTheSamePhoneCheckSavesNothing) {
    CustomersScreenStore store;
    auto vm = store.screen();
    std::vector<QString> asked;
    bool goOn = false;
    vm->setConfirmSamePhone([&](std::optional<QString> phone) { return samePhoneAnswer(goOn, &asked, phone); });
    const auto before = store.primary.count("customers");
    vm->openNewCustomer();
    vm->saveNewCustomer(QStringLiteral("Ann Twin"), QStringLiteral("(415) 555-0114"), {});
    ASSERT_TRUE(test::waitUntil([&] { return !vm->profileBusy(); }));
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("(415) 555-0114")});
    EXPECT_TRUE(vm->profileOpen()) << "staff are back in the dialog";
    EXPECT_EQ(store.primary.count("customers"), before);

    goOn = true;
    vm->saveNewCustomer(QStringLiteral("Ann Twin"), QStringLiteral("(415) 555-0114"), {});
    ASSERT_TRUE(test::waitUntil([&] { return !vm->profileOpen(); }));
    EXPECT_EQ(store.primary.count("customers"), before + 1);
    vm->saveNewCustomer(QStringLiteral("No Phone"), {}, {});
    EXPECT_EQ(asked.size(), 2u) << "a customer without a phone is not checked";
    store.settle(*vm);
}

TEST(CustomerVisits, RangeLabelsWithinAndAcrossYears) {
    EXPECT_EQ(customers::visitsRangeLabel(QDate(2025, 1, 1), QDate(2025, 3, 5)), QStringLiteral("Jan 1 - Mar 5, 2025"));
    EXPECT_EQ(customers::visitsRangeLabel(QDate(2024, 12, 1), QDate(2025, 1, 5)),
              QStringLiteral("Dec 1, 2024 - Jan 5, 2025"));
}

namespace {
QCoro::Task<> refusePrint(std::vector<std::int64_t>* asked, QString code, std::int64_t ticketId) {
    asked->push_back(ticketId);
    throw printing::ReceiptPrintException(code);
    co_return;
}
} // namespace

TEST(CustomersScreen, TheVisitsTabSearchesPagesAndOpensAVisit) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/customers/presentation/CustomersScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(vm.get())}}));
    QQuickItem* root = harness.view().contentItem();
    std::vector<std::int64_t> printed;
    QString printCode = QStringLiteral("not_configured");
    vm->visits()->setPrintReceipt([&](std::int64_t id) { return refusePrint(&printed, printCode, id); });

    const customers::CustomerMembershipDto* most = vm->visible().front();
    for (const auto* c : vm->visible())
        if (c->visitCount > most->visitCount)
            most = c;
    ASSERT_GT(most->visitCount, 0);
    vm->select(most->customerId);
    vm->setDetailTab(1);
    customers::CustomerVisitsViewModel* visits = vm->visits();
    EXPECT_EQ(visits->rangeLabel(), QStringLiteral("Jan 1 - Mar 12, 2025")) << "this year up to today";
    ASSERT_TRUE(test::waitUntil([&] { return visits->state() == QStringLiteral("rows"); }));
    const QVariantMap first = visits->rows().front().toMap();
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("customerVisit-%1").arg(first.value("ticketId").toLongLong())), nullptr);
    EXPECT_TRUE(test::visibleText(root).contains(first.value("total").toString()));
    shotScreenLooks(harness, QStringLiteral("customers_visits_tab"));

    // Several keystrokes inside the pause make one search with the trimmed text, from page 1.
    visits->setSearchText(QStringLiteral(" n"));
    visits->setSearchText(QStringLiteral(" no such"));
    visits->setSearchText(QStringLiteral(" no such service "));
    EXPECT_EQ(visits->query(), QString()) << "nothing is asked before the pause ends";
    ASSERT_TRUE(test::waitUntil([&] { return visits->state() == QStringLiteral("empty"); }));
    EXPECT_EQ(visits->query(), QStringLiteral("no such service"));
    EXPECT_EQ(visits->key().page, 1);
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("No visits match your search.")); }));
    shotScreenLooks(harness, QStringLiteral("customers_visits_no_match"));
    visits->setSearchText(QStringLiteral("   "));
    visits->flushSearch();
    visits->setRange(QDate(2001, 1, 1), QDate(2001, 2, 1));
    ASSERT_TRUE(test::waitUntil([&] { return visits->state() == QStringLiteral("empty"); }));
    EXPECT_EQ(visits->message(), QStringLiteral("No visits in this period."));
    EXPECT_EQ(visits->rangeLabel(), QStringLiteral("Jan 1 - Feb 1, 2001"));
    visits->setRange(QDate(2025, 1, 1), QDate(2025, 3, 12));
    ASSERT_TRUE(test::waitUntil([&] { return visits->state() == QStringLiteral("rows"); }));

    QVariantMap own;
    for (const QVariant& r : visits->rows())
        if (own.isEmpty() && !r.toMap().value("guest").toBool())
            own = r.toMap();
    ASSERT_FALSE(own.isEmpty());
    const qint64 ticketId = own.value("ticketId").toLongLong();
    harness.click(test::findVisibleItem(root, QStringLiteral("customerVisit-%1").arg(ticketId)));
    ASSERT_TRUE(visits->drawerOpen());
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("visitDetailPrint")) != nullptr; }));
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Visit Detail")));
    shotScreenLooks(harness, QStringLiteral("customers_visit_detail"));

    test::waitFor(visits->print(ticketId));
    ASSERT_EQ(printed, std::vector<std::int64_t>{ticketId});
    const auto failed = std::find_if(store.events.begin(), store.events.end(), [](const obs::ObsEventDraft& e) {
        return e.message == "VisitDetailDrawer print failed: not_configured";
    });
    ASSERT_NE(failed, store.events.end());
    EXPECT_EQ(failed->context.value("ticketId", 0), ticketId);

    // Another customer starts afresh.
    visits->setPage(3);
    vm->select(vm->visible().back()->customerId == most->customerId ? vm->visible().front()->customerId
                                                                     : vm->visible().back()->customerId);
    EXPECT_FALSE(visits->drawerOpen());
    EXPECT_EQ(visits->key().page, 1);
    EXPECT_EQ(visits->query(), QString());
    store.settle(*vm);
}

TEST(CustomerMembership, BenefitNumbersAndWhichBenefitsShow) {
    EXPECT_EQ(customers::benefitNumber(2), QStringLiteral("2"));
    EXPECT_EQ(customers::benefitNumber(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(customers::benefitNumber(0.1 * 100), QStringLiteral("10"));
    EXPECT_EQ(customers::benefitNumber(0.125 * 100), QStringLiteral("12.5"));
    setActiveLanguage(AppLanguage::English);
    auto both = customers::membershipBenefits(true, 1.5, 0.1);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].subtitle, QStringLiteral("Earn 1.5 points for every $1 spent"));
    EXPECT_EQ(both[1].title, QStringLiteral("10% Member Discount"));
    EXPECT_TRUE(customers::membershipBenefits(false, 3, 0).empty()) << "loyalty off and no discount";
    EXPECT_TRUE(customers::membershipBenefits(true, 0, 0).empty()) << "a zero earn rate gives nothing";
}

TEST(CustomersScreen, TheMembershipTabShowsTheLadderAndBenefits) {
    CustomersScreenStore store;
    auto vm = store.screen();
    vm->setLoyaltyConfig([] { return std::optional<CustomersScreenViewModel::LoyaltyConfig>({2, true}); });
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/customers/presentation/CustomersScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(vm.get())}}));
    QQuickItem* root = harness.view().contentItem();
    const customers::CustomerMembershipDto* member = nullptr;
    for (const auto* c : vm->visible())
        if (c->tier && c->tier->discountRate > 0)
            member = c;
    ASSERT_NE(member, nullptr);
    vm->select(member->customerId);
    vm->setDetailTab(2);
    ASSERT_TRUE(test::waitUntil([&] { return !vm->membershipView().value("loading").toBool(); }));
    const QVariantMap view = vm->membershipView();
    EXPECT_EQ(view.value("tierName").toString(), member->tier->name);
    EXPECT_FALSE(view.value("steps").toList().isEmpty());
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("membershipBenefit-earn")), nullptr);
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("membershipBenefit-discount")), nullptr);
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Earn 2 points for every $1 spent")));
    shotScreenLooks(harness, QStringLiteral("customers_membership_tab"));

    // The last tab shows the store credit and its ledger as the primary holds them.
    CustomerMembershipRepository manager(store.managerClient());
    test::waitFor(manager.setStoreCredit(member->customerId, QStringLiteral("<b>Goodwill</b>"), Money::fromCents(1500)));
    vm->directoryQuery()->reload();
    vm->setDetailTab(3);
    EXPECT_TRUE(test::waitUntil([&] { return vm->creditView().value("balance") == QStringLiteral("$15.00"); }));
    ASSERT_TRUE(test::waitUntil([&] { return vm->creditView().value("state") == QStringLiteral("ready"); }));
    ASSERT_FALSE(vm->creditView().value("rows").toList().isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("<b>Goodwill</b>")); }))
        << "the reason shows as plain text";
    shotScreenLooks(harness, QStringLiteral("customers_store_credit"));
    store.settle(*vm);
}

TEST(CustomersScreen, ANoteIsDeletedOnlyAfterTheConfirmation) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/customers/presentation/CustomersScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(vm.get())}}));
    QQuickItem* root = harness.view().contentItem();
    const qint64 id = vm->visible().front()->customerId;
    vm->select(id);
    vm->openNote();
    vm->setNoteText(QStringLiteral("Likes tea"));
    ASSERT_TRUE(test::waitFor(vm->writeNote()));
    ASSERT_TRUE(test::waitUntil([&] { return !vm->notes().isEmpty(); }));
    const qint64 noteId = vm->notes().front().toMap().value("id").toLongLong();
    vm->openNote(noteId);
    ASSERT_TRUE(vm->noteEditing());
    harness.click(test::findVisibleItem(root, QStringLiteral("customerNoteDelete")));
    ASSERT_TRUE(vm->noteConfirmingDelete());
    shotScreenLooks(harness, QStringLiteral("customers_note_delete_confirm"));
    harness.click(test::findVisibleItem(root, QStringLiteral("customerNoteDeleteCancel")));
    EXPECT_FALSE(vm->noteConfirmingDelete());
    EXPECT_TRUE(vm->noteOpen()) << "cancelling leaves the note and the dialog";
    harness.click(test::findVisibleItem(root, QStringLiteral("customerNoteDelete")));
    harness.click(test::findVisibleItem(root, QStringLiteral("customerNoteDeleteConfirm")));
    EXPECT_TRUE(test::waitUntil([&] { return !vm->noteOpen(); }));
    EXPECT_TRUE(test::waitUntil([&] {
        for (const QVariant& n : vm->notes())
            if (n.toMap().value("id").toLongLong() == noteId)
                return false;
        return true;
    }));
    store.settle(*vm);
}
