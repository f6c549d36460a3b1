// The detail sheet's services card and what it changes: the card by status, person, focus, caps
// and a waiting reschedule request; lines added, replaced and removed and guests added, named,
// linked and removed over the appointment client and an in-process primary, with the checks that
// stop a change before anything is sent.

#include "appt_detail_fixture.h"
#include "core/appointments/appointment_fixture.h"
#include "features/appointment/data/appointment_client_rig.h"
#include "features/appointment/presentation/appt_line_pick.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace glimmerpad;
using namespace glimmerpad::appointment;
using test::apptDto;
using test::apptGuest;
using test::apptLine;

namespace {

// Builds a sheet without calling start() and sets no repository, which is enough to read
// servicesCard() and footer(). The focus goes into the setup as given, even when it names nobody,
// and withRename adds a name question that answers with an empty optional.
std::unique_ptr<ApptDetailViewModel> cardSheet(const AppointmentDto& dto, std::optional<std::int64_t> focus = std::nullopt,
                                               bool withRename = false) {
    ApptDetailPorts p = test::recordingPorts(std::make_shared<test::ApptSheetRecord>());
    if (withRename)
        p.askGuestName = [] { return test::ready(std::optional<ApptGuestName>()); };
    ApptDetailSetup setup;
    setup.focusGuestIndex = focus;
    auto vm = std::make_unique<ApptDetailViewModel>(ApptItem::fromDto(dto), setup, std::move(p), ApptDetailCallbacks{});
    // These hooks do nothing, so a card test can read the edit control without opening an editor
    // or a second sheet.
    ApptDetailHooks hooks;
    hooks.editService = [](ApptDetailViewModel&, std::int64_t) {};
    hooks.reopen = [](ApptDetailViewModel&) {};
    vm->setHooks(std::move(hooks));
    return vm;
}

// Reads servicesCard() afresh on each call, so a lookup after toggleGuest sees the new state.
QVariantList sectionsOf(const ApptDetailViewModel& vm) { return vm.servicesCard().value("sections").toList(); }
// Finds a section by its person number, 0 for the booker, since the focused person is listed first
// and positions shift. When nobody matches it returns an empty map, whose values read as false, 0
// or empty text.
QVariantMap sectionOf(const ApptDetailViewModel& vm, int guest) {
    for (const QVariant& s : sectionsOf(vm))
        if (s.toMap().value("guest").toInt() == guest)
            return s.toMap();
    return {};
}
// Keeps the order in which the card lists the actions, so the joined string checks kinds, order
// and count at once. An empty string means that the section offers no action.
QStringList actionsOf(const QVariantMap& section) {
    QStringList out;
    for (const QVariant& a : section.value("actions").toList())
        out << a.toMap().value("kind").toString();
    return out;
}
// A person without lines gives an empty map, because front() needs a non-empty list.
QVariantMap firstRow(const ApptDetailViewModel& vm, int guest = 0) {
    const QVariantList rows = sectionOf(vm, guest).value("rows").toList();
    return rows.isEmpty() ? QVariantMap() : rows.front().toMap();
}

} // namespace

