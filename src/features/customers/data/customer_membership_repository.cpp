/*
 * Reads and changes customers, membership tiers, visits and store credit over the primary's HTTP
 * API. A method builds a path and perhaps a JSON body, awaits the client, and hands the reply to
 * parseBody and a fromJson or read function, which throws JsonDecodeError when a list or required
 * field is not what it should be. Most reads take an empty reply as "nothing there", while
 * creations need an id from it. Each request keeps its own reference to the client, so the client
 * lives until the coroutine ends.
 */
#include "features/customers/data/customer_membership_repository.h"

#include "core/network/client/api_client.h"

#include <QStringList>
#include <QUrl>

#include <chrono>
#include <stdexcept>

namespace glimmerpad::customers {

namespace {

namespace js = models::json;

// The reply's JSON, null for an empty body; text that is no JSON fails.
models::JsonDocument parseBody(const std::string& body) {
    // An empty body is parsed as the literal null, so callers need one test, isNull, for both
    // cases.
    return models::JsonDocument(body.empty() ? std::string_view("null") : std::string_view(body), "reply");
}

std::string idPath(std::int64_t id) { return "/api/customers/" + std::to_string(id); }

} // namespace

// The opt readers leave a field unset when it is absent; the others are for fields a customer must
// have. A new field in the reply has to be read here to reach the directory and the export.
CustomerMembershipDto CustomerMembershipDto::fromJson(models::JsonView o) {
    js::requireObject(o, "customer");
    CustomerMembershipDto c;
    c.customerId = js::integer(o, "customerId");
    c.customerName = js::text(o, "customerName");
    c.phone = js::optText(o, "phone");
    c.email = js::optText(o, "email");
    c.tags = js::optTextList(o, "tags");
    c.birthday = js::optDateTime(o, "birthday");
    c.referralSource = js::optText(o, "referralSource");
    c.totalSpend = js::money(o, "totalSpend");
    c.visitCount = js::integer(o, "visitCount");
    c.lastVisitAt = js::optDateTime(o, "lastVisitAt");
    c.tier = js::optObject<models::MembershipTierDto>(o, "tier");
    c.storeCredit = js::money(o, "storeCredit");
    c.pointsBalance = js::integer(o, "pointsBalance");
    c.pointsBalanceValue = js::optMoney(o, "pointsBalanceValue");
    c.createdAt = js::optDateTime(o, "createdAt");
    c.nextAppointmentAt = js::optDateTime(o, "nextAppointmentAt");
    // Without a count the customer has 0 alerts, so callers need not handle an unset value.
    c.alertCount = js::optInteger(o, "alertCount").value_or(0);
    return c;
}

// Null gives an empty directory, but anything else that is not a list is an error. One bad row
// fails the whole read, so a caller never gets a directory with rows silently left out.
std::vector<CustomerMembershipDto> readCustomerDirectory(const std::string& body) {
    const models::JsonDocument listDocument = parseBody(body);
    const models::JsonView list = listDocument.root();
    std::vector<CustomerMembershipDto> out;
    if (list.isNull())
        return out;
    if (!list.isList())
        throw models::JsonDecodeError("customers", "not a list");
    out.reserve(list.size());
    std::size_t i = 0;
    for (const models::JsonView element : list.elements()) {
        try {
            out.push_back(CustomerMembershipDto::fromJson(element));
        } catch (const models::JsonDecodeError& e) {
            // Adds the row's position to the error, counted from 0: a fault in the third customer
            // is reported under "[2]".
            throw e.within("[" + std::to_string(i) + "]");
        }
        ++i;
    }
    return out;
}

// The reply is an object whose names are customer ids: {"12": 3} gives customer 12 a count of 3.
// Customers may be absent from it, and the export reads that as 0.
std::map<std::int64_t, std::int64_t> readActivePackageCounts(const std::string& body) {
    const models::JsonDocument objectDocument = parseBody(body);
    const models::JsonView object = objectDocument.root();
    std::map<std::int64_t, std::int64_t> out;
    if (object.isNull())
        return out;
    js::requireObject(object, "counts");
    // A name given twice is read once more with the same (last) value.
    for (const models::JsonView::Member member : object.members()) {
        const std::string key(member.key);
        bool ok = false;
        const qlonglong id = QString::fromStdString(key).toLongLong(&ok, 10);
        // toLongLong accepts a leading plus sign or space, so these are refused separately; such a
        // name is not an id as the primary writes it.
        if (!ok || key.empty() || key.front() == '+' || key.front() == ' ')
            throw models::JsonDecodeError(key, "not a customer id");
        out[id] = js::whole(object, key.c_str());
    }
    return out;
}

CustomerVisitRowDto CustomerVisitRowDto::fromJson(models::JsonView o) {
    js::requireObject(o, "visit");
    CustomerVisitRowDto v;
    v.ticketId = js::integer(o, "ticketId");
    v.visitDate = js::dateTime(o, "visitDate");
    // These three lists are required: a missing one is an error naming its key, while an empty one
    // is accepted. A customer's tags, by contrast, may be missing.
    const auto texts = [&](const char* key) {
        auto list = js::optTextList(o, key);
        if (!list)
            throw models::JsonDecodeError(key, "is required");
        return *list;
    };
    v.serviceNames = texts("serviceNames");
    v.staffNames = texts("staffNames");
    v.payMethods = texts("payMethods");
    v.totalAmount = js::money(o, "totalAmount");
    v.isGuestVisit = js::flag(o, "isGuestVisit");
    v.paidBy = js::optText(o, "paidBy");
    return v;
}

CustomerVisitsPageDto CustomerVisitsPageDto::fromJson(models::JsonView o) {
    js::requireObject(o, "visits");
    CustomerVisitsPageDto page;
    page.total = js::whole(o, "total");
    page.rows = js::list<CustomerVisitRowDto>(o, "rows", true);
    return page;
}

StoreCreditHistoryEntryDto StoreCreditHistoryEntryDto::fromJson(models::JsonView o) {
    js::requireObject(o, "entry");
    StoreCreditHistoryEntryDto e;
    e.id = js::integer(o, "id");
    e.type = js::text(o, "type");
    e.amount = js::money(o, "amount");
    e.balanceAfter = js::money(o, "balanceAfter");
    e.reason = js::optText(o, "reason");
    e.staffName = js::optText(o, "staffName");
    e.createdAt = js::dateTime(o, "createdAt");
    return e;
}

// Packs the key into one string, with the pieces in the order customer, from, to, query, page. An
// unset date leaves its piece empty but keeps its bar, so the pieces stay in place. Customer 7
// with no dates, query "a|b" and page 2 gives "7|||a|b|2".
QString CustomerVisitsKey::encode() const {
    const auto date = [](const std::optional<QDateTime>& t) {
        return t ? t->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) : QString();
    };
    return QString::number(customerId) + u'|' + date(from) + u'|' + date(to) + u'|' + query + u'|' +
           QString::number(page);
}

