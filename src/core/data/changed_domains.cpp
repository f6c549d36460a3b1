/*
 * Translates changed database tables into the data domains whose screens need fresh data, and
 * carries a set of domains as comma-separated text. One static list feeds domainsOfTable, and
 * domainsOfTables joins its answers for a group of tables. A table that is not listed widens the
 * result to every domain, while one listed without domains adds nothing. Writing and parsing both
 * take the names from dataDomainName, so the two sides agree on the spelling.
 */
#include "core/data/changed_domains.h"

#include <algorithm>
#include <array>
#include <utility>

namespace glimmerpad::data {

namespace {

using D = DataDomain;

// The name is a view, which works because the rows are built from string literals that last as
// long as the program.
struct TableDomains {
    std::string_view table;
    DataDomainSet domains;
};

// Every table of the store, and the domains whose screens show its rows. A figure that reaches the
// cash session, a report or a customer's spend names those too. Kept in the registry's order.
const std::vector<TableDomains>& tableDomains() {
    // Built once, on the first call, and only read afterwards. An empty set says that the table is
    // known and no screen depends on it, as for sync_buffer. A table missing from the list is
    // treated as touching everything, so a new table needs a row here even if that row is empty.
    static const std::vector<TableDomains> rows{
        {"categories", {D::catalogue, D::reporting}},
        {"customers", {D::membership, D::reporting}},
        {"roles", {D::staff}},
        {"staff", {D::staff, D::reporting}},
        {"services", {D::catalogue, D::reporting}},
        {"products", {D::catalogue, D::reporting}},
        {"business_sessions", {D::sessions, D::tickets, D::reporting}},
        {"tickets", {D::tickets, D::sessions, D::membership, D::reporting}},
        {"ticket_customers", {D::tickets, D::membership, D::reporting}},
        {"resources", {D::resources, D::reporting}},
        {"service_packages", {D::packages, D::catalogue, D::reporting}},
        {"ticket_packages", {D::tickets, D::packages, D::reporting}},
        {"customer_packages", {D::packages, D::membership, D::reporting}},
        {"ticket_vouchers", {D::tickets, D::vouchers, D::reporting}},
        {"vouchers", {D::vouchers, D::packages, D::reporting}},
        {"ticket_services", {D::tickets, D::reporting}},
        {"staff_assignments", {D::tickets, D::reporting}},
        {"payments", {D::tickets, D::sessions, D::membership, D::reporting}},
        {"card_transactions", {D::tickets, D::sessions, D::reporting}},
        {"ticket_notes", {D::tickets}},
        {"appointments", {D::appointments, D::reporting}},
        {"appointment_services", {D::appointments, D::reporting}},
        {"appointment_guests", {D::appointments}},
        {"booking_requests", {D::bookingRequests, D::appointments}},
        {"sync_buffer", {}},
        {"app_settings", {}},
        {"store_settings", {D::sessions, D::reporting}},
        {"membership_tiers", {D::membership}},
        {"staff_schedules", {D::staffSchedule}},
        {"staff_time_off", {D::staffSchedule}},
        {"time_off_types", {D::staffSchedule}},
        {"time_clocks", {D::timeClock, D::reporting}},
        {"cancel_reason_types", {D::catalogue}},
        {"void_reason_types", {D::catalogue}},
        {"service_availability", {D::catalogue}},
        {"recurring_appointment_series", {D::appointments}},
        {"waitlist", {D::waitlist}},
        {"service_resources", {D::resources, D::catalogue}},
        {"service_add_ons", {D::catalogue}},
        {"staff_service_categories", {D::staff, D::catalogue}},
        {"appointment_resources", {D::appointments, D::resources, D::reporting}},
        {"coupons", {D::catalogue}},
        {"gift_cards", {D::giftCards, D::reporting}},
        {"gift_card_promo_rules", {D::giftCards}},
        {"loyalty_transactions", {D::membership, D::reporting}},
        {"ticket_products", {D::tickets, D::reporting}},
        {"gift_card_transactions", {D::giftCards, D::reporting}},
        {"ticket_gift_cards", {D::tickets, D::giftCards, D::reporting}},
        {"customer_package_transactions", {D::packages, D::membership, D::reporting}},
        {"voucher_transactions", {D::vouchers, D::reporting}},
        {"audit_log", {}},
        {"customer_notes", {D::membership}},
        {"refunds", {D::tickets, D::sessions, D::reporting}},
        {"refund_lines", {D::tickets, D::reporting}},
        {"exchanges", {D::tickets, D::reporting}},
        {"exchange_lines", {D::tickets, D::reporting}},
        {"cash_movements", {D::sessions, D::reporting}},
        {"sync_outbox", {}},
        {"idempotency_keys", {}},
        {"app_notifications", {}}, // the bells have their own change stream
        {"tip_adjustments", {D::tickets, D::sessions, D::reporting}},
        {"tip_allocations", {D::tickets, D::reporting}},
        {"deposit_forfeits", {D::onlineDeposits, D::appointments, D::reporting}},
        {"store_credit_transactions", {D::membership, D::reporting}},
        {"rebooking_events", {}},
        {"rebooking_checkpoints", {}},
        {"rebooking_capture_state", {}},
        {"store_holidays", {D::staffSchedule, D::appointments}},
        {"merchant_request_log", {}},
        {"egift_deductions", {D::tickets, D::giftCards, D::reporting}},
        {"egift_returns", {D::tickets, D::giftCards, D::sessions, D::reporting}},
        {"unbooked_card_charges", {D::tickets, D::reporting}},
        {"payment_types", {D::catalogue}},
        {"customer_reschedule_requests", {D::bookingRequests, D::appointments}},
        // Installed beside the registry: the rebooking's clock under test.
        {"rebooking_test_clock_override", {}},
    };
    return rows;
}

// Goes through kAllDataDomains, so a domain added there is included without a change here.
DataDomainSet everyDomain() {
    DataDomainSet all;
    for (DataDomain d : models::kAllDataDomains)
        all.insert(d);
    return all;
}

} // namespace

// Callers must keep two answers apart: nullopt for a table that is not listed, and an empty set
// for a listed table without domains, such as audit_log.
std::optional<DataDomainSet> domainsOfTable(std::string_view table) {
    const auto& rows = tableDomains();
    const auto it = std::find_if(rows.begin(), rows.end(), [table](const TableDomains& r) { return r.table == table; });
    if (it == rows.end())
        return std::nullopt;
    return it->domains;
}

// Joins the domains of the given tables: customers and roles together give membership, reporting
// and staff, each once. No tables give an empty set.
DataDomainSet domainsOfTables(const std::set<std::string, std::less<>>& tables) {
    // One flag per domain, indexed by the enumerator's numeric value. This needs the values to run
    // from 0 without gaps, because a value equal to the size or above would fall outside the
    // array.
    std::array<bool, models::kAllDataDomains.size()> named{};
    for (const std::string& table : tables) {
        const auto domains = domainsOfTable(table);
        // One unlisted name settles the answer for the whole group, whatever was gathered before
        // it, so that no screen stays stale for want of a row in the list.
        if (!domains)
            return everyDomain();
        for (DataDomain d : *domains)
            named[static_cast<std::size_t>(d)] = true;
    }
    DataDomainSet out;
    // Goes through kAllDataDomains again, so the domains are inserted in that list's order and not
    // in the order the tables named them.
    for (std::size_t i = 0; i < models::kAllDataDomains.size(); ++i)
        if (named[static_cast<std::size_t>(models::kAllDataDomains[i])])
            out.insert(models::kAllDataDomains[i]);
    return out;
}

// Writes the names in the set's own order with a comma between them and no spaces. An empty set
// gives an empty text.
std::string changedDomainsText(const DataDomainSet& domains) {
    std::string out;
    for (DataDomain d : domains) {
        if (!out.empty())
            out += ',';
        out += models::dataDomainName(d).toStdString();
    }
    return out;
}

// Reads the list back leniently: a piece that matches no domain name is passed over. This differs
// from domainsOfTables, where an unknown table widens the result to everything.
DataDomainSet parseChangedDomains(std::string_view text) {
    // Drops spaces at both ends, but not tabs or line breaks. It only narrows the view and copies
    // nothing.
    const auto trimmed = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return s;
    };
    // The marker for every domain counts only when it is the whole text; inside a list it is
    // compared like any other name.
    if (trimmed(text) == kEveryDomain)
        return everyDomain();
    DataDomainSet out;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        // For the last name there is no comma, and substr with npos takes all the remaining text.
        const std::string_view name = trimmed(text.substr(0, comma));
        for (DataDomain d : models::kAllDataDomains)
            if (models::dataDomainName(d).toStdString() == name)
                out.insert(d);
        // Needed to end the loop: npos + 1 wraps round to 0, so remove_prefix would remove nothing
        // and the last name would be read again without end.
        if (comma == std::string_view::npos)
            break;
        // After a trailing comma nothing is left, and the loop condition ends the parse.
        text.remove_prefix(comma + 1);
    }
    return out;
}

} // namespace glimmerpad::data
