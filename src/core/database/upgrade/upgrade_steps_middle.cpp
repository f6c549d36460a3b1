// Steps 44 to 94, and the work that runs on every upgrade. From here on every column and table is
// added only when missing, so each addition may run any number of times.

#include "core/database/upgrade/data_repairs.h"
#include "core/database/upgrade/settings_move.h"
#include "core/database/ops/extra_times.h"
#include "core/database/upgrade/upgrade_steps.h"

#include <QLoggingCategory>

#include <nlohmann/json.hpp>

namespace glimmerpad::db::upgrade {

Q_DECLARE_LOGGING_CATEGORY(lcUpgrade)

namespace {

// Minutes to store for one service. Success and failure both return this shape, so
// recomputeServiceBlocks has a single path.
struct Block {
    std::int64_t total;
    std::int64_t strict;
};

// A service's block from its base minutes and its extra-time segments. A text that does not decode
// counts as no segments: one unreadable service must not keep the whole store from opening.
Block computeApptBlock(std::int64_t base, const std::optional<std::string>& extraTimesJson) {
    try {
        const ApptBlock block = db::computeApptBlock(base, extraTimesJson);
        return {block.totalBlockMin(), block.strictBlockMin()};
    } catch (const std::exception& e) {
        qCDebug(lcUpgrade) << "[SchemaUpgrade] extra times not readable, block left at base:" << e.what();
        // Without usable segments the two values are equal: a base of 45 gives 45 total and 45
        // strict.
        return {base, base};
    }
}

// SQLite types values by row rather than by column, so a minutes column may hand back an integer
// or a real. A real loses its fraction (45.9 becomes 45); null, text and blobs give the fallback.
std::int64_t integerOr(const SqlValue& v, std::int64_t fallback) {
    if (auto i = std::get_if<std::int64_t>(&v))
        return *i;
    if (auto d = std::get_if<double>(&v))
        return static_cast<std::int64_t>(*d);
    return fallback;
}

// Fills the two block columns from the data already in services. The columns must exist before
// this runs, so step 57 adds them first. A null duration or estimate enters resolveBaseDur as 0.
void recomputeServiceBlocks(AppDatabase& db) {
    for (const auto& row : db.select("SELECT id, duration_minutes, estimated_minutes, extra_times_json FROM services")) {
        std::optional<std::string> extra;
        // Null or a value that is not text leaves this empty, which computeApptBlock receives as
        // no extra-time text at all.
        if (auto s = std::get_if<std::string>(&row[3]))
            extra = *s;
        const Block block = computeApptBlock(resolveBaseDur(integerOr(row[1], 0), integerOr(row[2], 0)), extra);
        db.execute("UPDATE services SET total_block_minutes = ?, strict_block_minutes = ? WHERE id = ?",
                   {block.total, block.strict, row[0]});
    }
}

// Carries the order-only log over into the general audit_log, where each old row becomes an entry
// of type 'ticket' with its order_id as the entity id.
void moveOrderAuditLog(Ladder& l) {
    l.create("audit_log");
    if (hasTable(l.db, "order_audit_log")) {
        // Copying into an empty table only means that a run which stopped between the copy and the
        // drop does not double the entries when it is repeated.
        if (upgrade::isTableEmpty(l.db, "audit_log"))
            l.exec("INSERT INTO audit_log (entity_type, entity_id, action, actor_staff_id, reason, before_json, "
                   "after_json, created_at, device_id, version, synced_to_cloud) SELECT 'ticket', order_id, action, "
                   "actor_staff_id, reason, before_json, after_json, created_at, device_id, version, synced_to_cloud "
                   "FROM order_audit_log");
        l.backfill("audit_log");
        // Must stay after the copy, which reads this table. Once it is gone, a later run skips the
        // whole block and goes straight to the index.
        l.exec("DROP TABLE IF EXISTS order_audit_log");
    }
    // Outside the block above, so a store that had no order_audit_log gets the index too.
    l.exec("CREATE INDEX IF NOT EXISTS idx_audit_log_entity ON audit_log(entity_type, entity_id)");
}

// Seeds three tiers as a chain in which each insert depends on the one before. An empty table goes
// from 0 rows to Silver, from 1 to Gold and from 2 to VIP. With 3 rows no condition holds, so a
// repeat adds nothing, and a run that stopped after Silver picks up at Gold. A store whose single
// tier has another name gets nothing, because Gold also asks for Silver by name. Reordering the
// inserts breaks the chain.
void seedDefaultTiers(Ladder& l) {
    l.exec("INSERT INTO membership_tiers (name, min_spend, discount_rate, color_hex, icon_name) "
           "SELECT 'Silver', 200.0, 0.05, '#A8B2C0', 'star_outline' "
           "WHERE (SELECT COUNT(*) FROM membership_tiers) = 0");
    l.exec("INSERT INTO membership_tiers (name, min_spend, discount_rate, color_hex, icon_name) "
           "SELECT 'Gold', 500.0, 0.10, '#C9A96E', 'star_half' "
           "WHERE (SELECT COUNT(*) FROM membership_tiers) = 1 "
           "AND EXISTS (SELECT 1 FROM membership_tiers WHERE name = 'Silver')");
    l.exec("INSERT INTO membership_tiers (name, min_spend, discount_rate, color_hex, icon_name) "
           "SELECT 'VIP', 1200.0, 0.15, '#B06060', 'star' "
           "WHERE (SELECT COUNT(*) FROM membership_tiers) = 2 "
           "AND EXISTS (SELECT 1 FROM membership_tiers WHERE name = 'Silver') "
           "AND EXISTS (SELECT 1 FROM membership_tiers WHERE name = 'Gold')");
}

// Replaces the key table by rename, create, copy and drop, in a way that can resume. The two flags
// tell how far an earlier run came: idempotency_keys_v91 exists once the rename is done, and
// store_id exists once the new table is in place. Both are read before anything changes, since the
// rename would alter the answers.
void rebuildIdempotencyStore(Ladder& l) {
    const bool hadOld = hasTable(l.db, "idempotency_keys_v91");
    const bool storeScoped = hasColumn(l.db, "idempotency_keys", "store_id");
    if (!storeScoped && !hadOld) {
        // SQLite takes a table's triggers along on a rename. Left alone, these would stay attached
        // to idempotency_keys_v91 and keep their names occupied, so they go before the rename.
        l.exec("DROP TRIGGER IF EXISTS sync_outbox_idempotency_keys_ins");
        l.exec("DROP TRIGGER IF EXISTS sync_outbox_idempotency_keys_upd");
        l.exec("DROP TRIGGER IF EXISTS sync_outbox_idempotency_keys_del");
        l.exec("ALTER TABLE idempotency_keys RENAME TO idempotency_keys_v91");
    }
    if (!storeScoped)
        l.create("idempotency_keys");
    if (hasTable(l.db, "idempotency_keys_v91")) {
        // A row that collides with one already in the new table is skipped instead of failing the
        // upgrade, which lets the copy be repeated. store_id is not listed, so copied rows take
        // that column's default.
        l.exec("INSERT OR IGNORE INTO idempotency_keys (key, response_json, status_code, created_at) "
               "SELECT key, response_json, status_code, created_at FROM idempotency_keys_v91");
        l.exec("DROP TABLE IF EXISTS idempotency_keys_v91");
    }
    l.add("sync_buffer", {"original_epoch", "state", "last_error"});
    // Needs the columns added just above. Operations still waiting for upload and without a state
    // are set aside with a reason; uploaded rows stay as they are, and a second run finds no null
    // state left among the waiting ones.
    l.exec("UPDATE sync_buffer SET state = 'needs_review', last_error = 'pre-v92 buffered operation: predates the "
           "rebooking v2 replay protocol, needs manual review' WHERE uploaded = 0 AND state IS NULL");
    l.createIfMissing("rebooking_events");
    l.createIfMissing("rebooking_checkpoints");
    l.createIfMissing("rebooking_capture_state");
    // A partial index: SQLite uses it only for queries whose conditions imply that response_json
    // is not null, so a lookup by age has to carry that condition to profit from it.
    l.exec("CREATE INDEX IF NOT EXISTS idx_idempotency_keys_created_at ON idempotency_keys(created_at) "
           "WHERE response_json IS NOT NULL");
}

} // namespace

// Walks the steps in ascending order, and the order matters because later steps build on earlier
// ones: step 47 alters the table from step 46, and step 93 reads a column added in step 78. A new
// step belongs at the end, and a statement that overwrites data needs its version check, since it
// cannot be repeated as freely as adding a column.
void runStepsUpTo94(Ladder& l) {
    if (l.below(44))
        l.add("time_clocks", {"manual", "edited_at"});
    if (l.below(45))
        l.add("staff", {"hourly_rate"});
    if (l.below(46))
        l.createIfMissing("card_transactions");
    // SQLite refuses to add a column that is already there, so the check lets the step pass on a
    // table that has it.
    if (l.below(47) && !hasColumn(l.db, "card_transactions", "orig_merchant_order_no"))
        l.exec("ALTER TABLE card_transactions ADD COLUMN orig_merchant_order_no TEXT");
    if (l.below(48))
        l.add("ticket_services", {"commission_discount"});
    if (l.below(49))
        l.add("ticket_products", {"seller_staff_id", "commission_rate", "commission_discount"});
    if (l.below(50))
        l.add("sync_buffer", {"idempotency_key"});
    if (l.below(51))
        l.createIfMissing("idempotency_keys");
    if (l.below(52)) {
        l.createIfMissing("store_settings");
        copyAppSettingsIntoStoreSettings(l.db);
    }
    // The old keys are removed in a step after the one that copies them, so the copy in step 52
    // has run by the time they go. A file that stands at 52 gets just this second half.
    if (l.below(53)) {
        l.backfill("store_settings");
        deleteMigratedAppSettingsKeys(l.db);
    }
    if (l.below(54)) {
        l.add("staff", {"commission_type", "commission_flat"});
        l.add("services", {"commission_type", "commission_flat"});
        l.add("staff_assignments", {"commission_type", "commission_flat"});
        l.add("ticket_products", {"commission_type", "commission_flat"});
        l.add("store_settings", {"product_commission_type", "product_commission_flat"});
    }
    if (l.below(55)) {
        l.add("appointments", {"cloud_booking_id"});
        l.add("store_settings", {"booking_auto_confirm"});
        l.createIfMissing("booking_requests");
    }
    if (l.below(56))
        l.add("store_settings", {"online_booking_enabled", "timezone"});
    if (l.below(57)) {
        // The columns come first because the recalculation writes to them; it gives existing
        // services their blocks at once instead of when they are next saved.
        l.add("services", {"total_block_minutes", "strict_block_minutes"});
        recomputeServiceBlocks(l.db);
    }
    if (l.below(58))
        l.createIfMissing("app_notifications");
    // The table is replaced, not altered, and its old rows are not carried over. The column check
    // is what protects a table already in the new shape, and the requests in it, from being
    // dropped.
    if (l.below(59) && !hasColumn(l.db, "booking_requests", "services_json")) {
        l.exec("DROP TABLE IF EXISTS booking_requests");
        l.create("booking_requests");
    }
    if (l.below(60)) {
        for (const char* t : {"service_packages", "customer_packages", "customer_package_transactions", "ticket_packages"})
            l.createIfMissing(t);
        l.add("tickets", {"package_subtotal"});
        l.add("ticket_services", {"customer_package_id"});
        l.add("staff_assignments", {"commission_base"});
        l.add("payments", {"customer_package_id"});
    }
    if (l.below(61)) {
        // Transactions from before this step read null in both new columns, which keeps "not
        // recorded" apart from an amount of 0.
        if (!hasColumn(l.db, "customer_package_transactions", "refund_amount"))
            l.exec("ALTER TABLE customer_package_transactions ADD COLUMN refund_amount REAL NULL");
        if (!hasColumn(l.db, "customer_package_transactions", "clawback_amount"))
            l.exec("ALTER TABLE customer_package_transactions ADD COLUMN clawback_amount REAL NULL");
    }
    if (l.below(62))
        l.add("store_settings", {"logo_url", "cover_image_url"});
    if (l.below(63))
        l.add("ticket_services", {"pre_redeem_price"});
    if (l.below(64))
        l.add("appointment_services", {"customer_package_id"});
    if (l.below(65))
        l.add("store_settings", {"auto_assign_staff", "auto_start_service"});
    if (l.below(66))
        normalizeExistingCustomerPhones(l.db);
    if (l.below(67))
        moveOrderAuditLog(l);
    if (l.below(68)) {
        l.add("staff_assignments", {"commission_reversed_at", "commission_reversed_session_id"});
        l.add("ticket_products", {"commission_reversed_at", "commission_reversed_session_id"});
    }
    if (l.below(69))
        l.createIfMissing("tip_adjustments");
    if (l.below(70))
        l.createIfMissing("store_credit_transactions");
    if (l.below(71))
        l.backfill("idempotency_keys");
    if (l.below(72))
        l.createIfMissing("tip_allocations");
    if (l.below(73))
        l.add("time_off_types", {"is_system"});
    if (l.below(74))
        l.add("payments", {"tendered_amount"});
    if (l.below(75))
        l.add("tickets", {"checkout_staff_id"});
    // Matches a newest-first listing in which the id settles the order of notifications with the
    // same created_at.
    if (l.below(76))
        l.exec("CREATE INDEX IF NOT EXISTS idx_app_notifications_created_at ON app_notifications(created_at DESC, id "
               "DESC)");
    // Relies on the is_system column from step 73. The names are compared exactly, so a type
    // called 'Sick' is not marked.
    if (l.below(77))
        l.exec("UPDATE time_off_types SET is_system = 1 WHERE name IN ('leave', 'sick', 'extra')");
    if (l.below(78))
        l.add("store_settings", {"appointment_module_enabled"});
    if (l.below(79))
        seedDefaultTiers(l);
    if (l.below(80)) {
        l.add("store_settings", {"service_tax_rate", "product_tax_rate"});
        // Both new rates start from the former single one: a tax_rate of 8 gives 8 for services
        // and 8 for products. Files without the old column keep the defaults. The version check
        // matters here, because a repeat would overwrite rates that were set apart later.
        if (hasColumn(l.db, "store_settings", "tax_rate"))
            l.exec("UPDATE store_settings SET service_tax_rate = tax_rate, product_tax_rate = tax_rate");
        l.add("ticket_services", {"tax"});
        l.add("ticket_products", {"tax"});
    }
    if (l.below(81)) {
        l.add("ticket_packages", {"tax"});
        l.add("tickets", {"package_tax"});
    }
    if (l.below(82))
        l.add("customer_packages", {"ticket_package_id"});
    if (l.below(83)) {
        l.add("store_settings", {"pricing_adjustment_mode", "cash_discount_rate"});
        l.add("payments", {"adjustment"});
        l.add("tickets", {"cash_discount"});
    }
    // On every upgrade, whatever the version: files that passed 83 without these columns get them.
    l.add("store_settings", {"pricing_adjustment_mode", "cash_discount_rate"});
    l.add("payments", {"adjustment"});
    l.add("tickets", {"cash_discount"});
    // Placed after the unconditional additions above, so the adjustment and cash_discount columns
    // exist whichever version the file came from.
    if (l.below(84))
        spreadTicketSurcharges(l.db);
    if (l.below(85))
        l.add("tickets", {"payment_mismatch_note"});
    if (l.below(86))
        l.add("store_settings", {"suggested_tip_percents"});
    if (l.below(87))
        l.add("appointments", {"checked_in_at"});
    if (l.below(88))
        l.add("tickets", {"tax_rate_percent", "service_tax_rate_percent", "product_tax_rate_percent",
                          "surcharge_rate_percent", "cash_discount_rate_percent"});
    if (l.below(89)) {
        l.add("tickets", {"merged_into_ticket_id"});
        // IF EXISTS lets a file without this index pass. None of the later steps here creates it
        // again.
        l.exec("DROP INDEX IF EXISTS ux_tickets_one_per_appointment");
    }
    if (l.below(90)) {
        l.add("time_off_types", {"effect"});
        // The column has to be added first. Types other than 'extra' keep the column's default.
        l.exec("UPDATE time_off_types SET effect = 'available' WHERE name = 'extra'");
    }
    if (l.below(91))
        l.add("card_transactions", {"merchant_no"});
    if (l.below(92))
        rebuildIdempotencyStore(l);
    if (l.below(93)) {
        l.add("store_settings", {"appointment_reminders_enabled"});
        // Reminders start out as the appointment module is set, on or off. Run again later, this
        // would undo a reminder choice made separately, so it must stay under its version check.
        l.exec("UPDATE store_settings SET appointment_reminders_enabled = appointment_module_enabled");
    }
    if (l.below(94))
        l.add("appointments", {"booked_name"});
}

} // namespace glimmerpad::db::upgrade