// Reverses encode, and throws std::invalid_argument for too few pieces, a bad number or an
// unreadable date. The page is taken from the back and not by position, since bars in the query
// add pieces.
CustomerVisitsKey CustomerVisitsKey::decode(const QString& text) {
    const QStringList parts = text.split(u'|');
    if (parts.size() < 5)
        throw std::invalid_argument("visits key has too few parts");
    CustomerVisitsKey key;
    bool ok = false;
    key.customerId = parts.front().toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument("visits key: customer id");
    key.page = parts.back().toInt(&ok);
    if (!ok)
        throw std::invalid_argument("visits key: page");
    const auto date = [](const QString& piece) -> std::optional<QDateTime> {
        if (piece.isEmpty())
            return std::nullopt;
        auto t = models::parseIsoDateTime(piece.toStdString());
        if (!t)
            throw std::invalid_argument("visits key: date");
        return t;
    };
    key.from = date(parts[1]);
    key.to = date(parts[2]);
    // Whatever lies between the dates and the page is the query, joined again with its bars.
    // "7|||a|b|2" splits into 6 pieces, so the 2 from index 3 on become "a|b". With the minimum of
    // 5 pieces, exactly one is taken.
    key.query = parts.mid(3, parts.size() - 4).join(u'|');
    return key;
}

