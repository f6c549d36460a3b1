#include "shared/ui/first_run/first_run_paint.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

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

namespace {

// The grain's white dots over the image, each adding its area's worth of white to the pixel under
// its centre: dots this small cover at most two pixels across, so this reads the same as drawn
// discs and costs a fraction of painting thousands of smoothed circles.
int drawGrain(QImage& image, double w, double h) {
    std::mt19937 random(FirstRunBackdrop::kGrainSeed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int count = int(std::lround(w * h / 60.0));
    for (int i = 0; i < count; ++i) {
        const double u1 = unit(random);
        const double u2 = unit(random);
        const double u3 = unit(random);
        const double r = u3 * 0.6 + 0.2;
        const int px = std::min(image.width() - 1, int(u1 * w));
        const int py = std::min(image.height() - 1, int(u2 * h));
        const double cover = std::min(1.0, M_PI * r * r) * FirstRunBackdrop::kGrainOpacity;
        QRgb* pixel = reinterpret_cast<QRgb*>(image.scanLine(py)) + px;
        const auto channel = [&](int have) { return int(std::lround(255 * cover + have * (1 - cover))); };
        *pixel = qRgba(channel(qRed(*pixel)), channel(qGreen(*pixel)), channel(qBlue(*pixel)), qAlpha(*pixel));
    }
    return count;
}

void fillGlow(QPainter& p, const QRectF& box, const QColor& color) {
    if (color.alpha() == 0)
        return;
    // A radial fade on a unit circle stretched over the box, as the soft glows draw it.
    QRadialGradient fade(QPointF(0, 0), 1.0);
    QColor half = color;
    half.setAlphaF(color.alphaF() * 0.5f);
    QColor none = color;
    none.setAlpha(0);
    fade.setColorAt(0.0, color);
    fade.setColorAt(0.45, half);
    fade.setColorAt(1.0, none);
    p.save();
    p.translate(box.center());
    p.scale(box.width() / 2, box.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(fade);
    p.drawEllipse(QRectF(-1, -1, 2, 2));
    p.restore();
}

struct BackdropKey {
    QSize size;
    QRgb top = 0, bottom = 0, glow = 0, orb = 0;
    qreal diameter = 0, blur = 0;
    bool atBottom = false, grain = false;
    bool operator==(const BackdropKey&) const = default;
};

} // namespace

FirstRunBackdrop::FirstRunBackdrop(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setOpaquePainting(true);
}

void FirstRunBackdrop::paint(QPainter* painter) {
    const double w = width();
    const double h = height();
    const QSize size(std::max(1, int(std::ceil(w))), std::max(1, int(std::ceil(h))));
    const BackdropKey key{size, top_.rgba(), bottom_.rgba(), glow_.rgba(), orb_.rgba(), orbDiameter_, orbBlur_, orbAtBottom_, grain_};
    // The last one painted, kept: a page made again, or the next page of the same size and look,
    // shows it without painting.
    static BackdropKey lastKey;
    static QImage last;
    static int lastDots = 0;
    if (last.isNull() || !(lastKey == key)) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient base(0, 0, 0, h);
        base.setColorAt(0, top_);
        base.setColorAt(1, bottom_);
        p.fillRect(QRectF(0, 0, w, h), base);
        // The glow from the top: an ellipse as wide as the page, its centre above the top edge.
        fillGlow(p, QRectF(-w * 0.1, -h * 0.45, w * 1.2, h * 0.9), glow_);
        // The orb: a blur spreads a circle to about its diameter plus three blurs across.
        const double side = orbDiameter_ + 3 * orbBlur_;
        const double x = w - side / 2 - orbDiameter_ * 0.1;
        const double y = orbAtBottom_ ? h - side / 2 - orbDiameter_ * 0.1 : -side / 2 + orbDiameter_ * 0.1;
        fillGlow(p, QRectF(x, y, side, side), orb_);
        p.end();
        lastDots = grain_ ? drawGrain(image, w, h) : 0;
        last = image;
        lastKey = key;
    }
    painter->drawImage(QPointF(0, 0), last);
    dots_ = lastDots;
    emit painted();
}

} // namespace glimmerpad
