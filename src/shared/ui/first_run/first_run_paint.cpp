#include "shared/ui/first_run/first_run_paint.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace glimmerpad {

namespace {
// Layers of the shadow's fade: enough that no step shows.
constexpr int kShadowLayers = 12;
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
    fitTexture();
    update();
    emit changed();
}

void FirstRunShadow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    fitTexture();
}

// A soft shadow has no detail finer than its blur: a wide one is painted at half the resolution
// and stretched, which costs a quarter of the pixels.
void FirstRunShadow::fitTexture() {
    const int divisor = blur_ >= 6 ? 2 : 1;
    setTextureSize(QSize(std::max(1, int(std::ceil(width() / divisor))), std::max(1, int(std::ceil(height() / divisor)))));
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

namespace {

// The grain of one size and colour. The pattern is the same on every build, so a page that is
// made again (or a second page of the same size) reuses the last one drawn.
struct GrainLayer {
    QSize size;
    QRgb color = 0;
    int dots = 0;
    QImage image;
};

GrainLayer drawGrain(QSize size, const QColor& color, double w, double h) {
    std::mt19937 random(FirstRunGrain::kSeed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    GrainLayer layer{size, color.rgba(), int(std::lround(w * h / 60.0)),
                     QImage(size, QImage::Format_ARGB32_Premultiplied)};
    layer.image.fill(Qt::transparent);
    // Dots this small cover at most two pixels across: each adds its area's worth of the colour
    // to the pixel under its centre, which reads the same as a drawn disc and costs a fraction of
    // painting thousands of smoothed circles.
    const double alphaScale = color.alphaF();
    for (int i = 0; i < layer.dots; ++i) {
        const double u1 = unit(random);
        const double u2 = unit(random);
        const double u3 = unit(random);
        const double r = u3 * 0.6 + 0.2;
        const int px = std::min(size.width() - 1, int(u1 * w));
        const int py = std::min(size.height() - 1, int(u2 * h));
        const double cover = std::min(1.0, M_PI * r * r) * alphaScale;
        QRgb* pixel = reinterpret_cast<QRgb*>(layer.image.scanLine(py)) + px;
        // The dot over what the pixel holds, premultiplied.
        const double a = qAlpha(*pixel) / 255.0;
        const double out = cover + a * (1 - cover);
        const auto channel = [&](int have, int add) { return int(std::lround(add * cover + have * (1 - cover))); };
        *pixel = qRgba(channel(qRed(*pixel), color.red()), channel(qGreen(*pixel), color.green()),
                       channel(qBlue(*pixel), color.blue()), int(std::lround(out * 255)));
    }
    return layer;
}

} // namespace

void FirstRunGrain::paint(QPainter* painter) {
    const double w = width();
    const double h = height();
    const QSize size(std::max(1, int(std::ceil(w))), std::max(1, int(std::ceil(h))));
    static GrainLayer last;
    if (last.size != size || last.color != color_.rgba() || last.image.isNull())
        last = drawGrain(size, color_, w, h);
    painter->drawImage(QPointF(0, 0), last.image);
    dots_ = last.dots;
    emit painted();
}

} // namespace glimmerpad
