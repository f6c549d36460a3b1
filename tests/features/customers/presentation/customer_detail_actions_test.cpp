// The customer detail's actions against a primary in process holding the demonstration store: the
// activity log, the booking hand-off with its alert chain, the profile edit, the packages card and
// the cart's alert refresh.

#include "core/data/changed_domains_interceptor.h"
#include "app/theme/theme_controller.h"
#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "core/observability/obs_event.h"
#include "features/customers/presentation/customer_cart_alerts.h"
#include "features/customers/presentation/customer_note_dialog_view_model.h"
#include "features/customers/presentation/customers_screen_view_model.h"
#include "counted_transport.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"
#include "json_view_of.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <utility>

using namespace glimmerpad;
using namespace glimmerpad::customers;

namespace {

// Calls the primary in process; while `failNotes` (`failActivity`) is set, a read of a customer's
// notes (activity log) fails as a lost connection would.
class NotesGate : public network::HttpTransport {
public:
    // Takes the real in-process transport, to which everything passes that is not told to fail.
    explicit NotesGate(std::shared_ptr<network::InProcessTransport> inner) : inner_(std::move(inner)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Keeps the inner transport alive in the coroutine's own frame, so a call still waiting
        // for its reply does not depend on this gate.
        const auto inner = inner_;
        // The flag is looked at when a call starts, so calls already on their way are not
        // affected. Writes use another method and still go through, which lets a test save a note
        // while reading notes fails.
        if (failNotes && request.method == "GET" && request.path.find("/notes") != std::string::npos)
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, request, std::nullopt, "no answer");
        if (failActivity && request.method == "GET" && request.path.find("/activity") != std::string::npos)
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, request, std::nullopt, "no answer");
        co_return co_await inner->send(request);
    }
    bool failNotes = false;
    bool failActivity = false;

private:
    std::shared_ptr<network::InProcessTransport> inner_;
};

// Holds the store, its services and the helpers the tests share. The rig's callback captures
// `this`, and the services carry pointers to the toast and dialogs in here, so a DetailStore must
// stay where it was created and outlive the view models built on it.
struct DetailStore {
    // Both transports are declared before the rig because its `wrap` callback assigns them.
    // Declared after it, they would not exist yet if the rig ran the callback while being built.
    std::shared_ptr<NotesGate> transport;
    std::shared_ptr<test::CountedTransport> counted;
    // The demonstration store on a fixed day, reached through the notes gate and the counting transport.
    test::ScreenRig rig{{.wrap = [this](std::shared_ptr<network::InProcessTransport> primary) {
                             // A call passes the counter, then the gate, then reaches the primary.
                             // With the counter outermost, reads that the gate makes fail are
                             // counted as well.
                             transport = std::make_shared<NotesGate>(std::move(primary));
                             counted = std::make_shared<test::CountedTransport>(transport);
                             return std::shared_ptr<network::HttpTransport>(counted);
                         },
                         .clock = now()}};
    std::vector<obs::ObsEventDraft>& events = rig.events;
    AppToast toast{nullptr};
    // The screen's root once it is shown: its dialogs open there, above the screen.
    QPointer<QQuickItem> overlay;
    // The overlay is looked up each time it is asked for, so the dialogs can be created now
    // although the screen is loaded later. The QPointer turns null by itself when the screen is
    // destroyed.
    KitDialogs dialogs{[this] { return overlay.data(); }};

    DetailStore() { toast.attachHost(); }
    // Every "today" in these tests is 12 March 2025, 14:20 local time; expected days, ages and
    // expiries are worked out from it.
    static QDateTime now() { return QDateTime(QDate(2025, 3, 12), QTime(14, 20), Qt::LocalTime); }
    test::StoreFixture& primary() { return rig.demo(); }
    // The rig's services with this store's toast and dialogs put in, so that whatever the view
    // models open appears on the screen under test.
    ScreenServices services() {
        ScreenServices s = rig.services();
        s.toast = &toast;
        s.dialogs = &dialogs;
        return s;
    }
    bool show(test::QmlHarness& harness, CustomersScreenViewModel& vm) {
        const bool ok = harness.load(QStringLiteral("features/customers/presentation/CustomersScreen.qml"),
                                     {{QStringLiteral("vm"), QVariant::fromValue(&vm)}});
        // The root exists only once the screen is loaded, so a dialog opened before `show` has no
        // overlay to stand on.
        overlay = harness.root();
        return ok;
    }
    // A note written as its dialog writes it.
    bool addNote(qint64 customerId, const QString& text, const QString& type = QStringLiteral("general")) {
        // Goes around the screen by using a dialog view model of its own, with no existing note
        // given, so a new one is written. Returns whether the write succeeded.
        CustomerNoteDialogViewModel note(services(), customerId, std::nullopt, {});
        note.setText(text);
        note.setType(type);
        return test::waitFor(note.write());
    }
    std::unique_ptr<CustomersScreenViewModel> screenOn(qint64* id) {
        // Waits for the list before taking its first row, then selects that customer and hands its
        // id back through `id`. Its notes and other details may still be loading on return, so
        // tests that need them wait again.
        auto vm = std::make_unique<CustomersScreenViewModel>(services());
        EXPECT_TRUE(test::waitUntil([&] { return vm->bodyState() == QStringLiteral("rows"); }));
        *id = vm->pageRows()->at(0)->customerId;
        vm->select(*id);
        return vm;
    }
    // Counts the logged events with this reason. An event without one reads as an empty string and
    // so does not match a named reason.
    int eventsWith(const char* reason) const {
        int n = 0;
        for (const auto& e : events)
            if (e.context.value("reason", std::string()) == reason)
                ++n;
        return n;
    }
    // Lets the reads a write set off finish before the primary goes with the test.
    void settle() { EXPECT_TRUE(test::settle([&] { return counted->inFlight() == 0; })); }
};

// The request is taken by value so that it lives in the coroutine's frame. Tests call this from a
// lambda instead of making the lambda itself a coroutine, whose captures would be gone once the
// lambda is. `into` must outlive the task.
QCoro::Task<> recordBooking(std::vector<CustomerBookingRequest>* into, CustomerBookingRequest request) {
    into->push_back(std::move(request));
    co_return;
}

// Counts the question, then answers it, so a test can tell "asked and agreed" from "not asked at
// all".
QCoro::Task<bool> answer(bool value, int* asked) {
    ++*asked;
    co_return value;
}

QCoro::Task<> nothing() { co_return; }

// Alert ports that answer the blacklist warning with `proceed` and count what was shown.
CustomerAlertPorts alertPorts(bool proceed, int* blacklist, int* allergy) {
    // The blacklist warning is the one port here whose answer can stop the chain. Notes are
    // reported as not shown before, so earlier runs do not silence anything. The counters are held
    // by pointer and must outlive the ports.
    CustomerAlertPorts ports;
    ports.blacklistWarning = [proceed, blacklist](models::CustomerUiModel) { return answer(proceed, blacklist); };
    ports.allergyAlert = [allergy](models::CustomerUiModel) {
        ++*allergy;
        return nothing();
    };
    ports.notesAlert = [](models::CustomerUiModel) { return nothing(); };
    ports.notesShownBefore = [](std::int64_t) { return false; };
    return ports;
}

