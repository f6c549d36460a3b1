/*
 * Fills the store with demonstration data by running the seeds in a fixed order inside one
 * transaction. seedAllDemoData settles the clock, the random generator and the first day to fill,
 * hands them to runDemoSeeds, and then runs the caller's sales step if there is one. The order
 * matters because later seeds read rows that earlier ones wrote.
 */
#include "core/database/demo/demo_data.h"

#include "core/database/demo/demo_random.h"
#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"
#include "core/database/ops/first_run_config.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/database/tables/tickets_table.h"

namespace glimmerpad::db {

using namespace demo;

QDateTime demoGapStart(AppDatabase& db, const QDateTime& now) {
    const QDateTime floor = utils::addCalendarDays(midnightOf(now), -60);
    const auto newest = db.tickets().selectOne(Where::all(), "ORDER BY created_at DESC LIMIT 1");
    if (!newest)
        return floor;
    const QDateTime next = utils::addCalendarDays(midnightOf(localTime(newest->createdAt)), 1);
    // On 30 June the floor is 1 May. A newest ticket from 27 June gives 28 June, and one from
    // March gives 1 May. A ticket from today gives tomorrow, which leaves no past days to fill.
    return next < floor ? floor : next;
}

void runDemoSeeds(AppDatabase& db, const QDateTime& now, DemoRandom& random, const QDateTime& gapStart,
                  const QString& configPath) {
    // The store's staff, menu and lists date from its set-up, before all of its history.
    const DateTime setUp = stored(demoSetUpAt(now));
    seedDefaultRolesIfEmpty(db);
    seedDefaultTimeOffTypesIfEmpty(db, setUp);
    seedVoidReasonTypesIfEmpty(db, setUp);
    seedDefaultStaffIfEmpty(db, configPath.isEmpty() ? firstRunConfigPath() : configPath, setUp);
    seedDefaultMenuIfEmpty(db, setUp);

    seedDemoCustomersIfEmpty(db, now);
    seedDemoSettingsIfEmpty(db, now);
    seedDemoMembershipTiersIfEmpty(db);
    seedDemoCouponsIfEmpty(db);
    seedDemoServicePackagesIfEmpty(db, now);
    seedDemoResourcesIfEmpty(db, now);
    seedDemoServiceAvailabilityIfEmpty(db);
    seedDemoStaffSchedulesIfEmpty(db, now);
    seedDemoStaffAdministrationIfMissing(db, now);
    seedDemoStaffHourlyRatesIfUnset(db);
    seedDemoStaffServiceCategoriesIfEmpty(db);
    seedDemoStaffTimeOffIfEmpty(db, now, random);
    seedDemoWaitlistIfEmpty(db, now, random);

    seedDemoHistoryIfEmpty(db, now, random, gapStart);
    const auto appointments = seedDemoAppointmentsIfEmpty(db, now, random, gapStart);
    seedDemoAppointmentResourcesIfEmpty(db, appointments, random);
    seedDemoVisitTicketsIfMissing(db, now);
    seedDemoBusinessSessionsIfEmpty(db, now, random, gapStart);
    seedDemoTimeClockIfEmpty(db, now, random, gapStart);
    seedDemoCashMovementsIfEmpty(db, now, random, gapStart);
    seedDemoVoidedTicketsIfEmpty(db, now, random, gapStart);
    seedDemoRefundsIfEmpty(db, now, random, gapStart);
    seedDemoCardTransactionsIfEmpty(db, random, gapStart);
    seedDemoTicketNotesIfEmpty(db, random, gapStart);

    seedDemoLoyaltyIfEmpty(db, random, gapStart);
    seedDemoGiftCardTransactionsIfEmpty(db, now, random, gapStart);
    seedDemoCustomerPackagesIfEmpty(db, now, random);
    seedDemoStoreCreditIfEmpty(db, now);
    // Needs the staff, certificate definitions, tickets, payments, refunds and sessions in place.
    // Run before there are eight plain cash sales, it would return without writing anything.
    seedDemoCertificatesIfEmpty(db, random, gapStart);
    seedDemoPackageSaleIfEmpty(db, now);
    seedDemoCardJournalExtrasIfEmpty(db, now);
    seedDemoCustomerSinceDates(db);
    seedDemoMenuExtrasIfMissing(db, now);
    seedDemoAppointmentSettingsIfMissing(db, now);
    // Looks for a missed or cancelled appointment of this month to carry the kept deposit. Without
    // one its rows are still written, but with no appointment linked.
    seedDemoDepositLedgerIfEmpty(db, now);
    seedDemoOnlineBookingsIfMissing(db, now);
    seedDemoOpenTicketsIfEmpty(db, now);
    seedDemoCheckedInTicketsIfMissing(db, now);
    seedDemoBellsIfEmpty(db, now);
}

void seedAllDemoData(AppDatabase& db, bool seedDemo, const DemoSeedInputs& inputs) {
    if (!seedDemo)
        return;
    // Declared outside the transaction's lambda so that the generator outlives the reference to
    // it. It is only created when the caller passes none.
    std::optional<DemoRandom> own;
    DemoRandom& random = inputs.random ? *inputs.random : own.emplace(DemoRandom::unseeded());
    db.transaction([&] {
        const QDateTime now = localTime(inputs.now.value_or(QDateTime::currentDateTime()));
        // The gap start is worked out before any seed adds tickets. Taken afterwards, it would
        // follow the new tickets and shut them out of seeds that select from it, such as the
        // certificates.
        runDemoSeeds(db, now, random, demoGapStart(db, now), inputs.firstRunConfigPath);
        if (inputs.sales)
            inputs.sales(db, now);
    });
}

} // namespace glimmerpad::db