// Unset fields are left out of the body rather than sent as null, and so is an empty tag list. The
// name is always sent.
models::Json CustomerMembershipRepository::createBody(const CustomerProfileDraft& d) {
    models::Json body = models::Json::object();
    body["name"] = d.name.toStdString();
    if (d.phone)
        body["phone"] = d.phone->toStdString();
    if (d.email)
        body["email"] = d.email->toStdString();
    if (d.notes)
        body["notes"] = d.notes->toStdString();
    if (!d.tags.isEmpty()) {
        models::Json tags = models::Json::array();
        for (const QString& t : d.tags)
            tags.push_back(t.toStdString());
        body["tags"] = std::move(tags);
    }
    // The time is written as it stands, with no zone and no conversion, so the day cannot shift on
    // the way out.
    if (d.birthday)
        body["birthday"] = d.birthday->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    if (d.referralSource)
        body["referralSource"] = d.referralSource->toStdString();
    return body;
}

// Differs from createBody in two ways. Tags are always sent, because an empty list is how an edit
// says that the last tag was removed; notes are not sent at all, so a draft's notes change nothing
// here. Keep the two apart when adding a field.
models::Json CustomerMembershipRepository::updateBody(const CustomerProfileDraft& d) {
    models::Json body = models::Json::object();
    body["name"] = d.name.toStdString();
    if (d.phone)
        body["phone"] = d.phone->toStdString();
    if (d.email)
        body["email"] = d.email->toStdString();
    models::Json tags = models::Json::array();
    for (const QString& t : d.tags)
        tags.push_back(t.toStdString());
    body["tags"] = std::move(tags);
    if (d.birthday)
        body["birthday"] = d.birthday->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    if (d.referralSource)
        body["referralSource"] = d.referralSource->toStdString();
    return body;
}

// The search is taken by value because the coroutine may outlive the caller's string. A search of
// spaces alone is trimmed to nothing and asks for the whole directory.
QCoro::Task<std::vector<CustomerMembershipDto>> CustomerMembershipRepository::fetchAll(QString search) {
    const QString q = search.trimmed();
    std::string path = "/api/customers/membership";
    // Encoding keeps the text within its parameter: "a&b" is sent as "a%26b" instead of starting a
    // second one.
    if (!q.isEmpty())
        path += "?q=" + QString::fromUtf8(QUrl::toPercentEncoding(q)).toStdString();
    // The local copy holds the client across the await, even if this repository is destroyed
    // meanwhile. The other requests do the same.
    const std::shared_ptr<network::ApiClient> client = client_;
    const network::ApiReply reply = co_await client->get(std::move(path));
    co_return readCustomerDirectory(reply.body);
}

QCoro::Task<std::map<std::int64_t, std::int64_t>> CustomerMembershipRepository::fetchActivePackageCounts() {
    const std::shared_ptr<network::ApiClient> client = client_;
    const network::ApiReply reply = co_await client->get("/api/customers/active-package-counts");
    co_return readActivePackageCounts(reply.body);
}

QCoro::Task<std::vector<models::MembershipTierDto>> CustomerMembershipRepository::fetchTiers() {
    const std::shared_ptr<network::ApiClient> client = client_;
    const network::ApiReply reply = co_await client->get("/api/membership/tiers");
    const models::JsonDocument listDocument = parseBody(reply.body);
    const models::JsonView list = listDocument.root();
    std::vector<models::MembershipTierDto> out;
    if (list.isNull())
        co_return out;
    if (!list.isList())
        throw models::JsonDecodeError("tiers", "not a list");
    std::size_t i = 0;
    for (const models::JsonView element : list.elements()) {
        try {
            out.push_back(models::MembershipTierDto::fromJson(element));
        } catch (const models::JsonDecodeError& e) {
            // As in the directory, one bad tier fails the whole list and the error carries its
            // index.
            throw e.within("[" + std::to_string(i) + "]");
        }
        ++i;
    }
    co_return out;
}

QCoro::Task<std::optional<models::MembershipTierDto>>
CustomerMembershipRepository::fetchCustomerTier(std::int64_t customerId) {
    const std::shared_ptr<network::ApiClient> client = client_;
    const network::ApiReply reply = co_await client->get(idPath(customerId) + "/tier");
    const models::JsonDocument objectDocument = parseBody(reply.body);
    const models::JsonView object = objectDocument.root();
    // An empty reply and an object without a tier both mean that the customer has none.
    if (object.isNull())
        co_return std::nullopt;
    js::requireObject(object, "reply");
    co_return js::optObject<models::MembershipTierDto>(object, "tier");
}

