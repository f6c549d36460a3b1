#pragma once

// Calls to the stand-in cloud through the program's own cloud client, and a small module of notes
// that shows what the frame gives a module.

#include "core/cloud/cloud_http.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/state_db.h"
#include "wait.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace glimmerpad::test {

// Uses a new client for each call, which stays alive until the wait is over. The idle limit is the
// client's own, so a short one lets a test provoke a time-out.
inline network::CloudAnswer cloudCall(const std::string& method, const std::string& url, std::string body = {},
                                      std::optional<std::string> bearer = std::nullopt,
                                      std::chrono::milliseconds idle = std::chrono::seconds(10),
                                      std::string contentType = "application/json") {
    network::CloudHttpClient client;
    network::CloudCall call;
    call.method = method;
    call.url = url;
    call.bearer = std::move(bearer);
    call.idleLimit = idle;
    // A POST gets its content type and body even when the body is empty, while a GET or DELETE
    // without a body carries neither.
    if (!body.empty() || method == "POST") {
        call.headers.set("Content-Type", contentType);
        call.body = QByteArray::fromStdString(body);
    }
    return test::waitFor(client.send(std::move(call)), 30000);
}

inline nlohmann::json jsonOf(const network::CloudAnswer& answer) {
    // With exceptions turned off, text that is not JSON gives a discarded value instead of
    // throwing from the parser.
    return nlohmann::json::parse(answer.body, nullptr, false);
}

// Notes of a store: POST /v1/stores/<storeId>/notes {"text"} keeps one (a device of that store
// only); a note "fail" is written and then refused, so its request must leave nothing behind.
class NotesModule final : public standin::StandinModule {
public:
    std::string name() const override { return "notes"; }
    void createTables(standin::StateDb& db) override {
        db.exec("CREATE TABLE IF NOT EXISTS notes_items (id INTEGER PRIMARY KEY, store_id TEXT NOT NULL, text TEXT NOT NULL)");
    }
    void mount(network::Router& r, standin::StandinContext& context) override {
        // The handlers keep this pointer and run long after mount() has returned, so the context
        // must live as long as the routes do.
        standin::StandinContext* c = &context;
        r.post("/v1/stores/<storeId>/notes", [c](network::HttpRequest& q) {
            // The device is checked before the body is read, so a caller without a valid token
            // learns nothing about its body: it gets 401 even for malformed text.
            c->requireDevice(q, c->storeIdOf(q));
            const network::JsonBody body = network::JsonBody::parseObject(q.body, "invalid_body", "invalid_body");
            const std::string text = body.requiredText("text");
            // The row goes in before the text is compared, so the 409 is thrown with a write
            // already made, which the frame has to undo.
            store(*c, q.params[0], text);
            if (text == "fail")
                throw network::HttpError(409, "refused_after_write");
            return network::HttpResponse::json(201, {{"ok", true}});
        });
        r.post("/v1/me/notes", [c](network::HttpRequest& q) {
            return network::HttpResponse::json(200, {{"accountId", c->requireAccount(q)}});
        });
    }
    void mountInspection(network::Router& r, standin::StandinContext& context) override {
        standin::StandinContext* c = &context;
        r.get("/standin/notes", [c](network::HttpRequest&) {
            // COUNT(*) yields one row even for an empty table, so the first cell can be read
            // without a check.
            const auto rows = c->db().query("SELECT COUNT(*) FROM notes_items");
            return network::HttpResponse::json(200, {{"count", standin::intOf(rows[0][0])}});
        });
    }
    // The store function the route runs.
    static void store(standin::StandinContext& c, const std::string& storeId, const std::string& text) {
        c.db().execute("INSERT INTO notes_items (store_id, text) VALUES (?, ?)", {storeId, text});
    }
};

// Without a directory none is named in the options; a test that restarts a cloud must pass the
// same one each time. The result owns a module and can only be moved, so each cloud needs a call
// of its own.
inline StandinCloud::Options notesOnly(std::optional<std::string> dir = std::nullopt) {
    StandinCloud::Options o;
    o.dataDirectory = std::move(dir);
    o.programModules = false;
    o.modules.push_back(std::make_unique<NotesModule>());
    return o;
}

} // namespace glimmerpad::test
