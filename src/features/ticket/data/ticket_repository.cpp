/*
 * Builds the HTTP requests for tickets, sends them through the API client and reads the replies
 * into models. A typical call puts together a path, a body or query, then flags, headers and time
 * limits, and sends last. The client is asked for at each call, so a store without one fails with
 * an ApiError at that moment. Single tickets and lists pass through learn, which notes certificate
 * sales in a shared registry. Voids, refunds and exchanges add keys and buffer flags, which must
 * be set before the request is moved into send.
 */
#include "features/ticket/data/ticket_repository.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"
#include "features/card_transactions/data/card_transaction_repository.h"

#include <cmath>
#include <stdexcept>

namespace glimmerpad::ticket {

namespace json = models::json;
using network::ApiClient;
using network::ApiRequest;

namespace {

// Limits both directions of a preview, and the sending side of an exchange.
constexpr std::chrono::milliseconds kPreviewLimit{5000};
// Receive limit for exchanges and for voids that pay a deposit back.
constexpr std::chrono::milliseconds kLongReceive{90000};

// The tail brings its own slash: path(12, "/void") gives "/api/tickets/12/void", and path(12) the
// ticket itself.
std::string path(Id ticketId, const std::string& tail = {}) {
    return "/api/tickets/" + std::to_string(ticketId) + tail;
}

// For example, linePath(12, "services", 5, "/price") gives "/api/tickets/12/services/5/price".
// Without a tail the path names the line itself, as the removals need.
std::string linePath(Id ticketId, const char* kind, Id line, const std::string& tail = {}) {
    return path(ticketId, std::string("/") + kind + "/" + std::to_string(line) + tail);
}

// An empty token counts as no token. Header and flag are set together, so the flag is not raised
// for a request that carries no token from the caller.
void withToken(ApiRequest& r, const std::optional<std::string>& token) {
    if (token && !token->empty()) {
        r.headers.set("X-Action-Token", *token);
        r.setFlag("explicitActionToken");
    }
}

// The reply body parsed; an empty body is none.
std::optional<models::JsonDocument> bodyOf(const network::ApiReply& reply) {
    // What a blank body means is left to the caller: the list and count reads return empty
    // results, while fetchTicket and the splits throw.
    if (models::isBlankJsonText(reply.body))
        return std::nullopt;
    return models::JsonDocument(reply.body, "reply");
}

// A number member truncated to whole; none when absent or no number.
std::optional<Id> wholeOrAbsent(models::JsonView object, const char* key) {
    const auto v = json::member(object, key);
    if (!v || !v->isNumber())
        return std::nullopt;
    // A signed integer is taken exactly, without a detour through double that would round very
    // large ids. Other numbers are cut towards zero, so 12.9 gives 12 and -12.9 gives -12.
    return v->isInteger() && !v->isUnsigned() ? v->asInt64() : static_cast<Id>(std::trunc(v->asDouble()));
}

// None covers a blank body, a body that is no object and a lineId that is no number. The add
// methods pass this on, so none means the id is unknown and not that the add was refused; a failed
// send throws earlier.
std::optional<Id> lineIdOf(const network::ApiReply& reply) {
    const auto body = bodyOf(reply);
    if (!body || !body->root().isObject())
        return std::nullopt;
    return wholeOrAbsent(body->root(), "lineId");
}

// Ten characters hold a day such as "2024-03-05". An invalid QDate gives an empty text.
std::string isoDay(const QDate& d) {
    return d.toString(Qt::ISODate).left(10).toStdString();
}

// Keeps the given order, so {5, 2} becomes "5,2". An empty list gives an empty text, which is why
// fetchStatusCounts tests for empty lists before calling.
std::string joinIds(const std::vector<Id>& ids) {
    std::string out;
    for (Id id : ids) {
        if (!out.empty())
            out += ',';
        out += std::to_string(id);
    }
    return out;
}

// Dollars as the reply holds them, or absent when the member is no number.
std::optional<Money> moneyOrAbsent(models::JsonView object, const char* key) {
    const auto v = json::member(object, key);
    if (!v || !v->isNumber())
        return std::nullopt;
    // fromDollars returns an optional too, so a member that is a number can still end up absent.
    return Money::fromDollars(v->asDouble());
}

// Used by the preview and by the exchange itself, so both describe the returned lines in the same
// form. No returns give an empty array, not an absent member.
OJson returnsJson(const std::vector<ExchangeReturnInput>& returns) {
    OJson out = OJson::array();
    for (const auto& r : returns)
        out.push_back(OJson{{"sourceId", r.sourceId}, {"quantity", r.quantity}});
    return out;
}

OJson addsJson(const std::vector<ExchangeAddInput>& adds) {
    OJson out = OJson::array();
    for (const auto& a : adds) {
        OJson o = OJson::object();
        o["productId"] = a.productId;
        o["productName"] = a.productName.toStdString();
        // Prices travel as dollars, not as cents.
        o["price"] = a.price.dollars();
        o["quantity"] = a.quantity;
        out.push_back(std::move(o));
    }
    return out;
}

// Writes an explicit null where other optional members are left out of the body. The difference is
// visible to the server, so swapping one form for the other changes the request.
OJson nullable(const std::optional<Id>& v) {
    return v ? OJson(*v) : OJson(nullptr);
}

} // namespace

// The ticket id is not part of the body; previewExchangeAmount puts it into the path. With no
// collect method the member is left out, whereas exchangeBody writes a null for it.
OJson ExchangePreviewRequest::toJson() const {
    OJson o = OJson::object();
    o["returns"] = returnsJson(returns);
    o["adds"] = addsJson(adds);
    if (netCollectMethod)
        o["netCollectMethod"] = netCollectMethod->toStdString();
    return o;
}

// A value that is no object gives none. A state other than "refunded" or "pending" still gives a
// result, with the state left at the type's default, so the code can be read in that case too.
std::optional<VoidDepositRefundResult> VoidDepositRefundResult::fromJson(models::JsonView value) {
    if (!value.isObject())
        return std::nullopt;
    VoidDepositRefundResult r;
    const auto state = json::optText(value, "state");
    if (state == QLatin1String("refunded"))
        r.state = VoidDepositRefundState::refunded;
    else if (state == QLatin1String("pending"))
        r.state = VoidDepositRefundState::pending;
    r.code = json::optText(value, "code");
    return r;
}

std::optional<ExchangeGiveBack> ExchangeGiveBack::fromJson(models::JsonView value) {
    if (!value.isObject())
        return std::nullopt;
    const auto card = moneyOrAbsent(value, "cardTotal");
    const auto cash = moneyOrAbsent(value, "cashTotal");
    const auto stored = moneyOrAbsent(value, "storedValueTotal");
    // The three totals stand or fall together: if one is absent, the whole give-back is none. A
    // preview that has to give money back then fails isComplete instead of showing a partial
    // split.
    if (!card || !cash || !stored)
        return std::nullopt;
    // The values are positional, so this line depends on the order in which the type declares its
    // members.
    ExchangeGiveBack g{*card, *cash, *stored, std::nullopt, {}};
    if (const auto sale = json::member(value, "cardRefundSale"); sale && sale->isText())
        g.cardRefundSale = json::qtext(*sale);
    if (const auto totals = json::member(value, "customTotals"))
        g.customTotals = models::parseCustomTotals(*totals);
    return g;
}

// Reads what it can and leaves the rest absent instead of reporting an error for each member.
// Whether enough arrived to act on is decided afterwards by isComplete, so callers need that check
// before they use the amounts.
ExchangePreview ExchangePreview::fromJson(models::JsonView value) {
    ExchangePreview p;
    if (!value.isObject())
        return p;
    if (const auto adds = json::member(value, "adds"); adds && adds->isList()) {
        std::vector<ExchangeAddPreview> out;
        // One unusable element drops the whole list, so a shortened list is not taken for the full
        // one. With three adds of which the second lacks a price, p.adds stays absent.
        bool whole = true;
        for (const models::JsonView e : adds->elements()) {
            // The object test comes before each lookup. An element that is no object leaves all
            // four values empty and fails the check below.
            const auto pid = e.isObject() ? json::member(e, "productId") : std::nullopt;
            const auto qty = e.isObject() ? json::member(e, "quantity") : std::nullopt;
            const auto price = e.isObject() ? moneyOrAbsent(e, "price") : std::nullopt;
            const auto amount = e.isObject() ? moneyOrAbsent(e, "amount") : std::nullopt;
            if (!pid || !pid->isInteger() || pid->isUnsigned() || !qty || !qty->isInteger() || qty->isUnsigned() ||
                !price || !amount) {
                whole = false;
                break;
            }
            // Amount comes before price here, the reverse of the order in which they were read.
            // Both are Money, so the compiler would not notice a swap.
            out.push_back({*amount, *price, pid->asInt64(), qty->asInt64()});
        }
        // An empty list in the reply becomes a present, empty p.adds, which isComplete accepts. An
        // absent p.adds makes the preview incomplete.
        if (whole)
            p.adds = std::move(out);
    }
    // Unlike the adds, options are judged one by one: an option without both amounts is skipped
    // and the others stay. isComplete later asks for the methods it needs.
    if (const auto opts = json::member(value, "collectOptions"); opts && opts->isObject()) {
        std::map<QString, std::pair<Money, Money>> out;
        for (const auto& [key, option] : opts->members()) {
            if (!option.isObject())
                continue;
            const auto adj = moneyOrAbsent(option, "adjustment");
            const auto charge = moneyOrAbsent(option, "charge");
            // The pair holds the adjustment first and the charge second. Both are Money, so
            // readers of the map must keep to that order.
            if (adj && charge)
                out[QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))] = {*adj, *charge};
        }
        p.collectOptions = std::move(out);
    }
    p.exchangeSurcharge = moneyOrAbsent(value, "exchangeSurcharge");
    p.netAmount = moneyOrAbsent(value, "netAmount");
    p.returnedValue = moneyOrAbsent(value, "returnedValue");
    p.addedValue = moneyOrAbsent(value, "addedValue");
    p.billSpaceAmount = moneyOrAbsent(value, "billSpaceAmount");
    // The parser can itself return none, so a giveBack member in the reply does not guarantee that
    // p.giveBack is set.
    if (const auto give = json::member(value, "giveBack"))
        p.giveBack = ExchangeGiveBack::fromJson(*give);
    if (const auto payout = json::member(value, "payout"))
        p.payout = models::RefundPayoutPreview::fromJson(*payout);
    return p;
}

