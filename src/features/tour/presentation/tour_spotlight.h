#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QPainter;

namespace glimmerpad::tour {

// The top of the hint card: below the control when it sits in the upper part of the screen, at the
// top when the control is low, mid-screen without one. `unit` is one design height unit in pixels.
qreal hintCardTop(std::optional<QRectF> hole, qreal screenHeight, qreal unit);

// The darkened screen of a tour step, with a hole and a ring around the control it points at. The
// hole follows the control after every frame (scrolling, resizing, layout) and the control is
// brought into view once per place it moved to. It fills the window.
class TourSpotlight : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString anchorId READ anchorId WRITE setAnchorId NOTIFY anchorIdChanged)
    Q_PROPERTY(QColor scrimColor READ scrimColor WRITE setScrimColor NOTIFY coloursChanged)
    Q_PROPERTY(QColor ringColor READ ringColor WRITE setRingColor NOTIFY coloursChanged)
    // The control's rectangle in this item; empty when there is none.
    Q_PROPERTY(QRectF hole READ holeRect NOTIFY holeChanged)
    Q_PROPERTY(bool hasHole READ hasHole NOTIFY holeChanged)

public:
    static constexpr qreal ringGap = 8;
    static constexpr qreal ringRadius = 12;
    static constexpr qreal ringWidth = 2;

    explicit TourSpotlight(QQuickItem* parent = nullptr);

    QString anchorId() const { return anchorId_; }
    void setAnchorId(const QString& id);
    QColor scrimColor() const { return scrim_; }
    void setScrimColor(const QColor& c);
    QColor ringColor() const { return ring_; }
    void setRingColor(const QColor& c);
    QRectF holeRect() const { return hole_.value_or(QRectF()); }
    bool hasHole() const { return hole_.has_value(); }

    Q_INVOKABLE qreal cardTop(qreal unit) const { return hintCardTop(hole_, height(), unit); }
    // Reads the control's place now (the spotlight also does after every frame).
    Q_INVOKABLE void track();
    void paint(QPainter* painter) override;

signals:
    void anchorIdChanged();
    void coloursChanged();
    void holeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void keepInView(QQuickItem* item, const QRectF& hole);

    QString anchorId_;
    QColor scrim_ = QColor(0, 0, 0, 184);
    QColor ring_ = Qt::white;
    std::optional<QRectF> hole_;
    std::optional<QRectF> lastScrolled_;
    QMetaObject::Connection frames_;
};

} // namespace glimmerpad::tour