// A package source that answers a fixed list.
class FakePackages : public CustomerPackageSource {
public:
    // The one part of this source that a test sets: each read answers a copy of it for any
    // customer. The other members complete at once with empty results and change nothing.
    std::vector<CustomerPackageDto> packages;
    QCoro::Task<std::vector<CustomerPackageDto>> forCustomer(std::int64_t) override { co_return packages; }
    QCoro::Task<std::vector<CustomerPackageUsageDto>> usage(std::int64_t) override { co_return {}; }
    QCoro::Task<std::vector<CustomerPackageTxnDto>> transactions(std::int64_t) override { co_return {}; }
    QCoro::Task<PackageRefundPreviewDto> refundPreview(std::int64_t, std::optional<Money>) override { co_return {}; }
    QCoro::Task<PackageReversalPreview> reversalPreview(std::int64_t, std::string, QString, std::optional<Money>) override {
        co_return {};
    }
    QCoro::Task<> commitReversal(std::int64_t, std::optional<std::string>, models::Json, std::string, QString) override {
        co_return;
    }
    QCoro::Task<> adjust(std::int64_t, QString, std::optional<std::int64_t>, std::optional<std::int64_t>,
                         std::optional<Money>) override {
        co_return;
    }
    QCoro::Task<> extend(std::int64_t, QDateTime, std::optional<std::int64_t>) override { co_return; }
};

// Built through the real JSON reader, so the text must hold the required members, packageId among
// them, and defaults apply as in a real reply.
CustomerPackageDto fakePackage(const std::string& json) {
    return CustomerPackageDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(json)));
}


// Every look: English and Traditional Chinese by the harness, then Simplified Chinese, light and dark.
void shotDetailLooks(test::QmlHarness& harness, const QString& name) {
    // The harness covers its own languages first; Simplified Chinese is then added by hand, named
    // for instance "customers_more_menu_zh_Hans_dark".
    harness.shotEveryLook(name);
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    for (bool dark : {false, true}) {
        harness.theme().setDark(dark);
        harness.look(name + "_zh_Hans" + (dark ? "_dark" : "_light"), activeLanguage(), harness.theme().dark());
    }
    // Language and theme are shared by the rest of the test, so both are put back: the checks that
    // follow compare English words.
    harness.theme().setDark(false);
    setActiveLanguage(AppLanguage::English);
}
} // namespace

TEST(CustomerActivityRows, TitlesAndLinesByKindAndStatus) {
    setActiveLanguage(AppLanguage::English);
    // Builds one log entry. An empty `cents` leaves the amount unset, which is not the same as
    // zero: the rows below leave out an unset amount rather than show $0.00.
    const auto event = [](const char* kind, std::optional<QString> status, std::optional<std::int64_t> cents,
                          std::optional<QString> detail, std::optional<QString> staff) {
        CustomerActivityDto e;
        e.kind = QString::fromLatin1(kind);
        e.status = std::move(status);
        if (cents)
            e.amount = Money::fromCents(*cents);
        e.detail = std::move(detail);
        e.staffName = std::move(staff);
        return e;
    };
    struct Case {
        CustomerActivityDto event;
        const char* title;
        const char* subtitle;
        bool money;
    };
    // The detail is trimmed, so " Gel " reads "Gel". A payment without an amount drops its detail
    // too, yet still counts as money. An adjustment takes its title from its sign: -500 reads as
    // credit used, and an unset amount as added. A deleted note gives its author but not its text.
    // An unknown kind falls back to a general title and keeps its detail, so a newer primary's
    // entries still show.
    const Case cases[] = {
        {event("appointment", QStringLiteral("no_show"), {}, QStringLiteral(" Gel "), QStringLiteral("Mia")), "Appointment No-show", "Gel  ·  by Mia", false},
        {event("appointment", QStringLiteral("booked"), {}, {}, {}), "Appointment Scheduled", "", false},
        {event("payment", {}, 4550, QStringLiteral("Gel"), QStringLiteral("Mia")), "Payment Received", "$45.50 for Gel  ·  by Mia", true},
        {event("payment", {}, {}, QStringLiteral("Gel"), {}), "Payment Received", "", true},
        {event("store_credit", QStringLiteral("redeem"), 500, {}, {}), "Store Credit Used", "+$5.00", true},
        {event("store_credit", QStringLiteral("adjust"), -500, QStringLiteral("fix"), {}), "Store Credit Used", "-$5.00  ·  fix", true},
        {event("store_credit", QStringLiteral("adjust"), {}, {}, {}), "Store Credit Added", "", true},
        {event("store_credit", QStringLiteral("refund"), 700, {}, {}), "Store Credit Refunded", "+$7.00", true},
        {event("egift_return", QStringLiteral("resolved"), 1000, QStringLiteral("•••• 1234"), {}), "E-Gift return paid in cash", "E-Gift •••• 1234  ·  $10.00", true},
        {event("note_added", {}, {}, QStringLiteral("Likes tea"), QStringLiteral("Mia")), "Note Added", "\"Likes tea\"  ·  by Mia", false},
        {event("note_deleted", {}, {}, QStringLiteral("gone"), QStringLiteral("Mia")), "Note Deleted", "by Mia", false},
        {event("package", QStringLiteral("frozen"), {}, QStringLiteral("Ten facials"), {}), "Package Updated", "Ten facials", false},
        {event("something_new", {}, {}, QStringLiteral("d"), {}), "Activity Log", "d", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const ActivityRow row = activityRow(c.event);
        EXPECT_EQ(row.title, QString::fromUtf8(c.title));
        EXPECT_EQ(row.subtitle, QString::fromUtf8(c.subtitle));
        EXPECT_EQ(row.money, c.money);
    }
    // With a balance the line grows in a fixed order: card, amount, balance after payment, staff.
    CustomerActivityDto egift = event("egift", {}, 2000, QStringLiteral("•••• 9"), QStringLiteral("Mia"));
    egift.balanceAfter = Money::fromCents(3000);
    EXPECT_EQ(activityRow(egift).subtitle, QStringLiteral("E-Gift •••• 9  ·  $20.00  ·  Balance after payment: $30.00  ·  by Mia"));
    // The amount and the service are joined by a pattern of the language itself, a full-width
    // comma instead of "for", so the line cannot be put together from translated words.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(activityRow(event("payment", {}, 4550, QStringLiteral("Gel"), QStringLiteral("Mia"))).subtitle,
              QString::fromUtf8("$45.50，Gel  ·  由 Mia"));
    // The day labels below are expected in English.
    setActiveLanguage(AppLanguage::English);
    const QDate today(2025, 3, 12);
    // The label depends on the day passed as today and not on the machine's clock: that day and
    // the one before get words, earlier ones a date.
    EXPECT_EQ(activityDayLabel(today, today), QStringLiteral("Today"));
    EXPECT_EQ(activityDayLabel(today.addDays(-1), today), QStringLiteral("Yesterday"));
    EXPECT_EQ(activityDayLabel(QDate(2025, 1, 5), today), QStringLiteral("Jan 5, 2025"));
}

