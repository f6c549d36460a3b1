// The customer overview: the alert list and its card, the membership figures, the appointment
// records with a fake appointment source, and the whole tab against the primary in process with the
// demonstration store, together with the hand-offs to the ticket screen through the router.

#include "core/data/changed_domains_interceptor.h"
#include "app/router/app_router.h"
#include "app/router/dialog_host.h"
#include "app/router/onboarding_redirect.h"
#include "app/router/route_table.h"
#include "app/router_fakes.h"
#include "app/theme/theme_controller.h"
#include "core/data/domain_bus.h"
#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/customers/presentation/customer_overview_view_model.h"
#include "features/customers/presentation/customers_screen_view_model.h"
#include "counted_transport.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace glimmerpad;
using namespace glimmerpad::customers;

namespace {

// The one moment taken as now by the bench, the made-up appointments and the demonstration rig. It
// is fixed so that days ago, expiry checks and dates come out the same on whatever day the tests
// run.
const QDateTime kNow(QDate(2025, 3, 12), QTime(14, 20), Qt::LocalTime);

// Builds a note in the field order of the DTO. A null staff pointer becomes an empty optional
// rather than an empty string, which is how a test gets a note with no staff name to show.
CustomerNoteDto note(std::int64_t id, const char* type, bool pinned, const char* content, const char* staff = "Amy") {
    return CustomerNoteDto{id, QString::fromUtf8(content), QString::fromLatin1(type), pinned,
                           staff ? std::optional(QString::fromUtf8(staff)) : std::nullopt};
}

// Reduces alerts to their titles in order, so a test can compare the whole sequence in one
// expectation and print both lists when they differ.
QStringList titles(const std::vector<OverviewAlert>& alerts) {
    QStringList out;
    for (const auto& a : alerts)
        out << a.title;
    return out;
}

// Appointments and a summary the test sets; a read of either fails while `fail` is set.
class FakeOverviewSource final : public CustomerOverviewSource {
public:
    // Both reads are coroutines, so the throw does not leave the call itself: QCoro keeps the
    // exception in the task and raises it where the task is awaited, which is how a failed read
    // from the primary would arrive.
    QCoro::Task<CustomerOverviewSummary> summary(std::int64_t) override {
        if (fail)
            throw std::runtime_error("no answer");
        co_return CustomerOverviewSummary(summaryValue);
    }
    QCoro::Task<std::vector<CustomerAppointment>> appointments(std::int64_t) override {
        ++appointmentReads;
        if (fail)
            throw std::runtime_error("no answer");
        co_return std::vector<CustomerAppointment>(list);
    }
    CustomerOverviewSummary summaryValue;
    std::vector<CustomerAppointment> list;
    // Looked at on each read, so setting it affects the next load or reload and leaves figures
    // already handed out alone.
    bool fail = false;
    int appointmentReads = 0;
};

// One overview over fixed inputs: a customer, notes, packages and the two switches.
struct OverviewBench {
    CustomerMembershipDto customer;
    std::optional<std::vector<CustomerNoteDto>> notes = std::vector<CustomerNoteDto>{};
    // Starts empty, which the packages input below turns into a null pointer: packages not read
    // yet. An empty vector would mean something else, namely read and none found.
    std::optional<std::vector<CustomerPackageDto>> packages;
    std::optional<bool> loyalty = true;
    bool appointmentsOn = true;
    std::shared_ptr<FakeOverviewSource> source = std::make_shared<FakeOverviewSource>();
    AppLocalizations catalogue{nullptr};
    // Declared last so that it is destroyed first. Its inputs read the members above through the
    // bench, and those must still exist while the view-model goes.
    std::unique_ptr<CustomerOverviewViewModel> vm;

