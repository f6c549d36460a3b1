/*
 * Lists online deposits through the primary and sends the requests that refund, retry, mark
 * handled, resolve or discard them. Resolve and discard calls report failures as
 * DepositBillRefundException by way of depositBillRefundFailure; the list and the deposit actions
 * report request errors as OnlineDepositException by way of mapOnlineDepositError. The list asks
 * all statuses concurrently, merges the replies by deposit id and sorts the result. Actions answer
 * with the updated item, and an action reply that cannot be read counts as an unknown result, not
 * as a refusal. Apart from constant tables, calls share only the client.
 */
#include "features/card_transactions/data/online_deposits_repository.h"

#include "core/models/json_view.h"
#include "core/models/reply_date_time.h"
#include "core/network/client/api_client.h"

#include <QUrl>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace glimmerpad::card_transactions {

using models::Json;

namespace {

// depositRequestLimits gives this limit to connecting, sending and receiving alike, each phase on
// its own.
constexpr std::chrono::seconds kDepositResolveLimit{65};

// Ties a kind to its printed name and to its conflict code, so both lookups below read one table.
// A null conflictCode marks a kind that no 409 code produces.
struct DepositKindName {
    DepositBillRefundError kind;
    const char* name;
    const char* conflictCode; // the 409 "error" code naming it, when one does
};

// Each kind needs a row, because depositBillRefundErrorName calls a kind without one "refused".
// oldPrimary has two sources: the conflict code in its row, and a 404 that carries no error code.
constexpr DepositKindName kDepositKinds[] = {
    {DepositBillRefundError::wrongState, "wrongState", "wrong_state"},
    {DepositBillRefundError::inProgress, "inProgress", "in_progress"},
    {DepositBillRefundError::notOnboarded, "notOnboarded", "not_onboarded"},
    {DepositBillRefundError::cardReversalInProgress, "cardReversalInProgress", "card_reversal_in_progress"},
    {DepositBillRefundError::reversalPending, "reversalPending", "deposit_reversal_pending"},
    {DepositBillRefundError::refundUnavailable, "refundUnavailable", "deposit_refund_unavailable"},
    {DepositBillRefundError::shareUnavailable, "shareUnavailable", "deposit_share_unavailable"},
    {DepositBillRefundError::partialSliceUnsupported, "partialSliceUnsupported", "deposit_partial_slice_unsupported"},
    {DepositBillRefundError::amountMismatch, "amountMismatch", "deposit_reversal_amount_mismatch"},
    {DepositBillRefundError::reversalRequired, "reversalRequired", "deposit_reversal_required"},
    {DepositBillRefundError::refundInProgress, "refundInProgress", "deposit_refund_in_progress"},
    {DepositBillRefundError::refundResultUnknown, "refundResultUnknown", "deposit_refund_result_unknown"},
    {DepositBillRefundError::proofUnresolved, "proofUnresolved", "deposit_proof_unresolved"},
    {DepositBillRefundError::proofTooRecent, "proofTooRecent", "deposit_proof_too_recent"},
    {DepositBillRefundError::oldPrimary, "oldPrimary", "deposit_refund_requires_cloud"},
    {DepositBillRefundError::notCorrupt, "notCorrupt", "not_corrupt"},
    {DepositBillRefundError::depositNotFound, "depositNotFound", nullptr},
    {DepositBillRefundError::proofNotFound, "proofNotFound", nullptr},
    {DepositBillRefundError::intentNotFound, "intentNotFound", nullptr},
    {DepositBillRefundError::noAccess, "noAccess", nullptr},
    {DepositBillRefundError::offline, "offline", nullptr},
    {DepositBillRefundError::refused, "refused", nullptr},
    {DepositBillRefundError::resultUnknown, "resultUnknown", nullptr},
};

std::optional<DepositBillRefundError> depositKindOfConflict(const std::string& code) {
    for (const auto& k : kDepositKinds) {
        // The null test has to come first, since comparing a std::string with a null character
        // pointer is undefined.
        if (k.conflictCode && code == k.conflictCode)
            return k.kind;
    }
    return std::nullopt;
}

// Takes the status first and the code second. The body may be the discarded value of a failed
// parse; that is no object, so the code is then empty and the status alone decides.
DepositBillRefundError depositKindOfReply(int status, const Json& body) {
    const std::string code =
        body.is_object() && body.contains("error") && body["error"].is_string() ? body["error"].get<std::string>() : "";
    if (status == 401 || status == 403)
        return DepositBillRefundError::noAccess;
    if (status == 404) {
        // A 404 without an error code is taken as a primary that does not know the route, since a
        // missing deposit, proof or intent is named by its own code.
        if (code.empty())
            return DepositBillRefundError::oldPrimary;
        if (code == "deposit_not_found")
            return DepositBillRefundError::depositNotFound;
        if (code == "proof_not_found")
            return DepositBillRefundError::proofNotFound;
        if (code == "intent_not_found")
            return DepositBillRefundError::intentNotFound;
        return DepositBillRefundError::refused;
    }
    // A conflict code without a row in the table falls back to refused.
    if (status == 409)
        return depositKindOfConflict(code).value_or(DepositBillRefundError::refused);
    // Here the verdict is under "code", not "error". It has to be tested before the general rule
    // for 5xx, which would turn this refusal into offline.
    if (status == 502 && body.is_object() && body.value("code", Json()) == "unauthorized")
        return DepositBillRefundError::refused;
    // What is left splits at 500: a 400 or 422 is a refusal, while a 500 or 503 counts as offline.
    if (status < 500)
        return DepositBillRefundError::refused;
    return DepositBillRefundError::offline;
}

// Sets all three timeouts, whereas actionLimits further down changes only the receive timeout.
void depositRequestLimits(network::ApiRequest& request) {
    request.setFlag("noEmergencyBuffer");
    request.connectTimeout = kDepositResolveLimit;
    request.sendTimeout = kDepositResolveLimit;
    request.receiveTimeout = kDepositResolveLimit;
}

QString depositResolvedOf(const Json& body) {
    // A missing verdict gives an empty text. It equals neither "done" nor "cleared", so the
    // resolve calls treat such a reply as unresolved.
    return body.is_object() && body.contains("resolved") && body["resolved"].is_string()
               ? QString::fromStdString(body["resolved"].get<std::string>())
               : QString();
}

// The cloud could not say whether the refund went through; the deposit's status, when it is given.
DepositBillRefundException depositUnresolved(const Json& body) {
    DepositBillRefundException failure(DepositBillRefundError::proofUnresolved);
    if (body.is_object() && body.contains("status") && body["status"].is_string())
        failure.depositStatus = QString::fromStdString(body["status"].get<std::string>());
    return failure;
}

} // namespace

