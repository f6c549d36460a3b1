#pragma once

#include "core/network/http/router.h"

#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// The store's own payment types (tenders beyond the built-in ones, recorded as "custom:<name>").
// A name is fixed once created, printable, at most 30 characters, never a built-in payment label
// in any language and never the name of another type in any letter case. Types are turned off,
// never deleted. Writes need `accessSettings`.
class PaymentTypeHandler {
public:
    explicit PaymentTypeHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse patch(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::string deviceId_;
};

// True when every custom tender among the methods names an existing payment type (active or not,
// letter case counting); true without reading when there is none. Store thread.
bool customTendersKnown(db::AppDatabase& db, const std::vector<std::string>& methods);

// The reasons offered when an appointment is cancelled or a ticket voided: free text of 1 to 100
// characters, deleted outright. Tickets and appointments keep the chosen reason as text. Writes need
// `accessSettings`.
class ReasonTypeHandler {
public:
    enum class Kind { cancel, voidTicket };
    ReasonTypeHandler(const RouteDeps& deps, Kind kind);
    void mount(Router& router);

private:
    HttpResponse list(HttpRequest& request);
    HttpResponse create(HttpRequest& request);
    HttpResponse patch(HttpRequest& request);
    HttpResponse remove(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    Kind kind_;
    std::string path_;
};

} // namespace glimmerpad::network
