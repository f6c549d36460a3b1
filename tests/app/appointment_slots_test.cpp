// The appointment module in the real composition root: what it publishes, the booking form in its
// slot, and the customer screens opening an appointment through its slot.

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

TEST_F(AppointmentSlotsBoot, TheBookingFormFillsItsSlotAndTheCustomerScreensOpenAnAppointmentThroughTheirs) {
    ASSERT_TRUE(start());
    namespace providers = boot::providers;
    const boot::AppContext& c = root->context();
    EXPECT_TRUE(c.read(providers::appointmentRepository));
    EXPECT_TRUE(c.read(providers::recurringAppointmentRepository));
    EXPECT_TRUE(c.read(providers::appointmentQueries));
    ASSERT_TRUE(c.read(providers::appointmentFocus));
    EXPECT_FALSE(c.read(providers::appointmentFocus)->current());

    // The booking feature fills the booking form's slot; a second filler is refused.
    EXPECT_TRUE(c.read(providers::showBookingModal).filled());
    EXPECT_THROW(c.read(providers::showBookingModal).fill([](appointment::BookingModalRequest) { return apptSlotShown(); }),
                 std::logic_error);

    customers::CustomerDialogPorts* dialogs = c.read(providers::customerDialogs);
    customers::CustomerAppointment booked;
    booked.id = 12;
    // Nothing fills the detail's slot yet: opening shows nothing.
    dialogs->openAppointment()(booked, 1);

    std::vector<appointment::ApptDetailRequest> details;
    c.read(providers::showApptDetailDialog).fill([&details](appointment::ApptDetailRequest r) {
        details.push_back(r);
        return apptSlotShown();
    });
    dialogs->openAppointment()(booked, 1);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].appointmentId, 12);
    EXPECT_EQ(details[0].focusGuestIndex, 1);
}

} // namespace
