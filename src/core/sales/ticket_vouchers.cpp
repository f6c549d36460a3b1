/*
 * Answers questions about gift certificates on tickets by reading the voucher tables, and writes
 * nothing. Serial checks and the definition check look only at the value they are given. The
 * ticket questions all reduce to a count or an EXISTS query bound to one ticket id. For checkout,
 * certificateTicketShape first reads which kinds of lines a ticket has, and
 * certificateCheckoutRefusal then decides from those flags alone, without the database.
 */
#include "core/sales/ticket_vouchers.h"

#include "core/database/app_database.h"
#include "core/database/tables/service_packages_table.h"
#include "core/sales/package_rules.h"
#include "core/utils/voucher_serial.h"

#include <QString>

namespace glimmerpad::network {

// Nets the line's history, so a certificate drawn, given back and drawn again sums to 1 - 1 + 1 =
// 1 and counts as drawn. Other transaction types add 0, and a line with no transactions gives 0
// through COALESCE.
bool voucherDrawnOnLine(db::AppDatabase& db, std::int64_t lineId) {
    const auto n = db.selectValue("SELECT COALESCE(SUM(CASE type WHEN 'redeem' THEN 1 WHEN 'redeem_reversal' THEN -1 "
                                  "ELSE 0 END), 0) FROM voucher_transactions WHERE ticket_service_id = ?",
                                  {lineId});
    return n && std::get<std::int64_t>(*n) > 0;
}

std::optional<std::string> normalizeVoucherCode(const std::optional<std::string>& value) {
    if (!value)
        return std::nullopt;
    const QString serial = utils::canonicalVoucherSerial(QString::fromStdString(*value));
    // Length is measured on the folded serial, not on the text as sent.
    if (serial.isEmpty() || serial.size() > 32)
        return std::nullopt;
    return serial.toStdString();
}

std::optional<std::string> normalizeVoucherCode(const nlohmann::json& value) {
    if (!value.is_string())
        return std::nullopt;
    // The explicit optional picks the other overload; a bare string converts equally well to json
    // and would make the call ambiguous.
    return normalizeVoucherCode(std::optional<std::string>(value.get<std::string>()));
}

bool isVoucherEligibleDefinition(const db::ServicePackage& definition) {
    return definition.isCertificate &&
           hasCertificateShape(definition.serviceId, definition.totalSessions, definition.type);
}

namespace {

std::int64_t voucherLineCount(db::AppDatabase& db, const std::string& sql, std::int64_t ticketId) {
    const auto n = db.selectValue(sql, {ticketId});
    return n && std::holds_alternative<std::int64_t>(*n) ? std::get<std::int64_t>(*n) : 0;
}

} // namespace

CertificateTicketShape certificateTicketShape(db::AppDatabase& db, std::int64_t ticketId, bool addingCertificate) {
    CertificateTicketShape shape;
    // A certificate about to be added has no row yet, so the flag skips this lookup and the other
    // lines are read regardless.
    if (!addingCertificate && !ticketHasVoucherLines(db, ticketId))
        return shape;
    // The table name is joined into the SQL because it cannot be bound; pass only literals here.
    const auto has = [&](const char* table) {
        return voucherLineCount(db, std::string("SELECT EXISTS (SELECT 1 FROM ") + table + " WHERE ticket_id = ?)",
                                ticketId) > 0;
    };
    shape.hasCertificates = true;
    shape.hasServices = has("ticket_services");
    shape.hasProducts = has("ticket_products");
    shape.hasGiftCards = has("ticket_gift_cards");
    shape.hasPackages = has("ticket_packages");
    return shape;
}

std::optional<std::string> certificateCheckoutRefusal(const CertificateTicketShape& shape, bool discountAsked,
                                                      bool taxExemptAsked, bool tipAsked) {
    if (!shape.hasCertificates)
        return std::nullopt;
    // The first refusal wins, in the order tip, discount, tax exemption. A certificate beside a
    // product refuses a tip but allows a discount.
    if (tipAsked && !shape.hasServices)
        return "voucher_sale_locked";
    if (discountAsked && !shape.hasServices && !shape.hasProducts)
        return "voucher_sale_locked";
    // Reached with hasCertificates set, so a ticket of certificates alone may still be tax exempt.
    if (taxExemptAsked && (shape.hasServices || shape.hasProducts || shape.hasGiftCards || shape.hasPackages))
        return "certificate_mixed_tax_exempt";
    return std::nullopt;
}

bool ticketHasVoucherLines(db::AppDatabase& db, std::int64_t ticketId) {
    return voucherLineCount(db, "SELECT EXISTS (SELECT 1 FROM ticket_vouchers WHERE ticket_id = ?)", ticketId) > 0;
}

bool ticketIsCertificateOnly(db::AppDatabase& db, std::int64_t ticketId) {
    // The numbered ?1 lets both subqueries share the single bound ticket id.
    return ticketHasVoucherLines(db, ticketId) &&
           voucherLineCount(db,
                            "SELECT EXISTS (SELECT 1 FROM ticket_services WHERE ticket_id = ?1) OR "
                            "EXISTS (SELECT 1 FROM ticket_products WHERE ticket_id = ?1)",
                            ticketId) == 0;
}

} // namespace glimmerpad::network
