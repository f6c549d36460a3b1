// The booking form over the demonstration store's primary in this process: an empty calendar cell's
// booking, a weekly series and a walk-in, each read back from the primary.

#include "booking_form_fixture.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/data/recurring_appointment_repository.h"
#include "features/appointment/presentation/appointment_module.h"
#include "features/booking/presentation/booking_module.h"
#include "features/cart/data/check_in_repository.h"
#include "features/cart/data/front_desk_repository.h"
#include "features/customers/data/customer_dialog_source.h"
#include "features/customers/data/customer_notes_repository.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/front_desk/presentation/front_desk_view_model.h"
#include "features/staff/data/staff_availability.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "shared/ui/kit_dialogs.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::booking;

namespace {

// Carries every request to the primary; the first appointment creation reaches it and is booked,
// but its reply is lost on the way back, as after a time-out.
class LostFirstReply : public network::HttpTransport {
public:
    explicit LostFirstReply(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    // Holds the idempotency key of each appointment creation in sending order, or an empty string
    // when the request carried none. Its size also tells send() which creation was the first.
    std::vector<std::string> keys;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // The local copy lives in the coroutine's frame, so the inner transport stays alive
        // through the wait even if this object goes away meanwhile.
        const auto inner = inner_;
        // Both the method and the exact path must match, so reads such as the appointment listing
        // pass through without adding a key.
        const bool create = request.method == "POST" && request.path == "/api/appointments";
        if (create)
            keys.push_back(request.headers.get("Idempotency-Key").value_or(""));
        // The request is carried out before the failure is raised. Throwing earlier would stand
        // for a request that never arrived, and there would be no stored booking for the retry to
        // meet.
        network::ApiReply reply = co_await inner->send(request);
        // The key was added above, so the size is 1 during the first creation and 2 during the
        // second, whose reply then goes through. The size is read after the wait, so this counts
        // on creations being sent one after another.
        if (create && keys.size() == 1)
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, request, std::nullopt, "the reply did not come");
        co_return reply;
    }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// The walk-in ticket as the program opens it: the check-in client under the form's key.
QCoro::Task<std::int64_t> demoWalkIn(std::shared_ptr<network::ApiClient> client, std::optional<std::int64_t> customerId,
                                     std::vector<WalkInService> lines, std::optional<QString> notes, std::string key) {
    // The form's lines are rewritten as the check-in client's selections field by field. A field
    // added to the walk-in line reaches the ticket in these tests only if it is copied here too.
    std::vector<checkin::ServiceSelection> selections;
    for (const auto& l : lines) {
        checkin::ServiceSelection s;
        s.serviceId = l.serviceId;
        s.serviceName = l.serviceName;
        s.price = l.price;
        s.staffId = l.staffId;
        s.customerPackageId = l.customerPackageId;
        s.resourceId = l.resourceId;
        s.customPrice = l.customPrice;
        selections.push_back(std::move(s));
    }
    // The repository is a local of the coroutine, so it lives in the frame until createTicket has
    // answered.
    checkin::CheckInRepository repo(client);
    checkin::WriteOptions options;
    // The key comes from the form and is not made here, so a second call for the same walk-in can
    // carry the same key.
    options.idempotencyKey = std::move(key);
    // The form's walk-in has no products, so the ticket is created with an empty list of them.
    std::vector<checkin::ProductSelection> products;
    const checkin::TicketCreateResult created =
        co_await repo.createTicket(customerId, std::move(selections), std::move(products), std::move(notes), std::move(options));
    co_return created.id;
}

// The front desk's reads of the store over the demonstration primary, its queue reads counted.
class CountedDesk : public checkin::FrontDeskRepository {
public:
    using FrontDeskRepository::FrontDeskRepository;
    // Counts reads as they start. activeTickets() below is a plain function that hands on the base
    // class's task, so the number rises at the call and not when the reply comes.
    int queueReads = 0;
    QCoro::Task<std::vector<models::TicketWithDetails>> activeTickets() override {
        ++queueReads;
        return FrontDeskRepository::activeTickets();
    }
};

// Builds the real repositories, schedule cache and form ports over one demonstration store. The
// rig is declared first because the later members are initialised from it, and members are
// destroyed in reverse, so they are gone before the client and bus they use.
struct DemoBooking {
    explicit DemoBooking(test::ScreenRig::Options options = {}) : rig(std::move(options)) {}
    test::ScreenRig rig;
    std::shared_ptr<const ScreenServices> services = std::make_shared<ScreenServices>(rig.services());
    // The repository is given a function that returns the client, and the captured copy of the
    // rig's client is what that function hands out.
    std::shared_ptr<appointment::AppointmentRepository> appointments =
        std::make_shared<appointment::AppointmentRepository>([c = rig.client] { return c; });
    std::shared_ptr<appointment::RecurringAppointmentRepository> series =
        std::make_shared<appointment::RecurringAppointmentRepository>([c = rig.client] { return c; });
    // The cache is given the address of the rig's bus, so it must not outlive the rig.
    staff::StaffScheduleCache schedule{{[c = rig.client] { return c; }, &rig.bus, {}}};
    // The texts the form showed, oldest first. The tests print the last one when a form that
    // should have closed is still open.
    std::vector<QString> toasts;

