/*
 * Watches a window through an event filter and turns input into breadcrumbs. A press enters
 * pointers_ in onDown, its release goes to onUp, and a lone pointer that barely moved reaches
 * handleTap, which looks up the item under it and hands the result to the recorder.
 * ObsInputCapture runs beside it, driven by focus changes: it notes a field's text on entry and
 * compares it on leaving. attach and detach start and stop both, and onDown, onUp and finish each
 * read the capture switch anew.
 */
#include "app/capture/tap_capture.h"

#include "app/capture/capture_tree.h"
#include "core/observability/capture/label_table.h"
#include "core/observability/capture/screen_names.h"
#include "core/observability/capture_switch.h"
#include "core/observability/obs_logger.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTouchEvent>

#include <cmath>

namespace glimmerpad::capture {

namespace {

constexpr int kMousePointer = -1;

// Matched by class name, since the C++ headers of these types are private to Qt; inherits also
// accepts types derived from them, such as the Controls TextField.
bool isEditable(const QQuickItem* item) {
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

// The label a field is known by: its own label, else its hint, looked up among the program's texts.
std::optional<std::string> fieldLabel(const QQuickItem* field) {
    // The field's own part and the kit field around it, a few levels at most.
    int level = 0;
    // Looks at the field and at most three ancestors, stopping after the screen item so that a
    // label from outside the screen is not taken. At each level "label" is asked before the hints,
    // but a hint further in wins over a label further out.
    for (const QQuickItem* it = field; it && level < 4; it = it->parentItem(), ++level) {
        for (const char* name : {"label", "hintText", "placeholderText", "placeholder"}) {
            const QVariant v = it->property(name);
            // The first non-blank text ends the search even when englishLabel has nothing for it;
            // the field then counts as unlabelled.
            if (v.typeId() == QMetaType::QString && !v.toString().trimmed().isEmpty())
                return obs::englishLabel(v.toString());
        }
        if (it != field && obs::isScreenClass(typeNameOf(it)))
            break;
    }
    return std::nullopt;
}

} // namespace

ObsInputCapture::ObsInputCapture(std::shared_ptr<obs::ObsLogger> logger, const obs::ObsCaptureSwitch* captureSwitch,
                                 const obs::ObsScreenContext& screens, QObject* parent)
    : QObject(parent), logger_(std::move(logger)), switch_(captureSwitch), screens_(screens) {}

void ObsInputCapture::start(QQuickWindow* window) {
    stop();
    window_ = window;
    if (window)
        focusWatch_ = connect(window, &QQuickWindow::activeFocusItemChanged, this, &ObsInputCapture::onFocus);
}

void ObsInputCapture::stop() {
    disconnect(focusWatch_);
    finish();
    tracked_.clear();
    window_.clear();
}

void ObsInputCapture::onFocus() {
    try {
        QQuickItem* focus = window_ ? window_->activeFocusItem() : nullptr;
        if (!obs::captureOn(switch_)) {
            // An edit under way while capture is off is dropped.
            tracked_.clear();
            field_.clear();
            startText_.reset();
            return;
        }
        if (focus == tracked_)
            return;
        finish();
        begin(focus);
    } catch (...) {
    }
}

void ObsInputCapture::begin(QQuickItem* item) {
    // tracked_ holds whatever has focus, field_ only an editable item; finish needs field_, so
    // leaving a button records nothing.
    tracked_ = item;
    if (!isEditable(item))
        return;
    field_ = item;
    startText_ = item->property("text").toString();
    label_ = fieldLabel(item);
    screen_ = screenNameFor(item, screens_);
}

void ObsInputCapture::finish() {
    // Taken into locals and cleared first, so a later finish, for instance from stop after a focus
    // change, cannot record the same edit twice. The QPointer is empty if the field was destroyed
    // meanwhile, and nothing is recorded then.
    QPointer<QQuickItem> field = field_;
    const std::optional<QString> start = startText_;
    field_.clear();
    startText_.reset();
    if (!field || !start || !obs::captureOn(switch_) || !logger_)
        return;
    try {
        const QString now = field->property("text").toString();
        if (now == *start)
            return;
        const auto chars = static_cast<std::int64_t>(now.size());   // UTF-16 code units
        nlohmann::ordered_json data{{"screen", screen_}};
        if (label_)
            data["label"] = *label_;
        data["chars"] = chars;
        const std::string what = label_ ? "the \"" + *label_ + "\" field" : "a text field";
        logger_->breadcrumb("input", data,
                            "Edited " + what + " on " + screen_ + " (" + std::to_string(chars) + " characters)");
    } catch (...) {
    }
}

ObsTapCapture::ObsTapCapture(std::shared_ptr<obs::ObsLogger> logger, const obs::ObsCaptureSwitch* captureSwitch,
                             const obs::ObsScreenContext& screens, std::chrono::microseconds budget, QObject* parent)
    : QObject(parent), logger_(logger), switch_(captureSwitch), screens_(screens), budget_(budget),
      recorder_(std::make_unique<obs::TapRecorder>(logger)), input_(logger, captureSwitch, screens) {}

ObsTapCapture::~ObsTapCapture() { detach(); }

void ObsTapCapture::attach(QQuickWindow* window) {
    if (window_ == window)
        return;
    detach();
    window_ = window;
    if (!window)
        return;
    window->installEventFilter(this);
    input_.start(window);
}

void ObsTapCapture::detach() {
    // keys() returns a copy, so forget can erase from pointers_ during the loop.
    for (int id : pointers_.keys())
        forget(id);
    multiTouch_ = false;
    input_.stop();
    recorder_->flushDropped();
    if (window_)
        window_->removeEventFilter(this);
    window_.clear();
}

bool ObsTapCapture::on() const { return obs::captureOn(switch_); }

bool ObsTapCapture::eventFilter(QObject* watched, QEvent* event) {
    try {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: {
            const auto* touch = static_cast<QTouchEvent*>(event);
            for (const QEventPoint& point : touch->points()) {
                if (point.state() == QEventPoint::Pressed)
                    onDown(point.id(), point.scenePosition());
                else if (point.state() == QEventPoint::Released)
                    onUp(point.id(), point.scenePosition());
            }
            break;
        }
        case QEvent::TouchCancel:
            for (int id : pointers_.keys())
                forget(id);
            break;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->source() != Qt::MouseEventNotSynthesized)
                break;   // a touch already seen as one
            // buttons() is the whole set held after the press, so a right press during a left one
            // gives both and forgets the left; the left release then finds no entry.
            if (mouse->buttons() == Qt::LeftButton)
                onDown(kMousePointer, mouse->scenePosition());
            else
                forget(kMousePointer);   // another button, or two held: no tap
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->source() == Qt::MouseEventNotSynthesized && mouse->button() == Qt::LeftButton)
                onUp(kMousePointer, mouse->scenePosition());
            break;
        }
        default:
            break;
        }
    } catch (...) {
        // The capture never disturbs what the user does.
    }
    return QObject::eventFilter(watched, event);
}

