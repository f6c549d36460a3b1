#include "shared/ui/soft_glow.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace glimmerpad {

namespace {
constexpr int kTextureSide = 256;
}

SoftGlow::SoftGlow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setTextureSize(QSize(kTextureSide, kTextureSide));
    setSmooth(true);
}

void SoftGlow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A small glow needs no more pixels than it covers.
    setTextureSize(QSize(std::clamp(int(std::ceil(width())), 1, kTextureSide), std::clamp(int(std::ceil(height())), 1, kTextureSide)));
}

void SoftGlow::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
    emit colorChanged();
}

void SoftGlow::paint(QPainter* painter) {
    if (color_.alpha() == 0)
        return;
    // Painted on a unit circle stretched over the item, so that a glow wider than it is high fades
    // to nothing at every point of its edge, not only at the ends of its shorter axis.
    QRadialGradient fade(QPointF(0, 0), 1.0);
    QColor half = color_;
    half.setAlphaF(color_.alphaF() * 0.5f);
    QColor none = color_;
    none.setAlpha(0);
    fade.setColorAt(0.0, color_);
    fade.setColorAt(0.45, half);
    fade.setColorAt(1.0, none);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->translate(width() / 2, height() / 2);
    painter->scale(width() / 2, height() / 2);
    painter->setBrush(fade);
    painter->drawEllipse(QRectF(-1, -1, 2, 2));
}

} // namespace glimmerpad