// The sign of billSpaceAmount decides what else must be there. At 0 cents the four common values
// are enough, at 1250 cents there must be options for cash and for credit card, and at -1250 cents
// there must be a give-back.
bool ExchangePreview::isComplete() const {
    if (!billSpaceAmount)
        return false;
    // Only presence counts here. An exchange that adds nothing still passes with an empty adds
    // list.
    if (!returnedValue || !addedValue || !netAmount || !adds)
        return false;
    // Whole cents: above half a cent (one cent or more) is a direction, anything less is even.
    const std::int64_t cents = billSpaceAmount->cents();
    if (cents == 0)
        return true;
    // Both options are required, so the choice between cash and card can be offered with an amount
    // for each.
    if (cents > 0)
        return collectOptions && collectOptions->count(QStringLiteral("cash")) &&
               collectOptions->count(QStringLiteral("credit_card"));
    // Reached with negative cents only, when money goes back to the customer.
    return giveBack.has_value();
}

// Returns the two sums apart, exchanged back first and refunded second. If two exchanges took back
// 2 and 1 of the line and a refund took 1, the result is {3, 1}. Subtracting them from the
// quantity sold is left to the caller.
std::pair<std::int64_t, std::int64_t> consumedProductQty(const std::vector<models::ExchangeDto>& exchanges,
                                                         Id productLineId, const std::vector<models::RefundDto>& refunds) {
    std::int64_t returned = 0;
    for (const auto& e : exchanges)
        for (const auto& l : e.lines)
            if (l.direction == QLatin1String("return") && l.sourceType == QLatin1String("product") &&
                l.sourceId == productLineId)
                returned += l.quantity;
    std::int64_t refunded = 0;
    for (const auto& r : refunds)
        for (const auto& l : r.lines)
            if (l.sourceType == QLatin1String("product") && l.sourceId == productLineId)
                refunded += l.quantity;
    return {returned, refunded};
}