// Replace, remove, add line and add guest go together and are offered only while scheduled,
// whereas edit lasts through check-in. A pending reschedule request leaves all five visible but
// gives the first four a reason.
TEST(ApptDetailServicesCard, WhatEachStatusOffersOverTheCardAndTheFooter) {
    setActiveLanguage(AppLanguage::English);
    struct Case {
        const char* status;
        bool pending;
        bool edit, replace, remove, addLine, addGuest;
        const char* booker; // the anonymous booker's actions
        const char* footer;
    };
    const Case cases[] = {
        {"scheduled", false, true, true, true, true, true, "link", "scheduled"},
        {"scheduled", true, true, true, true, true, true, "link", "scheduled"},
        {"checked_in", false, true, false, false, false, false, "rename", "checkedIn"},
        {"completed", false, false, false, false, false, false, "rename", "completed"},
        {"cancelled", false, false, false, false, false, false, "", "restore"},
        {"no_show", false, false, false, false, false, false, "", "restore"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.pending ? " pending" : ""));
        AppointmentDto dto = apptDto(c.status);
        // The booker has to be anonymous for the booker column: the table expects "link" while
        // scheduled, "rename" once checked in or completed, and nothing after a cancel or a
        // no-show.
        dto.customerIsGuest = true;
        // The second line keeps the removal clear of the refusal for an order's only line, so
        // without a pending request the expected remove reason is empty.
        dto.services.push_back(apptLine(2, "Paraffin", 30));
        if (c.pending)
            dto.pendingRescheduleRequestId = 4;
        auto vm = cardSheet(dto, std::nullopt, true);
        const QVariantMap row = firstRow(*vm);
        EXPECT_EQ(row.value("edit").toMap().value("shown").toBool(), c.edit);
        EXPECT_EQ(row.value("replace").toMap().value("shown").toBool(), c.replace);
        EXPECT_EQ(row.value("remove").toMap().value("shown").toBool(), c.remove);
        EXPECT_EQ(sectionOf(*vm, 0).value("addLine").toMap().value("shown").toBool(), c.addLine);
        EXPECT_EQ(vm->servicesCard().value("addGuest").toMap().value("shown").toBool(), c.addGuest);
        EXPECT_EQ(actionsOf(sectionOf(*vm, 0)).join(','), c.booker) << "the booker is never removed";
        EXPECT_EQ(vm->footer().value("kind").toString(), c.footer);
        // Without a pending request this is an empty string, so the same four comparisons prove
        // both the lock and its absence.
        const QString locked = c.pending ? QStringLiteral("Decide the online reschedule request first") : QString();
        if (c.replace) {
            EXPECT_EQ(row.value("replace").toMap().value("reason").toString(), locked);
            EXPECT_EQ(row.value("remove").toMap().value("reason").toString(), locked);
            EXPECT_EQ(sectionOf(*vm, 0).value("addLine").toMap().value("reason").toString(), locked);
            EXPECT_EQ(vm->servicesCard().value("addGuest").toMap().value("reason").toString(), locked);
            EXPECT_EQ(row.value("edit").toMap().value("reason").toString(), "") << "editing a line is never locked";
        }
    }
}

TEST(ApptDetailServicesCard, PeopleFocusFoldingAndTheirSummaries) {
    setActiveLanguage(AppLanguage::English);
    AppointmentDto single = apptDto();
    auto plain = cardSheet(single);
    EXPECT_FALSE(plain->servicesCard().value("grouped").toBool()) << "one known customer: no person header";
    EXPECT_TRUE(sectionOf(*plain, 0).value("plain").toBool());

    AppointmentDto group = apptDto();
    // Guest 1 gets a name and one line, guest 2 gets neither, so the folded summaries cover both
    // forms: a name with count and times, and a numbered guest with no services.
    group.guests = {apptGuest(1, "Mia", 9), apptGuest(2)};
    group.services.push_back(apptLine(2, "Pedicure", 45, 1, "Ben", 2));
    auto focused = cardSheet(group, 2);
    QStringList order;
    for (const QVariant& s : sectionsOf(*focused))
        order << QString::number(s.toMap().value("guest").toInt());
    EXPECT_EQ(order.join(','), "2,0,1") << "the focus first, then the others in order";
    EXPECT_TRUE(sectionOf(*focused, 2).value("open").toBool());
    EXPECT_FALSE(sectionOf(*focused, 1).value("open").toBool());
    // The times come from the guest's own line: 45 minutes from 9:05 end at 9:50.
    EXPECT_EQ(sectionOf(*focused, 1).value("folded").toString(), "Mia \u00b7 1 service \u00b7 9:05 AM \u2013 9:50 AM");
    // The number shown is the index plus one, because the booker counts as guest 1, so index 2
    // reads as Guest 3.
    EXPECT_EQ(sectionOf(*focused, 2).value("folded").toString(), "Guest 3 \u00b7 no services");
    // Opening guest 1 and then closing guest 2 shows that toggling works in both directions and
    // that the focused person can be folded as well.
    focused->toggleGuest(1);
    EXPECT_TRUE(sectionOf(*focused, 1).value("open").toBool());
    focused->toggleGuest(2);
    EXPECT_FALSE(sectionOf(*focused, 2).value("open").toBool());

    // The people here are 0, 1 and 2, so focus 7 matches nobody, and the card must leave every
    // section open and without a fold control.
    auto unfocused = cardSheet(group, 7);
    for (const QVariant& s : sectionsOf(*unfocused)) {
        EXPECT_TRUE(s.toMap().value("open").toBool()) << "a focus outside the people is ignored";
        EXPECT_FALSE(s.toMap().value("foldable").toBool());
    }
}