const char* depositBillRefundErrorName(DepositBillRefundError kind) {
    for (const auto& k : kDepositKinds) {
        if (k.kind == kind)
            return k.name;
    }
    return "refused";
}

// Fills in the kind and the message only. Details such as depositStatus or hold are set on the
// object afterwards by whoever builds it.
DepositBillRefundException::DepositBillRefundException(DepositBillRefundError kind)
    : std::runtime_error(std::string("deposit refund failure: ") + depositBillRefundErrorName(kind)), kind(kind) {}

DepositBillRefundException depositBillRefundFailure(const network::ApiError& error) {
    // Without a reply there is neither a status nor a body to judge, so the kind is offline and
    // the original error is kept as the cause.
    if (!error.reply) {
        DepositBillRefundException failure(DepositBillRefundError::offline);
        failure.cause = std::make_exception_ptr(error);
        return failure;
    }
    // Parses without exceptions. Text that is not JSON gives a discarded value, which the
    // is_object() test below filters out after the kind has been set from the status.
    const Json body = Json::parse(error.reply->body, nullptr, false);
    DepositBillRefundException failure(depositKindOfReply(error.reply->status, body));
    failure.cause = std::make_exception_ptr(error);
    if (!body.is_object())
        return failure;
    // The order of the reads matters when one of them throws: members read before it stay set, and
    // those after it stay empty. A failure at retryAfterSeconds, for example, also leaves out
    // amountCents and hold but keeps depositStatus.
    try {
        failure.depositStatus = models::json::optText(body, "depositStatus");
        // "depositStatus" wins; the plainer "status" is read only when the first is absent.
        if (!failure.depositStatus)
            failure.depositStatus = models::json::optText(body, "status");
        if (const auto seconds = models::json::optWhole(body, "retryAfterSeconds"))
            failure.retryAfterSeconds = static_cast<int>(*seconds);
        failure.amountCents = models::json::optInteger(body, "amountCents");
        failure.hold = models::json::optObject<models::CardReversalHoldDto>(body, "hold");
    } catch (const models::JsonDecodeError&) {
        // The kind stands; details the primary wrote in another shape are left out.
    }
    return failure;
}

namespace {

// Posts one resolve request and answers its reply's body; refusals become deposit refund failures.
QCoro::Task<Json> depositResolvePost(std::shared_ptr<network::ApiClient> client, std::string path) {
    auto request = network::ApiClient::make("POST", std::move(path), Json::object());
    depositRequestLimits(request);
    network::ApiReply reply;
    try {
        reply = co_await client->send(std::move(request));
    } catch (const network::ApiError& e) {
        throw depositBillRefundFailure(e);
    }
    // A successful reply that is not JSON does not throw here. The discarded value goes back to
    // the caller, where it has no "resolved" text and ends as proofUnresolved.
    co_return Json::parse(reply.body, nullptr, false);
}

} // namespace

