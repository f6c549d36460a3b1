/*
 * Turns page changes and dialogs into breadcrumbs. The route logger reads the top of the router's
 * stack on each location change, updates the screen context and then logs the move; the dialog
 * logger puts a hold on the session safety while a dialog is up and logs its opening and closing.
 * In both, the capture switch gates only the breadcrumbs, so the other effects come before its
 * check.
 */
#include "app/capture/obs_route_logger.h"

#include "app/capture/capture_tree.h"
#include "app/router/app_router.h"
#include "app/router/dialog_host.h"
#include "core/network/client/client_state.h"
#include "core/observability/capture/screen_names.h"
#include "core/observability/capture_switch.h"
#include "core/observability/obs_logger.h"

#include <QVariant>

namespace glimmerpad::capture {

namespace {

constexpr const char* kDialogName = "obsDialogName";

} // namespace

ObsRouteLogger::ObsRouteLogger(router::AppRouter& router, std::shared_ptr<obs::ObsLogger> logger,
                               obs::ObsScreenContext& screens, const obs::ObsCaptureSwitch* captureSwitch,
                               QObject* parent)
    : QObject(parent), router_(router), logger_(std::move(logger)), screens_(screens), switch_(captureSwitch) {
    connect(&router_, &router::AppRouter::locationChanged, this, &ObsRouteLogger::onChange);
    // The page already showing at construction sent no signal to this object, so it is read once
    // here; an empty stack leaves that to the next change.
    onChange();
}

void ObsRouteLogger::onChange() {
    try {
        const auto& stack = router_.routeList();
        if (stack.empty())
            return;
        const std::string pattern = stack.back().def().path.toStdString();
        if (pattern.empty() || pattern == lastPattern_)
            return;
        std::optional<std::string> from;
        if (lastPattern_)
            from = obs::routeEnglishName(*lastPattern_);
        const std::string to = obs::routeEnglishName(pattern);
        // Stored before the switch is checked: after A to B with capture off and B to C with it
        // on, "from" is still B, not A.
        lastPattern_ = pattern;
        screens_.set(to);
        if (!obs::captureOn(switch_) || !logger_)
            return;
        nlohmann::ordered_json data{{"to", to}};
        if (from)
            data["from"] = *from;
        logger_->breadcrumb("nav", data, (from ? "Went to " : "Opened ") + to);
    } catch (...) {
    }
}

ObsDialogLogger::ObsDialogLogger(router::DialogHost& host, std::shared_ptr<obs::ObsLogger> logger,
                                 const obs::ObsCaptureSwitch* captureSwitch, network::SessionSafety* safety,
                                 QObject* parent)
    : QObject(parent), logger_(std::move(logger)), switch_(captureSwitch), safety_(safety) {
    connect(&host, &router::DialogHost::dialogOpened, this, &ObsDialogLogger::onOpened);
    connect(&host, &router::DialogHost::dialogClosed, this, &ObsDialogLogger::onClosed);
}

void ObsDialogLogger::onOpened(QObject* dialog) {
    try {
        if (dialog && safety_) {
            safety_->addHold(dialog);
            // A dialog that goes away without closing holds nothing either.
            connect(dialog, &QObject::destroyed, this, [this, dialog] { safety_->removeHold(dialog); });
        }
        if (!dialog || !obs::captureOn(switch_) || !logger_)
            return;
        const std::string name = findScreenClassName(dialog).value_or("a dialog");
        // The name is kept on the dialog itself so that the close breadcrumb matches the open one,
        // even if a new search would then find something else.
        dialog->setProperty(kDialogName, QString::fromStdString(name));
        logger_->breadcrumb("dialog", {{"screen", name}, {"event", "open"}}, "Opened " + name);
    } catch (...) {
    }
}

void ObsDialogLogger::onClosed(QObject* dialog) {
    try {
        // For a dialog that is closed and later destroyed removeHold runs twice, here and from the
        // connection made in onOpened.
        if (dialog && safety_)
            safety_->removeHold(dialog);
        if (!dialog || !obs::captureOn(switch_) || !logger_)
            return;
        // Not set when the dialog opened with capture off; the name is then searched for now.
        const QVariant remembered = dialog->property(kDialogName);
        const std::string name =
            remembered.isValid() ? remembered.toString().toStdString() : findScreenClassName(dialog).value_or("a dialog");
        logger_->breadcrumb("dialog", {{"screen", name}, {"event", "close"}}, "Closed " + name);
    } catch (...) {
    }
}

} // namespace glimmerpad::capture
