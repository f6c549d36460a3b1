/*
 * Puts certificates on service lines, draws them at checkout and gives them back. Staging only
 * changes the line, whose price becomes zero while the old one is kept; the certificate stays
 * "unused" until drawVouchersInCheckout marks it redeemed and writes a "redeem" entry. Restoring
 * reverses that with a "redeem_reversal" entry. Two notions of drawn run through the code:
 * everDrawnVoucherLineIds ignores reversals, drawnVoucherLineIds nets them. Failures are thrown as
 * VoucherRefusal, and no transaction is opened here, so undoing earlier writes after a throw is up
 * to the caller.
 */
#include "core/stored_value/voucher_redeem.h"

#include "core/database/app_database.h"
#include "core/database/tables/voucher_transactions_table.h"
#include "core/network/server/idempotency_guard.h"
#include "core/reversals/card_reversal_holds.h"
#include "core/stored_value/voucher_issue.h"
#include "core/stored_value/voucher_lines.h"
#include "core/utils/ticket_status.h"

#include <QString>

#include <tuple>

namespace glimmerpad::stored_value {

namespace {

using ojson = nlohmann::ordered_json;

// Returns "?, ?" for two ids and appends them to binds, so it must be called where its marks fall
// in the order of the SQL. No ids give an empty text, which callers rule out beforehand.
std::string redeemIdList(const std::vector<std::int64_t>& ids, std::vector<db::SqlValue>& binds) {
    std::string marks;
    for (const auto id : ids) {
        marks += marks.empty() ? "?" : ", ?";
        binds.emplace_back(id);
    }
    return marks;
}

bool redeemTicketOpen(const db::Ticket& ticket) {
    return utils::isEditableTicketStatus(QString::fromStdString(ticket.status));
}

// Net draws per line from (line, type) rows: +1 for "redeem", -1 for anything else.
std::set<std::int64_t> redeemNetDrawn(const std::vector<std::vector<db::SqlValue>>& rows) {
    // Redeem, reversal, redeem gives 1 - 1 + 1 = 1, so the line is drawn; redeem, reversal gives 0
    // and it is not.
    std::map<std::int64_t, std::int64_t> net;
    for (const auto& row : rows) {
        if (!std::holds_alternative<std::int64_t>(row.at(0)))
            continue;
        const bool redeem = std::holds_alternative<std::string>(row.at(1)) && std::get<std::string>(row.at(1)) == "redeem";
        net[std::get<std::int64_t>(row.at(0))] += redeem ? 1 : -1;
    }
    std::set<std::int64_t> out;
    for (const auto& [line, count] : net)
        if (count > 0)
            out.insert(line);
    return out;
}

// The table name is joined into the SQL text because names cannot be bound; its callers pass
// literals.
std::set<std::int64_t> redeemDrawnFrom(db::AppDatabase& db, const char* table, const std::vector<std::int64_t>& lineIds) {
    if (lineIds.empty())
        return {};
    std::vector<db::SqlValue> binds;
    const std::string marks = redeemIdList(lineIds, binds);
    return redeemNetDrawn(db.select(std::string("SELECT ticket_service_id, type FROM ") + table +
                                        " WHERE type IN ('redeem', 'redeem_reversal') AND ticket_service_id IN (" +
                                        marks + ")",
                                    binds));
}

void redeemAudit(db::AppDatabase& db, const std::string& action, std::optional<std::int64_t> actor, const ojson& after,
                 const ojson& before, const QDateTime& now, std::int64_t ticketId) {
    network::writeAuditLog(db, action, actor, after, before, ticketId, "ticket", now.toMSecsSinceEpoch());
}

bool redeemEverDrawn(db::AppDatabase& db, const db::TicketService& line) {
    return everDrawnVoucherLineIds(db, {line}).count(line.id) > 0;
}

} // namespace

// The order of the tests decides which refusal the caller sees when several apply. Nothing is
// written, so it serves both a line not yet saved (no lineId) and stageVoucherOnLine, which writes
// after it.
db::Voucher checkVoucherForLine(db::AppDatabase& db, const nlohmann::json& serial, std::int64_t serviceId,
                                std::optional<std::int64_t> lineId) {
    const auto code = network::normalizeVoucherCode(serial);
    if (!code)
        throw VoucherRefusal(400, "invalid_voucher_code");
    const auto voucher = liveVoucherByCode(db, *code);
    if (!voucher) {
        // Tells a serial whose certificates are all void from one that was never sold.
        const bool known = db.vouchers().countWhere(db::Where("code = ?", {*code})) > 0;
        throw VoucherRefusal(409, known ? "voucher_not_redeemable" : "voucher_not_found");
    }
    // Comes before the status test, which would otherwise report a certificate this very line
    // redeemed as just not redeemable. lineId is tested first because two empty optionals compare
    // equal.
    if (lineId && voucher->redeemedTicketServiceId == lineId)
        throw VoucherRefusal(409, "voucher_line_locked");
    if (voucher->status != "unused")
        throw VoucherRefusal(409, "voucher_not_redeemable");
    // Looks at the ticket that sold the certificate, not the one it is being used on.
    if (network::CardReversalHolds::read(db, voucher->ticketId))
        throw VoucherRefusal(409, "voucher_not_redeemable");
    if (serviceId != voucher->serviceId)
        throw VoucherRefusal(409, "voucher_service_mismatch");
    // The line itself is left out, so checking a certificate it already holds does not report it
    // as in use.
    const auto holders = openVoucherHolders(db, {voucher->id}, lineId);
    if (const auto it = holders.find(voucher->id); it != holders.end())
        throw VoucherRefusal(409, "voucher_in_use", it->second.ticket.id, it->second.ticket.orderNumber);
    if (lineId) {
        const auto line = db.ticketServices().selectOne(db::Where("id = ?", {*lineId}));
        if (!line)
            throw VoucherRefusal(404, "not_found");
        // A draw of the certificate the line holds locks it even if reversed later, while a
        // package draw locks it only as long as it is not reversed.
        if (redeemEverDrawn(db, *line) || drawnPackageLineIds(db, {line->id}).count(line->id))
            throw VoucherRefusal(409, "voucher_line_locked");
    }
    return *voucher;
}

// Staging leaves no mark on the certificate, so this search through the lines of open tickets is
// what tells that another line has claimed it.
std::map<std::int64_t, OpenVoucherHolder> openVoucherHolders(db::AppDatabase& db,
                                                              const std::vector<std::int64_t>& voucherIds,
                                                              std::optional<std::int64_t> exceptLineId) {
    std::map<std::int64_t, OpenVoucherHolder> out;
    if (voucherIds.empty())
        return out;
    std::vector<db::SqlValue> binds;
    std::string condition = "voucher_id IN (" + redeemIdList(voucherIds, binds) +
                            ") AND ticket_id IN (SELECT id FROM tickets WHERE status IN ('waiting', 'in_service', "
                            "'ready'))";
    if (exceptLineId) {
        condition += " AND id <> ?";
        binds.emplace_back(*exceptLineId);
    }
    const auto lines = db.ticketServices().select(db::Where(condition, binds), "ORDER BY id");
    const auto drawn = everDrawnVoucherLineIds(db, lines);
    for (const auto& line : lines) {
        // Lines come in ascending id, so the lowest one wins when several hold the same
        // certificate. A line that has drawn its certificate is no longer a claim.
        if (drawn.count(line.id) || out.count(*line.voucherId))
            continue;
        const auto ticket = db.tickets().selectOne(db::Where("id = ?", {line.ticketId}));
        if (ticket)
            out.emplace(*line.voucherId, OpenVoucherHolder{line, *ticket});
    }
    return out;
}

std::set<std::int64_t> everDrawnVoucherLineIds(db::AppDatabase& db, const std::vector<db::TicketService>& lines) {
    std::set<std::int64_t> out;
    if (lines.empty())
        return out;
    std::vector<std::int64_t> ids;
    for (const auto& line : lines)
        ids.push_back(line.id);
    std::vector<db::SqlValue> binds;
    const std::string marks = redeemIdList(ids, binds);
    std::set<std::tuple<std::int64_t, std::int64_t, std::int64_t>> redeemed; // line, ticket, voucher
    for (const auto& row : db.select("SELECT ticket_service_id, ticket_id, voucher_id FROM voucher_transactions "
                                     "WHERE type = 'redeem' AND ticket_service_id IN (" + marks + ")",
                                     binds)) {
        if (!std::holds_alternative<std::int64_t>(row.at(1)))
            continue;
        redeemed.emplace(std::get<std::int64_t>(row.at(0)), std::get<std::int64_t>(row.at(1)),
                         std::get<std::int64_t>(row.at(2)));
    }
    for (const auto& line : lines)
        if (line.voucherId && redeemed.count({line.id, line.ticketId, *line.voucherId}))
            out.insert(line.id);
    return out;
}

// Goes by the net of the line's entries, whichever certificate or ticket they name, unlike
// everDrawnVoucherLineIds.
std::set<std::int64_t> drawnVoucherLineIds(db::AppDatabase& db, const std::vector<std::int64_t>& lineIds) {
    return redeemDrawnFrom(db, "voucher_transactions", lineIds);
}

std::set<std::int64_t> drawnPackageLineIds(db::AppDatabase& db, const std::vector<std::int64_t>& lineIds) {
    return redeemDrawnFrom(db, "customer_package_transactions", lineIds);
}

// Loads ticket and line, lets checkVoucherForLine decide, then rewrites the line and logs the
// change. The certificate row is not touched, so clearing the line later needs no change to it
// either.
void stageVoucherOnLine(db::AppDatabase& db, std::optional<std::int64_t> actorStaffId, std::int64_t lineId,
                        const QDateTime& now, const nlohmann::json& serial, std::int64_t ticketId) {
    const auto ticket = db.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket)
        throw VoucherRefusal(404, "not_found");
    if (!redeemTicketOpen(*ticket))
        throw VoucherRefusal(409, "ticket_not_open");
    // Matching on both ids keeps a line of another ticket from being staged through this one.
    const auto line = db.ticketServices().selectOne(db::Where("id = ? AND ticket_id = ?", {lineId, ticketId}));
    if (!line)
        throw VoucherRefusal(404, "not_found");
    const db::Voucher voucher = checkVoucherForLine(db, serial, line->serviceId, lineId);
    // Staging the same certificate again writes nothing and logs nothing.
    if (line->voucherId == voucher.id)
        return;
    db::TicketServicesCompanion staged;
    staged.price = Money();
    // The certificate takes the place of a package set on the line earlier.
    staged.customerPackageId = db::Value<std::int64_t>::null();
    // A line of 50.00 staged once has price 0 and preRedeemPrice 50.00. Swapping in another
    // certificate keeps the 50.00; taking the current price would store 0 and lose the original.
    staged.preRedeemPrice = line->preRedeemPrice.value_or(line->price);
    staged.voucherId = voucher.id;
    staged.syncedToCloud = false;
    db.ticketServices().update(staged, db::Where("id = ?", {lineId}));
    redeemAudit(db, "stage_voucher", actorStaffId,
                ojson{{"lineId", lineId}, {"voucherId", voucher.id}, {"code", voucher.code}},
                ojson{{"lineId", lineId}, {"voucherId", line->voucherId ? ojson(*line->voucherId) : ojson(nullptr)}},
                now, ticketId);
}

