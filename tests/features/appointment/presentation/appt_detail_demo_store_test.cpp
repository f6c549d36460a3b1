// The appointment detail sheet over the in-process primary holding the demonstration store, as the
// receptionist works it: a line added to one booking, a guest added to another, a third cancelled
// with a reason; each change is in the store afterwards. The store is seeded around the moment the
// test runs, so the bookings are chosen by what they allow at that moment: a day the store opens,
// and a technician with nothing else booked that day for the new line.

#include "appt_detail_fixture.h"
#include "core/booking/store_hours.h"
#include "core/database/ops/row_operations.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/presentation/appt_detail_sheet.h"
#include "screen_rig.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <set>

using namespace glimmerpad;
using namespace glimmerpad::appointment;

namespace {

bool isLiveBooking(const AppointmentDto& a) {
    return a.status == QLatin1String("scheduled") || a.status == QLatin1String("checked_in");
}

struct DemoSheetRig {
    test::ScreenRig rig;
    std::shared_ptr<AppointmentRepository> repository =
        std::make_shared<AppointmentRepository>([c = rig.client] { return c; });
    std::shared_ptr<test::ApptSheetRecord> record = std::make_shared<test::ApptSheetRecord>();
    std::set<std::int64_t> used;

    // Every booking of the store's next two weeks, whatever its status.
    std::vector<AppointmentDto> coming() {
        AppointmentListFilter filter;
        filter.from = QDateTime(rig.clock.date(), QTime(0, 0));
        filter.to = filter.from->addDays(14);
        return test::waitFor(repository->list(filter));
    }
    booking::StoreHours hours() {
        const db::StoreSetting settings = db::readStoreSettings(*rig.demo().db);
        return booking::StoreHours::parseStored(settings.storeHoursJson, settings.holidaysJson);
    }
    // Still booked and ahead of the sheet's clock, not changed by this test yet.
    bool open(const AppointmentDto& a) const {
        return a.status == QLatin1String("scheduled") && !a.services.empty() && a.scheduledAt > rig.clock &&
               !used.count(a.id);
    }

    // The first booking ahead that starts while the store is open, with its first line's service
    // for a technician who has no live booking that day; none when the store has no such booking.
    std::optional<std::pair<AppointmentDto, ApptLineChoice>> withAFreeTechnician() {
        const std::vector<AppointmentDto> all = coming();
        const booking::StoreHours store = hours();
        std::vector<std::pair<std::int64_t, QString>> staff;
        for (const auto& a : all)
            for (const auto& l : a.services)
                if (l.staffId > 0 && std::find_if(staff.begin(), staff.end(), [&](const auto& s) { return s.first == l.staffId; }) == staff.end())
                    staff.emplace_back(l.staffId, l.staffName);
        for (const auto& a : all) {
            const QTime start = a.scheduledAt.time();
            if (!open(a) || !store.isOpenAt(a.scheduledAt.date(), start.hour() * 60 + start.minute()))
                continue;
            for (const auto& [id, name] : staff) {
                bool busy = false;
                for (const auto& other : all)
                    if (isLiveBooking(other) && other.scheduledAt.date() == a.scheduledAt.date())
                        for (const auto& l : other.services)
                            busy = busy || l.staffId == id;
                if (busy)
                    continue;
                const ApptServiceDto& line = a.services.front();
                ApptLineChoice c;
                c.serviceId = line.serviceId;
                c.serviceName = line.serviceName;
                c.blockMinutes = line.durationMin;
                c.staffId = id;
                c.staffName = name;
                used.insert(a.id);
                return std::make_pair(a, c);
            }
        }
        return std::nullopt;
    }
    std::optional<AppointmentDto> anyAhead() {
        for (const auto& a : coming())
            if (open(a)) {
                used.insert(a.id);
                return a;
            }
        return std::nullopt;
    }

    std::unique_ptr<ApptDetailViewModel> sheet(const AppointmentDto& dto, ApptLineChoice line) {
        ApptDetailWiring w;
        w.appointments = repository;
        ApptDetailPorts p = test::recordingPorts(record);
        p.appointments = repository;
        p.clock = [clock = rig.clock] { return clock; };
        p.pickLine = [line](QString, QDateTime, std::optional<std::int64_t>, std::optional<std::int64_t>) {
            return test::ready(std::optional<ApptLineChoice>(line));
        };
        p.pickGuest = [line](std::int64_t, QDateTime) {
            ApptNewGuest guest;
            guest.lines.push_back(line);
            return test::ready(std::optional<ApptNewGuest>(guest));
        };
        p.confirmCancel = [](QString, std::int64_t) { return test::ready(std::optional<QString>(QStringLiteral("Staff Unavailable"))); };
        p.askDepositRefund = [](std::int64_t, QString, ApptDepositKind) { return test::ready(std::optional<std::int64_t>(0)); };
        ApptDetailCallbacks c = test::recordingCallbacks(record);
        c.onStatusChange = apptDetailCallbacks(w, dto.id, false).onStatusChange;
        auto vm = std::make_unique<ApptDetailViewModel>(ApptItem::fromDto(dto), ApptDetailSetup{}, std::move(p), std::move(c));
        test::attachSheetFlows(*vm);
        vm->start();
        return vm;
    }
    AppointmentDto reread(std::int64_t id) { return *test::waitFor(repository->fetchById(id)); }
};

constexpr const char* kNoFreeTechnician =
    "the demonstration store has no booking ahead on an open day with a technician free all that day";

} // namespace

TEST(ApptDetailDemoStore, TheReceptionistAddsALineAndAGuestAndCancelsWithAReason) {
    DemoSheetRig demo;
    SCOPED_TRACE("the sheet's clock: " + demo.rig.clock.toString(Qt::ISODate).toStdString());

    const auto first = demo.withAFreeTechnician();
    ASSERT_TRUE(first) << kNoFreeTechnician;
    auto addLine = demo.sheet(first->first, first->second);
    addLine->addLine(0);
    ASSERT_TRUE(test::waitUntil([&] { return !addLine->isOpen() || !addLine->busy(); }));
    EXPECT_EQ(demo.record->lastToast().toStdString(), "Service updated.");
    EXPECT_EQ(demo.reread(first->first.id).services.size(), first->first.services.size() + 1);

    const auto second = demo.withAFreeTechnician();
    ASSERT_TRUE(second) << kNoFreeTechnician;
    auto addGuest = demo.sheet(second->first, second->second);
    addGuest->addGuest();
    ASSERT_TRUE(test::waitUntil([&] { return !addGuest->isOpen() || !addGuest->busy(); }));
    EXPECT_EQ(demo.record->lastToast().toStdString(), "Guests updated.");
    EXPECT_EQ(demo.reread(second->first.id).guests.size(), second->first.guests.size() + 1);

    const auto third = demo.anyAhead();
    ASSERT_TRUE(third) << "the demonstration store has a third booking ahead";
    auto cancel = demo.sheet(*third, second->second);
    cancel->cancel();
    ASSERT_TRUE(test::waitUntil([&] { return !cancel->isOpen() || !cancel->busy(); }));
    EXPECT_FALSE(cancel->isOpen()) << demo.record->lastToast().toStdString();
    const AppointmentDto cancelled = demo.reread(third->id);
    EXPECT_EQ(cancelled.status, "cancelled");
    EXPECT_EQ(cancelled.cancelReason.value_or(QString()), "Staff Unavailable");
}