QCoro::Task<BookingDepositResolution> OnlineDepositsRepository::resolveByBooking(QString bookingId) {
    // Refused before any request, because an empty id would leave an empty segment in the path.
    if (bookingId.isEmpty())
        throw DepositBillRefundException(DepositBillRefundError::refused);
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
    const std::string encoded = QUrl::toPercentEncoding(bookingId).toStdString();
    const Json body = co_await depositResolvePost(client_, "/api/online-deposits/by-booking/" + encoded + "/resolve");
    const QString resolved = depositResolvedOf(body);
    // Only these two words are verdicts. Anything else, including a reply without the member, is
    // thrown as proofUnresolved together with the reported status.
    if (resolved != QLatin1String("done") && resolved != QLatin1String("cleared"))
        throw depositUnresolved(body);
    BookingDepositResolution out;
    out.done = resolved == QLatin1String("done");
    out.cloudMayStillRefund = models::json::flag(body, "cloudMayStillRefund");
    if (const Json* status = models::json::member(body, "status"); status && status->is_string())
        out.status = QString::fromStdString(status->get<std::string>());
    co_return out;
}

// Gives the proof when the refund is done and none when it was cleared. All other replies throw,
// including a "done" whose proof is missing or incomplete, so none can be relied on to mean
// cleared.
QCoro::Task<std::optional<DepositRefundProof>> OnlineDepositsRepository::resolveTicketRefund(std::int64_t ticketId) {
    const Json body = co_await depositResolvePost(client_, "/api/online-deposits/ticket-refund/" +
                                                               std::to_string(ticketId) + "/resolve");
    const QString resolved = depositResolvedOf(body);
    if (resolved == QLatin1String("cleared"))
        co_return std::nullopt;
    // contains() goes before the const operator[], which must not be used with a missing key. The
    // body is known to be an object here, since "resolved" was read from it.
    if (resolved == QLatin1String("done") && body.contains("proof") && body["proof"].is_object()) {
        const Json& proof = body["proof"];
        const Json* id = models::json::member(proof, "proofId");
        const Json* cents = models::json::member(proof, "amountCents");
        // The proof needs a non-empty text id and an integer amount above zero; 0 or 12.5 leads to
        // the throw below. The proof's whole JSON is passed on beside the two values read from it.
        if (id && id->is_string() && !id->get<std::string>().empty() && cents && cents->is_number_integer() &&
            cents->get<std::int64_t>() > 0)
            co_return DepositRefundProof{proof, QString::fromStdString(id->get<std::string>()), cents->get<std::int64_t>()};
    }
    throw depositUnresolved(body);
}

// ---- the list and the deposit actions ----

