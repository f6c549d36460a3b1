/*
 * Reads what the front desk shows from the primary, such as open tickets, today's appointments,
 * the catalogue, customers and settings, and checks appointments in. Each call gets the current
 * client through client(), sends one request or hands the client to a fetch helper, and turns the
 * reply into plain values. List replies go through frontDeskRows, and flags through frontDeskFlag,
 * so blank bodies and loosely typed columns are treated alike. Missing optional fields get
 * defaults, while ids are required and a list with a bad row fails as a whole in most decoders.
 * Nothing is cached between calls.
 */
#include "features/cart/data/front_desk_repository.h"

#include "features/appointment/data/customer_risk_reading.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"
#include "core/utils/ticket_status.h"
#include "features/staff/data/active_tickets.h"

#include <QStringList>

#include <stdexcept>

namespace glimmerpad::checkin {

namespace js = models::json;

namespace {

// Boolean columns arrive as JSON booleans or as 0/1.
bool frontDeskFlag(models::JsonView o, const char* key, bool fallback) {
    // The fallback stands for an absent key, a null, or a list or object in place of a flag.
    const auto it = o.find(key);
    if (!it || it->isNull())
        return fallback;
    if (it->isBoolean())
        return it->asBool();
    if (it->isNumber())
        return it->asDouble() != 0;
    // Other text means false and not the fallback: "yes" or "TRUE" turns a flag off even where the
    // fallback is true.
    if (it->isText())
        return it->asText() == "true" || it->asText() == "1";
    return fallback;
}

// A list reply parsed; a blank body is an empty list.
models::JsonDocument frontDeskRows(const std::string& body, const char* what) {
    // Only a blank body counts as empty. Broken JSON, or an object where a list belongs, throws,
    // so a failed read is not shown as an empty list.
    auto document = models::JsonDocument::tryParse(models::isBlankJsonText(body) ? std::string_view("[]") : std::string_view(body));
    if (!document || !document->root().isList())
        throw models::JsonDecodeError(what, "must be a list");
    // Callers keep the returned document in a local variable while they walk the views of its
    // rows.
    return std::move(*document);
}

// Writes the clock time as it stands in t, to the second and with no zone or offset, so midnight
// ends in "T00:00:00".
QString frontDeskLocalIso(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

} // namespace

// The id, the start time and each line's id have no fallback here. The rest does: no customer
// gives id 0 and a dash as the name, and no party size gives 1.
QueueAppointment QueueAppointment::fromJson(models::JsonView o) {
    js::requireObject(o, "appointment");
    QueueAppointment a;
    a.id = js::integer(o, "id");
    a.customerId = js::optInteger(o, "customerId").value_or(0);
    a.customerName = js::optText(o, "customerName").value_or(QStringLiteral("—"));
    a.notes = js::optText(o, "notes");
    a.scheduledAt = js::dateTime(o, "scheduledAt");
    a.endAt = js::optDateTime(o, "endAt");
    a.status = js::optText(o, "status").value_or(QString());
    a.partySize = js::optInteger(o, "partySize").value_or(1);
    // Without a services list the appointment simply has no lines. The id of each line matters
    // later, as check-in prices are keyed by line id.
    if (const auto it = o.find("services"); it && it->isList())
        for (const models::JsonView l : it->elements()) {
            QueueAppointmentLine line;
            line.id = js::integer(l, "id");
            line.serviceId = js::optInteger(l, "serviceId").value_or(0);
            line.serviceName = js::optText(l, "serviceName").value_or(QString());
            line.staffName = js::optText(l, "staffName").value_or(QString());
            line.priceType = js::optText(l, "priceType").value_or(QStringLiteral("fixed"));
            line.customerPackageId = js::optInteger(l, "customerPackageId");
            a.services.push_back(std::move(line));
        }
    return a;
}

// Two lines give "Cut · Colour". The dash appears only when there are no lines at all; a line with
// an empty name still takes its place between the separators.
QString QueueAppointment::serviceNames() const {
    QStringList names;
    for (const auto& l : services)
        names << l.serviceName;
    return names.isEmpty() ? QStringLiteral("—") : names.join(QStringLiteral(" · "));
}

// A reply that is no object leaves the struct's own defaults. Within an object, a missing
// appointment switch counts as on and the other switches as off.
FrontDeskSettings FrontDeskSettings::fromJson(models::JsonView o) {
    FrontDeskSettings s;
    if (!o.isObject())
        return s;
    s.appointmentsEnabled = frontDeskFlag(o, "appointmentModuleEnabled", true);
    s.allowBookingDuringProcessing = frontDeskFlag(o, "allowBookingDuringProcessing", false);
    s.promptStaffOnServiceAdd = frontDeskFlag(o, "promptStaffOnServiceAdd", false);
    s.giftCardSaleEnabled = frontDeskFlag(o, "giftCardSaleEnabled", false);
    const auto layout = js::optText(o, "dashboardLayout");
    // A missing layout means vertical, but any text other than "vertical" means horizontal, not
    // only the word itself.
    s.horizontalLayout = layout && *layout != QLatin1String("vertical");
    s.menuAltLocale = js::optText(o, "menuAltLocale");
    return s;
}

// Turns both an unset source and a source without a client into the same exception, so the callers
// below can use the result without a null test. They call it anew for each request and do not keep
// the client.
std::shared_ptr<network::ApiClient> FrontDeskRepository::client() const {
    auto c = client_ ? client_() : nullptr;
    if (!c)
        throw std::runtime_error("no primary");
    return c;
}

QCoro::Task<std::vector<models::TicketWithDetails>> FrontDeskRepository::activeTickets() {
    co_return co_await ticket::fetchActiveTickets(client());
}

// No readable object, or an object without an id, is answered as no current session. Errors thrown
// by the request itself are not caught and reach the caller.
QCoro::Task<std::optional<std::int64_t>> FrontDeskRepository::currentSessionId() {
    const auto reply = co_await client()->get("/api/sessions/current");
    const auto document = models::JsonDocument::tryParse(reply.body);
    if (!document || !document->root().isObject())
        co_return std::nullopt;
    co_return js::optInteger(document->root(), "id");
}

// The caller supplies the clock, and its date alone picks the day: 15:30 on the 5th asks from the
// 5th at 00:00 to the 6th at 00:00.
QCoro::Task<std::vector<QueueAppointment>> FrontDeskRepository::todayAppointments(QDateTime now) {
    const QDateTime from(now.date(), QTime(0, 0));
    const QDateTime to(now.date().addDays(1), QTime(0, 0));
    auto request = network::ApiClient::make("GET", "/api/appointments", std::nullopt);
    request.queryParameters["from"] = frontDeskLocalIso(from).toStdString();
    request.queryParameters["to"] = frontDeskLocalIso(to).toStdString();
    // Narrows the list on the primary; the loop below checks only the time and not the status
    // again.
    request.queryParameters["status"] = "scheduled";
    const auto reply = co_await client()->send(std::move(request));
    std::vector<QueueAppointment> out;
    const models::JsonDocument rows = frontDeskRows(reply.body, "appointments");
    for (const models::JsonView item : rows.root().elements()) {
        QueueAppointment a = QueueAppointment::fromJson(item);
        // "to" is inclusive on the primary: midnight tomorrow belongs to tomorrow.
        if (a.scheduledAt < to)
            out.push_back(std::move(a));
    }
    co_return out;
}

QCoro::Task<std::vector<staff::StaffDto>> FrontDeskRepository::activeStaff() {
    co_return co_await staff::fetchActiveStaff(client());
}

// Unlike the list reads, this passes the body straight to the settings decoder, which supplies the
// fallbacks for missing switches.
QCoro::Task<FrontDeskSettings> FrontDeskRepository::settings() {
    const auto reply = co_await client()->get("/api/store-settings");
    co_return js::readBody<FrontDeskSettings>(reply.body);
}

// Rows without an isActive value count as active. Optional columns fall back to neutral values,
// such as the price type "fixed" and 0 minutes.
QCoro::Task<std::vector<CatalogueService>> FrontDeskRepository::activeServices() {
    const auto reply = co_await client()->get("/api/services");
    std::vector<CatalogueService> out;
    const models::JsonDocument rows = frontDeskRows(reply.body, "services");
    for (const models::JsonView o : rows.root().elements()) {
        js::requireObject(o, "service");
        // Tested before the other fields are read, so a switched-off row with an incomplete record
        // does not fail the whole catalogue.
        if (!frontDeskFlag(o, "isActive", true))
            continue;
        CatalogueService s;
        s.id = js::integer(o, "id");
        s.name = js::optText(o, "name").value_or(QString());
        s.nameAlt = js::optText(o, "nameAlt");
        s.categoryId = js::optInteger(o, "categoryId").value_or(0);
        s.categoryName = js::optText(o, "categoryName").value_or(QString());
        s.price = js::optMoney(o, "price").value_or(Money());
        s.priceType = js::optText(o, "priceType").value_or(QStringLiteral("fixed"));
        s.estimatedMinutes = js::optWhole(o, "estimatedMinutes").value_or(0);
        s.addOnAutoPrompt = frontDeskFlag(o, "addOnAutoPrompt", false);
        out.push_back(std::move(s));
    }
    co_return out;
}

// Filters and decodes by the same rules as activeServices, with the stock fields in place of the
// duration.
QCoro::Task<std::vector<CatalogueProduct>> FrontDeskRepository::activeProducts() {
    const auto reply = co_await client()->get("/api/products");
    std::vector<CatalogueProduct> out;
    const models::JsonDocument rows = frontDeskRows(reply.body, "products");
    for (const models::JsonView o : rows.root().elements()) {
        js::requireObject(o, "product");
        if (!frontDeskFlag(o, "isActive", true))
            continue;
        CatalogueProduct p;
        p.id = js::integer(o, "id");
        p.name = js::optText(o, "name").value_or(QString());
        p.nameAlt = js::optText(o, "nameAlt");
        p.categoryId = js::optInteger(o, "categoryId").value_or(0);
        p.price = js::optMoney(o, "price").value_or(Money());
        p.priceType = js::optText(o, "priceType").value_or(QStringLiteral("fixed"));
        p.sku = js::optText(o, "sku");
        // A stock of 0 can mean none left or no value sent; trackInventory, read next, says
        // whether the product is tracked.
        p.stock = js::optWhole(o, "stock").value_or(0);
        p.trackInventory = frontDeskFlag(o, "trackInventory", false);
        out.push_back(std::move(p));
    }
    co_return out;
}

namespace {

// The package catalogue, of the kind asked for ("package" when none).
QCoro::Task<std::string> frontDeskCatalogueGet(std::shared_ptr<network::ApiClient> client, std::string path,
                                               std::string kind) {
    // Client, path and kind are held by value in the coroutine, so they are still valid after the
    // wait, when the catch block uses the path.
    try {
        auto request = network::ApiClient::make("GET", path, std::nullopt);
        // An empty kind sends no parameter at all, which leaves the choice to the primary's
        // default.
        if (!kind.empty())
            request.queryParameters["kind"] = kind;
        const auto reply = co_await client->send(std::move(request));
        co_return reply.body;
    } catch (const network::ApiError& e) {
        // A 404 without an error code is taken to mean that the primary has no such route, and
        // gets its own exception type. A 404 that carries a code is an answer from the route and
        // passes on unchanged. The reply is tested first because an error can come without one.
        if (e.reply && e.reply->status == 404 && e.errorCode().empty())
            throw CatalogueRouteUnavailable(path);
        // Rethrows the caught object itself, so its type, reply and code stay intact for the
        // caller.
        throw;
    }
}

} // namespace

// Asks without a kind and also drops certificates here, so the result holds only ordinary packages
// whatever the primary mixes in. A row that does not mention isCertificate counts as a package.
QCoro::Task<std::vector<CataloguePackage>> FrontDeskRepository::servicePackages() {
    const std::string body = co_await frontDeskCatalogueGet(client(), "/api/service-packages", std::string());
    std::vector<CataloguePackage> out;
    const models::JsonDocument rows = frontDeskRows(body, "service packages");
    for (const models::JsonView o : rows.root().elements()) {
        js::requireObject(o, "service package");
        if (!frontDeskFlag(o, "isActive", true) || frontDeskFlag(o, "isCertificate", false))
            continue;
        CataloguePackage p;
        p.id = js::integer(o, "id");
        p.name = js::optText(o, "name").value_or(QString());
        p.nameAlt = js::optText(o, "nameAlt");
        p.type = js::optText(o, "type").value_or(QStringLiteral("sessions"));
        p.price = js::optMoney(o, "price").value_or(Money());
        p.totalSessions = js::optWhole(o, "totalSessions").value_or(0);
        out.push_back(std::move(p));
    }
    co_return out;
}

// A yes or no answer that stops at the first active certificate. Rows that are no objects are
// passed over, where the list readers throw on them.
QCoro::Task<bool> FrontDeskRepository::hasSellableCertificates() {
    const std::string body =
        co_await frontDeskCatalogueGet(client(), "/api/service-packages", "certificate");
    const models::JsonDocument rows = frontDeskRows(body, "service packages");
    // The two fallbacks differ on purpose of the test: a row may leave out isActive, but it must
    // state isCertificate itself, even though certificates were asked for.
    for (const models::JsonView o : rows.root().elements())
        if (o.isObject() && frontDeskFlag(o, "isActive", true) && frontDeskFlag(o, "isCertificate", false))
            co_return true;
    co_return false;
}

// Narrower than the flags alone: a definition must also be good for exactly one session of one
// named service, because the result carries a single serviceId.
QCoro::Task<std::vector<CertificateDefinition>> FrontDeskRepository::sellableCertificateDefinitions() {
    const std::string body = co_await frontDeskCatalogueGet(client(), "/api/service-packages", "certificate");
    std::vector<CertificateDefinition> out;
    const models::JsonDocument rows = frontDeskRows(body, "service packages");
    for (const models::JsonView o : rows.root().elements()) {
        js::requireObject(o, "service package");
        if (!frontDeskFlag(o, "isActive", true) || !frontDeskFlag(o, "isCertificate", false))
            continue;
        const QString type = js::optText(o, "type").value_or(QStringLiteral("sessions"));
        // Kept as an optional so that a missing count stays distinct from a number in the test
        // below.
        const std::optional<std::int64_t> sessions = js::optWhole(o, "totalSessions");
        const std::optional<std::int64_t> serviceId = js::optWhole(o, "serviceId");
        // One session with a service passes. A count of 5, a missing count or a missing service is
        // skipped without an error; a missing type was already read as "sessions".
        if (type != QLatin1String("sessions") || sessions != std::optional<std::int64_t>(1) || !serviceId)
            continue;
        CertificateDefinition d;
        d.package.id = js::integer(o, "id");
        d.package.name = js::optText(o, "name").value_or(QString());
        d.package.nameAlt = js::optText(o, "nameAlt");
        d.package.type = type;
        d.package.price = js::optMoney(o, "price").value_or(Money());
        d.package.isCertificate = true;
        // The tests above leave 1 as the only possible count, so it can be written as a constant.
        d.package.totalSessions = 1;
        d.serviceId = *serviceId;
        out.push_back(std::move(d));
    }
    co_return out;
}

// Inactive categories stay in the list with their mark, unlike inactive services and products, so
// callers must look at isActive themselves.
QCoro::Task<std::vector<CatalogueCategory>> FrontDeskRepository::categories() {
    const auto reply = co_await client()->get("/api/categories");
    std::vector<CatalogueCategory> out;
    const models::JsonDocument rows = frontDeskRows(reply.body, "categories");
    for (const models::JsonView o : rows.root().elements()) {
        js::requireObject(o, "category");
        CatalogueCategory c;
        c.id = js::integer(o, "id");
        c.name = js::optText(o, "name").value_or(QString());
        c.nameAlt = js::optText(o, "nameAlt");
        c.type = js::optText(o, "type").value_or(QString());
        c.isActive = frontDeskFlag(o, "isActive", true);
        out.push_back(std::move(c));
    }
    co_return out;
}

// The text is trimmed first, so " ann " searches for "ann". Blank text sends no q parameter, and
// the primary then decides what an unfiltered list holds.
QCoro::Task<std::vector<models::CustomerDto>> FrontDeskRepository::searchCustomers(QString text) {
    auto request = network::ApiClient::make("GET", "/api/customers", std::nullopt);
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        request.queryParameters["q"] = trimmed.toStdString();
    const auto reply = co_await client()->send(std::move(request));
    std::vector<models::CustomerDto> out;
    const models::JsonDocument rows = frontDeskRows(reply.body, "customers");
    out.reserve(rows.root().size());
    // The decoder runs on every row without a filter, so the result has one customer per row, in
    // the order the primary sent them.
    for (const models::JsonView item : rows.root().elements())
        out.push_back(models::CustomerDto::fromJson(item));
    co_return out;
}

// Leaves the decoding to the appointment feature's reader, so both places read a customer's risk
// by the same rules.
QCoro::Task<network::CustomerRisk> FrontDeskRepository::customerRisk(std::int64_t customerId) {
    const auto reply = co_await client()->get("/api/customers/" + std::to_string(customerId) + "/risk");
    co_return js::readBody(reply.body, appointment::customerRiskFromJson);
}

// Checks in by changing the appointment's status. The map gives prices by appointment line id and
// may cover some lines only; lines it lacks are not mentioned in the request.
QCoro::Task<CheckInReply> FrontDeskRepository::checkInAppointment(std::int64_t appointmentId,
                                                                  std::map<std::int64_t, Money> linePrices) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["status"] = "checked_in";
    // With no prices the key is left out, so the request does not carry an empty object.
    if (!linePrices.empty()) {
        nlohmann::ordered_json prices = nlohmann::ordered_json::object();
        for (const auto& [lineId, price] : linePrices)
            prices[std::to_string(lineId)] = price.dollars();
        body["linePrices"] = std::move(prices);
    }
    const auto reply = co_await client()->send(
        network::ApiClient::make("PATCH", "/api/appointments/" + std::to_string(appointmentId), std::move(body)));
    // The request has succeeded by now, so an unreadable reply gives an empty result and not an
    // exception. Callers must therefore allow for a missing ticketId after a check-in that went
    // through.
    CheckInReply out;
    const auto document = models::JsonDocument::tryParse(reply.body);
    if (document && document->root().isObject()) {
        const models::JsonView json = document->root();
        out.ticketId = js::optInteger(json, "ticketId");
        // Each entry pairs a service name with the reason given for its fallback. Entries that are
        // no objects are skipped, and a missing reason becomes "card_gone".
        if (const auto it = json.find("packageFallbacks"); it && it->isList())
            for (const models::JsonView f : it->elements())
                if (f.isObject())
                    out.packageFallbacks.emplace_back(js::optText(f, "serviceName").value_or(QString()),
                                                      js::optText(f, "reason").value_or(QStringLiteral("card_gone")));
    }
    co_return out;
}

} // namespace glimmerpad::checkin