    // Sets figures whose formatting can be told apart: 12345 points need a thousands separator,
    // 1234 cents show their cents and 1200 cents are whole dollars. The customer's id 7 is the one
    // the appointments made below carry, so they count as this customer's own.
    OverviewBench() {
        setActiveLanguage(AppLanguage::English);
        customer.customerId = 7;
        customer.customerName = QStringLiteral("Mia Chen");
        customer.pointsBalance = 12345;
        customer.pointsBalanceValue = Money::fromCents(1234);
        customer.storeCredit = Money::fromCents(1200);
        ScreenServices s;
        s.clock = [] { return kNow; };
        s.localizations = &catalogue;
        CustomerOverviewViewModel::Inputs in;
        // The inputs capture the bench and are asked again whenever the view-model needs them, so
        // a test can change a member and read the new result without reloading. It also means that
        // the bench must stay at its address while the view-model lives.
        in.customer = [this] { return &customer; };
        in.notes = [this] { return notes; };
        in.packages = [this] { return packages ? &*packages : nullptr; };
        in.loyaltyEnabled = [this] { return loyalty; };
        in.appointmentsEnabled = [this] { return appointmentsOn; };
        vm = std::make_unique<CustomerOverviewViewModel>(s, std::move(in));
        // The view-model gets a shared pointer of its own. Tests therefore change the fields of
        // the fake rather than assign a new fake to the bench, which the view-model would not see.
        vm->setSource([src = source] { return src; });
    }
    // Chooses the customer and waits until neither read is loading. A failed read ends the wait as
    // well, so what a test configures must be in place before this call, and success has to be
    // checked separately.
    void show() {
        vm->showCustomer(customer.customerId);
        EXPECT_TRUE(test::waitUntil([&] { return !vm->summaryQuery()->loading() && !vm->appointmentsQuery()->loading(); }));
    }
    // Finds a figure by its key instead of its position, because tiles come and go with the
    // switches. An empty map means that the tile is not there at all, which is what the loyalty
    // checks test for.
    QVariantMap stat(const char* key) const {
        for (const QVariant& v : vm->stats())
            if (v.toMap().value("key").toString() == QLatin1String(key))
                return v.toMap();
        return {};
    }
};

// Makes an appointment whose fields all follow from its age: 9 days ago gives id 109, a time of
// 14:20 on March 3 and the service "Cut 9". The last value of a service line is the guest it
// belongs to, with 0 for the person who booked.
CustomerAppointment appointmentAt(int daysAgo, const char* status = "completed") {
    CustomerAppointment a;
    a.id = 100 + daysAgo;
    a.customerId = 7;
    a.scheduledAt = kNow.addDays(-daysAgo);
    a.status = QString::fromLatin1(status);
    a.services = {{QStringLiteral("Cut %1").arg(daysAgo), QStringLiteral("Amy"), 0}};
    return a;
}

// Counts upwards from row 0 and stops at the first number not visible. It relies on the rows being
// numbered without gaps: a missing row 2 would give 2 even if row 3 were on screen.
int rowsShown(QQuickItem* root) {
    int n = 0;
    while (test::findVisibleItem(root, QStringLiteral("overviewAppointment-%1").arg(n)))
        ++n;
    return n;
}

// Adds Simplified Chinese, light and dark, to the looks the harness takes by itself, with names
// such as "customer_overview_tab_zh_Hans_dark". Light and English are put back at the end because
// the text checks that follow compare English words.
void shotLooks(test::QmlHarness& harness, const QString& name) {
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

TEST(CustomerOverviewAlerts, RedNotesThenNoShowsThenPinnedThenTheRest) {
    setActiveLanguage(AppLanguage::English);
    // The two allergies and the blacklist note are the red ones and keep the order they are given
    // in: 2, 4, 5. Note 5 is pinned too, and must not turn up a second time among the pinned ones.
    // Note 1 is pinned but general, and note 3 is neither, so it comes last.
    const std::vector<CustomerNoteDto> notes = {note(1, "general", true, "Likes tea"), note(2, "allergy", false, "Latex"),
                                                note(3, "preference", false, "Quiet room", nullptr),
                                                note(4, "blacklist", false, "Unpaid bill"), note(5, "allergy", true, "Nuts")};
    const auto alerts = overviewAlerts(2, notes);
    EXPECT_EQ(titles(alerts), (QStringList{"Latex", "Unpaid bill", "Nuts", "No-show history", "Likes tea", "Quiet room"}));
    EXPECT_EQ(alerts[2].kind, OverviewAlertKind::allergy) << "a pinned allergy stays with the red ones, once";
    EXPECT_EQ(alerts[3].detail, QStringLiteral("2 no-shows in the last 12 months"));
    // The no-show row is made from the count and not from a note, so it carries no note to open.
    // The card test below relies on this when it clicks that row.
    EXPECT_FALSE(alerts[3].note);
    EXPECT_EQ(alerts[4].kind, OverviewAlertKind::info);
    EXPECT_FALSE(alerts[5].detail) << "a note without a staff name shows its content alone";

    // One no-show takes the singular, where the count of 2 above took the plural, and a count of
    // zero adds no row at all.
    EXPECT_EQ(overviewAlerts(1, {})[0].detail, QStringLiteral("1 no-show in the last 12 months"));
    EXPECT_TRUE(overviewAlerts(0, {}).empty());
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(overviewAlerts(1, {})[0].detail, QString::fromUtf8("近 12 個月爽約 1 次"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(overviewAlerts(3, {})[0].title, QString::fromUtf8("爽约纪录"));
    setActiveLanguage(AppLanguage::English);
}

// Follows the tiles from the bench's first figures through changed ones. Nothing is reloaded after
// the first showing: the figures are worked out from the inputs each time they are asked for.
TEST(CustomerOverview, MembershipFiguresFollowLoyaltyPackagesAndCredit) {
    OverviewBench bench;
    bench.show();
    EXPECT_EQ(bench.stat("overviewStatPoints").value("value").toString(), QStringLiteral("12,345"));
    EXPECT_EQ(bench.stat("overviewStatPoints").value("caption").toString(), QStringLiteral("($12.34 val)"));
    EXPECT_EQ(bench.stat("overviewStatPackages").value("value").toString(), QStringLiteral("—")) << "packages not read";
    EXPECT_EQ(bench.stat("overviewStatStoreCredit").value("value").toString(), QStringLiteral("$12"));

    CustomerPackageDto active;
    active.status = QStringLiteral("active");
    // A copy of the active package that expires exactly at the bench's now. It still has the
    // status "active", yet an expiry equal to now counts as past, so the three packages below give
    // 2.
    CustomerPackageDto endsNow = active;
    endsNow.expiresAt = kNow;
    bench.packages = std::vector<CustomerPackageDto>{active, endsNow, active};
    // Whole dollars drop their cents and other amounts keep them: 1200 cents read "$12" above, and
    // 1250 cents must read "$12.50".
    bench.customer.storeCredit = Money::fromCents(1250);
    bench.customer.pointsBalanceValue.reset();
    EXPECT_EQ(bench.stat("overviewStatPackages").value("value").toString(), QStringLiteral("2"));
    EXPECT_EQ(bench.stat("overviewStatStoreCredit").value("value").toString(), QStringLiteral("$12.50"));
    EXPECT_EQ(bench.stat("overviewStatPoints").value("caption").toString(), QStringLiteral("(— val)"));

    // Loyalty switched off and loyalty not known yet are treated alike: the points tile goes,
    // which leaves the packages and the store credit.
    for (std::optional<bool> loyalty : {std::optional<bool>(false), std::optional<bool>()}) {
        bench.loyalty = loyalty;
        EXPECT_TRUE(bench.stat("overviewStatPoints").isEmpty());
        EXPECT_EQ(bench.vm->stats().size(), 2);
    }
}

// Separates what reacts at once from what needs a read. The appointments switch is an input and
// works immediately, while the breakdown and the no-show count belong to the summary and change
// only once it is read again.
TEST(CustomerOverview, SpendCardsAndTheNoShowAlertFollowTheSummaryAndTheSwitch) {
    OverviewBench bench;
    bench.source->summaryValue.noShowCount12m = 2;
    bench.source->summaryValue.spendBreakdown = SpendBreakdownDto{};
    bench.source->list = {appointmentAt(1)};
    bench.show();
    EXPECT_TRUE(bench.vm->breakdown().isEmpty()) << "0, 0 and 0 make no summary card";
    EXPECT_EQ(bench.vm->alertCount(), 1);
    EXPECT_EQ(bench.vm->appointmentsState(), QStringLiteral("rows"));

    bench.appointmentsOn = false;
    EXPECT_EQ(bench.vm->alertCount(), 0) << "no no-show alert with appointments off";
    EXPECT_EQ(bench.vm->appointmentsState(), QStringLiteral("hidden"));

    // Products only: one segment carries the whole ring.
    bench.source->summaryValue.spendBreakdown = SpendBreakdownDto{Money::zero(), Money::fromCents(3000), Money::zero()};
    // The new breakdown sits only in the fake until the summary is read again, and the card stays
    // empty up to then.
    bench.vm->reloadSummary();
    ASSERT_TRUE(test::waitUntil([&] { return !bench.vm->breakdown().isEmpty(); }));
    QList<qint64> cents;
    for (const QVariant& s : bench.vm->breakdown())
        cents << s.toMap().value("cents").toLongLong();
    // The two kinds without spending stay in the list as zeros, so the order of the three segments
    // is kept and the ring's one coloured part can be matched to its kind.
    EXPECT_EQ(cents, (QList<qint64>{0, 3000, 0}));

    // A failed summary leaves the notes' alerts and no message.
    bench.source->fail = true;
    bench.notes = std::vector<CustomerNoteDto>{note(1, "general", false, "Prefers mornings")};
    // A fresh bench whose very first reads fail. The first bench has already loaded a summary, so
    // it could not show what a customer looks like when none ever arrived.
    OverviewBench other;
    other.source->fail = true;
    other.notes = bench.notes;
    other.show();
    EXPECT_FALSE(other.vm->hasSummary());
    EXPECT_EQ(other.vm->alertCount(), 1);
    EXPECT_EQ(other.vm->appointmentsState(), QStringLiteral("hidden")) << "failed appointments show no card";
}

TEST(CustomerOverview, TheAlertsCardFoldsAfterThreeAndOpensOnlyNotes) {
    OverviewBench bench;
    // With the one no-show this makes four alerts in the order Latex, no-show, VIP, Likes tea. The
    // folded card shows three of them, so note 13 is the hidden one and the link speaks of 1 more.
    bench.notes = std::vector<CustomerNoteDto>{note(11, "allergy", false, "Latex"), note(12, "general", true, "<b>VIP</b>"),
                                               note(13, "general", false, "Likes tea")};
    bench.source->summaryValue.noShowCount12m = 1;
    bench.show();
    // Declared after the bench, so the window goes before the view-model that its items are bound
    // to.
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/customers/presentation/CustomerOverviewTab.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(bench.vm.get())}}));
    QQuickItem* root = harness.view().contentItem();
    // The signal is declared in QML and has no C++ member to point at, so the spy has to name it
    // by its signature.
    QSignalSpy opened(harness.root(), SIGNAL(openNote(QVariant)));
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Show 1 more")));
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("overviewNote-13")), nullptr);
    // The badge counts every alert and not just the rows on show, so it reads 4 here and again
    // after the card is unfolded.
    EXPECT_TRUE(test::visibleText(test::findVisibleItem(root, QStringLiteral("overviewAlertsCount"))).contains(QStringLiteral("4")));
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("<b>VIP</b>"))) << "a note shows as typed";
    shotLooks(harness, QStringLiteral("customer_overview_alerts"));

    harness.click(test::findVisibleItem(root, QStringLiteral("overviewAlertsToggle")));
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("overviewNote-13")), nullptr);
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Show less")));
    EXPECT_TRUE(test::visibleText(test::findVisibleItem(root, QStringLiteral("overviewAlertsCount"))).contains(QStringLiteral("4")));

    harness.click(test::findVisibleItem(root, QStringLiteral("overviewNoShow")));
    EXPECT_EQ(opened.count(), 0) << "the no-show row has no action";
    harness.click(test::findVisibleItem(root, QStringLiteral("overviewNote-12")));
    ASSERT_EQ(opened.count(), 1);
    // The signal hands over the id of the note, and 12 also shows that the click reached the right
    // row.
    EXPECT_EQ(opened.at(0).at(0).toLongLong(), 12);

    // Three alerts: all of them and no link.
    bench.source->summaryValue.noShowCount12m = 0;
    bench.vm->reloadSummary();
    // Without the no-show the three notes remain, which is exactly the number a folded card holds.
    // The link must go then, even though the card was left unfolded.
    ASSERT_TRUE(test::waitUntil([&] { return bench.vm->alertCount() == 3; }));
    EXPECT_EQ(bench.vm->alertsToggleText(), QString());
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("overviewAlertsToggle")), nullptr);
}