namespace {

// Both limits are handed to actionLimits and so bound only the wait for the reply.
constexpr std::chrono::seconds kDepositListLimit{40};
constexpr std::chrono::seconds kDepositActionLimit{65};

using models::JsonView;

// One segment of a path: an id that came from the cloud cannot reach another route.
std::string pathSegment(const QString& id) {
    return QUrl::toPercentEncoding(id).toStdString();
}

// Absent, of another kind and empty all read as none, so a value that is present always has text.
std::optional<QString> nonEmptyText(JsonView object, const char* key) {
    const auto v = object.find(key);
    if (!v || !v->isText() || v->asText().empty())
        return std::nullopt;
    return QString::fromUtf8(v->asText().data(), qsizetype(v->asText().size()));
}

std::optional<std::int64_t> integerMember(JsonView object, const char* key) {
    const auto v = object.find(key);
    // A fraction gives none, and so does an integer that the view marks as unsigned. wholeOfNumber
    // takes both of these by way of double instead.
    if (!v || !v->isInteger() || v->isUnsigned())
        return std::nullopt;
    return v->asInt64();
}

std::int64_t wholeOfNumber(JsonView v) {
    if (v.isInteger() && !v.isUnsigned())
        return v.asInt64();
    // Cuts toward zero: 12.9 gives 12 and -12.9 gives -12.
    return static_cast<std::int64_t>(std::trunc(v.asDouble()));
}

// A money member: a number taken whole, or absent; any other value makes the reply unreadable.
std::optional<std::int64_t> centsMember(JsonView object, const char* key) {
    const auto v = models::json::member(object, key);
    if (!v)
        return std::nullopt;
    // Stricter than the other member readers: the exception leaves OnlineDepositItem::fromJson
    // and, in a list, fails the whole call instead of skipping one item. After an action,
    // itemOfActionReply turns it into ResultUnknown.
    if (!v->isNumber())
        throw models::JsonDecodeError(key, "is not a number");
    return wholeOfNumber(*v);
}

// A missing member, null, 1 and the text "true" all read as false.
bool exactlyTrue(JsonView object, const char* key) {
    const auto v = object.find(key);
    return v && v->isBoolean() && v->asBool();
}

std::optional<QDateTime> dateMember(JsonView object, const char* key) {
    const auto v = object.find(key);
    if (!v || !v->isText())
        return std::nullopt;
    return models::parseReplyDateTime(v->asText());
}

QStringList textElements(JsonView object, const char* key) {
    QStringList out;
    const auto v = object.find(key);
    if (!v || !v->isList())
        return out;
    // Elements that are not text are passed over; the others keep their order.
    for (const JsonView e : v->elements()) {
        if (e.isText())
            out.push_back(QString::fromUtf8(e.asText().data(), qsizetype(e.asText().size())));
    }
    return out;
}

// Connect and send timeouts stay as make() set them.
void actionLimits(network::ApiRequest& request, std::chrono::seconds receive) {
    request.setFlag("noEmergencyBuffer");
    request.receiveTimeout = receive;
}

std::string replyCodeOf(const Json& body, const char* key) {
    return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
}

struct ActionName {
    OnlineDepositAction action;
    const char* name;
};
// Read in both directions: onlineDepositActions turns the primary's texts into actions, and
// onlineDepositActionName does the reverse. A new action needs a row here, or it is never offered
// and is named "refund".
constexpr ActionName kActionNames[] = {
    {OnlineDepositAction::refund, "refund"},
    {OnlineDepositAction::keep, "keep"},
    {OnlineDepositAction::retry, "retry"},
    {OnlineDepositAction::markHandled, "markHandled"},
};

// One status's GET, its failure kept rather than thrown, so that every request of a list call ends
// before the call does.
struct StatusReply {
    // The status as it was asked; readListReply files the next cursor under it.
    QString status;
    // Once the request has ended, either this or failure is set, not both. list relies on that
    // when it dereferences the reply after finding no failure.
    std::optional<network::ApiReply> reply;
    std::exception_ptr failure;
};

QCoro::Task<StatusReply> fetchStatus(std::shared_ptr<network::ApiClient> client, QString status,
                                     std::optional<QString> before) {
    auto request = network::ApiClient::make("GET", "/api/online-deposits", std::nullopt);
    // An empty status is left out, which asks for the list without a status filter.
    if (!status.isEmpty())
        request.queryParameters["status"] = status.toStdString();
    // The cursor that an earlier reply gave for this status as "nextBefore".
    if (before)
        request.queryParameters["before"] = before->toStdString();
    actionLimits(request, kDepositListLimit);
    StatusReply out;
    out.status = std::move(status);
    try {
        network::ApiReply reply = co_await client->send(std::move(request));
        out.reply = std::move(reply);
    } catch (...) {
        // Keeps whatever send threw, not only an ApiError, so that list can rethrow it with its
        // original type.
        out.failure = std::current_exception();
    }
    co_return out;
}

// Reads one status's reply into the page; items are kept by id, a later reply's value winning.
void readListReply(const std::string& body, const QString& status, OnlineDepositPage& page,
                   std::map<QString, OnlineDepositItem>& byId) {
    // A blank body adds nothing to the page and is no error.
    if (models::isBlankJsonText(body))
        return;
    const models::JsonDocument doc(body, "online deposit list");
    const JsonView root = doc.root();
    models::json::requireObject(root, "online deposit list");
    // Checked for its kind only; the value is not used.
    models::json::checkOptNumber(root, "pendingCount");
    // One reply with this object marks the whole page, and no other reply clears the mark.
    // "truncated" below works the same way.
    if (const auto cloud = root.find("cloudUnavailable"); cloud && cloud->isObject())
        page.cloudUnavailable = true;
    if (const auto items = models::json::member(root, "items")) {
        if (!items->isList())
            throw models::JsonDecodeError("items", "is not a list");
        for (const JsonView e : items->elements()) {
            std::optional<OnlineDepositItem> item = OnlineDepositItem::fromJson(e);
            // An item that cannot be read is counted and passed over, so the rest of the page
            // still shows.
            if (!item) {
                ++page.skipped;
                continue;
            }
            // Copied first, because the item is moved from in the call that also needs its id as
            // the key.
            const QString id = item->id;
            byId.insert_or_assign(id, std::move(*item));
        }
    }
    if (const auto skipped = root.find("skipped"); skipped && skipped->isNumber())
        page.skipped += wholeOfNumber(*skipped);
    // A status without a further page gets no entry. Passing page.cursors back to list therefore
    // asks only the statuses that have more.
    if (const auto next = root.find("nextBefore"); next && next->isText())
        page.cursors[status] = QString::fromUtf8(next->asText().data(), qsizetype(next->asText().size()));
    if (exactlyTrue(root, "truncated"))
        page.truncated = true;
}

OnlineDepositItem itemOfActionReply(const std::string& body) {
    // Runs after the primary has accepted the action, so a reply that cannot be read must not look
    // like a refusal: the action may well have taken effect. Bad JSON, a missing required member
    // and a money member of the wrong kind all end as ResultUnknown.
    std::optional<models::JsonDocument> doc = models::JsonDocument::tryParse(body);
    if (!doc)
        throw OnlineDepositException(OnlineDepositError::ResultUnknown);
    std::optional<OnlineDepositItem> item;
    try {
        item = OnlineDepositItem::fromJson(doc->root());
    } catch (const models::JsonDecodeError&) {
        item.reset();
    }
    if (!item)
        throw OnlineDepositException(OnlineDepositError::ResultUnknown);
    return std::move(*item);
}

// The common path of the deposit actions. movesMoney affects only how a failed request is
// reported: when true, an error that leaves the outcome open becomes ResultUnknown, so the caller
// does not take it for a refund that never happened.
QCoro::Task<OnlineDepositItem> postAction(std::shared_ptr<network::ApiClient> client, std::string path, Json body,
                                          bool movesMoney, std::optional<std::string> actionScope) {
    auto request = network::ApiClient::make("POST", std::move(path), std::move(body));
    actionLimits(request, kDepositActionLimit);
    request.actionScopeToken = std::move(actionScope);
    network::ApiReply reply;
    try {
        reply = co_await client->send(std::move(request));
    } catch (const network::ApiError& e) {
        throw mapOnlineDepositError(e, movesMoney);
    }
    co_return itemOfActionReply(reply.body);
}

// Throws before a request is built. The prefix test is case-sensitive and looks only at the start
// of the id.
void refuseUnconfirmed(const QString& depositId) {
    if (depositId.isEmpty() || depositId.startsWith(QLatin1String("pending:")))
        throw OnlineDepositException(OnlineDepositError::Refused);
}

// Used by the retry and by marking as handled, which name the booking but send no amount.
Json bookingBody(const QString& bookingId) {
    Json body = Json::object();
    body["bookingId"] = bookingId.toStdString();
    return body;
}

std::string discardPath(const std::optional<QString>& bookingId, std::optional<std::int64_t> proofTicketId) {
    // The ticket id wins when both are given. With neither, or with only an empty booking id, the
    // call is refused before anything is sent.
    if (proofTicketId)
        return "/api/online-deposits/ticket-refund/" + std::to_string(*proofTicketId) + "/discard";
    if (bookingId && !bookingId->isEmpty())
        return "/api/online-deposits/by-booking/" + pathSegment(*bookingId) + "/discard";
    throw DepositBillRefundException(DepositBillRefundError::refused);
}

// Preview and discard share this code and the route; they differ in the method and in the flag
// that the reply must carry. doneFlag is a bare pointer that is read after the suspension, so it
// must outlive the call, as the string literals passed below do.
QCoro::Task<DepositDiscardView> discardCall(std::shared_ptr<network::ApiClient> client, std::string method,
                                            std::string path, const char* doneFlag) {
    auto request = network::ApiClient::make(std::move(method), std::move(path), std::nullopt);
    depositRequestLimits(request);
    network::ApiReply reply;
    try {
        reply = co_await client->send(std::move(request));
    } catch (const network::ApiError& e) {
        throw depositBillRefundFailure(e);
    }
    const Json body = Json::parse(reply.body, nullptr, false);
    // Points into body, which therefore has to stay in place until the view is filled.
    const Json* done = body.is_object() ? models::json::member(body, doneFlag) : nullptr;
    // Nothing but a boolean true confirms. A missing flag, false or 1 is reported as refused even
    // though the request itself succeeded.
    if (!done || !done->is_boolean() || !done->get<bool>())
        throw DepositBillRefundException(DepositBillRefundError::refused);
    DepositDiscardView view;
    view.cloudChecked = models::json::flag(body, "cloudChecked");
    // A fraction is cut to whole cents, so 150.9 gives 150. The ticket id below is taken only from
    // an integer.
    if (const Json* cents = models::json::member(body, "cloudRefundCents"); cents && cents->is_number())
        view.cloudRefundCents = static_cast<std::int64_t>(std::trunc(cents->get<double>()));
    if (const Json* status = models::json::member(body, "cloudStatus"); status && status->is_string())
        view.cloudStatus = QString::fromStdString(status->get<std::string>());
    if (const Json* ticket = models::json::member(body, "ticketId"); ticket && ticket->is_number_integer())
        view.ticketId = ticket->get<std::int64_t>();
    co_return view;
}

} // namespace

