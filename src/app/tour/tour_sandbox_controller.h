#pragma once

#include "app/tour/tour_sandbox.h"
#include "core/network/client/staff_session_port.h"
#include "features/tour/data/tour_sandbox_port.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::tour {

// The one tour sandbox of the program and its phase: off, starting, running or error. While it
// runs, every screen's client talks to it (`setSandboxPort`), receipts print nothing and card
// payments go to the no-op terminal (`running()`). Start and stop are safe against each other: each
// start and each clean-up raises the generation, and a start that finds its generation gone
// disposes what it made. Lives on the UI thread.
class TourSandboxController : public QObject, public TourSandboxPort {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the composition root makes the one tour sandbox")
    Q_PROPERTY(QString phase READ phase NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(int port READ port NOTIFY stateChanged)

public:
    enum class Phase { off, starting, running, error };

    struct Inputs {
        std::function<bool()> isPrimary;                                 // required
        std::function<std::shared_ptr<const TourSandboxDeps>()> deps;    // none: start-up gave none
        std::function<std::optional<network::StaffSessionView>()> session; // the signed-in member
        db::AppDatabase* real = nullptr;                                 // the store; only read
        // Told the port while running, none otherwise (the API client's sandbox port).
        std::function<void(std::optional<std::uint16_t>)> sandboxPort;
        std::shared_ptr<obs::ObsLogger> logger;                          // none: the debug line only
    };

    explicit TourSandboxController(Inputs inputs, QObject* parent = nullptr);
    ~TourSandboxController() override;

    QCoro::Task<bool> start() override;
    Q_INVOKABLE void stop() override;
    bool running() const override { return phase_ == Phase::running; }
    QString phase() const override;
    QString error() const override { return error_; }
    int port() const { return sandbox_ ? sandbox_->port() : 0; }
    Phase phaseValue() const { return phase_; }

    // The signed-in member's session changed: the running sandbox takes its current token.
    void sessionChanged();

    // The running sandbox, none otherwise.
    TourSandbox* sandbox() const { return sandbox_.get(); }

    static constexpr const char* kNotPrimary = "sandbox can only run on the Primary device";
    static constexpr const char* kUnavailable = "sandbox deps or session unavailable";

signals:
    void stateChanged();

private:
    void publish(Phase phase, QString error = {});
    void cleanUp();
    void reportStartFailure(std::exception_ptr failure, const QString& text);

    Inputs in_;
    Phase phase_ = Phase::off;
    QString error_;
    std::unique_ptr<TourSandbox> sandbox_;
    int generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::tour
