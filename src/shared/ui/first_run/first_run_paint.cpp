#include "shared/ui/first_run/first_run_paint.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace glimmerpad {

namespace {
// Layers of the shadow's fade: enough that no step shows.
constexpr int kShadowLayers = 16;
} // namespace

FirstRunShadow::FirstRunShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void FirstRunShadow::setColor(const QColor& c) {
    if (c == color_)
        return;
    color_ = c;
    update();
    emit changed();
}

void FirstRunShadow::setCornerRadius(qreal r) {
    if (qFuzzyCompare(r, radius_))
        return;
    radius_ = r;
    update();
    emit changed();
}

void FirstRunShadow::setBlur(qreal b) {
    if (qFuzzyCompare(b, blur_))
        return;
    blur_ = b;
    update();
    emit changed();
}

void FirstRunShadow::paint(QPainter* painter) {
    if (color_.alpha() == 0 || width() <= 0 || height() <= 0)
        return;
    // Nested rounded rectangles from the outer edge in, each adding a little opacity (a smoothstep
    // ramp): the fade starts at nothing on the outside and reaches the colour where the card lies.
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const QRectF outer(0, 0, width(), height());
    const qreal b = std::max<qreal>(0, std::min(blur_, std::min(width(), height()) / 2));
    double covered = 0; // opacity reached so far, 0..1
    for (int k = 1; k <= kShadowLayers; ++k) {
        const double t = double(k) / kShadowLayers;
        const double target = t * t * (3 - 2 * t);
        // The layer's own opacity that takes the stack from `covered` to `target`.
        const double layer = (target - covered) / (1 - covered);
        covered = target;
        QColor c = color_;
        c.setAlphaF(float(color_.alphaF() * layer));
        const qreal inset = b * (k - 1) / kShadowLayers;
        const QRectF r = outer.adjusted(inset, inset, -inset, -inset);
        const qreal rad = std::min(radius_ + (b - inset), std::min(r.width(), r.height()) / 2);
        painter->setBrush(c);
        painter->drawRoundedRect(r, rad, rad);
        if (covered >= 1)
            break;
    }
}

FirstRunGrain::FirstRunGrain(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void FirstRunGrain::setColor(const QColor& c) {
    if (c == color_)
        return;
    color_ = c;
    update();
    emit colorChanged();
}

void FirstRunGrain::paint(QPainter* painter) {
    const double w = width();
    const double h = height();
    std::mt19937 random(kSeed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int count = int(std::lround(w * h / 60.0));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color_);
    for (int i = 0; i < count; ++i) {
        const double u1 = unit(random);
        const double u2 = unit(random);
        const double u3 = unit(random);
        const double r = u3 * 0.6 + 0.2;
        painter->drawEllipse(QPointF(u1 * w, u2 * h), r, r);
    }
    dots_ = count;
    emit painted();
}

} // namespace glimmerpad
