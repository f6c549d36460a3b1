// The appointment detail sheet over the in-process primary holding the demonstration store, as the
// receptionist works it: a line added to one booking, a guest added to another, a third cancelled
// with a reason; each change is in the store afterwards.

#include "appt_detail_fixture.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/presentation/appt_detail_sheet.h"
#include "screen_rig.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;

namespace {

struct DemoSheetRig {
    test::ScreenRig rig;
    std::shared_ptr<AppointmentRepository> repository =
        std::make_shared<AppointmentRepository>([c = rig.client] { return c; });
    std::shared_ptr<test::ApptSheetRecord> record = std::make_shared<test::ApptSheetRecord>();

    std::vector<AppointmentDto> scheduledAhead() {
        AppointmentListFilter filter;
        filter.from = QDateTime(QDate::currentDate(), QTime(0, 0));
        filter.to = filter.from->addDays(14);
        std::vector<AppointmentDto> out;
        for (auto& a : test::waitFor(repository->list(filter)))
            if (a.status == QLatin1String("scheduled") && !a.services.empty() && a.scheduledAt > QDateTime::currentDateTime())
                out.push_back(std::move(a));
        return out;
    }
    std::unique_ptr<ApptDetailViewModel> sheet(const AppointmentDto& dto, ApptLineChoice line) {
        ApptDetailWiring w;
        w.appointments = repository;
        ApptDetailPorts p = test::recordingPorts(record);
        p.appointments = repository;
        p.clock = [] { return QDateTime::currentDateTime(); };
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

// The line's service with another of the store's staff, who is not taken by the appointment.
ApptLineChoice sameServiceAs(const AppointmentDto& appointment, const std::vector<AppointmentDto>& all) {
    const ApptServiceDto& line = appointment.services.front();
    ApptLineChoice c;
    c.serviceId = line.serviceId;
    c.serviceName = line.serviceName;
    c.blockMinutes = line.durationMin;
    for (const auto& other : all)
        for (const auto& l : other.services) {
            bool taken = false;
            for (const auto& mine : appointment.services)
                taken = taken || mine.staffId == l.staffId;
            if (!taken && l.staffId > 0 && c.staffId == 0) {
                c.staffId = l.staffId;
                c.staffName = l.staffName;
            }
        }
    return c;
}

} // namespace

TEST(ApptDetailDemoStore, TheReceptionistAddsALineAndAGuestAndCancelsWithAReason) {
    DemoSheetRig demo;
    const std::vector<AppointmentDto> ahead = demo.scheduledAhead();
    ASSERT_GE(ahead.size(), 3u) << "the demonstration store books the coming days";

    const AppointmentDto first = ahead[0];
    auto addLine = demo.sheet(first, sameServiceAs(first, ahead));
    addLine->addLine(0);
    ASSERT_TRUE(test::waitUntil([&] { return !addLine->isOpen() || !addLine->busy(); }));
    EXPECT_EQ(demo.record->lastToast().toStdString(), "Service updated.");
    EXPECT_EQ(demo.reread(first.id).services.size(), first.services.size() + 1);

    const AppointmentDto second = ahead[1];
    auto addGuest = demo.sheet(second, sameServiceAs(second, ahead));
    addGuest->addGuest();
    ASSERT_TRUE(test::waitUntil([&] { return !addGuest->isOpen() || !addGuest->busy(); }));
    EXPECT_EQ(demo.record->lastToast().toStdString(), "Guests updated.");
    EXPECT_EQ(demo.reread(second.id).guests.size(), second.guests.size() + 1);

    const AppointmentDto third = ahead[2];
    auto cancel = demo.sheet(third, sameServiceAs(third, ahead));
    cancel->cancel();
    ASSERT_TRUE(test::waitUntil([&] { return !cancel->isOpen() || !cancel->busy(); }));
    EXPECT_FALSE(cancel->isOpen()) << demo.record->lastToast().toStdString();
    const AppointmentDto cancelled = demo.reread(third.id);
    EXPECT_EQ(cancelled.status, "cancelled");
    EXPECT_EQ(cancelled.cancelReason.value_or(QString()), "Staff Unavailable");
}