// The actor is written even when unknown, as null. Card reversal, payout and deposit decision
// appear only when given, so a body without depositDecision states that no choice was made.
OJson voidBody(const QString& reason, std::optional<Id> actorStaffId, std::optional<OJson> cardReversal,
               std::optional<std::int64_t> depositRefundCents, std::optional<OJson> refundPayout) {
    OJson o = OJson::object();
    o["reason"] = reason.toStdString();
    o["actorStaffId"] = nullable(actorStaffId);
    if (cardReversal)
        o["cardReversal"] = *cardReversal;
    if (refundPayout)
        o["refundPayout"] = *refundPayout;
    // Three cases: none writes nothing, 0 or less writes "keep", and 1500 writes "refund" with
    // refundCents 1500. This amount is in cents, unlike the dollar amounts of the other bodies.
    if (depositRefundCents) {
        if (*depositRefundCents < 1)
            o["depositDecision"] = OJson{{"action", "keep"}};
        else
            o["depositDecision"] = OJson{{"action", "refund"}, {"refundCents", *depositRefundCents}};
    }
    return o;
}

// Lines and amount are independent, and each is written only when given; nothing here checks that
// one of them is present. Trimming serves only to detect a blank reason, and any other reason is
// sent with its spaces.
OJson refundBody(std::optional<Id> actorStaffId, std::optional<Money> amount, const QString& kind,
                 const std::optional<std::vector<RefundLineInput>>& lines, const QString& reason, const QString& target,
                 std::optional<OJson> cardReversal, std::optional<OJson> refundPayout) {
    OJson o = OJson::object();
    o["kind"] = kind.toStdString();
    o["target"] = target.toStdString();
    if (lines)
        o["lines"] = card_transactions::refundLinesJson(*lines);
    // Dollars here, while the deposit decision of a void counts in cents.
    if (amount)
        o["amount"] = amount->dollars();
    // No reason is a null, never an empty text the primary would store.
    o["reason"] = reason.trimmed().isEmpty() ? OJson(nullptr) : OJson(reason.toStdString());
    o["actorStaffId"] = nullable(actorStaffId);
    if (cardReversal)
        o["cardReversal"] = *cardReversal;
    if (refundPayout)
        o["refundPayout"] = *refundPayout;
    return o;
}

// Takes returns and adds from the same request type as the preview, so the caller can commit
// exactly what was previewed. The reason is sent as it stands, even when empty, while refundBody
// turns a blank one into null.
OJson exchangeBody(const ExchangePreviewRequest& request, std::optional<Id> actorStaffId, const QString& netTarget,
                   const QString& reason, std::optional<OJson> card, std::optional<OJson> cardReversal,
                   std::optional<OJson> refundPayout) {
    OJson o = OJson::object();
    o["returns"] = returnsJson(request.returns);
    o["adds"] = addsJson(request.adds);
    o["netTarget"] = netTarget.toStdString();
    o["netCollectMethod"] = request.netCollectMethod ? OJson(request.netCollectMethod->toStdString()) : OJson(nullptr);
    o["reason"] = reason.toStdString();
    o["actorStaffId"] = nullable(actorStaffId);
    if (card)
        o["card"] = *card;
    if (cardReversal)
        o["cardReversal"] = *cardReversal;
    if (refundPayout)
        o["refundPayout"] = *refundPayout;
    return o;
}

// Wraps the fixed client in a function, so client() works in one way whatever the source. The
// captured shared pointer keeps the client alive as long as the repository's function. The
// registry may be null; learn then records nothing.
TicketRepository::TicketRepository(std::shared_ptr<ApiClient> client, std::shared_ptr<CertificateTicketRegistry> registry)
    : client_([client = std::move(client)] { return client; }), registry_(std::move(registry)) {}

// Covers both an unset function and one that returns null. The error has the kind connectionError
// and no reply, which ticketReadRetryDelay counts as a failure worth retrying. A read under
// withTicketReadRetry therefore asks for the client again after the wait.
std::shared_ptr<ApiClient> TicketRepository::client() const {
    auto c = client_ ? client_() : nullptr;
    if (!c)
        throw network::ApiError(network::ApiErrorKind::connectionError, ApiRequest{}, std::nullopt, "no primary");
    return c;
}

