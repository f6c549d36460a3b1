#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad {

// One line icon of the kit by its name: SVG path data on a 24 x 24 grid, stroked with round caps and joins in
// one colour and, when filled, its closed shapes tinted with that colour at 22 %. It is painted
// into the item's own texture, so it draws the same under every scene graph renderer and leaves
// the scene graph nothing to rebuild when the item leaves a window and comes back (a popup
// closing and opening again).
class IconGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY filledChanged)

public:
    explicit IconGlyph(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(qreal width);
    bool filled() const { return filled_; }
    void setFilled(bool filled);

    void paint(QPainter* painter) override;

    // The path data of the icon of that name; empty for a name the kit does not know.
    static QStringList pathsOf(const QString& name);
    // The icon drawn at `pixels` square: the same image for the same icon, shared by every item
    // that shows it.
    static QImage render(const QStringList& paths, const QColor& color, qreal strokeWidth, bool filled, int pixels);

signals:
    void nameChanged();
    void colorChanged();
    void strokeWidthChanged();
    void filledChanged();

private:
    QString name_;
    QColor color_ = Qt::white;
    qreal strokeWidth_ = 2;
    bool filled_ = false;
};

} // namespace glimmerpad
