/*
 * Runs a real API client and appointment repository against an in-process primary, with a
 * recording front between them that can answer in the primary's place. A request goes from the
 * repository through the client to the front, which notes it and either returns the scripted reply
 * or passes it on to the primary. Events the repository files collect in the rig. The free helpers
 * build replies and line edits and turn a task's exception into a value a test can inspect.
 */
#pragma once

// The appointment client over an in-process primary for the appointment tests: a recording front
// that answers the requests a test scripts, the repository with what it files, and small helpers.

#include "core/appointments/appointment_fixture.h"
#include "core/network/client/api_client.h"
#include "core/observability/obs_event.h"
#include "features/appointment/data/appointment_repository.h"
#include "wait.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::test {

using namespace std::chrono_literals;
using appointment::AppointmentRepository;

// In front of the in-process primary: records every request and answers the scripted ones itself.
class ApptScriptedFront : public network::HttpTransport {
public:
    explicit ApptScriptedFront(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    std::function<std::optional<network::ApiReply>(const network::ApiRequest&)> script;
    std::vector<network::ApiRequest> sent;

    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Recorded before the script is asked, so scripted requests appear in the list too.
        sent.push_back(request);
        // The copy lives in the coroutine frame and keeps the transport alive across the await,
        // even if the front goes first.
        const auto inner = inner_;
        if (script) {
            const std::optional<network::ApiReply> scripted = script(request);
            if (scripted)
                co_return *scripted;
        }
        co_return co_await inner->send(request);
    }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

inline network::ApiReply apptReply(int status, std::string body) {
    network::ApiReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

struct ApptClientRig {
    // Order matters: the primary is built from the store, and the front from the primary.
    test::ApptStore store;
    std::shared_ptr<network::InProcessTransport> primary =
        std::make_shared<network::InProcessTransport>(store.pipeline, store.fx.cert.fingerprint);
    std::shared_ptr<ApptScriptedFront> front = std::make_shared<ApptScriptedFront>(primary);
    std::shared_ptr<network::ApiClient> client;
    std::vector<obs::ObsEventDraft> filed;
    std::unique_ptr<AppointmentRepository> repo;

    ApptClientRig() {
        network::Headers headers;
        headers.set("Authorization", "Bearer " + store.lanToken);
        headers.set("X-Action-Token", store.deskToken);
        client = std::make_shared<network::ApiClient>(front, headers);
        // The repository holds its own pointer to this client, so assigning another to the member
        // later does not redirect it. The second callback captures the rig's address, so the rig
        // must stay in place.
        repo = std::make_unique<AppointmentRepository>([c = client] { return c; },
                                                       [this](obs::ObsEventDraft d) { filed.push_back(std::move(d)); });
    }
    // Answers the requests whose path ends with `tail` with this reply.
    void answer(const std::string& tail, int status, std::string body) {
        // Replaces the earlier script and ignores the method; other paths still reach the primary.
        front->script = [tail, status, body](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
            // The length test comes first because the unsigned subtraction would wrap for a path
            // shorter than the tail.
            if (r.path.size() >= tail.size() && r.path.compare(r.path.size() - tail.size(), tail.size(), tail) == 0)
                return apptReply(status, body);
            return std::nullopt;
        };
    }
    appointment::NewAppointment booking(std::int64_t customer, int hour, std::int64_t service, std::int64_t staff) {
        appointment::NewAppointment b;
        b.customerId = customer;
        b.scheduledAt = QDateTime(QDate(2025, 3, 12), QTime(hour, 0), Qt::LocalTime);
        b.services.push_back({service, staff, std::nullopt, 0});
        return b;
    }
};

inline appointment::ApptLineEdit apptEditOf(std::int64_t lineId) {
    appointment::ApptLineEdit edit;
    edit.lineId = lineId;
    return edit;
}

// The failure a task ends with.
template <class Task>
std::exception_ptr apptFailureOf(Task&& task) {
    try {
        test::waitFor(std::forward<Task>(task));
    } catch (...) {
        return std::current_exception();
    }
    // Null means the task ended without throwing.
    return nullptr;
}

// Copies the exception into the caller's storage, so the result is valid as long as that storage;
// null means another type. The failure passed in must not be null, as rethrowing requires.
template <class E>
const E* apptAs(const std::exception_ptr& failure, E& storage) {
    try {
        std::rethrow_exception(failure);
    } catch (const E& e) {
        storage = e;
        return &storage;
    } catch (...) {
    }
    return nullptr;
}

} // namespace glimmerpad::test