// Hands the ticket straight back, so it can be wrapped around a decode. Ids are only added here; a
// ticket that no longer sells a certificate is not taken out.
models::TicketWithDetails TicketRepository::learn(models::TicketWithDetails ticket) const {
    if (registry_ && ticket.hasCertificateSale())
        registry_->add(ticket.ticket.id);
    return ticket;
}

// Gives a preview 5 seconds for sending and 5 for receiving, so a screen waiting for amounts gets
// its answer or an error soon. A hold key is sent only when the caller has one.
void TicketRepository::applyPreviewOptions(ApiRequest& request, const std::optional<std::string>& holdKey) {
    if (holdKey)
        request.headers.set("X-Card-Reversal-Hold", *holdKey);
    request.setFlag("skipElevationToken");
    request.setFlag("noEmergencyBuffer");
    request.sendTimeout = kPreviewLimit;
    request.receiveTimeout = kPreviewLimit;
}

// Restrictions that are none are left out of the query, while status and sort are always sent,
// status even when it is empty. The two dates are independent, so a range may be open at either
// end.
QCoro::Task<std::vector<models::TicketWithDetails>> TicketRepository::fetchTickets(FetchTicketsArgs args) {
    ApiRequest r = ApiClient::make("GET", "/api/tickets", std::nullopt);
    QStringList statuses;
    for (const auto& s : args.statuses)
        statuses << s;
    r.queryParameters["status"] = statuses.join(QLatin1Char(',')).toStdString();
    r.queryParameters["sort"] = args.sort.toStdString();
    if (args.customerId)
        r.queryParameters["customerId"] = std::to_string(*args.customerId);
    // An empty search text is treated like no search.
    if (args.query && !args.query->isEmpty())
        r.queryParameters["q"] = args.query->toStdString();
    if (args.startDate)
        r.queryParameters["startDate"] = isoDay(*args.startDate);
    if (args.endDate)
        r.queryParameters["endDate"] = isoDay(*args.endDate);
    // The shared pointer from client() lives until the awaited send is done, so the client cannot
    // vanish while the request is under way.
    const auto reply = co_await client()->send(std::move(r));
    std::vector<models::TicketWithDetails> out;
    const auto body = bodyOf(reply);
    if (!body)
        co_return out;
    if (!body->root().isList())
        throw models::JsonDecodeError("tickets", "must be a list");
    out.reserve(body->root().size());
    std::size_t index = 0;
    for (const models::JsonView item : body->root().elements()) {
        try {
            // Decoding comes before learn, so a ticket that fails to decode is not recorded.
            // Tickets earlier in the list already are, even though the whole read then throws.
            out.push_back(learn(models::TicketWithDetails::fromJson(item)));
        } catch (const models::JsonDecodeError& e) {
            // Adds the position to the error: a fault in the third ticket is reported under
            // "tickets[2]".
            throw e.within("tickets[" + std::to_string(index) + "]");
        }
        ++index;
    }
    co_return out;
}

// An empty staff or service list leaves its parameter out, so the request then carries no such
// restriction. The ids are sent in the order given.
QCoro::Task<std::map<QString, std::int64_t>> TicketRepository::fetchStatusCounts(std::optional<Id> customerId,
                                                                                 std::optional<QDate> startDate,
                                                                                 std::optional<QDate> endDate,
                                                                                 std::vector<Id> staffIds,
                                                                                 std::vector<Id> serviceIds) {
    ApiRequest r = ApiClient::make("GET", "/api/tickets/counts", std::nullopt);
    if (startDate)
        r.queryParameters["startDate"] = isoDay(*startDate);
    if (endDate)
        r.queryParameters["endDate"] = isoDay(*endDate);
    if (customerId)
        r.queryParameters["customerId"] = std::to_string(*customerId);
    if (!staffIds.empty())
        r.queryParameters["staffIds"] = joinIds(staffIds);
    if (!serviceIds.empty())
        r.queryParameters["serviceIds"] = joinIds(serviceIds);
    const auto reply = co_await client()->send(std::move(r));
    std::map<QString, std::int64_t> out;
    const auto body = bodyOf(reply);
    if (!body)
        co_return out;
    if (!body->root().isObject())
        throw models::JsonDecodeError("counts", "must be an object");
    for (const auto& [key, value] : body->root().members()) {
        const std::string name(key);
        // One value that is no number refuses the whole reply, so a status does not silently lose
        // its count.
        if (!value.isNumber())
            throw models::JsonDecodeError("counts." + name, "must be a number");
        // Follows the rule of wholeOrAbsent: signed integers exactly, other numbers cut towards
        // zero.
        out[QString::fromStdString(name)] = value.isInteger() && !value.isUnsigned()
                                                ? value.asInt64()
                                                : static_cast<std::int64_t>(std::trunc(value.asDouble()));
    }
    co_return out;
}

// A blank reply is an error here, whereas fetchTickets takes it for an empty list: a single ticket
// has no empty form to return.
QCoro::Task<models::TicketWithDetails> TicketRepository::fetchTicket(Id ticketId) {
    const auto reply = co_await client()->get(path(ticketId));
    const auto body = bodyOf(reply);
    if (!body)
        throw models::JsonDecodeError("ticket", "is required");
    co_return learn(models::TicketWithDetails::fromJson(body->root()));
}

// Keeps the entries in the order of the reply. A blank body means no entries, and an entry that
// cannot be decoded ends the read with its error.
QCoro::Task<std::vector<models::AuditEntryDto>> TicketRepository::fetchAuditLog(Id ticketId) {
    const auto reply = co_await client()->get(path(ticketId, "/audit"));
    std::vector<models::AuditEntryDto> out;
    const auto body = bodyOf(reply);
    if (!body)
        co_return out;
    if (!body->root().isList())
        throw models::JsonDecodeError("audit", "must be a list");
    for (const models::JsonView item : body->root().elements())
        out.push_back(models::AuditEntryDto::fromJson(item));
    co_return out;
}