TEST(CustomerDetailActions, TheActivityLogShowsANewNoteFiltersAndIgnoresAReplyAfterClosing) {
    DetailStore store;
    qint64 id = 0;
    auto vm = store.screenOn(&id);
    // Written before the screen is shown, with markup in the text, so that the log can later prove
    // it displays the tags as typed.
    ASSERT_TRUE(store.addNote(id, QStringLiteral("<b>Prefers</b> mornings")));

    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("customerActionMore")) != nullptr; }));
    QQuickItem* more = test::findVisibleItem(root, QStringLiteral("customerActionMore"));
    // Searches again on each call: the menu's items can be found only while it is open, so a
    // pointer kept from earlier could be stale.
    const auto moreShown = [&] { return test::findVisibleItem(root, QStringLiteral("customerMoreActivity")) != nullptr; };
    harness.click(more);
    ASSERT_TRUE(test::waitUntil(moreShown));
    // Both positions are mapped to the scene, since the menu and the button have different
    // parents. The first entry's top must be at or below the button's bottom edge.
    EXPECT_GE(test::findVisibleItem(root, QStringLiteral("customerMoreCheckIn"))->mapToScene(QPointF(0, 0)).y(),
              more->mapToScene(QPointF(0, more->height())).y()) << "the menu opens under its button";
    QTest::keyClick(&harness.view(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !moreShown(); })) << "Escape closes it";
    harness.click(more);
    ASSERT_TRUE(test::waitUntil(moreShown));
    // A click on the button while its menu is open must leave it closed. If the outside-tap
    // handling closed the menu and the button then opened it again, this wait would fail.
    harness.click(more);
    EXPECT_TRUE(test::waitUntil([&] { return !moreShown(); })) << "its button closes it again";
    harness.click(more);
    ASSERT_TRUE(test::waitUntil(moreShown));
    // The tap lands on a tab outside the menu. One click has to do both things, close the menu and
    // select tab 3, without setting off a menu entry.
    harness.click(test::findVisibleItem(root, QStringLiteral("customerDetailTab-3")));
    EXPECT_TRUE(test::waitUntil([&] { return !moreShown(); })) << "a tap outside closes it";
    EXPECT_EQ(vm->detailTab(), 3) << "and reaches the tab it landed on";
    EXPECT_FALSE(vm->activity()->open());
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("customerArchiveDialog")), nullptr) << "and runs nothing of the menu";
    vm->setDetailTab(0);
    harness.click(more);
    ASSERT_TRUE(test::waitUntil(moreShown));
    shotDetailLooks(harness, QStringLiteral("customers_more_menu"));
    harness.click(test::findVisibleItem(root, QStringLiteral("customerMoreActivity")));
    EXPECT_TRUE(test::waitUntil([&] { return !moreShown(); })) << "the menu closes first";
    ASSERT_TRUE(vm->activity()->open());
    // Opening starts a read, so the items are looked at only after loading has ended.
    ASSERT_TRUE(test::waitUntil([&] { return !vm->activity()->loading(); }));
    ASSERT_FALSE(vm->activity()->items().empty());
    EXPECT_EQ(vm->activity()->items().front().kind, QStringLiteral("note_added"));
    // The tags must appear literally within the quotes; if the row took its text as rich text,
    // they would vanish and only "Prefers" in bold would remain.
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("\"<b>Prefers</b> mornings\"")); }))
        << "the note's text shows as plain text";
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Today")));
    shotDetailLooks(harness, QStringLiteral("customers_activity_dialog"));

    QQuickItem* filter = test::findVisibleItem(root, QStringLiteral("customerActivityFilter"));
    ASSERT_NE(filter, nullptr);
    const auto filterShown = [&] { return test::findVisibleItem(root, QStringLiteral("customerActivityFilter-account")) != nullptr; };
    harness.click(filter);
    ASSERT_TRUE(test::waitUntil(filterShown));
    // With the filter open above the log, Escape belongs to the innermost of the two. The log must
    // survive it.
    QTest::keyClick(&harness.view(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !filterShown(); })) << "Escape closes the filter";
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("customerActivityDialog")), nullptr) << "and leaves the log open";
    harness.click(filter);
    ASSERT_TRUE(test::waitUntil(filterShown));
    shotDetailLooks(harness, QStringLiteral("customers_activity_filter_menu"));
    harness.click(test::findVisibleItem(root, QStringLiteral("customerActivityFilter-account")));
    EXPECT_TRUE(test::waitUntil([&] { return !filterShown(); })) << "a choice closes the filter";
    EXPECT_EQ(vm->activity()->kind(), QStringLiteral("account"));
    // Compared with the view model's own label, so the check holds whatever words the language
    // uses.
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(filter).contains(vm->activity()->kindLabel()); }))
        << "the trigger shows the choice";
    ASSERT_TRUE(test::waitUntil([&] { return !vm->activity()->loading(); }));
    // Edits and archiving are the kinds the account filter may let through; the note written at
    // the start must not be among them.
    for (const auto& e : vm->activity()->items())
        EXPECT_TRUE(e.kind == u"profile_edited" || e.kind == u"archived") << e.kind.toStdString();

    vm->activity()->setKind(QStringLiteral("all"));
    ASSERT_TRUE(test::waitUntil([&] { return !vm->activity()->loading(); }));
    // Counts appointment entries by the icon of the rows as shown, not by the items read, because
    // the switch below works on what is displayed.
    const auto calendarRows = [&] {
        int n = 0;
        for (const QVariant& row : vm->activity()->rows())
            n += row.toMap().value(QStringLiteral("icon")).toString() == u"calendar";
        return n;
    };
    // Without at least one such row to begin with, the zero expected after the switch would prove
    // nothing.
    ASSERT_GT(calendarRows(), 0) << "the demonstration customer has appointments";
    // Turning appointments off takes them out of rows already loaded, without waiting for another
    // read, and removes their filter choice as well.
    vm->setAppointmentsEnabled([] { return false; });
    EXPECT_EQ(calendarRows(), 0) << "appointments leave the log while the module is off";
    for (const QVariant& option : vm->activity()->kindOptions())
        EXPECT_NE(option.toMap().value(QStringLiteral("value")).toString(), QStringLiteral("appointments"));

    // Choosing a kind starts a new read, and the log is closed soon after, possibly before the
    // reply has come.
    vm->activity()->setKind(QStringLiteral("notes"));
    harness.click(filter);
    ASSERT_TRUE(test::waitUntil(filterShown));
    harness.click(test::findVisibleItem(root, QStringLiteral("customerDialogClose")));
    EXPECT_TRUE(test::waitUntil([&] { return !filterShown(); })) << "a tap outside closes the filter";
    EXPECT_FALSE(vm->activity()->open()) << "and reaches the close button it landed on";
    // Waits until no request is in flight, so a late reply has had its chance to arrive before the
    // log is checked for staying empty.
    store.settle();
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("customerActivityDialog")), nullptr) << "the log's dialog goes with it";
    EXPECT_TRUE(vm->activity()->items().empty()) << "a page that lands after closing is dropped";
    EXPECT_FALSE(vm->activity()->loading());
}

