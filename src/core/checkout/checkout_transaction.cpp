#include "core/checkout/checkout_transaction.h"
#include "core/sales/customer_spend_reversal.h"
#include "core/observability/obs_logger.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/sales/checkout_pricing_sources.h"
#include "core/sales/commission_preview.h"
#include "core/network/server/route_deps.h"
#include "core/sales/idempotent_command.h"
#include "core/sales/membership_tier_lookup.h"
#include "core/sales/replay_approvals.h"
#include "core/network/server/request_values.h"
#include "core/sales/ticket_vouchers.h"
#include "core/sales/sale_session.h"
#include "core/sales/ticket_hydration.h"
#include "core/sales/ticket_visits.h"
#include "core/sales/tip_rows.h"
#include "core/pricing/checkout_pricing.h"
#include "core/pricing/commission_calc.h"
#include "core/pricing/commission_discount.h"
#include "core/pricing/loyalty_redemption.h"
#include "core/pricing/tender_adjustment.h"
#include "core/pricing/tip_allocation.h"
#include "core/pricing/value_card.h"
#include "core/utils/commission_resolve.h"
#include "core/utils/ticket_status.h"
#include "shared/models/checkout_models.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <QDate>
#include <QDateTime>
#include <map>
#include <set>
#include <sstream>

