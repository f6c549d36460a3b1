#pragma once

// The seeds of the demonstration data set, in the order the driver (demo_data.h) runs them. Each one
// writes only what is missing: master data into empty tables, history only inside the gap (the days
// from the gap start up to today). All run on the store thread inside the driver's transaction;
// database errors reach the caller. `now` is a local time; `today` below is local midnight of it.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace glimmerpad::db {

class AppDatabase;
class DemoRandom;

// ---- master data ----

// 25 customers with their notes, when customers has no row (guests and soft-deleted rows count).
void seedDemoCustomersIfEmpty(AppDatabase& db, const QDateTime& now);
// Name, address, phone, e-mail, hours, holidays, time zone, dashboard layout, the menu's second
// language (Chinese: the default menu carries Chinese names) and a deposit rule kept while deposits
// stay off (20 % of selected services on Friday evenings), when the store has no name.
void seedDemoSettingsIfEmpty(AppDatabase& db, const QDateTime& now);
// The holidays of the demonstration store: a closed day 90 days before `today`, a day of short
// hours (10:00 to 15:00) ten days ahead and a named closed day three weeks ahead.
std::string demoHolidaysJson(const QDate& today);
void seedDemoMembershipTiersIfEmpty(AppDatabase& db);
void seedDemoCouponsIfEmpty(AppDatabase& db);
// A sessions, a value and a period package, when service_packages has no row (certificates count).
void seedDemoServicePackagesIfEmpty(AppDatabase& db, const QDateTime& now);
// Three nail stations and two spa rooms, linked to the Nail and Spa services when both exist.
void seedDemoResourcesIfEmpty(AppDatabase& db, const QDateTime& now);
// The massage is bookable on weekday afternoons and Saturday mornings only.
void seedDemoServiceAvailabilityIfEmpty(AppDatabase& db);
// Weekly 09:00-20:00 rows for every staff member, by the default staff names.
void seedDemoStaffSchedulesIfEmpty(AppDatabase& db, const QDateTime& now);
// A custom role that no one holds, and a lunch break from 13:00 to 14:00 on each working day of the
// first stylist (two weekly rows a day), when the store has no custom role yet.
void seedDemoStaffAdministrationIfMissing(AppDatabase& db, const QDateTime& now);
// Hourly rates of the default staff (the owner keeps none), while no member has one yet.
void seedDemoStaffHourlyRatesIfUnset(AppDatabase& db);
// The service categories of the default staff names.
void seedDemoStaffServiceCategoriesIfEmpty(AppDatabase& db);
void seedDemoStaffTimeOffIfEmpty(AppDatabase& db, const QDateTime& now, DemoRandom& random);
// Three to five waiting customers, at most once a day.
void seedDemoWaitlistIfEmpty(AppDatabase& db, const QDateTime& now, DemoRandom& random);

// A deactivated service and product, two products low and out of stock, and Nail Art offered with
// a gel manicure: each only when missing. Runs after the history, which draws on the menu as the
// default seeds left it.
void seedDemoMenuExtrasIfMissing(AppDatabase& db, const QDateTime& now);
// The store's own payment methods Zelle (on) and Check (off), a booking page slug, and two services
// marked for the deposit rule the settings seed keeps while deposits stay off: each only when
// missing.
void seedDemoAppointmentSettingsIfMissing(AppDatabase& db, const QDateTime& now);
// This week's bookings of every shape the calendar draws (a party of three, a weekly series of four,
// two stylists on one booking, a colour with processing time, an online booking with its deposit
// held and one whose customer asks to move it) and the online requests of the inbox (three waiting,
// one accepted, one declined, one customer reschedule), when the store has no booking request.
void seedDemoOnlineBookingsIfMissing(AppDatabase& db, const QDateTime& now);
// Today's floor: two tickets in service (one past its planned length) and one waiting, in the open
// session, when no ticket is waiting or in service.
void seedDemoOpenTicketsIfEmpty(AppDatabase& db, const QDateTime& now);
// Three unread bells whose targets exist: a cancelled party booking, a merchant portal booking and an
// e-gift notice on a paid ticket.
void seedDemoBellsIfEmpty(AppDatabase& db, const QDateTime& now);

// ---- history ----

// Completed tickets from the gap start's day up to today, and the customers' visit totals.
void seedDemoHistoryIfEmpty(AppDatabase& db, const QDateTime& now, DemoRandom& random, const QDateTime& gapStart);
// Finished past appointments, today's block of six and the next seven days; returns the new ids.
std::vector<std::int64_t> seedDemoAppointmentsIfEmpty(AppDatabase& db, const QDateTime& now, DemoRandom& random,
                                                      const QDateTime& gapStart);