// The reason explains a disabled control, while the cap is a hint of its own. A limit alone fills
// both with the same text; under a pending request the cap keeps the limit and the reason names
// the request instead.
TEST(ApptDetailServicesCard, CapsAndRefusalsExplainTheDisabledControls) {
    setActiveLanguage(AppLanguage::English);
    AppointmentDto eight = apptDto();
    // Ids 2 to 8 add seven lines to the one the fixture gives, so the booker holds eight.
    for (int i = 2; i <= 8; ++i)
        eight.services.push_back(apptLine(i, "Extra", 15));
    auto full = cardSheet(eight);
    const QVariantMap add = sectionOf(*full, 0).value("addLine").toMap();
    EXPECT_FALSE(add.value("reason").toString().isEmpty());
    EXPECT_EQ(add.value("cap").toString(), add.value("reason").toString());

    AppointmentDto group = apptDto();
    group.guests = {apptGuest(1), apptGuest(2)};
    group.services.push_back(apptLine(2, "Pedicure", 45, 2));
    // Ids 3 to 5 give guest 1 three lines, and the limit hint is already expected at that count,
    // while the booker alone was given eight above.
    for (int i = 3; i <= 5; ++i)
        group.services.push_back(apptLine(i, "Extra", 15, 1));
    group.pendingRescheduleRequestId = 3;
    auto party = cardSheet(group);
    const QVariantMap guestOne = sectionOf(*party, 1).value("addLine").toMap();
    EXPECT_EQ(guestOne.value("reason").toString(), "Decide the online reschedule request first");
    EXPECT_FALSE(guestOne.value("cap").toString().isEmpty()) << "the limit hint shows under the locked button";

    AppointmentDto two = apptDto();
    two.guests = {apptGuest(1), apptGuest(2)};
    // The booker and guest 2 hold one line each, so either removal would leave a person without
    // services. Guest 2's is refused, while the booker's is allowed because the order still keeps
    // guest 2's line.
    two.services.push_back(apptLine(2, "Pedicure", 45, 2));
    auto refusals = cardSheet(two);
    const QString guestOnly = firstRow(*refusals, 2).value("remove").toMap().value("reason").toString();
    EXPECT_FALSE(guestOnly.isEmpty()) << "a guest's only line";
    EXPECT_EQ(firstRow(*refusals, 0).value("remove").toMap().value("reason").toString(), "")
        << "the booker's only line goes when other lines remain";
    auto only = cardSheet(apptDto());
    EXPECT_FALSE(firstRow(*only).value("remove").toMap().value("reason").toString().isEmpty()) << "the only line of the order";

    AppointmentDto ten = apptDto();
    // Nine guests and the booker make ten people, which is the limit. Taking one guest away
    // further down leaves nine, and the hint must go.
    for (int g = 1; g <= 9; ++g)
        ten.guests.push_back(apptGuest(g));
    auto tenPeople = cardSheet(ten);
    EXPECT_EQ(tenPeople->servicesCard().value("capHint").toString(), "Full: up to 10 people per group");
    EXPECT_EQ(tenPeople->servicesCard().value("addGuest").toMap().value("reason").toString(), "Full: up to 10 people per group");
    ten.guests.pop_back();
    EXPECT_EQ(cardSheet(ten)->servicesCard().value("capHint").toString(), "");

    // A checked-in visit offers neither of the add controls, so with no lines the card has nothing
    // to show and hides.
    AppointmentDto bare = apptDto("checked_in");
    bare.services.clear();
    EXPECT_FALSE(cardSheet(bare)->servicesCard().value("shown").toBool());
}

// ---- changes over the primary ----

