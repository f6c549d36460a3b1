#pragma once

#include "core/network/client/api_client.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

template <class T>
class QPromise;

namespace glimmerpad::network {

// The primary's mutation epoch as its last /health reply gave it. One per process; outlives
// client rebuilds.
class PrimaryEpochCache {
public:
    const std::string& update(std::string epoch) {
        epoch_ = std::move(epoch);
        return *epoch_;
    }
    std::optional<std::string> epoch() const { return epoch_; }
    void clear() { epoch_.reset(); }

private:
    std::optional<std::string> epoch_;
};

// Tickets known to hold gift certificates: writes to them are never queued offline. Ids are only
// ever added. One per process.
class CertificateTicketRegistry {
public:
    void add(long long ticketId) { ids_.insert(ticketId); }
    bool holds(long long ticketId) const { return ids_.contains(ticketId); }
    // Learns from a successful reply; never throws.
    void observe(const ApiRequest& request, const std::string& replyBody) noexcept;
    // The id of "/api/tickets/<digits>" and below; the query is ignored.
    static std::optional<long long> ticketIdOfPath(const std::string& path);

private:
    std::set<long long> ids_;
};

// Mutating requests in flight and open dialogs, so sign-out and the idle lock never cut a write short.
class SessionSafety {
public:
    SessionSafety();
    ~SessionSafety();

    void beginWrite(const ApiRequest& request);
    void endWrite(const ApiRequest& request);
    // Completes once no mutating request is in flight.
    QCoro::Task<> writesDone();
    bool canLock() const;

    void addHold(const void* dialog) { holds_.insert(dialog); }
    void removeHold(const void* dialog) { holds_.erase(dialog); }
    void setBusyTest(std::function<bool()> busy) { busy_ = std::move(busy); }
    std::size_t writesInFlight() const { return writes_.size(); }

private:
    std::set<const void*> holds_;
    std::set<std::uint64_t> writes_;
    std::vector<std::shared_ptr<QPromise<void>>> waiters_;
    std::function<bool()> busy_;
};

bool isMutatingMethod(const std::string& method);

} // namespace glimmerpad::network