namespace glimmerpad::network {

namespace {

using CtxJson = nlohmann::json;
using CtxOJson = nlohmann::ordered_json;

// Whole cents, half away from zero.
std::int64_t ctxCents(double dollars) {
    return std::llround(dollars * 100.0);
}

double ctxRound2(double dollars) {
    return static_cast<double>(ctxCents(dollars)) / 100.0;
}

[[noreturn]] void ctxRefuse(int status, const std::string& code, CtxOJson extra = CtxOJson::object()) {
    throw HttpError(status, code, std::move(extra));
}

// Thrown after a dry run did all its work, so the transaction rolls back whole.
struct CtxDryRunDone {};

std::string ctxMethodOf(const CtxJson& leg) {
    auto it = leg.find("method");
    return it != leg.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double ctxNumber(const CtxJson& object, const char* name, double fallback = 0) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return fallback;
    if (!it->is_number())
        throw std::invalid_argument(std::string(name) + " is not a number");
    return it->get<double>();
}

std::optional<std::int64_t> ctxInteger(const CtxJson& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<std::int64_t>();
}

bool ctxIsWholeCents(double value) {
    const double scaled = value * 100.0;
    return std::fabs(scaled - std::round(scaled)) < 0.000001;
}

bool ctxStoredValueMethod(const std::string& method) {
    return method == "gift_card" || method == "egift_card" || method == "store_credit" || method == "package";
}

std::int64_t ctxCount(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds) {
    const auto value = db.selectValue(sql, binds);
    if (!value)
        return 0;
    if (const auto* n = std::get_if<std::int64_t>(&*value))
        return *n;
    return 0;
}

double ctxDouble(const std::optional<db::SqlValue>& value) {
    if (!value)
        return 0;
    if (const auto* d = std::get_if<double>(&*value))
        return *d;
    if (const auto* n = std::get_if<std::int64_t>(&*value))
        return static_cast<double>(*n);
    return 0;
}

db::SqlValue ctxOptional(const std::optional<double>& value) {
    return value ? db::SqlValue(*value) : db::SqlValue(nullptr);
}

db::SqlValue ctxOptional(const std::optional<std::int64_t>& value) {
    return value ? db::SqlValue(*value) : db::SqlValue(nullptr);
}

db::SqlValue ctxOptionalText(const std::optional<std::string>& value) {
    return value ? db::SqlValue(*value) : db::SqlValue(nullptr);
}

// Written only when above 0, else null.
db::SqlValue ctxPositive(double value) {
    return value > 0 ? db::SqlValue(value) : db::SqlValue(nullptr);
}

db::SqlValue ctxOptionalText(const CtxJson& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return nullptr;
    if (it->is_string())
        return it->get<std::string>();
    return it->dump();
}

// Shortest round-trip decimal form ("50", "50.1").
std::string ctxDecimal(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A priced figure of a line; a list the pricing left short reads as 0.
double ctxAt(const std::vector<double>& values, std::size_t i) {
    return i < values.size() ? values[i] : 0.0;
}

std::int64_t ctxLastId(db::AppDatabase& db) {
    return ctxCount(db, "SELECT last_insert_rowid()", {});
}

// The package's "redeem" rows since Monday 00:00 and since today 00:00, local time; a redemption whose
// line was given back to the same package does not count.
std::pair<std::int64_t, std::int64_t> ctxPeriodRedemptions(db::AppDatabase& db, std::int64_t packageId,
                                                           const db::DateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    const std::int64_t dayStart = today.startOfDay().toSecsSinceEpoch();
    const std::int64_t weekStart = today.addDays(1 - today.dayOfWeek()).startOfDay().toSecsSinceEpoch();
    const auto rows = db.select(
        "SELECT COALESCE(SUM(r.created_at >= ?), 0), COUNT(*) FROM customer_package_transactions r "
        "WHERE r.customer_package_id = ? AND r.type = 'redeem' AND r.created_at >= ? AND (r.ticket_service_id IS NULL "
        "OR NOT EXISTS (SELECT 1 FROM customer_package_transactions g WHERE g.customer_package_id = "
        "r.customer_package_id AND g.type = 'redeem_reversal' AND g.ticket_service_id = r.ticket_service_id))",
        {dayStart, packageId, weekStart});
    return {std::get<std::int64_t>(rows.at(0).at(0)), std::get<std::int64_t>(rows.at(0).at(1))};
}

void ctxCheckPeriodCaps(db::AppDatabase& db, const db::CustomerPackage& card, std::int64_t lines,
                        const db::DateTime& now) {
    if (!card.dailyLimit && !card.weeklyLimit)
        return;
    const auto [today, week] = ctxPeriodRedemptions(db, card.id, now);
    if (card.dailyLimit && *card.dailyLimit < lines + today)
        ctxRefuse(400, "package_daily_limit_reached");
    if (card.weeklyLimit && *card.weeklyLimit < lines + week)
        ctxRefuse(400, "package_weekly_limit_reached");
}

// Lines whose package draw is recorded and not given back.
std::set<std::int64_t> ctxDrawnPackageLines(db::AppDatabase& db, std::int64_t ticketId) {
    std::set<std::int64_t> drawn;
    for (const auto& row : db.select("SELECT t.ticket_service_id, SUM(CASE WHEN t.type = 'redeem' THEN 1 ELSE -1 END) "
                                     "FROM customer_package_transactions t JOIN ticket_services s ON s.id = "
                                     "t.ticket_service_id WHERE s.ticket_id = ? AND t.type IN ('redeem', "
                                     "'redeem_reversal') GROUP BY t.ticket_service_id",
                                     {ticketId}))
        if (std::get<std::int64_t>(row.at(1)) > 0)
            drawn.insert(std::get<std::int64_t>(row.at(0)));
    return drawn;
}

void ctxRecordDeposit(db::AppDatabase& db, std::int64_t cents, std::optional<std::int64_t> appointmentId,
                      const std::string& cloudBookingId, const std::string& kind, const std::string& sourceKey,
                      std::int64_t nowSecs) {
    db.execute("INSERT OR IGNORE INTO deposit_forfeits (cloud_booking_id, appointment_id, kind, source_key, "
               "amount_cents, created_at) VALUES (?, ?, ?, ?, ?, ?)",
               {cloudBookingId, ctxOptional(appointmentId), kind, sourceKey, cents, nowSecs});
}

std::optional<std::int64_t> ctxOptionalInt(const db::SqlValue& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return *n;
    return std::nullopt;
}

// A "package" leg: money drawn from a value package of the ticket's customer. Returns the package id.
std::int64_t ctxDrawValuePackage(db::AppDatabase& db, const CtxJson& leg, double amount,
                                 std::optional<std::int64_t> customerId, std::int64_t ticketId,
                                 const db::StoreSetting& settings, bool taxExempt, std::int64_t sessionId,
                                 const db::DateTime& now) {
    std::optional<db::CustomerPackage> card;
    auto idIt = leg.find("customerPackageId");
    if (idIt != leg.end() && idIt->is_number())
        card = db.customerPackages().selectOne(
            db::Where("id = ?", {static_cast<std::int64_t>(std::trunc(idIt->get<double>()))}));
    if (!card || card->status != "active" || card->type != "value")
        ctxRefuse(400, "package_invalid");
    if (card->expiresAt && card->expiresAt->storedSeconds() < now.storedSeconds())
        ctxRefuse(400, "package_expired");
    if (!customerId || *customerId != card->customerId)
        ctxRefuse(400, "package_wrong_customer");
    const double remaining = card->remainingValue.value_or(0);
    if (remaining < amount - 1e-9)
        ctxRefuse(400, "package_insufficient");

    pricing::ValueCardScope scope;
    scope.serviceId = card->serviceId;
    scope.categoryIds = pricing::categoryIdsFromJson(card->categoryIds);
    scope.allowProducts = card->allowProducts;
    std::vector<pricing::ScopedServiceLine> lines;
    for (const auto& row : db.select("SELECT s.price, s.service_id, v.category_id, (s.customer_package_id IS NOT NULL "
                                     "OR s.voucher_id IS NOT NULL) FROM ticket_services s LEFT JOIN services v ON "
                                     "v.id = s.service_id WHERE s.ticket_id = ? ORDER BY s.id",
                                     {ticketId})) {
        pricing::ScopedServiceLine line;
        line.price = ctxDouble(row.at(0));
        line.serviceId = ctxOptionalInt(row.at(1)).value_or(-1);
        line.categoryId = ctxOptionalInt(row.at(2));
        line.paidByPackageOrCertificate = ctxOptionalInt(row.at(3)).value_or(0) != 0;
        lines.push_back(line);
    }
    std::vector<double> productAmounts;
    for (const auto& row : db.select("SELECT price * quantity FROM ticket_products WHERE ticket_id = ? ORDER BY id",
                                     {ticketId}))
        productAmounts.push_back(ctxDouble(row.at(0)));
    const double productRate = taxExempt ? 0 : settings.productTaxRate;
    const double serviceRate = taxExempt ? 0 : settings.serviceTaxRate;
    if (const auto refusal =
            pricing::valueCardScopeRefusal(scope, lines, productAmounts, productRate, serviceRate, amount))
        ctxRefuse(refusal->status, refusal->error);

    const double after = ctxRound2(remaining - amount);
    const std::string status = after > 0 ? "active" : "depleted";
    db.execute("UPDATE customer_packages SET remaining_value = ?, status = ?, updated_at = ?, version = version + 1, "
               "synced_to_cloud = 0 WHERE id = ?",
               {after, status, now.storedSeconds(), card->id});
    db.execute("INSERT INTO customer_package_transactions (customer_package_id, type, value_delta, value_after, "
               "ticket_id, session_id, created_at) VALUES (?, 'redeem', ?, ?, ?, ?, ?)",
               {card->id, -amount, after, ticketId, sessionId, now.storedSeconds()});
    return card->id;
}

// Packages sold on the ticket become the customers' packages. Returns the package sale total.
double ctxSellPackages(db::AppDatabase& db, std::int64_t ticketId, std::int64_t sessionId, const db::DateTime& now) {
    double total = 0;
    const std::int64_t nowSecs = now.storedSeconds();
    for (const auto& line : db.ticketPackages().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id")) {
        total += line.price;
        const auto definition = db.servicePackages().selectOne(db::Where("id = ?", {line.packageId}));
        if (!definition)
            throw std::runtime_error("a package sale line names no package definition");
        std::optional<std::int64_t> expiresAt;
        if (definition->validDays)
            expiresAt = now.toLocalTime().addDays(*definition->validDays).toSecsSinceEpoch();
        const std::int64_t allowProducts = definition->allowProducts ? 1 : 0;
        db.execute("INSERT INTO customer_packages (customer_id, package_id, name, type, service_id, category_ids, "
                   "allow_products, total_sessions, daily_limit, weekly_limit, redemption_base, face_value, "
                   "paid_amount, remaining_sessions, remaining_value, expires_at, ticket_id, ticket_package_id, "
                   "seller_staff_id, purchased_at, updated_at) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {line.customerId, definition->id, definition->name, definition->type,
                    ctxOptional(definition->serviceId), ctxOptionalText(definition->categoryIds), allowProducts,
                    ctxOptional(definition->totalSessions), ctxOptional(definition->dailyLimit),
                    ctxOptional(definition->weeklyLimit), ctxOptional(definition->redemptionBase),
                    ctxOptional(definition->faceValue), line.price, ctxOptional(definition->totalSessions),
                    ctxOptional(definition->faceValue), ctxOptional(expiresAt), ticketId, line.id,
                    ctxOptional(line.sellerStaffId), nowSecs, nowSecs});
        const std::int64_t cardId = ctxLastId(db);
        db.execute("INSERT INTO customer_package_transactions (customer_package_id, type, sessions_delta, "
                   "sessions_after, value_delta, value_after, ticket_id, staff_id, session_id, created_at) "
                   "VALUES (?, 'purchase', ?, ?, ?, ?, ?, ?, ?, ?)",
                   {cardId, ctxOptional(definition->totalSessions), ctxOptional(definition->totalSessions),
                    ctxOptional(definition->faceValue), ctxOptional(definition->faceValue), ticketId,
                    ctxOptional(line.sellerStaffId), sessionId, nowSecs});
        const double commission = pricing::earnedPackageSaleCommission(
            definition->saleCommissionType, definition->saleCommissionFlat.value_or(0), line.price,
            definition->saleCommissionRate.value_or(0));
        db.execute("UPDATE ticket_packages SET sale_commission_rate = ?, sale_commission_type = ?, "
                   "sale_commission_flat = ?, sale_commission_amount = ? WHERE id = ?",
                   {ctxOptional(definition->saleCommissionRate), definition->saleCommissionType,
                    ctxOptional(definition->saleCommissionFlat), commission, line.id});
    }
    return total;
}

// Service lines paid by package sessions draw them, every package checked before any is written.
// Returns the commission base of each redeemed line.
std::map<std::int64_t, double> ctxRedeemPackageSessions(db::AppDatabase& db, const db::Ticket& ticket,
                                                        std::optional<std::int64_t> customerId,
                                                        std::int64_t sessionId, const db::DateTime& now) {
    std::map<std::int64_t, double> bases;
    const auto lines =
        db.ticketServices().select(db::Where("ticket_id = ? AND customer_package_id IS NOT NULL", {ticket.id}),
                                   "ORDER BY id");
    if (lines.empty())
        return bases;
    const auto drawn = ctxDrawnPackageLines(db, ticket.id);
    std::vector<std::pair<std::int64_t, std::vector<const db::TicketService*>>> groups;
    for (const auto& line : lines) {
        const auto card = db.customerPackages().selectOne(db::Where("id = ?", {*line.customerPackageId}));
        if (card)
            bases[line.id] = packageRedemptionCommissionBase(*card);
        if (drawn.count(line.id))
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return g.first == *line.customerPackageId; });
        if (group == groups.end())
            group = groups.insert(groups.end(),
                                  std::make_pair(*line.customerPackageId, std::vector<const db::TicketService*>{}));
        group->second.push_back(&line);
    }

