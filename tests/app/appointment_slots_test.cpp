// The appointment module in the real composition root: what it publishes, and the customer
// screens opening the booking form and an appointment through its slots.

#include "app/boot/composition_root.h"
#include "app/boot/providers.h"
#include "boot_fixture.h"
#include "features/appointment/data/appointment_queries.h"
#include "features/appointment/presentation/appointment_module.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/customers/presentation/customers_module.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

struct AppointmentSlotsBoot : ::testing::Test {
    test::BootEnvironment env;
    std::unique_ptr<boot::CompositionRoot> root;
    void TearDown() override { test::retire(std::move(root)); }
    bool start() {
        root = std::make_unique<boot::CompositionRoot>(env.environment());
        return test::waitFor(root->start(), 30000);
    }
};

QCoro::Task<> apptSlotShown() { co_return; }

TEST_F(AppointmentSlotsBoot, TheCustomerScreensOpenTheBookingFormAndAnAppointmentThroughTheSlots) {
    ASSERT_TRUE(start());
    namespace providers = boot::providers;
    const boot::AppContext& c = root->context();
    EXPECT_TRUE(c.read(providers::appointmentRepository));
    EXPECT_TRUE(c.read(providers::recurringAppointmentRepository));
    EXPECT_TRUE(c.read(providers::appointmentQueries));
    ASSERT_TRUE(c.read(providers::appointmentFocus));
    EXPECT_FALSE(c.read(providers::appointmentFocus)->current());

    customers::CustomerDialogPorts* dialogs = c.read(providers::customerDialogs);
    customers::CustomerBookingRequest request;
    request.mode = customers::BookingMode::walkin;
    request.customer.id = 7;
    request.customer.name = QStringLiteral("Chloe");
    request.packageId = 3;
    customers::CustomerAppointment booked;
    booked.id = 12;
    // Nothing fills the slots yet: a hand-off ends at once and opens nothing.
    test::waitFor(dialogs->bookingForm()(request));
    dialogs->openAppointment()(booked, 1);

    std::vector<appointment::BookingModalRequest> forms;
    c.read(providers::showBookingModal).fill([&forms](appointment::BookingModalRequest r) {
        forms.push_back(std::move(r));
        return apptSlotShown();
    });
    std::vector<appointment::ApptDetailRequest> details;
    c.read(providers::showApptDetailDialog).fill([&details](appointment::ApptDetailRequest r) {
        details.push_back(r);
        return apptSlotShown();
    });
    test::waitFor(dialogs->bookingForm()(request));
    dialogs->openAppointment()(booked, 1);
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].mode, appointment::BookingMode::walkin);
    ASSERT_TRUE(forms[0].initialCustomer);
    EXPECT_EQ(forms[0].initialCustomer->name, "Chloe");
    EXPECT_EQ(forms[0].initialPackageCardId, 3);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].appointmentId, 12);
    EXPECT_EQ(details[0].focusGuestIndex, 1);
}

} // namespace
