/*
 * Holds the SQL for indexes, uniqueness rules, a trigger and repairs that are applied to the store
 * database, with two functions that run part of it through callbacks. The CREATE statements use IF
 * NOT EXISTS, so they can be repeated on a database that already has them. That check looks at the
 * name alone, so a changed definition reaches an existing file only if the old object is dropped
 * first or the new one has another name. replaceOutdatedInvariants does the former for one index,
 * and installUnbookedChargeBooking drops an older trigger name before creating the current one.
 */
#include "core/database/schema_installation.h"

namespace glimmerpad::db::schema {

// Every ticket read numbers its sessions among the sessions of their business date.
const char* const kBusinessSessionsDateIndex =
    "CREATE INDEX IF NOT EXISTS idx_business_sessions_business_date ON business_sessions(business_date)";

// The declared size must match the entries: one too many does not compile, but one too few leaves
// a null pointer at the end for whoever runs the list. Two entries are shaped for particular
// reads. The notification index is sorted newest first with id breaking ties, so a page in that
// order needs no sort. The idempotency index covers just the rows that have a response, which
// keeps it small, and SQLite uses it only for queries whose condition implies response_json is not
// null.
const char* const kSupportingIndexes[14] = {
    "CREATE INDEX IF NOT EXISTS idx_audit_log_entity ON audit_log(entity_type, entity_id)",
    "CREATE INDEX IF NOT EXISTS idx_customer_notes_customer ON customer_notes(customer_id, deleted_at)",
    "CREATE INDEX IF NOT EXISTS idx_refunds_order_id ON refunds(order_id)",
    "CREATE INDEX IF NOT EXISTS idx_refund_lines_refund_id ON refund_lines(refund_id)",
    "CREATE INDEX IF NOT EXISTS idx_exchanges_order_id ON exchanges(order_id)",
    "CREATE INDEX IF NOT EXISTS idx_exchange_lines_exchange_id ON exchange_lines(exchange_id)",
    "CREATE INDEX IF NOT EXISTS idx_payments_session_id ON payments(session_id)",
    "CREATE INDEX IF NOT EXISTS idx_tickets_session_id ON tickets(session_id)",
    "CREATE INDEX IF NOT EXISTS idx_cash_movements_session_id ON cash_movements(session_id)",
    "CREATE INDEX IF NOT EXISTS idx_ticket_services_ticket_id ON ticket_services(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_app_notifications_created_at ON app_notifications(created_at DESC, id DESC)",
    "CREATE INDEX IF NOT EXISTS idx_staff_assignments_ticket_service_id ON staff_assignments(ticket_service_id)",
    "CREATE INDEX IF NOT EXISTS idx_idempotency_keys_created_at ON idempotency_keys(created_at) "
    "WHERE response_json IS NOT NULL",
    kBusinessSessionsDateIndex,
};


// Pairs of index name and statement. Most rules are partial, so rows outside the WHERE may repeat:
// a voided ticket does not stop a new one for its appointment. COALESCE(guest_index, -1) is needed
// because a unique index treats NULLs as different; two live tickets of appointment 12 without a
// guest both become (12, -1) and collide. NOCASE makes "Cash" and "CASH" the same payment type,
// for ASCII letters. The state and ticket entry is a plain lookup index. Creating a unique index
// fails when existing rows already break its rule.
const DataInvariant kDataInvariants[9] = {
    {"ux_business_sessions_one_open",
     "CREATE UNIQUE INDEX IF NOT EXISTS ux_business_sessions_one_open\n"
     "ON business_sessions(status) WHERE status = 'open';"},
    {"ux_tickets_one_per_appointment",
     "CREATE UNIQUE INDEX IF NOT EXISTS ux_tickets_one_per_appointment\n"
     "ON tickets(appointment_id, COALESCE(guest_index, -1))\n"
     "WHERE appointment_id IS NOT NULL AND status NOT IN ('voided', 'merged');"},
    {"ux_staff_pin_active",
     "CREATE UNIQUE INDEX IF NOT EXISTS ux_staff_pin_active\n"
     "ON staff(pin) WHERE is_active = 1;"},
    // A terminal may return a card record without an order number: empty numbers do not count, or the
    // second such record would roll back a checkout after the card money moved.
    {"ux_card_transactions_merchant_order_no",
     "CREATE UNIQUE INDEX IF NOT EXISTS ux_card_transactions_merchant_order_no\n"
     "ON card_transactions(merchant_order_no) WHERE merchant_order_no <> '';"},
    {"ux_vouchers_code_live",
     "CREATE UNIQUE INDEX IF NOT EXISTS ux_vouchers_code_live\n"
     "ON vouchers(code) WHERE status != 'void';"},
    {"ux_egift_deductions_open",
     "CREATE UNIQUE INDEX IF NOT EXISTS ux_egift_deductions_open\n"
     "ON egift_deductions(ticket_id) WHERE status IN ('pending', 'succeeded');"},
    {"ux_unbooked_card_charges_applied_payment",
     "CREATE UNIQUE INDEX IF NOT EXISTS ux_unbooked_card_charges_applied_payment\n"
     "ON unbooked_card_charges(applied_payment_id)\n"
     "WHERE applied_payment_id IS NOT NULL;"},
    {"idx_unbooked_card_charges_state_ticket",
     "CREATE INDEX IF NOT EXISTS idx_unbooked_card_charges_state_ticket\n"
     "ON unbooked_card_charges(state, ticket_id);"},
    {"ux_payment_types_name",
     "CREATE UNIQUE INDEX IF NOT EXISTS ux_payment_types_name\n"
     "ON payment_types(name COLLATE NOCASE);"},
};

// Drops the merchant order number index when it was made without a condition, the form that also
// rejects repeated empty numbers. It does not create the replacement, so it has to run before the
// kDataInvariants statements; after them, IF NOT EXISTS would already have kept the old index.
void replaceOutdatedInvariants(const std::function<std::optional<SqlValue>(const std::string&)>& selectValue,
                               const std::function<void(const std::string&)>& execute) {
    // sqlite_master keeps the text of the CREATE statement, which is the way to tell the two forms
    // apart, as they share a name.
    auto sql = selectValue("SELECT sql FROM sqlite_master WHERE type = 'index' AND "
                           "name = 'ux_card_transactions_merchant_order_no'");
    // No such index yet, as in a new database, so there is nothing to replace.
    if (!sql)
        return;
    // A value that is not text gives a null pointer here, and the index is then left alone.
    const auto* text = std::get_if<std::string>(&*sql);
    // The presence of a condition is the whole test. "ON card_transactions(merchant_order_no)"
    // alone is dropped, and the same text followed by "WHERE merchant_order_no <> ''" is kept. A
    // later change to the condition itself would not be noticed, so it would need a different
    // check.
    if (text && text->find("WHERE") == std::string::npos && text->find("where") == std::string::npos)
        execute("DROP INDEX IF EXISTS ux_card_transactions_merchant_order_no");
}

// Trigger names that the versioned one below replaces. When its body changes, give it a new suffix
// and add the old name here, or the old trigger stays installed beside the new one.
const char* const kLegacyBookingTriggers[1] = {"unbooked_card_charge_booked"};

// Marks an open charge as applied as soon as a card transaction with the same order number and
// kind is inserted. It runs inside that insert, so a rollback of the checkout also reopens the
// charge. The state test keeps a charge that is already applied tied to its first transaction. The
// WHEN clause keeps a transaction without an order number from claiming open charges that have
// none either. Raising the version and clearing synced_to_cloud go together, as in the other
// updates here.
const char* const kUnbookedChargeBookingTrigger =
    "CREATE TRIGGER IF NOT EXISTS unbooked_card_charge_booked_v1\n"
    "AFTER INSERT ON card_transactions\n"
    "WHEN NEW.merchant_order_no <> ''\n"
    "BEGIN\n"
    "UPDATE unbooked_card_charges SET\n"
    "state = 'applied',\n"
    "applied_ticket_id = NEW.ticket_id,\n"
    "applied_payment_id = NEW.payment_id,\n"
    "applied_card_transaction_id = NEW.id,\n"
    "updated_at = NEW.created_at,\n"
    "version = version + 1,\n"
    "synced_to_cloud = 0\n"
    "WHERE merchant_order_no = NEW.merchant_order_no\n"
    "AND kind = NEW.trans_type\n"
    "AND state = 'open';\n"
    "END;";

// A subquery giving one column of the card transaction that matches the charge. The argument must
// be a string literal, since it is joined to the text around it at compile time. Each use looks
// the row up again, so ORDER BY ct.id LIMIT 1 is what makes them agree: with transactions 7 and 9
// both matching, every column comes from 7.
#define GP_MATCHING_CARD_TRANSACTION(column)                                                                   \
    "(SELECT ct." column " FROM card_transactions ct WHERE ct.merchant_order_no = "                           \
    "unbooked_card_charges.merchant_order_no AND ct.trans_type = unbooked_card_charges.kind ORDER BY ct.id LIMIT 1)"

// Does for transactions already in the table what the trigger does for new ones, with the same
// columns set. The last condition asks whether a match exists; without it, open charges with no
// transaction would be marked applied with NULL ids. A second run finds nothing to change, because
// healed rows are no longer open.
const char* const healBookedUnbookedChargesSql =
    "UPDATE unbooked_card_charges SET\n"
    "state = 'applied',\n"
    "applied_ticket_id = " GP_MATCHING_CARD_TRANSACTION("ticket_id") ",\n"
    "applied_payment_id = " GP_MATCHING_CARD_TRANSACTION("payment_id") ",\n"
    "applied_card_transaction_id = " GP_MATCHING_CARD_TRANSACTION("id") ",\n"
    "updated_at = " GP_MATCHING_CARD_TRANSACTION("created_at") ",\n"
    "version = version + 1,\n"
    "synced_to_cloud = 0\n"
    "WHERE state = 'open'\n"
    "AND merchant_order_no <> ''\n"
    "AND " GP_MATCHING_CARD_TRANSACTION("id") " IS NOT NULL";

#undef GP_MATCHING_CARD_TRANSACTION

// Can be run again on the same database, as each step does nothing once its work is done. It opens
// no transaction of its own, so whether the steps succeed or fail together is up to the caller.
void installUnbookedChargeBooking(const std::function<void(const std::string&)>& execute) {
    for (const char* name : kLegacyBookingTriggers)
        execute(std::string("DROP TRIGGER IF EXISTS ") + name);
    execute(kUnbookedChargeBookingTrigger);
    // Comes after the trigger exists, so a transaction is caught either by the trigger or by this
    // pass, with no gap between the two.
    execute(healBookedUnbookedChargesSql);
}

// Sets reminders to follow the two switches: on when both are on, otherwise off. With the module
// on, booking off and reminders on, the flag goes to 0 and version 5 becomes 6. The WHERE clause
// matches just the rows that differ, so a repeated run does not raise the version, and with it the
// settings revision, for nothing. It also works the other way, so reminders turned off by hand
// come back on when both switches are on.
const char* const kRepairRemindersFlag =
    "UPDATE store_settings SET appointment_reminders_enabled = (appointment_module_enabled AND "
    "online_booking_enabled), version = version + 1, synced_to_cloud = 0 WHERE appointment_reminders_enabled != "
    "(appointment_module_enabled AND online_booking_enabled)";

// Every ticket read, checkout and reversal looks rows up by their ticket: without these a store of a
// few years scans whole tables per ticket. Installed at every open so that upgraded files get them too.
const char* const kTicketLookupIndexes[19] = {
    "CREATE INDEX IF NOT EXISTS idx_payments_ticket_id ON payments(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_card_transactions_ticket_id ON card_transactions(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_ticket_customers_ticket_id ON ticket_customers(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_ticket_packages_ticket_id ON ticket_packages(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_ticket_vouchers_ticket_id ON ticket_vouchers(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_ticket_notes_ticket_id ON ticket_notes(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_ticket_products_ticket_id ON ticket_products(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_ticket_gift_cards_ticket_id ON ticket_gift_cards(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_tip_adjustments_ticket_id ON tip_adjustments(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_tip_allocations_ticket_id ON tip_allocations(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_customer_packages_ticket_id ON customer_packages(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_vouchers_ticket_id ON vouchers(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_gift_card_transactions_ticket_id ON gift_card_transactions(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_customer_package_transactions_ticket_id ON customer_package_transactions(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_voucher_transactions_ticket_id ON voucher_transactions(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_store_credit_transactions_ticket_id ON store_credit_transactions(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_egift_returns_ticket_id ON egift_returns(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_loyalty_transactions_ticket_id ON loyalty_transactions(ticket_id)",
    "CREATE INDEX IF NOT EXISTS idx_tickets_appointment_id ON tickets(appointment_id)",
};

// The appointment book reads lines by appointment and by technician, resource holds by appointment,
// appointments by start, by end (occupancy checks reach only the bookings still running at a time) and by
// their online booking: a store keeps years of them.
const char* const kAppointmentLookupIndexes[6] = {
    "CREATE INDEX IF NOT EXISTS idx_appointment_services_appointment_id ON appointment_services(appointment_id)",
    "CREATE INDEX IF NOT EXISTS idx_appointment_services_staff_id ON appointment_services(staff_id)",
    "CREATE INDEX IF NOT EXISTS idx_appointment_resources_appointment_id ON appointment_resources(appointment_id)",
    "CREATE INDEX IF NOT EXISTS idx_appointments_scheduled_at ON appointments(scheduled_at)",
    "CREATE INDEX IF NOT EXISTS idx_appointments_end_at ON appointments(end_at)",
    "CREATE INDEX IF NOT EXISTS idx_appointments_cloud_booking_id ON appointments(cloud_booking_id)",
};

// Reports and the cash session read rows by when or in which session they were recorded: without
// these a year's report scans every payment, refund and commission row of the store.
const char* const kReportIndexes[21] = {
    "CREATE INDEX IF NOT EXISTS idx_payments_paid_at ON payments(paid_at)",
    "CREATE INDEX IF NOT EXISTS idx_tickets_status_updated_at ON tickets(status, updated_at)",
    "CREATE INDEX IF NOT EXISTS idx_tickets_created_at ON tickets(created_at)",
    "CREATE INDEX IF NOT EXISTS idx_refunds_created_at ON refunds(created_at)",
    "CREATE INDEX IF NOT EXISTS idx_refunds_session_id ON refunds(session_id)",
    "CREATE INDEX IF NOT EXISTS idx_exchanges_created_at ON exchanges(created_at)",
    "CREATE INDEX IF NOT EXISTS idx_exchanges_session_id ON exchanges(session_id)",
    "CREATE INDEX IF NOT EXISTS idx_tip_adjustments_created_at ON tip_adjustments(created_at)",
    "CREATE INDEX IF NOT EXISTS idx_tip_adjustments_session_id ON tip_adjustments(session_id)",
    "CREATE INDEX IF NOT EXISTS idx_tip_allocations_created_at ON tip_allocations(created_at)",
    "CREATE INDEX IF NOT EXISTS idx_tip_allocations_session_id ON tip_allocations(session_id)",
    "CREATE INDEX IF NOT EXISTS idx_staff_assignments_reversed_at ON staff_assignments(commission_reversed_at) "
    "WHERE commission_reversed_at IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS idx_staff_assignments_reversed_session ON staff_assignments(commission_reversed_session_id) "
    "WHERE commission_reversed_session_id IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS idx_ticket_products_reversed_at ON ticket_products(commission_reversed_at) "
    "WHERE commission_reversed_at IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS idx_ticket_products_reversed_session ON ticket_products(commission_reversed_session_id) "
    "WHERE commission_reversed_session_id IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS idx_customer_package_transactions_created_at ON customer_package_transactions(created_at)",
    "CREATE INDEX IF NOT EXISTS idx_customer_package_transactions_session_id ON customer_package_transactions(session_id)",
    "CREATE INDEX IF NOT EXISTS idx_voucher_transactions_created_at ON voucher_transactions(created_at)",
    "CREATE INDEX IF NOT EXISTS idx_voucher_transactions_session_id ON voucher_transactions(session_id)",
    "CREATE INDEX IF NOT EXISTS idx_time_clocks_clocked_in_at ON time_clocks(clocked_in_at)",
    "CREATE INDEX IF NOT EXISTS idx_business_sessions_opened_at ON business_sessions(opened_at)",
};

// The entity index in kSupportingIndexes starts with entity_type, so it cannot serve a search by
// action alone.
const char* const kAuditLogActionIndex = "CREATE INDEX IF NOT EXISTS idx_audit_log_action ON audit_log(action)";

// A package's own ledger (its redemptions of the day and week, its history, its net redemptions): without
// it every read of one package scans the ledger of the whole store.
const char* const kPackageLedgerIndex =
    "CREATE INDEX IF NOT EXISTS idx_customer_package_transactions_package ON "
    "customer_package_transactions(customer_package_id, type, created_at)";

// The primary key and the CHECK together allow at most one row. While the table is empty, the
// capture triggers fall back to the database clock; a row here replaces it for every event. The
// table must exist even when no override is used, because those triggers name it in their SQL, and
// without it a captured write to appointments or ticket_services would fail.
const char* const kRebookingTestClockTable =
    "CREATE TABLE IF NOT EXISTS rebooking_test_clock_override (singleton INTEGER PRIMARY KEY CHECK (singleton = 1), "
    "seconds INTEGER NOT NULL)";

} // namespace glimmerpad::db::schema
