/*
 * Turns appointment operations into HTTP requests to the primary and reads the replies back into
 * typed values. A public write builds its JSON body, describes the request in a WriteCall and
 * passes both to sendWrite, which sends, reports an ApiError and picks the exception the caller
 * sees; an apptFinish helper or a reply-dropping wrapper then shapes the result. Line edits go
 * through sendLineWrite, which also demands proof in the reply that the edit was applied. Previews
 * take a separate path, where a failed exchange or unreadable reply ends as an empty result. The
 * write and preview coroutines are static and own copies of the client source and, for writes, the
 * reporter, so a suspended one does not depend on the repository object.
 */
#include "features/appointment/data/appointment_repository.h"

#include "core/network/client/api_client.h"
#include "core/observability/obs_event.h"
#include "features/appointment/data/customer_risk_reading.h"

#include <chrono>
#include <stdexcept>

namespace glimmerpad::appointment {

namespace js = models::json;
using models::Json;
using namespace std::chrono_literals;

namespace {

// Resolves the client for one call. An empty source is tested first because invoking an empty
// std::function would throw std::bad_function_call; an empty source and a null client both end in
// the same "no primary" error. Callers keep the returned shared_ptr in their coroutine frame, so
// the client outlives the suspension even if the source hands out another one meanwhile.
std::shared_ptr<network::ApiClient> apptClientOf(const AppointmentRepository::ClientSource& source) {
    auto client = source ? source() : nullptr;
    if (!client)
        throw std::runtime_error("no primary");
    return client;
}

// The tail is appended as it stands and must bring its own slash: apptPath(42, "/move") gives
// "/api/appointments/42/move".
std::string apptPath(std::int64_t id, const char* tail = "") { return "/api/appointments/" + std::to_string(id) + tail; }

// Formats the time as given, with no conversion to UTC here; a caller that needs UTC converts
// first, as ApptLineEdit::toJson does.
std::string apptIso(const QDateTime& t) { return models::formatIsoDateTime(t).toStdString(); }

// The reply as an object: anything else (no body, text that is no JSON) fails, for the writes that
// need one.
models::JsonDocument apptRequiredObject(const std::string& text, const char* what) {
    // Text that does not parse and a parsed value of another kind, such as an array, give the same
    // error, with `what` naming the reply. For a write this error comes after the primary has
    // answered, so it does not mean that nothing was changed.
    auto document = models::JsonDocument::tryParse(text);
    if (!document || !document->root().isObject())
        throw models::JsonDecodeError(what, "must be an object");
    return std::move(*document);
}

// The lenient counterpart of apptRequiredObject: a body that is missing, unparsable or not an
// object counts as no conflicts, so a write that went through is not turned into a failure by its
// reply.
std::vector<std::int64_t> apptResourceConflictsOf(const std::string& text) {
    const auto body = models::JsonDocument::tryParse(text);
    return body && body->root().isObject() ? readIdList(body->root(), "resourceConflicts")
                                           : std::vector<std::int64_t>();
}

// The entries carry no line id, so only their position ties them to a service; the order of
// `timing` must be kept. setTiming addresses existing lines instead and passes ids.
Json apptTimingList(const std::vector<booking::LineTiming>& timing) {
    Json list = Json::array();
    for (const auto& t : timing)
        list.push_back(lineTimingJson(t));
    return list;
}

// Sets three separate limits, one per phase, not one limit for the whole exchange. Used for
// previews and the move route; other requests keep the limits that ApiClient::make gave them.
void apptLimitToThreeSeconds(network::ApiRequest& request) {
    request.connectTimeout = 3000ms;
    request.sendTimeout = 3000ms;
    request.receiveTimeout = 3000ms;
}

} // namespace

// Fields that are not set are left out rather than sent as null, because null has a meaning of its
// own for the length override.
Json ApptLineEdit::toJson() const {
    Json j = Json::object();
    j["lineId"] = lineId;
    if (staffId)
        j["staffId"] = *staffId;
    if (startOffsetMin)
        j["startOffsetMin"] = *startOffsetMin;
    // Three states must stay apart. An unset outer optional sends no key, a set outer with an
    // empty inner sends null, and an inner 45 sends 45. Collapsing the two optionals would make
    // "leave alone" and "clear" the same request.
    if (durationOverrideMin) {
        if (*durationOverrideMin)
            j["durationOverrideMin"] = **durationOverrideMin;
        else
            j["durationOverrideMin"] = nullptr;
    }
    // expectedStart travels only together with the move flag; without the flag a value set there
    // is ignored. With the flag the key is present even when no start is known, then as null.
    if (moveStartToFirstService) {
        j["moveStartToFirstService"] = true;
        if (expectedStart)
            j["expectedStart"] = apptIso(expectedStart->toUTC());
        else
            j["expectedStart"] = nullptr;
    }
    return j;
}

// Here a missing duration override leaves the key out, unlike ApptLineEdit::toJson, which can send
// null. The offset is written even when it is 0.
Json lineTimingJson(const booking::LineTiming& timing, std::optional<std::int64_t> lineId) {
    Json j = Json::object();
    if (lineId)
        j["id"] = *lineId;
    j["startOffsetMin"] = timing.startOffsetMin;
    if (timing.durationOverrideMin)
        j["durationOverrideMin"] = *timing.durationOverrideMin;
    return j;
}

// The message says ApiError whatever `failure` holds, so this is meant for failures caught as that
// type. The exception pointer is taken by value, which lets the caller rethrow its own copy after
// reporting.
obs::ObsEventDraft appointmentFailureReport(const std::string& kind, std::exception_ptr failure,
                                            std::optional<std::int64_t> appointmentId) {
    obs::ObsEventDraft draft;
    draft.type = "api_failure";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "AppointmentRepository." + kind + " failed (ApiError)";
    draft.context["reason"] = kind;
    if (appointmentId)
        draft.context["appointmentId"] = *appointmentId;
    draft.error = std::move(failure);
    return draft;
}

AppointmentRepository::AppointmentRepository(ClientSource client, Report report)
    : client_(std::move(client)), report_(std::move(report)) {}

// Fills in only what the PATCH writes share. The mapping, the flags and the idempotency key keep
// the WriteCall defaults, and a caller that needs others changes the returned value before sending
// it, as reopen does.
AppointmentRepository::WriteCall AppointmentRepository::patchCall(std::string kind, std::int64_t id) const {
    WriteCall call;
    call.kind = std::move(kind);
    call.id = id;
    call.method = "PATCH";
    call.path = apptPath(id);
    return call;
}

// Parameters are taken by value because they must live in the coroutine frame across the
// suspension; references to the repository's members or to a caller's locals could dangle.
QCoro::Task<std::string> AppointmentRepository::sendWrite(ClientSource client, Report report, WriteCall call, Json body) {
    auto request = network::ApiClient::make(call.method, call.path, std::move(body));
    if (call.noEmergencyBuffer)
        request.setFlag("noEmergencyBuffer");
    if (call.moveRoute)
        apptLimitToThreeSeconds(request);
    if (call.idempotencyKey)
        request.headers.set("Idempotency-Key", *call.idempotencyKey);
    // Resolved outside the try block, so a missing primary leaves as std::runtime_error without a
    // report. Only an ApiError from the exchange itself is reported and translated.
    const auto api = apptClientOf(client);
    std::optional<network::ApiError> refused;
    std::exception_ptr failure;
    try {
        const network::ApiReply reply = co_await api->send(std::move(request));
        co_return reply.body;
    } catch (const network::ApiError& e) {
        // The error is copied for inspection and the exception pointer kept beside it, since the
        // original must still be available for the report and for a rethrow after the handler has
        // ended.
        refused = e;
        failure = std::current_exception();
    }
    // Reporting comes before any translation, so the log receives the client's failure even when
    // the caller gets a typed exception. The report is an optional std::function and is tested
    // before the call.
    if (report)
        report(appointmentFailureReport(call.kind, failure, call.id));
    // The reply is tested first because a failure may carry none. Only a 404 without an error code
    // says that the route is absent; a 404 with a code is an answer from the route and goes on to
    // the general mapping. This test has to precede that mapping to win over it.
    if (call.moveRoute && refused->reply && refused->reply->status == 404 && refused->errorCode().empty())
        throw AppointmentMoveUnsupportedException();
    if (const std::exception_ptr typed = typedAppointmentFailure(*refused, call.mapping))
        std::rethrow_exception(typed);
    // No typed meaning was found, so the client's own exception is passed on with its type and
    // details intact.
    std::rethrow_exception(failure);
}

// Turns a text result into a plain completion. The body is discarded unread, but a failure of
// sendWrite still reaches whoever awaits this task.
QCoro::Task<> AppointmentRepository::sendWriteIgnoringReply(ClientSource client, Report report, WriteCall call, Json body) {
    co_await sendWrite(std::move(client), std::move(report), std::move(call), std::move(body));
}

// A successful status alone is not accepted here: a reply without a "services" list is taken as a
// sign that the primary did not carry out the edit. That std::logic_error arises after sendWrite
// has returned, so it is not reported. The text is handed on so that editLine can read more from
// it.
QCoro::Task<std::string> AppointmentRepository::sendLineWrite(ClientSource client, Report report, WriteCall call,
                                                              Json body, std::string notApplied) {
    const std::string text = co_await sendWrite(std::move(client), std::move(report), std::move(call), std::move(body));
    const auto reply = models::JsonDocument::tryParse(text);
    const auto services = reply ? reply->root().find("services") : std::nullopt;
    if (!services || !services->isList())
        throw std::logic_error(notApplied);
    co_return text;
}

// Takes no Report, since a preview is only a hint for the screen and its failure is not logged.
QCoro::Task<std::optional<std::string>> AppointmentRepository::sendPreview(ClientSource client, std::int64_t id,
                                                                           Json body) {
    auto request = network::ApiClient::make("POST", apptPath(id, "/preview"), std::move(body));
    request.setFlag("noEmergencyBuffer");
    request.setFlag("skipElevationToken");
    apptLimitToThreeSeconds(request);
    std::optional<std::string> out;
    // The client lookup sits inside the try block, unlike in sendWrite, so even a missing primary
    // yields an empty result instead of an exception.
    try {
        const auto api = apptClientOf(client);
        const network::ApiReply reply = co_await api->send(std::move(request));
        // Exactly 200 is required; another status that does not throw, such as 204, gives none.
        // The object check keeps a JSON list or a bare value from being passed on as a preview.
        if (reply.status == 200) {
            const auto parsed = models::JsonDocument::tryParse(reply.body);
            if (parsed && parsed->root().isObject())
                out = reply.body;
        }
    } catch (...) {
    }
    co_return out;
}

// ---- reads ----

QCoro::Task<std::vector<AppointmentDto>> AppointmentRepository::list(AppointmentListFilter filter) {
    // Each bound is independent and is sent only when set, so an empty filter asks for the list
    // without any query parameter.
    auto request = network::ApiClient::make("GET", "/api/appointments", std::nullopt);
    if (filter.from)
        request.queryParameters["from"] = apptIso(*filter.from);
    if (filter.to)
        request.queryParameters["to"] = apptIso(*filter.to);
    if (filter.checkedInFrom)
        request.queryParameters["checkedInFrom"] = apptIso(*filter.checkedInFrom);
    if (filter.checkedInTo)
        request.queryParameters["checkedInTo"] = apptIso(*filter.checkedInTo);
    if (filter.customerId)
        request.queryParameters["customerId"] = std::to_string(*filter.customerId);
    // Member coroutines such as this one read client_ before their first co_await and do not touch
    // the repository afterwards. Keep that order, or the repository would have to outlive the
    // pending call.
    const auto api = apptClientOf(client_);
    const network::ApiReply reply = co_await api->send(std::move(request));
    co_return js::decodeList<AppointmentDto>(reply.body, "appointments");
}

// Separates "no such appointment" from real failures. A 404, a blank body and a JSON null all give
// none; text that does not parse raises JsonDecodeError, and other client failures pass through.
QCoro::Task<std::optional<AppointmentDto>> AppointmentRepository::fetchById(std::int64_t id) {
    const auto api = apptClientOf(client_);
    std::string body;
    bool unknown = false;
    try {
        const network::ApiReply reply = co_await api->get(apptPath(id));
        body = reply.body;
    } catch (const network::ApiError& e) {
        // A failure without a reply, for example a lost connection, must not look like an unknown
        // appointment, so it is rethrown before the status is read.
        if (!e.reply || e.reply->status != 404)
            throw;
        unknown = true;
    }
    if (unknown || models::isBlankJsonText(body))
        co_return std::nullopt;
    // The null test has to come before the object check, because a JSON null parses successfully
    // but is not an object.
    const auto object = models::JsonDocument::tryParse(body);
    if (object && object->root().isNull())
        co_return std::nullopt;
    if (!object)
        throw models::JsonDecodeError("appointment", "must be an object");
    js::requireObject(object->root(), "appointment");
    co_return AppointmentDto::fromJson(object->root());
}

QCoro::Task<ReopenPreview> AppointmentRepository::reopenPreview(std::int64_t id) {
    const auto api = apptClientOf(client_);
    // Copied before the suspension so that reporting a failure later does not reach into the
    // repository.
    const Report report = report_;
    std::string body;
    std::exception_ptr failure;
    try {
        const network::ApiReply reply = co_await api->get(apptPath(id, "/reopen-preview"));
        body = reply.body;
    } catch (const network::ApiError&) {
        failure = std::current_exception();
    }
    // Only a client failure is reported; a reply that cannot be read as an object fails below
    // without a report.
    if (failure) {
        if (report)
            report(appointmentFailureReport("reopenPreview", failure, id));
        std::rethrow_exception(failure);
    }
    const models::JsonDocument reply = apptRequiredObject(body, "reopenPreview");
    co_return ReopenPreview::fromJson(reply.root());
}

QCoro::Task<network::CustomerRisk> AppointmentRepository::fetchCustomerRisk(std::int64_t customerId) {
    const auto api = apptClientOf(client_);
    const network::ApiReply reply = co_await api->get("/api/customers/" + std::to_string(customerId) + "/risk");
    co_return models::json::readBody(reply.body, customerRiskFromJson);
}

// ---- writes ----

namespace {

// Builds the booking body. Optional parts are left out when unset, while a set but empty resource
// list still sends its key, so "not chosen" and "chosen as none" stay distinct. The idempotency
// key is not written here; create sends it as a header.
Json apptCreateBody(const NewAppointment& b) {
    // Decides the shape of the whole body: without guests there is neither a "guests" list nor a
    // "guestIndex" on the service lines, and any index set on a line is dropped.
    const bool withGuests = !b.guests.empty();
    Json body = Json::object();
    body["customerId"] = b.customerId;
    body["scheduledAt"] = apptIso(b.scheduledAt);
    Json services = Json::array();
    for (const auto& s : b.services) {
        Json line = Json::object();
        line["serviceId"] = s.serviceId;
        line["staffId"] = s.staffId;
        if (s.customerPackageId)
            line["customerPackageId"] = *s.customerPackageId;
        if (withGuests)
            line["guestIndex"] = s.guestIndex;
        services.push_back(std::move(line));
    }
    body["services"] = std::move(services);
    if (withGuests) {
        Json guests = Json::array();
        for (const auto& g : b.guests) {
            Json guest = Json::object();
            guest["guestIndex"] = g.guestIndex;
            // A customer record wins over typed details. With guest 0 linked to customer 12 and
            // guest 1 having only a typed name, the list holds {guestIndex 0, customerId 12} and
            // {guestIndex 1, name}. A guest with neither is sent with its index alone, and typed
            // details whose index is not among the guests are not sent.
            if (g.customerId) {
                guest["customerId"] = *g.customerId;
            } else if (const auto typed = b.typedGuests.find(g.guestIndex); typed != b.typedGuests.end()) {
                guest["name"] = typed->second.name.toStdString();
                if (typed->second.phone)
                    guest["phone"] = typed->second.phone->toStdString();
            }
            guests.push_back(std::move(guest));
        }
        body["guests"] = std::move(guests);
    }
    if (b.notes)
        body["notes"] = b.notes->toStdString();
    if (b.resourceIds)
        body["resourceIds"] = *b.resourceIds;
    if (b.ignoreStaffConflict)
        body["ignoreStaffConflict"] = true;
    if (b.timing)
        body["timing"] = apptTimingList(*b.timing);
    return body;
}

// Takes the running send as a value, so this coroutine owns it until it finishes. Refusals surface
// at the co_await, before any parsing. The document stays in a named local for as long as its view
// is read.
QCoro::Task<CreatedAppointment> apptFinishCreate(QCoro::Task<std::string> sent) {
    const std::string text = co_await std::move(sent);
    const models::JsonDocument document = apptRequiredObject(text, "created appointment");
    const models::JsonView reply = document.root();
    CreatedAppointment out;
    out.id = js::integer(reply, "id");
    out.resourceConflicts = readIdList(reply, "resourceConflicts");
    co_return out;
}

// Needs an object reply but treats the ticket as optional, since a status change may return none.
QCoro::Task<StatusChange> apptFinishStatus(QCoro::Task<std::string> sent) {
    const std::string text = co_await std::move(sent);
    const models::JsonDocument document = apptRequiredObject(text, "status change");
    const models::JsonView reply = document.root();
    StatusChange out;
    out.ticketId = js::optInteger(reply, "ticketId");
    out.resourceConflicts = readIdList(reply, "resourceConflicts");
    co_return out;
}

// Unlike the status change this returns no resource conflicts; what it reads are package fallbacks
// and the order and ticket numbers.
QCoro::Task<CheckInOutcome> apptFinishCheckIn(QCoro::Task<std::string> sent) {
    const std::string text = co_await std::move(sent);
    const models::JsonDocument document = apptRequiredObject(text, "check-in");
    const models::JsonView reply = document.root();
    CheckInOutcome out;
    out.fallbacks = js::list<ApptPackageFallback>(reply, "packageFallbacks");
    out.orderNumber = js::optInteger(reply, "orderNumber");
    out.ticketId = js::optInteger(reply, "ticketId");
    co_return out;
}

// Reads the reply leniently, so a reopen answered without a body still succeeds, with an empty
// conflict list.
QCoro::Task<ReopenOutcome> apptFinishReopen(QCoro::Task<std::string> sent) {
    const std::string text = co_await std::move(sent);
    ReopenOutcome out;
    out.resourceConflicts = apptResourceConflictsOf(text);
    co_return out;
}

// The throwing JsonDocument constructor is enough here because sendLineWrite has already parsed
// the same text. The shift is returned only if the edit asked for the move; a missing value or one
// of an unaccepted kind gives none instead of failing an edit that was already applied.
QCoro::Task<std::optional<std::int64_t>> apptFinishEditLine(QCoro::Task<std::string> sent, bool movedStart) {
    const std::string text = co_await std::move(sent);
    const models::JsonDocument reply(text);
    std::optional<std::int64_t> moved;
    if (const auto v = reply.root().find("startMovedMin"); movedStart && v && v->isInteger() && !v->isUnsigned())
        moved = v->asInt64();
    co_return moved;
}

// Adapts the text result of sendLineWrite to a task without a value; awaiting it still delivers a
// refusal or the "did not apply" error.
QCoro::Task<> apptDropReply(QCoro::Task<std::string> sent) { co_await std::move(sent); }

// Second safety net of the previews: sendPreview has checked only that the text is an object, so
// fields that fromJson cannot read are caught here and become none.
template <class T>
std::optional<T> apptPreviewOf(const std::optional<std::string>& reply) {
    if (!reply)
        return std::nullopt;
    try {
        const models::JsonDocument document(*reply);
        return T::fromJson(document.root());
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<ReschedulePreview>> apptFinishReschedulePreview(QCoro::Task<std::optional<std::string>> sent) {
    const std::optional<std::string> reply = co_await std::move(sent);
    co_return apptPreviewOf<ReschedulePreview>(reply);
}

QCoro::Task<std::optional<EditLinePreview>> apptFinishEditPreview(QCoro::Task<std::optional<std::string>> sent) {
    const std::optional<std::string> reply = co_await std::move(sent);
    co_return apptPreviewOf<EditLinePreview>(reply);
}

} // namespace

models::Json newAppointmentBody(const NewAppointment& booking) { return apptCreateBody(booking); }

// Not itself a coroutine: the body and the WriteCall are complete before sendWrite starts, and
// client_ and report_ are copied into its frame. The other writes follow the same pattern. No
// appointment id exists yet, so a failure report carries none.
QCoro::Task<CreatedAppointment> AppointmentRepository::create(NewAppointment booking) {
    WriteCall call;
    call.kind = "create";
    call.method = "POST";
    call.path = "/api/appointments";
    // Differs from the other writes on purpose of the mapping: a "resource_conflict" refusal then
    // reaches the caller as the client's ApiError instead of ResourceConflictException.
    call.mapping = RefusalMapping::create;
    call.idempotencyKey = booking.idempotencyKey;
    return apptFinishCreate(sendWrite(client_, report_, std::move(call), apptCreateBody(booking)));
}

// The status text is sent unchecked, and the reason and the refund are added whatever the status
// is; choosing a sensible combination is up to the caller. A refund of 0 is still sent, which
// differs from leaving it unset.
QCoro::Task<StatusChange> AppointmentRepository::updateStatus(std::int64_t id, QString status,
                                                              std::optional<QString> cancelReason,
                                                              std::optional<std::int64_t> depositRefundCents) {
    Json body = Json::object();
    body["status"] = status.toStdString();
    if (cancelReason)
        body["cancelReason"] = cancelReason->toStdString();
    if (depositRefundCents)
        body["depositRefundCents"] = *depositRefundCents;
    return apptFinishStatus(sendWrite(client_, report_, patchCall("updateStatus", id), std::move(body)));
}

// Uses the same PATCH route and status field as updateStatus, but has its own report kind and
// reads a different reply.
QCoro::Task<CheckInOutcome> AppointmentRepository::checkIn(std::int64_t id, std::map<std::int64_t, Money> linePrices) {
    Json body = Json::object();
    body["status"] = "checked_in";
    if (!linePrices.empty()) {
        Json prices = Json::object();
        for (const auto& [lineId, price] : linePrices)
            prices[std::to_string(lineId)] = price.dollars();
        body["linePrices"] = std::move(prices);
    }
    return apptFinishCheckIn(sendWrite(client_, report_, patchCall("checkIn", id), std::move(body)));
}

QCoro::Task<ReopenOutcome> AppointmentRepository::reopen(std::int64_t id) {
    Json body = Json::object();
    body["reopen"] = true;
    WriteCall call = patchCall("reopen", id);
    call.noEmergencyBuffer = true;
    return apptFinishReopen(sendWrite(client_, report_, std::move(call), std::move(body)));
}

// The list is sent even when empty, so an empty vector is an explicit value and not an omitted
// field.
QCoro::Task<> AppointmentRepository::setResources(std::int64_t id, std::vector<std::int64_t> resourceIds) {
    Json body = Json::object();
    body["resourceIds"] = resourceIds;
    return sendWriteIgnoringReply(client_, report_, patchCall("setResources", id), std::move(body));
}

// None and an empty list are different requests: the first sends null, the second an empty array.
// Each entry names its line by id, so the order does not have to match the appointment's.
QCoro::Task<> AppointmentRepository::setTiming(std::int64_t id,
                                               std::optional<std::vector<std::pair<std::int64_t, booking::LineTiming>>> timing) {
    Json body = Json::object();
    if (timing) {
        Json list = Json::array();
        for (const auto& [lineId, t] : *timing)
            list.push_back(lineTimingJson(t, lineId));
        body["timing"] = std::move(list);
    } else {
        body["timing"] = nullptr;
    }
    return sendWriteIgnoringReply(client_, report_, patchCall("setTiming", id), std::move(body));
}

QCoro::Task<> AppointmentRepository::reschedule(std::int64_t id, QDateTime newStart) {
    Json body = Json::object();
    body["scheduledAt"] = apptIso(newStart);
    return sendWriteIgnoringReply(client_, report_, patchCall("reschedule", id), std::move(body));
}

QCoro::Task<> AppointmentRepository::moveWithStaff(std::int64_t id, QDateTime newStart,
                                                   std::vector<std::pair<std::int64_t, std::int64_t>> moves) {
    Json body = Json::object();
    body["scheduledAt"] = apptIso(newStart);
    Json services = Json::array();
    for (const auto& [lineId, staffId] : moves) {
        Json line = Json::object();
        line["id"] = lineId;
        line["staffId"] = staffId;
        services.push_back(std::move(line));
    }
    body["services"] = std::move(services);
    // Built by hand because patchCall's method and path do not fit. moveRoute switches on both the
    // short time limits and the reading of a code-less 404 as an absent route.
    WriteCall call;
    call.kind = "moveWithStaff";
    call.id = id;
    call.method = "POST";
    call.path = apptPath(id, "/move");
    call.noEmergencyBuffer = true;
    call.moveRoute = true;
    return sendWriteIgnoringReply(client_, report_, std::move(call), std::move(body));
}

// `edit` is only read, not moved, so its flag is still valid when it is passed on to
// apptFinishEditLine.
QCoro::Task<std::optional<std::int64_t>> AppointmentRepository::editLine(std::int64_t id, ApptLineEdit edit) {
    Json body = Json::object();
    body["editLine"] = edit.toJson();
    return apptFinishEditLine(sendLineWrite(client_, report_, patchCall("editLine", id), std::move(body),
                                            "editLine: the Primary did not apply the edit"),
                              edit.moveStartToFirstService);
}

// The line changes share the "line" envelope and differ by "action". Without a start offset the
// key is left out, which is not the same as sending 0.
QCoro::Task<> AppointmentRepository::addLine(std::int64_t id, std::int64_t guestIndex, std::int64_t serviceId,
                                             std::int64_t staffId, std::optional<std::int64_t> startOffsetMin) {
    Json line = Json::object();
    line["action"] = "add";
    line["guestIndex"] = guestIndex;
    line["serviceId"] = serviceId;
    line["staffId"] = staffId;
    if (startOffsetMin)
        line["startOffsetMin"] = *startOffsetMin;
    Json body = Json::object();
    body["line"] = std::move(line);
    return apptDropReply(sendLineWrite(client_, report_, patchCall("addLine", id), std::move(body),
                                       "addLine: the Primary did not apply the change"));
}

// Without a staff id the key is omitted, so the request does not name a staff member for the
// replaced line.
QCoro::Task<> AppointmentRepository::replaceLine(std::int64_t id, std::int64_t lineId, std::int64_t serviceId,
                                                 std::optional<std::int64_t> staffId) {
    Json line = Json::object();
    line["action"] = "replace";
    line["lineId"] = lineId;
    line["serviceId"] = serviceId;
    if (staffId)
        line["staffId"] = *staffId;
    Json body = Json::object();
    body["line"] = std::move(line);
    return apptDropReply(sendLineWrite(client_, report_, patchCall("replaceLine", id), std::move(body),
                                       "replaceLine: the Primary did not apply the change"));
}

QCoro::Task<> AppointmentRepository::removeLine(std::int64_t id, std::int64_t lineId) {
    Json line = Json::object();
    line["action"] = "remove";
    line["lineId"] = lineId;
    Json body = Json::object();
    body["line"] = std::move(line);
    return apptDropReply(sendLineWrite(client_, report_, patchCall("removeLine", id), std::move(body),
                                       "removeLine: the Primary did not apply the change"));
}

// The services carry no guest index, since the new guest has none on this side yet. The timing
// entries have no ids either and match the services by position.
QCoro::Task<> AppointmentRepository::addGuest(std::int64_t id, std::optional<std::int64_t> customerId,
                                              std::vector<GuestServiceChoice> services,
                                              std::optional<std::vector<booking::LineTiming>> timing) {
    Json guest = Json::object();
    guest["action"] = "add";
    if (customerId)
        guest["customerId"] = *customerId;
    Json lines = Json::array();
    for (const auto& s : services) {
        Json line = Json::object();
        line["serviceId"] = s.serviceId;
        line["staffId"] = s.staffId;
        if (s.customerPackageId)
            line["customerPackageId"] = *s.customerPackageId;
        lines.push_back(std::move(line));
    }
    guest["services"] = std::move(lines);
    if (timing)
        guest["timing"] = apptTimingList(*timing);
    Json body = Json::object();
    body["guest"] = std::move(guest);
    return sendWriteIgnoringReply(client_, report_, patchCall("addGuest", id), std::move(body));
}

QCoro::Task<> AppointmentRepository::removeGuest(std::int64_t id, std::int64_t guestIndex) {
    Json guest = Json::object();
    guest["action"] = "remove";
    guest["guestIndex"] = guestIndex;
    Json body = Json::object();
    body["guest"] = std::move(guest);
    return sendWriteIgnoringReply(client_, report_, patchCall("removeGuest", id), std::move(body));
}

// Both ids are plain integers: guestIndex is the guest's place within the appointment, customerId
// the record to attach.
QCoro::Task<> AppointmentRepository::linkGuest(std::int64_t id, std::int64_t guestIndex, std::int64_t customerId) {
    Json guest = Json::object();
    guest["action"] = "link";
    guest["guestIndex"] = guestIndex;
    guest["customerId"] = customerId;
    Json body = Json::object();
    body["guest"] = std::move(guest);
    return sendWriteIgnoringReply(client_, report_, patchCall("linkGuest", id), std::move(body));
}

// The name is always sent. A phone or email that is none is left out, while an empty string is
// sent as a value.
QCoro::Task<> AppointmentRepository::renameGuest(std::int64_t id, std::int64_t guestIndex, QString name,
                                                 std::optional<QString> phone, std::optional<QString> email) {
    Json guest = Json::object();
    guest["action"] = "set";
    guest["guestIndex"] = guestIndex;
    guest["name"] = name.toStdString();
    if (phone)
        guest["phone"] = phone->toStdString();
    if (email)
        guest["email"] = email->toStdString();
    Json body = Json::object();
    body["guest"] = std::move(guest);
    return sendWriteIgnoringReply(client_, report_, patchCall("renameGuest", id), std::move(body));
}

// ---- previews ----

QCoro::Task<std::optional<ReschedulePreview>> AppointmentRepository::previewReschedule(std::int64_t id, QDateTime newStart) {
    Json reschedule = Json::object();
    reschedule["scheduledAt"] = apptIso(newStart);
    Json body = Json::object();
    body["reschedule"] = std::move(reschedule);
    return apptFinishReschedulePreview(sendPreview(client_, id, std::move(body)));
}

// Uses the same ApptLineEdit::toJson as editLine, so the preview and the later write describe the
// edit identically; a change to that format affects both.
QCoro::Task<std::optional<EditLinePreview>> AppointmentRepository::previewEditLine(std::int64_t id, ApptLineEdit edit,
                                                                                   std::vector<std::int64_t> alsoStaffIds) {
    Json body = Json::object();
    body["editLine"] = edit.toJson();
    if (!alsoStaffIds.empty())
        body["alsoStaffIds"] = alsoStaffIds;
    return apptFinishEditPreview(sendPreview(client_, id, std::move(body)));
}

} // namespace glimmerpad::appointment