// Builds the path without sending anything. Customer 7 from 5 March 2024 with query "nail" and
// offset 20 gives "/api/customers/7/visits?from=2024-03-05&q=nail&limit=20&offset=20". Unset dates
// and a blank query are left out.
std::string CustomerMembershipRepository::visitsPath(std::int64_t customerId, std::optional<QDate> from,
                                                     std::optional<QDate> to, const QString& query, int offset) {
    QStringList params;
    // Month and day are padded to two digits and the year to four, in plain decimal whatever the
    // locale.
    const auto day = [](const QDate& d) {
        return QStringLiteral("%1-%2-%3")
            .arg(d.year(), 4, 10, QChar(u'0'))
            .arg(d.month(), 2, 10, QChar(u'0'))
            .arg(d.day(), 2, 10, QChar(u'0'));
    };
    if (from)
        params << QStringLiteral("from=") + day(*from);
    if (to)
        params << QStringLiteral("to=") + day(*to);
    const QString q = query.trimmed();
    if (!q.isEmpty())
        params << QStringLiteral("q=") + QString::fromUtf8(QUrl::toPercentEncoding(q));
    // The limit is fixed at 20 rows, so callers move through the visits with offsets of 0, 20, 40
    // and so on. These two are always present, so the question mark is never left bare.
    params << QStringLiteral("limit=20") << QStringLiteral("offset=") + QString::number(offset);
    return idPath(customerId) + "/visits?" + params.join(u'&').toStdString();
}

QCoro::Task<CustomerVisitsPageDto> CustomerMembershipRepository::fetchVisits(std::int64_t customerId,
                                                                            std::optional<QDate> from,
                                                                            std::optional<QDate> to, QString query,
                                                                            int offset) {
    const std::shared_ptr<network::ApiClient> client = client_;
    const network::ApiReply reply = co_await client->get(visitsPath(customerId, from, to, query, offset));
    const models::JsonDocument objectDocument = parseBody(reply.body);
    const models::JsonView object = objectDocument.root();
    // There is no case for an empty reply here: the page object with its total is expected even
    // for a customer without visits.
    co_return CustomerVisitsPageDto::fromJson(object);
}

QCoro::Task<std::vector<StoreCreditHistoryEntryDto>>
CustomerMembershipRepository::fetchStoreCreditHistory(std::int64_t customerId) {
    const std::shared_ptr<network::ApiClient> client = client_;
    const network::ApiReply reply = co_await client->get(idPath(customerId) + "/store-credit-history");
    const models::JsonDocument listDocument = parseBody(reply.body);
    const models::JsonView list = listDocument.root();
    std::vector<StoreCreditHistoryEntryDto> out;
    // An empty reply is an empty history, not an error.
    if (list.isNull())
        co_return out;
    if (!list.isList())
        throw models::JsonDecodeError("store credit history", "not a list");
    std::size_t i = 0;
    for (const models::JsonView element : list.elements()) {
        try {
            out.push_back(StoreCreditHistoryEntryDto::fromJson(element));
        } catch (const models::JsonDecodeError& e) {
            throw e.within("[" + std::to_string(i) + "]");
        }
        ++i;
    }
    co_return out;
}

