#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad {

// A round glow that fades from its colour at the centre to nothing at its edge, for soft
// backdrops. A radial fade has no detail worth pixels, so it is painted into a small texture
// that the scene graph stretches over the item.
class SoftGlow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit SoftGlow(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void colorChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QColor color_ = Qt::transparent;
};

} // namespace glimmerpad