// Undoes a staging: the kept price comes back, and both the certificate and the package are taken
// off. It also serves a line that has only a package.
void clearLineRedemption(db::AppDatabase& db, std::optional<std::int64_t> actorStaffId, std::int64_t lineId,
                         const QDateTime& now) {
    const auto line = db.ticketServices().selectOne(db::Where("id = ?", {lineId}));
    if (!line)
        throw VoucherRefusal(404, "not_found");
    const auto ticket = db.tickets().selectOne(db::Where("id = ?", {line->ticketId}));
    if (!ticket || !redeemTicketOpen(*ticket))
        throw VoucherRefusal(409, "ticket_not_open");
    // A drawn line keeps its voucherId, which restoreRedeemedVoucherLine uses to find the entry to
    // reverse.
    if (redeemEverDrawn(db, *line))
        throw VoucherRefusal(409, "voucher_line_locked");
    db::TicketServicesCompanion cleared;
    // Without a kept price the column is left out of the update and the line's price stays as it
    // is.
    if (line->preRedeemPrice)
        cleared.price = *line->preRedeemPrice;
    cleared.customerPackageId = db::Value<std::int64_t>::null();
    cleared.preRedeemPrice = db::Value<Money>::null();
    cleared.voucherId = db::Value<std::int64_t>::null();
    cleared.syncedToCloud = false;
    db.ticketServices().update(cleared, db::Where("id = ?", {lineId}));
    // Logged only when a certificate was taken off; clearing a package alone leaves no entry here.
    if (line->voucherId) {
        const auto voucher = db.vouchers().selectOne(db::Where("id = ?", {*line->voucherId}));
        redeemAudit(db, "clear_voucher", actorStaffId, ojson{{"lineId", lineId}, {"voucherId", nullptr}},
                    ojson{{"lineId", lineId},
                          {"voucherId", *line->voucherId},
                          {"code", voucher ? ojson(voucher->code) : ojson(nullptr)}},
                    now, line->ticketId);
    }
}

