// The ticket list and the ticket panel against a primary in process holding the demonstration store,
// with the screen's timers moved by hand.

#include "core/data/changed_domains_interceptor.h"
#include "app/theme/theme_controller.h"
#include "core/data/domain_bus.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"
#include "core/network/store_fixture.h"
#include "core/observability/obs_event.h"
#include "core/printing/printer_config.h"
#include "core/printing/receipt_service.h"
#include "core/utils/money_format.h"
#include "fakes/loopback_receipts.h"
#include "features/cart/data/check_in_repository.h"
#include "features/resources/data/resource_repository.h"
#include "features/staff/data/staff_dto.h"
#include "features/ticket/presentation/add_service_dialog_view_model.h"
#include "features/ticket/presentation/refund_flow.h"
#include "features/ticket/presentation/ticket_customer_picker_view_model.h"
#include "features/ticket/presentation/ticket_detail_dialogs.h"
#include "features/ticket/presentation/ticket_detail_view_model.h"
#include "features/ticket/presentation/ticket_filter_picker_view_model.h"
#include "features/ticket/presentation/ticket_line_sections.h"
#include "features/ticket/presentation/ticket_redemption_messages.h"
#include "features/ticket/presentation/ticket_resource_picker_view_model.h"
#include "features/ticket/presentation/ticket_screen_view_model.h"
#include "manual_timers.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/screen_services.h"
#include "counted_transport.h"
#include "screen_rig.h"
#include "support/temp_dir.h"
#include "wait.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <map>

using namespace glimmerpad;
using namespace glimmerpad::ticket;
using namespace std::chrono_literals;

namespace {

// Carries each request to the primary after a wait the test sets, and counts the ticket list reads.
class CountingTransport : public network::HttpTransport {
public:
    // Takes over the transport that leads into the primary; what is counted and delayed here is
    // what the screen sends, before the primary has seen it.
    explicit CountingTransport(std::shared_ptr<network::InProcessTransport> inner) : inner_(std::move(inner)) {}
    // The inner transport is copied into the coroutine, so it outlasts the wait even if this
    // object does not. The request stays a reference across the wait, so the caller must keep it
    // until the reply has come.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        const auto inner = inner_;
        // Counted when the request is sent, not when it is answered, so a test that needs the new
        // rows also has to wait for the loading to end. The read of a single ticket has a longer
        // path and is not counted.
        if (request.method == "GET" && request.path == "/api/tickets")
            ++listReads;
        // Both lists grow by one for each request before any wait, so an index into one fits the
        // other. Tests take the size of sent as a mark and later read the entry at that index as
        // the first request made after it.
        sent.push_back(request.method + " " + request.path);
        tokens.push_back(request.flag("explicitActionToken") ? request.headers.value("X-Action-Token") : std::string());
        // The function is asked twice for a delayed request, so it has to give the same answer
        // both times. No function, zero or a negative number means no wait.
        if (delayFor && delayFor(request) > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(delayFor(request)));
        co_return co_await inner->send(request);
    }
    int listReads = 0;
    // Method and path in the order the requests were sent, such as "GET /api/tickets", including
    // requests the primary goes on to refuse.
    std::vector<std::string> sent;
    std::vector<std::string> tokens; // the explicit action token of each request, empty without one
    std::function<int(const network::ApiRequest&)> delayFor;

private:
    std::shared_ptr<network::InProcessTransport> inner_;
};

// One store for a whole test: a primary in process with the demonstration data, the transports
// around it, and a screen made on top. The screen and the direct database calls work on the same
// data, so a test can change a row behind the screen's back or check what a tap has written.
struct TicketStore {
    // Both transports stand before the rig because the function given to the rig assigns them.
    // Declared after it, they would be constructed later than an assignment made while the rig is
    // being built, and the pointers would be lost.
    std::shared_ptr<CountingTransport> transport;
    std::shared_ptr<test::CountedTransport> counted;
    // The counted transport is the outermost layer, around the one with the delays. A request held
    // back by delayFor is therefore still in flight for settle(), which waits for it too.
    test::ScreenRig rig{{[this](std::shared_ptr<network::InProcessTransport> primary) {
                             transport = std::make_shared<CountingTransport>(std::move(primary));
                             counted = std::make_shared<test::CountedTransport>(transport);
                             return counted;
                         },
                         true}};
    // This and the members below are references into the rig, not copies. Assigning to
    // store.client or store.clock changes what the rig hands to every screen made afterwards.
    test::StoreFixture& primary = rig.demo();
    test::TempDir& dir = rig.dir;
    std::shared_ptr<network::ApiClient>& client = rig.client;
    data::DomainBus& bus = rig.bus;
    test::ManualTimers& timers = rig.timers;
    QDateTime& clock = rig.clock;
    std::vector<obs::ObsEventDraft>& events = rig.events;

    // The walk-ins are created in the constructor's body, when the client and the database
    // references are bound, so they exist before a test makes its first screen.
    TicketStore() { walkIns(); }
    // The demonstration store's history is closed: three walk-ins are under way today, each with a
    // customer, a service and the staff member serving it.
    void walkIns() {
        // The tickets go through the check-in repository and not straight into the tables, so the
        // primary gives them their numbers, lines and assignments the way it does for a real
        // check-in.
        checkin::CheckInRepository checkIn(client);
        const auto customers = primary.db->select("SELECT id FROM customers ORDER BY id LIMIT 3");
        const auto services = primary.db->select("SELECT id, name, price FROM services WHERE is_active = 1 ORDER BY id LIMIT 3");
        const auto staff = primary.db->select("SELECT id FROM staff WHERE is_active = 1 ORDER BY id LIMIT 3");
        // The i-th customer gets the i-th service and the i-th staff member. The three queries
        // must each return at least three rows, as the indexes are not checked.
        for (std::size_t i = 0; i < 3; ++i) {
            checkin::ServiceSelection line;
            line.serviceId = std::get<std::int64_t>(services[i][0]);
            line.serviceName = QString::fromStdString(std::get<std::string>(services[i][1]));
            line.price = Money::fromDollarsChecked(std::get<double>(services[i][2]));
            line.staffId = std::get<std::int64_t>(staff[i][0]);
            // Waits for each ticket before the next one is sent, so the ids rise in the order of
            // the customers. Tests that take the highest id get the last walk-in.
            test::waitFor(checkIn.createTicket(std::get<std::int64_t>(customers[i][0]), {line}, {}, std::nullopt, {}));
        }
    }
    // Lets what the screen set off run out: no request in flight and the events it posted handled.
    bool settle() { return test::settle([&] { return counted->inFlight() == 0; }); }
    ScreenServices services() { return rig.services(); }
    // Reads one integer from any query. The tests use it for ids and times as much as for counts.
    std::int64_t count(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) { return rig.count(sql, binds); }
    // Today's tickets of a status list, as the store holds them.
    std::int64_t todays(const std::string& statuses) {
        // The day runs from local midnight up to, but not including, the next one, so a ticket
        // made exactly at midnight belongs to the new day. addDays is used for the end because a
        // day with a clock change does not last 24 hours. The status list is pasted into the query
        // and has to come quoted, as in 'waiting','ready'.
        const QDateTime start(clock.date(), QTime(0, 0), Qt::LocalTime);
        return count("SELECT COUNT(*) FROM tickets WHERE status IN (" + statuses + ") AND created_at >= ? AND created_at < ?",
                     {start.toSecsSinceEpoch(), start.addDays(1).toSecsSinceEpoch()});
    }
    // Returns once the first list read is over, whatever its outcome: the list may hold rows, be
    // empty or have failed. The check is an EXPECT because ASSERT macros need a function that
    // returns nothing.
    std::unique_ptr<TicketScreenViewModel> screen(TicketScreenViewModel::Inputs inputs = {}) {
        auto vm = std::make_unique<TicketScreenViewModel>(services(), inputs);
        EXPECT_TRUE(test::waitUntil([&] { return vm->listState() != QStringLiteral("loading"); }));
        return vm;
    }
};

QStringList rowStatuses(const TicketListModel& rows) {
    QStringList out;
    for (const auto& t : rows.tickets())
        out << t.ticket.status;
    return out;
}


// A page that opens one of the screen's dialogs over itself, for a look at the dialog.
bool showDialog(test::QmlHarness& harness, const test::TempDir& dir, const QString& dialog, const QString& vmType,
                QObject* vm) {
    // The page is named after the dialog and lies in the test's own directory, so showing the same
    // dialog twice in one test writes over the first page.
    const QString path = dir.path() + "/" + dialog + "Frame.qml";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The dialog's name and the type of its view model go into the page's source as they stand, so
    // both must be names the Glimmerpad module knows. Opening is put off with callLater until the
    // page is complete, as the dialog opens over a window that has to be there first.
    file.write(("import QtQuick\nimport Glimmerpad\nRectangle {\n    id: frame\n    required property " + vmType +
                " vm\n    color: Theme.pageBackground\n    " + dialog +
                " { id: d; objectName: \"shownDialog\"; vm: frame.vm }\n    Component.onCompleted: Qt.callLater(d.open)\n}\n")
                   .toUtf8());
    // Closed before the page is loaded, so that the whole text has reached the disk when the
    // engine reads it.
    file.close();
    if (!harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(vm)}}))
        return false;
    // A dialog that was found but does not report itself as opened within three seconds counts as
    // not shown, and the caller's ASSERT stops the test there.
    QObject* shown = harness.find(QStringLiteral("shownDialog"));
    return shown && test::detail::runEventsUntil([&] { return shown->property("opened").toBool(); }, 3000);
}

// A choice with an id, a name and, where needed, a price. Its other fields keep their defaults; a
// test that depends on the category sets it afterwards.
PickerChoice pickerChoice(std::int64_t id, QString name, Money price = Money()) {
    PickerChoice c;
    c.id = id;
    c.name = std::move(name);
    c.price = price;
    return c;
}

// The flow and the result are taken by value and so live in the coroutine until the refund is
// recorded. The port that starts it may be replaced meanwhile without pulling them away.
QCoro::Task<bool> recordRefund(std::shared_ptr<RefundFlow> flow, RefundResult result) {
    co_return co_await flow->record(std::move(result));
}

// The newest ticket that fits. The condition goes into the query as text, and callers check that
// the id is above zero, because the demonstration data decides whether there is such a ticket.
std::int64_t firstTicketOf(TicketStore& store, const std::string& where) {
    return store.count("SELECT id FROM tickets WHERE " + where + " ORDER BY id DESC LIMIT 1");
}

// The flags, lists and maps these read are the test's own, which waits for every call it starts
// (and for every picker it shows) before they go.
QCoro::Task<> ticketPrintedThrough(printing::ReceiptServiceProvider* provider, std::int64_t ticketId) {
    // The service is asked for at the time of each print and not kept, so a test can change the
    // printer settings between two reprints.
    co_await provider->service()->print(ticketId);
}

// Holds an answer back until the test sets the flag, which puts a moment in the test's hands where
// a prompt is open. The flag is read through a pointer on every round, so it must outlive the
// task, and a flag that is never set leaves the task waiting for good.
template <class T>
QCoro::Task<T> ticketAnswersOnceReleased(const bool* release, T answer, std::chrono::milliseconds poll) {
    while (!*release)
        co_await QCoro::sleepFor(poll);
    co_return std::move(answer);
}

// Gives the answer after a fixed time, for a reply that has to arrive later than one asked for
// after it.
template <class T> QCoro::Task<T> ticketAnswersAfter(T answer, std::chrono::milliseconds delay) {
    co_await QCoro::sleepFor(delay);
    co_return std::move(answer);
}

// The double optional has three meanings: nothing at all is a dismissed picker, an empty inner
// value is the choice of nobody in particular, and a full one is a staff id. The pick is read
// after the release, so a test may still change it while the picker is open.
QCoro::Task<std::optional<std::optional<std::int64_t>>>
ticketPicksOnceReleased(const bool* release, const std::optional<std::optional<std::int64_t>>* pick) {
    while (!*release)
        co_await QCoro::sleepFor(10ms);
    std::optional<std::optional<std::int64_t>> answer = *pick;
    co_return answer;
}

// The counter goes up when the list has come back, not when it was asked for. If the read throws,
// the exception leaves through the first line and nothing is counted here.
QCoro::Task<std::vector<staff::StaffDto>> ticketStaffReadCounted(QCoro::Task<std::vector<staff::StaffDto>> read,
                                                                 int* reads) {
    auto list = co_await std::move(read);
    ++*reads;
    co_return list;
}

// Drives the picker in place of a dialog. With nothing chosen it stands on all, and the first
// toggle from there narrows the choice to that one member instead of taking the member out of the
// full list.
QCoro::Task<> ticketPickerConfirmsOnly(TicketFilterPickerViewModel* picker, std::int64_t member) {
    while (picker->state() == "loading")
        co_await QCoro::sleepFor(10ms);
    EXPECT_TRUE(picker->allSelected());
    picker->toggle(member);
    picker->confirm();
}

// The pause after loading gives any availability reads that would follow the load time to be sent.
// The caller then compares the number of reads and would miss a late one without this wait.
QCoro::Task<> ticketPickerCancelsOnceLoaded(TicketFilterPickerViewModel* picker) {
    while (picker->state() == "loading")
        co_await QCoro::sleepFor(10ms);
    co_await QCoro::sleepFor(30ms);
    picker->cancel();
}

// Looks the member up after the wait, so the answer is the schedule at the time of replying. A
// member missing from the map throws, which stands for a read that failed.
QCoro::Task<staff::AvailabilityState>
ticketScheduleReadLate(const std::map<std::int64_t, staff::AvailabilityState>* schedule, std::int64_t id) {
    co_await QCoro::sleepFor(5ms);
    const auto it = schedule->find(id);
    if (it == schedule->end())
        throw std::runtime_error("no schedule");
    co_return it->second;
}

// Staff ids named by the state their dot should show at first; unread is the one the schedule does
// not hold.
struct TicketDotMembers {
    std::int64_t working, busy, away, off, unread;
};

// Plays the open dialog: checks the first round of dots, changes the schedule, sets off the reread
// through the callback the screen handed over, and checks again before it cancels.
QCoro::Task<> ticketPickerDotsFollow(TicketFilterPickerViewModel* picker,
                                     std::function<std::map<std::int64_t, QString>(TicketFilterPickerViewModel&)> dots,
                                     TicketDotMembers m, std::map<std::int64_t, staff::AvailabilityState>* schedule,
                                     const int* asked, const std::function<void()>* reread) {
    // A loaded list is not enough, as the dots arrive by reads of their own that take 5 ms each.
    // Waiting for one known dot shows that these have begun to answer.
    while (picker->state() == "loading" || dots(*picker)[m.working] != "available")
        co_await QCoro::sleepFor(10ms);
    // Time for the remaining dots, the failed one among them. That one reads off both before and
    // after its answer, so there is no change to wait for.
    co_await QCoro::sleepFor(30ms);
    auto seen = dots(*picker);
    EXPECT_EQ(seen[m.working], "available");
    EXPECT_EQ(seen[m.busy], "busy");
    EXPECT_EQ(seen[m.away], "onLeave");
    EXPECT_EQ(seen[m.off], "off");
    EXPECT_EQ(seen[m.unread], "off") << "a failed read shows as off";
    EXPECT_EQ(*asked, static_cast<int>(picker->rows().size())) << "one read per listed member";

    // The schedules change while the dialog is open: the dots follow.
    EXPECT_TRUE(*reread);
    (*schedule)[m.working] = staff::AvailabilityState::onLeave;
    (*schedule)[m.unread] = staff::AvailabilityState::busy;
    (*reread)();
    // This member had no entry before and read as off, so the change to busy can only come from
    // the second round of reads.
    while (dots(*picker)[m.unread] != "busy")
        co_await QCoro::sleepFor(10ms);
    co_await QCoro::sleepFor(30ms);
    seen = dots(*picker);
    EXPECT_EQ(seen[m.working], "onLeave");
    EXPECT_EQ(seen[m.busy], "busy");
    picker->cancel();
}
} // namespace

TEST(TicketScreen, TwoSessionsOnOneBusinessDateShowTheirTicketsApart) {
    TicketStore store;
    // Today's three walk-ins, each numbered 1 by its session: two sessions opened on one business
    // date (a close, then a sale opened the next), and one alone on its date.
    const auto walkIns = store.primary.db->select("SELECT id FROM tickets ORDER BY id DESC LIMIT 3");
    // Newest first: the walk-ins were the last tickets created, so the three highest ids are
    // theirs.
    ASSERT_EQ(walkIns.size(), 3u);
    const std::int64_t opened = store.clock.toSecsSinceEpoch() - 7200;
    // Adds a closed session and returns its id. Taking the highest id works because nothing else
    // opens a session between the insert and the query.
    const auto session = [&](const char* date, std::int64_t at) {
        store.primary.db->execute("INSERT INTO business_sessions (status, business_date, opened_at, open_trigger) "
                                  "VALUES ('closed', ?, ?, 'manual')",
                                  {std::string(date), at});
        return store.count("SELECT MAX(id) FROM business_sessions");
    };
    // Opened in the reverse order of their ids: the place on the date follows the opening.
    const std::int64_t later = session("2031-05-06", opened + 3600);
    // Inserted second, so its id is the higher one, though it opened an hour before the other. If
    // the screen went by ids, the labels Session 1 and Session 2 would be swapped.
    const std::int64_t earlier = session("2031-05-06", opened);
    const std::int64_t alone = session("2031-05-07", opened);
    // Lined up by index with the walk-ins and with the expected texts further down: the first
    // ticket gets the earlier session, the second the later one, the third the session on a date
    // of its own.
    const std::int64_t sessions[] = {earlier, later, alone};
    for (std::size_t i = 0; i < 3; ++i)
        store.primary.db->execute("UPDATE tickets SET session_id = ?, order_number = 1 WHERE id = ?",
                                  {sessions[i], std::get<std::int64_t>(walkIns[i][0])});

    // Made after the rows were changed by hand, so that its first read already brings the
    // sessions.
    auto vm = store.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    const QString expected[] = {"Ticket #1 · Session 1", "Ticket #1 · Session 2", "Ticket #1"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::int64_t id = std::get<std::int64_t>(walkIns[i][0]);
        SCOPED_TRACE(id);
        // The cards are built after the page has loaded, so each one is waited for by the name
        // that carries its ticket's id.
        ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.root(), "ticketCard_" + QString::number(id)); }));
        const QString card = test::visibleText(test::findVisibleItem(harness.root(), "ticketCard_" + QString::number(id)));
        EXPECT_TRUE(card.contains(expected[i])) << card.toStdString();
        // The plain number is also the beginning of the two longer labels, so finding it on the
        // card proves little. The third ticket needs the check that no session follows.
        if (i == 2) {
            EXPECT_FALSE(card.contains("Session")) << "a session alone on its date shows the plain number";
        }
        // The header of the opened ticket has to carry the same label as the card. The id is part
        // of the wait because the panel may still be showing the ticket of the round before.
        vm->openTicket(id);
        ASSERT_TRUE(test::waitUntil([&] { return vm->detail()->state() == "ready" && vm->detail()->ticketId() == id; }));
        EXPECT_TRUE(vm->detail()->header().value("number").toString() == expected[i])
            << vm->detail()->header().value("number").toString().toStdString();
    }
    setActiveLanguage(AppLanguage::TraditionalChinese);
    vm->openTicket(std::get<std::int64_t>(walkIns[1][0]));
    EXPECT_TRUE(test::waitUntil([&] { return vm->detail()->header().value("number").toString() == QString::fromUtf8("工單 #1 · 第 2 班次"); }));
    setActiveLanguage(AppLanguage::English);
    harness.shotEveryScript("tickets_two_sessions_one_date");
}