// Price and customPrice are separate members, and the second appears only when given. An unset
// staff member is sent as null, while an unset customer, package, copy source, add-on parent or
// voucher is left out.
QCoro::Task<std::optional<Id>> TicketRepository::addService(Id ticketId, std::optional<Id> customerId, Money price,
                                                            Id serviceId, QString serviceName, AddServiceOptions o) {
    OJson b = OJson::object();
    b["serviceId"] = serviceId;
    b["serviceName"] = serviceName.toStdString();
    b["price"] = price.dollars();
    b["staffId"] = nullable(o.staffId);
    if (o.customerPackageId)
        b["customerPackageId"] = *o.customerPackageId;
    if (customerId)
        b["customerId"] = *customerId;
    if (o.copyOfLineId)
        b["copyOfLineId"] = *o.copyOfLineId;
    if (o.customPrice)
        b["customPrice"] = o.customPrice->dollars();
    if (o.addOnOfLineId)
        b["addOnOfLineId"] = *o.addOnOfLineId;
    if (o.voucherCode)
        b["voucherCode"] = o.voucherCode->toStdString();
    ApiRequest r = ApiClient::make("POST", path(ticketId, "/services"), std::move(b));
    // Token and flag go onto the request before it is moved into send; after the move they would
    // have no effect.
    withToken(r, o.actionToken);
    if (o.neverBuffer)
        r.setFlag("neverBuffer");
    const auto reply = co_await client()->send(std::move(r));
    co_return lineIdOf(reply);
}

// Without a seller the staffId member is left out, where addService would send null. No action
// token is taken, so a custom price goes out without one.
QCoro::Task<std::optional<Id>> TicketRepository::addProduct(Id ticketId, Id productId, QString productName, Money price,
                                                            std::int64_t quantity, std::optional<Id> staffId,
                                                            std::optional<Money> customPrice) {
    OJson b = OJson::object();
    b["productId"] = productId;
    b["productName"] = productName.toStdString();
    b["price"] = price.dollars();
    b["quantity"] = quantity;
    if (staffId)
        b["staffId"] = *staffId;
    if (customPrice)
        b["customPrice"] = customPrice->dollars();
    ApiRequest request = ApiClient::make("POST", path(ticketId, "/products"), std::move(b));
    const auto reply = co_await client()->send(std::move(request));
    co_return lineIdOf(reply);
}

// Here the customer is sent as null when unknown and the staff member is left out, the reverse of
// addService.
QCoro::Task<std::optional<Id>> TicketRepository::addPackageLine(Id ticketId, Id packageId, std::optional<Id> customerId,
                                                                Money price, std::optional<Id> staffId) {
    OJson b = OJson::object();
    b["packageId"] = packageId;
    b["customerId"] = nullable(customerId);
    b["price"] = price.dollars();
    if (staffId)
        b["staffId"] = *staffId;
    ApiRequest request = ApiClient::make("POST", path(ticketId, "/packages"), std::move(b));
    const auto reply = co_await client()->send(std::move(request));
    co_return lineIdOf(reply);
}

// Promo rule and bonus are written independently of each other, so the caller must pass both when
// they belong together.
QCoro::Task<std::optional<Id>> TicketRepository::addGiftCardLine(Id ticketId, QString code, Money amount,
                                                                 std::optional<Id> promoRuleId,
                                                                 std::optional<Money> bonusAmount) {
    OJson b = OJson::object();
    b["code"] = code.toStdString();
    b["amount"] = amount.dollars();
    if (promoRuleId)
        b["promoRuleId"] = *promoRuleId;
    if (bonusAmount)
        b["bonusAmount"] = bonusAmount->dollars();
    ApiRequest request = ApiClient::make("POST", path(ticketId, "/gift-cards"), std::move(b));
    const auto reply = co_await client()->send(std::move(request));
    co_return lineIdOf(reply);
}

// The reply is dropped, so the new totals do not come back from this call. A refusal reaches the
// caller as the client's error.
QCoro::Task<> TicketRepository::overrideServiceLinePrice(Id ticketId, Id line, Money price,
                                                         std::optional<std::string> actionToken) {
    ApiRequest r = ApiClient::make("PATCH", linePath(ticketId, "services", line, "/price"), OJson{{"price", price.dollars()}});
    withToken(r, actionToken);
    co_await client()->send(std::move(r));
}

// Same request as for a service line, but under "products". The line id must be that of a product
// line, because the path alone tells the two apart.
QCoro::Task<> TicketRepository::overrideProductLinePrice(Id ticketId, Id line, Money price,
                                                         std::optional<std::string> actionToken) {
    ApiRequest request = ApiClient::make("PATCH", linePath(ticketId, "products", line, "/price"), OJson{{"price", price.dollars()}});
    withToken(request, actionToken);
    co_await client()->send(std::move(request));
}

// A voucher code takes precedence: when one is given, customerPackageId is not sent at all.
// Without a code the package is sent, as null when there is none.
QCoro::Task<> TicketRepository::setLineRedemption(Id ticketId, Id line, std::optional<Id> customerPackageId,
                                                  std::optional<QString> voucherCode, bool clearsVoucher,
                                                  std::optional<std::string> actionToken) {
    OJson b = OJson::object();
    if (voucherCode) {
        b["voucherCode"] = voucherCode->toStdString();
        // Setting a code marks the request neverBuffer just as clearing one does, whatever the
        // caller passed.
        clearsVoucher = true;
    } else {
        b["customerPackageId"] = nullable(customerPackageId);
    }
    ApiRequest r = ApiClient::make("PATCH", linePath(ticketId, "services", line, "/redemption"), std::move(b));
    if (clearsVoucher)
        r.setFlag("neverBuffer");
    withToken(r, actionToken);
    co_await client()->send(std::move(r));
}

