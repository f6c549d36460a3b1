#include "shared/ui/soft_glow.h"

#include <QPainter>
#include <QRadialGradient>

namespace glimmerpad {

namespace {
constexpr int kTextureSide = 256;
}

SoftGlow::SoftGlow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setTextureSize(QSize(kTextureSide, kTextureSide));
    setSmooth(true);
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
    // Painted in the item's own coordinates; the texture's smaller size only scales them.
    const QSizeF side(width(), height());
    const QPointF centre(side.width() / 2, side.height() / 2);
    QRadialGradient fade(centre, side.width() / 2);
    QColor half = color_;
    half.setAlphaF(color_.alphaF() * 0.5f);
    QColor none = color_;
    none.setAlpha(0);
    fade.setColorAt(0.0, color_);
    fade.setColorAt(0.45, half);
    fade.setColorAt(1.0, none);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fade);
    painter->drawEllipse(QRectF(QPointF(0, 0), side));
}

} // namespace glimmerpad