TEST(TicketScreen, ListsTodaysActiveTicketsAndPollsOnlyOnActiveTabs) {
    TicketStore store;
    // A name with markup in it is shown as it was typed.
    store.primary.db->select("UPDATE customers SET name = '<b>Mia</b> Lee' WHERE id = (SELECT MIN(id) FROM customers)");
    // The renamed customer has the lowest id and is the one the first walk-in was made for, so a
    // card with the markup is sure to be in the list this screen reads.
    auto vm = store.screen();
    EXPECT_EQ(vm->statusKey(), "active");
    EXPECT_FALSE(vm->twoPane());
    // The expected number comes from the database, so the test does not depend on how many tickets
    // the demonstration day happens to hold.
    const auto expected = store.todays("'waiting','in_service','ready'");
    ASSERT_GT(expected, 0) << "the demonstration day has tickets under way";
    EXPECT_EQ(vm->rows()->count(), expected);
    for (const auto& s : rowStatuses(*vm->rows()))
        EXPECT_TRUE(QStringList({"waiting", "in_service", "ready"}).contains(s));
    // False on the Active tab with today's date, and true further down once the Completed tab is
    // chosen: it tells whether the filters differ from where the screen starts.
    EXPECT_FALSE(vm->hasActive());

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    const QString text = test::visibleText(harness.root());
    EXPECT_TRUE(text.contains("Tickets"));
    EXPECT_TRUE(text.contains(vm->rows()->data(vm->rows()->index(0), TicketListModel::NameRole).toString()));
    // Goes through the cards on screen for the one whose name begins with the tag. Rows scrolled
    // out of view have no visible card and are passed over.
    QQuickItem* marked = nullptr;
    for (int i = 0; i < vm->rows()->count() && !marked; ++i) {
        auto* name = test::findVisibleItem(harness.root(), "ticketCard_" + QString::number(vm->rows()->tickets()[i].ticket.id));
        auto* label = name ? test::findVisibleItem(name, "ticketCardName") : nullptr;
        if (label && label->property("text").toString().startsWith("<b>"))
            marked = label;
    }
    ASSERT_TRUE(marked) << "the customer with markup in the name is listed";
    // A QML Text left on its default format guesses whether a string is rich text and would have
    // shown the name in bold, without its tags.
    EXPECT_EQ(marked->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(marked->property("text").toString(), "<b>Mia</b> Lee");
    harness.shotEveryScript("tickets_list_active");

    // Every 15 s the list is read again under the same key; the rows stay in place.
    const int before = store.transport->listReads;
    // The timers are moved by hand and do not wait for real time. The clock is separate and stays
    // where it is, so the list's key with today's date does not change either.
    store.timers.advance(15s);
    // The read is counted when it is sent; the second condition waits for its answer, without
    // which the unchanged rows below would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return store.transport->listReads == before + 1 && !vm->listQuery()->loading(); }));
    EXPECT_EQ(vm->listState(), "rows") << "a poll never shows the placeholder";
    EXPECT_EQ(vm->rows()->lastChangedRows(), 0) << "nothing changed, nothing redrawn";

    // The Completed tab does not poll.
    // Long enough for the placeholder to be looked at in every language and theme.
    store.transport->delayFor = [](const network::ApiRequest& r) { return r.path == "/api/tickets" ? 6000 : 0; };
    // The new tab's read is held for six seconds, so the state can be looked at straight after the
    // call, before any event has been handled.
    vm->selectTab("completed");
    EXPECT_EQ(vm->listState(), "loading") << "a new key shows the placeholder";
    test::waitUntil([&] { return test::findVisibleItem(harness.root(), "ticketSkeletonList") != nullptr; });
    EXPECT_TRUE(test::findVisibleItem(harness.root(), "ticketSkeletonList"));
    harness.shotEveryScript("tickets_list_loading");
    // The screenshots must all have been taken while the placeholder was up. If this fails, the
    // delay was too short for them and the pictures show something else.
    EXPECT_EQ(vm->listState(), "loading");
    // Ends the delay for later requests only. The read already waiting keeps its six seconds,
    // which is why the next wait allows ten.
    store.transport->delayFor = {};
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }, 10000));
    EXPECT_EQ(vm->rows()->count(), store.todays("'completed'"));
    harness.shotEveryScript("tickets_list_completed");
    // Taken after the tab has loaded. The 60 seconds that follow would hold four polls of 15
    // seconds each.
    const int onCompleted = store.transport->listReads;
    store.timers.advance(60s);
    // A poll set off by the timers would need a moment to reach the transport, so everything is
    // allowed to run out before the numbers are compared.
    ASSERT_TRUE(store.settle());
    EXPECT_EQ(store.transport->listReads, onCompleted) << "no poll on Completed";
    EXPECT_TRUE(vm->hasActive());
    EXPECT_TRUE(vm->activeLabels().contains("Completed"));

    // One look at every tab that has not been seen yet, each after its own read has ended.
    for (const char* tab : {"waiting", "in_service", "ready", "voided"}) {
        vm->selectTab(tab);
        ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }));
        harness.shotEveryScript(QStringLiteral("tickets_list_%1").arg(tab));
    }

    // The header's reset brings back the Active tab and its poll.
    vm->resetAll();
    EXPECT_EQ(vm->statusKey(), "active");
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() == "rows"; }));
    // Counted anew after the reset, since the tabs in between sent reads of their own. One more
    // read after 15 seconds shows that the poll which rested on Completed is running again.
    const int afterReset = store.transport->listReads;
    store.timers.advance(15s);
    EXPECT_TRUE(test::waitUntil([&] { return store.transport->listReads == afterReset + 1; }));
}

// First the wait after typing, with the timers moved in exact steps, then the change of day, for
// which clock and timers have to be moved separately.
TEST(TicketScreen, SearchIsDebouncedAndTodayMovesAtMidnight) {
    TicketStore store;
    auto vm = store.screen();
    const QString key = vm->listKey();
    // The second text comes 200 ms after the first and starts the wait again. The 299 ms after it
    // make 499 since the first text, so a wait that did not start over would have applied
    // something by then; the last millisecond completes 300 since the second.
    vm->onSearchChanged("x");
    store.timers.advance(200ms);
    vm->onSearchChanged("  zzzz-nobody  ");
    store.timers.advance(299ms);
    EXPECT_EQ(vm->listKey(), key) << "nothing applied before 300 ms of quiet";
    store.timers.advance(1ms);
    EXPECT_EQ(vm->filters().query, "zzzz-nobody") << "only the last text, trimmed";
    // The query is the last part of the list's key. A changed key is what makes the list read
    // under the new filter.
    EXPECT_TRUE(vm->listKey().endsWith("|q:zzzz-nobody"));
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() == "empty"; }));
    // An empty list under a search says that the filters match nothing, while the same list
    // without a search, further down, says there are no active tickets.
    EXPECT_EQ(vm->emptyState().value("mode").toString(), "filters");

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    EXPECT_TRUE(test::visibleText(harness.root()).contains("No tickets match the current filters."));
    harness.shotEveryScript("tickets_list_empty_filters");

    // The reset clears the search and leaves the range on today, which the second half of the test
    // starts from.
    vm->resetAll();
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }));
    EXPECT_TRUE(vm->filters().query.isEmpty());
    ASSERT_TRUE(vm->filters().range);
    const QDate day = store.clock.date();
    EXPECT_EQ(vm->filters().range->start, day);

    // Past midnight the today range moves within a minute; a custom range would stay.
    store.clock = QDateTime(day.addDays(1), QTime(0, 0, 30), Qt::LocalTime);
    // The clock was put half a minute past midnight by hand, and the screen notices it when its
    // minute timer fires. Moving the clock alone would change nothing.
    store.timers.advance(60s);
    EXPECT_EQ(vm->filters().range->start, day.addDays(1));
    // Start and end are the same day, written twice in the key. The new key brings a new read,
    // which is waited for next.
    EXPECT_TRUE(vm->listKey().contains(keyDate(day.addDays(1)) + ":" + keyDate(day.addDays(1))));
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }));
    // The walk-ins were made on the day before as the clock has it, so the new day begins without
    // tickets.
    EXPECT_EQ(vm->listState(), "empty") << "nothing yet on the new day";
    EXPECT_EQ(vm->emptyState().value("title").toString(), "No active tickets");
    harness.shotEveryScript("tickets_list_empty_active");
}

TEST(TicketPanel, AMinuteRedrawsOnlyTheElapsedTimesOfAnActiveTicket) {
    TicketStore store;
    // The highest id belongs to the last walk-in, which has a single service line. The lowest line
    // id of that ticket is therefore the line to watch.
    const std::int64_t id = store.count("SELECT MAX(id) FROM tickets");
    const auto line = store.count("SELECT MIN(id) FROM ticket_services WHERE ticket_id = ?", {id});
    auto created = store.count("SELECT created_at FROM tickets WHERE id = ?", {id});
    // The hour and a half this test walks through stays inside the ticket's own day, whenever the suite
    // runs: the screen lists the clock's day.
    const QDateTime made = QDateTime::fromSecsSinceEpoch(created);
    // The test goes as far as 95 minutes past the creation. From 20:00 that is 21:35 and still the
    // same day; a ticket made at 23:00 would leave the list's range before the test is over, so
    // later times are moved back.
    if (made.time() > QTime(20, 0)) {
        created = QDateTime(made.date(), QTime(20, 0), Qt::LocalTime).toSecsSinceEpoch();
        store.primary.db->execute("UPDATE tickets SET created_at = ? WHERE id = ?", {created, id});
    }
    // The status and start time are written straight into the tables, which gives the line an
    // exact start of ten minutes after the ticket without going through the panel.
    store.primary.db->execute("UPDATE tickets SET status = 'in_service' WHERE id = ?", {id});
    store.primary.db->execute("UPDATE ticket_services SET status = 'in_service', started_at = ? WHERE id = ?",
                              {created + 600, line});
    // 59 and a half minutes after creation. Full minutes are shown, so the ticket reads 59m, and
    // the line, started 10 minutes later, has run 49.5 minutes and reads 49m.
    store.clock = QDateTime::fromSecsSinceEpoch(created + 59 * 60 + 30);
    auto vm = store.screen();
    auto* detail = vm->detail();
    vm->select(id);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready"; }));
    EXPECT_EQ(detail->elapsed(), "59m");
    const QString key = QString::number(line);
    EXPECT_EQ(detail->lineProgress().value(key).toString(), "In Progress · Started 49m ago");
    EXPECT_EQ(detail->lineProgress().size(), 1) << "only the line in service counts minutes";

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    // Attached when the ticket is loaded and the page is up, so that the signals from loading are
    // not counted among those of the minute.
    QSignalSpy rebuilt(detail, &TicketDetailViewModel::lineSectionsChanged);
    QSignalSpy ticked(detail, &TicketDetailViewModel::minuteTicked);
    store.clock = store.clock.addSecs(60);
    store.timers.advance(60s);
    EXPECT_EQ(ticked.size(), 1);
    EXPECT_EQ(rebuilt.size(), 0) << "the sections are not rebuilt for a minute";
    // The model has ticked already, and the texts follow through the page's bindings. The check
    // after it repeats the comparison so that a failure prints the text.
    test::waitUntil([&] {
        auto* elapsed = test::findVisibleItem(harness.root(), "ticketDetailElapsed");
        return elapsed && elapsed->property("text").toString() == "1h 0m";
    });
    EXPECT_EQ(test::findVisibleItem(harness.root(), "ticketDetailElapsed")->property("text").toString(), "1h 0m");
    EXPECT_EQ(test::findVisibleItem(harness.root(), "ticketServiceProgress-" + key)->property("text").toString(),
              "In Progress · Started 50m ago");
    // The progress text has to be worded again by the language change itself, without a further
    // minute passing.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    test::waitUntil([&] {
        auto* progress = test::findVisibleItem(harness.root(), "ticketServiceProgress-" + key);
        return progress && progress->property("text").toString() != "In Progress · Started 50m ago";
    });
    EXPECT_EQ(test::findVisibleItem(harness.root(), "ticketServiceProgress-" + key)->property("text").toString(),
              QString::fromUtf8("服務中 · 50 分鐘前開始"));
    setActiveLanguage(AppLanguage::English);

    // A closed ticket keeps the time it took and does not tick.
    store.primary.db->execute("UPDATE tickets SET status = 'completed', updated_at = ? WHERE id = ?", {created + 95 * 60, id});
    // The line is closed as well, so that no line in service is left whose minutes would have to
    // go on.
    store.primary.db->execute("UPDATE ticket_services SET status = 'completed' WHERE ticket_id = ?", {id});
    // The rows were changed behind the panel, which goes on showing the open ticket until it reads
    // again.
    detail->reload();
    ASSERT_TRUE(test::waitUntil([&] { return detail->ticket() && detail->ticket()->isClosed(); }));
    // The last update was set to 95 minutes after creation, and that is the time shown. The clock
    // stands at 60.5 minutes, so a value taken from it would read 1h 0m.
    EXPECT_EQ(detail->elapsed(), "1h 35m");
    // Earlier ticks are dropped, and a full minute more must bring none.
    ticked.clear();
    store.timers.advance(60s);
    EXPECT_EQ(ticked.size(), 0);
}

TEST(TicketScreen, WeekAndMonthRunFromMondayAndTheFirstToToday) {
    TicketStore store;
    auto vm = store.screen();
    struct Case {
        QDate today;
        QDate weekStart;
        QDate monthStart;
    };
    const Case cases[] = {
        {QDate(2026, 12, 16), QDate(2026, 12, 14), QDate(2026, 12, 1)}, // a Wednesday
        {QDate(2026, 12, 14), QDate(2026, 12, 14), QDate(2026, 12, 1)}, // a Monday is its own start
        {QDate(2026, 12, 20), QDate(2026, 12, 14), QDate(2026, 12, 1)}, // a Sunday ends its week
        {QDate(2027, 1, 1), QDate(2026, 12, 28), QDate(2027, 1, 1)},    // the week crosses the year
    };
    for (const auto& c : cases) {
        // The presets work out their range from the store's clock when they are chosen, so the
        // clock is set first and the preset chosen after it, in each round.
        store.clock = QDateTime(c.today, QTime(10, 0), Qt::LocalTime);
        vm->setDatePreset("thisWeek");
        ASSERT_TRUE(vm->filters().range);
        EXPECT_EQ(vm->filters().range->start, c.weekStart) << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(vm->filters().range->end, c.today);
        EXPECT_EQ(vm->dateLabel(), "This Week");
        vm->setDatePreset("thisMonth");
        // On 1 January 2027 the month begins on the day itself while the week still begins on 28
        // December, so the two presets must not share their start.
        EXPECT_EQ(vm->filters().range->start, c.monthStart);
        EXPECT_EQ(vm->filters().range->end, c.today) << "no range runs past today";
    }
}

TEST(TicketScreen, TheLaterSelectionWinsAndAClosedTicketMovesTheFilters) {
    TicketStore store;
    auto vm = store.screen();
    const std::int64_t completed = firstTicketOf(store, "status = 'completed'");
    const std::int64_t active = vm->rows()->tickets().front().ticket.id;
    // The first ticket's read is slow; the second one is chosen meanwhile and wins.
    store.transport->delayFor = [completed](const network::ApiRequest& r) {
        // Only the read of this one ticket is slow. The list and the other ticket answer at once,
        // so the later choice is ready first.
        return r.path == "/api/tickets/" + std::to_string(completed) ? 300 : 0;
    };
    // No wait stands between the two calls, so the second choice is made while the first ticket's
    // read is still out.
    vm->openTicket(completed);
    vm->select(active);
    ASSERT_TRUE(test::waitUntil([&] { return vm->detail()->state() == "ready"; }));
    // The state is ready as soon as the second ticket is there. Only when the slow reply has
    // arrived too do the checks below show that it changed neither the selection nor the filters.
    ASSERT_TRUE(store.settle()) << "the overtaken read comes back";
    EXPECT_EQ(vm->selectedTicketId(), active);
    EXPECT_EQ(vm->detail()->ticketId(), active);
    EXPECT_EQ(vm->statusKey(), "active") << "the overtaken open changes no filter";

    // Opening a completed ticket of an earlier day: Completed tab, all dates, no poll.
    store.transport->delayFor = {};
    // Older than seven days, so the ticket lies outside today's range and the screen has to give
    // the range up to show it in the list.
    const std::int64_t old = firstTicketOf(store, "status = 'completed' AND created_at < " +
                                                      std::to_string(store.clock.addDays(-7).toSecsSinceEpoch()));
    vm->openTicket(old);
    ASSERT_TRUE(test::waitUntil([&] { return vm->statusKey() == "completed"; }));
    EXPECT_FALSE(vm->filters().range) << "the range is dropped";
    EXPECT_TRUE(vm->showDetail());
    const int reads = store.transport->listReads;
    // Two poll periods pass, and the number of list reads has to stay as it was, as the screen now
    // stands on the Completed tab.
    store.timers.advance(30s);
    ASSERT_TRUE(store.settle());
    EXPECT_EQ(store.transport->listReads, reads);
}

// One ticket for each layout is looked up in the demonstration data and opened in the same screen,
// and both the actions offered and the notes field are compared with what the status calls for.
TEST(TicketPanel, LayoutByStatus) {
    TicketStore store;
    auto vm = store.screen(TicketScreenViewModel::Inputs{std::nullopt, std::nullopt, std::nullopt, true});
    // No device holds a card reversal of these sales.
    TicketDetailPorts ports;
    // Answers that nothing is held back, so a refund or exchange missing from the bar has its
    // reason in the ticket itself.
    ports.cardReversalHold = [](std::int64_t) -> QCoro::Task<std::optional<models::CardReversalHoldDto>> {
        co_return std::nullopt;
    };
    vm->detail()->setPorts(std::move(ports));
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    auto keysOf = [](const QVariantList& actions) {
        QStringList out;
        for (const auto& a : actions)
            out << a.toMap().value("key").toString();
        return out;
    };
    // Actions that must be there, actions that must not, and whether the notes can be seen.
    // Actions in neither list are left open, so a new one does not break the test.
    struct Case {
        const char* shot;
        std::string where;
        QStringList present;
        QStringList absent;
        bool notes;
    };
    // The completed case leaves out tickets with a refund or a voucher, which could change the
    // actions it is meant to show. The refunded case names just the reprint as present and makes
    // no claim about a further refund.
    const Case cases[] = {
        {"ticket_detail_open", "status IN ('waiting','in_service') AND id IN (SELECT ticket_id FROM ticket_services)",
         {"addService", "checkout"}, {"refund", "reprint"}, true},
        {"ticket_detail_completed",
         "status = 'completed' AND id IN (SELECT ticket_id FROM ticket_products) AND id NOT IN (SELECT order_id FROM refunds)"
         " AND id NOT IN (SELECT ticket_id FROM ticket_vouchers)",
         {"reprint", "refund", "exchange"}, {"void", "checkout"}, true},
        {"ticket_detail_refunded", "status = 'completed' AND id IN (SELECT order_id FROM refunds)", {"reprint"}, {"checkout"}, true},
        {"ticket_detail_voided", "status = 'voided'", {"reprint"}, {"refund", "exchange", "void", "checkout"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        const std::int64_t id = firstTicketOf(store, c.where);
        ASSERT_GT(id, 0) << "the demonstration store holds such a ticket";
        // Opening a ticket can move the tab and the date range as well, so both the ticket and the
        // list are waited for before a picture is taken.
        vm->openTicket(id);
        ASSERT_TRUE(test::waitUntil([&] { return vm->detail()->state() == "ready" && vm->detail()->ticketId() == id; }));
        ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }));
        const QStringList keys = keysOf(vm->detail()->actions());
        for (const auto& k : c.present)
            EXPECT_TRUE(keys.contains(k)) << k.toStdString();
        for (const auto& k : c.absent)
            EXPECT_FALSE(keys.contains(k)) << k.toStdString();
        EXPECT_EQ(vm->detail()->showNotes(), c.notes);
        // The notes field is looked for after a new frame, when the page has caught up with the
        // ticket. Model and page are checked apart: the model may say one thing and the page still
        // show another.
        ASSERT_TRUE(harness.waitForFrame());
        auto* notes = test::findVisibleItem(harness.root(), "ticketNotesEditor");
        EXPECT_EQ(notes != nullptr, c.notes);
        harness.shotEveryScript(c.shot);
    }
}