    // Starts from the program's own ports and replaces just what needs a person: the two pickers,
    // the toast and the question. The ports point at the schedule and at this object, so the form
    // must be gone before it is.
    BookingFormPorts ports(const models::ServiceDto& service, const models::CustomerDto& customer) {
        BookingWiring w;
        w.services = services;
        w.appointments = appointments;
        w.series = series;
        w.schedule = &schedule;
        // Stands in for the program's way of opening a ticket. The lambda holds its own copy of
        // the client and passes the form's key on unchanged.
        w.settings.createTicket = [c = rig.client](std::optional<std::int64_t> customerId, std::vector<WalkInService> lines,
                                                   std::optional<QString> notes, std::string key) {
            return demoWalkIn(c, customerId, std::move(lines), std::move(notes), std::move(key));
        };
        BookingFormPorts p = bookingFormPorts(w);
        // Answers at once with the same single service, whatever limit the form asks for, so one
        // addServiceRun() adds one line.
        p.pickServices = [service](std::optional<ServicePickLimit>) {
            return test::ready(std::optional<std::vector<models::ServiceDto>>(std::vector<models::ServiceDto>{service}));
        };
        p.pickCustomer = [customer] { return test::ready(std::optional<models::CustomerDto>(customer)); };
        p.toast = [this](ToastKind, QString text) { toasts.push_back(text); };
        // Every question is answered yes, so a booking that stops to ask goes ahead instead of
        // waiting for a person.
        p.ask = [](QString, QString, QString, QString) { return test::ready(true); };
        return p;
    }

    // A service the demonstration roster can take tomorrow at 10:00, and the staff who could.
    std::pair<models::ServiceDto, std::vector<staff::StaffDto>> bookableService(const QDateTime& at) {
        // The candidates are worked out for the time of the booking, not for now, since the roster
        // on shift may differ between the two.
        const staff::StaffPickerSource source = test::waitFor(schedule.staffPickerSource(staff::staffPickerSourceKey(at)));
        const network::ApiReply reply = test::waitFor(rig.client->get("/api/services"));
        for (const auto& s : models::decodeServiceList(reply.body)) {
            // Uses the candidate function of the booking feature itself, so the test expects the
            // staff that the form's own rule allows. A fixed price is required as well, because an
            // open-priced service makes the form ask for an amount.
            const auto able = autoAssignCandidates(s.categoryId, source);
            if (!able.empty() && s.priceType == u"fixed")
                return {s, able};
        }
        // With no suitable service both halves are empty. Callers check the staff list or the
        // service's name before they go on.
        return {};
    }

    // A customer of the demonstration store, as the customer picker gives it.
    models::CustomerDto demoCustomer() {
        // Takes the lowest id that is not a guest record, which gives the same customer each time
        // the store holds the same data.
        const std::int64_t id = rig.count("SELECT MIN(id) FROM customers WHERE is_guest = 0");
        const auto name = rig.demo().db->selectValue("SELECT name FROM customers WHERE id = ?", {id});
        customers::CustomerRepository repo(rig.client);
        // A search by name can return several people, so the match is made by id. Going through
        // the repository gives the customer with the fields a picker would have.
        for (const auto& c : test::waitFor(repo.search(QString::fromStdString(std::get<std::string>(*name)))))
            if (c.id == id)
                return c;
        // ADD_FAILURE marks the test as failed but lets it run on, which a function that returns a
        // value needs: the ASSERT macros return without one.
        ADD_FAILURE() << "the demonstration customer is not found by name";
        return {};
    }

