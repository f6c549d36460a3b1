/*
 * Reads a customer's packages, usage, ledger and refund figures from JSON, and sends the requests
 * that refund, void, adjust or extend a package. Plain reads and the adjust and extend writes go
 * through send(), which returns the raw body; the two previews and commitReversal() build their
 * own request because they set headers, flags or timeouts. Both ways turn a 404 without an error
 * code into PackagesUnavailable. The static body builders prepare the JSON a caller hands to
 * commitReversal(). The functions at the end compute progress and new expiry from decoded values,
 * without any request.
 */
#include "features/customers/data/customer_package_repository.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"

#include <algorithm>

namespace glimmerpad::customers {

namespace json = models::json;

namespace {

std::string customerPackagePath(std::int64_t customerPackageId, const char* tail) {
    return "/api/customer-packages/" + std::to_string(customerPackageId) + tail;
}

// Works on whole cents, so no floating-point rounding gets into the text. The sign is written
// separately because integer division would lose it: -5 cents gives a = 5, 5 / 100 = 0 and a
// padded "05", so "-0.05". 1205 cents gives "12.05".
std::string customerPackageTwoDecimals(Money m) {
    const std::int64_t c = m.cents();
    const std::int64_t a = c < 0 ? -c : c;
    std::string cents = std::to_string(a % 100);
    if (cents.size() < 2)
        cents = "0" + cents;
    return std::string(c < 0 ? "-" : "") + std::to_string(a / 100) + "." + cents;
}

} // namespace

CustomerPackageDto CustomerPackageDto::fromJson(models::JsonView object) {
    json::requireObject(object, "customer package");
    CustomerPackageDto p;
    p.id = json::integer(object, "id");
    // Checked for its type but not kept, as the struct has no field for it. The saleTax and
    // allowProducts checks below do the same.
    json::checkInteger(object, "packageId");
    p.name = json::text(object, "name");
    // The type decides how the package is measured: isValueCard() compares it with "value", so a
    // package without a type is treated as a session card.
    p.type = json::optText(object, "type").value_or(QStringLiteral("sessions"));
    p.serviceId = json::optInteger(object, "serviceId");
    if (const auto ids = json::member(object, "categoryIds")) {
        if (!ids->isList())
            json::fail("categoryIds", "must be a list");
        for (const models::JsonView id : ids->elements()) {
            // The element's kind is tested before asInt64 reads it. An absent "categoryIds" leaves
            // the vector empty, which covers() takes as no category restriction.
            if (!id.isInteger() || id.isUnsigned())
                json::fail("categoryIds", "must hold integers");
            p.categoryIds.push_back(id.asInt64());
        }
    }
    p.totalSessions = json::optInteger(object, "totalSessions");
    p.remainingSessions = json::optInteger(object, "remainingSessions");
    p.paidAmount = json::money(object, "paidAmount");
    json::checkOptNumber(object, "saleTax");
    p.redemptionBase = json::optMoney(object, "redemptionBase");
    p.expiresAt = json::optDateTime(object, "expiresAt");
    p.status = json::text(object, "status");
    p.faceValue = json::optMoney(object, "faceValue");
    p.remainingValue = json::optMoney(object, "remainingValue");
    p.dailyLimit = json::optInteger(object, "dailyLimit");
    p.weeklyLimit = json::optInteger(object, "weeklyLimit");
    // The redeemed counts fall back to 0, while the limits above stay none, because a limit of 0
    // would mean something different from no limit.
    p.redeemedToday = json::optInteger(object, "redeemedToday").value_or(0);
    p.redeemedThisWeek = json::optInteger(object, "redeemedThisWeek").value_or(0);
    if (json::member(object, "allowProducts"))
        json::boolean(object, "allowProducts");
    p.ticketId = json::optInteger(object, "ticketId");
    return p;
}

bool CustomerPackageDto::usable(const QDateTime& now) const {
    // The comparison is strict, so a package expiring exactly at `now` is no longer usable.
    // activePackageCount() makes the same test inline; change the two together, or the count and
    // the usable packages will disagree.
    return status == u"active" && (!expiresAt || *expiresAt > now);
}

bool CustomerPackageDto::covers(std::optional<std::int64_t> categoryId, std::int64_t service) const {
    // A service restriction wins outright: when serviceId is set, the categories are not looked
    // at. Without one, an empty category list covers every service, and a filled one needs a known
    // category. With categoryIds {3, 4}, category 4 is covered, while category 5 or none is not.
    if (serviceId)
        return *serviceId == service;
    if (categoryIds.empty())
        return true;
    return categoryId && std::find(categoryIds.begin(), categoryIds.end(), *categoryId) != categoryIds.end();
}

models::CustomerPackageDto CustomerPackageDto::forSale() const {
    models::CustomerPackageDto p;
    p.id = id;
    p.name = name;
    p.type = type;
    // Narrows the 64-bit counts to the int fields of the sale model. None is carried over as none,
    // so a package without a daily or weekly limit does not turn into one with a limit of 0.
    const auto count = [](std::optional<std::int64_t> v) -> std::optional<int> {
        return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
    };
    p.remainingSessions = count(remainingSessions);
    p.dailyLimit = count(dailyLimit);
    p.weeklyLimit = count(weeklyLimit);
    p.redeemedToday = static_cast<int>(redeemedToday);
    p.redeemedThisWeek = static_cast<int>(redeemedThisWeek);
    p.status = status;
    p.expiresAt = expiresAt;
    p.serviceId = serviceId;
    p.categoryIds = categoryIds;
    return p;
}

CustomerPackageUsageDto CustomerPackageUsageDto::fromJson(models::JsonView object) {
    json::requireObject(object, "package usage");
    CustomerPackageUsageDto u;
    u.id = json::integer(object, "id");
    u.redeemedAt = json::dateTime(object, "redeemedAt");
    u.packageName = json::text(object, "packageName");
    u.serviceName = json::optText(object, "serviceName");
    u.orderNumber = json::optInteger(object, "orderNumber");
    // Checked but not kept; the usage struct has no ticket field.
    json::checkOptInteger(object, "ticketId");
    u.staffName = json::optText(object, "staffName");
    return u;
}

PackageRefundLegDto PackageRefundLegDto::fromJson(models::JsonView object) {
    json::requireObject(object, "refund leg");
    return {json::text(object, "method"), json::money(object, "amount")};
}

CustomerPackageTxnDto CustomerPackageTxnDto::fromJson(models::JsonView object) {
    json::requireObject(object, "package transaction");
    CustomerPackageTxnDto t;
    t.id = json::integer(object, "id");
    t.type = json::text(object, "type");
    t.sessionsDelta = json::optInteger(object, "sessionsDelta");
    // The resulting balances, the ticket and the clawback are only checked, here and below. The
    // ledger entry keeps the changes (sessionsDelta, valueDelta), not the balance after them.
    json::checkOptInteger(object, "sessionsAfter");
    t.createdAt = json::dateTime(object, "createdAt");
    json::checkOptInteger(object, "ticketId");
    t.valueDelta = json::optMoney(object, "valueDelta");
    json::checkOptNumber(object, "valueAfter");
    t.refundAmount = json::optMoney(object, "refundAmount");
    json::checkOptNumber(object, "clawbackAmount");
    t.note = json::optText(object, "note");
    t.refundLegs = json::list<PackageRefundLegDto>(object, "refundLegs");
    return t;
}

PackageRefundPreviewDto PackageRefundPreviewDto::fromJson(models::JsonView object) {
    json::requireObject(object, "refund preview");
    PackageRefundPreviewDto p;
    p.suggestedRefund = json::money(object, "suggestedRefund");
    // Must come after suggestedRefund is read, because that value is the fallback. Reading it
    // earlier would fall back to the struct's initial amount instead.
    p.suggestedRefundReal = json::optMoney(object, "suggestedRefundReal").value_or(p.suggestedRefund);
    json::checkNumber(object, "suggestedClawback");
    json::checkOptNumber(object, "sellerStaffId");
    p.sellerName = json::optText(object, "sellerName");
    p.sellerActive = json::boolean(object, "sellerActive");
    p.saleCommission = json::money(object, "saleCommission");
    p.paidAmount = json::optMoney(object, "paidAmount").value_or(Money::zero());
    p.deduction = json::optMoney(object, "deduction").value_or(Money::zero());
    p.refundBasis = json::optText(object, "refundBasis").value_or(QStringLiteral("none"));
    // These three stay none when the reply leaves them out, unlike paidAmount and deduction above,
    // which become zero. A caller can therefore tell an absent maximum from a maximum of zero.
    p.clawbackFor = json::optMoney(object, "clawbackFor");
    p.refundRealFor = json::optMoney(object, "refundRealFor");
    p.maxRefund = json::optMoney(object, "maxRefund");
    return p;
}

PackageReversalPreview PackageReversalPreview::fromJson(models::JsonView object) {
    json::requireObject(object, "reversal preview");
    PackageReversalPreview p;
    p.realAmount = json::optMoney(object, "realAmount").value_or(Money::zero());
    p.creditCardAmount = json::optMoney(object, "creditCardAmount").value_or(Money::zero());
    // Three outcomes are kept apart: true, false, and none when the member is absent or not a
    // boolean. Callers should not read none as false.
    if (const auto r = json::member(object, "terminalReversible"); r && r->isBoolean())
        p.terminalReversible = r->asBool();
    if (const auto payout = json::member(object, "payout"))
        p.payout = models::RefundPayoutPreview::fromJson(*payout);
    // Anything other than a list is ignored and leaves customTotals empty, whereas a payout that
    // is present is always handed to its own fromJson.
    if (const auto totals = json::member(object, "customTotals"); totals && totals->isList())
        p.customTotals = models::parseCustomTotals(*totals);
    return p;
}

QCoro::Task<std::string> CustomerPackageRepository::send(std::string method, std::string path,
                                                         std::optional<models::Json> body) {
    // The local copy shares ownership of the client, so it outlives the suspension at co_await
    // even if this repository is destroyed meanwhile. The other requests built by hand below do
    // the same.
    const std::shared_ptr<network::ApiClient> client = client_;
    try {
        const network::ApiReply reply = co_await client->send(network::ApiClient::make(std::move(method), std::move(path), std::move(body)));
        // Only the body is returned. Callers decode it after this coroutine ends, so a decode
        // error does not pass through the catch below.
        co_return reply.body;
    } catch (const network::ApiError& e) {
        // A refusal of the routes themselves carries an error code; an unserved route does not.
        if (e.reply && e.reply->status == 404 && e.errorCode().empty())
            throw PackagesUnavailable();
        throw;
    }
}

QCoro::Task<std::vector<CustomerPackageDto>> CustomerPackageRepository::forCustomer(std::int64_t customerId) {
    // Asks for inactive packages as well, so callers that want only spendable ones have to filter
    // with usable().
    const std::string body =
        co_await send("GET", "/api/customers/" + std::to_string(customerId) + "/packages?includeInactive=true", std::nullopt);
    co_return models::json::decodeList<CustomerPackageDto>(body, "packages");
}

QCoro::Task<std::vector<CustomerPackageUsageDto>> CustomerPackageRepository::usage(std::int64_t customerId) {
    const std::string body = co_await send("GET", "/api/customers/" + std::to_string(customerId) + "/package-usage", std::nullopt);
    co_return models::json::decodeList<CustomerPackageUsageDto>(body, "package usage");
}

QCoro::Task<std::vector<CustomerPackageTxnDto>> CustomerPackageRepository::transactions(std::int64_t customerPackageId) {
    const std::string body = co_await send("GET", customerPackagePath(customerPackageId, "/transactions"), std::nullopt);
    co_return models::json::decodeList<CustomerPackageTxnDto>(body, "package transactions");
}

// The amount goes into the query only when the caller has chosen one. Package 12 with 505 cents
// gives "/api/customer-packages/12/refund-preview?refundAmount=5.05"; without an amount the path
// ends at "refund-preview".
std::string CustomerPackageRepository::refundPreviewPath(std::int64_t customerPackageId, std::optional<Money> refundAmount) {
    std::string path = customerPackagePath(customerPackageId, "/refund-preview");
    if (refundAmount)
        path += "?refundAmount=" + customerPackageTwoDecimals(*refundAmount);
    return path;
}

QCoro::Task<PackageRefundPreviewDto> CustomerPackageRepository::refundPreview(std::int64_t customerPackageId,
                                                                              std::optional<Money> refundAmount) {
    // Built here rather than through send(), which has no way to pass the flag and the five-second
    // timeouts. The 404 handling below is therefore a copy of the one in send(), and
    // reversalPreview() and commitReversal() hold one too; keep all four the same.
    network::ApiRequest request = network::ApiClient::make("GET", refundPreviewPath(customerPackageId, refundAmount), std::nullopt);
    request.setFlag("noEmergencyBuffer");
    request.sendTimeout = std::chrono::seconds(5);
    request.receiveTimeout = std::chrono::seconds(5);
    const std::shared_ptr<network::ApiClient> client = client_;
    network::ApiReply reply;
    try {
        reply = co_await client->send(std::move(request));
    } catch (const network::ApiError& e) {
        if (e.reply && e.reply->status == 404 && e.errorCode().empty())
            throw PackagesUnavailable();
        throw;
    }
    // An empty body is not valid JSON, so it is passed on as the JSON text "null" and the decoder
    // judges it as a value that is not a preview object.
    co_return json::decodeObject<PackageRefundPreviewDto>(reply.body.empty() ? std::string_view("null") : std::string_view(reply.body),
                                                         "refund preview");
}

QCoro::Task<PackageReversalPreview> CustomerPackageRepository::reversalPreview(std::int64_t customerPackageId,
                                                                               std::string holdKey, QString kind,
                                                                               std::optional<Money> amount) {
    models::Json body = models::Json::object();
    body["kind"] = kind.toStdString();
    // Left out of the body entirely when not given, rather than sent as zero.
    if (amount)
        body["amount"] = amount->dollars();
    network::ApiRequest request =
        network::ApiClient::make("POST", customerPackagePath(customerPackageId, "/reversal-preview"), std::move(body));
    // The same header that commitReversal() fills with its own key. Keeping one key for the
    // preview and the commit makes both requests name the same hold.
    request.headers.set("X-Card-Reversal-Hold", holdKey);
    request.setFlag("noEmergencyBuffer");
    request.setFlag("skipElevationToken");
    request.sendTimeout = std::chrono::seconds(5);
    request.receiveTimeout = std::chrono::seconds(5);
    const std::shared_ptr<network::ApiClient> client = client_;
    network::ApiReply reply;
    try {
        reply = co_await client->send(std::move(request));
    } catch (const network::ApiError& e) {
        if (e.reply && e.reply->status == 404 && e.errorCode().empty())
            throw PackagesUnavailable();
        throw;
    }
    co_return json::decodeObject<PackageReversalPreview>(reply.body, "reversal preview");
}

QCoro::Task<> CustomerPackageRepository::commitReversal(std::int64_t customerPackageId,
                                                        std::optional<std::string> actionToken, models::Json body,
                                                        std::string key, QString kind) {
    // Only the kind "void" posts to /void; every other kind, "refund" among them, posts to
    // /refund. The body has to fit the route: voidBody() for a void, refundBody() for a refund.
    network::ApiRequest request = network::ApiClient::make(
        "POST", customerPackagePath(customerPackageId, kind == u"void" ? "/void" : "/refund"), std::move(body));
    // One key fills both headers, so a caller repeating the same attempt has to pass the same key
    // again; a new key makes it a different request to the route.
    request.headers.set("Idempotency-Key", key);
    request.headers.set("X-Card-Reversal-Hold", key);
    // The token header is set only when the caller has one, so its absence is not sent as an empty
    // value.
    if (actionToken)
        request.headers.set("X-Action-Token", *actionToken);
    request.setFlag("noEmergencyBuffer");
    const std::shared_ptr<network::ApiClient> client = client_;
    try {
        co_await client->send(std::move(request));
    } catch (const network::ApiError& e) {
        if (e.reply && e.reply->status == 404 && e.errorCode().empty())
            throw PackagesUnavailable();
        throw;
    }
}

QCoro::Task<> CustomerPackageRepository::adjust(std::int64_t customerPackageId, QString reason,
                                                std::optional<std::int64_t> sessionsDelta,
                                                std::optional<std::int64_t> staffId, std::optional<Money> valueDelta) {
    models::Json body = models::Json::object();
    // Each delta is sent only when given, so a session adjustment carries no valueDelta and a
    // value adjustment no sessionsDelta. The reason is sent in every case, even when it is empty.
    if (sessionsDelta)
        body["sessionsDelta"] = *sessionsDelta;
    if (valueDelta)
        body["valueDelta"] = valueDelta->dollars();
    body["reason"] = reason.toStdString();
    if (staffId)
        body["staffId"] = *staffId;
    co_await send("POST", customerPackagePath(customerPackageId, "/adjust"), std::move(body));
}

QCoro::Task<> CustomerPackageRepository::extend(std::int64_t customerPackageId, QDateTime newExpiry,
                                                std::optional<std::int64_t> staffId) {
    models::Json body = models::Json::object();
    // Converted to local time and written without a zone or offset, so the text is local
    // wall-clock time down to milliseconds. An expiry at the end of the day ends in
    // "T23:59:59.000".
    body["newExpiresAt"] = newExpiry.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    if (staffId)
        body["staffId"] = *staffId;
    co_await send("POST", customerPackagePath(customerPackageId, "/extend"), std::move(body));
}

models::Json CustomerPackageRepository::refundBody(Money refundAmount, std::optional<models::Json> billSpaceRefundAmount,
                                                   Money clawbackAmount, std::optional<QString> reason,
                                                   std::optional<std::int64_t> staffId,
                                                   std::optional<models::Json> cardReversal, bool bookOnly,
                                                   std::optional<models::Json> refundPayout) {
    models::Json body = models::Json::object();
    // The refund and clawback amounts are present in every refund body, zero included. The
    // optional parts are left out when none, so the route sees no key instead of a null.
    body["refundAmount"] = refundAmount.dollars();
    if (billSpaceRefundAmount)
        body["billSpaceRefundAmount"] = *billSpaceRefundAmount;
    body["clawbackAmount"] = clawbackAmount.dollars();
    if (reason)
        body["reason"] = reason->toStdString();
    if (staffId)
        body["staffId"] = *staffId;
    if (cardReversal)
        body["cardReversal"] = *cardReversal;
    if (bookOnly)
        body["bookOnly"] = true;
    if (refundPayout)
        body["refundPayout"] = *refundPayout;
    return body;
}

models::Json CustomerPackageRepository::voidBody(std::optional<QString> reason, std::optional<std::int64_t> staffId,
                                                 std::optional<models::Json> cardReversal, bool bookOnly,
                                                 std::optional<models::Json> refundPayout) {
    // Carries no amounts, unlike refundBody(). The five keys here are the same optional ones in
    // the same order, so a change to one of them belongs in both builders.
    models::Json body = models::Json::object();
    if (reason)
        body["reason"] = reason->toStdString();
    if (staffId)
        body["staffId"] = *staffId;
    if (cardReversal)
        body["cardReversal"] = *cardReversal;
    if (bookOnly)
        body["bookOnly"] = true;
    if (refundPayout)
        body["refundPayout"] = *refundPayout;
    return body;
}

double PackageProgress::fraction() const {
    // Guards the division for a default-built progress, whose total is 0. The clamp then keeps a
    // bar within its ends: 3 used of 10 gives 0.3, and 12 of 10 would give 1.
    if (total <= 0)
        return 0;
    return std::clamp(used / total, 0.0, 1.0);
}

std::optional<PackageProgress> packageProgress(const CustomerPackageDto& p) {
    if (p.isValueCard()) {
        // A positive face value is needed both for a meaningful bar and for the clamp below, whose
        // upper bound must not be under its lower bound of 0.
        if (!p.faceValue || p.faceValue->cents() <= 0)
            return std::nullopt;
        const std::int64_t face = p.faceValue->cents();
        // A missing remaining value counts as 0, which shows the card as fully used, and one above
        // the face value counts as unused. With a face of 10000 cents and 3000 left, used is 70.0
        // and total 100.0.
        const std::int64_t remaining = std::clamp<std::int64_t>(p.remainingValue ? p.remainingValue->cents() : 0, 0, face);
        return PackageProgress{static_cast<double>(face - remaining) / 100.0, static_cast<double>(face) / 100.0, true};
    }
    if (!p.totalSessions || *p.totalSessions <= 0)
        return std::nullopt;
    const std::int64_t total = *p.totalSessions;
    // Same rule for sessions, in whole sessions rather than dollars: 10 in total with 4 remaining
    // gives 6 used, and 12 remaining is held at 10, giving 0 used.
    const std::int64_t remaining = std::clamp<std::int64_t>(p.remainingSessions.value_or(0), 0, total);
    return PackageProgress{static_cast<double>(total - remaining), static_cast<double>(total), false};
}

QDateTime extendedExpiry(const std::optional<QDateTime>& current, const QDate& picked) {
    if (current) {
        // The time of day is judged in local time, whatever zone the current expiry is held in.
        // 18:30:00 is carried to the picked day, while exactly midnight counts as no time and
        // becomes 23:59:59. Milliseconds are neither tested nor kept.
        const QTime t = current->toLocalTime().time();
        if (t.hour() != 0 || t.minute() != 0 || t.second() != 0)
            return QDateTime(picked, QTime(t.hour(), t.minute(), t.second()), Qt::LocalTime);
    }
    return QDateTime(picked, QTime(23, 59, 59), Qt::LocalTime);
}

} // namespace glimmerpad::customers