TEST(CustomerDetailActions, TheActivityLogEndsWithItsEmptyFailedOrLoadMoreLine) {
    DetailStore store;
    qint64 id = 0;
    auto vm = store.screenOn(&id);
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    CustomerActivityViewModel* log = vm->activity();
    // Ends when the log is not loading, whether the read succeeded or failed; the items and the
    // line shown tell which it was.
    const auto idle = [&] { return test::waitUntil([&] { return !log->loading(); }); };
    const auto shown = [&](const char* name) { return test::findVisibleItem(root, QString::fromLatin1(name)); };

    // Set before the log opens, because opening it starts the read that has to fail.
    store.transport->failActivity = true;
    vm->openActivity();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(test::waitUntil([&] { return shown("customerActivityError") != nullptr; }));
    EXPECT_EQ(test::visibleText(shown("customerActivityError")),
              QStringLiteral("We couldn't load the activity. Check the connection and try again."));
    // The two lines exclude each other: staff must not take a lost connection for a customer
    // without history.
    EXPECT_EQ(shown("customerActivityEmpty"), nullptr) << "a failed read is not an empty log";
    harness.look(QStringLiteral("customers_activity_failed_en_light"), AppLanguage::English, false);

    store.transport->failActivity = false;
    // Changing the kind reads again, now through the open gate, and the error line has to give way
    // to the empty one.
    log->setKind(QStringLiteral("notes"));
    ASSERT_TRUE(idle());
    ASSERT_TRUE(log->items().empty()) << "the customer starts without notes";
    ASSERT_TRUE(test::waitUntil([&] { return shown("customerActivityEmpty") != nullptr; }));
    EXPECT_EQ(test::visibleText(shown("customerActivityEmpty")), QStringLiteral("No activity yet."));
    EXPECT_EQ(shown("customerActivityError"), nullptr);
    harness.look(QStringLiteral("customers_activity_empty_zh_Hant_light"), AppLanguage::TraditionalChinese, false);
    EXPECT_EQ(test::visibleText(shown("customerActivityEmpty")), QString::fromUtf8("還沒有任何活動"));
    // A look leaves its language active, as the Chinese text just checked shows, so another look
    // in English brings back the words compared later.
    harness.look(QStringLiteral("customers_activity_reset"), AppLanguage::English, false);

    // One note more than a page: the last row of the first page offers the rest.
    for (int i = 1; i <= 31; ++i)
        ASSERT_TRUE(store.addNote(id, QStringLiteral("Note %1").arg(i)));
    // The kind is "notes" already, so it is moved to "all" and back to make the log read again,
    // now with the 31 notes.
    log->setKind(QStringLiteral("all"));
    log->setKind(QStringLiteral("notes"));
    ASSERT_TRUE(idle());
    // A page holds 30 entries, so one of the 31 is left for the second page.
    ASSERT_EQ(log->items().size(), 30u);
    QQuickItem* list = shown("customerActivityList");
    ASSERT_TRUE(list);
    // Scrolled to the end until the last row, with what rides under it, has been laid out there.
    const auto reachLoadMore = [&]() -> QQuickItem* {
        QQuickItem* found = nullptr;
        const bool reached = test::waitUntil([&] {
            // Repeated on each try: a list view estimates its length until the rows near the end
            // are laid out, so the end can move after the first jump.
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            harness.waitForFrame();
            found = shown("customerActivityLoadMore");
            return found && list->mapRectToScene(QRectF(0, 0, list->width(), list->height()))
                                .contains(found->mapRectToScene(QRectF(0, 0, found->width(), found->height())));
        });
        return reached ? found : nullptr;
    };
    QQuickItem* more = reachLoadMore();
    ASSERT_TRUE(more) << "more pages are offered at the log's end, where they can be reached";
    EXPECT_EQ(shown("customerActivityEmpty"), nullptr);
    harness.look(QStringLiteral("customers_activity_load_more_en_light"), AppLanguage::English, false);
    // In Traditional Chinese, dark: the rows are made again, the end is reached again.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    harness.theme().setDark(true);
    // Changing the language and theme makes the rows anew, so the earlier pointer may refer to a
    // destroyed item and must be looked up again before use.
    more = reachLoadMore();
    ASSERT_TRUE(more);
    EXPECT_EQ(test::visibleText(more), QString::fromUtf8("載入更多"));
    harness.look(QStringLiteral("customers_activity_load_more_zh_Hant_dark"), AppLanguage::TraditionalChinese, true);
    setActiveLanguage(AppLanguage::English);
    harness.theme().setDark(false);
    more = reachLoadMore();
    ASSERT_TRUE(more);
    harness.click(more);
    // Both conditions are needed: the second page is added to the first, giving 30 + 1 = 31, and
    // loading has to be over before the button's absence means anything.
    ASSERT_TRUE(test::waitUntil([&] { return log->items().size() == 31u && !log->loading(); }));
    EXPECT_EQ(shown("customerActivityLoadMore"), nullptr) << "nothing more after the last page";
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    ASSERT_TRUE(harness.waitForFrame());
    // The newest entry comes first, so the note written first ends up last, on the second page.
    EXPECT_TRUE(test::visibleText(list).contains(QStringLiteral("\"Note 1\""))) << "the oldest note is the last row";
    log->close();
    store.settle();
}