// Narrower than depositBillRefundFailure: it names a kind only for a 409 with a known code and
// gives none for all else, so a 404 or a lost connection is left to the caller.
std::optional<DepositBillRefundError> depositBillRefundErrorOf(const std::exception_ptr& failure) {
    if (network::replyStatus(failure) != 409)
        return std::nullopt;
    const std::string code = network::replyCode(failure);
    if (code.empty())
        return std::nullopt;
    return depositKindOfConflict(code);
}

// The base class is initialised before the members, so the message reads status before the member
// takes it by move. Swapping the two would need a copy. An absent status is printed as "null".
OnlineDepositException::OnlineDepositException(OnlineDepositError error, std::optional<QString> status)
    : std::runtime_error(std::string("OnlineDepositException(") + onlineDepositErrorCode(error) + ", " +
                         status.value_or(QStringLiteral("null")).toStdString() + ")"),
      error(error), status(std::move(status)) {}

// Sorts a failure by whether the outcome is known. With movesMoney, a missing reply, a 503 or a
// 502 other than "unauthorized" becomes ResultUnknown, because the refund may have gone through.
// Without it, the same cases become Offline or Refused.
OnlineDepositException mapOnlineDepositError(const network::ApiError& error, bool movesMoney) {
    using E = OnlineDepositError;
    if (!error.reply)
        return OnlineDepositException(movesMoney ? E::ResultUnknown : E::Offline);
    const int status = error.reply->status;
    const Json body = Json::parse(error.reply->body, nullptr, false);
    const std::string code = replyCodeOf(body, "error");
    // Only the named code means that the deposit is missing; any other 404 is taken as a primary
    // without this route.
    if (status == 404)
        return OnlineDepositException(code == "deposit_not_found" ? E::NotFound : E::OldPrimary);
    if (status == 401 || status == 403)
        return OnlineDepositException(E::NoAccess);
    if (status == 409) {
        // Kept out of the table below because it is the one conflict that also hands on the status
        // the primary reported.
        if (code == "wrong_state") {
            std::optional<QString> reported;
            const std::string text = replyCodeOf(body, "status");
            if (!text.empty())
                reported = QString::fromStdString(text);
            return OnlineDepositException(E::WrongState, std::move(reported));
        }
        static const std::pair<const char*, E> conflicts[] = {
            {"booking_mismatch", E::BookingMismatch},
            {"in_progress", E::InProgress},
            {"deposit_refund_in_progress", E::RefundInProgress},
            {"deposit_credited_at_checkout", E::CreditedAtCheckout},
            {"deposit_surplus_booked", E::SurplusBooked},
            {"not_onboarded", E::NotOnboarded},
            {"handled_externally", E::HandledExternally},
        };
        // The codes are matched exactly; one that is not in the table ends as Refused.
        for (const auto& [name, kind] : conflicts) {
            if (code == name)
                return OnlineDepositException(kind);
        }
        return OnlineDepositException(E::Refused);
    }
    // Must stand before the general 5xx rule, since the body's "code" can tell more.
    // "unauthorized" is a definite refusal even when money was to move, so it is tested ahead of
    // movesMoney.
    if (status == 502) {
        const std::string cloud = replyCodeOf(body, "code");
        if (cloud == "unauthorized")
            return OnlineDepositException(E::Refused);
        if (movesMoney)
            return OnlineDepositException(E::ResultUnknown);
        return OnlineDepositException(cloud == "offline" ? E::Offline : E::Refused);
    }
    if (status >= 500)
        return OnlineDepositException(movesMoney ? E::ResultUnknown : E::Refused);
    return OnlineDepositException(E::Refused);
}