namespace {

// Runs sheets over a real repository, with the dialogs' answers taken from fields. The ports
// capture this and read the fields when asked, so a test can change an answer between two actions,
// and the rig must outlive its sheets. All its sheets share one record, so the last toast and
// action belong to the latest flow.
struct LinesRig {
    test::ApptClientRig client;
    // Members are initialised in the order of declaration, so client must stay above repository,
    // whose initialiser reads client.client.
    std::shared_ptr<AppointmentRepository> repository =
        std::make_shared<AppointmentRepository>([c = client.client] { return c; });
    std::shared_ptr<test::ApptSheetRecord> record = std::make_shared<test::ApptSheetRecord>();
    // An empty value stands for a line dialog that was closed without a choice.
    std::optional<ApptLineChoice> line;
    // Answers of the line dialog taken before `line`, and the technician each pick started with.
    std::deque<std::optional<ApptLineChoice>> picks;
    // One entry is added for each dialog opened, so the size also counts how often the sheet
    // asked.
    std::vector<std::optional<std::int64_t>> pickedWith;
    // The technician check over the primary's staff, schedules and leave.
    std::unique_ptr<staff::StaffScheduleCache> schedule;
    bool yes = true;
    // This is what the leaveInputs port hands to the sheet. It is separate from the leave rows
    // that the staff check reads from the primary.
    std::optional<StaffLeaveInputs> leave;
    std::optional<models::CustomerDto> customer;
    std::optional<ApptGuestName> name;
    // The add-guest dialog's answer, and the guest number and start it was opened with.
    std::optional<ApptNewGuest> guest;
    std::vector<std::pair<std::int64_t, QDateTime>> guestAsked;
    // Both the sheet and the staff schedule cache read this clock, so moving it shifts the time
    // for both.
    QDateTime now = test::kApptNow;

    // Without a timing the appointment follows automatic timing. A vector with one entry, for the
    // single line booked here, makes it explicitly timed.
    std::int64_t book(std::optional<std::vector<booking::LineTiming>> timing = std::nullopt) {
        NewAppointment b = client.booking(client.store.chloe, 10, client.store.cut, client.store.anna);
        b.timing = timing;
        return test::waitFor(repository->create(std::move(b))).id;
    }
    // The result is dereferenced, so the id must exist on the primary. Each call fetches again,
    // which is how the tests see the effect of a write.
    AppointmentDto dtoOf(std::int64_t id) { return *test::waitFor(repository->fetchById(id)); }
    std::unique_ptr<ApptDetailViewModel> sheet(const AppointmentDto& dto) {
        ApptDetailPorts p = test::recordingPorts(record);
        p.appointments = repository;
        p.clock = [this] { return now; };
        // Notes the starting technician before answering, then serves the queued picks first and
        // falls back to line. With Ben queued and Cara in line, the first question gets Ben and
        // each later one gets Cara.
        p.pickLine = [this](QString, QDateTime, std::optional<std::int64_t>, std::optional<std::int64_t> initial) {
            pickedWith.push_back(initial);
            if (picks.empty())
                return test::ready(line);
            const std::optional<ApptLineChoice> next = picks.front();
            picks.pop_front();
            return test::ready(next);
        };
        // The port is set here just when checkStaffOverThePrimary() has already run, so that call
        // must come before sheet(). QPointer turns null when the cache is destroyed, so the port
        // is not left with a dangling pointer.
        if (schedule)
            p.staffStillPickable = [cache = QPointer<staff::StaffScheduleCache>(schedule.get())](
                                       std::int64_t staffId, std::optional<std::int64_t> category, QDateTime at) {
                return apptStaffStillPickable(cache, staffId, category, std::move(at));
            };
        p.ask = [this](QString, QString, QString, QString, bool) { return test::ready(yes); };
        p.leaveInputs = [this](std::vector<std::int64_t>) { return test::ready(leave); };
        p.pickCustomer = [this] { return test::ready(customer); };
        p.askGuestName = [this] { return test::ready(name); };
        p.pickGuest = [this](std::int64_t number, QDateTime at) {
            guestAsked.emplace_back(number, at);
            return test::ready(guest);
        };
        auto vm = std::make_unique<ApptDetailViewModel>(ApptItem::fromDto(dto), ApptDetailSetup{}, std::move(p),
                                                        test::recordingCallbacks(record));
        test::attachSheetFlows(*vm);
        vm->start();
        return vm;
    }
    // The line writes of the appointment with this action ("add", "replace", "remove").
    std::vector<nlohmann::ordered_json> lineWrites(std::int64_t id, const std::string& action) const {
        // Scans all requests sent since the rig was made and returns the inner line object instead
        // of the body, so tests read fields such as staffId directly. PATCHes without a line, or
        // with another action, are passed over.
        std::vector<nlohmann::ordered_json> out;
        for (const auto& r : client.front->sent) {
            if (r.method != "PATCH" || r.path != "/api/appointments/" + std::to_string(id) || !r.body)
                continue;
            const auto line = r.body->find("line");
            if (line != r.body->end() && line->value("action", "") == action)
                out.push_back(*line);
        }
        return out;
    }
    // Tests copy this choice and change single fields, so a copy keeps the rest, such as the name
    // Colour on a choice that now points at another service.
    ApptLineChoice colourWithBen() const {
        ApptLineChoice c;
        c.serviceId = client.store.colour;
        c.serviceName = QStringLiteral("Colour");
        c.staffId = client.store.ben;
        c.staffName = QStringLiteral("Ben");
        c.blockMinutes = 60;
        c.categoryId = client.store.categoryId;
        return c;
    }
    // The cache uses the rig's client and clock, so its answers come from the same primary that
    // the tests alter.
    void checkStaffOverThePrimary() {
        staff::StaffScheduleCache::Deps deps;
        deps.client = [c = client.client] { return c; };
        deps.clock = [this] { return now; };
        schedule = std::make_unique<staff::StaffScheduleCache>(std::move(deps));
    }
};

// A closed sheet counts as settled whatever busy() says, so a success that closes the sheet and a
// refusal that leaves it open and idle both end the wait.
void settleLines(ApptDetailViewModel& vm) {
    test::waitUntil([&] { return !vm.busy() || !vm.isOpen(); });
}

} // namespace