    // Lists the customer's appointments with both dates included. The upper bound is midnight
    // after the last day: for 5 to 5 March it runs from 5 March 00:00 to 6 March 00:00.
    std::vector<appointment::AppointmentDto> bookedOn(const QDate& from, const QDate& to, std::int64_t customerId) {
        appointment::AppointmentListFilter filter;
        filter.from = QDateTime(from, QTime(0, 0));
        filter.to = QDateTime(to.addDays(1), QTime(0, 0));
        filter.customerId = customerId;
        return test::waitFor(appointments->list(filter));
    }
};

// Takes the form from an empty cell to a stored appointment. The cell gives a date and a time but
// no staff member, so the staff id found in the store at the end was chosen while confirming.
TEST(BookingFormOnTheDemoStore, AnEmptyCellsBookingIsStoredAtItsTimeWithAStaffMemberOnShift) {
    DemoBooking demo;
    appointment::BookingModalRequest cell;
    // Tomorrow is counted from the rig's clock, not the machine's, so the date agrees with the one
    // the form and the roster work from.
    cell.initialDate = demo.rig.clock.date().addDays(1);
    cell.initialTime = QTime(10, 0);
    const QDateTime at(*cell.initialDate, *cell.initialTime);
    const auto [service, able] = demo.bookableService(at);
    ASSERT_FALSE(able.empty()) << "somebody on the roster works tomorrow at 10:00";
    const models::CustomerDto customer = demo.demoCustomer();
    // The demonstration customer may already have appointments that day, so the test compares
    // counts before and after instead of expecting exactly one.
    const auto before = demo.bookedOn(at.date(), at.date(), customer.id).size();

    BookingFormViewModel vm(demo.ports(service, customer), bookingFormPresets(cell));
    EXPECT_EQ(vm.dateLabel(), QLocale(QLocale::English).toString(at.date(), "ddd, MMM d, yyyy"));
    EXPECT_EQ(vm.timeLabel(), "10:00 AM");
    test::waitFor(vm.pickCustomerRun());
    // The booker's phone reads as the desk writes it, not as its stored digits.
    const QString digits = customer.phone.value_or(QString());
    // The slices below need ten digits. For 5550101234 they give (555) 010-1234.
    ASSERT_EQ(digits.size(), 10);
    EXPECT_EQ(vm.booker().value("phone").toString(), "(" + digits.left(3) + ") " + digits.mid(3, 3) + "-" + digits.mid(6));
    test::waitFor(vm.addServiceRun());
    ASSERT_EQ(vm.lines().size(), 1u);
    EXPECT_FALSE(vm.lines()[0]->staff) << "an empty cell pre-assigns nobody";
    test::waitFor(vm.confirmRun());
    EXPECT_FALSE(vm.isOpen()) << (demo.toasts.empty() ? "" : demo.toasts.back().toStdString());

    const auto booked = demo.bookedOn(at.date(), at.date(), customer.id);
    ASSERT_EQ(booked.size(), before + 1);
    // Points into the booked list, so that list must stay alive and unchanged until the last
    // check.
    const appointment::AppointmentDto* made = nullptr;
    // Picks out the new appointment by its time and its first service, as the customer may have
    // others on that day.
    for (const auto& a : booked)
        if (a.scheduledAt.time() == QTime(10, 0) && !a.services.empty() && a.services[0].serviceId == service.id)
            made = &a;
    ASSERT_TRUE(made);
    // The form could have taken any of the able staff, so the test accepts each of them and does
    // not count on the first.
    bool onShiftAndAble = false;
    for (const auto& s : able)
        onShiftAndAble = onShiftAndAble || s.id == made->services[0].staffId;
    EXPECT_TRUE(onShiftAndAble);
}

// Covers a booking that is stored although the form is told it failed. The second confirm must
// carry the first one's key, since that is how the primary can tell a repeat from a new booking.
TEST(BookingFormOnTheDemoStore, ABookingWhoseReplyWasLostIsSentAgainUnderItsKeyAndStoredOnce) {
    std::shared_ptr<LostFirstReply> transport;
    test::ScreenRig::Options options;
    // The hook puts the lossy transport around the in-process one and leaves a pointer to it in
    // the test's variable. That variable is captured by reference, so it is declared before the
    // options and the demo.
    options.wrap = [&transport](std::shared_ptr<network::InProcessTransport> inner) {
        transport = std::make_shared<LostFirstReply>(inner);
        return std::shared_ptr<network::HttpTransport>(transport);
    };
    DemoBooking demo(std::move(options));
    appointment::BookingModalRequest cell;
    cell.initialDate = demo.rig.clock.date().addDays(1);
    cell.initialTime = QTime(10, 0);
    const QDateTime at(*cell.initialDate, *cell.initialTime);
    const auto [service, able] = demo.bookableService(at);
    ASSERT_FALSE(able.empty());
    const models::CustomerDto customer = demo.demoCustomer();
    const auto before = demo.bookedOn(at.date(), at.date(), customer.id).size();

    BookingFormViewModel vm(demo.ports(service, customer), bookingFormPresets(cell));
    test::waitFor(vm.pickCustomerRun());
    test::waitFor(vm.addServiceRun());
    // This creation is stored and then reported as timed out, so the form must stay open and keep
    // what was entered.
    test::waitFor(vm.confirmRun());
    // A hard stop, because the second confirm below means nothing if the form has already closed.
    ASSERT_TRUE(vm.isOpen());
    EXPECT_EQ(demo.toasts.back(), "Couldn't create the ticket. Please try again.");
    EXPECT_EQ(demo.bookedOn(at.date(), at.date(), customer.id).size(), before + 1) << "the primary booked it all the same";
    // Nothing in the form has changed since the first attempt, which is the condition for sending
    // the old key again.
    test::waitFor(vm.confirmRun());
    EXPECT_FALSE(vm.isOpen());
    // Two creations left the form while the store gained one appointment. An empty key is ruled
    // out first, as two missing keys would also compare equal.
    ASSERT_EQ(transport->keys.size(), 2u);
    EXPECT_FALSE(transport->keys[0].empty());
    EXPECT_EQ(transport->keys[0], transport->keys[1]);
    EXPECT_EQ(demo.bookedOn(at.date(), at.date(), customer.id).size(), before + 1) << "one appointment, not two";
}

TEST(BookingFormOnTheDemoStore, AWeeklySeriesStoresFourAppointmentsOfOneSeries) {
    DemoBooking demo;
    appointment::BookingModalRequest request;
    request.initialDate = demo.rig.clock.date().addDays(1);
    request.initialTime = QTime(10, 0);
    const QDateTime at(*request.initialDate, *request.initialTime);
    const auto [service, able] = demo.bookableService(at);
    ASSERT_FALSE(able.empty());
    const models::CustomerDto customer = demo.demoCustomer();
    // The window spans 21 days because four weekly dates fall on days 0, 7, 14 and 21, with both
    // ends included.
    const auto before = demo.bookedOn(at.date(), at.date().addDays(21), customer.id).size();

    BookingFormViewModel vm(demo.ports(service, customer), bookingFormPresets(request));
    test::waitFor(vm.pickCustomerRun());
    test::waitFor(vm.addServiceRun());
    // A series is not given staff on confirming: the form refuses it while a line has none. So the
    // first able person is set by hand.
    vm.lines()[0]->staff = able.front();
    // No count or interval is chosen, so the form's own defaults decide, and they give four weekly
    // dates.
    vm.setRecurring(true);
    test::waitFor(vm.confirmRun());
    EXPECT_FALSE(vm.isOpen()) << (demo.toasts.empty() ? "" : demo.toasts.back().toStdString());

    // Collecting the ids in a set shows whether the appointments belong together: four
    // appointments with one distinct id are one series.
    std::set<std::int64_t> seriesIds;
    std::size_t inSeries = 0;
    for (const auto& a : demo.bookedOn(at.date(), at.date().addDays(21), customer.id))
        if (a.seriesId && a.scheduledAt.time() == QTime(10, 0)) {
            seriesIds.insert(*a.seriesId);
            ++inSeries;
        }
    EXPECT_EQ(demo.bookedOn(at.date(), at.date().addDays(21), customer.id).size(), before + 4);
    EXPECT_EQ(inSeries, 4u);
    EXPECT_EQ(seriesIds.size(), 1u);
}

TEST(BookingFormOnTheDemoStore, ACheckInAsAWalkInOpensOneTicketForTheCustomer) {
    DemoBooking demo;
    // The time serves only to find a fixed-price service that somebody can do. The walk-in itself
    // is opened without a date.
    const auto [service, able] = demo.bookableService(QDateTime(demo.rig.clock.date().addDays(1), QTime(10, 0)));
    ASSERT_FALSE(service.name.isEmpty());
    const models::CustomerDto customer = demo.demoCustomer();
    // Counts the customer's rows in the store directly, so the result doesn't depend on what the
    // front desk has loaded.
    const std::int64_t before = demo.rig.count("SELECT COUNT(*) FROM ticket_customers WHERE customer_id = ?", {customer.id});

    appointment::BookingModalRequest checkIn;
    checkIn.mode = appointment::BookingMode::walkin;
    // The customer comes with the request, so this test never runs the customer picker.
    checkIn.initialCustomer = customer;
    // The front desk is open meanwhile, its queue read once.
    auto desk = std::make_shared<CountedDesk>([c = demo.rig.client] { return c; });
    // The view model gets a pointer to this variable, so it is declared first and outlives it.
    std::optional<QString> pendingTab;
    checkin::FrontDeskViewModel::Deps deps;
    deps.repository = desk;
    deps.pendingQueueTab = &pendingTab;
    checkin::FrontDeskViewModel front(demo.services, deps);
    // The first load must be over before the baseline is taken. Otherwise the opening read could
    // be mistaken for the one the walk-in causes.
    ASSERT_TRUE(test::waitUntil([&] { return front.layoutKnown() && front.waitingState() != checkin::FrontDeskViewModel::Loading; }));
    // A new ticket may land among the waiting or among those in service, so the two counts are
    // added and the test holds either way.
    const int queued = front.waitingCount() + front.inServiceCount();
    const int reads = desk->queueReads;

    BookingFormViewModel vm(demo.ports(service, customer), bookingFormPresets(checkIn));
    test::waitFor(vm.addServiceRun());
    test::waitFor(vm.confirmRun());
    EXPECT_FALSE(vm.isOpen()) << (demo.toasts.empty() ? "" : demo.toasts.back().toStdString());
    EXPECT_EQ(demo.rig.count("SELECT COUNT(*) FROM ticket_customers WHERE customer_id = ?", {customer.id}), before + 1);
    // Nothing here tells the front desk to reload, so its queue must pick up the walk-in by
    // itself. The wait gives that time to happen.
    EXPECT_TRUE(test::waitUntil([&] { return front.waitingCount() + front.inServiceCount() == queued + 1; }))
        << "the walk-in is in the front desk's queue";
    // Lets work that is already queued run before the reads are counted, so that a needless second
    // read would show up.
    test::drainEvents();
    EXPECT_EQ(desk->queueReads, reads + 1) << "the queue is read once after the walk-in";
}

} // namespace

