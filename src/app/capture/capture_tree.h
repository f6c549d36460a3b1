#pragma once

#include "core/observability/capture/capture_budget.h"
#include "core/observability/capture/capture_sentences.h"
#include "core/observability/capture/screen_names.h"

#include <QPointF>
#include <QString>

#include <optional>

class QObject;
class QQuickItem;

namespace glimmerpad::capture {

// What a tap landed on, read from the live item tree.
struct TapTarget {
    obs::TapKind kind = obs::TapKind::button;
    QQuickItem* item = nullptr;     // the control (or its tap area)
    QString label;                  // as shown, at most 120 characters; empty when it has none
    std::optional<bool> on;         // a switch's state after the tap
    bool hasLongPress = false;      // the tap area has a long-press action
};

// The control under a point of the window (scene coordinates): the deepest item under the point,
// then its parent chain up to the nearest control of the kit or of Qt Quick Controls (or a plain tap
// area). None inside a text field or anything marked `Capture.excluded`, for a disabled control,
// and when the budget ran out (the caller sees the budget exhausted).
std::optional<TapTarget> resolveTapTarget(QQuickItem* root, QPointF scenePosition, obs::CaptureBudget& budget);

// The English name of the screen an item sits on: a dialog's own name (or "a dialog"), a screen-,
// dialog- or sheet-named part of a page that the page's name does not mention, else the router
// page's name from the context ("the app" before the first page). "unknown screen" when the budget
// ran out on the way.
std::string screenNameFor(const QQuickItem* item, const obs::ObsScreenContext& context,
                          obs::CaptureBudget* budget = nullptr);

// The object's own type name when it is screen-like, else the first screen-like type name found in
// its item tree (at most 300 items); used to name an opened dialog.
std::optional<std::string> findScreenClassName(const QObject* object);

// The type name of an object without the QML engine's suffix, from its most derived type that
// the engine or the program declared (KitButton_QMLTYPE_3 reads KitButton).
std::string typeNameOf(const QObject* object);

} // namespace glimmerpad::capture
