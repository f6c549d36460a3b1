#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace glimmerpad::tour {

// The sample-data store a tour runs against: a second server over an in-memory copy of the
// demonstration data, on this primary's loopback address. While it runs, every screen's API
// client talks to it, receipts print nothing and card payments go to the no-op terminal.
// The composition root supplies the one instance; tests pass a fake.
class TourSandboxPort {
public:
    virtual ~TourSandboxPort() = default;

    // True when a sandbox is running afterwards. False while another start is still on its way,
    // and on any failure (the reason is kept as `error()`).
    virtual QCoro::Task<bool> start() = 0;
    // Disposes the running sandbox, if any; a start in progress becomes stale and disposes what it
    // made. Every screen falls back to the primary's own store at once.
    virtual void stop() = 0;
    virtual bool running() const = 0;
    // "off", "starting", "running" or "error".
    virtual QString phase() const = 0;
    // Set in phase "error".
    virtual QString error() const = 0;
};

}  // namespace glimmerpad::tour
