#pragma once

#include "core/observability/capture/capture_budget.h"
#include "core/observability/capture/tap_recorder.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class QQuickItem;
class QQuickWindow;

namespace glimmerpad::obs {
class ObsCaptureSwitch;
class ObsLogger;
class ObsScreenContext;
} // namespace glimmerpad::obs

namespace glimmerpad::capture {

// Records the text field the user leaves when its text changed: only its length, with the field's
// English label when it has one.
class ObsInputCapture : public QObject {
    Q_OBJECT
public:
    ObsInputCapture(std::shared_ptr<obs::ObsLogger> logger, const obs::ObsCaptureSwitch* captureSwitch,
                    const obs::ObsScreenContext& screens, QObject* parent = nullptr);

    void start(QQuickWindow* window);
    // Stops listening and records a field left changed.
    void stop();

private:
    void onFocus();
    void begin(QQuickItem* item);
    void finish();

    std::shared_ptr<obs::ObsLogger> logger_;
    const obs::ObsCaptureSwitch* switch_;
    const obs::ObsScreenContext& screens_;
    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> tracked_;
    QPointer<QQuickItem> field_;
    std::optional<QString> startText_;
    std::optional<std::string> label_;
    std::string screen_;
    QMetaObject::Connection focusWatch_;
};

// Watches every pointer of a window without taking it: a short touch or left click of one finger
// becomes one breadcrumb of what it landed on, in English, on which screen; the capture of text
// input comes with it. Installed on the root window once it is on screen.
class ObsTapCapture : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBudget{8};
    static constexpr int kLongPressMs = 500;
    static constexpr int kExpiryMs = 10000;
    static constexpr double kSlop = 18.0;

    ObsTapCapture(std::shared_ptr<obs::ObsLogger> logger, const obs::ObsCaptureSwitch* captureSwitch,
                  const obs::ObsScreenContext& screens, std::chrono::microseconds budget = kBudget,
                  QObject* parent = nullptr);
    ~ObsTapCapture() override;

    void attach(QQuickWindow* window);
    void detach();

    obs::TapRecorder& recorder() { return *recorder_; }
    void setBudget(std::chrono::microseconds budget) { budget_ = budget; }
    // How many taps ran over the budget and are not reported yet.
    int skipped() const { return skipped_; }

    // Resolves and records a tap at a scene position (what a lift of one finger does).
    void handleTap(QPointF scenePosition, bool longPress);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Down {
        QPointF position;
        QTimer* longPress = nullptr;   // children of the capture, deleted later once forgotten
        QTimer* expiry = nullptr;
        std::shared_ptr<bool> held;
    };
    void onDown(int id, QPointF position);
    void onUp(int id, QPointF position);
    std::optional<Down> forget(int id);
    bool on() const;

    std::shared_ptr<obs::ObsLogger> logger_;
    const obs::ObsCaptureSwitch* switch_;
    const obs::ObsScreenContext& screens_;
    std::chrono::microseconds budget_;
    std::unique_ptr<obs::TapRecorder> recorder_;
    ObsInputCapture input_;
    QPointer<QQuickWindow> window_;
    QHash<int, Down> pointers_;
    bool multiTouch_ = false;
    int skipped_ = 0;
};

} // namespace glimmerpad::capture