    const std::set<std::int64_t> guests = partyGuestCustomerIdsOf(db, ticket);
    std::vector<db::CustomerPackage> cards;
    for (const auto& [packageId, groupLines] : groups) {
        const auto card = db.customerPackages().selectOne(db::Where("id = ?", {packageId}));
        if (!card || card->status != "active")
            ctxRefuse(400, "package_invalid");
        for (const auto* line : groupLines)
            if (redemptionCardOwner(guests, line->customerId, customerId) != card->customerId)
                ctxRefuse(400, "package_wrong_customer");
        if (card->expiresAt && card->expiresAt->storedSeconds() < now.storedSeconds())
            ctxRefuse(400, "package_expired");
        for (const auto* line : groupLines) {
            const auto category = db.selectValue("SELECT category_id FROM services WHERE id = ?", {line->serviceId});
            const std::optional<std::int64_t> categoryId = category ? ctxOptionalInt(*category) : std::nullopt;
            if (!packageCoversCategory(card->categoryIds, card->serviceId, categoryId, line->serviceId))
                ctxRefuse(400, "package_wrong_service");
        }
        const auto count = static_cast<std::int64_t>(groupLines.size());
        if (card->type == "value")
            ctxRefuse(400, "package_invalid");
        if (card->type == "period")
            ctxCheckPeriodCaps(db, *card, count, now);
        else if (card->remainingSessions.value_or(0) < count)
            ctxRefuse(400, "package_insufficient");
        cards.push_back(*card);
    }

    const std::int64_t nowSecs = now.storedSeconds();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& card = cards[g];
        const bool period = card.type == "period";
        std::int64_t remaining = card.remainingSessions.value_or(0);
        for (const auto* line : groups[g].second) {
            db::SqlValue delta = nullptr;
            db::SqlValue after = nullptr;
            if (!period) {
                --remaining;
                delta = std::int64_t{-1};
                after = remaining;
            }
            db.execute("INSERT INTO customer_package_transactions (customer_package_id, type, sessions_delta, "
                       "sessions_after, ticket_id, ticket_service_id, session_id, created_at) "
                       "VALUES (?, 'redeem', ?, ?, ?, ?, ?, ?)",
                       {card.id, delta, after, ticket.id, line->id, sessionId, nowSecs});
        }
        if (period) {
            db.execute("UPDATE customer_packages SET updated_at = ?, version = version + 1, synced_to_cloud = 0 "
                       "WHERE id = ?",
                       {nowSecs, card.id});
        } else {
            const std::string status = remaining > 0 ? "active" : "depleted";
            db.execute("UPDATE customer_packages SET remaining_sessions = ?, status = ?, updated_at = ?, "
                       "version = version + 1, synced_to_cloud = 0 WHERE id = ?",
                       {remaining, status, nowSecs, card.id});
        }
    }
    return bases;
}

// Freezes what each line earns: the discount the commission is figured on, each staff member's share
// of every service line, and the product sellers' commission.
void ctxSnapshotCommissions(db::AppDatabase& db, std::int64_t ticketId, const db::StoreSetting& settings,
                            const std::map<std::int64_t, double>& bases) {
    const bool onDiscounted = settings.commissionOnDiscounted;
    const std::int64_t flag = onDiscounted ? 1 : 0;
    db.execute("UPDATE ticket_services SET commission_discount = CASE WHEN ? = 1 AND discount_share > 0 THEN "
               "discount_share END WHERE ticket_id = ?",
               {flag, ticketId});
    const QString mode = QString::fromStdString(settings.commissionMode);
    for (const auto& line : db.ticketServices().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id")) {
        const auto service = db.services().selectOne(db::Where("id = ?", {line.serviceId}));
        std::optional<double> base;
        if (auto it = bases.find(line.id); it != bases.end())
            base = it->second;
        for (const auto& assignment :
             db.staffAssignments().select(db::Where("ticket_service_id = ?", {line.id}), "ORDER BY id")) {
            const auto staff = db.staff().selectOne(db::Where("id = ?", {assignment.staffId}));
            std::optional<QString> serviceType;
            if (service)
                serviceType = QString::fromStdString(service->commissionType);
            std::optional<QString> staffType;
            if (staff)
                staffType = QString::fromStdString(staff->commissionType);
            const auto resolved = utils::resolveLineCommission(
                mode, service ? service->commissionFlat : std::nullopt, serviceType,
                staff ? staff->commissionFlat : std::nullopt, staffType, service ? service->defaultCommissionRate : 0.0,
                staff ? staff->defaultCommissionRate : 0.0);
            const std::string type = resolved.type.toStdString();
            const bool flat = type == "flat";
            const auto earned =
                pricing::earnedServiceCommission(base, type, line.commissionDiscount.value_or(0),
                                                 flat ? resolved.flat : 0.0, line.price, resolved.rate,
                                                 assignment.ratio);
            const db::SqlValue flatValue = flat ? db::SqlValue(resolved.flat) : db::SqlValue(nullptr);
            db.execute("UPDATE staff_assignments SET commission_rate = ?, commission_type = ?, commission_flat = ?, "
                       "commission_base = ?, commission_amount = ?, commission_reversed_at = NULL, "
                       "commission_reversed_session_id = NULL, commission_reversed_amount = NULL WHERE id = ?",
                       {resolved.rate, type, flatValue, ctxOptional(base), ctxOptional(earned), assignment.id});
        }
    }
    for (const auto& line : db.ticketProducts().select(db::Where("ticket_id = ?", {ticketId}), "ORDER BY id")) {
        if (!line.sellerStaffId)
            continue;
        const auto snap = pricing::productCommissionSnapshot(
            onDiscounted, settings.productCommissionType, settings.productCommissionFlat,
            settings.productCommissionRate, line.price, line.quantity, line.discountShare);
        // The column a type does not use keeps what it held.
        const db::SqlValue rate = ctxOptional(snap.commissionRate ? snap.commissionRate : line.commissionRate);
        const db::SqlValue flat = ctxOptional(snap.commissionFlat ? snap.commissionFlat : line.commissionFlat);
        db.execute("UPDATE ticket_products SET commission_type = ?, commission_rate = ?, commission_flat = ?, "
                   "commission_discount = ?, commission_amount = ?, commission_reversed_at = NULL, "
                   "commission_reversed_session_id = NULL, commission_reversed_amount = NULL WHERE id = ?",
                   {snap.commissionType, rate, flat, ctxOptional(snap.commissionDiscount), snap.commissionAmount,
                    line.id});
    }
}

} // namespace