std::optional<OnlineDepositLine> OnlineDepositLine::fromJson(const models::JsonView& v) {
    if (!v.isObject())
        return std::nullopt;
    const auto guest = integerMember(v, "guestIndex");
    const auto name = nonEmptyText(v, "name");
    // The guest index and the name are required, while price and staff name may be absent. The
    // caller drops a line that gives none and keeps the item.
    if (!guest || !name)
        return std::nullopt;
    OnlineDepositLine line;
    line.guestIndex = *guest;
    line.name = *name;
    line.priceCents = integerMember(v, "priceCents");
    line.staffName = nonEmptyText(v, "staffName");
    return line;
}

const char* onlineDepositActionName(OnlineDepositAction action) {
    for (const auto& a : kActionNames) {
        if (a.action == action)
            return a.name;
    }
    return "refund";
}

// Fails in two ways. A missing basic member gives none, which a list counts as skipped; a money
// member read by centsMember with the wrong kind throws instead.
std::optional<OnlineDepositItem> OnlineDepositItem::fromJson(const models::JsonView& v) {
    if (!v.isObject())
        return std::nullopt;
    const auto id = v.find("id");
    const auto kind = v.find("kind");
    const auto status = v.find("status");
    if (!id || !id->isText() || !kind || !kind->isText() || !status || !status->isText())
        return std::nullopt;
    OnlineDepositItem item;
    item.id = QString::fromUtf8(id->asText().data(), qsizetype(id->asText().size()));
    item.kind = QString::fromUtf8(kind->asText().data(), qsizetype(kind->asText().size()));
    item.status = QString::fromUtf8(status->asText().data(), qsizetype(status->asText().size()));
    // Asked only after id, kind and status are set, because it can judge nothing but the item as
    // filled so far. A pending refund may come without the two amounts that are required of other
    // items.
    const bool pending = item.isPendingRefund();
    const auto amount = v.find("amountCents");
    if (amount && amount->isNumber())
        item.amountCents = wholeOfNumber(*amount);
    else if (!pending)
        return std::nullopt;
    const auto remaining = v.find("remainingCents");
    // The member must be a number, but its value is not kept.
    if (!(remaining && remaining->isNumber()) && !pending)
        return std::nullopt;
    const auto created = dateMember(v, "createdAt");
    // Required even for a pending refund, as onlineDepositOrder sorts by it.
    if (!created)
        return std::nullopt;
    item.createdAt = *created;
    item.bookingId = nonEmptyText(v, "bookingId");
    item.capturedAmountCents = centsMember(v, "capturedAmountCents");
    item.refundCents = centsMember(v, "refundCents");
    item.refundedCents = centsMember(v, "refundedCents");
    item.refundableCents = centsMember(v, "refundableCents");
    item.cardBrand = nonEmptyText(v, "cardBrand");
    item.cardLast4 = nonEmptyText(v, "cardLast4");
    item.customerName = nonEmptyText(v, "customerName");
    item.customerPhone = nonEmptyText(v, "customerPhone");
    item.serviceNames = textElements(v, "serviceNames");
    item.scheduledAt = dateMember(v, "scheduledAt");
    item.scheduledEndAt = dateMember(v, "scheduledEndAt");
    item.guestCount = integerMember(v, "guestCount");
    // Set only from a real boolean; otherwise the member keeps its default.
    if (const auto group = v.find("isGroup"); group && group->isBoolean())
        item.isGroup = group->asBool();
    item.creditedAtCheckout = exactlyTrue(v, "creditedAtCheckout");
    item.surplusBooked = exactlyTrue(v, "surplusBooked");
    item.refundCheckPending = exactlyTrue(v, "refundCheckPending");
    item.pendingProofTicketId = integerMember(v, "pendingProofTicketId");
    item.corruptProofTicketId = integerMember(v, "corruptProofTicketId");
    item.corruptIntent = exactlyTrue(v, "corruptIntent");
    item.handledExternally = exactlyTrue(v, "handledExternally");
    item.bookingLive = exactlyTrue(v, "bookingLive");
    // Kept as the primary's raw texts. onlineDepositActions picks out the names known here.
    item.allowedActions = textElements(v, "allowedActions");
    // Read leniently, unlike the four cents members above: a value of another kind gives none and
    // does not throw.
    item.failedRefundCents = integerMember(v, "failedRefundCents");
    item.voidReason = nonEmptyText(v, "voidReason");
    item.voidedAt = dateMember(v, "voidedAt");
    item.creditedTicketId = integerMember(v, "creditedTicketId");
    item.creditedTicketNumber = integerMember(v, "creditedTicketNumber");
    if (const auto lines = v.find("serviceLines"); lines && lines->isList()) {
        for (const JsonView e : lines->elements()) {
            if (auto line = OnlineDepositLine::fromJson(e))
                item.serviceLines.push_back(std::move(*line));
        }
    }
    return item;
}