TEST(CustomerDetailActions, BookingRunsTheAlertChainAndGoesAheadWithoutNotesWhenTheyFail) {
    DetailStore store;
    qint64 id = 0;
    auto vm = store.screenOn(&id);
    ASSERT_TRUE(store.addNote(id, QStringLiteral("Do not book"), QStringLiteral("blacklist")));
    // A banner means the customer's notes have been read, so the hand-off below starts with the
    // blacklist note known.
    ASSERT_TRUE(test::waitUntil([&] { return !vm->alertBanner().isEmpty(); }));

    std::vector<CustomerBookingRequest> opened;
    // Takes the place of the booking form: instead of opening, each request is recorded for the
    // checks.
    vm->setOpenBooking([&opened](CustomerBookingRequest r) { return recordBooking(&opened, std::move(r)); });
    int blacklist = 0;
    int allergy = 0;
    // The warning will be answered with "do not proceed", which must end the hand-off with false
    // before the form is reached.
    vm->setAlertPorts(alertPorts(false, &blacklist, &allergy));
    EXPECT_FALSE(test::waitFor(vm->handOffToBooking(BookingMode::appointment, std::nullopt)));
    EXPECT_EQ(blacklist, 1);
    EXPECT_TRUE(opened.empty()) << "staff stopped at the blacklist warning";

    vm->setAlertPorts(alertPorts(true, &blacklist, &allergy));
    // The package id is carried through to the form as given; it is an arbitrary number here, not
    // one of the customer's packages.
    EXPECT_TRUE(test::waitFor(vm->handOffToBooking(BookingMode::appointment, 12)));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].mode, BookingMode::appointment);
    EXPECT_EQ(opened[0].packageId, std::optional<std::int64_t>(12));
    EXPECT_EQ(opened[0].customer.id, id);
    // The customer handed over carries the flag even though staff agreed to go ahead, so the form
    // can still show it.
    EXPECT_TRUE(opened[0].customer.isBlacklisted);

    // Another customer, whose notes cannot be read: one warning, then the form opens unchecked.
    store.transport->failNotes = true;
    // The gate is closed before the selection, because selecting a customer reads its notes as
    // well.
    vm->select(vm->masterRows()->at(1)->customerId);
    blacklist = 0;
    // Check-in gives nothing to wait on here, so the test waits for the second recorded request
    // instead.
    vm->checkIn();
    ASSERT_TRUE(test::waitUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened[1].mode, BookingMode::walkin);
    EXPECT_FALSE(opened[1].packageId.has_value());
    // Unread notes leave the flag unset: false here means "not known", and no blacklist warning
    // was shown either. The booking goes ahead all the same.
    EXPECT_FALSE(opened[1].customer.isBlacklisted);
    EXPECT_EQ(blacklist, 0);
    // Exactly one event, so the failure is recorded without being reported twice.
    EXPECT_EQ(store.eventsWith("alert_notes_load_failed"), 1);
    store.transport->failNotes = false;
    store.settle();
}

TEST(CustomerDetailActions, TheBookButtonFollowsTheAppointmentSwitch) {
    DetailStore store;
    qint64 id = 0;
    auto vm = store.screenOn(&id);
    // Held by reference in the switch passed below, so it must outlive the view model's use of it.
    bool on = true;
    vm->setAppointmentsEnabled([&on] { return on; });
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("customerActionBook")) != nullptr; }));
    on = false;
    // Changing the variable alone signals nothing to the screen. Setting the switch again makes it
    // look at the value anew.
    vm->setAppointmentsEnabled([&on] { return on; });
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("customerActionBook")) == nullptr; }));
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("customerActionMore")), nullptr) << "check-in stays in the menu";
    vm->openArchive();
    // Waits for a line that is expected first; without it, the missing appointment line below
    // could just mean that the dialog is not drawn yet.
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("Preserve all history and data")); }));
    EXPECT_FALSE(test::visibleText(root).contains(QStringLiteral("Cancel their upcoming single appointments")))
        << "no line on appointments while the module is off";
    harness.click(test::findVisibleItem(root, QStringLiteral("customerDialogClose")));
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("customerArchiveDialog")) == nullptr; }));
    store.settle();
}

TEST(CustomerDetailActions, EditingTheProfileSavesTagsBirthdayAndReferral) {
    DetailStore store;
    qint64 id = 0;
    auto vm = store.screenOn(&id);
    // The profile form is filled from the customer's detail, so that has to be loaded before
    // editing starts.
    ASSERT_TRUE(test::waitUntil([&] { return vm->detailState() == QStringLiteral("customer"); }));
    int phoneChecks = 0;
    // Takes the place of the question about a phone number already in use and always agrees. What
    // matters is how often it is asked.
    vm->profileEdit()->setConfirmSamePhone([&phoneChecks](std::optional<QString>, std::optional<qint64>) {
        return answer(true, &phoneChecks);
    });
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    vm->openEditProfile();
    CustomerProfileViewModel* p = vm->profileEdit();
    ASSERT_TRUE(p->open());
    ASSERT_NE(test::findVisibleItem(root, QStringLiteral("customerProfileDialog")), nullptr);

    const QString name = p->name();
    p->setName(QStringLiteral("   "));
    // A name of spaces counts as missing: nothing is saved, the dialog stays open and the error
    // appears at the field.
    EXPECT_FALSE(test::waitFor(p->saveNow()));
    EXPECT_EQ(p->nameError(), QStringLiteral("Please fill in all required fields"));
    EXPECT_TRUE(p->open());
    p->setName(name + QStringLiteral("x"));
    EXPECT_TRUE(p->nameError().isEmpty()) << "the error goes with the first valid keystroke";

    // Three tags are entered: one with spaces around it, the same one again, and a blank one.
    // Trimming makes the first two equal, so "VIP" is kept once; the blank one adds nothing but
    // still closes the input.
    p->openTagInput();
    p->commitTag(QStringLiteral(" VIP "));
    p->openTagInput();
    p->commitTag(QStringLiteral("VIP"));
    p->openTagInput();
    p->commitTag(QStringLiteral("   "));
    EXPECT_FALSE(p->tagInputOpen());
    EXPECT_EQ(p->tags().count(QStringLiteral("VIP")), 1);
    const QString birthdayBefore = p->birthdayText();
    // Whether the demonstration customer has a birthday is up to the seeded data, so the starting
    // date is checked only when it has none: 2025 - 30 = 1995.
    if (birthdayBefore.isEmpty()) {
        EXPECT_EQ(p->birthdayPickerStart(), QDate(1995, 1, 1)) << "thirty years back, on 1 January";
    }
    // The store's today is 12 March 2025, so this is one day too late and the earlier value must
    // stay.
    p->setBirthday(QDate(2025, 3, 13));
    EXPECT_EQ(p->birthdayText(), birthdayBefore) << "no date after today";
    p->setBirthday(QDate(1990, 6, 15));
    harness.click(test::findVisibleItem(root, QStringLiteral("profileReferral")));
    shotDetailLooks(harness, QStringLiteral("customers_profile_dialog"));
    harness.click(test::findVisibleItem(root, QStringLiteral("profileReferral-Instagram")));
    EXPECT_EQ(p->referral(), QStringLiteral("Instagram"));

    ASSERT_TRUE(test::waitFor(p->saveNow()));
    // The phone was not touched, so saving must not ask about it.
    EXPECT_EQ(phoneChecks, 0) << "an unchanged phone is not looked up";
    EXPECT_FALSE(p->open());
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("customerProfileDialog")) == nullptr; }))
        << "a saved profile closes its dialog";
    // The new name and tag are read from the customer's detail and not from the form, which shows
    // that the change reached the primary and came back.
    ASSERT_TRUE(test::waitUntil([&] {
        const QVariantMap d = vm->detail();
        return d.value(QStringLiteral("name")).toString() == name + QStringLiteral("x") &&
               d.value(QStringLiteral("tags")).toStringList().contains(QStringLiteral("VIP"));
    })) << "the list re-read with the saved profile";

    // Opened afresh, the form is filled from the record read again, so the birthday and referral
    // prove to be saved and not merely left over.
    vm->openEditProfile();
    ASSERT_TRUE(p->open());
    EXPECT_EQ(p->birthdayText(), QStringLiteral("Jun 15, 1990"));
    EXPECT_EQ(p->referral(), QStringLiteral("Instagram"));
    p->setPhone(QStringLiteral("5550199"));
    EXPECT_TRUE(test::waitFor(p->saveNow()));
    EXPECT_EQ(phoneChecks, 1) << "a changed phone is checked";
    store.settle();
}