// No resource is sent as null, so the member is present in either case.
QCoro::Task<> TicketRepository::patchServiceResource(Id ticketId, Id line, std::optional<Id> resourceId) {
    ApiRequest request = ApiClient::make("PATCH", linePath(ticketId, "services", line, "/resource"), OJson{{"resourceId", nullable(resourceId)}});
    co_await client()->send(std::move(request));
}

// The service line goes into the body as ticketServiceId, unlike the line calls above that name it
// in the path. An unknown staff member is sent as null.
QCoro::Task<> TicketRepository::startService(Id ticketId, Id serviceLineId, std::optional<Id> staffId) {
    ApiRequest request = ApiClient::make("PATCH", path(ticketId, "/start-service"),
                                            OJson{{"ticketServiceId", serviceLineId}, {"staffId", nullable(staffId)}});
    co_await client()->send(std::move(request));
}

QCoro::Task<> TicketRepository::reassignStaff(Id ticketId, Id serviceLineId, Id staffId, std::optional<Id> actorStaffId) {
    ApiRequest request = ApiClient::make(
        "PATCH", path(ticketId, "/reassign-staff"),
        OJson{{"ticketServiceId", serviceLineId}, {"staffId", staffId}, {"actorStaffId", nullable(actorStaffId)}});
    co_await client()->send(std::move(request));
}

// Sends the same request as reassignStaff and adds the caller's action token. With no token, or an
// empty one, the two calls are identical, so a change to one body belongs in the other too.
QCoro::Task<> TicketRepository::reassignStaffUnder(Id ticketId, Id serviceLineId, Id staffId, std::optional<Id> actorStaffId,
                                                   std::optional<std::string> actionToken) {
    ApiRequest request = ApiClient::make(
        "PATCH", path(ticketId, "/reassign-staff"),
        OJson{{"ticketServiceId", serviceLineId}, {"staffId", staffId}, {"actorStaffId", nullable(actorStaffId)}});
    withToken(request, actionToken);
    co_await client()->send(std::move(request));
}

QCoro::Task<> TicketRepository::completeService(Id ticketId, Id serviceLineId) {
    ApiRequest request = ApiClient::make("PATCH", path(ticketId, "/complete-service"), OJson{{"ticketServiceId", serviceLineId}});
    co_await client()->send(std::move(request));
}

// The staff member may be none here and goes out as null, unlike reassignStaff, where one is
// required.
QCoro::Task<> TicketRepository::reassignProductStaff(Id ticketId, Id line, std::optional<Id> staffId,
                                                     std::optional<std::string> actionToken) {
    ApiRequest request = ApiClient::make("PATCH", linePath(ticketId, "products", line, "/seller"), OJson{{"staffId", nullable(staffId)}});
    withToken(request, actionToken);
    co_await client()->send(std::move(request));
}

// The quantity is passed on unchecked; 0 or a negative number is left for the server to judge.
QCoro::Task<> TicketRepository::setProductQuantity(Id ticketId, Id line, std::int64_t quantity,
                                                   std::optional<std::string> actionToken) {
    ApiRequest request = ApiClient::make("PATCH", linePath(ticketId, "products", line), OJson{{"quantity", quantity}});
    withToken(request, actionToken);
    co_await client()->send(std::move(request));
}

// The caller decides about neverBuffer here, while removeVoucherLine sets it in every case.
QCoro::Task<> TicketRepository::removeService(Id ticketId, Id line, bool neverBuffer,
                                              std::optional<std::string> actionToken) {
    ApiRequest r = ApiClient::make("DELETE", linePath(ticketId, "services", line), std::nullopt);
    if (neverBuffer)
        r.setFlag("neverBuffer");
    withToken(r, actionToken);
    co_await client()->send(std::move(r));
}

QCoro::Task<> TicketRepository::removeProduct(Id ticketId, Id line, std::optional<std::string> actionToken) {
    ApiRequest request = ApiClient::make("DELETE", linePath(ticketId, "products", line), std::nullopt);
    withToken(request, actionToken);
    co_await client()->send(std::move(request));
}

QCoro::Task<> TicketRepository::removePackageLine(Id ticketId, Id line, std::optional<std::string> actionToken) {
    ApiRequest request = ApiClient::make("DELETE", linePath(ticketId, "packages", line), std::nullopt);
    withToken(request, actionToken);
    co_await client()->send(std::move(request));
}

QCoro::Task<> TicketRepository::removeGiftCardLine(Id ticketId, Id line, std::optional<std::string> actionToken) {
    ApiRequest request = ApiClient::make("DELETE", linePath(ticketId, "gift-cards", line), std::nullopt);
    withToken(request, actionToken);
    co_await client()->send(std::move(request));
}

QCoro::Task<> TicketRepository::removeVoucherLine(Id ticketId, Id line, std::optional<std::string> actionToken) {
    ApiRequest request = ApiClient::make("DELETE", linePath(ticketId, "vouchers", line), std::nullopt);
    // Taking a certificate off is never kept back for later sending.
    request.setFlag("neverBuffer");
    withToken(request, actionToken);
    co_await client()->send(std::move(request));
}