// Every step builds a new sheet from a fresh fetch, because a successful write closes the sheet
// and its copy no longer matches the primary.
TEST(ApptDetailLines, AddReplaceAndRemoveALineOverThePrimary) {
    LinesRig rig;
    const std::int64_t id = rig.book();
    rig.line = rig.colourWithBen();
    auto add = rig.sheet(rig.dtoOf(id));
    add->addLine(0);
    settleLines(*add);
    EXPECT_FALSE(add->isOpen());
    EXPECT_EQ(rig.record->lastToast(), "Service updated.");
    EXPECT_EQ(rig.record->calls.back(), "onChanged");
    AppointmentDto after = rig.dtoOf(id);
    ASSERT_EQ(after.services.size(), 2u);
    const auto added = rig.lineWrites(id, "add");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_FALSE(added[0].contains("startOffsetMin")) << "automatic timing: the line follows in turn";
    // The log counts people from 1, so the booker, index 0 in addLine(0), appears as guest 1.
    EXPECT_EQ(rig.record->actions.back().second.toStdString(), "Added a service to guest 1 on appointment #" + std::to_string(id));

    // Replacing with the same technician sends no staff.
    const std::int64_t lineId = after.services[1].id;
    // The choice differs from the added line in its service alone. Ben stays, so the write carries
    // serviceId and leaves staffId out.
    ApptLineChoice cut = rig.colourWithBen();
    cut.serviceId = rig.client.store.perm;
    rig.line = cut;
    auto replace = rig.sheet(after);
    replace->replaceLine(static_cast<double>(lineId));
    settleLines(*replace);
    const auto replaced = rig.lineWrites(id, "replace");
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_FALSE(replaced[0].contains("staffId"));
    EXPECT_EQ(replaced[0].value("serviceId", 0), rig.client.store.perm);

    // The declined removal comes first, so the line is still there for the accepted one. lineId
    // stays valid because the replacement kept the line's id.
    rig.yes = false;
    auto keep = rig.sheet(rig.dtoOf(id));
    keep->removeLine(static_cast<double>(lineId));
    settleLines(*keep);
    EXPECT_TRUE(keep->isOpen()) << "declining the question sends nothing";
    rig.yes = true;
    auto remove = rig.sheet(rig.dtoOf(id));
    remove->removeLine(static_cast<double>(lineId));
    settleLines(*remove);
    EXPECT_EQ(rig.dtoOf(id).services.size(), 1u);
    // Position and total are those from before the removal: the second of two lines went, and one
    // remains.
    EXPECT_EQ(rig.record->actions.back().second.toStdString(), "Removed service 2 of 2 of guest 1 from appointment #" + std::to_string(id));
}