TEST(CustomerDetailActions, TheReferralMenuLeavesItsBoxUncoveredAndClosesOnEscapeATapOutsideOrAChoice) {
    DetailStore store;
    qint64 id = 0;
    auto vm = store.screenOn(&id);
    ASSERT_TRUE(test::waitUntil([&] { return vm->detailState() == QStringLiteral("customer"); }));
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    vm->openEditProfile();
    CustomerProfileViewModel* p = vm->profileEdit();
    ASSERT_TRUE(p->open());
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("profileReferral")) != nullptr; }));
    QQuickItem* box = test::findVisibleItem(root, QStringLiteral("profileReferral"));
    // Finds a menu entry by its label, or null while the menu is closed; so one entry's presence
    // serves as the sign of an open menu.
    const auto option = [&](const char* label) {
        return test::findVisibleItem(root, QStringLiteral("profileReferral-") + QString::fromUtf8(label));
    };
    const auto menuShown = [&] { return option("Instagram") != nullptr; };
    const auto birthdayPicker = [&] { return test::findVisibleItem(root, QStringLiteral("profileBirthdayPicker")); };
    const QString referralBefore = p->referral();

    harness.click(box);
    ASSERT_TRUE(test::waitUntil(menuShown));
    // "Walk-in" is the first entry and "Other" the last, so together they mark the menu's extent.
    const double firstTop = option("Walk-in")->mapToScene(QPointF(0, 0)).y();
    const double lastBottom = option("Other")->mapToScene(QPointF(0, option("Other")->height())).y();
    // The menu may open below the box or above it, depending on the space left; either way it must
    // not overlap the box, which has to stay clickable to close it.
    EXPECT_TRUE(firstTop >= box->mapToScene(QPointF(0, box->height())).y() || lastBottom <= box->mapToScene(QPointF(0, 0)).y())
        << "the menu leaves its box uncovered: " << firstTop << " to " << lastBottom;
    EXPECT_LE(lastBottom, harness.view().height()) << "and stays inside the window";
    shotDetailLooks(harness, QStringLiteral("customers_profile_referral_menu"));
    harness.click(box);
    EXPECT_TRUE(test::waitUntil([&] { return !menuShown(); })) << "its box closes it again";
    EXPECT_EQ(p->referral(), referralBefore) << "without choosing a source";

    harness.click(box);
    ASSERT_TRUE(test::waitUntil(menuShown));
    // Escape is taken by the menu alone. If the dialog got it too, the edits in the form would be
    // lost.
    QTest::keyClick(&harness.view(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !menuShown(); })) << "Escape closes it";
    EXPECT_TRUE(p->open()) << "and leaves the dialog open";

    harness.click(box);
    ASSERT_TRUE(test::waitUntil(menuShown));
    // The chooser must be absent beforehand, so that its appearance after the next click can be
    // put down to that click.
    ASSERT_EQ(birthdayPicker(), nullptr);
    // One tap has two effects here: it closes the referral menu and opens the birthday chooser
    // beneath it.
    harness.click(test::findVisibleItem(root, QStringLiteral("profileBirthday")));
    EXPECT_TRUE(test::waitUntil([&] { return !menuShown(); })) << "a tap outside closes it";
    EXPECT_TRUE(test::waitUntil([&] { return birthdayPicker() != nullptr; })) << "and that tap reaches the box it landed on";

    harness.click(box);
    ASSERT_TRUE(test::waitUntil(menuShown));
    harness.click(option("Instagram"));
    EXPECT_TRUE(test::waitUntil([&] { return !menuShown(); })) << "a choice closes it";
    EXPECT_TRUE(test::visibleText(box).contains(QStringLiteral("Instagram"))) << test::visibleText(box).toStdString();
    harness.click(box);
    ASSERT_TRUE(test::waitUntil(menuShown));
    EXPECT_TRUE(test::visibleText(option("Instagram")).contains(QStringLiteral("Instagram")));
    // Compared with the theme's own colour rather than a fixed one, so the check survives a change
    // of palette.
    EXPECT_EQ(option("Instagram")->property("color").value<QColor>(), harness.theme().selectedRowFill())
        << "the chosen source is marked when the menu opens again";

    harness.click(test::findVisibleItem(root, QStringLiteral("customerDialogClose")));
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("customerProfileDialog")) == nullptr; }));
    // The menu could outlive its dialog if it were drawn above it on its own, so its absence is
    // checked separately.
    EXPECT_FALSE(menuShown()) << "the menu goes with its dialog";
    store.settle();
}