// None is sent as null, so a request without a customer still names the member.
QCoro::Task<> TicketRepository::relinkCustomer(Id ticketId, std::optional<Id> customerId,
                                               std::optional<std::string> actionToken) {
    ApiRequest r = ApiClient::make("PATCH", path(ticketId, "/customer"), OJson{{"customerId", nullable(customerId)}});
    withToken(r, actionToken);
    co_await client()->send(std::move(r));
}

// Empty notes go out as an empty text, not as null.
QCoro::Task<> TicketRepository::editNotes(Id ticketId, QString notes, std::optional<std::string> actionToken) {
    ApiRequest r = ApiClient::make("PATCH", path(ticketId, "/notes"), OJson{{"notes", notes.toStdString()}});
    withToken(r, actionToken);
    co_await client()->send(std::move(r));
}

// The reply is read after the server has answered the split. A JsonDecodeError therefore says that
// the new id could not be read, not that the ticket is still whole.
QCoro::Task<Id> TicketRepository::splitTicket(Id ticketId, std::int64_t guestIndex) {
    ApiRequest request = ApiClient::make("POST", path(ticketId, "/split"), OJson{{"guestIndex", guestIndex}});
    const auto reply = co_await client()->send(std::move(request));
    const auto body = bodyOf(reply);
    if (!body || !body->root().isObject())
        throw models::JsonDecodeError("newTicketId", "is required");
    const auto id = wholeOrAbsent(body->root(), "newTicketId");
    if (!id)
        throw models::JsonDecodeError("newTicketId", "must be a number");
    co_return *id;
}

// Uses the path of splitTicket with the text "all" in place of a guest number. The reply is read
// from newTicketIds, a list, instead of newTicketId.
QCoro::Task<std::vector<Id>> TicketRepository::splitAllTickets(Id ticketId) {
    OJson split = OJson::object();
    split["guestIndex"] = "all";
    ApiRequest request = ApiClient::make("POST", path(ticketId, "/split"), std::move(split));
    const auto reply = co_await client()->send(std::move(request));
    const auto body = bodyOf(reply);
    // A blank body, a body that is no object and an absent member all end up as none and give the
    // same error below.
    const auto ids = body && body->root().isObject() ? json::member(body->root(), "newTicketIds") : std::nullopt;
    if (!ids || !ids->isList())
        throw models::JsonDecodeError("newTicketIds", "must be a list");
    std::vector<Id> out;
    for (const models::JsonView v : ids->elements()) {
        // Stricter than splitTicket: nothing is cut to a whole number, and one unfit value refuses
        // the list.
        if (!v.isInteger() || v.isUnsigned())
            throw models::JsonDecodeError("newTicketIds", "must hold whole numbers");
        out.push_back(v.asInt64());
    }
    co_return out;
}

// The ticket that remains is in the path and the ones merged into it are in the body. An empty
// source list is still sent.
QCoro::Task<> TicketRepository::mergeTickets(Id targetTicketId, std::vector<Id> sourceTicketIds) {
    OJson ids = OJson::array();
    for (Id id : sourceTicketIds)
        ids.push_back(id);
    ApiRequest request = ApiClient::make("POST", path(targetTicketId, "/merge-from"), OJson{{"sourceTicketIds", ids}});
    co_await client()->send(std::move(request));
}

// The journal is built for this call with the client of the moment. Awaiting inside keeps it alive
// in the coroutine until its own call has ended.
QCoro::Task<ReversalPreviewResult> TicketRepository::previewReversal(RefundPreviewRequest request) {
    card_transactions::CardTransactionRepository journal(client());
    co_return co_await journal.previewReversal(std::move(request));
}

// Runs the general reversal preview with kind "void" and nothing but the ticket id, then passes on
// only the deposit part.
QCoro::Task<std::optional<VoidDepositDecisionPreview>> TicketRepository::previewVoidDeposit(Id ticketId) {
    RefundPreviewRequest request;
    request.ticketId = ticketId;
    request.kind = QStringLiteral("void");
    const auto preview = co_await previewReversal(std::move(request));
    co_return preview.depositDecision;
}

// A none result means that the reply held no readable depositRefund object. The void itself was
// answered without an error by then, so none must not be taken for a failed void.
QCoro::Task<std::optional<VoidDepositRefundResult>>
TicketRepository::voidTicket(Id ticketId, QString reason, std::optional<Id> actorStaffId, std::optional<OJson> cardReversal,
                             std::optional<std::int64_t> depositRefundCents, std::optional<std::string> holdKey,
                             bool neverBuffer) {
    ApiRequest r = ApiClient::make("PATCH", path(ticketId, "/void"),
                                   voidBody(reason, actorStaffId, std::move(cardReversal), depositRefundCents));
    if (holdKey)
        r.headers.set("X-Card-Reversal-Hold", *holdKey);
    // Only a real pay-back gets the 90 second receive limit and noEmergencyBuffer. With 1500 cents
    // neverBuffer is not looked at; with 0 cents, which is "keep", or with none, it decides.
    if (depositRefundCents && *depositRefundCents > 0) {
        r.receiveTimeout = kLongReceive;
        r.setFlag("noEmergencyBuffer");
    } else if (neverBuffer) {
        r.setFlag("neverBuffer");
    }
    const auto reply = co_await client()->send(std::move(r));
    const auto body = bodyOf(reply);
    if (!body || !body->root().isObject())
        co_return std::nullopt;
    const auto deposit = json::member(body->root(), "depositRefund");
    if (!deposit)
        co_return std::nullopt;
    co_return VoidDepositRefundResult::fromJson(*deposit);
}

