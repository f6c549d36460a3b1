#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <random>

namespace glimmerpad {

// A soft shadow under a rounded card, without a blur filter (the software renderer has none): the
// card's shape in `color`, fading out over `blur` on every side, so that it has no edge of its own.
// Place it behind the card with `anchors.margins: -blur` (and any offset).
class FirstRunShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)

public:
    explicit FirstRunShadow(QQuickItem* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    qreal cornerRadius() const { return radius_; }
    void setCornerRadius(qreal r);
    qreal blur() const { return blur_; }
    void setBlur(qreal b);
    void paint(QPainter* painter) override;

signals:
    void changed();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void fitTexture();
    QColor color_ = Qt::transparent;
    qreal radius_ = 0;
    qreal blur_ = 8;
};

// The fine noise of the dark first-run backdrop: white dots of radius 0.2 to 0.8, one for every 60
// square units, from a generator seeded the same on every build, so the pattern never changes. It
// paints when its size changes and at no other time.
class FirstRunGrain : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // How many dots the last paint drew.
    Q_PROPERTY(int dotCount READ dotCount NOTIFY painted)

public:
    static constexpr unsigned kSeed = 7;
    explicit FirstRunGrain(QQuickItem* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    int dotCount() const { return dots_; }
    void paint(QPainter* painter) override;

signals:
    void colorChanged();
    void painted();

private:
    QColor color_ = Qt::white;
    int dots_ = 0;
};

} // namespace glimmerpad