CheckoutTransactionRoute::CheckoutTransactionRoute(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      logger_(deps.obsLogger) {}

void CheckoutTransactionRoute::mount(Router& router) {
    router.post("/api/tickets/<id>/checkout", [this](HttpRequest& q) {
        return guarded(q, [&] {
            IdempotentCommandOptions options;
            options.replayApproval = recordedReplayApproval(db_, ReplayApprovalScope::checkout, q.params.at(0));
            options.targetIds = {"ticket:" + q.params.at(0)};
            return runIdempotentCommand(
                db_, tokens_, q, [this](HttpRequest& r) { return checkout(r); }, options);
        });
    });
}

std::optional<HttpResponse> CheckoutTransactionRoute::checkoutPreflight(const HttpRequest& request,
                                                                       std::int64_t ticketId,
                                                                       const nlohmann::json& body) {
    std::optional<HttpResponse> refusal;
    try {
        db_.transaction([&] {
            HttpRequest dryRun = request;
            dryRun.body = body.dump();
            dryRun.params = {std::to_string(ticketId)};
            HttpResponse answer = guarded(dryRun, [&] { return checkout(dryRun, true); });
            if (answer.status != 200)
                refusal = std::move(answer);
            throw CtxDryRunDone{};
        });
    } catch (const CtxDryRunDone&) {
    }
    return refusal;
}

HttpResponse CheckoutTransactionRoute::checkout(HttpRequest& request, bool preflight) {
    // Before the transaction: the shape of the request and the refusals that need no rows.
    const auto ticketId = parseDecimal(request.params.at(0));
    if (!ticketId)
        throw std::invalid_argument("ticket id is not an integer");
    const CtxJson body = CtxJson::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        throw std::invalid_argument("body is not a JSON object");
    const auto paymentsIt = body.find("payments");
    if (paymentsIt == body.end() || !paymentsIt->is_array())
        throw std::invalid_argument("payments is not a list");
    std::vector<CtxJson> legs;
    for (const auto& leg : *paymentsIt) {
        if (!leg.is_object())
            throw std::invalid_argument("a payment is not an object");
        legs.push_back(leg);
    }

    for (const auto& leg : legs) {
        const QString method = QString::fromStdString(ctxMethodOf(leg));
        if (!models::isCheckoutTenderMethod(method) && !method.startsWith(QStringLiteral("custom:")))
            return HttpResponse::error(400, "invalid_payment_method");
    }
    for (const auto& leg : legs) {
        auto it = leg.find("unbookedChargeId");
        if (it == leg.end() || it->is_null())
            continue;
        if (!it->is_number_integer() || ctxMethodOf(leg) != "credit_card")
            return HttpResponse::error(400, "invalid_unbooked_charge_leg");
    }

    std::vector<std::optional<std::int64_t>> egiftIds;
    int giftLegs = 0;
    bool egiftFractional = false;
    for (const auto& leg : legs) {
        const std::string method = ctxMethodOf(leg);
        if (method == "gift_card" || method == "egift_card")
            ++giftLegs;
        if (method != "egift_card")
            continue;
        egiftIds.push_back(ctxInteger(leg, "egiftDeductionId"));
        egiftFractional = egiftFractional || !ctxIsWholeCents(ctxNumber(leg, "amount"));
    }
    if (!egiftIds.empty() || preflight) {
        bool invalid = giftLegs > 1 || egiftFractional;
        if (preflight)
            invalid = invalid || egiftIds.size() != 1 || egiftIds.front().has_value();
        else
            invalid = invalid || std::any_of(egiftIds.begin(), egiftIds.end(), [](auto& id) { return !id; });
        if (invalid)
            return HttpResponse::error(409, "egift_deduction_invalid");
    }

    double manualDiscount = 0;
    std::string discountSource;
    if (auto d = body.find("discount"); d != body.end() && d->is_object()) {
        manualDiscount = ctxNumber(*d, "amount");
        if (auto s = d->find("source"); s != d->end() && s->is_string())
            discountSource = s->get<std::string>();
    }
    const db::DateTime now = instantOf(clock_);
    std::int64_t redeemPoints = 0;
    if (auto l = body.find("loyalty"); l != body.end() && l->is_object())
        redeemPoints = static_cast<std::int64_t>(std::trunc(ctxNumber(*l, "redeemPoints")));
    const bool taxExempt =
        body.contains("taxExempt") && body["taxExempt"].is_boolean() && body["taxExempt"].get<bool>();

    const bool paysWithStoredValue = redeemPoints > 0 || std::any_of(legs.begin(), legs.end(), [](const CtxJson& leg) {
                                         return ctxStoredValueMethod(ctxMethodOf(leg));
                                     });
    if (paysWithStoredValue && ctxCount(db_, "SELECT COUNT(*) FROM ticket_gift_cards WHERE ticket_id = ?", {*ticketId}))
        return HttpResponse::error(400, "gift_card_pay_for_card");
    if (paysWithStoredValue && ctxCount(db_, "SELECT COUNT(*) FROM ticket_packages WHERE ticket_id = ?", {*ticketId}))
        return HttpResponse::error(400, "package_pay_for_card");

    const db::StoreSetting settings = db::readStoreSettings(db_);

    std::optional<QString> depositWarning; // reported once the sale is kept
    try {
        db_.transaction([&] {
            // The ticket and what may stop it before any money moves.
            const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {*ticketId}));
            if (!ticket)
                ctxRefuse(404, "ticket_not_found");
            if (!utils::isEditableTicketStatus(QString::fromStdString(ticket->status)))
                ctxRefuse(409, "ticket_closed");
            for (const auto& row : db_.select("SELECT id FROM egift_deductions WHERE ticket_id = ? AND status IN "
                                              "('pending', 'succeeded') ORDER BY id",
                                              {*ticketId})) {
                const auto id = std::get<std::int64_t>(row.at(0));
                if (std::find(egiftIds.begin(), egiftIds.end(), std::optional<std::int64_t>(id)) == egiftIds.end())
                    ctxRefuse(409, "egift_lock", {{"ticketId", *ticketId}});
            }
            for (const auto& leg : legs) {
                const auto name = models::customTenderName(QString::fromStdString(ctxMethodOf(leg)));
                if (name && !ctxCount(db_, "SELECT COUNT(*) FROM payment_types WHERE name = ?",
                                      {db::SqlValue(name->toStdString())}))
                    ctxRefuse(400, "invalid_payment_method");
            }
            // The till session every row of this sale is booked to.
            const std::int64_t sessionId = currentOpenSession(db_, now.toLocalTime());

            const bool firstCheckout =
                ctxCount(db_, "SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND amount > 0", {*ticketId}) == 0;
            const bool sellsGiftCards =
                ctxCount(db_, "SELECT COUNT(*) FROM ticket_gift_cards WHERE ticket_id = ?", {*ticketId}) > 0;
            const bool sellsPackages =
                ctxCount(db_, "SELECT COUNT(*) FROM ticket_packages WHERE ticket_id = ?", {*ticketId}) > 0;
            const bool sellsCertificates =
                ctxCount(db_, "SELECT COUNT(*) FROM ticket_vouchers WHERE ticket_id = ?", {*ticketId}) > 0;
            if (ctxCount(db_,
                         "SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND method = 'egift_card' AND amount > 0",
                         {*ticketId})) {
                if (sellsGiftCards)
                    ctxRefuse(400, "gift_card_pay_for_card");
                if (sellsPackages || sellsCertificates)
                    ctxRefuse(400, "package_pay_for_card");
            }

            // Pricing on the server, from the stored lines.
            const PricingBuckets buckets = bucketsFromTicket(db_, *ticketId);
            const auto customerId = primaryCustomerOf(db_, *ticketId);
            std::int64_t pointsBalance = 0;
            std::optional<double> totalSpend;
            std::optional<db::Customer> customer;
            if (customerId)
                customer = db_.customers().selectOne(db::Where("id = ?", {*customerId}));
            if (customer) {
                pointsBalance = customer->pointsBalance;
                totalSpend = customer->totalSpend;
            }
            const CollectedAmounts collected = alreadyCollected(db_, *ticketId);
            CheckoutCashierChoices choices = parseCheckoutCashierChoices(body, pointsBalance, settings);
            choices.redeemPointsRequested = redeemPoints;
            const auto tierRate = verifiedTierDiscountRate(db_, choices.tierDiscountRate, totalSpend);
            const pricing::CheckoutQuote quote = pricing::priceCheckout(
                pricingInputFrom(buckets, settings, choices, collected, manualDiscount, tierRate, taxExempt));

            // Certificates sold or drawn need the certificate service, which this store does not run:
            // such a sale is refused whole rather than half written.
            if (ctxCount(db_,
                         "SELECT COUNT(*) FROM ticket_packages l JOIN service_packages d ON d.id = l.package_id "
                         "WHERE l.ticket_id = ? AND d.is_certificate = 1",
                         {*ticketId}))
                ctxRefuse(409, "certificate_not_a_package");
            if (sellsCertificates && paysWithStoredValue)
                ctxRefuse(400, "package_pay_for_card");
            if (sellsCertificates ||
                ctxCount(db_, "SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ? AND voucher_id IS NOT NULL",
                         {*ticketId}))
                ctxRefuse(409, "voucher_service_unavailable");

            const DepositCreditRead deposit = readDepositCredit(db_, *ticketId, quote.amountDue);
            std::optional<double> quotedTotal;
            if (auto q = body.find("quotedTotal"); q != body.end() && q->is_number())
                quotedTotal = q->get<double>();
            if (!pricing::quotedTotalAgrees(quotedTotal, quote.total)) {
                CtxOJson breakdown = depositQuoteFields(deposit.credit, quote.amountDue);
                // The quote's members follow the deposit's; the quote is held so the loop does not walk a
                // temporary that is gone.
                const CtxOJson quoteMembers = pricing::checkoutQuoteJson(quote);
                for (const auto& [key, value] : quoteMembers.items())
                    breakdown[key] = value;
                ctxRefuse(409, "price_changed", breakdown);
            }

            std::vector<std::int64_t> depositLegCents;
            for (const auto& leg : legs)
                if (ctxMethodOf(leg) == "online_deposit")
                    depositLegCents.push_back(ctxCents(ctxNumber(leg, "amount")));
            switch (deposit.credit.kind) {
            case DepositCreditKind::credit:
                if (deposit.credit.creditedCents > 0
                        ? depositLegCents.size() != 1 || depositLegCents.front() != deposit.credit.creditedCents
                        : !depositLegCents.empty())
                    ctxRefuse(409, "deposit_credit_changed");
                break;
            case DepositCreditKind::notCaptured:
                ctxRefuse(409, "deposit_not_captured");
            case DepositCreditKind::none:
                if (!depositLegCents.empty())
                    ctxRefuse(400, "unexpected_deposit_leg");
                break;
            }
            for (const auto& leg : legs)
                if (const auto charge = ctxInteger(leg, "unbookedChargeId"))
                    ctxRefuse(409, "unbooked_charge_not_applicable", {{"unbookedChargeId", *charge}});

            double totalPaid = 0;
            std::vector<const CtxJson*> paidLegs;
            for (const auto& leg : legs) {
                const double amount = ctxNumber(leg, "amount");
                totalPaid += amount;
                if (ctxMethodOf(leg) != "online_deposit" && amount > 0)
                    paidLegs.push_back(&leg);
            }

            if (taxExempt) {
                const std::string exemptToken = request.header("X-Tax-Exempt-Token");
                if (!exemptToken.empty()) {
                    HttpRequest delegated = request;
                    delegated.headers.set("X-Action-Token", exemptToken);
                    requirePermission(delegated, Permission::taxExempt, tokens_);
                } else {
                    requirePermission(request, Permission::taxExempt, tokens_);
                }
            }
            if (pricing::discountNeedsApproval(false, manualDiscount, quote.discountBase, settings.discountPinThreshold,
                                               quote.tierDiscountAmount))
                requirePermission(request, Permission::overrideDiscount, tokens_);

            // The tender legs.
            const auto choice = pricing::storeAdjustmentChoice(settings.pricingAdjustmentMode, settings.surchargeRate,
                                                               settings.cashDiscountRate);
            std::vector<pricing::TenderLegAmount> tenderLegs;
            for (const auto& leg : legs)
                tenderLegs.push_back({ctxNumber(leg, "amount"), ctxMethodOf(leg)});
            const pricing::TenderAdjustment adjusted = pricing::adjustTenders(
                tenderLegs, choice.mode, quote.adjustableBase, choice.rate, quote.tipAmount, quote.total);
            std::optional<double> singleLegTip;
            if (paidLegs.size() == 1)
                singleLegTip = std::min(quote.tipAmount, ctxNumber(*paidLegs.front(), "amount"));

            const std::int64_t nowSecs = now.storedSeconds();
            double terminalCorrections = 0;
            std::vector<std::string> mismatchNotes;
            for (std::size_t i = 0; i < legs.size(); ++i) {
                const CtxJson& leg = legs[i];
                const std::string method = ctxMethodOf(leg);
                const double amount = method == "online_deposit"
                                          ? static_cast<double>(deposit.credit.creditedCents) / 100.0
                                          : ctxNumber(leg, "amount");
                std::optional<std::int64_t> egiftDeduction;
                std::optional<std::int64_t> packageOfLeg;
                if (method == "gift_card" &&
                    (!leg.contains("code") || !leg["code"].is_string() || leg["code"].get<std::string>().empty()))
                    ctxRefuse(409, "gift_card_code_required");
                if (method == "store_credit") {
                    if (!customer)
                        ctxRefuse(409, "store_credit_no_customer");
                    const double balance =
                        ctxDouble(db_.selectValue("SELECT store_credit FROM customers WHERE id = ?", {customer->id}));
                    if (balance < amount - 1e-9)
                        ctxRefuse(409, "store_credit_insufficient");
                    const double after = static_cast<double>(ctxCents(balance - amount)) / 100.0;
                    db_.execute("UPDATE customers SET store_credit = ?, version = version + 1, synced_to_cloud = 0 "
                                "WHERE id = ?",
                                {after, customer->id});
                    db_.execute("INSERT INTO store_credit_transactions (customer_id, type, amount, balance_after, "
                                "ticket_id, created_at) VALUES (?, 'redeem', ?, ?, ?, ?)",
                                {customer->id, -amount, after, *ticketId, nowSecs});
                } else if (method == "gift_card") {
                    if (amount <= 0)
                        ctxRefuse(409, "gift_card_amount_invalid");
                    const auto card = db_.select("SELECT id, balance FROM gift_cards WHERE code = ? AND active = 1",
                                                 {leg["code"].get<std::string>()});
                    if (card.empty())
                        ctxRefuse(409, "gift_card_invalid");
                    const std::int64_t cardId = std::get<std::int64_t>(card.front().at(0));
                    const double balance = ctxDouble(card.front().at(1));
                    if (balance < amount - 1e-9)
                        ctxRefuse(409, "gift_card_insufficient");
                    const double after = ctxRound2(balance - amount);
                    db_.execute("UPDATE gift_cards SET balance = ?, version = version + 1, synced_to_cloud = 0 "
                                "WHERE id = ?",
                                {after, cardId});
                    db_.execute("INSERT INTO gift_card_transactions (gift_card_id, type, amount, balance_after, "
                                "ticket_id, created_at) VALUES (?, 'redeem', ?, ?, ?, ?)",
                                {cardId, -amount, after, *ticketId, nowSecs});
                } else if (method == "egift_card" && !preflight) {
                    const auto id = *ctxInteger(leg, "egiftDeductionId");
                    const int changed = db_.execute(
                        "UPDATE egift_deductions SET status = 'consumed', updated_at = ?, version = version + 1, "
                        "synced_to_cloud = 0 WHERE id = ? AND ticket_id = ? AND status = 'succeeded' AND "
                        "amount_cents = ?",
                        {nowSecs, id, *ticketId, ctxCents(amount)});
                    if (changed != 1)
                        ctxRefuse(409, "egift_deduction_invalid");
                    egiftDeduction = id;
                } else if (method == "package") {
                    packageOfLeg = ctxDrawValuePackage(db_, leg, amount, customerId, *ticketId, settings, taxExempt,
                                                       sessionId, now);
                }

                double adjustment = adjusted.legs.at(i).adjustment;
                const auto cardIt = leg.find("card");
                const bool hasCard = method == "credit_card" && cardIt != leg.end() && cardIt->is_object();
                if (hasCard && cardIt->contains("chargedAmount") && (*cardIt)["chargedAmount"].is_number()) {
                    const double charged = (*cardIt)["chargedAmount"].get<double>();
                    const double charge = adjusted.legs.at(i).charge;
                    if (std::fabs(charged - charge) > 0.005) {
                        const double corrected = ctxRound2(charged - amount);
                        const std::string note =
                            "terminal charged " + ctxDecimal(charged) + " but server computed " + ctxDecimal(charge) +
                            " for this credit_card leg (bill-space amount=" + ctxDecimal(amount) +
                            ") — adjustment corrected from " + ctxDecimal(adjustment) + " to " + ctxDecimal(corrected) +
                            " to record the real charge; needs manual review.";
                        if (!preflight)
                            qWarning().noquote() << QStringLiteral("ERROR: payment mismatch on ticket %1 leg %2: %3")
                                                        .arg(*ticketId)
                                                        .arg(i)
                                                        .arg(QString::fromStdString(note));
                        mismatchNotes.push_back(note);
                        terminalCorrections += corrected - adjustment;
                        adjustment = corrected;
                    }
                }
                std::optional<double> tendered;
                if (auto t = leg.find("tendered"); t != leg.end() && t->is_number())
                    tendered = t->get<double>();
                db_.execute("INSERT INTO payments (ticket_id, method, amount, adjustment, paid_at, session_id, "
                            "customer_package_id, tendered_amount, egift_deduction_id) VALUES (?, ?, ?, ?, ?, ?, "
                            "?, ?, ?)",
                            {*ticketId, method, amount, adjustment, nowSecs, sessionId, ctxOptional(packageOfLeg),
                             ctxOptional(tendered),
                             ctxOptional(egiftDeduction)});
                const std::int64_t paymentId = ctxLastId(db_);
                if (!hasCard)
                    continue;
                const CtxJson& card = *cardIt;
                std::string order = card.contains("merchantOrderNo") && card["merchantOrderNo"].is_string()
                                        ? card["merchantOrderNo"].get<std::string>()
                                        : std::string();
                if (order.empty() && !preflight)
                    qWarning().noquote()
                        << QStringLiteral("WARN: card_transactions written with empty merchant_order_no for ticket %1")
                               .arg(*ticketId);
                std::optional<double> cardTip;
                if (card.contains("tipAmount") && card["tipAmount"].is_number())
                    cardTip = card["tipAmount"].get<double>();
                else
                    cardTip = singleLegTip;
                const std::string transType = card.contains("transType") && card["transType"].is_string()
                                                  ? card["transType"].get<std::string>()
                                                  : std::string("sale");
                db_.execute("INSERT INTO card_transactions (ticket_id, payment_id, merchant_order_no, trans_no, "
                            "trans_type, trans_status, amount, tip_amount, auth_code, ref_no, card_last4, card_brand, "
                            "pay_scenario, response_code, transport, terminal_ip, batch_no, merchant_no, created_at) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            {*ticketId, paymentId, order, ctxOptionalText(card, "transNo"), transType,
                             ctxOptionalText(card, "transStatus"), ctxRound2(amount + adjustment), ctxOptional(cardTip),
                             ctxOptionalText(card, "authCode"), ctxOptionalText(card, "refNo"),
                             ctxOptionalText(card, "cardLast4"), ctxOptionalText(card, "cardBrand"),
                             ctxOptionalText(card, "payScenario"), ctxOptionalText(card, "responseCode"),
                             ctxOptionalText(card, "transport"), ctxOptionalText(card, "terminalIp"),
                             ctxOptionalText(card, "batchNo"), ctxOptionalText(card, "merchantNo"), nowSecs});
            }
            if (legs.empty())
                db_.execute("INSERT INTO payments (ticket_id, method, amount, adjustment, paid_at, session_id) "
                            "VALUES (?, 'cash', 0, 0, ?, ?)",
                            {*ticketId, nowSecs, sessionId});

            // The booking's deposit ledger: the part of the deposit this sale leaves over, and a retained
            // deposit credited to the sale. Rows are keyed by booking, kind and ticket, so they are written once.
            const std::int64_t surplusCents = std::max<std::int64_t>(deposit.credit.surplusCents, 0);
            const std::int64_t reversalCents =
                deposit.credit.retained && deposit.credit.creditedCents > 0 ? -deposit.credit.creditedCents : 0;
            if (surplusCents != 0 || reversalCents != 0) {
                if (deposit.cloudBookingId && !deposit.cloudBookingId->empty()) {
                    const std::string source = "ticket:" + std::to_string(*ticketId);
                    if (surplusCents != 0)
                        ctxRecordDeposit(db_, surplusCents, deposit.appointmentId, *deposit.cloudBookingId, "surplus",
                                         source, nowSecs);
                    if (reversalCents != 0)
                        ctxRecordDeposit(db_, reversalCents, deposit.appointmentId, *deposit.cloudBookingId,
                                         "reversal", source, nowSecs);
                } else if (!preflight) {
                    depositWarning = QStringLiteral("[CheckoutTransactionRoute] online deposit credited but its "
                                                    "appointment has no cloud booking id: surplus/reversal ledger "
                                                    "rows not written (ticket %1, appointment %2, surplus %3, "
                                                    "reversal %4 cents)")
                                         .arg(*ticketId)
                                         .arg(deposit.appointmentId.value_or(0))
                                         .arg(surplusCents)
                                         .arg(reversalCents);
                }
            }

            // Gift cards sold on the ticket are issued or topped up.
            double giftCardSaleTotal = 0;
            for (const auto& line : db_.select("SELECT code, amount, promo_rule_id FROM ticket_gift_cards WHERE "
                                               "ticket_id = ? ORDER BY id",
                                               {*ticketId})) {
                const std::string code = std::get<std::string>(line.at(0));
                const double amount = ctxDouble(line.at(1));
                giftCardSaleTotal += amount;
                const auto card = db_.select("SELECT id, balance, active FROM gift_cards WHERE code = ?", {code});
                std::int64_t cardId = 0;
                if (card.empty()) {
                    db_.execute("INSERT INTO gift_cards (code, balance, active, created_at, updated_at) "
                                "VALUES (?, ?, 1, ?, ?)",
                                {code, amount, nowSecs, nowSecs});
                    cardId = ctxLastId(db_);
                    db_.execute("INSERT INTO gift_card_transactions (gift_card_id, type, amount, balance_after, "
                                "ticket_id, created_at) VALUES (?, 'issue', ?, ?, ?, ?)",
                                {cardId, amount, amount, *ticketId, nowSecs});
                } else {
                    cardId = std::get<std::int64_t>(card.front().at(0));
                    if (std::get<std::int64_t>(card.front().at(2)) == 0)
                        ctxRefuse(409, "card_inactive");
                    const double after = ctxRound2(ctxDouble(card.front().at(1)) + amount);
                    db_.execute("UPDATE gift_cards SET balance = ?, updated_at = ?, version = version + 1, "
                                "synced_to_cloud = 0 WHERE id = ?",
                                {after, nowSecs, cardId});
                    db_.execute("INSERT INTO gift_card_transactions (gift_card_id, type, amount, balance_after, "
                                "ticket_id, created_at) VALUES (?, 'topup', ?, ?, ?, ?)",
                                {cardId, amount, after, *ticketId, nowSecs});
                }
                if (!std::holds_alternative<std::int64_t>(line.at(2)))
                    continue;
                const auto rule = db_.select("SELECT bonus, threshold FROM gift_card_promo_rules WHERE id = ? AND "
                                             "enabled = 1 AND (starts_at IS NULL OR starts_at <= ?) AND (ends_at IS "
                                             "NULL OR ends_at > ?)",
                                             {line.at(2), nowSecs, nowSecs});
                if (rule.empty() || std::fabs(amount - ctxDouble(rule.front().at(1))) > 0.005)
                    continue;
                const double bonus = ctxDouble(rule.front().at(0));
                const double after = ctxRound2(
                    ctxDouble(db_.selectValue("SELECT balance FROM gift_cards WHERE id = ?", {cardId})) + bonus);
                db_.execute("UPDATE gift_cards SET balance = ?, updated_at = ?, version = version + 1, "
                            "synced_to_cloud = 0 WHERE id = ?",
                            {after, nowSecs, cardId});
                db_.execute("INSERT INTO gift_card_transactions (gift_card_id, type, amount, balance_after, ticket_id, "
                            "created_at, promo_rule_id) VALUES (?, 'promo', ?, ?, ?, ?, ?)",
                            {cardId, bonus, after, *ticketId, nowSecs, line.at(2)});
            }
            const double packageSaleTotal = ctxSellPackages(db_, *ticketId, sessionId, now);
            const std::map<std::int64_t, double> commissionBases =
                ctxRedeemPackageSessions(db_, *ticket, customerId, sessionId, now);

            // Line taxes and discount shares, as priced.
            for (std::size_t i = 0; i < buckets.serviceLineIds.size(); ++i)
                db_.execute(
                    "UPDATE ticket_services SET tax = ?, discount_share = ? WHERE id = ?",
                    {ctxAt(quote.serviceLineTaxes, i), ctxAt(quote.serviceDiscountShares, i), buckets.serviceLineIds[i]});
            for (std::size_t i = 0; i < buckets.productLineIds.size(); ++i)
                db_.execute(
                    "UPDATE ticket_products SET tax = ?, discount_share = ? WHERE id = ?",
                    {ctxAt(quote.productLineTaxes, i), ctxAt(quote.productDiscountShares, i), buckets.productLineIds[i]});

            ctxSnapshotCommissions(db_, *ticketId, settings, commissionBases);
            for (std::size_t i = 0; i < buckets.taxablePackageLineIds.size(); ++i)
                db_.execute("UPDATE ticket_packages SET tax = ? WHERE id = ?",
                            {ctxAt(quote.packageLineTaxes, i), buckets.taxablePackageLineIds[i]});

            // The ticket row.
            const auto mode = choice.mode;
            std::optional<std::string> note = ticket->paymentMismatchNote;
            if (!mismatchNotes.empty()) {
                std::string joined = note && !note->empty() ? *note : std::string();
                for (const auto& n : mismatchNotes)
                    joined += (joined.empty() ? "" : "\n") + n;
                note = joined;
            }
            std::optional<std::int64_t> checkoutStaffId;
            if (auto s = body.find("checkoutStaffId"); s != body.end() && s->is_number())
                checkoutStaffId = static_cast<std::int64_t>(std::trunc(s->get<double>()));
            // Optional columns are bound from named values: GCC 12 mis-built a conditional inside this
            // long bind list (its destructor freed a value that was never built).
            const db::SqlValue packageTax = buckets.taxablePackageLineIds.empty() ? db::SqlValue(nullptr)
                                                                                  : db::SqlValue(quote.packageTax);
            const db::SqlValue surchargeRatePercent = mode == pricing::PricingAdjustmentMode::surcharge
                                                          ? db::SqlValue(choice.rate * 100)
                                                          : ctxOptional(ticket->surchargeRatePercent);
            const db::SqlValue cashDiscountRatePercent = mode == pricing::PricingAdjustmentMode::cashDiscount
                                                             ? db::SqlValue(choice.rate * 100)
                                                             : ctxOptional(ticket->cashDiscountRatePercent);
            db_.execute(
                "UPDATE tickets SET status = 'completed', updated_at = ?, subtotal = ?, tax = ?, package_tax = ?, "
                "surcharge = ?, cash_discount = ?, tax_rate_percent = ?, service_tax_rate_percent = ?, "
                "product_tax_rate_percent = ?, surcharge_rate_percent = ?, cash_discount_rate_percent = ?, "
                "payment_mismatch_note = ?, tip = ?, total = ?, products_subtotal = ?, gift_card_subtotal = ?, "
                "package_subtotal = ?, discount_amount = ?, discount_source = ?, checkout_staff_id = ?, "
                "tax_exempt = ? WHERE id = ?",
                {nowSecs,
                 quote.discountedServicesSubtotal,
                 quote.tax,
                 packageTax,
                 ctxRound2(ticket->surcharge + adjusted.surcharge + terminalCorrections),
                 ctxRound2(ticket->cashDiscount + adjusted.cashDiscount),
                 settings.taxRate * 100,
                 settings.serviceTaxRate * 100,
                 settings.productTaxRate * 100,
                 surchargeRatePercent,
                 cashDiscountRatePercent,
                 ctxOptionalText(note),
                 quote.tipAmount,
                 quote.total,
                 ctxPositive(quote.discountedProductsSubtotal),
                 ctxPositive(giftCardSaleTotal),
                 ctxPositive(packageSaleTotal),
                 ctxPositive(manualDiscount),
                 ctxOptionalText(discountSource.empty() ? std::nullopt : std::optional(discountSource)),
                 ctxOptional(checkoutStaffId),
                 ctxOptional(taxExempt ? std::optional<std::int64_t>(1) : std::nullopt),
                 *ticketId});

            // The tip split.
            if (quote.tipAmount > 0) {
                std::optional<std::vector<pricing::ManualTipShare>> manual;
                if (auto t = body.find("tipAllocations"); t != body.end() && !t->is_null()) {
                    if (!t->is_array())
                        throw std::invalid_argument("tipAllocations is not a list");
                    manual.emplace();
                    for (const auto& share : *t) {
                        if (!share.is_object())
                            throw std::invalid_argument("a tip share is not an object");
                        manual->push_back({static_cast<std::int64_t>(std::trunc(ctxNumber(share, "staffId"))),
                                           ctxCents(ctxNumber(share, "amountCents") / 100.0)});
                    }
                }
                std::vector<std::optional<std::int64_t>> packageSellers, productSellers;
                for (const auto& row : db_.select(
                         "SELECT seller_staff_id FROM ticket_packages WHERE ticket_id = ? ORDER BY id", {*ticketId}))
                    packageSellers.push_back(std::holds_alternative<std::int64_t>(row.at(0))
                                                 ? std::optional(std::get<std::int64_t>(row.at(0)))
                                                 : std::nullopt);
                for (const auto& row : db_.select(
                         "SELECT seller_staff_id FROM ticket_products WHERE ticket_id = ? ORDER BY id", {*ticketId}))
                    productSellers.push_back(std::holds_alternative<std::int64_t>(row.at(0))
                                                 ? std::optional(std::get<std::int64_t>(row.at(0)))
                                                 : std::nullopt);
                const auto fallback =
                    pricing::tipFallbackStaffId(packageSellers, productSellers, ticket->checkoutStaffId);
                const auto split = pricing::checkoutTipSplit(quote.tipAmount, manual, tipWeightLinesOf(db_, *ticketId),
                                                             fallback, ticket->checkoutStaffId);
                if (const auto* refusal = pricing::refusalOf(split))
                    ctxRefuse(refusal->status, refusal->error);
                const auto& tip = std::get<pricing::CheckoutTipSplit>(split);
                if (!tip.allocations.empty())
                    writeTipAllocations(db_, tip.allocations, now.msSinceEpoch(), sessionId, std::string(tip.source),
                                        *ticketId);
            }

            // Completion of the work and of the appointment.
            db_.execute("UPDATE ticket_services SET status = 'completed', completed_at = ?, synced_to_cloud = 0 "
                        "WHERE ticket_id = ? AND status <> 'completed'",
                        {nowSecs, *ticketId});
            if (ticket->appointmentId &&
                !ctxCount(db_,
                          "SELECT COUNT(*) FROM tickets WHERE appointment_id = ? AND status IN ('waiting', "
                          "'in_service')",
                          {*ticket->appointmentId}))
                if (db_.execute("UPDATE appointments SET status = 'completed', synced_to_cloud = 0, version = "
                                "version + 1 WHERE id = ? AND status = 'checked_in'",
                                {*ticket->appointmentId}) > 0)
                    db_.execute("DELETE FROM appointment_resources WHERE appointment_id = ?", {*ticket->appointmentId});

            // Visits, spend and points, counted once per sale.
            // Read back after the discount shares above are stored: the same base a refund later takes spend from.
            const double spendBase = ticketSpendBase(db_, *ticketId);
            if (firstCheckout) {
                const char* visit = "UPDATE customers SET visit_count = visit_count + 1, last_visit_at = ?, "
                                    "updated_at = ?, synced_to_cloud = 0 WHERE id = ?";
                for (const auto& row : db_.select("SELECT customer_id FROM ticket_customers WHERE ticket_id = ? AND "
                                                  "customer_id IS NOT NULL ORDER BY id",
                                                  {*ticketId}))
                    db_.execute(visit, {nowSecs, nowSecs, row.at(0)});
                for (const auto guest : partyGuestVisitorIds(db_, *ticketId))
                    db_.execute(visit, {nowSecs, nowSecs, guest});
                if (customer && ctxCents(spendBase) != 0)
                    db_.execute("UPDATE customers SET total_spend = total_spend + ?, updated_at = ?, "
                                "synced_to_cloud = 0 WHERE id = ?",
                                {spendBase, nowSecs, customer->id});
            }
            double pointsValue = firstCheckout ? 0 : ticket->pointsValue.value_or(0);
            const auto redemption = pricing::checkoutPointsRedemption(redeemPoints, quote);
            if (const auto* refusal = pricing::refusalOf(redemption))
                ctxRefuse(refusal->status, refusal->error);
            const std::int64_t redeemed = std::get<pricing::PointsRedemption>(redemption).points;
            if (settings.loyaltyEnabled && firstCheckout && customer) {
                const std::int64_t balance =
                    ctxCount(db_, "SELECT points_balance FROM customers WHERE id = ?", {customer->id});
                const double value = pricing::pointsValue(redeemed, settings.loyaltyRedeemPointsPerDollar);
                if (balance < redeemed || value > quote.total + 1e-9)
                    ctxRefuse(409, "insufficient_points");
                const double rate = settings.loyaltyEarnPointsPerDollar;
                const std::int64_t earned = spendBase > 0 && rate > 0 ? std::llround(spendBase * rate) : 0;
                db_.execute("UPDATE customers SET points_balance = ?, version = version + 1, synced_to_cloud = 0 "
                            "WHERE id = ?",
                            {balance + earned - redeemed, customer->id});
                if (redeemed > 0)
                    db_.execute("INSERT INTO loyalty_transactions (customer_id, ticket_id, type, points, created_at) "
                                "VALUES (?, ?, 'redeem', ?, ?)",
                                {customer->id, *ticketId, redeemed, nowSecs});
                if (earned > 0)
                    db_.execute("INSERT INTO loyalty_transactions (customer_id, ticket_id, type, points, created_at) "
                                "VALUES (?, ?, 'earn', ?, ?)",
                                {customer->id, *ticketId, earned, nowSecs});
                db_.execute("UPDATE tickets SET points_earned = ?, points_redeemed = ?, points_value = ? WHERE id = ?",
                            {ctxOptional(earned >= 1 ? std::optional(earned) : std::nullopt),
                             ctxOptional(redeemed >= 1 ? std::optional(redeemed) : std::nullopt), ctxPositive(value),
                             *ticketId});
                pointsValue = value;
            }

            // The money must add up before anything is kept.
            if (pricing::paymentTotalMismatch(giftCardSaleTotal + packageSaleTotal, totalPaid, quote.total, pointsValue,
                                              collected.netCollected))
                ctxRefuse(409, "payment_total_mismatch");

            ReplayApprovals::clear(db_, ReplayApprovalScope::checkout, *ticketId);
            if (preflight)
                throw CtxDryRunDone{};
        });
    } catch (const CtxDryRunDone&) {
        depositWarning.reset();
    }
    if (depositWarning) {
        qWarning().noquote() << *depositWarning;
        // The sale is kept; the missing ledger rows need someone to look, so the event goes upstream.
        if (logger_) {
            obs::ObsEventDraft event;
            event.type = "error";
            event.severity = obs::ObsSeverity::warning;
            event.message = depositWarning->toStdString();
            logger_->reportError(std::move(event));
        }
    }
    return HttpResponse::json(200, CtxOJson{{"ok", true}});
}

} // namespace glimmerpad::network