// For a body that is already built. One key serves as idempotency key and as hold key, so a repeat
// of the same void should come with the same key.
QCoro::Task<std::optional<VoidDepositRefundResult>>
TicketRepository::voidTicketUnderKey(Id ticketId, OJson body, std::string key, bool depositRefund,
                                     std::optional<std::string> actionToken) {
    ApiRequest r = ApiClient::make("PATCH", path(ticketId, "/void"), std::move(body));
    r.headers.set("Idempotency-Key", key);
    r.headers.set("X-Card-Reversal-Hold", key);
    withToken(r, actionToken);
    // Changes only the waiting time. The decision about the deposit must already be in the body.
    if (depositRefund)
        r.receiveTimeout = kLongReceive;
    r.setFlag("noEmergencyBuffer");
    const auto sent = co_await client()->send(std::move(r));
    const auto reply = bodyOf(sent);
    if (!reply || !reply->root().isObject())
        co_return std::nullopt;
    const auto deposit = json::member(reply->root(), "depositRefund");
    if (!deposit)
        co_return std::nullopt;
    co_return VoidDepositRefundResult::fromJson(*deposit);
}

// Returns 0 when the reply has no readable refundId. That is an unknown id and not a refusal,
// since a refused request throws from send.
QCoro::Task<Id> TicketRepository::refund(Id ticketId, QString kind, QString target,
                                         std::optional<std::vector<RefundLineInput>> lines, std::optional<Money> amount,
                                         QString reason, std::optional<Id> actorStaffId, std::optional<OJson> cardReversal,
                                         std::string idempotencyKey, std::optional<std::string> holdKey,
                                         std::optional<std::string> actionToken) {
    ApiRequest r = ApiClient::make("POST", path(ticketId, "/refunds"),
                                   refundBody(actorStaffId, amount, kind, lines, reason, target, std::move(cardReversal)));
    if (holdKey)
        r.headers.set("X-Card-Reversal-Hold", *holdKey);
    // Required, unlike the hold key. By the usual meaning of this header, sending the same refund
    // again takes the same key, and a new refund takes a new one.
    r.headers.set("Idempotency-Key", idempotencyKey);
    withToken(r, actionToken);
    const auto reply = co_await client()->send(std::move(r));
    const auto body = bodyOf(reply);
    co_return body && body->root().isObject() ? json::optWhole(body->root(), "refundId").value_or(0) : 0;
}

QCoro::Task<ExchangePreview> TicketRepository::previewExchangeAmount(ExchangePreviewRequest request) {
    ApiRequest r = ApiClient::make("POST", path(request.ticketId, "/exchange-preview"), request.toJson());
    // No hold key is passed, so an exchange preview goes out without that header.
    applyPreviewOptions(r, std::nullopt);
    const auto reply = co_await client()->send(std::move(r));
    const auto body = bodyOf(reply);
    // A blank reply is read as an empty object. The preview then has nothing set and isComplete is
    // false.
    co_return ExchangePreview::fromJson(body ? body->root() : models::JsonDocument("{}").root());
}

// Commits what previewExchangeAmount priced, from the same request type. Returns 0 when the reply
// has no readable exchangeId, which does not mean that the exchange failed.
QCoro::Task<Id> TicketRepository::exchange(ExchangePreviewRequest request, QString netTarget, QString reason,
                                           std::optional<Id> actorStaffId, std::optional<OJson> card,
                                           std::optional<OJson> cardReversal, std::string idempotencyKey,
                                           std::optional<std::string> holdKey, std::optional<std::string> actionToken) {
    ApiRequest r = ApiClient::make("POST", path(request.ticketId, "/exchanges"),
                                   exchangeBody(request, actorStaffId, netTarget, reason, std::move(card),
                                                std::move(cardReversal)));
    r.headers.set("Idempotency-Key", idempotencyKey);
    withToken(r, actionToken);
    if (holdKey)
        r.headers.set("X-Card-Reversal-Hold", *holdKey);
    r.setFlag("noEmergencyBuffer");
    // Sending may take 5 seconds, but the answer is awaited for up to 90.
    r.sendTimeout = kPreviewLimit;
    r.receiveTimeout = kLongReceive;
    const auto reply = co_await client()->send(std::move(r));
    const auto body = bodyOf(reply);
    co_return body && body->root().isObject() ? json::optWhole(body->root(), "exchangeId").value_or(0) : 0;
}

// Sends a ready-made body to the path that op selects, and does not check that the two match. The
// reply is dropped, so no refund or exchange id comes back.
QCoro::Task<> TicketRepository::commitReversal(Id ticketId, QString op, OJson body, std::string key,
                                               std::optional<std::string> actionToken) {
    std::string method;
    std::string tail;
    if (op == QLatin1String("refund")) {
        method = "POST";
        tail = "/refunds";
    } else if (op == QLatin1String("void")) {
        method = "PATCH";
        tail = "/void";
    } else if (op == QLatin1String("exchange")) {
        method = "POST";
        tail = "/exchanges";
    } else {
        // An unknown op stops before a request is built, so nothing has been sent when this is
        // thrown.
        throw std::invalid_argument("op");
    }
    ApiRequest r = ApiClient::make(method, path(ticketId, tail), std::move(body));
    r.headers.set("Idempotency-Key", key);
    withToken(r, actionToken);
    // The same key fills both headers, as in voidTicketUnderKey. The time limits are left as make
    // set them.
    r.headers.set("X-Card-Reversal-Hold", key);
    r.setFlag("noEmergencyBuffer");
    co_await client()->send(std::move(r));
}

} // namespace glimmerpad::ticket