// Sends the balance to reach, not the amount to add or take away: to raise 20.00 by 5.00 the
// caller passes 25.00. The result carries the change applied and the balance as the primary
// reports them.
QCoro::Task<StoreCreditResult> CustomerMembershipRepository::setStoreCredit(std::int64_t customerId, QString reason,
                                                                           Money targetBalance) {
    models::Json body = models::Json::object();
    body["targetBalance"] = targetBalance.dollars();
    body["reason"] = reason.toStdString();
    network::ApiRequest request = network::ApiClient::make("POST", idPath(customerId) + "/store-credit", std::move(body));
    request.setFlag("noEmergencyBuffer");
    // Sending and receiving get 5 seconds each, set on this request alone.
    request.sendTimeout = std::chrono::seconds(5);
    request.receiveTimeout = std::chrono::seconds(5);
    const std::shared_ptr<network::ApiClient> client = client_;
    const network::ApiReply reply = co_await client->send(std::move(request));
    const models::JsonDocument objectDocument = parseBody(reply.body);
    const models::JsonView object = objectDocument.root();
    StoreCreditResult result;
    // An empty reply gives a result with both amounts unset, so callers must check them before
    // use.
    if (object.isNull())
        co_return result;
    js::requireObject(object, "reply");
    result.applied = js::optMoney(object, "applied");
    result.storeCredit = js::optMoney(object, "storeCredit");
    co_return result;
}

namespace {
// The fields that creating and updating a tier have in common; a field added here goes into both
// requests.
models::Json tierBody(const QString& name, Money minSpend, double discountRate, const QString& colorHex) {
    models::Json body = models::Json::object();
    body["name"] = name.toStdString();
    body["minSpend"] = minSpend.dollars();
    body["discountRate"] = discountRate;
    body["colorHex"] = colorHex.toStdString();
    return body;
}
} // namespace

QCoro::Task<std::int64_t> CustomerMembershipRepository::createTier(QString name, Money minSpend, double discountRate,
                                                                  QString colorHex) {
    models::Json body = tierBody(name, minSpend, discountRate, colorHex);
    // Set only on creation. updateTier sends no icon name, so an edit does not put the star back.
    body["iconName"] = "star";
    const std::shared_ptr<network::ApiClient> client = client_;
    const network::ApiReply reply =
        co_await client->send(network::ApiClient::make("POST", "/api/membership/tiers", std::move(body)));
    const models::JsonDocument objectDocument = parseBody(reply.body);
    const models::JsonView object = objectDocument.root();
    // Unlike setStoreCredit, there is no result without a body, as the new tier's id can come only
    // from the reply.
    js::requireObject(object, "reply");
    co_return js::integer(object, "id");
}

// Sends all four values each time, so the caller must pass the current value of those it does not
// mean to change.
QCoro::Task<> CustomerMembershipRepository::updateTier(std::int64_t tierId, QString name, Money minSpend,
                                                      double discountRate, QString colorHex) {
    const std::shared_ptr<network::ApiClient> client = client_;
    co_await client->send(network::ApiClient::make("PATCH", "/api/membership/tiers/" + std::to_string(tierId),
                                                   tierBody(name, minSpend, discountRate, colorHex)));
}

QCoro::Task<> CustomerMembershipRepository::deleteTier(std::int64_t tierId) {
    const std::shared_ptr<network::ApiClient> client = client_;
    co_await client->send(
        network::ApiClient::make("DELETE", "/api/membership/tiers/" + std::to_string(tierId), std::nullopt));
}

// Each call sends a new POST with no key to tie it to an earlier one, so calling again after a
// lost answer asks for a second customer.
QCoro::Task<std::int64_t> CustomerMembershipRepository::createCustomer(CustomerProfileDraft draft) {
    const std::shared_ptr<network::ApiClient> client = client_;
    const network::ApiReply reply =
        co_await client->send(network::ApiClient::make("POST", "/api/customers", createBody(draft)));
    const models::JsonDocument objectDocument = parseBody(reply.body);
    const models::JsonView object = objectDocument.root();
    js::requireObject(object, "reply");
    co_return js::integer(object, "id");
}

// The draft is the whole profile as edited, not a list of changes: its tags replace whatever an
// earlier edit sent, so a draft with tags left empty by mistake sends an empty list.
QCoro::Task<> CustomerMembershipRepository::updateCustomer(std::int64_t customerId, CustomerProfileDraft draft) {
    const std::shared_ptr<network::ApiClient> client = client_;
    co_await client->send(network::ApiClient::make("PATCH", idPath(customerId), updateBody(draft)));
}

QCoro::Task<> CustomerMembershipRepository::deleteCustomer(std::int64_t customerId) {
    const std::shared_ptr<network::ApiClient> client = client_;
    co_await client->send(network::ApiClient::make("DELETE", idPath(customerId), std::nullopt));
}

} // namespace glimmerpad::customers
