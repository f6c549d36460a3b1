/*
 * Reads, creates, edits and removes a customer's notes and pages through the activity log, all
 * over one shared HTTP client. Each request method is a coroutine that sends one request; the
 * list, create and activity calls then decode the reply, while edit and remove use nothing from
 * it. The fromJson functions check members that the structs do not keep, so a malformed reply
 * fails even where the bad value would go unused. Separately, the alert rule and the summary built
 * on it are plain computation over notes already loaded.
 */
#include "features/customers/data/customer_notes_repository.h"

#include "core/network/client/api_client.h"

#include <QUrl>

namespace glimmerpad::customers {

bool noteRaisesAlert(const QString& type, bool isPinned) {
    return type == QLatin1String("allergy") || type == QLatin1String("blacklist") || isPinned;
}

CustomerNoteDto CustomerNoteDto::fromJson(models::JsonView object) {
    models::json::requireObject(object, "note");
    CustomerNoteDto note;
    note.id = models::json::integer(object, "id");
    // Read only for its check: the value is dropped, and it is not compared with the customer that
    // was asked for.
    models::json::integer(object, "customerId");
    note.content = models::json::text(object, "content");
    note.type = models::json::text(object, "type");
    note.isPinned = models::json::boolean(object, "isPinned");
    note.staffName = models::json::optText(object, "staffName");
    // Both times must parse, but neither is stored, so a caller has only the list order to tell
    // newer notes from older ones.
    for (const char* key : {"createdAt", "updatedAt"})
        if (!models::parseIsoDateTime(models::json::text(object, key).toStdString()))
            models::json::fail(key, "not a date-time");
    return note;
}

CustomerActivityDto CustomerActivityDto::fromJson(models::JsonView object) {
    models::json::requireObject(object, "activity");
    CustomerActivityDto event;
    event.at = models::json::dateTime(object, "at");
    event.kind = models::json::text(object, "kind");
    event.status = models::json::optText(object, "status");
    event.amount = models::json::optMoney(object, "amount");
    event.detail = models::json::optText(object, "detail");
    event.staffName = models::json::optText(object, "staffName");
    event.balanceAfter = models::json::optMoney(object, "balanceAfter");
    // Neither id is kept. A missing or malformed refId still rejects the event, whereas noteId may
    // be null.
    models::json::checkInteger(object, "refId");
    models::json::checkOptInteger(object, "noteId");
    return event;
}

CustomerActivityPageDto CustomerActivityPageDto::fromJson(models::JsonView object) {
    models::json::requireObject(object, "activity page");
    CustomerActivityPageDto page;
    page.items = models::json::list<CustomerActivityDto>(object, "items", true);
    page.hasMore = models::json::boolean(object, "hasMore");
    return page;
}

// For an allergy note "nuts", a blacklist note, a pinned note "call first" of another type and an
// unpinned one of that type, allergyNotes is ["nuts"], alertNotes is "call first", count is 3 and
// isBlacklisted is true.
CustomerAlertSummary customerAlertsOf(const std::vector<CustomerNoteDto>& notes) {
    CustomerAlertSummary out;
    QStringList others;
    int blacklist = 0;
    for (const auto& note : notes) {
        if (!note.isAlert())
            continue;
        // Type is tested before the pin matters, so a pinned allergy or blacklist note is counted
        // once, under its type. Blacklist notes add to the count but their text goes nowhere in
        // the summary.
        if (note.type == QLatin1String("allergy"))
            out.allergyNotes << note.content;
        else if (note.type == QLatin1String("blacklist"))
            ++blacklist;
        else
            others << note.content;
    }
    // With no such notes alertNotes stays absent rather than becoming an empty text.
    if (!others.isEmpty())
        out.alertNotes = others.join(QLatin1Char('\n'));
    out.count = blacklist + static_cast<int>(out.allergyNotes.size() + others.size());
    out.isBlacklisted = blacklist > 0;
    return out;
}

QCoro::Task<std::vector<CustomerNoteDto>> CustomerNotesRepository::list(std::int64_t customerId) {
    return listWith(customerId, std::nullopt);
}

QCoro::Task<std::vector<CustomerNoteDto>> CustomerNotesRepository::list(std::int64_t customerId,
                                                                        std::chrono::milliseconds limit) {
    return listWith(customerId, limit);
}

QCoro::Task<std::vector<CustomerNoteDto>>
CustomerNotesRepository::listWith(std::int64_t customerId, std::optional<std::chrono::milliseconds> limit) {
    // Copied into the coroutine frame before the first suspension, so the client stays alive
    // during the wait even if the repository is destroyed. Nothing after the co_await may touch a
    // member.
    const std::shared_ptr<network::ApiClient> client = client_;
    network::ApiRequest request =
        network::ApiClient::make("GET", "/api/customers/" + std::to_string(customerId) + "/notes", std::nullopt);
    // Each phase gets the full limit, not a share of it: 3000 ms sets both time-outs to 3000 ms.
    // Without a limit both stay as make left them.
    if (limit) {
        request.sendTimeout = *limit;
        request.receiveTimeout = *limit;
    }
    const network::ApiReply reply = co_await client->send(std::move(request));
    std::vector<CustomerNoteDto> notes;
    // An empty body means no notes, but a body holding anything other than a list is an error.
    if (reply.body.empty())
        co_return notes;
    const models::JsonDocument list(reply.body, "notes");
    if (!list.root().isList())
        throw models::JsonDecodeError("notes", "not a list");
    std::size_t i = 0;
    for (const models::JsonView note : list.root().elements()) {
        try {
            notes.push_back(CustomerNoteDto::fromJson(note));
        } catch (const models::JsonDecodeError& e) {
            // One bad note fails the whole list. The zero-based position is added to the error, so
            // a fault in the third note is reported within "[2]".
            throw e.within("[" + std::to_string(i) + "]");
        }
        ++i;
    }
    co_return notes;
}

QCoro::Task<std::int64_t> CustomerNotesRepository::create(std::int64_t customerId, QString content, QString type,
                                                          bool isPinned, std::string idempotencyKey) {
    models::Json body = models::Json::object();
    body["content"] = content.toStdString();
    body["type"] = type.toStdString();
    body["isPinned"] = isPinned;
    network::ApiRequest request =
        network::ApiClient::make("POST", "/api/customers/" + std::to_string(customerId) + "/notes", std::move(body));
    request.headers.set("Idempotency-Key", idempotencyKey);
    request.setFlag("noEmergencyBuffer");
    const std::shared_ptr<network::ApiClient> client = client_;
    const network::ApiReply reply = co_await client->send(std::move(request));
    // The temporary document lives until the end of this full expression, which keeps the view
    // from root() valid while the id is read.
    co_return models::json::integer(models::JsonDocument(reply.body, "note").root(), "id");
}

QCoro::Task<CustomerActivityPageDto> CustomerNotesRepository::activity(std::int64_t customerId, QString kind,
                                                                       int offset) {
    const std::shared_ptr<network::ApiClient> client = client_;
    // The kind is percent-encoded so that its characters cannot alter the query: "a&b" is sent as
    // "a%26b". The offset counts events, not pages, so the third page starts at 60.
    const std::string path = "/api/customers/" + std::to_string(customerId) + "/activity?kind=" +
                             QUrl::toPercentEncoding(kind).toStdString() + "&limit=" +
                             std::to_string(kActivityPageSize) + "&offset=" + std::to_string(offset);
    const network::ApiReply reply = co_await client->get(path);
    // Unlike the note list, an empty body is a failure here, because it cannot say whether more
    // events follow.
    if (reply.body.empty())
        throw models::JsonDecodeError("activity", "no reply body");
    co_return models::json::decodeObject<CustomerActivityPageDto>(reply.body, "activity page");
}

// Presence decides what is sent, not the value: an isPinned of false goes out as false and unpins,
// an empty content goes out as "", and an absent argument leaves its key out. With nothing given
// the body is an empty object.
models::Json CustomerNotesRepository::updateBody(const std::optional<QString>& content,
                                                const std::optional<QString>& type, std::optional<bool> isPinned) {
    models::Json body = models::Json::object();
    if (content)
        body["content"] = content->toStdString();
    if (type)
        body["type"] = type->toStdString();
    if (isPinned)
        body["isPinned"] = *isPinned;
    return body;
}

QCoro::Task<> CustomerNotesRepository::update(std::int64_t customerId, std::int64_t noteId,
                                              std::optional<QString> content, std::optional<QString> type,
                                              std::optional<bool> isPinned) {
    const std::shared_ptr<network::ApiClient> client = client_;
    // The reply is discarded, so a caller that wants the note as stored must list again. A failed
    // send surfaces as an exception when the task is awaited.
    co_await client->send(network::ApiClient::make(
        "PATCH", "/api/customers/" + std::to_string(customerId) + "/notes/" + std::to_string(noteId),
        updateBody(content, type, isPinned)));
}

QCoro::Task<> CustomerNotesRepository::remove(std::int64_t customerId, std::int64_t noteId) {
    const std::shared_ptr<network::ApiClient> client = client_;
    co_await client->send(network::ApiClient::make(
        "DELETE", "/api/customers/" + std::to_string(customerId) + "/notes/" + std::to_string(noteId), std::nullopt));
}

} // namespace glimmerpad::customers
