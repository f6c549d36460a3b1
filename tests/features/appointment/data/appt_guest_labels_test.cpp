// The names shown for the people of an appointment.

#include "features/appointment/data/appt_guest_labels.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;
using models::Json;

namespace {

// Checks the names shown for the booker, the guests and groups of them, and the number offered to
// the next guest. Each item is decoded from JSON through AppointmentDto and ApptItem, so the
// labels see what a reply would give them. A person is known by guest index, with 0 for the
// booker, while the number shown is the index plus one.
ApptItemPtr labelsItem(const std::string& members) {
    return ApptItem::fromDto(AppointmentDto::fromJson(test::jsonView("{" + members + "}")));
}

std::string labelsLine(int id, int guest) {
    return R"({"id":)" + std::to_string(id) + R"(,"serviceId":1,"staffId":5,"durationMin":30,"guestIndex":)" +
           std::to_string(guest) + "}";
}

TEST(GuestLabels, NamesEachPersonOfTheAppointment) {
    // Index 2 has a line and an entry, 3 has only a placeholder entry, and 4 has only a line.
    // Guest 1 is absent, so indexes need not be contiguous.
    const auto item = labelsItem(R"("id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","customerName":"Ada",)"
                                 R"("services":[)" + labelsLine(1, 0) + "," + labelsLine(2, 2) + "," + labelsLine(3, 4) +
                                 R"(],"guests":[{"guestIndex":2,"customerName":"Bo","isGuest":false},)"
                               R"({"guestIndex":3,"customerName":"Walk-in","isGuest":true}],"nextGuestIndex":3)");
    EXPECT_EQ(apptBookerLabel(*item, AppLanguage::English), "Ada");
    EXPECT_EQ(apptGuestNameAt(*item, 2, AppLanguage::English), "Bo");
    EXPECT_EQ(apptGuestNameAt(*item, 3, AppLanguage::English), "Guest 4") << "a placeholder guest";
    EXPECT_EQ(apptGuestNameAt(*item, 4, AppLanguage::English), "Guest 5") << "a person with lines and no entry";
    EXPECT_EQ(apptGuestNameAt(*item, 4, AppLanguage::TraditionalChinese), QString::fromUtf8("客人 5"));
    // Repeated indexes collapse and the booker comes first: {2, 0, 2} reads as Ada, Bo. An empty
    // list stands for the booker.
    EXPECT_EQ(apptPeopleLabel(*item, {2, 0, 2}, AppLanguage::English), "Ada, Bo");
    EXPECT_EQ(apptPeopleLabel(*item, {}, AppLanguage::English), "Ada");
    // The highest entry is 3, so the next index is 4 and its number 5. The primary's
    // nextGuestIndex of 3 would give only 4, and the larger wins.
    EXPECT_EQ(apptNextGuestNumber(*item), 5) << "after the highest guest entry";

    const auto placeholder = labelsItem(R"("id":1,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled",)"
                                    R"("customerName":"Walk-in","customerIsGuest":true,"nextGuestIndex":6)");
    EXPECT_EQ(apptBookerLabel(*placeholder, AppLanguage::SimplifiedChinese), QString::fromUtf8("客人 1"));
    EXPECT_EQ(apptPeopleLabel(*placeholder, {}, AppLanguage::English), "Guest 1");
    EXPECT_EQ(apptNextGuestNumber(*placeholder), 7) << "the next index the primary gives";
    // With neither guest entries nor a nextGuestIndex, the next person is index 1, shown as number
    // 2.
    EXPECT_EQ(apptNextGuestNumber(*labelsItem(R"("id":1,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled")")), 2);
}

} // namespace