TEST(CustomerOverview, AppointmentRecordsShowFiveThenUpToTwoHundred) {
    OverviewBench bench;
    // Days 0 to 4, newest first, the order in which the card shows them. Five is the boundary: one
    // more brings the footer.
    for (int i = 0; i < 5; ++i)
        bench.source->list.push_back(appointmentAt(i));
    bench.show();
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/customers/presentation/CustomerOverviewTab.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(bench.vm.get())}}));
    QQuickItem* root = harness.view().contentItem();
    EXPECT_EQ(rowsShown(root), 5);
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("customerApptsShowMore")), nullptr) << "exactly five: no footer";

    // A sixth, in which the customer is the second guest and whose line has no staff name.
    CustomerAppointment party = appointmentAt(9, "no_show");
    // Somebody else, customer 8, made this booking, and customer 7 comes as guest 2. The row must
    // therefore show guest 2's line, "Facial", with a dash for the missing staff name, and opening
    // it must pass on guest number 2.
    party.customerId = 8;
    party.guests = {{1, 21}, {2, 7}};
    party.services = {{QStringLiteral("Cut"), QStringLiteral("Amy"), 0}, {QStringLiteral("Brows"), QStringLiteral("Bo"), 1},
                      {QStringLiteral("Facial"), QString(), 2}};
    bench.source->list.push_back(party);
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> openedAppts;
    bench.vm->setOpenAppointment([&](const CustomerAppointment& a, std::optional<std::int64_t> guest) {
        openedAppts.emplace_back(a.id, guest);
    });
    // The card keeps the list of its last read, so the sixth appointment appears only after this
    // reload.
    bench.vm->appointmentsQuery()->reload();
    ASSERT_TRUE(test::waitUntil([&] { return bench.vm->canShowMore(); }));
    EXPECT_EQ(rowsShown(root), 5);
    harness.click(test::findVisibleItem(root, QStringLiteral("customerApptsShowMore")));
    EXPECT_EQ(rowsShown(root), 6);
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Showing 6 most recent")));
    const QString lastRow = test::visibleText(test::findVisibleItem(root, QStringLiteral("overviewAppointment-5")));
    EXPECT_TRUE(lastRow.contains(QStringLiteral("Facial")) && lastRow.contains(QStringLiteral("—")) &&
                lastRow.contains(QStringLiteral("No Show")))
        << lastRow.toStdString();
    shotLooks(harness, QStringLiteral("customer_overview_appointments"));
    harness.click(test::findVisibleItem(root, QStringLiteral("overviewAppointment-5")));
    ASSERT_EQ(openedAppts.size(), 1u);
    EXPECT_EQ(openedAppts[0].first, party.id);
    EXPECT_EQ(openedAppts[0].second, std::optional<std::int64_t>(2));
    // Watches for the signal sent on folding back, which must come once for one click.
    QSignalSpy collapsed(bench.vm.get(), &CustomerOverviewViewModel::appointmentsCollapsed);
    harness.click(test::findVisibleItem(root, QStringLiteral("customerApptsShowLess")));
    EXPECT_EQ(rowsShown(root), 5);
    EXPECT_EQ(collapsed.count(), 1);

    // Adds 205 appointments to the six, 211 in all, so that the limit of 200 is really reached.
    // Their ids start at 110 and do not collide with the party's 109.
    for (int i = 10; i < 215; ++i)
        bench.source->list.push_back(appointmentAt(i));
    bench.vm->appointmentsQuery()->reload();
    // More could already be shown with the six-row list, so that condition alone might hold before
    // the new list is in. Waiting for the read to end as well rules that out.
    ASSERT_TRUE(test::waitUntil([&] { return bench.vm->canShowMore() && !bench.vm->appointmentsQuery()->loading(); }));
    bench.vm->setAppointmentsExpanded(true);
    EXPECT_EQ(bench.vm->appointments().size(), 200);
    EXPECT_EQ(bench.vm->appointmentsNote(), QStringLiteral("Showing 200 most recent"));
}