// Compares canonical serials, so two spellings of one serial count as the same. Serials A, B, A
// give a refusal at index 2 only; one that cannot be normalized is skipped, as checkVoucherForLine
// refuses it by its own code.
std::map<std::size_t, VoucherRefusal> repeatedVoucherSerials(const std::vector<nlohmann::json>& serials) {
    std::map<std::size_t, VoucherRefusal> out;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < serials.size(); ++i) {
        const auto code = network::normalizeVoucherCode(serials[i]);
        if (!code)
            continue;
        if (!seen.insert(*code).second)
            out.emplace(i, VoucherRefusal(409, "voucher_in_use"));
    }
    return out;
}

// Used by both stagedVoucherIssues and the draw, so a quote reports what the checkout would
// refuse. It repeats tests of checkVoucherForLine because the certificate or the line may have
// changed since staging.
std::optional<std::string> voucherDrawRefusal(db::AppDatabase& db, const db::TicketService& line,
                                              const std::optional<db::Voucher>& voucher) {
    if (!voucher)
        return "voucher_not_redeemable";
    if (voucher->serviceId != line.serviceId)
        return "voucher_service_mismatch";
    if (network::CardReversalHolds::read(db, voucher->ticketId))
        return "voucher_not_redeemable";
    if (voucher->status != "unused")
        return "voucher_not_redeemable";
    return std::nullopt;
}

