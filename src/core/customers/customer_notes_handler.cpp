/*
 * Serves a customer's notes, with one reading route and three writing ones. The writing routes
 * settle everything that can be refused first, namely the body, the row they depend on and the
 * author, and then take a single whole-second instant. Only after that do they open a transaction,
 * which holds the note's change together with its audit row. The helpers in the unnamed namespace
 * keep validation, lookup and the JSON forms the same for the routes that share them.
 */
#include "core/customers/customer_notes_handler.h"

#include "core/customers/customer_records.h"
#include "core/database/app_database.h"
#include "core/database/tables/customer_notes_table.h"
#include "core/database/tables/customers_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/sales/idempotent_command.h"

#include <QString>

#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// Counted as QString::size() counts, in UTF-16 units: exactly 500 is accepted, and a character
// outside the basic plane, such as most emoji, uses two.
constexpr qsizetype kNoteContentMax = 500;

// The match is exact and case-sensitive, so "Allergy" is refused.
bool isNoteType(const std::string& type) {
    return type == "general" || type == "allergy" || type == "blacklist" || type == "preference";
}

// The first fault of the values given: content first, then type.
std::optional<std::string> noteFault(const std::optional<QString>& content, const std::optional<std::string>& type) {
    // An absent value passes, which lets an edit leave out either field. Callers trim the content
    // first, so text made only of spaces counts as empty here.
    if (content && (content->isEmpty() || content->size() > kNoteContentMax))
        return "invalid_content";
    if (type && !isNoteType(*type))
        return "invalid_type";
    return std::nullopt;
}

// Unknown authors are written as explicit nulls, so the object has the same members for every
// note.
ordered_json noteJson(const db::CustomerNote& note, const std::optional<std::string>& staffName) {
    ordered_json out = ordered_json::object();
    out["id"] = note.id;
    out["customerId"] = note.customerId;
    out["content"] = note.content;
    out["type"] = note.noteType;
    out["isPinned"] = note.isPinned;
    out["createdByStaffId"] = note.createdByStaffId ? ordered_json(*note.createdByStaffId) : ordered_json(nullptr);
    out["staffName"] = staffName ? ordered_json(*staffName) : ordered_json(nullptr);
    out["createdAt"] = customerTimeText(note.createdAt);
    out["updatedAt"] = customerTimeText(note.updatedAt);
    return out;
}

// Used for the state after adding a note and for the state before an edit or a deletion, so the
// audit rows stay comparable. The note's text is left out.
ordered_json noteAuditFacts(const db::CustomerNote& note) {
    return {{"noteId", note.id}, {"type", note.noteType}, {"pinned", note.isPinned}};
}

// Matching on the customer as well means that a note id sent under another customer's path is not
// found, just like a deleted note.
std::optional<db::CustomerNote> liveNote(db::AppDatabase& db, std::int64_t customerId, std::int64_t noteId) {
    return db.customerNotes().selectOne(
        db::Where("id = ? AND customer_id = ? AND deleted_at IS NULL", {noteId, customerId}));
}

HttpResponse noteNotFound() {
    return HttpResponse::error(404, "note_not_found");
}

} // namespace

CustomerNotesHandler::CustomerNotesHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      syncNow_(deps.syncNow) {}

void CustomerNotesHandler::mount(Router& r) {
    using Route = HttpResponse (CustomerNotesHandler::*)(HttpRequest&);
    // Adapts a member function to a Handler. The member pointer is copied into the lambda, so only
    // this has to outlive the route.
    const auto route = [this](Route fn) {
        return Handler([this, fn](HttpRequest& q) { return guarded(q, [&] { return (this->*fn)(q); }); });
    };
    r.get("/api/customers/<id>/notes", route(&CustomerNotesHandler::list));
    r.post("/api/customers/<id>/notes", synced(Handler([this](HttpRequest& q) {
                                                   return guarded(q, [&] {
                                                       // A stale token is refused before a stored answer is replayed.
                                                       customerWriteActor(q, tokens_);
                                                       IdempotentCommandOptions options;
                                                       // Ties the command to the customer in the path: a
                                                       // post to /api/customers/12/notes has the target
                                                       // "customer:12".
                                                       options.targetIds = {"customer:" + q.params.at(0)};
                                                       return runIdempotentCommand(
                                                           db_, tokens_, q, [this](HttpRequest& c) { return create(c); },
                                                           options);
                                                   });
                                               }),
                                               syncNow_));
    r.patch("/api/customers/<id>/notes/<noteId>", synced(route(&CustomerNotesHandler::update), syncNow_));
    r.del("/api/customers/<id>/notes/<noteId>", synced(route(&CustomerNotesHandler::remove), syncNow_));
}

HttpResponse CustomerNotesHandler::list(HttpRequest& request) {
    const std::int64_t customerId = pathId(request);
    // Creation times are whole seconds, so two notes can share one; the id then puts the later one
    // first and keeps the order stable.
    const auto notes = db_.customerNotes().select(db::Where("customer_id = ? AND deleted_at IS NULL", {customerId}),
                                                  "ORDER BY is_pinned DESC, created_at DESC, id DESC");
    // The set holds each author once, and names are fetched in one call for the whole list. Notes
    // without an author add nothing.
    std::set<std::int64_t> authors;
    for (const auto& note : notes)
        if (note.createdByStaffId)
            authors.insert(*note.createdByStaffId);
    const auto names = staffNamesOf(db_, authors);
    ordered_json out = ordered_json::array();
    for (const auto& note : notes)
        out.push_back(noteJson(note, staffNameIn(names, note.createdByStaffId)));
    return HttpResponse::json(200, out);
}

