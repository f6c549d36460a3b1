/*
 * Paints the scrim over the window and leaves a hole where the current anchor's control lies.
 * track() looks the control up in the engine's registry, maps it into this item and repaints only
 * when the rectangle changed; it runs on a new anchor id and on each afterAnimating of the window.
 * paint() works from the stored hole alone.
 */
#include "features/tour/presentation/tour_spotlight.h"

#include "features/tour/presentation/tour_runner.h"
#include "core/utils/detach.h"
#include "shared/ui/tour_registry.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>

namespace glimmerpad::tour {

// With unit 1 on a screen 800 high, a control centred at 500 is past 480 and puts the card at 80;
// one ending at 300 puts it at 316. The lower bound is 580.
qreal hintCardTop(std::optional<QRectF> hole, qreal screenHeight, qreal unit) {
    if (!hole)
        return screenHeight * 0.5;
    if (hole->center().y() > screenHeight * 0.6)
        return 80 * unit;
    // On a screen too short for both bounds the card keeps to the top.
    const qreal lowest = std::max(80 * unit, screenHeight - 220 * unit);
    return std::clamp(hole->bottom() + 16 * unit, 80 * unit, lowest);
}

TourSpotlight::TourSpotlight(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void TourSpotlight::setAnchorId(const QString& id) {
    if (id == anchorId_)
        return;
    anchorId_ = id;
    emit anchorIdChanged();
    track();
}

void TourSpotlight::setScrimColor(const QColor& c) {
    if (c == scrim_)
        return;
    scrim_ = c;
    emit coloursChanged();
    update();
}

void TourSpotlight::setRingColor(const QColor& c) {
    if (c == ring_)
        return;
    ring_ = c;
    emit coloursChanged();
    update();
}

// The frame signal belongs to the window, so the old connection is dropped before the new window's
// is made; without a window none is left.
void TourSpotlight::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    QObject::disconnect(frames_);
    if (value.window)
        frames_ = connect(value.window, &QQuickWindow::afterAnimating, this, &TourSpotlight::track);
}

void TourSpotlight::track() {
    QQmlEngine* engine = qmlEngine(this);
    TourRegistry* registry = engine ? TourRegistry::of(*engine) : nullptr;
    std::optional<QRectF> hole;
    QQuickItem* item = nullptr;
    if (registry && !anchorId_.isEmpty()) {
        // Scene coordinates are comparable only within one window, so a control shown in another
        // window gives no hole.
        if (const auto entry = registry->find(anchorId_); entry && entry->item && entry->item->window() == window()) {
            item = entry->item.data();
            if (item->width() > 0 && item->height() > 0)
                hole = mapRectFromScene(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
        }
    }
    // Asked even when the hole has not changed, because the area around a still control may have
    // shrunk.
    if (hole && item)
        keepInView(item, *hole);
    if (hole != hole_) {
        hole_ = hole;
        emit holeChanged();
        update();
    }
}

// lastScrolled_ holds the place a scroll was last started for, so a control that cannot be brought
// fully into view is not scrolled again on every frame.
void TourSpotlight::keepInView(QQuickItem* item, const QRectF& hole) {
    if (lastScrolled_ == hole)
        return;
    QQuickItem* area = item->parentItem();
    while (area && !area->inherits("QQuickFlickable"))
        area = area->parentItem();
    if (!area || area->width() <= 0 || area->height() <= 0)
        return;
    const QRectF visible = mapRectFromScene(area->mapRectToScene(QRectF(0, 0, area->width(), area->height())));
    // Only the vertical extent counts, with one pixel of slack: in a view from 0 to 600, a bottom
    // edge at 601 passes and one at 610 starts a scroll.
    if (hole.top() >= visible.top() - 1 && hole.bottom() <= visible.bottom() + 1)
        return;
    lastScrolled_ = hole;
    utils::detach(scrollToMiddle(item), {});
}

void TourSpotlight::paint(QPainter* painter) {
    const QRectF canvas(0, 0, width(), height());
    if (!hole_) {
        painter->fillRect(canvas, scrim_);
        return;
    }
    // A control from y 100 to 140 gets a ring from 92 to 148. The same rectangle shapes the cut,
    // so the ring's line runs along the scrim's edge.
    const QRectF ring = hole_->adjusted(-ringGap, -ringGap, ringGap, ringGap);
    QPainterPath whole;
    whole.addRect(canvas);
    QPainterPath cut;
    cut.addRoundedRect(ring, ringRadius, ringRadius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(whole.subtracted(cut), scrim_);
    painter->setPen(QPen(ring_, ringWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(ring, ringRadius, ringRadius);
}

} // namespace glimmerpad::tour