// A customer the form's picker gave who is on the blacklist: the warning names them.
TEST(BookingFormOnTheDemoStore, TheBlacklistWarningNamesTheCustomerThePickerGave) {
    // Runs the real dialog in a window, from the stored note to the clicked button. The other
    // tests in this file replace the questions with ready answers.
    DemoBooking booking;
    const models::CustomerDto customer = booking.demoCustomer();
    customers::CustomerNotesRepository notes(booking.rig.client);
    // The warning depends on a note of the blacklist type, so one is stored before the check
    // begins.
    test::waitFor(notes.create(customer.id, QStringLiteral("Unpaid balance"), QStringLiteral("blacklist"), false,
                               network::newIdempotencyKey()));

    test::QmlHarness harness;
    ASSERT_TRUE(harness.loadBlank());
    // The dialogs ask for their parent item through a function, at the time they need it. The
    // blank page must be loaded before that, as done above.
    KitDialogs dialogs([&harness] { return harness.view().contentItem(); }, harness.view().engine());
    customers::CustomerDialogSource source([c = booking.rig.client] { return c; });
    customers::CustomerDialogPorts customerDialogs(dialogs, source);
    // Just the services and the customer dialogs are wired, which is enough because customerAlerts
    // is the one port called.
    BookingWiring w;
    w.services = booking.services;
    w.customerDialogs = &customerDialogs;
    // A QCoro task begins running when it is called, so the check goes on while the test works the
    // window. Its answer is collected at the end.
    auto alerts = bookingFormPorts(w).customerAlerts(customer);

    QQuickItem* body = nullptr;
    // The dialog comes up some time after the call, so the test polls for its text and keeps the
    // item it found.
    ASSERT_TRUE(test::waitUntil([&] {
        return (body = test::findVisibleItem(harness.view().contentItem(), QStringLiteral("customerAlertBody"))) != nullptr;
    }));
    EXPECT_EQ(body->property("text").toString(),
              customer.name + " is on the blacklist. Are you sure you want to proceed with check-in?");
    // Cancel means not going on with the customer, and the waiting task then answers false.
    harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("customerAlertCancel")));
    EXPECT_FALSE(test::waitFor(std::move(alerts)));
}