// Each case changes the staff after the appointment was fetched and before the sheet is built, and
// the check judges the technician at the line's start. A cleared technician opens the dialog
// again; one who stays is sent from the first pick.
TEST(ApptDetailLines, ATechnicianWhoCanNoLongerTakeTheLineIsClearedBeforeAnythingIsSent) {
    setActiveLanguage(AppLanguage::English);
    struct Case {
        const char* name;
        std::function<void(test::ApptStore&, const QDateTime& lineStart)> change;
        bool benStays;
    };
    const Case cases[] = {
        {"on leave at the line's start",
         [](test::ApptStore& s, const QDateTime& at) {
             // The leave runs from 30 minutes before the line's start to 60 minutes after it, so
             // the start falls inside.
             s.insert("INSERT INTO staff_time_off (staff_id, start_at, end_at, type, created_at) VALUES (?, ?, ?, 'sick', 0)",
                      {s.ben, std::int64_t(at.addSecs(-1800).toSecsSinceEpoch()), std::int64_t(at.addSecs(3600).toSecsSinceEpoch())});
         },
         false},
        {"no longer active", [](test::ApptStore& s, const QDateTime&) { s.db->execute("UPDATE staff SET is_active = 0 WHERE id = ?", {s.ben}); },
         false},
        {"no longer providing services",
         [](test::ApptStore& s, const QDateTime&) { s.db->execute("UPDATE staff SET provides_services = 0 WHERE id = ?", {s.ben}); },
         false},
        {"on leave only after the line has started",
         [](test::ApptStore& s, const QDateTime& at) {
             // The leave begins 10 minutes after the start, inside the 60-minute line. Since Ben
             // stays, the check looks at the starting moment and not at the whole block.
             s.insert("INSERT INTO staff_time_off (staff_id, start_at, end_at, type, created_at) VALUES (?, ?, ?, 'sick', 0)",
                      {s.ben, std::int64_t(at.addSecs(600).toSecsSinceEpoch()), std::int64_t(at.addSecs(3600).toSecsSinceEpoch())});
         },
         true},
        {"off shift (no hours set)", [](test::ApptStore&, const QDateTime&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The changes alter the store, so each case gets a rig and a primary of its own.
        LinesRig rig;
        rig.checkStaffOverThePrimary();
        const std::int64_t id = rig.book();
        const AppointmentDto dto = rig.dtoOf(id);
        const ApptItemPtr item = ApptItem::fromDto(dto);
        // The new line follows the booker's last one, so the leave rows are placed around the
        // minute where guest 0's services end.
        c.change(rig.client.store, item->lineMoment(item->guestEndMinute(0)));
        // Ben first; once he is cleared, the dialog is asked again and Cara is picked.
        ApptLineChoice cara = rig.colourWithBen();
        cara.staffId = rig.client.store.cara;
        cara.staffName = QStringLiteral("Cara");
        rig.picks.push_back(rig.colourWithBen());
        rig.line = cara;
        auto vm = rig.sheet(dto);
        vm->addLine(0);
        settleLines(*vm);
        const auto added = rig.lineWrites(id, "add");
        ASSERT_EQ(added.size(), 1u) << rig.record->lastToast().toStdString();
        EXPECT_EQ(added[0].value("staffId", 0), c.benStays ? rig.client.store.ben : rig.client.store.cara);
        EXPECT_EQ(rig.pickedWith.size(), c.benStays ? 1u : 2u);
        if (!c.benStays) {
            // The first toast reports the cleared technician and a later one the saved change, so
            // two must exist before the first is read.
            ASSERT_GE(rig.record->toasts.size(), 2u);
            EXPECT_EQ(rig.record->toasts[0].second, "Ben can't do Colour, so the technician was cleared. Pick someone else.");
            EXPECT_EQ(rig.record->toasts[0].first, ApptToastKind::error);
        }
    }

    // Backing out of the second pick sends nothing; a replacement asks again without its technician.
    LinesRig rig;
    rig.checkStaffOverThePrimary();
    const std::int64_t id = rig.book();
    const AppointmentDto dto = rig.dtoOf(id);
    rig.client.store.db->execute("UPDATE staff SET is_active = 0 WHERE id = ?", {rig.client.store.ben});
    rig.picks.push_back(rig.colourWithBen());
    // The queue answers Ben once, and this empty answer then closes the second dialog.
    rig.line = std::nullopt;
    auto vm = rig.sheet(dto);
    vm->replaceLine(static_cast<double>(dto.services[0].id));
    settleLines(*vm);
    EXPECT_TRUE(rig.lineWrites(id, "replace").empty());
    EXPECT_TRUE(vm->isOpen());
    ASSERT_EQ(rig.pickedWith.size(), 2u);
    // The dialog for a replacement starts with Anna, the line's present technician. After Ben is
    // cleared it starts with nobody, instead of going back to Anna.
    EXPECT_EQ(rig.pickedWith[0], std::optional<std::int64_t>(rig.client.store.anna));
    EXPECT_EQ(rig.pickedWith[1], std::nullopt);
    EXPECT_EQ(rig.dtoOf(id).services.size(), 1u);
}

// Six minutes past the line's start is refused and four is still sent, so the tolerance lies
// between them. In the leave case the clock is an hour early, which leaves the leave as the sole
// ground for the refusal.
TEST(ApptDetailLines, AnExplicitlyTimedLineMayNotStartInThePastOrDuringLeave) {
    struct Case {
        int minutesAgo;
        bool leave;
        bool sent;
    };
    for (const Case c : {Case{6, false, false}, Case{4, false, true}, Case{-60, true, false}}) {
        SCOPED_TRACE(c.minutesAgo);
        LinesRig rig;
        // One default entry is enough to make the timing explicit, which the assertion confirms
        // before the cases rely on it.
        std::vector<booking::LineTiming> timing(1);
        const std::int64_t id = rig.book(timing);
        AppointmentDto dto = rig.dtoOf(id);
        ASSERT_TRUE(ApptItem::fromDto(dto)->isExplicitTiming());
        // The new line starts where the booker's last one ends.
        const QDateTime lineStart = ApptItem::fromDto(dto)->lineMoment(ApptItem::fromDto(dto)->guestEndMinute(0));
        // A positive value puts the clock after the line's start, so 6 means 360 seconds late and
        // -60 means an hour early.
        rig.now = lineStart.addSecs(60 * c.minutesAgo);
        rig.line = rig.colourWithBen();
        if (c.leave) {
            StaffLeaveInputs inputs;
            utils::TimeOffWindow w;
            // The window reaches an hour to either side of the start and is filed under Ben's id,
            // since he is the technician picked for the line.
            w.startAt = lineStart.addSecs(-3600);
            w.endAt = lineStart.addSecs(3600);
            w.effect = QStringLiteral("unavailable");
            inputs.timeOffsByStaff[rig.client.store.ben] = {w};
            rig.leave = inputs;
        }
        auto vm = rig.sheet(dto);
        vm->addLine(0);
        settleLines(*vm);
        const auto added = rig.lineWrites(id, "add");
        ASSERT_EQ(added.size(), c.sent ? 1u : 0u) << rig.record->lastToast().toStdString();
        if (c.sent) {
            // The offset sent is the minute at which the booker's services end. The default of -1
            // makes a missing field fail.
            EXPECT_EQ(added[0].value("startOffsetMin", -1), ApptItem::fromDto(dto)->guestEndMinute(0));
        } else {
            EXPECT_TRUE(vm->isOpen());
            EXPECT_TRUE(rig.record->lastToast().contains(c.leave ? "Ben is on leave" : "would start in the past"))
                << rig.record->lastToast().toStdString();
        }
    }
}

// One appointment carries all stages: a placeholder guest is added, linked and removed, then a
// guest with a customer is added. Each stage builds on what the one before left on the primary, so
// their order matters.
TEST(ApptDetailLines, GuestsAreAddedNamedLinkedAndRemovedOverThePrimary) {
    setActiveLanguage(AppLanguage::English);
    LinesRig rig;
    const std::int64_t id = rig.book();
    ApptNewGuest placeholder;
    placeholder.lines.push_back(rig.colourWithBen());
    rig.guest = placeholder;
    auto add = rig.sheet(rig.dtoOf(id));
    add->addGuest();
    settleLines(*add);
    AppointmentDto party = rig.dtoOf(id);
    ASSERT_EQ(party.guests.size(), 1u) << rig.record->lastToast().toStdString();
    EXPECT_TRUE(party.guests[0].isGuest) << "no customer chosen: a placeholder guest";
    EXPECT_EQ(rig.record->lastToast(), "Guests updated.");
    EXPECT_EQ(rig.record->actions.back().second.toStdString(), "Added a guest to appointment #" + std::to_string(id) + " (1 service)");
    ASSERT_EQ(rig.guestAsked.size(), 1u);
    EXPECT_EQ(rig.guestAsked[0].first, 2) << "the booker is guest 1";
    // The index is read back from the primary instead of assumed, because the link and the removal
    // address the guest by it.
    const std::int64_t guest = party.guests[0].guestIndex;


    models::CustomerDto dan;
    dan.id = rig.client.store.dan;
    dan.name = QStringLiteral("Dan");
    rig.customer = dan;
    auto link = rig.sheet(party);
    link->linkGuest(static_cast<int>(guest));
    settleLines(*link);
    EXPECT_EQ(rig.record->actions.back().first, "appointment_guest_linked");
    EXPECT_FALSE(link->isOpen());

    // The party fetched earlier predates the link, so the removal starts from a new fetch.
    auto remove = rig.sheet(rig.dtoOf(id));
    remove->removeGuest(static_cast<int>(guest));
    settleLines(*remove);
    EXPECT_TRUE(rig.dtoOf(id).guests.empty());
    // The toast counts the booker as a guest, so it says one is left although the guests list is
    // empty.
    EXPECT_TRUE(rig.record->lastToast().endsWith("\u00b7 1 guest left \u00b7 guest numbers updated")) << rig.record->lastToast().toStdString();

    // A guest with a customer and two services, one after the other.
    ApptNewGuest withDan;
    withDan.customerId = rig.client.store.dan;
    withDan.lines.push_back(rig.colourWithBen());
    // The second line is a copy with another service, name and length, so Ben does both: 60
    // minutes, then 30.
    ApptLineChoice cut = rig.colourWithBen();
    cut.serviceId = rig.client.store.cut;
    cut.serviceName = QStringLiteral("Cut");
    cut.blockMinutes = 30;
    withDan.lines.push_back(cut);
    rig.guest = withDan;
    auto second = rig.sheet(rig.dtoOf(id));
    second->addGuest();
    settleLines(*second);
    const AppointmentDto two = rig.dtoOf(id);
    ASSERT_EQ(two.guests.size(), 1u) << rig.record->lastToast().toStdString();
    // A guest index is not negative, so the assertion after the loop fails when no guest carries
    // dan's id.
    std::int64_t danIndex = -1;
    for (const auto& g : two.guests)
        if (g.customerId == rig.client.store.dan)
            danIndex = g.guestIndex;
    ASSERT_GE(danIndex, 0) << "the chosen customer is the guest";
    int danLines = 0;
    // Counting by guest index leaves out the booker's own line, which is in the same list.
    for (const auto& l : two.services)
        danLines += l.guestIndex == danIndex ? 1 : 0;
    EXPECT_EQ(danLines, 2);
    EXPECT_EQ(rig.record->actions.back().second.toStdString(), "Added a guest to appointment #" + std::to_string(id) + " (2 services)");
    // Lines run back to back from the given minute: the first starts at 90 and lasts 30, so the
    // second starts at 120. Its own 45 minutes play no part in that.
    EXPECT_EQ(alignedGuestTiming(90, {30, 45}).at(1).startOffsetMin, 120);
}