// One bookable resource for each of the appointments whose services have one, never one already
// held by another appointment at an overlapping time.
void seedDemoAppointmentResourcesIfEmpty(AppDatabase& db, const std::vector<std::int64_t>& appointmentIds,
                                         DemoRandom& random);
// A paid ticket for every completed appointment that has none: its lines for their guests and staff,
// paid in cash when the visit ended; the customers' visit totals count it.
void seedDemoVisitTicketsIfMissing(AppDatabase& db, const QDateTime& now);
// A waiting ticket in the open session for every checked-in appointment that has none.
void seedDemoCheckedInTicketsIfMissing(AppDatabase& db, const QDateTime& now);
// A closed cash session for every past day with sales, today's open session, the links of tickets
// and payments to them, and the close-out figures.
void seedDemoBusinessSessionsIfEmpty(AppDatabase& db, const QDateTime& now, DemoRandom& random,
                                     const QDateTime& gapStart);
void seedDemoTimeClockIfEmpty(AppDatabase& db, const QDateTime& now, DemoRandom& random, const QDateTime& gapStart);
// Two to five pay-ins and pay-outs in every session of the gap that has none, never after now.
void seedDemoCashMovementsIfEmpty(AppDatabase& db, const QDateTime& now, DemoRandom& random, const QDateTime& gapStart);
void seedDemoVoidedTicketsIfEmpty(AppDatabase& db, const QDateTime& now, DemoRandom& random, const QDateTime& gapStart);
void seedDemoRefundsIfEmpty(AppDatabase& db, const QDateTime& now, DemoRandom& random, const QDateTime& gapStart);
// One card journal entry for every card sale paid since the gap start that has none.
void seedDemoCardTransactionsIfEmpty(AppDatabase& db, DemoRandom& random, const QDateTime& gapStart);
void seedDemoTicketNotesIfEmpty(AppDatabase& db, DemoRandom& random, const QDateTime& gapStart);

// Three deposit ledger rows this month (a deposit kept on a no-show, one above its bill, a reversal),
// while the ledger is empty.
void seedDemoDepositLedgerIfEmpty(AppDatabase& db, const QDateTime& now);

// ---- stored value ----

void seedDemoLoyaltyIfEmpty(AppDatabase& db, DemoRandom& random, const QDateTime& gapStart);
void seedDemoGiftCardTransactionsIfEmpty(AppDatabase& db, const QDateTime& now, DemoRandom& random,
                                         const QDateTime& gapStart);
// Two customers' store credit set by hand a few times over the last weeks, into an empty
// store_credit_transactions; their balances end where their ledgers do.
void seedDemoStoreCreditIfEmpty(AppDatabase& db, const QDateTime& now);
// Six customers' packages in six states, into an empty customer_packages.
void seedDemoCustomerPackagesIfEmpty(AppDatabase& db, const QDateTime& now, DemoRandom& random);
// Gift certificates sold on cash sales of the gap, into an empty vouchers: two unused, one redeemed on
// a later ticket, one refunded in cash and one voided with its sale (when the gap has a voided ticket).
void seedDemoCertificatesIfEmpty(AppDatabase& db, DemoRandom& random, const QDateTime& gapStart);
// One sessions package sold, unused, on the latest plain cash sale before today, when no ticket sold a
// package yet: the ticket, its customer's spend and its session's sales grow by the price and tax, 40.00
// of it joins the cash payment and the rest is a card payment with its journal entry.
void seedDemoPackageSaleIfEmpty(AppDatabase& db, const QDateTime& now);

// ---- card journal ----

// A running and an ended gift card promotion, when there is none; every earlier day's card journal
// settled in that evening's batch; and, when the owner queue is empty, a terminal sale of today's ticket
// waiting at the desk that never reached its bill, and one of an earlier day closed by a manager.
void seedDemoCardJournalExtrasIfEmpty(AppDatabase& db, const QDateTime& now);

// A customer is on the books from their first record on: the creation date of a customer whose
// earliest ticket, appointment, package purchase or waiting-list entry is older moves back to it
// (never forward), so that the directory reads "New" only for customers who first came recently.
void seedDemoCustomerSinceDates(AppDatabase& db);

// The calendar date of a time value by its own fields, as "yyyy-MM-dd" with the year padded to four
// digits: the key that matches sessions, tickets and clock entries to days, in date order as text.
QString demoBusinessDate(const QDateTime& t);

} // namespace glimmerpad::db