std::vector<StagedVoucherIssue> stagedVoucherIssues(db::AppDatabase& db, const std::vector<std::int64_t>& lineIds,
                                                    std::optional<std::int64_t> ticketId) {
    std::vector<StagedVoucherIssue> out;
    // With neither a ticket nor lines the condition would end in empty brackets, which is not
    // valid SQL.
    if (!ticketId && lineIds.empty())
        return out;
    std::vector<db::SqlValue> binds;
    std::string condition = "voucher_id IS NOT NULL AND (";
    if (ticketId) {
        condition += "ticket_id = ?";
        binds.emplace_back(*ticketId);
    }
    // The ticket id is already bound, so the line ids follow it as the marks do. A line matched by
    // both parts is returned once.
    if (!lineIds.empty())
        condition += std::string(ticketId ? " OR " : "") + "id IN (" + redeemIdList(lineIds, binds) + ")";
    condition += ")";
    const auto lines = db.ticketServices().select(db::Where(condition, binds), "ORDER BY id");
    const auto drawn = everDrawnVoucherLineIds(db, lines);
    for (const auto& line : lines) {
        if (drawn.count(line.id))
            continue;
        const auto voucher = db.vouchers().selectOne(db::Where("id = ?", {*line.voucherId}));
        if (const auto error = voucherDrawRefusal(db, line, voucher))
            out.push_back({voucher ? std::optional(voucher->code) : std::nullopt, *error, line.id});
    }
    return out;
}