TEST(CustomerOverview, TheDemonstrationCustomerAndTheWaysToTheTicketScreen) {
    std::shared_ptr<test::CountedTransport> transport;
    // The rig lets a test wrap its transport. The wrapper kept here counts the requests still
    // under way, which the last line of the test needs; it is declared before the rig because the
    // rig's lambda assigns it.
    test::ScreenRig rig{{.wrap = [&transport](std::shared_ptr<network::InProcessTransport> primary) {
                             transport = std::make_shared<test::CountedTransport>(std::move(primary));
                             return std::shared_ptr<network::HttpTransport>(transport);
                         },
                         .clock = kNow}};
    AppToast toast{nullptr};
    toast.attachHost();
    // The screen's root once it is shown: its dialogs open there.
    QPointer<QQuickItem> overlay;
    // Asks for the overlay each time a dialog opens, so the dialogs can be set up now although the
    // screen's root exists only after the harness has loaded it.
    KitDialogs kitDialogs{[&overlay] { return overlay.data(); }};
    ScreenServices s = rig.services();
    s.toast = &toast;
    s.dialogs = &kitDialogs;
    CustomersScreenViewModel vm(s);
    ASSERT_TRUE(test::waitUntil([&] { return vm.bodyState() == QStringLiteral("rows"); }));

    test::FakeStaffSession session;
    test::ScriptedPrompt prompt{session};
    router::DialogHost dialogs;
    router::OnboardingState onboarding{true};
    router::RouterInputs in;
    in.session = &session;
    in.onboarding = &onboarding;
    in.prompt = &prompt;
    in.dialogs = &dialogs;
    // A real router over fakes for the session and the prompt. Onboarding is marked as done and
    // the staff member is signed in before any navigation, so that the paths checked later are not
    // replaced by a redirect.
    router::AppRouter router(std::move(in));
    session.signIn({});

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/customers/presentation/CustomersScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(&vm)},
                              {QStringLiteral("router"), QVariant::fromValue(&router)}}));
    QQuickItem* root = harness.view().contentItem();
    overlay = harness.root();

    // Takes the customer with the most visits, since the summary, the recent visits and the drawer
    // all need someone who has been in the store.
    const CustomerMembershipDto* most = vm.visible().front();
    for (const auto* c : vm.visible())
        if (c->visitCount > most->visitCount)
            most = c;
    ASSERT_GT(most->visitCount, 0);
    vm.select(most->customerId);
    CustomerOverviewViewModel* overview = vm.overview();
    ASSERT_TRUE(test::waitUntil([&] { return overview->hasSummary() && overview->appointmentsState() != u"loading"; }));
    ASSERT_FALSE(overview->visits().isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("Membership & Benefits")); }));
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Recent Visits")));
    EXPECT_TRUE(test::visibleText(test::findVisibleItem(root, QStringLiteral("overviewStatStoreCredit")))
                    .contains(overview->stats().back().toMap().value("value").toString()));
    // The primary serves the customer's packages: the tile counts the active ones, never "—".
    const auto active = std::get<std::int64_t>(*rig.demo().db->selectValue(
        "SELECT COUNT(*) FROM customer_packages WHERE customer_id = ? AND status = 'active'", {most->customerId}));
    EXPECT_TRUE(test::waitUntil([&] {
        bool whole = false;
        const int shown =
            test::visibleText(test::findVisibleItem(root, QStringLiteral("overviewStatPackagesValue"))).toInt(&whole);
        // A dash does not parse as a number, so this also keeps waiting until the packages have
        // been read.
        return whole && shown >= 0 && shown <= active;
    })) << "active packages: " << active;
    shotLooks(harness, QStringLiteral("customer_overview_tab"));

    // "View all history" switches to the visits tab; a recent visit opens the drawer.
    harness.click(test::findVisibleItem(root, QStringLiteral("overviewViewAllHistory")));
    EXPECT_EQ(vm.detailTab(), 1);
    // Back to the overview, since the recent visits to be clicked are on that tab.
    vm.setDetailTab(0);
    QVariantMap own;
    // Picks the first visit that the customer did not make as a guest, so that the ticket is the
    // customer's own. The id is kept because it has to match in the drawer and in the route's
    // arguments.
    for (const QVariant& v : overview->visits())
        if (own.isEmpty() && !v.toMap().value("guest").toBool())
            own = v.toMap();
    ASSERT_FALSE(own.isEmpty());
    const qint64 ticketId = own.value("ticketId").toLongLong();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("overviewVisit-%1").arg(ticketId)); }));
    harness.click(test::findVisibleItem(root, QStringLiteral("overviewVisit-%1").arg(ticketId)));
    ASSERT_TRUE(vm.visits()->drawerOpen());

    // The drawer's full ticket opens the ticket screen on that ticket.
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("visitDetailOpenTicket")) != nullptr; }));
    harness.click(test::findVisibleItem(root, QStringLiteral("visitDetailOpenTicket")));
    ASSERT_TRUE(test::waitUntil([&] { return router.path() == QStringLiteral("/tickets"); }));
    QVariantMap args = router::screenArguments(router.routeList().back());
    EXPECT_EQ(args.value("ticketId").toLongLong(), ticketId);
    EXPECT_FALSE(vm.visits()->drawerOpen());
    EXPECT_TRUE(test::waitUntil([&] { return !test::findVisibleItem(root, QStringLiteral("customerVisitDetailDrawer")); }));

    // "View Orders" opens it filtered to the customer.
    harness.click(test::findVisibleItem(root, QStringLiteral("customerActionMore")));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("customerMoreOrders")) != nullptr; }));
    // The first hand-off left the router on the ticket screen. Without going back, the wait for
    // "/tickets" below would be met at once and the click on the orders entry would prove nothing.
    router.go(QStringLiteral("/customers"));
    ASSERT_TRUE(test::waitUntil([&] { return router.path() == QStringLiteral("/customers"); }));
    harness.click(test::findVisibleItem(root, QStringLiteral("customerMoreOrders")));
    ASSERT_TRUE(test::waitUntil([&] { return router.path() == QStringLiteral("/tickets"); }));
    args = router::screenArguments(router.routeList().back());
    EXPECT_EQ(args.value("customerId").toLongLong(), most->customerId);
    EXPECT_EQ(args.value("customerName").toString(), most->customerName);
    // The arguments must belong to this navigation alone: the ticket id of the earlier hand-off
    // may not linger beside the customer filter.
    EXPECT_FALSE(args.contains("ticketId"));
    // The reads the screens set off come back before the primary goes with the test.
    EXPECT_TRUE(test::settle([&] { return transport->inFlight() == 0; }));
}