// Three actions on one open ticket, each checked where it ends up: the line and the notes in the
// database, the receipt in the bytes a fake printer took in.
TEST(TicketPanel, AddsAServiceSavesPlainNotesAndReprintsToThePrinter) {
    TicketStore store;
    auto vm = store.screen();
    const std::int64_t id = vm->rows()->tickets().front().ticket.id;
    auto* detail = vm->detail();
    test::LoopbackReceipts receipts([c = store.client] { return c; });
    test::FakePrinter& printer = receipts.printer;
    TicketDetailPorts ports;
    // Everything is allowed on the panel's side, so no action stops to ask for a manager.
    ports.can = [](Permission) { return true; };
    // As the program does: the service over the printer settings of the moment.
    ports.printReceipt = [provider = receipts.provider.get()](std::int64_t ticketId) -> QCoro::Task<> {
        return ticketPrintedThrough(provider, ticketId);
    };
    detail->setPorts(ports);
    vm->select(id);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready"; }));

    const auto lines = store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {id});
    const auto serviceId = store.count("SELECT id FROM services WHERE is_active = 1 AND price > 0 ORDER BY id LIMIT 1");
    // The call is run to its end, so the database can be read straight after it. The panel reads
    // the ticket again on its own, and that is waited for separately.
    test::waitFor(detail->runAddService(serviceId, "Blow-dry", Money::fromCents(3500), false));
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {id}), lines + 1);
    ASSERT_TRUE(test::waitUntil([&] { return detail->services().size() == lines + 1; })) << "the panel reads the ticket again";

    // Notes with tags have to come back letter for letter, from the table as well as from the
    // panel.
    test::waitFor(detail->runSaveNotes("<b>VIP</b> allergic"));
    EXPECT_EQ(std::get<std::string>(*store.primary.db->selectValue("SELECT notes FROM tickets WHERE id = ?", {id})),
              "<b>VIP</b> allergic");
    ASSERT_TRUE(test::waitUntil([&] { return detail->notes() == "<b>VIP</b> allergic"; }));
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    auto* input = qobject_cast<QQuickItem*>(harness.find("ticketNotesInput"));
    ASSERT_TRUE(input);
    // 0 is Qt's value for plain text. With another format the input would take the tags as markup.
    EXPECT_EQ(input->property("textFormat").toInt(), 0) << "notes are plain text";

    test::waitFor(detail->runReprint());
    // The job travels to the printer over a connection, so it may arrive in parts. More than 32
    // bytes tells that a receipt is under way and not just its opening command.
    ASSERT_TRUE(test::waitUntil([&] { return printer.received().size() > 32; })) << "the receipt reached the printer";
    // ESC followed by @ is the ESC/POS command that resets the printer, which stands at the head
    // of the job.
    EXPECT_TRUE(printer.received().startsWith("\x1b@")) << "an ESC/POS job";

    // With no printer set up, the reprint says so in the words the close-out uses.
    receipts.config.write(printing::PrinterConfig{});
    // Attached after the first reprint, so the one notice it holds belongs to the reprint without
    // a printer.
    QSignalSpy notices(detail, &TicketDetailViewModel::notice);
    test::waitFor(detail->runReprint());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().at(0).toString(), QStringLiteral("error"));
    EXPECT_EQ(notices.front().at(1).toString(), QStringLiteral("No printer configured. Set one in Settings."));
}

// The first completed ticket of any date on the list's first page that `wanted` accepts; 0 when none.
template <class Screen, class Wanted> std::int64_t firstCompletedTicket(Screen& vm, Wanted wanted) {
    // Leaves the screen on the Completed tab with all dates, and callers go on from there. Just
    // the rows already loaded are looked at, so a fitting ticket further down the history is not
    // found.
    vm->selectTab(QStringLiteral("completed"));
    vm->setDatePreset(QStringLiteral("all"));
    // A list that stays empty ends in a 0 like one without a match, and the caller's check reports
    // both.
    if (!test::waitUntil([&] { return vm->listState() != "loading" && vm->rows()->count() > 0; }))
        return 0;
    for (const auto& t : vm->rows()->tickets())
        if (wanted(t))
            return t.ticket.id;
    return 0;
}

// Runs a refund of one line through the real flow and the primary, then follows the result into
// the four places that show it: the toast, the row, the header with its banner, and the money
// summary.
TEST(TicketPanel, ALineRefundShowsItsMarkAndTheNetPaidOnTheRowAndTheHeaderWithAToast) {
    TicketStore store;
    auto vm = store.screen();
    // A cash sale with services, nothing given back yet, on the first page of the list.
    const std::int64_t id = firstCompletedTicket(vm, [](const models::TicketWithDetails& t) {
        // At least two services are asked for, so that giving one back leaves part of the sale
        // standing. The payments must not be empty, because the check that all of them are cash
        // would also hold for none.
        return t.refundedTotal.cents() == 0 && t.services.size() >= 2 && t.vouchers.empty() && t.packages.empty() &&
               !t.payments.empty() &&
               std::all_of(t.payments.begin(), t.payments.end(), [](const auto& p) { return p.method == "cash"; });
    });
    ASSERT_GT(id, 0) << "the demonstration store holds such a ticket";
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    vm->openTicket(id);
    ASSERT_TRUE(test::waitUntil([&] { return vm->detail()->state() == "ready" && vm->detail()->ticketId() == id; }));

    auto repo = std::make_shared<TicketRepository>(store.client);
    // Read through a repository of its own, apart from the panel, as the state before the refund.
    // The expected net amount is worked out from it.
    const models::TicketWithDetails before = test::waitFor(repo->fetchTicket(id));
    const auto& line = before.services.front();
    RefundPreviewRequest ask;
    ask.ticketId = id;
    ask.kind = QStringLiteral("refund");
    // One unit of the first service line. The same list goes into the result later, so what is
    // recorded is what was previewed.
    ask.lines = std::vector<RefundLineInput>{{QStringLiteral("service"), line.id, 1}};
    const ReversalPreviewResult preview = test::waitFor(repo->previewReversal(ask));
    ASSERT_TRUE(preview.refundAmount && preview.refundAmount->isPositive());
    // The amount comes from the primary's preview and is not worked out from the line's price
    // here, so both sides agree on it to the cent.
    const Money refunded = *preview.refundAmount;
    const Money netPaid = *before.ticket.displayAmount - refunded;

    std::vector<std::pair<QString, QString>> toasts;
    // The outside of the flow is made of small answers: no card terminal, no retry after a
    // failure, and toasts that end in a list. An error would land in the same list, where the
    // check on the last toast would show it.
    RefundFlowPorts ports;
    ports.card.repo = repo;
    ports.card.showing = [] { return true; };
    ports.card.terminalConfigured = [] { return false; };
    ports.card.acknowledge = [](QString) -> QCoro::Task<> { co_return; };
    ports.card.errorToast = [&toasts](QString t) { toasts.emplace_back(QStringLiteral("error"), t); };
    // The counter lives in the function itself, which is why it is mutable. Every call gives a new
    // key: refund-key-1, then refund-key-2.
    ports.newKey = [n = 0]() mutable { return QStringLiteral("refund-key-%1").arg(++n); };
    // Declines every retry, so a refund that fails ends the flow at once and does not ask over and
    // over.
    ports.askRetry = [](QString) -> QCoro::Task<bool> { co_return false; };
    ports.toast = [&toasts](QString kind, QString text) { toasts.emplace_back(kind, text); };
    // The manager's PIN the refund was approved under.
    const std::string approval = store.primary.fx.tokens.mint({Permission::refundOrder}, true, 7, 3600s).token;
    ports.takeToken = [approval] { return std::optional<std::string>(approval); };
    RefundResult result;
    result.lines = ask.lines;
    result.amount = refunded;
    result.refundTotal = refunded;
    result.reason = QStringLiteral("Chipped");
    // The panel's Refund runs the flow as the refund dialog hands it over, then reads the ticket again.
    auto flow = std::make_shared<RefundFlow>(before, std::move(ports));
    TicketDetailPorts panelPorts;
    panelPorts.can = [](Permission) { return true; };
    // The flow and the result are captured by value and handed on to a plain coroutine function,
    // which keeps its own copies while the refund runs.
    panelPorts.openReversal = [flow, result](std::int64_t, QString) { return recordRefund(flow, result); };
    vm->detail()->setPorts(panelPorts);
    // Goes the way a tap goes: the action asks the port above for the reversal, and after it the
    // panel reads the ticket again.
    vm->detail()->act(QStringLiteral("refund"));
    ASSERT_TRUE(test::waitUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.back(), std::make_pair(QStringLiteral("success"), "Refunded " + utils::formatMoney(refunded.dollars())));

    // The row and the header say so at once, with what the customer paid net of the refund.
    QQuickItem* root = harness.root();
    const QString card = "ticketCard_" + QString::number(id);
    // The mark and the amount come with the list's next read, so both are waited for together. On
    // failure the row's text is printed.
    ASSERT_TRUE(test::waitUntil([&] {
        auto* row = test::findVisibleItem(root, card);
        return row && test::visibleText(row).contains("PARTIALLY REFUNDED") &&
               test::visibleText(row).contains(utils::formatMoneyListAmount(netPaid.dollars()));
    })) << test::visibleText(test::findVisibleItem(root, card)).toStdString();
    // The full text of the row is searched, so this also rules out that the old status stands
    // beside the new one.
    EXPECT_FALSE(test::visibleText(test::findVisibleItem(root, card)).contains("COMPLETED"));
    auto* status = test::findVisibleItem(root, "ticketDetailStatus");
    ASSERT_TRUE(status);
    ASSERT_TRUE(test::waitUntil([&] { return status->property("text").toString() == "PARTIALLY REFUNDED"; }))
        << status->property("text").toString().toStdString();
    auto* banner = test::findVisibleItem(root, "ticketDetailBanner");
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->property("text").toString(), "Partially refunded · Net paid " + utils::formatMoney(netPaid.dollars()));

    // The money summary reads the refund as one movement, then what was paid net of it.
    QStringList labels;
    QStringList values;
    // Labels and values are collected side by side, with the indent of the labels trimmed, so the
    // lists can be searched as a whole.
    for (const QVariant& r : vm->detail()->summary()) {
        labels << r.toMap().value("label").toString().trimmed();
        values << r.toMap().value("value").toString();
    }
    // The filter matches part of a label and minds capitals, so it finds the movement with its
    // method of payment but not a text such as partially refunded.
    EXPECT_EQ(labels.filter("Refunded").size(), 1) << labels.join(" | ").toStdString();
    EXPECT_TRUE(labels.contains("Refunded · Cash")) << labels.join(" | ").toStdString();
    // The refund appears as a negative amount. A second one would mean that the payment rows list
    // the money given back once more.
    EXPECT_EQ(values.count(utils::formatMoney((-refunded).dollars())), 1)
        << "the refund is shown once, not again as a payment: " << values.join(" | ").toStdString();
    ASSERT_EQ(labels.last(), "Net paid");
    EXPECT_EQ(values.last(), utils::formatMoney(netPaid.dollars()));
    harness.shotEveryScript("ticket_detail_partially_refunded");

    // A voided ticket shows why it was voided without opening its history.
    const std::int64_t voided = firstTicketOf(store, "status = 'voided' AND COALESCE(void_reason, '') <> ''");
    ASSERT_GT(voided, 0);
    // The reason is read from the table, since it is the demonstration data that words it.
    const auto reason = std::get<std::string>(*store.primary.db->selectValue("SELECT void_reason FROM tickets WHERE id = ?", {voided}));
    vm->openTicket(voided);
    ASSERT_TRUE(test::waitUntil([&] { return vm->detail()->state() == "ready" && vm->detail()->ticketId() == voided; }));
    ASSERT_TRUE(test::waitUntil([&] {
        auto* b = test::findVisibleItem(root, "ticketDetailBanner");
        return b && b->property("text").toString() == "Voided · " + QString::fromStdString(reason);
    }));
    harness.shotEveryScript("ticket_detail_voided_reason");
}

// On the wide list (no ticket open) every status pill holds its label, the longest included, and
// stays clear of the amount beside it.
TEST(TicketScreen, APartlyRefundedTicketsPillHoldsItsLabelOnTheWideList) {
    TicketStore store;
    auto vm = store.screen();
    // A paid ticket with something given back and something left, which is the state with the
    // longest status text.
    const std::int64_t id = firstCompletedTicket(vm, [](const models::TicketWithDetails& t) {
        return t.isPaid() && t.refundedTotal.isPositive() && !t.isFullyRefunded();
    });
    ASSERT_GT(id, 0) << "the demonstration store holds a partly refunded ticket";
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    // Looked up inside the wait's condition: the assignment there is meant, and the pointer found
    // last is kept for use after the wait.
    QQuickItem* row = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (row = test::findVisibleItem(harness.root(), "ticketCard_" + QString::number(id))); }));
    ASSERT_TRUE(harness.waitForFrame());
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::TraditionalChinese}) {
        // Takes the look in one language, and the checks below measure the page in that state. The
        // row is looked up again after it in case the cards were built anew.
        harness.look(language == AppLanguage::English ? QStringLiteral("ticket_list_partially_refunded_en")
                                                      : QStringLiteral("ticket_list_partially_refunded_zh_hant"),
                     language, false);
        row = test::findVisibleItem(harness.root(), "ticketCard_" + QString::number(id));
        ASSERT_TRUE(row);
        auto* label = test::findVisibleItem(row, "ticketCardStatus");
        auto* amount = test::findVisibleItem(row, "ticketCardAmount");
        ASSERT_TRUE(label && amount);
        EXPECT_EQ(label->property("text").toString(),
                  language == AppLanguage::English ? QStringLiteral("PARTIALLY REFUNDED") : QString::fromUtf8("部分退款"));
        auto* pill = label->parentItem();
        // Half a pixel is allowed for rounding in the text layout. contentWidth is the width the
        // text needs, which goes past the item's own width when it does not fit.
        EXPECT_LE(label->property("contentWidth").toReal(), label->width() + 0.5) << "the label runs out of its pill";
        const qreal pillRight = pill->mapToItem(row, QPointF(pill->width(), 0)).x();
        // The amount sits at the right edge of its item, so its text begins at the width less the
        // content width: with a width of 100 and a text of 60, at 40. Both edges are mapped into
        // the row, as the two items have different parents.
        const qreal amountLeft = amount->mapToItem(row, QPointF(amount->width() - amount->property("contentWidth").toReal(), 0)).x();
        EXPECT_LT(pillRight, amountLeft) << "the pill runs into the amount";
    }
}

// The save is started, held in the manager's prompt, and let go only after another ticket was
// chosen. The edit belonged to the first ticket, and by then it is no longer the one on screen.
TEST(TicketPanel, ASwitchDuringThePrivilegePromptWritesNothingToTheEarlierTicket) {
    TicketStore store;
    auto vm = store.screen();
    ASSERT_GE(vm->rows()->count(), 2);
    const std::int64_t first = vm->rows()->tickets()[0].ticket.id;
    const std::int64_t second = vm->rows()->tickets()[1].ticket.id;
    auto* detail = vm->detail();
    bool release = false;
    TicketDetailPorts ports;
    // Nothing is allowed, so saving the notes has to go through the prompt, which is where the
    // test needs it to wait.
    ports.can = [](Permission) { return false; };
    ports.privilegeToken = [&release](Permission) -> QCoro::Task<std::optional<std::string>> {
        return ticketAnswersOnceReleased(&release, std::optional<std::string>(std::string()), 10ms);
    };
    detail->setPorts(ports);
    vm->select(first);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready"; }));
    // The version is compared and not just the notes, because any write to the ticket would raise
    // it.
    const auto before = store.count("SELECT version FROM tickets WHERE id = ?", {first});
    // Not waited for yet: the call runs until the prompt and stops there, which lets the selection
    // change while it is open.
    auto saving = detail->runSaveNotes("for the first ticket");
    vm->select(second);
    release = true;
    test::waitFor(std::move(saving));
    EXPECT_EQ(store.count("SELECT version FROM tickets WHERE id = ?", {first}), before);
    // Looks through all tickets, so a note written to the second one by mistake would be found
    // too.
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM tickets WHERE notes = 'for the first ticket'"), 0);
}