TEST(CustomerDetailActions, ThePackagesCardShowsTheStoresPackagesAndOrdersRows) {
    DetailStore store;
    qint64 id = 0;
    auto vm = store.screenOn(&id);
    vm->setDetailTab(3);
    // The state is "none" until the packages have been read, so this waits for the reply whatever
    // it holds.
    ASSERT_TRUE(test::waitUntil([&] { return vm->packagesView().value(QStringLiteral("state")).toString() != u"none"; }));
    // Counted in the database itself, since the seeding decides whether this customer owns any
    // packages; the card must then show rows or its empty state to match.
    const auto owned = std::get<std::int64_t>(
        *store.primary().db->selectValue("SELECT COUNT(*) FROM customer_packages WHERE customer_id = ?", {id}));
    EXPECT_EQ(vm->packagesView().value(QStringLiteral("state")).toString(),
              owned > 0 ? QStringLiteral("rows") : QStringLiteral("empty"))
        << "the primary serves the customer's packages: " << owned;
    if (owned > 0) {
        EXPECT_EQ(vm->packagesView().value(QStringLiteral("rows")).toList().size(), owned);
    }

    auto fake = std::make_shared<FakePackages>();
    // The expired package comes first on purpose, so that the order expected below can result only
    // from sorting.
    fake->packages = {
        fakePackage(R"({"id": 1, "packageId": 1, "name": "Old", "paidAmount": 50, "status": "active", "totalSessions": 5,
                        "remainingSessions": 2, "expiresAt": "2025-01-01T00:00:00.000"})"),
        fakePackage(R"({"id": 2, "packageId": 1, "name": "Done", "paidAmount": 50, "status": "active", "totalSessions": 5,
                        "remainingSessions": 0})"),
        fakePackage(R"({"id": 3, "packageId": 1, "name": "Ten facials", "paidAmount": 300, "status": "active",
                        "totalSessions": 10, "remainingSessions": 4})"),
    };
    // Closing the detail first makes the selection below start over and read from the new source,
    // instead of keeping the packages already shown for the same customer.
    vm->closeDetail();
    vm->setPackageSource([fake] { return fake; });
    vm->select(id);
    vm->setDetailTab(3);
    ASSERT_TRUE(test::waitUntil([&] { return vm->packagesView().value(QStringLiteral("state")).toString() == u"rows"; }));
    const QVariantList rows = vm->packagesView().value(QStringLiteral("rows")).toList();
    ASSERT_EQ(rows.size(), 3);
    // Usable packages first in the order received (the one with nothing left is still active), then
    // the expired one.
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Done"));
    // Used is the total less what remains: 5 - 0 = 5 here, and 10 - 4 = 6 for the next row.
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("usage")).toString(), QStringLiteral("5 of 5 used"));
    EXPECT_EQ(rows[1].toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Ten facials"));
    EXPECT_EQ(rows[1].toMap().value(QStringLiteral("usage")).toString(), QStringLiteral("6 of 10 used"));
    EXPECT_EQ(rows[1].toMap().value(QStringLiteral("expiry")).toString(), QStringLiteral("No expiry"));
    EXPECT_TRUE(rows[1].toMap().value(QStringLiteral("bookable")).toBool());
    // The stored status is still "active"; the card works out "Expired" from the date, 1 January,
    // which lies before the store's 12 March.
    EXPECT_EQ(rows[2].toMap().value(QStringLiteral("status")).toString(), QStringLiteral("Expired"));
    EXPECT_EQ(rows[2].toMap().value(QStringLiteral("expiry")).toString(), QStringLiteral("Expiry: Jan 1, 2025"));

    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("packageRow-3")) != nullptr; }));
    shotDetailLooks(harness, QStringLiteral("customers_packages_tab"));
    std::vector<CustomerBookingRequest> opened;
    vm->setOpenBooking([&opened](CustomerBookingRequest r) { return recordBooking(&opened, std::move(r)); });
    harness.click(test::findVisibleItem(root, QStringLiteral("packageBook-3")));
    ASSERT_TRUE(test::waitUntil([&] { return opened.size() == 1; }));
    // Booking from a row takes that row's package along, so the form knows what the visit is to be
    // paid with.
    EXPECT_EQ(opened[0].packageId, std::optional<std::int64_t>(3));
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("packageBook-1")), nullptr) << "an expired card is not booked with";
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("packageMore-1")), nullptr) << "its actions still open";
    store.settle();
}

TEST(CustomerDetailActions, AnAlertNoteRefreshesTheCartHoldingThatCustomerOnly) {
    DetailStore store;
    qint64 id = 0;
    auto vm = store.screenOn(&id);
    std::vector<qint64> synced;
    // Records which customers' carts would be refreshed, in order, so that a refresh too many
    // shows as well.
    vm->setCartAlertSync([&synced](qint64 customerId) { synced.push_back(customerId); });
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    // Writes a note through the dialog the screen itself opens, unlike the store's helper, because
    // the cart's refresh hangs on the screen's own handling of the saved note. The -1 asks for a
    // new note.
    const auto writeNote = [&](const QString& text, const QString& type) {
        vm->openNote(-1);
        QQuickItem* dialog = nullptr;
        EXPECT_TRUE(test::waitUntil([&] { return (dialog = test::findVisibleItem(root, QStringLiteral("customerNoteDialog"))) != nullptr; }));
        // The view model is taken from the dialog's "vm" property. Without a dialog the result is
        // null and the lambda returns false, which the caller's assertion reports.
        auto* note = dialog ? qobject_cast<CustomerNoteDialogViewModel*>(dialog->property("vm").value<QObject*>()) : nullptr;
        if (!note)
            return false;
        note->setText(text);
        note->setType(type);
        return test::waitFor(note->write());
    };
    ASSERT_TRUE(writeNote(QStringLiteral("Likes tea"), QStringLiteral("general")));
    EXPECT_TRUE(synced.empty()) << "an ordinary note raises no alert";
    // The first dialog has to be gone before the second is opened, or the search would find the
    // old one and write into its view model.
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("customerNoteDialog")) == nullptr; }));
    ASSERT_TRUE(writeNote(QStringLiteral("Nut allergy"), QStringLiteral("allergy")));
    // One entry in total: the allergy note asked for a refresh and the ordinary one before it did
    // not.
    EXPECT_EQ(synced, std::vector<qint64>{id});

    models::CustomerDto held;
    held.id = id;
    std::optional<std::int64_t> selected = id;
    int replaced = 0;
    CartCustomerPort port;
    port.selectedCustomerId = [&selected] { return selected; };
    // The cart passes its current customer through `update` and keeps the result, so the alerts
    // are changed on what the cart holds now. The id is checked again at this point, since the
    // cart may have moved to another customer while the notes were being read.
    port.refreshAlerts = [&](std::int64_t customerId, const std::function<models::CustomerDto(const models::CustomerDto&)>& update) {
        if (selected == customerId) {
            held = update(held);
            ++replaced;
        }
    };
    // Called directly, because the screen's hook above only records ids. The notes come from the
    // primary, so the allergy just written should reach the held customer.
    test::waitFor(syncCartCustomerAlerts(port, store.services(), id));
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(held.allergyNotes.contains(QStringLiteral("Nut allergy")));
    // Any other id will do; it need not exist in the store.
    selected = id + 1000;
    test::waitFor(syncCartCustomerAlerts(port, store.services(), id));
    EXPECT_EQ(replaced, 1) << "a cart holding another customer is left alone";
    selected = id;
    store.transport->failNotes = true;
    // A failed read of the notes is logged and does not throw, so saving a note is not spoiled by
    // a cart that could not be refreshed.
    test::waitFor(syncCartCustomerAlerts(port, store.services(), id));
    EXPECT_EQ(store.eventsWith("cart_customer_alert_refresh_failed"), 1);
    store.transport->failNotes = false;
    store.settle();
}

