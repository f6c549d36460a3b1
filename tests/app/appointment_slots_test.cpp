// The appointment module in the real composition root: what it publishes, the booking form in its
// slot, and the detail sheet in the slots the calendar and the customer screens open it through.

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

TEST_F(AppointmentSlotsBoot, TheBookingFormAndTheDetailSheetFillTheirSlots) {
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

    // The appointment feature fills the detail sheet's two slots itself.
    EXPECT_TRUE(c.read(providers::showApptDetailDialog).filled());
    EXPECT_TRUE(c.read(providers::showApptDetailFromDto).filled());
    EXPECT_THROW(c.read(providers::showApptDetailDialog).fill([](appointment::ApptDetailRequest) { return apptSlotShown(); }),
                 std::logic_error);
    ASSERT_TRUE(c.read(providers::customerDialogs)->openAppointment());
}

} // namespace