TEST(TicketPanel, CheckoutHandOffGatesOpenPricesAndCompletesZeroDue) {
    TicketStore store;
    auto vm = store.screen();
    auto* detail = vm->detail();
    const std::int64_t id = vm->rows()->tickets().front().ticket.id;
    vm->select(id);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready"; }));
    // An open-priced line at 0 on the ticket.
    const auto serviceId = store.count("SELECT id FROM services ORDER BY id LIMIT 1");
    // Turned into an open-priced service in the table, so that a line of it at 0 has to be priced
    // before the ticket can be paid.
    store.primary.db->select("UPDATE services SET price_type = 'open' WHERE id = ?", {serviceId});
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    test::waitFor(detail->runAddService(serviceId, "Consultation", Money(), true));
    // The gate goes by the ticket the panel holds, so the new line has to be there before the
    // checkout is tried.
    ASSERT_TRUE(test::waitUntil([&] {
        return detail->ticket() && std::any_of(detail->ticket()->services.begin(), detail->ticket()->services.end(),
                                               [](const auto& s) { return s.priceType == QLatin1String("open"); });
    }));

    int checkouts = 0, completions = 0;
    std::optional<Money> due;
    // An empty answer stands for a price pad that was closed without an amount.
    ports.openPrice = [](QString) -> QCoro::Task<std::optional<Money>> { co_return std::nullopt; };
    ports.openCheckout = [&](std::int64_t) -> QCoro::Task<bool> {
        ++checkouts;
        return test::ready<bool>(false);
    };
    // The amount due is captured by reference, so the test sets it before each checkout without
    // installing the ports again. The counters work the same way.
    ports.zeroDueQuote = [&](std::int64_t) -> QCoro::Task<std::optional<Money>> {
        return test::ready<std::optional<Money>>(due);
    };
    ports.completeZeroDue = [&](std::int64_t) -> QCoro::Task<bool> {
        ++completions;
        return test::ready<bool>(false);
    };
    detail->setPorts(ports);
    // Any write to the ticket changes its version, so comparing it covers the price and everything
    // else the cancelled checkout might have touched.
    const auto version = store.count("SELECT version FROM tickets WHERE id = ?", {id});
    test::waitFor(detail->runCheckout());
    EXPECT_EQ(checkouts, 0) << "a cancelled gate opens no checkout";
    EXPECT_EQ(store.count("SELECT version FROM tickets WHERE id = ?", {id}), version) << "and writes nothing";

    // The panel believes itself allowed, as its permission port says yes to everything, so no
    // prompt is raised. It is the primary that refuses the price, with 403.
    ports.openPrice = [](QString) -> QCoro::Task<std::optional<Money>> { co_return Money::fromCents(2500); };
    detail->setPorts(ports);
    test::waitFor(detail->runCheckout());
    EXPECT_EQ(checkouts, 0) << "the price needs a manager: without one nothing opens";
    ASSERT_EQ(store.events.size(), 1u);
    // The whole record is compared as text, so a field added to it later breaks this test. That is
    // the point of it: what is filed stays limited to these five values.
    EXPECT_EQ(store.events[0].context.dump(),
              R"({"reason":"open_price_gate_price_failed","screen":"ticket_detail","ticketId":)" + std::to_string(id) +
                  R"(,"status":403,"code":"permission_denied"})")
        << "a filed failure carries the status and code, never the request";

    // A manager approves the price; their token goes with the write.
    const std::string manager = store.primary.fx.tokens.mint({network::Permission::overridePrice}, true, 1, 43200s).token;
    // All but the price override is allowed now. That sends the panel to the token port for the
    // manager's approval before it writes.
    ports.can = [](Permission p) { return p != Permission::overridePrice; };
    ports.privilegeToken = [manager](Permission) -> QCoro::Task<std::optional<std::string>> {
        return test::ready<std::optional<std::string>>(manager);
    };
    detail->setPorts(ports);
    test::waitFor(detail->runCheckout());
    EXPECT_EQ(checkouts, 1);
    // The price asked for was 2500 cents and the table keeps dollars, so one line at 25.0 must be
    // there.
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ? AND price = 25.0", {id}), 1);

    // With a redeemed line, the amount due decides: 0.004 completes, 0.005 opens the checkout.
    ASSERT_TRUE(test::waitUntil([&] { return detail->ticket() && detail->ticket()->services.size() > 0; }));
    // A package set on the line makes it count as redeemed. From then on the checkout asks for the
    // amount due first, which it did not do for a ticket without such a line.
    store.primary.db->select("UPDATE ticket_services SET customer_package_id = (SELECT id FROM customer_packages LIMIT 1)"
                             " WHERE id = (SELECT id FROM ticket_services WHERE ticket_id = ? LIMIT 1)", {id});
    detail->reload();
    ASSERT_TRUE(test::waitUntil([&] {
        return detail->ticket() && std::any_of(detail->ticket()->services.begin(), detail->ticket()->services.end(),
                                               [](const auto& s) { return s.isRedeemed(); });
    }));
    // 0.004 dollars are less than half a cent and count as nothing due, so the ticket is completed
    // without a payment; 0.005 is the first amount that opens the checkout.
    due = Money::fromDollars(0.004);
    test::waitFor(detail->runCheckout());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(checkouts, 1);
    due = Money::fromDollars(0.005);
    test::waitFor(detail->runCheckout());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(checkouts, 2);
}

// Follows a product line on an open ticket from being added to being removed, then tries the same
// removal on a closed ticket, where it must not even reach the primary.
TEST(TicketPanel, SoldLinesShowInTheirSectionsAndOnlyAnOpenTicketRemovesThem) {
    TicketStore store;
    auto vm = store.screen(TicketScreenViewModel::Inputs{std::nullopt, std::nullopt, std::nullopt, true});
    auto* detail = vm->detail();
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    detail->setPorts(ports);
    const std::int64_t open = vm->rows()->tickets().front().ticket.id;
    const auto product = store.count("SELECT id FROM products WHERE is_active = 1 ORDER BY id LIMIT 1");
    TicketRepository repo(store.client);
    // Three units with a tag in the name. The checks below take name and unit price from the row
    // that comes back and do not assume the values sent here.
    test::waitFor(repo.addProduct(open, product, "Argan <i>Oil</i>", Money::fromCents(1250), 3));
    vm->openTicket(open);
    // Gives an empty map when the ticket has no lines of the kind, which the waits use as the sign
    // that the section is gone or not there yet.
    auto sectionOf = [&](const QString& kind) {
        for (const auto& s : detail->lineSections())
            if (s.toMap().value("kind") == kind)
                return s.toMap();
        return QVariantMap{};
    };
    ASSERT_TRUE(test::waitUntil([&] { return detail->ticketId() == open && !sectionOf("product").isEmpty(); }));
    const auto row = sectionOf("product").value("rows").toList().front().toMap();
    EXPECT_EQ(sectionOf("product").value("title").toString(), "PRODUCTS (1)");
    const auto unit = Money::fromCents(row.value("unitCents").toLongLong());
    ASSERT_GT(unit.cents(), 0);
    // The part before the multiplication sign is the bare name. With " ×3" put back it has to
    // equal the whole text, so the quantity stands once, at the end.
    EXPECT_EQ(row.value("name").toString(), row.value("name").toString().section(" ×", 0, 0) + " ×3");
    // The row's price is that of all three units, while unitCents holds the price of one.
    EXPECT_EQ(row.value("price").toString(), shortMoneyText(unit.times(3)));
    EXPECT_TRUE(row.value("editable").toBool());

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.root(), "ticketRemove_product_" + row.value("id").toString()) != nullptr; }));
    harness.shotEveryScript("ticket_detail_products_open");

    // The row was copied out of the section earlier, so its id can still be used after the panel
    // has read the ticket again and dropped the section.
    test::waitFor(detail->runRemoveLine("product", row.value("id").toLongLong()));
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_products WHERE ticket_id = ?", {open}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return sectionOf("product").isEmpty(); })) << "the panel reads the ticket again";

    // A closed ticket shows its sold lines without any control, and a removal sends nothing.
    const std::int64_t closed = firstTicketOf(
        store, "status = 'completed' AND id IN (SELECT ticket_id FROM ticket_products)");
    ASSERT_GT(closed, 0) << "the demonstration store sold products";
    vm->openTicket(closed);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready" && detail->ticketId() == closed; }));
    // Every row of every section is checked, after making sure that there are sections at all.
    // Without that check an empty list would pass.
    const auto sections = detail->lineSections();
    ASSERT_FALSE(sections.isEmpty());
    for (const auto& s : sections)
        for (const auto& r : s.toMap().value("rows").toList())
            EXPECT_FALSE(r.toMap().value("editable").toBool());
    // Compared with the number of requests after the call: the panel has to turn the removal down
    // by itself, without asking the primary.
    const auto sent = store.transport->sent.size();
    const auto first = sections.front().toMap();
    test::waitFor(detail->runRemoveLine(first.value("kind").toString(),
                                        first.value("rows").toList().front().toMap().value("id").toLongLong()));
    EXPECT_EQ(store.transport->sent.size(), sent);
    ASSERT_TRUE(test::settle([&] { return store.counted->inFlight() == 0; }));
    harness.shotEveryScript("ticket_detail_sold_lines_closed");
}

// Two edits of a product line with their prompts answered by the test, once for who sold it and
// once for its price. Requests are counted throughout to show which answers lead to a write.
TEST(TicketPanel, ProductSellerAndLinePricesAreEditedOnAnOpenTicket) {
    TicketStore store;
    auto vm = store.screen();
    auto* detail = vm->detail();
    // Takes the last open ticket with services of which none is redeemed. A redeemed line would
    // bring rules of its own into the price edits.
    std::int64_t id = 0;
    for (const auto& t : vm->rows()->tickets())
        if (!t.services.empty() && std::none_of(t.services.begin(), t.services.end(), [](const auto& l) { return l.isRedeemed(); }))
            id = t.ticket.id;
    ASSERT_GT(id, 0);
    const auto product = store.count("SELECT id FROM products WHERE is_active = 1 ORDER BY id LIMIT 1");
    // Two different members: the first sells the product at the start, the second takes it over
    // later.
    const auto seller = store.count("SELECT id FROM staff WHERE is_active = 1 ORDER BY id LIMIT 1");
    const auto other = store.count("SELECT id FROM staff WHERE is_active = 1 ORDER BY id LIMIT 1 OFFSET 1");
    TicketRepository repo(store.client);
    const auto line = *test::waitFor(repo.addProduct(id, product, "Argan Oil", Money::fromCents(1250), 2, seller));

    // Answers for the staff picker, taken from the front one by one. The port reads the front
    // without a check, so a pick has to be put in before each call that opens the picker.
    std::vector<std::optional<std::optional<std::int64_t>>> picks;
    std::vector<StaffPickRequest> asked;
    std::optional<Money> amount;
    QStringList logged;
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    ports.pickStaff = [&](StaffPickRequest r) -> QCoro::Task<std::optional<std::optional<std::int64_t>>> {
        asked.push_back(r);
        auto next = picks.front();
        picks.erase(picks.begin());
        return test::ready<std::optional<std::optional<std::int64_t>>>(next);
    };
    ports.askAmount = [&](QString, QString, Money) -> QCoro::Task<std::optional<Money>> {
        return test::ready<std::optional<Money>>(amount);
    };
    ports.operation = [&](QString op, QString text) { logged << op + ": " + text; };
    detail->setPorts(ports);
    vm->select(id);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready" && detail->ticketId() == id; }));
    // A line without a seller holds null in the table, which is turned into an empty optional to
    // compare with the ids.
    auto sellerOf = [&]() -> std::optional<std::int64_t> {
        const auto v = *store.primary.db->selectValue("SELECT seller_staff_id FROM ticket_products WHERE id = ?", {line});
        if (std::holds_alternative<std::int64_t>(v))
            return std::get<std::int64_t>(v);
        return std::nullopt;
    };
    // Returns how many requests the whole reassignment set off, the following read of the ticket
    // included. A 0 therefore means that neither a write nor a reload took place.
    auto reselect = [&](std::optional<std::optional<std::int64_t>> pick) {
        picks = {pick};
        const auto sent = store.transport->sent.size();
        test::waitFor(detail->runReassignProductSeller(line));
        test::waitUntil([&] { return !detail->busy(); });
        EXPECT_TRUE(store.settle());
        return store.transport->sent.size() - sent;
    };
    using Pick = std::optional<std::optional<std::int64_t>>;
    EXPECT_EQ(reselect(Pick()), 0u) << "a dismissed picker sends nothing";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].currentStaffId, seller);
    EXPECT_EQ(asked[0].title, "Reassign Staff");
    EXPECT_EQ(asked[0].anyLabel, "Any");
    EXPECT_EQ(reselect(Pick(seller)), 0u) << "the same seller again sends nothing";
    EXPECT_EQ(sellerOf(), seller);

    // "Any" clears the seller; on a line without one it writes nothing.
    reselect(Pick(std::optional<std::int64_t>()));
    EXPECT_EQ(sellerOf(), std::nullopt);
    // The panel compares the pick with the seller it holds. It must have read the cleared line
    // first, or the next choice of Any would look like a change.
    ASSERT_TRUE(test::waitUntil([&] { return detail->ticket() && !detail->ticket()->products.front().sellerStaffId; }));
    EXPECT_EQ(reselect(Pick(std::optional<std::int64_t>())), 0u);
    reselect(Pick(other));
    EXPECT_EQ(sellerOf(), other);
    // Four picks sent nothing or changed nothing and left no entry; only the clearing and the
    // takeover are logged.
    ASSERT_EQ(logged.size(), 2);
    const QString productName = detail->ticket()->products.front().name;
    EXPECT_EQ(logged[0].toStdString(),
              ("product_staff_reassigned: Cleared the staff on " + productName + " on ticket #" + QString::number(id)).toStdString());
    EXPECT_EQ(logged[1].toStdString(),
              QString("product_staff_reassigned: Reassigned %1 to staff #%2 on ticket #%3").arg(productName).arg(other).arg(id).toStdString())
        << "the staff list was not loaded: the log names the id";

    // The price needs a manager here: a refused prompt writes nothing, and the approval's token goes.
    auto priceOf = [&] {
        return std::get<double>(*store.primary.db->selectValue("SELECT price FROM ticket_products WHERE id = ?", {line}));
    };
    const double before = priceOf();
    ports.can = [](Permission p) { return p != Permission::overridePrice; };
    // An empty answer is a prompt that was closed without approval, and the edit ends there even
    // though an amount is ready.
    ports.privilegeToken = [](Permission) -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; };
    detail->setPorts(ports);
    amount = Money::fromCents(500);
    auto sent = store.transport->sent.size();
    test::waitFor(detail->runEditLinePrice("product", line));
    EXPECT_EQ(store.transport->sent.size(), sent);
    const std::string manager = store.primary.fx.tokens.mint({network::Permission::overridePrice}, true, 1, 43200s).token;
    ports.privilegeToken = [manager](Permission) -> QCoro::Task<std::optional<std::string>> {
        return test::ready<std::optional<std::string>>(manager);
    };
    detail->setPorts(ports);
    // Now the approval is given and the amount is missing. Both have to be there for a write, in
    // whichever order they are asked for.
    amount.reset();
    test::waitFor(detail->runEditLinePrice("product", line));
    EXPECT_EQ(store.transport->sent.size(), sent) << "a cancelled amount pad sends nothing";
    EXPECT_DOUBLE_EQ(priceOf(), before);
    amount = Money::fromCents(999);
    test::waitFor(detail->runEditLinePrice("product", line));
    EXPECT_DOUBLE_EQ(priceOf(), 9.99) << "the new unit price";
    // Searched from the end for the last price write, since the reads that follow the write stand
    // after it in the list.
    const auto& sentList = store.transport->sent;
    const auto write = std::find_if(sentList.rbegin(), sentList.rend(), [](const std::string& r) {
        return r.rfind("PATCH", 0) == 0 && r.ends_with("/price");
    });
    ASSERT_NE(write, sentList.rend());
    // Turns the position counted from the end into an index from the start, as the tokens are kept
    // under the same index. With 10 requests and the write second from last, the distance is 1 and
    // the index 10 - 1 - 1 = 8.
    EXPECT_EQ(store.transport->tokens[sentList.size() - 1 - (write - sentList.rbegin())], manager);
    // The unit price of 9.99 is stored, and the row shows it for the two units of the line.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto rows = detail->lineSections().front().toMap().value("rows").toList();
        return !rows.isEmpty() && rows.front().toMap().value("price") == "$19.98";
    })) << "shown for the quantity";
    amount = Money::fromCents(500);
    // The same edit on a service line, which is stored in another table. Its quantity plays no
    // part here.
    const auto serviceLine = detail->ticket()->services.front().id;
    test::waitFor(detail->runEditLinePrice("service", serviceLine));
    EXPECT_DOUBLE_EQ(std::get<double>(*store.primary.db->selectValue("SELECT price FROM ticket_services WHERE id = ?",
                                                                    {serviceLine})),
                     5.0);

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.root(), "ticketProductPrice-" + QString::number(line)); }));
    EXPECT_TRUE(test::findVisibleItem(harness.root(), "ticketProductEditPrice-" + QString::number(line)));
    EXPECT_TRUE(test::findVisibleItem(harness.root(), "ticketServicePrice-" + QString::number(serviceLine)));
    auto* sellerText = test::findVisibleItem(harness.root(), "ticketProductSeller-" + QString::number(line));
    ASSERT_TRUE(sellerText);
    EXPECT_TRUE(sellerText->property("text").toString().startsWith("Sold by "));
    harness.shotEveryScript("ticket_detail_product_edits");
}

// Drives the add-service dialog's view model against the primary: what one tap writes, what a
// second tap does meanwhile, which token goes along, and what remains when an add-on fails
// halfway.
TEST(TicketPanel, AddServiceDialogWritesOneLinePerTapWithItsAddOns) {
    TicketStore store;
    auto vm = store.screen();
    const std::int64_t id = vm->rows()->tickets().front().ticket.id;
    auto lines = [&] { return store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {id}); };
    const auto start = lines();
    // The first two services by id serve as the main line and its add-on, and the one with the
    // highest id is made open-priced, so that the three do not get in each other's way.
    const auto fixed = store.count("SELECT id FROM services WHERE is_active = 1 AND price > 0 ORDER BY id LIMIT 1");
    const auto addOn = store.count("SELECT id FROM services WHERE is_active = 1 AND price > 0 ORDER BY id LIMIT 1 OFFSET 1");
    const auto open = store.count("SELECT id FROM services WHERE is_active = 1 ORDER BY id DESC LIMIT 1");
    store.primary.db->select("UPDATE services SET price_type = 'open' WHERE id = ?", {open});
    // With this mark set, adding the service also asks for add-ons, which the test answers from
    // the list named chosen.
    store.primary.db->select("UPDATE services SET add_on_auto_prompt = 1 WHERE id = ?", {fixed});

    int changes = 0;
    QStringList toasts;
    std::optional<Money> openPrice;
    std::vector<PickerChoice> chosen;
    const std::string heldToken = store.primary.fx.tokens.mint({network::Permission::editOrderItems}, true, 1, 43200s).token;
    // A token left from an approval given before the dialog opened. It is handed out once: the
    // exchange below empties it, so later taps find nothing.
    std::optional<std::string> held = heldToken;
    // The dialog reaches the outside through these functions alone. They refer to the test's own
    // variables, so the answers can be changed from one tap to the next.
    AddServiceDialogViewModel::Deps deps;
    deps.ticketId = id;
    deps.repository = std::make_shared<TicketRepository>(store.client);
    deps.loadServices = [c = store.client] { return fetchServiceChoices(c); };
    deps.promptOpenPrice = [&](QString) -> QCoro::Task<std::optional<Money>> {
        return test::ready<std::optional<Money>>(openPrice);
    };
    deps.offerAddOns = [&](std::int64_t, QString) -> QCoro::Task<std::vector<PickerChoice>> {
        return test::ready<std::vector<PickerChoice>>(chosen);
    };
    deps.changed = [&] { ++changes; };
    deps.takeHeldToken = [&] { return std::exchange(held, std::nullopt); };
    deps.report = [&](obs::ObsEventDraft d) { store.events.push_back(std::move(d)); };
    deps.errorToast = [&](QString t) { toasts << t; };
    AddServiceDialogViewModel dialog(deps);
    test::waitFor(dialog.load());
    ASSERT_EQ(dialog.state(), "ready");
    EXPECT_TRUE(dialog.owners().isEmpty()) << "no party guests: no owner chips";
    EXPECT_EQ(dialog.categories().front().toMap().value("label").toString(), "All");
    const auto all = dialog.rows().size();
    dialog.setQuery("   ");
    EXPECT_EQ(dialog.rows().size(), all) << "a query of spaces lists every service";
    // The entry after All, which is the first real category. Its list must be shorter than the
    // full one, and All is chosen again so that later rows are not filtered.
    const auto category = dialog.categories().value(1).toMap().value("key").toString();
    dialog.selectCategory(category);
    EXPECT_LT(dialog.rows().size(), all);
    dialog.selectCategory("all");

    // Open price cancelled: nothing written, the row idle.
    test::waitFor(dialog.runAdd(open));
    EXPECT_EQ(lines(), start);
    EXPECT_EQ(dialog.addedCount(open), 0);

    // One tap, one line; a second tap while the first writes is ignored.
    store.transport->delayFor = [](const network::ApiRequest& r) { return r.method == "POST" ? 150 : 0; };
    // The delay on POST requests keeps the first tap writing while the second one is tried.
    chosen = {pickerChoice(addOn, "Scalp massage", Money::fromCents(1500))};
    // Started without waiting. The second call on the same service comes back without writing, and
    // the first is then waited for.
    auto first = dialog.runAdd(fixed);
    test::waitFor(dialog.runAdd(fixed));
    test::waitFor(std::move(first));
    store.transport->delayFor = {};
    EXPECT_EQ(lines(), start + 2) << "the main line and its add-on";
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ? AND add_on_of_line_id IS NOT NULL", {id}), 1);
    EXPECT_EQ(dialog.addedCount(fixed), 1);
    EXPECT_EQ(changes, 2) << "after the line, and once after its add-ons";
    // The writes' tokens: the reads the writes set off carry none.
    const auto writeTokens = [&] {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < store.transport->sent.size(); ++i)
            if (store.transport->sent[i].rfind("POST ", 0) == 0)
                out.push_back(store.transport->tokens[i]);
        return out;
    };
    ASSERT_GE(writeTokens().size(), 2u);
    // The last two writes are the main line and its add-on. Both carry the held token, although it
    // could be taken just once: the tap keeps it for all of its writes.
    EXPECT_EQ(writeTokens()[writeTokens().size() - 2], heldToken);
    EXPECT_EQ(writeTokens().back(), heldToken) << "the tap's add-ons use its token";

    // The second of three add-ons fails: the first stays, the third is never sent.
    chosen = {pickerChoice(addOn, "Scalp massage", Money::fromCents(1500)),
              pickerChoice(987654, "Gone", Money::fromCents(100)),
              pickerChoice(addOn, "Scalp massage", Money::fromCents(1500))};
    // The id in the middle of the list belongs to no service, so the primary refuses that add-on
    // after the main line and the first add-on are in.
    changes = 0;
    test::waitFor(dialog.runAdd(fixed));
    // Two lines came on top of the earlier two: the main line and the one add-on before the
    // failure. What was written stays and is not taken back.
    EXPECT_EQ(lines(), start + 4);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(toasts.join("|").toStdString(), "Couldn't add the service. Please try again.");
    EXPECT_EQ(writeTokens().back(), "") << "later taps send no pending token";
    // The count on the button goes by main lines, so the tap counts even though one of its add-ons
    // failed.
    EXPECT_EQ(dialog.addedCount(fixed), 2);
    const auto row = dialog.rows().front().toMap();
    EXPECT_EQ(row.value("id").toLongLong(), fixed);
    EXPECT_EQ(row.value("buttonText").toString().toStdString(), "×2");
    EXPECT_EQ(store.events.back().context.value("reason", ""), "ticket_add_service_failed");

    // The open price entered becomes the line's custom price.
    openPrice = Money::fromCents(4200);
    // 4200 cents are stored as 42.0 on the line. The price of the service itself is not asked
    // about.
    test::waitFor(dialog.runAdd(open));
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ? AND service_id = ? AND price = 42.0",
                          {id, open}), 1);

    // Makes the dialog word its texts again when the pictures go through the languages. On the
    // screen the language change is connected by the code that opens the dialog.
    store.services().onLanguageChange(&dialog, [&dialog] { emit dialog.changed(); });
    test::QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(showDialog(harness, store.dir, "AddServiceDialog", "AddServiceDialogViewModel", &dialog));
    // Searched from the window's content item and not from the page, because an open popup is
    // placed in the window's overlay, outside the page's own items.
    EXPECT_TRUE(test::findVisibleItem(harness.view().contentItem(), "addServiceAdd-" + QString::number(fixed)));
    harness.shotEveryScript("ticket_add_service_dialog");
}

