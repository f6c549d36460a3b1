#pragma once

// The booking link as a QR code: the modules of the code of a text, an item that draws them on
// the screen, and the PNG of the white card that holds them (for saving or sharing).

#include <QByteArray>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace glimmerpad::settings {

// The dark modules of a standard QR code of the text (error correction M), row by row; empty when
// the text cannot be encoded.
struct QrModules {
    int size = 0;
    std::vector<bool> dark;
    bool at(int x, int y) const { return dark[static_cast<std::size_t>(y * size + x)]; }
};
QrModules qrModules(const QString& text);

// The white card around the code (a 12-unit padding around 240 units of code) drawn at `scale`
// device pixels per unit, as PNG bytes; empty when nothing could be drawn.
QByteArray bookingQrPng(const QString& text, qreal scale = 3.0);

// The white card with the QR code of `text`, black on white, filling the item (264 units: 12 of
// padding around 240 of code).
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);
    void paint(QPainter* painter) override;

signals:
    void textChanged();

private:
    QString text_;
    QrModules modules_;
};

} // namespace glimmerpad::settings