// Returns what each certificate line of the ticket is worth, keyed by line id, and redeems those
// not drawn before. The certificate is read anew for each line, so a second line with the same
// certificate finds it redeemed and the call throws.
std::map<std::int64_t, Money> drawVouchersInCheckout(db::AppDatabase& db, std::optional<std::int64_t> staffId,
                                                     const db::DateTime& now, std::int64_t sessionId,
                                                     std::int64_t ticketId) {
    std::map<std::int64_t, Money> values;
    const auto lines =
        db.ticketServices().select(db::Where("ticket_id = ? AND voucher_id IS NOT NULL", {ticketId}), "ORDER BY id");
    const auto drawn = everDrawnVoucherLineIds(db, lines);
    for (const auto& line : lines) {
        const auto voucher = db.vouchers().selectOne(db::Where("id = ?", {*line.voucherId}));
        if (!voucher)
            throw VoucherRefusal(409, "voucher_not_redeemable");
        // Set before the drawn test so that lines drawn earlier also get a value. A certificate
        // sold for 80.00 with a base of 100.00 counts as 100.00; without a base it counts as
        // 80.00.
        values[line.id] = voucher->redemptionBase.value_or(voucher->price);
        // Skipping a line drawn before keeps a repeated call from redeeming twice or adding a
        // second entry.
        if (drawn.count(line.id))
            continue;
        if (const auto refusal = voucherDrawRefusal(db, line, voucher))
            throw VoucherRefusal(409, *refusal);
        // The status is tested again inside the UPDATE, so the change itself decides: if the
        // certificate is no longer "unused", no row changes and the draw is refused.
        const int changed = db.execute("UPDATE vouchers SET status = 'redeemed', redeemed_ticket_service_id = ?, "
                                       "redeemed_at = ?, updated_at = ?, version = version + 1, synced_to_cloud = 0 "
                                       "WHERE id = ? AND status = 'unused'",
                                       {line.id, now.storedSeconds(), now.storedSeconds(), voucher->id});
        if (changed != 1)
            throw VoucherRefusal(409, "voucher_not_redeemable");
        auto entry = db::VoucherTransactionsCompanion::insert(voucher->id, "redeem", now);
        entry.ticketId = ticketId;
        entry.ticketServiceId = line.id;
        entry.staffId = db::Value<std::int64_t>(staffId);
        entry.sessionId = sessionId;
        db.voucherTransactions().insert(entry);
    }
    return values;
}