TEST(TicketPanel, AddServiceFailureTexts) {
    struct Case {
        int status;
        const char* body;
        const char* text;
    };
    // The special text needs both the status 400 and the one error code. The same code under 409,
    // or another code under 400, falls back to the general text.
    const Case cases[] = {
        {400, R"({"error":"invalid_line_customer"})",
         "That guest is no longer on this booking. Close the ticket, open it again, and choose again."},
        {409, R"({"error":"invalid_line_customer"})", "Couldn't add the service. Please try again."},
        {400, R"({"error":"invalid_body"})", "Couldn't add the service. Please try again."},
    };
    setActiveLanguage(AppLanguage::English);
    for (const auto& c : cases) {
        network::ApiReply reply;
        reply.status = c.status;
        reply.body = c.body;
        const auto error =
            std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, {}, reply, "refused"));
        EXPECT_EQ(addServiceFailureText(error), c.text) << c.status << c.body;
    }
    // An error that is no reply from the primary at all, such as a failure before sending, has no
    // code to read and gets the general text as well.
    EXPECT_EQ(addServiceFailureText(std::make_exception_ptr(std::runtime_error("x"))),
              "Couldn't add the service. Please try again.");
}

// The question is asked when a removal would leave the ticket empty. The test goes from one line
// to two and back to one, and reads the ticket again in between, as the panel counts the lines it
// holds.
TEST(TicketPanel, RemovingTheLastLineAsksFirst) {
    TicketStore store;
    auto vm = store.screen();
    auto* detail = vm->detail();
    std::int64_t id = 0;
    // Every kind of line is checked, because a product or a voucher would keep the ticket from
    // becoming empty when the service goes.
    for (const auto& t : vm->rows()->tickets())
        if (t.services.size() == 1 && t.products.empty() && t.packages.empty() && t.giftCards.empty() && t.vouchers.empty())
            id = t.ticket.id;
    ASSERT_GT(id, 0) << "a walk-in of one service";
    bool answer = false;
    QStringList asked;
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    // Title, message and button text are joined into one entry, so a single comparison covers all
    // the words of the question.
    ports.confirmDanger = [&](QString title, QString message, QString confirm) -> QCoro::Task<bool> {
        asked << title + "|" + message + "|" + confirm;
        return test::ready<bool>(answer);
    };
    detail->setPorts(ports);
    vm->select(id);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready" && detail->ticketId() == id; }));
    const auto line = detail->ticket()->services.front().id;
    const auto sent = store.transport->sent.size();
    test::waitFor(detail->runRemoveLine("service", line));
    EXPECT_EQ(asked, QStringList{"Remove the last item?|This will leave the ticket empty.|Remove"});
    EXPECT_EQ(store.transport->sent.size(), sent) << "declined: nothing sent";

    // With a second line either one goes without a question.
    const auto product = store.count("SELECT id FROM products WHERE is_active = 1 ORDER BY id LIMIT 1");
    const auto productLine = *test::waitFor(TicketRepository(store.client).addProduct(id, product, "Serum", Money::fromCents(900), 1));
    detail->reload();
    // Until the product has arrived in the panel, the service still looks like the last line, and
    // the removal would ask again.
    ASSERT_TRUE(test::waitUntil([&] { return detail->ticket() && detail->ticket()->products.size() == 1; }));
    test::waitFor(detail->runRemoveLine("product", productLine));
    // The count has stayed at the one question from before, so this removal went through without
    // asking.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_products WHERE ticket_id = ?", {id}), 0);

    // The opposite wait: with the product still in the panel's copy, the next removal would not be
    // seen as the last.
    ASSERT_TRUE(test::waitUntil([&] { return detail->ticket() && detail->ticket()->products.empty(); }));
    answer = true;
    test::waitFor(detail->runRemoveLine("service", line));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {id}), 0);
}

TEST(TicketPanel, AnEditTheStaffMayNotMakeAsksForAManagerPinAndGoesUnderTheirToken) {
    TicketStore store;
    // Keeps the client with the full rights for preparing the ticket, before the store's client is
    // replaced by one that may only look.
    const auto editor = store.client;
    // The panel's staff member may look but not edit.
    network::Headers headers;
    headers.set("Content-Type", "application/json");
    headers.set("Authorization", "Bearer " + store.primary.lanToken);
    headers.set("X-Action-Token", store.primary.fx.tokens.mint({network::Permission::viewStaffStatus}, true, 7, 43200s).token);
    // The store's client is a reference to the rig's own, so the screen made on the next line
    // works under the limited token.
    store.client = std::make_shared<network::ApiClient>(store.transport, headers);
    auto vm = store.screen();
    auto* detail = vm->detail();
    const std::int64_t id = vm->rows()->tickets().front().ticket.id;
    const auto product = store.count("SELECT id FROM products WHERE is_active = 1 ORDER BY id LIMIT 1");
    // Added through the kept client, because the panel's own would be refused.
    const auto productLine = *test::waitFor(TicketRepository(editor).addProduct(id, product, "Serum", Money::fromCents(900), 1));
    const std::string manager = store.primary.fx.tokens.mint({network::Permission::editOrderItems}, true, 1, 43200s).token;
    std::vector<Permission> asked;
    bool approve = false;
    TicketDetailPorts ports;
    ports.can = [](Permission) { return false; };
    // privilegeTokenPort turns a function that asks for an approval into the port that yields a
    // token. An empty approval has to come through it as no token.
    ports.privilegeToken = privilegeTokenPort([&](Permission p) -> QCoro::Task<std::optional<staff::PrivilegeGrant>> {
        asked.push_back(p);
        if (!approve)
            return test::ready<std::optional<staff::PrivilegeGrant>>(std::nullopt);
        return test::ready<std::optional<staff::PrivilegeGrant>>(staff::PrivilegeGrant({}, manager));
    });
    detail->setPorts(ports);
    QSignalSpy notices(detail, &TicketDetailViewModel::notice);
    vm->select(id);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready" && detail->ticketId() == id; }));

    // Marks the place in the list of requests. A refused prompt leaves the size unchanged, so the
    // same index later points to the removal.
    const auto sent = store.transport->sent.size();
    test::waitFor(detail->runRemoveLine("product", productLine));
    EXPECT_EQ(asked, std::vector<Permission>{Permission::editOrderItems}) << "the PIN is asked before anything is sent";
    EXPECT_EQ(store.transport->sent.size(), sent) << "a refused PIN sends nothing";
    EXPECT_EQ(notices.count(), 0) << "and says nothing";

    approve = true;
    test::waitFor(detail->runRemoveLine("product", productLine));
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_products WHERE ticket_id = ?", {id}), 0);
    // The removal is the first request since the mark, which shows that the panel did not try it
    // under its own token first and fail.
    EXPECT_EQ(store.transport->sent[sent], "DELETE /api/tickets/" + std::to_string(id) + "/products/" + std::to_string(productLine));
    EXPECT_EQ(store.transport->tokens[sent], manager) << "the approver's token goes with the removal";
    ASSERT_TRUE(test::waitUntil([&] { return detail->ticket() && detail->ticket()->products.empty(); }));

    test::waitFor(detail->runSaveNotes("approved note"));
    EXPECT_EQ(std::get<std::string>(*store.primary.db->selectValue("SELECT notes FROM tickets WHERE id = ?", {id})),
              "approved note");
    // Holds for the whole test: neither the refused prompt nor the two approved edits brought a
    // message to the screen.
    EXPECT_EQ(notices.count(), 0) << "no refusal text where a PIN was asked";
}

// Puts a customer's package on a line and takes it off again through the same call, once with the
// package's id and once without. Both times the database and the chip on the line are compared.
TEST(TicketPanel, APackageGoesOnAServiceLineAndComesOffAgain) {
    TicketStore store;
    // Picks a package that nothing stands in the way of: active, for one service, with sessions
    // left, not run out, and without daily or weekly limits. Otherwise the primary could refuse
    // the redemption for a reason the test is not about.
    const auto found = store.primary.db->select(
        "SELECT id, customer_id, service_id, name FROM customer_packages WHERE status = 'active' AND type != 'value'"
        " AND service_id IS NOT NULL AND (remaining_sessions IS NULL OR remaining_sessions > 0)"
        " AND (expires_at IS NULL OR expires_at > strftime('%s','now')) AND daily_limit IS NULL AND weekly_limit IS NULL"
        " ORDER BY id LIMIT 1");
    ASSERT_EQ(found.size(), 1u) << "the demonstration store holds a usable session package";
    const auto packageId = std::get<std::int64_t>(found[0][0]);
    const auto customerId = std::get<std::int64_t>(found[0][1]);
    const auto serviceId = std::get<std::int64_t>(found[0][2]);
    const QString packageName = QString::fromStdString(std::get<std::string>(found[0][3]));
    checkin::ServiceSelection selection;
    selection.serviceId = serviceId;
    selection.serviceName = "Covered service";
    selection.price = Money::fromCents(4000);
    // A new ticket for the package's own customer with the very service it covers, so that the
    // line is sure to qualify.
    const auto created = test::waitFor(checkin::CheckInRepository(store.client).createTicket(customerId, {selection}, {}, std::nullopt, {}));
    const std::int64_t lineId = created.serviceLineIds.front();
    const auto category = store.count("SELECT category_id FROM services WHERE id = ?", {serviceId});

    auto vm = store.screen();
    auto* detail = vm->detail();
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    // The primary lists no customer's packages yet: the list is the store's own row.
    ports.customerPackages = [=](std::int64_t id) -> QCoro::Task<std::vector<models::CustomerPackageDto>> {
        std::vector<models::CustomerPackageDto> out;
        // Other customers have no packages, so an offer on the wrong ticket would not go
        // unnoticed.
        if (id != customerId)
            return test::ready<std::vector<models::CustomerPackageDto>>(out);
        models::CustomerPackageDto p;
        p.id = packageId;
        p.name = packageName;
        p.type = "session";
        p.status = "active";
        p.serviceId = serviceId;
        out.push_back(p);
        return test::ready<std::vector<models::CustomerPackageDto>>(out);
    };
    // Gives the category for the one service on the ticket, which the panel may need to match a
    // package with a line.
    ports.serviceCategories = [serviceId, category]() -> QCoro::Task<std::map<std::int64_t, std::int64_t>> {
        co_return std::map<std::int64_t, std::int64_t>{{serviceId, category}};
    };
    detail->setPorts(ports);
    vm->openTicket(created.id);
    // Finds the line by its id and returns its chip, or an empty map while the line is not there
    // or has no chip.
    auto chip = [&] {
        for (const auto& row : detail->services())
            if (row.toMap().value("id").toLongLong() == lineId)
                return row.toMap().value("redeemChip").toMap();
        return QVariantMap();
    };
    ASSERT_TRUE(test::waitUntil([&] { return chip().value("kind") == "package"; })) << "the customer's package is offered";
    EXPECT_FALSE(chip().value("active").toBool());
    EXPECT_EQ(chip().value("label").toString(), "Use package");
    EXPECT_EQ(chip().value("packageId").toLongLong(), packageId);

    // The first call puts the package on the line. Chip and table are checked separately, as the
    // chip changes only after the panel has read the ticket again.
    test::waitFor(detail->runToggleRedeem(lineId, packageId));
    EXPECT_EQ(store.count("SELECT customer_package_id FROM ticket_services WHERE id = ?", {lineId}), packageId);
    ASSERT_TRUE(test::waitUntil([&] { return chip().value("active").toBool(); }));
    EXPECT_EQ(chip().value("label").toString(), packageName) << "the active chip names the package";
    {
        // A look at the line with its package, its resource and its add-on button.
        ports.offerAddOns = [](std::int64_t, QString) -> QCoro::Task<std::vector<PickerChoice>> { co_return std::vector<PickerChoice>{}; };
        detail->setPorts(ports);
        store.primary.db->select("UPDATE ticket_services SET resource_name = 'Chair 2' WHERE id = ?", {lineId});
        detail->reload();
        ASSERT_TRUE(test::waitUntil([&] { return detail->ticket() && detail->ticket()->services.front().resourceName.has_value(); }));
        // Lives in a block of its own, so the page is gone before the package is taken off and the
        // view model changes again.
        test::QmlHarness harness;
        ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
        ASSERT_TRUE(test::findVisibleItem(harness.root(), "ticketRedeemChip-" + QString::number(lineId)));
        ASSERT_TRUE(test::findVisibleItem(harness.root(), "lineAddOns-" + QString::number(lineId)));
        harness.shotEveryScript("ticket_detail_line_controls");
    }

    // No package id means that the line is to be paid for again; the column goes back to null and
    // the chip to its offer.
    test::waitFor(detail->runToggleRedeem(lineId, std::nullopt));
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_services WHERE id = ? AND customer_package_id IS NULL", {lineId}), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !chip().value("active").toBool(); }));
}

// The visible items under `from` whose object name starts with `prefix`.
void visibleItemsNamed(QQuickItem* from, const QString& prefix, std::vector<QQuickItem*>& out) {
    // Goes down the tree depth first and adds matches in that order. An invisible item is skipped
    // with everything below it, and the search continues inside a match as well. The starting item
    // itself is not tested.
    for (QQuickItem* child : from->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->objectName().startsWith(prefix))
            out.push_back(child);
        visibleItemsNamed(child, prefix, out);
    }
}