// A refundedCents that is present wins even when it is 0. With status "refunded", no refundedCents
// and a refundCents of 2500 the result is 2500; with neither it is 0.
std::int64_t OnlineDepositItem::furtherRefundAlreadyCents() const {
    if (status != QLatin1String("refunded"))
        return 0;
    if (refundedCents)
        return *refundedCents;
    return refundCents.value_or(0);
}

// Unknown names are ignored and repeated ones collapse in the set. The match is exact, so "Refund"
// would not count.
std::set<OnlineDepositAction> onlineDepositActions(const OnlineDepositItem& item) {
    std::set<OnlineDepositAction> out;
    for (const QString& name : item.allowedActions) {
        for (const auto& a : kActionNames) {
            if (name == QLatin1String(a.name))
                out.insert(a.action);
        }
    }
    return out;
}

// Pending refunds come first, then the newest, then the higher id. Equal items compare false both
// ways, as std::sort demands, and since ids are unique within a page the order is fully
// determined.
bool onlineDepositOrder(const OnlineDepositItem& a, const OnlineDepositItem& b) {
    if (a.isPendingRefund() != b.isPendingRefund())
        return a.isPendingRefund();
    if (a.createdAt != b.createdAt)
        return a.createdAt > b.createdAt;
    return a.id > b.id;
}