HttpResponse CustomerNotesHandler::create(HttpRequest& request) {
    const std::int64_t customerId = pathId(request);
    const JsonBody body = JsonBody::parseObject(request.body);
    // Missing content becomes an empty string, so it fails noteFault in the same way as blank
    // content.
    const QString content = QString::fromStdString(body.optionalText("content").value_or("")).trimmed();
    const std::string type = body.optionalText("type").value_or("general");
    const auto pinned = body.json().find("isPinned");
    // Only a JSON true pins the note. The type is tested before get, which would throw on a value
    // that is not a boolean.
    const bool isPinned = pinned != body.json().end() && pinned->is_boolean() && pinned->get<bool>();
    if (const auto fault = noteFault(content, type))
        throw HttpError(400, *fault);
    // Notes can be added only to a live customer; an archived one is treated like an unknown id.
    if (db_.customers().countWhere(db::Where("id = ? AND deleted_at IS NULL", {customerId})) == 0)
        refuseUnknownCustomer();
    // The route has already made this check before any replay but dropped the result; here the
    // staff id is needed for the row. It may be empty, and the note then has no author.
    const std::optional<std::int64_t> author = customerWriteActor(request, tokens_);
    const db::DateTime now = wholeSeconds(instantOf(clock_));
    return db_.transaction([&] {
        auto row = db::CustomerNotesCompanion::insert(customerId, content.toStdString(), now, now);
        row.noteType = type;
        row.isPinned = isPinned;
        row.createdByStaffId = author;
        // The stored row is returned because both the audit facts and the answer need the new id.
        const db::CustomerNote note = db_.customerNotes().insertReturning(row);
        writeCustomerAudit(db_, "note_added", author, noteAuditFacts(note), ordered_json::object(), customerId, now);
        // The name is not looked up here, so staffName is null even when createdByStaffId is set.
        // The list route fills it in.
        return HttpResponse::json(201, noteJson(note, std::nullopt));
    });
}

HttpResponse CustomerNotesHandler::update(HttpRequest& request) {
    const std::int64_t customerId = pathId(request, 0);
    const std::int64_t noteId = pathId(request, 1);
    const JsonBody body = JsonBody::parseObject(request.body);
    // Empty means the content was not sent and stays as it is. Content sent as blanks becomes an
    // empty string instead and is refused below.
    std::optional<QString> content;
    if (const auto text = body.optionalText("content"))
        content = QString::fromStdString(*text).trimmed();
    const std::optional<std::string> type = body.optionalText("type");
    if (const auto fault = noteFault(content, type))
        throw HttpError(400, *fault);
    const auto stored = liveNote(db_, customerId, noteId);
    if (!stored)
        return noteNotFound();
    const auto pinned = body.json().find("isPinned");
    // A missing member keeps the stored flag, while any value sent other than true gives false.
    const bool isPinned = pinned == body.json().end() ? stored->isPinned : (pinned->is_boolean() && pinned->get<bool>());
    const std::optional<std::int64_t> author = customerWriteActor(request, tokens_);
    const db::DateTime now = wholeSeconds(instantOf(clock_));
    db_.transaction([&] {
        // Content and type are set only when sent. The pinned flag, update time, version and sync
        // flag are set on every edit, so version 3 becomes 4 even if the text is the same.
        db::CustomerNotesCompanion change;
        if (content)
            change.content = content->toStdString();
        if (type)
            change.noteType = *type;
        change.isPinned = isPinned;
        change.updatedAt = now;
        change.version = stored->version + 1;
        change.syncedToCloud = false;
        db_.customerNotes().update(change, db::Where("id = ?", {noteId}));
        ordered_json after = ordered_json::object();
        after["noteId"] = noteId;
        after["type"] = type.value_or(stored->noteType);
        after["pinned"] = isPinned;
        // Compares the trimmed new text with the stored one, so sending the same text again
        // records false. The audit row is written either way.
        after["contentChanged"] = content.has_value() && content->toStdString() != stored->content;
        writeCustomerAudit(db_, "note_edited", author, after, noteAuditFacts(*stored), customerId, now);
    });
    return HttpResponse::json(200, ordered_json{{"success", true}});
}

HttpResponse CustomerNotesHandler::remove(HttpRequest& request) {
    const std::int64_t customerId = pathId(request, 0);
    const std::int64_t noteId = pathId(request, 1);
    const auto stored = liveNote(db_, customerId, noteId);
    if (!stored)
        return noteNotFound();
    const std::optional<std::int64_t> author = customerWriteActor(request, tokens_);
    const db::DateTime now = wholeSeconds(instantOf(clock_));
    // The row stays and only gets its stamps. liveNote skips it from then on, so a second delete
    // of the same note answers 404.
    db_.transaction([&] {
        db::CustomerNotesCompanion change;
        change.updatedAt = now;
        change.deletedAt = now;
        change.version = stored->version + 1;
        change.syncedToCloud = false;
        db_.customerNotes().update(change, db::Where("id = ?", {noteId}));
        writeCustomerAudit(db_, "note_deleted", author, ordered_json::object(), noteAuditFacts(*stored), customerId,
                           now);
    });
    return HttpResponse::json(200, ordered_json{{"success", true}});
}

} // namespace glimmerpad::network