// The item's box on the screen.
QRectF onScreen(QQuickItem* item) {
    // Scene coordinates make boxes of items with different parents comparable. A missing item
    // gives an empty box, which lies inside no other, so a check that it is contained fails and
    // does not crash.
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

// Beside an open ticket the list keeps the customer's and the stylist's names whole, and a started
// line's controls sit beside its marks, never over them; the panel's actions stay inside the panel.
// In English and in Chinese.
TEST(TicketPanel, NamesKeepTheirRoomAndTheLineControlsDoNotOverlap) {
    TicketStore store;
    // The longest name in the store, as the hardest case for the narrow list. The staff member
    // below is chosen by the same rule, so the two long names meet on one card.
    const auto customer = store.primary.db->select(
        "SELECT id, name FROM customers ORDER BY length(name) DESC, id LIMIT 1");
    ASSERT_EQ(customer.size(), 1u);
    const auto customerId = std::get<std::int64_t>(customer[0][0]);
    const QString customerName = QString::fromStdString(std::get<std::string>(customer[0][1]));
    const auto staff = store.primary.db->select("SELECT id, name FROM staff WHERE is_active = 1 ORDER BY length(name) DESC, id LIMIT 1");
    const QString staffName = QString::fromStdString(std::get<std::string>(staff[0][1]));
    const auto service = store.primary.db->select("SELECT id, name, price FROM services WHERE is_active = 1 ORDER BY id LIMIT 1");
    checkin::ServiceSelection selection;
    selection.serviceId = std::get<std::int64_t>(service[0][0]);
    selection.serviceName = QString::fromStdString(std::get<std::string>(service[0][1]));
    selection.price = Money::fromDollarsChecked(std::get<double>(service[0][2]));
    selection.staffId = std::get<std::int64_t>(staff[0][0]);
    const auto created =
        test::waitFor(checkin::CheckInRepository(store.client).createTicket(customerId, {selection}, {}, std::nullopt, {}));
    const std::int64_t lineId = created.serviceLineIds.front();
    store.primary.db->select("UPDATE ticket_services SET resource_name = 'Nail Station 1' WHERE id = ?", {lineId});

    auto vm = store.screen();
    auto* detail = vm->detail();
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    // Offers nothing, but with the port set the line shows its add-on button, which is one of the
    // marks to be measured.
    ports.offerAddOns = [](std::int64_t, QString) -> QCoro::Task<std::vector<PickerChoice>> { co_return std::vector<PickerChoice>{}; };
    detail->setPorts(ports);
    vm->openTicket(created.id);
    const auto line = [&] {
        for (const auto& row : detail->services())
            if (row.toMap().value("id").toLongLong() == lineId)
                return row.toMap();
        return QVariantMap();
    };
    // The line is started through the panel, so its buttons go through their real states. Can
    // start and can complete are waited for in turn.
    ASSERT_TRUE(test::waitUntil([&] { return line().value("canStart").toBool(); }));
    detail->startService(lineId);
    ASSERT_TRUE(test::waitUntil([&] { return line().value("canComplete").toBool(); })) << "the line is under way";

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    const QString id = QString::number(lineId);
    struct Language { AppLanguage language; const char* addOns; };
    for (const Language& l : {Language{AppLanguage::English, "+ Add-ons"}, Language{AppLanguage::TraditionalChinese, "+ 加購"}}) {
        setActiveLanguage(l.language);
        SCOPED_TRACE(l.addOns);
        QQuickItem* complete = nullptr;
        // The button to complete is waited for in each language and its item kept, since the other
        // marks are measured against it.
        ASSERT_TRUE(test::waitUntil([&] { return (complete = test::findVisibleItem(harness.root(), "ticketComplete_" + id)); }));
        QQuickItem* card = nullptr;
        QQuickItem* cardStaff = nullptr;
        std::vector<QQuickItem*> names;
        visibleItemsNamed(harness.root(), "ticketCardName", names);
        for (QQuickItem* name : names)
            if (name->property("text").toString() == customerName) {
                card = name;
                // Climbs from the name towards the root until an ancestor holds a staff label. The
                // nearest such ancestor is the card itself, so the label found is the one of the
                // same ticket and not of a neighbour.
                for (QQuickItem* p = name->parentItem(); p && !cardStaff; p = p->parentItem())
                    cardStaff = test::findVisibleItem(p, "ticketCardStaff");
            }
        ASSERT_TRUE(card) << customerName.toStdString();
        // truncated is set by Qt when a text was cut short, so it shows a shortened name even
        // though the text property still holds all of it.
        EXPECT_FALSE(card->property("truncated").toBool()) << "the customer's name is whole beside the open ticket";
        QQuickItem* tier = nullptr;
        for (QQuickItem* p = card->parentItem(); p && !tier; p = p->parentItem())
            tier = test::findVisibleItem(p, "ticketCardTier");
        ASSERT_TRUE(tier) << "the customer's tier shows beside the name";
        // implicitWidth is the room the item asks for. Less than that would mean the tier's name
        // was squeezed.
        EXPECT_GE(tier->width(), tier->implicitWidth()) << "the tier's name is whole";
        ASSERT_TRUE(cardStaff);
        EXPECT_EQ(cardStaff->property("text").toString(), staffName);
        EXPECT_FALSE(cardStaff->property("truncated").toBool()) << "the stylist's name is whole";

        const QRectF lineBox = onScreen(test::findVisibleItem(harness.root(), "ticketServiceLine_" + id));
        EXPECT_TRUE(lineBox.contains(onScreen(complete)));
        // Each mark has to pass two checks, clear of the button and inside the line, since moving
        // it out of the line would also free the button.
        for (const QString& mark : {"ticketServiceStaff-" + id, "lineAddOns-" + id, "ticketResourceBadge-" + id}) {
            QQuickItem* item = test::findVisibleItem(harness.root(), mark);
            ASSERT_TRUE(item) << mark.toStdString();
            EXPECT_FALSE(onScreen(item).intersects(onScreen(complete))) << mark.toStdString() << " is clear of Complete";
            EXPECT_TRUE(lineBox.contains(onScreen(item))) << mark.toStdString() << " is inside its line";
        }
        EXPECT_EQ(test::findVisibleItem(harness.root(), "lineAddOnsText-" + id)->property("text").toString(),
                  QString::fromUtf8(l.addOns));
        const QRectF panelBox = onScreen(test::findVisibleItem(harness.root(), "ticketDetailPanel"));
        std::vector<QQuickItem*> actions;
        visibleItemsNamed(harness.root(), "ticketAction_", actions);
        for (QQuickItem* action : actions)
            EXPECT_TRUE(panelBox.contains(onScreen(action))) << action->objectName().toStdString() << " is inside the panel";
        // Makes sure that the loop above had something to check; without actions it would pass
        // without a word.
        EXPECT_GE(actions.size(), 4u);
    }
    setActiveLanguage(AppLanguage::English);
    harness.shotEveryScript("ticket_detail_started_line_beside_the_list");
}

TEST(TicketPanel, RedemptionRefusalTexts) {
    // Builds the error a refused request leaves behind, with its status and body, so the wording
    // can be tested without a primary.
    auto refused = [](int status, std::string body) {
        network::ApiReply reply;
        reply.status = status;
        reply.body = std::move(body);
        return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, {}, reply, "refused"));
    };
    struct Case {
        int status;
        std::string body;
        bool party;
        QString text;
    };
    // A code has a meaning of its own just under the status it comes with: an expired package
    // under 409 is named, the same code under 500 is an ordinary failure. Under 409 an unknown
    // code or a body that cannot be parsed is read as a closed ticket. The party flag picks the
    // text that mentions splitting off the guest.
    const Case cases[] = {
        {403, R"({"error":"permission_denied"})", false, "Your role can't edit this order. Ask a manager to approve it."},
        {409, R"({"error":"ticket_not_open"})", false, "Ticket is closed and can't be edited"},
        {409, R"({"error":"package_expired"})", false, "This package has expired"},
        {409, R"({"error":"package_wrong_customer"})", true,
         "That package card belongs to a different customer. Split this guest off the ticket to use their own package."},
        {409, R"({"error":"something_new"})", false, "Ticket is closed and can't be edited"},
        {409, "not json", false, "Ticket is closed and can't be edited"},
        {500, R"({"error":"package_expired"})", false, "Couldn't save this change. Please try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(redemptionErrorMessage(refused(c.status, c.body), c.party), c.text);
    }
    // An error without a reply has no status or body to look at and gets the same words as the
    // 500.
    EXPECT_EQ(redemptionErrorMessage(std::make_exception_ptr(std::runtime_error("x")), false),
              "Couldn't save this change. Please try again.");
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(redemptionErrorMessage(refused(409, R"({"error":"ticket_not_open"})"), false), "單據已關閉，無法編輯");
    setActiveLanguage(AppLanguage::English);
}

TEST(TicketPanel, ACompletedTicketChangesItsCustomerAndOnlyABookingNamesGuests) {
    TicketStore store;
    auto vm = store.screen(TicketScreenViewModel::Inputs{std::nullopt, std::nullopt, std::nullopt, true});
    auto* detail = vm->detail();
    // Looks for a completed sale with a customer, made without a booking and without any package
    // in its lines, its sales or its payments. What the primary refuses below is then the settled
    // sale itself.
    const std::int64_t id = firstTicketOf(store, "status = 'completed' AND appointment_id IS NULL AND id IN "
                                                 "(SELECT ticket_id FROM ticket_customers WHERE customer_id IS NOT NULL)"
                                                 " AND id NOT IN (SELECT ticket_id FROM ticket_services WHERE customer_package_id IS NOT NULL)"
                                                 " AND id NOT IN (SELECT ticket_id FROM customer_packages WHERE ticket_id IS NOT NULL)"
                                                 " AND id NOT IN (SELECT ticket_id FROM payments WHERE customer_package_id IS NOT NULL)");
    ASSERT_GT(id, 0);
    // Someone who is not on the ticket yet and is not named as a guest, so the change is a real
    // one and the new name can be recognised on the panel.
    const auto other = store.count("SELECT id FROM customers WHERE id NOT IN (SELECT customer_id FROM ticket_customers "
                                   "WHERE ticket_id = ? AND customer_id IS NOT NULL) AND name NOT LIKE 'Guest%' ORDER BY id LIMIT 1", {id});
    const QString otherName = QString::fromStdString(
        std::get<std::string>(*store.primary.db->selectValue("SELECT name FROM customers WHERE id = ?", {other})));
    std::optional<std::int64_t> answer;
    int picks = 0;
    QStringList logged;
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    // Counts how often the picker was opened. The count is compared at the end, to show that
    // naming a guest did not open it.
    ports.pickCustomer = [&]() -> QCoro::Task<std::optional<std::int64_t>> {
        ++picks;
        return test::ready<std::optional<std::int64_t>>(answer);
    };
    ports.linkGuest = [](std::int64_t, std::int64_t, std::int64_t) -> QCoro::Task<> { co_return; };
    ports.operation = [&](QString op, QString text) { logged << op + ": " + text; };
    detail->setPorts(ports);
    vm->openTicket(id);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready" && detail->ticketId() == id; }));
    EXPECT_EQ(detail->relink().value("change").toString(), "Change customer");

    const auto sent = store.transport->sent.size();
    test::waitFor(detail->runChangeCustomer());
    EXPECT_EQ(store.transport->sent.size(), sent) << "a cancelled picker sends nothing";

    // The primary cannot move a settled sale to another customer yet: it refuses, and the panel
    // says so and keeps the customer.
    const auto before = store.count("SELECT customer_id FROM ticket_customers WHERE ticket_id = ?", {id});
    // Attached after the cancelled attempt, so it holds the one notice of the refusal.
    QSignalSpy notices(detail, &TicketDetailViewModel::notice);
    answer = other;
    test::waitFor(detail->runChangeCustomer());
    // The write was really sent; it is the primary that refused it. The code in the filed event
    // says so, and the customer in the table is unchanged.
    EXPECT_EQ(store.transport->sent[sent], "PATCH /api/tickets/" + std::to_string(id) + "/customer");
    EXPECT_EQ(store.count("SELECT customer_id FROM ticket_customers WHERE ticket_id = ?", {id}), before);
    ASSERT_EQ(store.events.size(), 1u);
    EXPECT_EQ(store.events[0].context.value("code", ""), "settled_sale_move_unavailable");
    EXPECT_EQ(notices.count(), 1);
    // A refused change must leave no entry in the log of operations.
    EXPECT_TRUE(logged.isEmpty());

    // On an open ticket the customer moves, and the change is logged.
    const std::int64_t open = firstTicketOf(store, "status IN ('waiting','in_service')");
    vm->openTicket(open);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready" && detail->ticketId() == open; }));
    // Links a given customer without the picker, so the number of picks stays at the two from the
    // change of customer above.
    test::waitFor(detail->runRelinkCustomer(other));
    EXPECT_EQ(store.count("SELECT customer_id FROM ticket_customers WHERE ticket_id = ?", {open}), other);
    EXPECT_EQ(logged, QStringList{"customer_linked: Linked customer #" + QString::number(other) + " to ticket #" + QString::number(open)});
    // The panel's name for the ticket has to follow the new customer before the test goes back to
    // the completed one.
    ASSERT_TRUE(test::waitUntil([&] { return detail->ticket() && detail->ticket()->displayName().contains(otherName); }));
    vm->openTicket(id);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready" && detail->ticketId() == id; }));

    // A ticket of no booking has no guests to name: nothing is asked.
    EXPECT_TRUE(detail->unnamedGuests().isEmpty());
    // The index names no guest here, and the call has to end without opening the picker and
    // without an error.
    test::waitFor(detail->runNameGuest(0));
    EXPECT_EQ(picks, 2);
    ASSERT_TRUE(test::settle([&] { return store.counted->inFlight() == 0; }));
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    ASSERT_TRUE(test::findVisibleItem(harness.root(), "ticketChangeCustomer"));
    harness.shotEveryScript("ticket_detail_relink");
}

TEST(TicketPanel, AddItemsRunsOnceAndCertificatesAreRefusedClearly) {
    TicketStore store;
    auto vm = store.screen();
    auto* detail = vm->detail();
    const std::int64_t id = vm->rows()->tickets().front().ticket.id;
    int loads = 0;
    bool release = false;
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    // The load is counted at the call itself, before the answer is held back, so a second start
    // would show at once.
    ports.addItems = [&](std::int64_t ticketId) -> QCoro::Task<bool> {
        EXPECT_EQ(ticketId, id);
        ++loads;
        return ticketAnswersOnceReleased(&release, true, 5ms);
    };
    detail->setPorts(ports);
    vm->select(id);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready"; }));
    // Both calls are made before the release, so the second one meets the first still waiting for
    // the cart.
    auto first = detail->runAddItems();
    auto second = detail->runAddItems();
    release = true;
    test::waitFor(std::move(first));
    test::waitFor(std::move(second));
    EXPECT_EQ(loads, 1) << "a second tap while the cart takes the ticket does nothing";

    QSignalSpy notices(detail, &TicketDetailViewModel::notice);
    const auto line = detail->ticket()->services.front().id;
    const auto sent = store.transport->sent.size();
    // No request leaves the device for this. The notice is all that happens, which the number of
    // requests before and after confirms.
    test::waitFor(detail->runRedeemVoucher(line));
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices[0][1].toString(), "Gift Certificates can't be redeemed on this device yet. Nothing was changed.");
    EXPECT_EQ(store.transport->sent.size(), sent);
}

TEST(TicketCustomerPicker, FollowsTheQueryAndAddsANewCustomerOnlyWhenOneWasSaved) {
    std::vector<QString> asked;
    std::map<QString, std::shared_ptr<bool>> gates;
    TicketCustomerPickerViewModel::Deps deps;
    // The empty query answers after 60 ms and any other at once, so the reply to a later text
    // overtakes the first. The name carries the query in tags, which shows where a row came from
    // and that the tags survive.
    deps.search = [&](QString query) -> QCoro::Task<std::vector<TicketCustomerPickerViewModel::Row>> {
        asked.push_back(query);
        std::vector<TicketCustomerPickerViewModel::Row> rows;
        rows.push_back({7, query.isEmpty() ? "Everyone" : "<b>" + query + "</b>", QString("0912345678")});
        // The first answer comes late, after a later query was answered.
        if (query.isEmpty())
            return ticketAnswersAfter(std::move(rows), 60ms);
        return test::ready<std::vector<TicketCustomerPickerViewModel::Row>>(std::move(rows));
    };
    // Counts the answers that came back, the late ones too, for the test to wait for.
    std::size_t answered = 0;
    // The capture takes a copy of the function before the assignment replaces it, so the wrapper
    // calls the original and not itself. It counts an answer when it has come back, whether or not
    // the picker still wants it.
    deps.search = [search = deps.search, &answered](QString query) {
        return search(std::move(query)).then([&answered](std::vector<TicketCustomerPickerViewModel::Row> rows) {
            ++answered;
            return rows;
        });
    };
    std::optional<std::int64_t> added;
    deps.addCustomer = [&](QString) -> QCoro::Task<std::optional<std::int64_t>> {
        return test::ready<std::optional<std::int64_t>>(added);
    };
    TicketCustomerPickerViewModel picker(deps, ScreenServices{});
    QSignalSpy finished(&picker, &TicketCustomerPickerViewModel::finished);
    // Loading asks with the empty text, and the next line asks for Ann while that answer is still
    // out.
    picker.load();
    picker.setQuery("  Ann ");
    EXPECT_EQ(picker.query(), "Ann");
    ASSERT_TRUE(test::waitUntil([&] { return picker.state() == "ready"; }));
    // The picker is ready with Ann's row before the slow answer arrives. Only after both have come
    // back does the row's name prove that the late one was not put over it.
    ASSERT_TRUE(test::waitUntil([&] { return answered == 2; })) << "the empty query's late answer came back";
    ASSERT_EQ(picker.rows().size(), 1);
    EXPECT_EQ(picker.rows()[0].toMap().value("name").toString(), "<b>Ann</b>") << "the late answer for the empty query is dropped";
    EXPECT_EQ(picker.addText(), "Add \"Ann\" as new customer");

    picker.setQuery("   ");
    EXPECT_EQ(picker.addText(), "") << "a blank query offers no new customer";

    picker.setQuery("Bo");
    // The add function answers with nothing, as if its dialog had been closed. With an id in its
    // place the next call ends the picker with that id as the answer.
    test::waitFor(picker.runAddNew());
    EXPECT_EQ(finished.count(), 0) << "a cancelled add leaves the picker open";
    added = 42;
    test::waitFor(picker.runAddNew());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toLongLong(), 42);
    picker.cancel();
    // Cancelling ends the picker too, with an invalid value where the id would be, so the caller
    // can tell it from a choice.
    EXPECT_FALSE(finished[1][0].isValid());
    // The blank query's read answers late: let it end before the picker and its search go.
    ASSERT_TRUE(test::waitUntil([&] { return answered == asked.size(); }));
}

namespace {

// Two customers for a text, seven for one that starts with "Many"; named after the text.
QCoro::Task<std::vector<TicketCustomerPickerViewModel::Row>> pickerMatches(QString query) {
    // The names are built from the text, so a list on screen can be traced to the query it belongs
    // to. Only the first row has a phone, to show a row with and one without.
    std::vector<TicketCustomerPickerViewModel::Row> rows;
    const int count = query.startsWith(QLatin1String("Many")) ? 7 : 2;
    for (int i = 1; i <= count; ++i) {
        TicketCustomerPickerViewModel::Row row;
        row.id = i;
        row.name = query.isEmpty() ? (i == 1 ? QStringLiteral("Ann Lee") : QStringLiteral("Bo Chan"))
                                   : QStringLiteral("%1 %2").arg(query).arg(i);
        if (i == 1)
            row.phone = QStringLiteral("0912345678");
        rows.push_back(row);
    }
    co_return rows;
}

// Stands for the add-customer dialog closed without saving.
QCoro::Task<std::optional<std::int64_t>> noNewCustomer() {
    co_return std::nullopt;
}

} // namespace