// Gives back the certificate a line has redeemed. The line is not changed and its "redeem" entry
// stays, so everDrawnVoucherLineIds goes on counting it.
void restoreRedeemedVoucherLine(db::AppDatabase& db, std::optional<std::int64_t> staffId, const db::DateTime& now,
                                std::optional<std::int64_t> sessionId, std::int64_t ticketId, std::int64_t lineId) {
    // A line never drawn or already restored has no positive net, so a repeated call ends here
    // without an error.
    if (!drawnVoucherLineIds(db, {lineId}).count(lineId))
        return;
    const auto line = db.ticketServices().selectOne(db::Where("id = ?", {lineId}));
    // Takes the newest draw of the line, narrowed to the certificate the line still holds if there
    // is one. The bind list is chosen by the same test as the extra condition, so marks and values
    // agree in number.
    const auto latest = db.selectValue("SELECT voucher_id FROM voucher_transactions WHERE ticket_service_id = ? AND "
                                       "type = 'redeem'" +
                                           std::string(line && line->voucherId ? " AND voucher_id = ?" : "") +
                                           " ORDER BY id DESC LIMIT 1",
                                       line && line->voucherId ? std::vector<db::SqlValue>{lineId, *line->voucherId}
                                                               : std::vector<db::SqlValue>{lineId});
    if (!latest || !std::holds_alternative<std::int64_t>(*latest))
        throw VoucherRefusal(409, "voucher_restore_state_mismatch");
    const std::int64_t voucherId = std::get<std::int64_t>(*latest);
    // Only a certificate redeemed by this line is released. If it is void or tied to another line,
    // no row changes and the mismatch is thrown.
    const int changed = db.execute("UPDATE vouchers SET status = 'unused', redeemed_ticket_service_id = NULL, "
                                   "redeemed_at = NULL, updated_at = ?, version = version + 1, synced_to_cloud = 0 "
                                   "WHERE id = ? AND status = 'redeemed' AND redeemed_ticket_service_id = ?",
                                   {now.storedSeconds(), voucherId, lineId});
    if (changed != 1)
        throw VoucherRefusal(409, "voucher_restore_state_mismatch");
    // Brings the net of the line down by one, which drawnVoucherLineIds and voucherRedeemedCount
    // both read.
    auto entry = db::VoucherTransactionsCompanion::insert(voucherId, "redeem_reversal", now);
    entry.ticketId = ticketId;
    entry.ticketServiceId = lineId;
    entry.staffId = db::Value<std::int64_t>(staffId);
    entry.sessionId = db::Value<std::int64_t>(sessionId);
    db.voucherTransactions().insert(entry);
}

namespace {

// Lets callers reach the functions above and issueVouchersInCheckout through the network
// interface. It holds no data; its methods pass their arguments on, changed only in form.
class StoredVoucherService final : public network::TicketVoucherService {
public:
    std::int64_t checkForNewLine(db::AppDatabase& db, const std::string& code, std::int64_t serviceId) override {
        // A new line has no id yet, so the tests that concern an existing line are left out.
        return checkVoucherForLine(db, nlohmann::json(code), serviceId).id;
    }
    void stageOnLine(db::AppDatabase& db, std::optional<std::int64_t> actorStaffId, std::int64_t lineId,
                     const QDateTime& now, const std::string& code, std::int64_t ticketId) override {
        stageVoucherOnLine(db, actorStaffId, lineId, now, nlohmann::json(code), ticketId);
    }
    std::map<std::size_t, VoucherRefusal> repeatedSerials(const std::vector<nlohmann::json>& codes) override {
        return repeatedVoucherSerials(codes);
    }
    void restoreRedeemedLine(db::AppDatabase& db, std::optional<std::int64_t> actorStaffId, const QDateTime& now,
                             std::int64_t sessionId, std::int64_t ticketId, std::int64_t lineId) override {
        restoreRedeemedVoucherLine(db, actorStaffId, db::DateTime::fromQDateTime(now), sessionId, ticketId, lineId);
    }
    void clearOnLine(db::AppDatabase& db, std::optional<std::int64_t> actorStaffId, std::int64_t lineId,
                     const QDateTime& now) override {
        clearLineRedemption(db, actorStaffId, lineId, now);
    }
    void issueInCheckout(db::AppDatabase& db, const db::DateTime& now, std::int64_t sessionId, bool taxExempt,
                         std::int64_t ticketId) override {
        issueVouchersInCheckout(db, now, sessionId, taxExempt, ticketId);
    }
    std::map<std::int64_t, Money> drawInCheckout(db::AppDatabase& db, std::optional<std::int64_t> staffId,
                                                 const db::DateTime& now, std::int64_t sessionId,
                                                 std::int64_t ticketId) override {
        return drawVouchersInCheckout(db, staffId, now, sessionId, ticketId);
    }
};

} // namespace

std::shared_ptr<network::TicketVoucherService> storedVoucherService() {
    return std::make_shared<StoredVoucherService>();
}

} // namespace glimmerpad::stored_value
