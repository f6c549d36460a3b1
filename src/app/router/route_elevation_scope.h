#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace glimmerpad::router {

class AppRouter;

// Ends a PIN elevation once the user has left the screens it was granted for: after every change of
// location (once the next frame is drawn, so the stack has settled) it hands the router's stack
// locations to `leave`, which ends every route elevation that covers none of them. When one ended,
// the router decides the current location again (after a further frame), so a screen that still
// needed it asks for the PIN again.
class RouteElevationBinding : public QObject {
public:
    // Answers whether it ended any elevation.
    using Leave = std::function<bool(const QStringList& stackLocations)>;
    // Runs the task after the next frame; a queued call on the event loop when empty.
    using AfterFrame = std::function<void(std::function<void()>)>;

    RouteElevationBinding(AppRouter& router, Leave leave, AfterFrame afterFrame = {});
    ~RouteElevationBinding() override;

    void unbind();
    bool active() const { return *active_; }

private:
    void apply();

    AppRouter& router_;
    Leave leave_;
    AfterFrame afterFrame_;
    std::shared_ptr<bool> active_ = std::make_shared<bool>(true);
    QMetaObject::Connection listener_;
};

} // namespace glimmerpad::router