// The same picker as seen on screen: its rows, the add row that appears with a typed text, where
// that row sits when the list is long, and the words in another language.
TEST(TicketCustomerPicker, TheDialogListsTheMatchesWithTheAddRowBelowThemAndAnswersWithTheOneTapped) {
    setActiveLanguage(AppLanguage::English);
    QStringList addAsked;
    TicketCustomerPickerViewModel::Deps deps;
    deps.search = [](QString query) { return pickerMatches(std::move(query)); };
    deps.addCustomer = [&addAsked](QString name) {
        addAsked << name;
        return noNewCustomer();
    };
    AppLocalizations catalogue(nullptr);
    ScreenServices services;
    services.localizations = &catalogue;
    TicketCustomerPickerViewModel picker(deps, services);
    QSignalSpy finished(&picker, &TicketCustomerPickerViewModel::finished);
    picker.load();
    ASSERT_TRUE(test::waitUntil([&] { return picker.state() == "ready"; }));

    test::TempDir dir;
    test::QmlHarness harness;
    ASSERT_TRUE(showDialog(harness, dir, "TicketCustomerPickerDialog", "TicketCustomerPickerViewModel", &picker));
    QQuickItem* content = harness.view().contentItem();
    QQuickItem* results = test::findVisibleItem(content, "ticketCustomerPickerResults");
    ASSERT_TRUE(results);
    // The whole text of the result list, so an extra line, such as an empty one for the missing
    // phone, would fail. The digits of the phone come out grouped.
    EXPECT_EQ(test::visibleText(results).toStdString(), "Ann Lee\n(091) 234-5678\nBo Chan")
        << "a customer without a phone shows the name alone";
    EXPECT_FALSE(test::findVisibleItem(content, "ticketCustomerPickerAdd")) << "no text typed, nothing to add";
    const QString dialogText = test::visibleText(content);
    EXPECT_TRUE(dialogText.contains("Select customer")) << dialogText.toStdString();
    EXPECT_TRUE(dialogText.contains("Search by name or phone")) << dialogText.toStdString();
    harness.shotEveryScript("ticket_customer_picker");

    QObject* query = harness.find("ticketCustomerPickerQuery");
    ASSERT_TRUE(query);
    // Types a text and waits for the add row to quote it. If it does not come in time the result
    // is null, and the caller's ASSERT stops before anything is clicked.
    const auto addRow = [&](const char* text) -> QQuickItem* {
        query->setProperty("text", QString::fromLatin1(text));
        const QString wanted = "Add \"" + QString::fromLatin1(text) + "\" as new customer";
        if (!test::waitUntil([&] {
                QQuickItem* add = test::findVisibleItem(content, "ticketCustomerPickerAdd");
                return add && test::visibleText(add) == wanted;
            }))
            return nullptr;
        return test::findVisibleItem(content, "ticketCustomerPickerAdd");
    };
    ASSERT_TRUE(addRow("Cy")) << "a typed text can be added as a new customer";
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(results) == "Cy 1\n(091) 234-5678\nCy 2"; }))
        << test::visibleText(results).toStdString();
    harness.shotEveryScript("ticket_customer_picker_add");

    // A text beginning with Many brings seven matches, more than the two from before, to test the
    // row's place under a longer list.
    QQuickItem* add = addRow("Many");
    ASSERT_TRUE(add);
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(content, "ticketCustomerPickerRow-7") != nullptr; }));
    // Both boxes are taken in scene coordinates after the seventh row has appeared. One pixel is
    // allowed for rounding where the two meet.
    const QRectF list = results->mapRectToScene(QRectF(0, 0, results->width(), results->height()));
    const QRectF addRect = add->mapRectToScene(QRectF(0, 0, add->width(), add->height()));
    EXPECT_GE(addRect.top(), list.bottom() - 1) << "the add row sits below the matches, however many there are";
    harness.shotEveryScript("ticket_customer_picker_add_long");

    harness.click(add);
    ASSERT_TRUE(test::waitUntil([&] { return !addAsked.isEmpty(); }));
    EXPECT_EQ(addAsked, QStringList{"Many"}) << "the add-customer dialog opens with the typed name";
    // Handles what the tap has left in the queue, so that a picker closing late would be seen by
    // the next check.
    test::drainEvents();
    EXPECT_EQ(finished.count(), 0) << "no customer was saved: the picker stays open";

    // The language changes while the picker is open: its words follow.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_TRUE(test::waitUntil([&] {
        const QString text = test::visibleText(content);
        return text.contains(QString::fromUtf8("選擇客戶")) && text.contains(QString::fromUtf8("取消")) &&
               test::visibleText(add) == QString::fromUtf8("將「Many」新增為新客戶");
    })) << test::visibleText(content).toStdString();
    EXPECT_FALSE(test::visibleText(content).contains("Select customer"));
    // The hint shows just in an empty field, so the typed text is taken out to see it in the new
    // language.
    query->setProperty("text", QString());
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(content).contains(QString::fromUtf8("以姓名或電話搜尋")); }))
        << "the empty search reads its hint in the new language";
    setActiveLanguage(AppLanguage::English);

    // Clearing the text brought a new search; its first row is waited for before the tap.
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(content, "ticketCustomerPickerRow-1") != nullptr; }));
    harness.click(test::findVisibleItem(content, "ticketCustomerPickerRow-1"));
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(finished[0][0].toLongLong(), 1) << "the tapped customer is the answer";
}

// The primary lists no resources yet: the picker reads them from a fake of the source.
class FakeResources : public TicketResourceSource {
public:
    // What the service can take and what is in use. The tests fill both, and the service's id is
    // not looked at, so every service gets the same list.
    std::vector<TicketResource> list;
    std::set<std::int64_t> held;
    // Copies: a member handed to co_return is moved out.
    QCoro::Task<std::vector<TicketResource>> serviceResources(std::int64_t) override {
        std::vector<TicketResource> out = list;
        co_return out;
    }
    QCoro::Task<std::set<std::int64_t>> activeAssignments() override {
        std::set<std::int64_t> out = held;
        co_return out;
    }
};

// Runs the resource picker with several sources: a fake one, the real client, a primary without
// such routes, and none at all. The picks go to the real primary each time, whatever the source of
// the tiles.
TEST(TicketResourcePicker, TilesPicksAndFailures) {
    TicketStore store;
    auto vm = store.screen();
    const auto& first = vm->rows()->tickets().front();
    const std::int64_t ticketId = first.ticket.id;
    const auto line = first.services.front();
    // One above the highest id, or 1 in an empty table, so that the two new resources meet no
    // existing row.
    const auto chair = store.count("SELECT COALESCE(MAX(id), 0) + 1 FROM resources");
    store.primary.db->select("INSERT INTO resources (id, name, created_at) VALUES (?, 'Chair <1>', 0)", {chair});
    store.primary.db->select("INSERT INTO resources (id, name, created_at) VALUES (?, 'Room 2', 0)", {chair + 1});
    // Only the chair is linked to the service. The room is offered by the fake source all the
    // same, so picking it reaches the primary and is refused there.
    store.primary.db->select("INSERT INTO service_resources (service_id, resource_id) VALUES (?, ?)", {line.serviceId, chair});
    auto fake = std::make_shared<FakeResources>();
    fake->list = {{chair, "Chair <1>"}, {chair + 1, "Room 2"}};
    fake->held = {chair, chair + 1};
    std::vector<obs::ObsEventDraft> reported;
    QStringList toasts;
    int picked = 0;
    // Builds a picker for the same line with the given resource and source, loads it and returns
    // it. Reports, toasts and picks of all pickers end in the same variables.
    auto make = [&](std::optional<std::int64_t> current, std::shared_ptr<TicketResourceSource> source) {
        TicketResourcePickerViewModel::Deps d;
        d.ticketId = ticketId;
        d.lineId = line.id;
        d.serviceId = line.serviceId;
        d.serviceName = line.serviceName;
        d.resourceId = current;
        d.source = std::move(source);
        d.repository = std::make_shared<TicketRepository>(store.client);
        d.report = [&](obs::ObsEventDraft e) { reported.push_back(std::move(e)); };
        d.errorToast = [&](QString t) { toasts << t; };
        d.picked = [&] { ++picked; };
        auto picker = std::make_unique<TicketResourcePickerViewModel>(std::move(d));
        test::waitFor(picker->runLoad());
        return picker;
    };
    auto tile = [](const TicketResourcePickerViewModel& p, int i) { return p.tiles()[i].toMap(); };

    auto picker = make(std::nullopt, fake);
    // Two resources and, before them, the tile for none, so a resource's place in the list is one
    // further on.
    ASSERT_EQ(picker->tiles().size(), 3);
    EXPECT_EQ(tile(*picker, 0).value("label").toString(), "No Resource");
    EXPECT_TRUE(tile(*picker, 0).value("selected").toBool());
    EXPECT_TRUE(tile(*picker, 1).value("inUse").toBool()) << "held by an active ticket";
    // The close request is watched across both picks: the failed one must not bring it, the good
    // one must.
    QSignalSpy closed(picker.get(), &TicketResourcePickerViewModel::closeRequested);
    test::waitFor(picker->runPick(chair + 1));
    EXPECT_EQ(toasts, QStringList{"Couldn't assign the resource. Please try again."}) << "a resource the service cannot take";
    EXPECT_EQ(closed.count(), 0) << "a failed pick leaves the picker open";
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].context.value("reason", ""), "ticket_resource_assign_failed");
    test::waitFor(picker->runPick(chair));
    EXPECT_EQ(store.count("SELECT resource_id FROM ticket_services WHERE id = ?", {line.id}), chair);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(picked, 1);

    // The line now holds the chair, which the fake still lists as in use. It is this line that
    // uses it, so the tile must be free to keep.
    auto again = make(chair, fake);
    ASSERT_EQ(again->state(), "ready");
    ASSERT_EQ(again->tiles().size(), 3);
    EXPECT_TRUE(tile(*again, 1).value("selected").toBool());
    EXPECT_FALSE(tile(*again, 1).value("inUse").toBool()) << "the line's own resource is never in use";
    const auto sent = store.transport->sent.size();
    // Picking no resource is a write as well, and sets the column back to null.
    test::waitFor(again->runPick(std::nullopt));
    EXPECT_EQ(store.transport->sent[sent], "PATCH /api/tickets/" + std::to_string(ticketId) + "/services/" + std::to_string(line.id) + "/resource");
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_services WHERE id = ? AND resource_id IS NULL", {line.id}), 1);

    // Through the resource client, from the primary itself.
    auto served = make(std::nullopt, std::make_shared<ResourceClientTicketSource>(std::make_shared<resources::ResourceRepository>(
                                         [client = store.client] { return client; })));
    // Read through the real client, which knows just the link made in the table. The room is
    // missing here and two tiles remain.
    ASSERT_EQ(served->state(), "ready");
    ASSERT_EQ(served->tiles().size(), 2) << "the resource the service is linked to";
    EXPECT_EQ(tile(*served, 1).value("label").toString(), "Chair <1>");

    // A primary that serves no resource routes: nothing to pick besides no resource, nothing filed.
    reported.clear();
    auto pipeline = std::make_shared<network::Pipeline>(std::vector<network::Middleware>{},
                                                        std::make_shared<network::Router>());
    // A client of a primary whose router has no routes at all, as an older one without resources
    // would answer.
    auto bare = std::make_shared<network::ApiClient>(std::make_shared<network::InProcessTransport>(pipeline, "sha256:x"));
    auto unserved = make(std::nullopt, std::make_shared<ResourceClientTicketSource>(
                                           std::make_shared<resources::ResourceRepository>([bare] { return bare; })));
    EXPECT_EQ(unserved->state(), "ready");
    ASSERT_EQ(unserved->tiles().size(), 1);
    EXPECT_EQ(tile(*unserved, 0).value("label").toString(), "No Resource");
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(toasts.size() == 1) << "no toast beyond the failed pick's";

    // A picker made without a source says it cannot load them.
    auto without = make(std::nullopt, nullptr);
    // Unlike the primary without routes, a missing source is a fault in how the picker was put
    // together. It shows the failure text and files one report.
    EXPECT_EQ(without->state(), "failed");
    EXPECT_EQ(without->texts().value("failed").toString(), "Couldn't load resources. Please try again.");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].context.value("kind", ""), "ResourcesUnavailable");

    auto shown = make(chair, fake);
    test::QmlHarness harness;
    ASSERT_TRUE(showDialog(harness, store.dir, "TicketResourcePickerDialog", "TicketResourcePickerViewModel", shown.get()));
    harness.shotEveryScript("ticket_resource_picker");
}

// Tries the line's add-on button three times: with nothing chosen, with one add-on, and with the
// same add-on again.
TEST(TicketPanel, TheAddOnButtonLinksItsAddOnsToTheLine) {
    TicketStore store;
    auto vm = store.screen();
    auto* detail = vm->detail();
    const auto& first = vm->rows()->tickets().front();
    const std::int64_t id = first.ticket.id;
    const std::int64_t lineId = first.services.front().id;
    const auto addOn = store.primary.db->select("SELECT id, name FROM services WHERE is_active = 1 AND price > 0 ORDER BY id DESC LIMIT 1");
    const auto addOnId = std::get<std::int64_t>(addOn[0][0]);
    std::vector<PickerChoice> offer;
    int offers = 0;
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    ports.offerAddOns = [&](std::int64_t, QString) -> QCoro::Task<std::vector<PickerChoice>> {
        ++offers;
        return test::ready<std::vector<PickerChoice>>(offer);
    };
    // The list of active staff is read from the primary. The button is there at once but becomes
    // usable only when this list has arrived, which the two checks below wait for in turn.
    ports.activeStaff = [&store] { return staff::fetchActiveStaff(store.client); };
    detail->setPorts(ports);
    vm->select(id);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready"; }));
    EXPECT_TRUE(detail->services()[0].toMap().value("addOns").toBool());
    ASSERT_TRUE(test::waitUntil([&] { return detail->services()[0].toMap().value("addOnsEnabled").toBool(); }));
    const auto lines = store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {id});
    test::waitFor(detail->runLineAddOns(lineId));
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {id}), lines) << "nothing chosen, nothing written";

    offer = {pickerChoice(addOnId, QString::fromStdString(std::get<std::string>(addOn[0][1])), Money::fromCents(1500))};
    test::waitFor(detail->runLineAddOns(lineId));
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ? AND add_on_of_line_id = ? AND service_id = ?",
                          {id, lineId, addOnId}), 1);
    // The repeated choice is recognised from the lines the panel holds, so the new line has to be
    // read before the third try.
    ASSERT_TRUE(test::waitUntil([&] { return detail->ticket()->services.size() == static_cast<std::size_t>(lines + 1); }));
    test::waitFor(detail->runLineAddOns(lineId));
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ? AND add_on_of_line_id = ?", {id, lineId}), 1)
        << "an add-on already linked to the line is not added again";
}

// Goes through who an add-on is assigned to. The member on the main line takes it if they provide
// services and their categories allow it; otherwise the line is written without anyone.
TEST(TicketPanel, AnAddOnTakesTheLineStaffOnlyWhereTheyMayDoIt) {
    TicketStore store;
    auto vm = store.screen();
    auto* detail = vm->detail();
    const auto& first = vm->rows()->tickets().front();
    const std::int64_t id = first.ticket.id;
    const std::int64_t lineId = first.services.front().id;
    const std::int64_t staffId = first.services.front().assignments.front().staffId;
    // Four different add-ons, one for each case below, so the line written in a round can be found
    // by its service id and none counts as already linked.
    const auto addOns = store.primary.db->select(
        "SELECT id, name, category_id FROM services WHERE is_active = 1 AND price > 0 AND id <> ? ORDER BY id DESC LIMIT 4",
        {first.services.front().serviceId});
    ASSERT_EQ(addOns.size(), 4u);
    // A new category which belongs to none of the four add-ons, for a member limited to something
    // else.
    const std::int64_t elsewhere = store.count("SELECT MAX(id) + 1 FROM categories");
    store.primary.db->execute("INSERT INTO categories (id, name, type) VALUES (?, 'Nails', 'service')", {elsewhere});

    bool staffReadFails = true;
    int staffReads = 0;
    std::vector<PickerChoice> offer;
    int offers = 0;
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    ports.offerAddOns = [&](std::int64_t, QString) -> QCoro::Task<std::vector<PickerChoice>> {
        ++offers;
        return test::ready<std::vector<PickerChoice>>(offer);
    };
    // Counts failed reads itself and leaves successful ones to the wrapper, which counts them when
    // they are back. Both feed one counter that the waits go by.
    ports.activeStaff = [&]() -> QCoro::Task<std::vector<staff::StaffDto>> {
        if (staffReadFails) {
            ++staffReads;
            return test::failed<std::vector<staff::StaffDto>>(std::make_exception_ptr(std::runtime_error("offline")));
        }
        return ticketStaffReadCounted(staff::fetchActiveStaff(store.client), &staffReads);
    };
    detail->setPorts(ports);
    vm->select(id);
    // The failed read has to be over, or the disabled button below could just mean that the list
    // was still on its way.
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready" && staffReads == 1; }));

    // Without the staff list a line with staff cannot tell who takes its add-ons: it writes nothing.
    EXPECT_FALSE(detail->services()[0].toMap().value("addOnsEnabled").toBool());
    const auto lines = store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {id});
    auto choice = [&](std::size_t i) {
        PickerChoice c = pickerChoice(std::get<std::int64_t>(addOns[i][0]), QString::fromStdString(std::get<std::string>(addOns[i][1])),
                                      Money::fromCents(1500));
        c.categoryId = std::get<std::int64_t>(addOns[i][2]);
        return c;
    };
    offer = {choice(0)};
    test::waitFor(detail->runLineAddOns(lineId));
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {id}), lines);

    // The two category flags become a row in the member's list of categories. Without such a row
    // the member is taken to serve every category.
    struct Case {
        const char* name;
        bool providesServices;
        bool ownCategoryOnly; // limited to the add-on's category; otherwise to none, or to another one
        bool otherCategoryOnly;
        bool takesStaff;
    };
    const Case cases[] = {
        {"every category", true, false, false, true},
        {"the add-on's own category", true, true, false, true},
        {"another category only", true, false, true, false},
        {"provides no services", false, false, false, false},
    };
    staffReadFails = false;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto addOn = choice(i);
        // Removes the limits left by the round before, so each case starts from a member without
        // any.
        store.primary.db->execute("DELETE FROM staff_service_categories WHERE staff_id = ?", {staffId});
        store.primary.db->execute("UPDATE staff SET provides_services = ? WHERE id = ?",
                                  {std::int64_t(c.providesServices ? 1 : 0), staffId});
        if (c.ownCategoryOnly || c.otherCategoryOnly)
            store.primary.db->execute("INSERT INTO staff_service_categories (staff_id, category_id) VALUES (?, ?)",
                                      {staffId, c.ownCategoryOnly ? addOn.categoryId : elsewhere});
        // The staff tables were changed by hand, which the panel does not notice. Telling the bus
        // that staff data changed makes it read the list again, and the counter shows when the new
        // list is in.
        const int reads = staffReads;
        store.bus.invalidateDomains(data::DataDomainSet{models::DataDomain::staff});
        ASSERT_TRUE(test::waitUntil([&] { return staffReads == reads + 1; }));
        ASSERT_TRUE(test::waitUntil([&] { return detail->services()[0].toMap().value("addOnsEnabled").toBool(); }));
        offer = {addOn};
        test::waitFor(detail->runLineAddOns(lineId));
        // The left join keeps the line even when it has no assignment, with null for the staff
        // member. A line that was not written at all would give no row and fail the size check.
        const auto written = store.primary.db->select(
            "SELECT sa.staff_id FROM ticket_services ts LEFT JOIN staff_assignments sa ON sa.ticket_service_id = ts.id "
            "WHERE ts.ticket_id = ? AND ts.add_on_of_line_id = ? AND ts.service_id = ?",
            {id, lineId, addOn.id});
        ASSERT_EQ(written.size(), 1u);
        if (c.takesStaff)
            EXPECT_EQ(written[0][0], db::SqlValue(staffId));
        else
            EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(written[0][0])) << "the add-on goes without staff";
    }
}

