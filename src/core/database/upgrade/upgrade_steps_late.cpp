// The operating-mode step and steps 96 to 139: customer notes in their own table, staff order, party
// bookings, booking deposits, vouchers, void reasons, gift certificate packages and the newest tables.

#include "core/database/ops/first_run_defaults.h"
#include "core/database/schema_installation.h"
#include "core/database/upgrade/data_repairs.h"
#include "core/database/upgrade/settings_move.h"
#include "core/database/upgrade/upgrade_steps.h"

namespace glimmerpad::db::upgrade {

namespace {

// Adds the reminders column and starts it from the appointment module setting, so a store keeps
// one consistent choice. The UPDATE overwrites whatever the column holds, so call this just when
// the column is missing, as the caller checks; otherwise a later choice by the store would be
// lost.
void addRemindersFlag(Ladder& l) {
    l.add("store_settings", {"appointment_reminders_enabled"});
    l.exec("UPDATE store_settings SET appointment_reminders_enabled = appointment_module_enabled");
}

} // namespace

// Tests the same fixed starting version throughout, so a file at 130 runs the blocks numbered 131
// and up. add and createIfMissing pass over what is already there, which lets several blocks ask
// for the same table or column.
void runStepsUpTo139(Ladder& l) {
    // Stands ahead of step 96 despite its number. A file at 95 runs both blocks, while a file at
    // 96 runs this one and skips the notes conversion.
    if (l.below(97)) {
        l.add("store_settings", {"operating_mode"});
        // add does not tell whether it made the column, so the check happens here, before the
        // values are copied.
        if (!hasColumn(l.db, "store_settings", "appointment_reminders_enabled"))
            addRemindersFlag(l);
    }
    if (l.below(96)) {
        l.createIfMissing("customer_notes");
        l.exec("CREATE INDEX IF NOT EXISTS idx_customer_notes_customer ON customer_notes(customer_id, deleted_at)");
        // Needs the table made above and has to precede the backfill, which queues the rows
        // present at that moment, converted notes included.
        convertLegacyCustomerNotes(l.db);
        l.backfill("customer_notes");
    }
    if (l.below(97))
        l.add("tickets", {"tax_exempt"});
    if (l.below(98)) {
        l.add("staff", {"display_order"});
        // Counts the staff with a smaller id, which gives a gapless order from 0: ids 2, 5 and 9
        // get 0, 1 and 2.
        l.exec("UPDATE staff SET display_order = (SELECT COUNT(*) FROM staff s WHERE s.id < staff.id)");
    }
    if (l.below(99)) {
        l.createIfMissing("gift_card_promo_rules");
        l.add("gift_card_transactions", {"promo_rule_id"});
        l.add("ticket_gift_cards", {"promo_rule_id", "bonus_amount"});
    }
    if (l.below(100))
        l.add("appointment_services", {"start_offset_min", "duration_override_min"});
    if (l.below(101)) {
        l.createIfMissing("appointment_guests");
        l.add("appointment_services", {"guest_index"});
        l.add("customers", {"is_guest"});
        l.add("tickets", {"guest_index"});
        l.add("booking_requests", {"guests_json"});
        l.add("store_settings", {"online_group_booking_enabled"});
        // Dropped in the step that gives tickets a guest_index. IF EXISTS covers files that do not
        // have the index.
        l.exec("DROP INDEX IF EXISTS ux_tickets_one_per_appointment");
    }
    if (l.below(102))
        l.add("ticket_services", {"start_offset_min", "duration_override_min"});
    if (l.below(103))
        l.add("booking_requests", {"cloud_reject_pending_since"});
    if (l.below(104))
        l.add("booking_requests", {"reschedule_of_appointment_id"});
    if (l.below(105))
        l.add("booking_requests", {"last_intent_seq"});
    if (l.below(106))
        l.add("store_settings", {"appt_max_advance_days"});
    if (l.below(107)) {
        l.add("services", {"price_type"});
        l.add("products", {"price_type"});
    }
    if (l.below(108)) {
        l.add("appointments",
              {"deposit_amount_cents", "deposit_total_cents", "deposit_status", "deposit_refund_cents"});
        l.add("booking_requests", {"deposit_amount_cents", "deposit_total_cents", "deposit_status"});
    }
    if (l.below(109))
        l.createIfMissing("deposit_forfeits");
    if (l.below(110)) {
        l.add("store_settings",
              {"booking_deposit_enabled", "booking_deposit_mode", "booking_deposit_value",
               "booking_deposit_new_customers_only", "booking_deposit_min_total_cents", "booking_deposit_peak_windows",
               "booking_deposit_services_scope", "booking_deposit_staff_scope"});
        l.add("services", {"booking_deposit_required", "booking_deposit_mode", "booking_deposit_value"});
        l.add("staff", {"booking_deposit_required"});
    }
    if (l.below(111))
        l.add("staff", {"provides_services"});
    // A file already at 111 had its assignments made explicit by the release that brought it there.
    if (l.below(112) && l.below(111))
        backfillProvidesServices(l.db);
    if (l.below(113))
        backfillViewStaffStatus(l.db);
    if (l.below(114))
        l.add("store_settings", {"holidays_json"});
    if (l.below(115))
        l.add("store_settings", {"staff_load_unit_minutes"});
    if (l.below(116))
        backfillAccessAppointments(l.db);
    if (l.below(117)) {
        l.add("staff_assignments", {"commission_amount", "commission_reversed_amount"});
        l.add("ticket_products", {"commission_amount", "commission_reversed_amount"});
        l.add("ticket_packages", {"sale_commission_amount"});
        l.add("refund_lines", {"commission_reversed_amount"});
        l.add("exchange_lines", {"commission_reversed_amount"});
    }
    if (l.below(118))
        l.createIfMissing("service_add_ons");
    if (l.below(119))
        l.add("store_settings", {"hide_staff_selection"});
    if (l.below(120))
        l.add("ticket_services", {"add_on_of_line_id"});
    if (l.below(121)) {
        l.add("ticket_services", {"discount_share"});
        l.add("ticket_products", {"discount_share"});
    }
    if (l.below(122))
        l.createIfMissing("store_holidays");
    if (l.below(123))
        l.add("services", {"add_on_auto_prompt"});
    if (l.below(124)) {
        // Steps 114 and 122 also make these two. Asking again ensures that the reconcile, which
        // reads the table and writes the column, finds both whatever version the file started
        // from.
        l.createIfMissing("store_holidays");
        l.add("store_settings", {"holidays_json"});
        reconcileStoreHolidaysIntoSettings(l.db);
    }
    if (l.below(125)) {
        l.createIfMissing("ticket_vouchers");
        l.createIfMissing("vouchers");
        l.createIfMissing("voucher_transactions");
        l.add("ticket_services", {"voucher_id"});
    }
    if (l.below(126)) {
        l.add("appointments", {"version"});
        l.createIfMissing("merchant_request_log");
    }
    if (l.below(127))
        l.add("store_settings", {"online_gift_card_enabled"});
    if (l.below(128))
        l.add("store_settings", {"turn_sheet_json"});
    if (l.below(129)) {
        l.createIfMissing("void_reason_types");
        // Seeding comes before the backfill so that the new reasons are queued too.
        db::seedVoidReasonTypesIfEmpty(l.db);
        // The condition is appended straight to the statement, hence its leading space. It leaves
        // out rows that already have an outbox entry, so none is queued twice. row_pk holds text,
        // so the id is cast: 4 is compared as '4'.
        l.backfill("void_reason_types",
                   " WHERE NOT EXISTS (SELECT 1 FROM sync_outbox o WHERE o.table_name = 'void_reason_types' AND "
                   "o.row_pk = CAST(void_reason_types.id AS TEXT))");
    }
    if (l.below(130))
        l.add("card_transactions", {"terminal_ip"});
    if (l.below(131)) {
        l.add("service_packages", {"is_certificate"});
        // Step 125 creates both tables too, but the UPDATE below reads them and would fail if
        // either were missing.
        l.createIfMissing("ticket_vouchers");
        l.createIfMissing("vouchers");
        // Flags packages used by a ticket voucher or an issued voucher and marks them unsynced. A
        // package found in both tables counts once.
        l.exec("UPDATE service_packages SET is_certificate = 1, synced_to_cloud = 0 WHERE id IN (SELECT package_id "
               "FROM ticket_vouchers UNION SELECT package_id FROM vouchers)");
        // Has to follow the UPDATE, because it picks rows by the flag just set. Packages with an
        // outbox entry are passed over, as in step 129.
        l.backfill("service_packages",
                   " WHERE is_certificate = 1 AND NOT EXISTS (SELECT 1 FROM sync_outbox o WHERE o.table_name = "
                   "'service_packages' AND o.row_pk = CAST(service_packages.id AS TEXT))");
    }
    if (l.below(132)) {
        l.createIfMissing("egift_deductions");
        l.createIfMissing("egift_returns");
        l.add("payments", {"egift_deduction_id"});
    }
    if (l.below(133))
        l.add("store_settings", {"prompt_staff_on_service_add"});
    if (l.below(134))
        l.createIfMissing("unbooked_card_charges");
    if (l.below(135))
        l.createIfMissing("payment_types");
    // No blocks stand for 136 and 137, so files at 135, 136 and 137 go through this one alike.
    if (l.below(138)) {
        l.add("appointments", {"customer_notify"});
        l.createIfMissing("customer_reschedule_requests");
    }
    // The statement is a shared schema constant, so editing that constant also changes what this
    // step runs.
    if (l.below(139))
        l.exec(schema::kBusinessSessionsDateIndex);
}

} // namespace glimmerpad::db::upgrade