TEST(CustomerDetailActions, ANewCustomerFromTheProfileFormStandsFirstWithItsTagsAndFirstNote) {
    DetailStore store;
    auto vm = std::make_unique<CustomersScreenViewModel>(store.services());
    ASSERT_TRUE(test::waitUntil([&] { return vm->bodyState() == QStringLiteral("rows"); }));
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    vm->openNewCustomer();
    CustomerProfileViewModel* p = vm->profileEdit();
    ASSERT_TRUE(p->open());
    // The same view model serves editing and creating; this tells the two apart, and the field for
    // a first note is waited for next.
    ASSERT_TRUE(p->creating());
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("profileNotes")) != nullptr; }));
    // A new customer starts without a name, so the first attempt is refused and the form stays
    // usable for the second.
    EXPECT_FALSE(test::waitFor(p->saveNow())) << "no name";
    EXPECT_EQ(p->nameError(), QStringLiteral("Please fill in all required fields"));
    p->setName(QStringLiteral("Zed Newcomer"));
    p->openTagInput();
    p->commitTag(QStringLiteral("Walk-in VIP"));
    p->setNotes(QStringLiteral("  Sensitive scalp  "));
    shotDetailLooks(harness, QStringLiteral("customers_new_customer_filled"));
    ASSERT_TRUE(test::waitFor(p->saveNow()));
    EXPECT_FALSE(p->open());
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("customerProfileDialog")) == nullptr; }));
    // The new customer is pinned and selected, so it can be seen wherever its name would fall in
    // the list. The presence is asserted first because the next line dereferences it.
    ASSERT_TRUE(vm->pinnedId().has_value());
    EXPECT_EQ(vm->selectedId(), *vm->pinnedId());
    ASSERT_TRUE(test::waitUntil([&] {
        // The whole list is compared, so a tag too many would fail as well as a missing one.
        return vm->detail().value(QStringLiteral("tags")).toStringList() == QStringList{QStringLiteral("Walk-in VIP")};
    }));
    // The note is looked for until it turns up, since the notes may be read later than the
    // profile. It was typed with two spaces on either side.
    EXPECT_TRUE(test::waitUntil([&] {
        for (const QVariant& n : vm->notes())
            if (n.toMap().value(QStringLiteral("content")).toString() == u"Sensitive scalp")
                return true;
        return false;
    })) << "the first note is saved trimmed";
    store.settle();
}

// The profile's birthday chooser: its steppers move the month and the year within the 28 days every
// month has, and the day across months; "Done" gives the birthday the day shown, never one after today.
TEST(CustomerDetailActions, TheBirthdayChooserStepsMonthDayAndYearAndTakesNoDayAfterToday) {
    DetailStore store;
    qint64 id = 0;
    auto vm = store.screenOn(&id);
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    CustomerProfileViewModel* p = vm->profileEdit();
    vm->openEditProfile();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("profileBirthday")) != nullptr; }));
    harness.click(test::findVisibleItem(root, QStringLiteral("profileBirthday")));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("profileBirthdayPicker")) != nullptr; }));
    shotDetailLooks(harness, QStringLiteral("customers_birthday_picker"));
    // The box works as a switch: a second click closes the chooser again.
    harness.click(test::findVisibleItem(root, QStringLiteral("profileBirthday")));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("profileBirthdayPicker")) == nullptr; }));

    // January 31 is chosen because February has no such day, which puts the month stepper's limit
    // to the test.
    p->setBirthday(QDate(1990, 1, 31));
    harness.click(test::findVisibleItem(root, QStringLiteral("profileBirthday")));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("profileBirthdayPicker")) != nullptr; }));
    // Reads a stepper's whole text, arrows included. The item is searched for anew each time, as
    // it exists only while the chooser is open.
    const auto shown = [&](const char* stepper) {
        return test::visibleText(test::findVisibleItem(root, QString::fromLatin1(stepper)));
    };
    EXPECT_TRUE(shown("profileBirthdayMonth").contains(QStringLiteral("Jan"))) << "it opens on the birthday";
    EXPECT_TRUE(shown("profileBirthdayDay").contains(QStringLiteral("31")));
    // The month reads in the screen's language, and follows it while the chooser is open.
    for (const auto& [language, month] : {std::pair{AppLanguage::TraditionalChinese, "1月"},
                                          std::pair{AppLanguage::SimplifiedChinese, "1月"},
                                          std::pair{AppLanguage::English, "Jan"}}) {
        setActiveLanguage(language);
        // The exact text is compared, arrows and line breaks included: a mere search for "1月"
        // would also be satisfied by "11月". English stands last in the list, so the checks after
        // the loop read English again.
        const QString wanted = QString::fromUtf8("‹\n%1\n›").arg(QString::fromUtf8(month));
        EXPECT_TRUE(test::waitUntil([&] { return shown("profileBirthdayMonth") == wanted; }))
            << shown("profileBirthdayMonth").toStdString();
    }
    const auto tap = [&](const char* arrow) { harness.click(test::findVisibleItem(root, QString::fromLatin1(arrow))); };
    // From January 31 a month on gives February 28, not March 3.
    tap("profileBirthdayMonth-on");
    EXPECT_TRUE(shown("profileBirthdayMonth").contains(QStringLiteral("Feb")));
    EXPECT_TRUE(shown("profileBirthdayDay").contains(QStringLiteral("28"))) << "a month on keeps the day up to the 28th";
    // February 1990 has 28 days, so a day on is March 1. Unlike the month stepper, this one moves
    // through the calendar without a limit on the day.
    tap("profileBirthdayDay-on");
    EXPECT_TRUE(shown("profileBirthdayMonth").contains(QStringLiteral("Mar"))) << "a day on crosses into the next month";
    EXPECT_TRUE(shown("profileBirthdayDay").contains(QStringLiteral("1")));
    tap("profileBirthdayYear-back");
    EXPECT_TRUE(shown("profileBirthdayYear").contains(QStringLiteral("1989")));
    // The steps so far have changed the chooser alone; the birthday still holds the value it was
    // opened with.
    EXPECT_EQ(p->birthdayText(), QStringLiteral("Jan 31, 1990")) << "nothing is taken before Done";
    harness.click(test::findVisibleItem(root, QStringLiteral("profileBirthdayDone")));
    // January 31, 1990 has become March 1, 1989 by way of one month on, one day on and one year
    // back.
    EXPECT_EQ(p->birthdayText(), QStringLiteral("Mar 1, 1989"));
    EXPECT_TRUE(test::waitUntil([&] {
        return test::visibleText(test::findVisibleItem(root, QStringLiteral("profileBirthday"))).contains(QStringLiteral("Mar 1, 1989"));
    }));

    harness.click(test::findVisibleItem(root, QStringLiteral("profileBirthday")));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("profileBirthdayPicker")) != nullptr; }));
    EXPECT_TRUE(shown("profileBirthdayYear").contains(QStringLiteral("1989"))) << "it opens on the new birthday";
    // Steps through the view model, as 37 clicks would be needed otherwise: 1989 + 37 = 2026. The
    // chooser may show such a date, since March 1, 2026 is refused only when it is taken.
    p->stepPickerYear(37);
    EXPECT_TRUE(shown("profileBirthdayYear").contains(QStringLiteral("2026")));
    harness.click(test::findVisibleItem(root, QStringLiteral("profileBirthdayDone")));
    // Done with a date after the store's 12 March 2025 leaves the birthday as it was.
    EXPECT_EQ(p->birthdayText(), QStringLiteral("Mar 1, 1989")) << "a day after today is no birthday";
    // Closes the dialog by its own method and without saving, so the birthday chosen here is not
    // written to the store.
    QMetaObject::invokeMethod(test::findVisibleItem(root, QStringLiteral("customerProfileDialog")), "close");
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("customerProfileDialog")) == nullptr; }));
    store.settle();
}