TEST(TicketScreen, FilterPickersChooseInListOrderAndCancelChangesNothing) {
    setActiveLanguage(AppLanguage::English);
    // Makes a loader that returns the given entries in the given order, which matters for the
    // result further down.
    auto list = [](std::vector<std::pair<std::int64_t, QString>> entries) {
        return [entries]() -> QCoro::Task<std::vector<PickerChoice>> {
            std::vector<PickerChoice> out;
            for (const auto& [id, name] : entries)
                out.push_back(pickerChoice(id, name));
            return test::ready<std::vector<PickerChoice>>(out);
        };
    };
    // Starts with two ids chosen, of which 99 is not in the list.
    TicketFilterPickerViewModel picker("services", {3, 99}, list({{1, "beta"}, {2, "Bravo"}, {3, "alpha"}, {4, ""}}));
    EXPECT_EQ(picker.state(), "loading");
    test::waitFor(picker.load());
    QStringList names;
    for (const auto& r : picker.rows())
        names << r.toMap().value("name").toString();
    // Sorted by character code, not as a dictionary would: the empty name first, then Bravo with
    // its capital, then alpha and beta.
    EXPECT_EQ(names, (QStringList{"", "Bravo", "alpha", "beta"})) << "character code order: capitals first";
    EXPECT_EQ(picker.rows().front().toMap().value("initial").toString(), "?");
    EXPECT_FALSE(picker.allSelected());
    // All is the state with no single choice in it. Ticking 3 and then 1 from there leaves these
    // two, and 2 ticked twice is out again.
    picker.selectAll();
    EXPECT_TRUE(picker.allSelected());
    picker.toggle(3);
    picker.toggle(1);
    picker.toggle(2);
    picker.toggle(2);
    picker.confirm();
    ASSERT_TRUE(picker.result());
    ASSERT_EQ(picker.result()->size(), 2u);
    // The order is the one the loader gave, 1 before 3. On screen alpha, which is 3, stands above
    // beta, which is 1.
    EXPECT_EQ(picker.result()->at(0).id, 1) << "the list's order, not the order ticked";
    EXPECT_EQ(picker.result()->at(1).id, 3);

    // "Done" before the list ever loaded is all; the id no longer listed is dropped.
    TicketFilterPickerViewModel early("staff", {7}, []() -> QCoro::Task<std::vector<PickerChoice>> {
        // The co_return after it is never reached, but it makes the function a coroutine. The
        // exception then ends up in the task, as a failed read would, and is not thrown at the
        // caller.
        throw std::runtime_error("offline");
        co_return std::vector<PickerChoice>{};
    });
    test::waitFor(early.load());
    EXPECT_EQ(early.state(), "failed");
    early.confirm();
    ASSERT_TRUE(early.result());
    // An empty result means no restriction, so the filter covers everyone.
    EXPECT_TRUE(early.result()->empty());

    // On the screen: "Done" replaces the staff filter, cancel keeps it.
    TicketStore store;
    auto vm = store.screen();
    const auto staff = store.count("SELECT id FROM staff WHERE is_active = 1 ORDER BY id LIMIT 1");
    // The function stands in for the dialog: it gets the picker, works it and ends, and runPicker
    // then takes over the result.
    test::waitFor(vm->runPicker("staff", [staff](QObject* p) -> QCoro::Task<> {
        return ticketPickerConfirmsOnly(static_cast<TicketFilterPickerViewModel*>(p), staff);
    }));
    ASSERT_EQ(vm->filters().staff.size(), 1u);
    EXPECT_EQ(vm->filters().staff.front().id, staff);
    EXPECT_FALSE(vm->filters().staff.front().name.isEmpty());
    test::waitFor(vm->runPicker("staff", [](QObject* p) -> QCoro::Task<> {
        auto* picker = static_cast<TicketFilterPickerViewModel*>(p);
        picker->selectAll();
        picker->cancel();
        co_return;
    }));
    EXPECT_EQ(vm->filters().staff.size(), 1u) << "cancelled: the filter stays";

    // A custom range keeps both ends as picked, in order.
    vm->setCustomRange(QDate(2026, 3, 5), QDate(2026, 3, 1));
    ASSERT_TRUE(vm->filters().range);
    EXPECT_EQ(vm->filters().range->start, QDate(2026, 3, 1));
    EXPECT_EQ(vm->filters().range->end, QDate(2026, 3, 5));
    EXPECT_EQ(vm->dateLabel(), "Mar 1, 2026 – Mar 5, 2026");
    EXPECT_TRUE(vm->listKey().contains(keyDate(QDate(2026, 3, 1)) + ":" + keyDate(QDate(2026, 3, 5))));

    TicketFilterPickerViewModel shown("staff", {staff}, [c = store.client] { return fetchStaffChoices(c); });
    test::waitFor(shown.load());
    store.services().onLanguageChange(&shown, [&shown] { emit shown.changed(); });
    test::QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(showDialog(harness, store.dir, "TicketFilterPickerDialog", "TicketFilterPickerViewModel", &shown));
    EXPECT_TRUE(test::findVisibleItem(harness.view().contentItem(), "ticketFilterPickerRow-" + QString::number(staff)));
    harness.shotEveryScript("ticket_staff_picker");
}

// Follows the dots beside the staff names from a fake schedule, first in the picker the screen
// runs and then in a dialog, where their colours are read.
TEST(TicketScreen, StaffPickerDotsShowWhoIsWorkingBusyOnLeaveOrOff) {
    setActiveLanguage(AppLanguage::English);
    TicketStore store;
    auto vm = store.screen();
    auto staffId = [&](int nth) {
        return store.count("SELECT id FROM staff WHERE is_active = 1 ORDER BY id LIMIT 1 OFFSET " + std::to_string(nth));
    };
    // Five members by id. The last one is left out of the schedule, so its read fails.
    const std::int64_t working = staffId(0), busy = staffId(1), away = staffId(2), off = staffId(3), unread = staffId(4);

    // The fake schedule: each member's state now; a member it does not hold fails its read.
    std::map<std::int64_t, staff::AvailabilityState> schedule{{working, staff::AvailabilityState::available},
                                                              {busy, staff::AvailabilityState::busy},
                                                              {away, staff::AvailabilityState::onLeave},
                                                              {off, staff::AvailabilityState::off}};
    int asked = 0;
    // Holds the function the picker wants called when schedules change. The test calls it in place
    // of the real source.
    std::function<void()> reread;
    TicketScreenViewModel::StaffAvailabilityPort port;
    port.of = [&schedule, &asked](std::int64_t id) -> QCoro::Task<staff::AvailabilityState> {
        ++asked;
        return ticketScheduleReadLate(&schedule, id);
    };
    // Called when the picker opens. It keeps the callback for the test and ignores the object it
    // is tied to, so the callback may be used just while the picker is open.
    port.onChange = [&reread](QObject*, std::function<void()> again) { reread = std::move(again); };
    vm->setStaffAvailability(port);

    auto dots = [](TicketFilterPickerViewModel& picker) {
        std::map<std::int64_t, QString> out;
        for (const auto& r : picker.rows())
            out[r.toMap().value("id").toLongLong()] = r.toMap().value("availability").toString();
        return out;
    };
    // The dialog's part is played by the coroutine, which needs the schedule, the counter and the
    // callback by pointer because it changes or reads them while the picker is open.
    test::waitFor(vm->runPicker("staff", [&](QObject* p) -> QCoro::Task<> {
        return ticketPickerDotsFollow(static_cast<TicketFilterPickerViewModel*>(p), dots,
                                      {working, busy, away, off, unread}, &schedule, &asked, &reread);
    }));

    // The service picker has no dots and asks for none.
    const int before = asked;
    test::waitFor(vm->runPicker("services", [](QObject* p) -> QCoro::Task<> {
        return ticketPickerCancelsOnceLoaded(static_cast<TicketFilterPickerViewModel*>(p));
    }));
    EXPECT_EQ(asked, before);

    // On screen: each dot takes its state's colour.
    schedule[working] = staff::AvailabilityState::available;
    // The schedule still has the changes made in the first half: the fifth member now reads as
    // busy. Only the first has been set back to available.
    TicketFilterPickerViewModel shown("staff", {busy}, [c = store.client] { return fetchStaffChoices(c); });
    shown.setAvailability(port.of);
    test::waitFor(shown.load());
    // The two dots waited for are the first and the last member asked about, so the ones between
    // them have had time to answer before the dialog is shown.
    ASSERT_TRUE(test::detail::runEventsUntil([&] { return dots(shown)[unread] == "busy" && dots(shown)[working] == "available"; }, 3000));
    store.services().onLanguageChange(&shown, [&shown] { emit shown.changed(); });
    test::QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(showDialog(harness, store.dir, "TicketFilterPickerDialog", "TicketFilterPickerViewModel", &shown));
    // A dot that is not on screen gives an invalid colour, which equals none of the theme's
    // colours.
    auto dotColour = [&](std::int64_t id) {
        QQuickItem* dot = test::findVisibleItem(harness.view().contentItem(), "ticketFilterPickerDot-" + QString::number(id));
        return dot ? dot->property("color").value<QColor>() : QColor();
    };
    EXPECT_EQ(dotColour(working), harness.theme().success());
    EXPECT_EQ(dotColour(busy), harness.theme().warning());
    EXPECT_EQ(dotColour(away), harness.theme().danger());
    EXPECT_EQ(dotColour(off), harness.theme().mutedText());
    harness.shotEveryScript("ticket_staff_picker_dots");
}

// Three tickets in the model, without a store or a page: a member with a tier, the same customer
// without one, and a ticket with no customer.
TEST(TicketScreen, CardAvatarsTakeTheMembersTierColour) {
    setActiveLanguage(AppLanguage::English);
    models::TicketWithDetails member;
    member.ticket.id = 1;
    models::CustomerDto gold;
    gold.id = 5;
    gold.name = "Ana Lee";
    gold.tier = models::MembershipTierDto{1, "Gold", Money(), 0, "#C9A96E", ""};
    member.customers = {gold};
    models::TicketWithDetails plain = member;
    plain.ticket.id = 2;
    plain.customers.front().tier.reset();
    models::TicketWithDetails guest;
    guest.ticket.id = 3;
    TicketListModel rows;
    rows.setTickets({member, plain, guest});
    auto colour = [&](int row, int role) { return rows.data(rows.index(row), role).value<QColor>(); };
    EXPECT_EQ(colour(0, TicketListModel::AvatarTextRole), QColor("#C9A96E"));
    // The expected value goes through a QColor as well. The class stores the alpha rounded, so a
    // comparison with a plain 0.2 could miss by a hair.
    EXPECT_EQ(colour(0, TicketListModel::AvatarFillRole).alphaF(), QColor::fromRgbF(0, 0, 0, 0.2f).alphaF());
    // Without a tier the avatar falls back to a fixed colour. The same goes for the ticket without
    // a customer, which shows the letter G.
    EXPECT_EQ(colour(1, TicketListModel::AvatarTextRole), QColor::fromRgb(0x5B57E0));
    EXPECT_EQ(rows.data(rows.index(2), TicketListModel::InitialsRole).toString(), "G");
    EXPECT_EQ(colour(2, TicketListModel::AvatarFillRole), QColor::fromRgb(0x8680F0));
    EXPECT_EQ(rows.data(rows.index(0), TicketListModel::TierNameRole).toString(), "Gold");
}

// Makes an entry for the history by editing the notes of a completed ticket, then opens the
// collapsed section on the page.
TEST(TicketPanel, HistoryListsTheAuditRowsOnATap) {
    TicketStore store;
    auto vm = store.screen(TicketScreenViewModel::Inputs{std::nullopt, std::nullopt, std::nullopt, true});
    auto* detail = vm->detail();
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    detail->setPorts(ports);
    const std::int64_t id = firstTicketOf(store, "status = 'completed'");
    vm->openTicket(id);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready" && detail->ticketId() == id; }));
    // A completed ticket's notes edit is recorded; it shows in the history read again with the ticket.
    test::waitFor(detail->runSaveNotes("Prefers the <i>quiet</i> room"));
    // The last row is the newest, so the edit just made stands at the end. It arrives when the
    // panel has read the ticket's history again.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto rows = detail->audit();
        return !rows.isEmpty() && rows.back().toMap().value("text").toString().startsWith("Notes edited  ·  ");
    })) << detail->auditState().toStdString();
    EXPECT_EQ(detail->audit().back().toMap().value("tone").toString(), "muted");
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    // Both items are looked for by name only, visible or not, because the rows exist in the
    // collapsed section already.
    test::waitUntil([&] { return harness.find("ticketHistoryRows") && harness.find("ticketDetailBody"); });
    auto* historyRows = qobject_cast<QQuickItem*>(harness.find("ticketHistoryRows"));
    ASSERT_TRUE(historyRows);
    EXPECT_FALSE(historyRows->isVisible()) << "collapsed at first";
    auto* header = qobject_cast<QQuickItem*>(harness.find("ticketHistoryHeader"));
    ASSERT_TRUE(header);
    auto* body = qobject_cast<QQuickItem*>(harness.find("ticketDetailBody"));
    ASSERT_TRUE(body);
    // Scrolls to the very end, where the header lies, so that the click can reach it. The limit at
    // zero covers a body whose content is shorter than its height.
    body->setProperty("contentY", std::max(0.0, body->property("contentHeight").toDouble() - body->height()));
    // The header has its new place only after the next frame, and the click goes by the place on
    // screen.
    ASSERT_TRUE(harness.waitForFrame());
    harness.click(header);
    ASSERT_TRUE(test::waitUntil([&] { return historyRows->isVisible(); }));
    harness.shotEveryScript("ticket_detail_history");
}

// The pill on a service line opens the staff picker. The first try is dismissed and doubled by a
// second tap; the second try picks another member.
TEST(TicketPanel, AServiceLineGetsAnotherStaffMemberFromItsPill) {
    TicketStore store;
    auto vm = store.screen();
    auto* detail = vm->detail();
    std::int64_t id = 0;
    for (const auto& t : vm->rows()->tickets())
        if (!t.services.empty() && !t.services.front().assignments.empty())
            id = t.ticket.id;
    ASSERT_GT(id, 0);
    bool release = false;
    int asked = 0;
    // Empty on the outside for now, which is a dismissed picker. It is read when the picker
    // answers, so setting it later changes the next answer.
    std::optional<std::optional<std::int64_t>> pick;
    std::optional<StaffPickRequest> request;
    QStringList logged;
    TicketDetailPorts ports;
    ports.can = [](Permission) { return true; };
    ports.pickStaff = [&](StaffPickRequest r) -> QCoro::Task<std::optional<std::optional<std::int64_t>>> {
        ++asked;
        request = r;
        return ticketPicksOnceReleased(&release, &pick);
    };
    // Gives the same name for every id, so the log has to show the name, not the number it falls
    // back on when no name is known.
    ports.staffName = [](std::int64_t) -> std::optional<QString> { return QString("Nina"); };
    ports.operation = [&](QString op, QString text) { logged << op + ": " + text; };
    detail->setPorts(ports);
    vm->select(id);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready" && detail->ticketId() == id; }));
    const auto& line = detail->ticket()->services.front();
    // The ids are copied out here, while the line is still part of the ticket the panel holds. A
    // reload replaces that ticket, and the reference above must not be used after it.
    const auto lineId = line.id;
    const auto current = line.assignments.front().staffId;
    const auto other = store.count("SELECT id FROM staff WHERE is_active = 1 AND id <> ? ORDER BY id LIMIT 1", {current});
    EXPECT_TRUE(detail->services().front().toMap().value("staffEditable").toBool());

    // A second tap while the picker is open is ignored; a dismissed picker sends nothing.
    const auto sent = store.transport->sent.size();
    // Left open on purpose, as the release is not set. The second call must return by itself while
    // this one waits for the picker.
    auto first = detail->runReassignServiceStaff(lineId);
    test::waitFor(detail->runReassignServiceStaff(lineId));
    release = true;
    test::waitFor(std::move(first));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->currentStaffId, current);
    EXPECT_TRUE(request->anyLabel.isEmpty()) << "a service line always has someone";
    EXPECT_EQ(store.transport->sent.size(), sent);

    // The release is still set from before, so the picker answers at once this time.
    pick = std::optional<std::int64_t>(other);
    test::waitFor(detail->runReassignServiceStaff(lineId));
    // Waits for the panel's own copy to show the new member, which proves that the write was
    // followed by a read of the ticket.
    ASSERT_TRUE(test::waitUntil([&] {
        return detail->ticket() && !detail->ticket()->services.front().assignments.empty() &&
               detail->ticket()->services.front().assignments.front().staffId == other;
    }));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].toStdString(), QString("service_reassigned: Reassigned %1 to Nina on ticket #%2")
                                           .arg(detail->ticket()->services.front().serviceName)
                                           .arg(id)
                                           .toStdString());
}

// A party checked in on one ticket: each line says whose service it is, in the active language.
TEST(TicketPanel, APartysTicketNamesWhoseServiceEachLineIs) {
    // Checks in a booked party and compares the owner shown on every line with the customer the
    // store holds for it.
    TicketStore store;
    // A booking not yet checked in, with at least one guest still on it and no guest who is a mere
    // placeholder, so that each line has a real name to show.
    const std::int64_t party = store.count(
        "SELECT a.id FROM appointments a WHERE a.status = 'scheduled' AND EXISTS (SELECT 1 FROM appointment_guests g "
        "WHERE g.appointment_id = a.id AND g.removed_at IS NULL) AND NOT EXISTS (SELECT 1 FROM appointment_guests g "
        "JOIN customers c ON c.id = g.customer_id WHERE g.appointment_id = a.id AND g.removed_at IS NULL AND c.is_guest = 1) "
        "ORDER BY a.id LIMIT 1");
    ASSERT_GT(party, 0);
    // The check-in goes through the primary, which makes one ticket for the whole party and gives
    // back its id.
    const auto reply = test::waitFor(store.client->send(network::ApiClient::make(
        "PATCH", "/api/appointments/" + std::to_string(party), nlohmann::ordered_json{{"status", "checked_in"}})));
    const std::int64_t ticket = nlohmann::json::parse(reply.body)["ticketId"].get<std::int64_t>();
    ASSERT_TRUE(store.settle());

    // Whose each line is, as the store holds it: the booker, or the guest the line was booked for.
    std::map<std::int64_t, QString> expected;
    for (const auto& row : store.primary.db->select(
             "SELECT s.id, c.name FROM ticket_services s JOIN customers c ON c.id = s.customer_id WHERE s.ticket_id = ?",
             {ticket}))
        expected[std::get<std::int64_t>(row[0])] = QString::fromStdString(std::get<std::string>(row[1]));
    // At least two lines for at least two people; with a single owner the test could not tell a
    // right name from one repeated on all lines.
    ASSERT_GE(expected.size(), 2u);
    std::set<QString> people;
    for (const auto& [line, name] : expected)
        people.insert(name);
    ASSERT_GE(people.size(), 2u) << "the party's lines are for more than one person";

    auto vm = store.screen(TicketScreenViewModel::Inputs{std::nullopt, std::nullopt, std::nullopt, true});
    auto* detail = vm->detail();
    vm->openTicket(ticket);
    ASSERT_TRUE(test::waitUntil([&] { return detail->state() == "ready" && detail->ticketId() == ticket; }));
    // The owner text by line id, worded in the language active at the moment of the call.
    const auto owners = [&] {
        std::map<std::int64_t, QString> out;
        for (const auto& row : detail->services())
            out[row.toMap().value("id").toLongLong()] = row.toMap().value("owner").toString();
        return out;
    };
    std::map<std::int64_t, QString> english;
    for (const auto& [line, name] : expected)
        english[line] = "For: " + name;
    // Compares the two maps as a whole, so a line that is missing or has no owner fails as well as
    // a wrong name.
    EXPECT_EQ(owners(), english);

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
    // Copies the first entry, of which the page is then checked by the line's id.
    const auto [firstLine, firstName] = *expected.begin();
    auto* shown = test::findVisibleItem(harness.root(), "lineOwner-" + QString::number(firstLine));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->property("text").toString(), "For: " + firstName);
    harness.shotEveryScript("ticket_party_owners");

    setActiveLanguage(AppLanguage::TraditionalChinese);
    // The label is in the new language while the name stays as it is. The rows are read straight
    // after the switch, without a reload of the ticket.
    EXPECT_EQ(owners().at(firstLine), QString::fromUtf8("對象：") + firstName);
    setActiveLanguage(AppLanguage::English);
}