void ObsTapCapture::onDown(int id, QPointF position) {
    if (!on())
        return;
    // Stops the timers of an earlier press with this id whose release never came, before insert
    // replaces the entry.
    forget(id);
    Down down;
    down.position = position;
    // Shared so that the timer's lambda and the Down copied out by forget see the same flag.
    down.held = std::make_shared<bool>(false);
    down.longPress = new QTimer(this);
    down.longPress->setSingleShot(true);
    down.longPress->setInterval(kLongPressMs);
    connect(down.longPress, &QTimer::timeout, this, [held = down.held] { *held = true; });
    down.expiry = new QTimer(this);
    down.expiry->setSingleShot(true);
    down.expiry->setInterval(kExpiryMs);
    // A pointer whose release is never delivered would otherwise stay in pointers_ and make later
    // presses of other pointers look like multi-touch.
    connect(down.expiry, &QTimer::timeout, this, [this, id] { forget(id); });
    down.longPress->start();
    down.expiry->start();
    pointers_.insert(id, down);
    if (pointers_.size() > 1)
        multiTouch_ = true;
}

std::optional<ObsTapCapture::Down> ObsTapCapture::forget(int id) {
    auto it = pointers_.find(id);
    std::optional<Down> removed;
    if (it != pointers_.end()) {
        removed = *it;
        for (QTimer* timer : {it->longPress, it->expiry}) {
            timer->stop();
            // Not deleted at once: forget may be running inside this expiry timer's own timeout
            // signal.
            timer->deleteLater();
        }
        pointers_.erase(it);
    }
    if (pointers_.isEmpty())
        multiTouch_ = false;
    return removed;
}

void ObsTapCapture::onUp(int id, QPointF position) {
    if (!on()) {
        forget(id);
        return;
    }
    // Read before forget, which clears the flag with the last pointer. With two fingers down, the
    // first lift leaves one entry and the second empties the map, yet both see true here and
    // neither is a tap.
    const bool wasMulti = multiTouch_;
    const std::optional<Down> down = forget(id);
    if (!down || wasMulti)
        return;
    const QPointF moved = position - down->position;
    // A move of (10, 14) is about 17.2 long and counts as a tap; (10, 15) is about 18.03 and does
    // not.
    if (std::hypot(moved.x(), moved.y()) <= kSlop)
        handleTap(position, *down->held);
}

void ObsTapCapture::handleTap(QPointF scenePosition, bool longPress) {
    try {
        obs::CaptureBudget budget(budget_);
        if (!window_ || !window_->contentItem())
            return;
        const std::optional<TapTarget> target = resolveTapTarget(window_->contentItem(), scenePosition, budget);
        if (budget.exhausted()) {
            ++skipped_;
            return;
        }
        if (!target)
            return;
        const std::optional<std::string> label = obs::englishLabel(target->label);
        if (!label)
            return;
        const std::string screen = screenNameFor(target->item, screens_, &budget);
        if (budget.exhausted()) {
            ++skipped_;
            return;
        }
        // Overruns are reported only once a tap gets through: after two skipped taps the third
        // records a count of 2, then itself.
        if (skipped_ > 0) {
            recorder_->recordSkipped(skipped_);
            skipped_ = 0;
        }
        obs::CapturedTap tap;
        tap.kind = target->kind;
        tap.label = *label;
        tap.on = target->on;
        // A hold counts only where the target has a long press; elsewhere a press of over 500 ms
        // is recorded as a plain tap.
        tap.longPress = longPress && target->hasLongPress;
        tap.screen = screen;
        recorder_->record(tap);
    } catch (...) {
    }
}

} // namespace glimmerpad::capture
