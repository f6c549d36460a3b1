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

// The decorative backdrop of the first-run pages, painted once for its size and look and kept, so
// that a page shows it with one copy: a base (flat, or a vertical gradient from `topColor` to
// `bottomColor`), a faint glow spreading down from the top, one large soft orb partly off the page
// (`orbDiameter` across, spread by `orbBlur`, at the top-right corner or, with `orbAtBottom`, the
// bottom-right), and with `grain` a fine noise of white dots of radius 0.2 to 0.8, one for every 60
// square units, from a generator seeded the same on every build, shown at 2.2 %.
class FirstRunBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor topColor MEMBER top_ WRITE setTopColor NOTIFY changed)
    Q_PROPERTY(QColor bottomColor MEMBER bottom_ WRITE setBottomColor NOTIFY changed)
    Q_PROPERTY(QColor glowColor MEMBER glow_ WRITE setGlowColor NOTIFY changed)
    Q_PROPERTY(QColor orbColor MEMBER orb_ WRITE setOrbColor NOTIFY changed)
    Q_PROPERTY(qreal orbDiameter MEMBER orbDiameter_ WRITE setOrbDiameter NOTIFY changed)
    Q_PROPERTY(qreal orbBlur MEMBER orbBlur_ WRITE setOrbBlur NOTIFY changed)
    Q_PROPERTY(bool orbAtBottom MEMBER orbAtBottom_ WRITE setOrbAtBottom NOTIFY changed)
    Q_PROPERTY(bool grain MEMBER grain_ WRITE setGrain NOTIFY changed)
    // How many grain dots the last paint drew (none without grain).
    Q_PROPERTY(int grainDots READ grainDots NOTIFY painted)

public:
    static constexpr unsigned kGrainSeed = 7;
    static constexpr double kGrainOpacity = 0.022;
    explicit FirstRunBackdrop(QQuickItem* parent = nullptr);
    void setTopColor(const QColor& c) { set(top_, c); }
    void setBottomColor(const QColor& c) { set(bottom_, c); }
    void setGlowColor(const QColor& c) { set(glow_, c); }
    void setOrbColor(const QColor& c) { set(orb_, c); }
    void setOrbDiameter(qreal v) { set(orbDiameter_, v); }
    void setOrbBlur(qreal v) { set(orbBlur_, v); }
    void setOrbAtBottom(bool v) { set(orbAtBottom_, v); }
    void setGrain(bool v) { set(grain_, v); }
    int grainDots() const { return dots_; }
    void paint(QPainter* painter) override;

signals:
    void changed();
    void painted();

private:
    template <typename T>
    void set(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        update();
        emit changed();
    }
    QColor top_ = Qt::white;
    QColor bottom_ = Qt::white;
    QColor glow_ = Qt::transparent;
    QColor orb_ = Qt::transparent;
    qreal orbDiameter_ = 320;
    qreal orbBlur_ = 100;
    bool orbAtBottom_ = false;
    bool grain_ = false;
    int dots_ = 0;
};

} // namespace glimmerpad