QCoro::Task<OnlineDepositPage> OnlineDepositsRepository::list(QString status,
                                                              std::optional<std::map<QString, QString>> cursors) {
    std::vector<std::pair<QString, std::optional<QString>>> asks;
    // Given cursors replace the status argument entirely: their keys are the statuses asked. An
    // empty map sends no request and gives an empty page.
    if (cursors) {
        for (const auto& [name, cursor] : *cursors)
            asks.emplace_back(name, cursor);
    } else {
        // "a, b" becomes two requests, for "a" and "b". An empty text splits into one empty name
        // and so gives a single request without a filter.
        for (const QString& name : status.split(QLatin1Char(',')))
            asks.emplace_back(name.trimmed(), std::nullopt);
    }
    // Every status is asked at once; each task runs from its creation.
    std::vector<QCoro::Task<StatusReply>> running;
    running.reserve(asks.size());
    for (const auto& [name, cursor] : asks)
        running.push_back(fetchStatus(client_, name, cursor));
    std::vector<StatusReply> replies;
    replies.reserve(running.size());
    // Awaiting in turn does not run the requests in turn, since all were started above. The
    // replies keep the order of the asks, which settles whose value wins when an id comes twice.
    for (auto& task : running) {
        StatusReply reply = co_await std::move(task);
        replies.push_back(std::move(reply));
    }
    // One failed status fails the whole list, and the first in ask order is the one reported. A
    // failure that is no ApiError passes through unchanged.
    for (const StatusReply& r : replies) {
        if (!r.failure)
            continue;
        try {
            std::rethrow_exception(r.failure);
        } catch (const network::ApiError& e) {
            // Reading moves no money, so a missing reply is reported as Offline.
            throw mapOnlineDepositError(e, false);
        }
    }
    OnlineDepositPage page;
    std::map<QString, OnlineDepositItem> byId;
    // All replies fill the same map, so a deposit listed under two statuses appears once.
    for (const StatusReply& r : replies)
        readListReply(r.reply->body, r.status, page, byId);
    page.items.reserve(byId.size());
    for (auto& [id, item] : byId)
        page.items.push_back(std::move(item));
    // The map yields its items by id, so the display order has to be made here.
    std::sort(page.items.begin(), page.items.end(), onlineDepositOrder);
    co_return page;
}

QCoro::Task<OnlineDepositItem> OnlineDepositsRepository::refund(QString bookingId, QString depositId,
                                                                std::int64_t refundCents,
                                                                std::optional<std::string> actionScope) {
    // Runs before the path is built, so an empty or "pending:" id never reaches the primary.
    refuseUnconfirmed(depositId);
    Json body = Json::object();
    body["refundCents"] = refundCents;
    body["bookingId"] = bookingId.toStdString();
    OnlineDepositItem item =
        co_await postAction(client_, "/api/online-deposits/" + pathSegment(depositId) + "/refund", std::move(body), true, std::move(actionScope));
    co_return item;
}

QCoro::Task<OnlineDepositItem> OnlineDepositsRepository::retryRefund(QString bookingId, QString depositId,
                                                                     std::optional<std::string> actionScope) {
    refuseUnconfirmed(depositId);
    // Sends no amount, unlike refund, but still counts as moving money: a lost reply is reported
    // as ResultUnknown.
    OnlineDepositItem item = co_await postAction(
        client_, "/api/online-deposits/" + pathSegment(depositId) + "/retry-refund", bookingBody(bookingId), true, std::move(actionScope));
    co_return item;
}

QCoro::Task<OnlineDepositItem> OnlineDepositsRepository::markHandled(QString bookingId, QString depositId,
                                                                     std::optional<std::string> actionScope) {
    refuseUnconfirmed(depositId);
    // Passes false for movesMoney, so a lost reply is reported as Offline.
    OnlineDepositItem item = co_await postAction(
        client_, "/api/online-deposits/" + pathSegment(depositId) + "/mark-handled", bookingBody(bookingId), false, std::move(actionScope));
    co_return item;
}

QCoro::Task<OnlineDepositItem> OnlineDepositsRepository::byBookingRefund(QString bookingId, std::int64_t refundCents,
                                                                         std::optional<std::string> actionScope) {
    // With no deposit id to check, only an empty booking id is refused. The booking goes into the
    // path, and the body holds just the amount.
    if (bookingId.isEmpty())
        throw OnlineDepositException(OnlineDepositError::Refused);
    Json body = Json::object();
    body["refundCents"] = refundCents;
    OnlineDepositItem item = co_await postAction(
        client_, "/api/online-deposits/by-booking/" + pathSegment(bookingId) + "/refund", std::move(body), true, std::move(actionScope));
    co_return item;
}

QCoro::Task<DepositDiscardView> OnlineDepositsRepository::previewDiscard(std::optional<QString> bookingId,
                                                                         std::optional<std::int64_t> proofTicketId) {
    std::string path = discardPath(bookingId, proofTicketId);
    // Asks with GET and accepts the answer only when it says "corrupt": true; otherwise the call
    // throws refused.
    DepositDiscardView view = co_await discardCall(client_, "GET", std::move(path), "corrupt");
    co_return view;
}

QCoro::Task<DepositDiscardView> OnlineDepositsRepository::discard(std::optional<QString> bookingId,
                                                                  std::optional<std::int64_t> proofTicketId) {
    std::string path = discardPath(bookingId, proofTicketId);
    // The same path as the preview, but with POST, and the reply must confirm with "discarded":
    // true before a view is returned.
    DepositDiscardView view = co_await discardCall(client_, "POST", std::move(path), "discarded");
    co_return view;
}
} // namespace glimmerpad::card_transactions
