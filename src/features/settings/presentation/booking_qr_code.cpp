/*
 * Turns a text into a grid of QR modules and draws that grid black on white, into a PNG or into a
 * Qt Quick item. Both ways share one encoder and one drawing helper, so the same text gives the
 * same code in each. The item encodes when its text changes and keeps the grid, so a repaint only
 * draws.
 */
#include "features/settings/presentation/booking_qr_code.h"

#include <QBuffer>
#include <QPainter>

#include <qrencode.h>

#include <cmath>

namespace glimmerpad::settings {

namespace {

void drawModules(QPainter& painter, const QrModules& m, const QRectF& area) {
    painter.fillRect(area, Qt::white);
    if (m.size == 0)
        return;
    // The cell size stays fractional so the code fills the square: 25 modules over 240 units make
    // cells of 9.6.
    const qreal cell = std::min(area.width(), area.height()) / m.size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < m.size; ++y)
        for (int x = 0; x < m.size; ++x)
            if (m.at(x, y))
                painter.drawRect(QRectF(area.left() + x * cell, area.top() + y * cell, cell, cell));
}

} // namespace

QrModules qrModules(const QString& text) {
    QrModules out;
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library choose the smallest symbol that holds the text at level M.
    QRcode* code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return out;
    out.size = code->width;
    out.dark.resize(static_cast<std::size_t>(code->width) * code->width);
    // Only the lowest bit of each module byte tells dark from light; the other bits describe the
    // module's role.
    for (std::size_t i = 0; i < out.dark.size(); ++i)
        out.dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return out;
}

QByteArray bookingQrPng(const QString& text, qreal scale) {
    const QrModules modules = qrModules(text);
    if (modules.size == 0)
        return {};
    // At scale 3 the card is 792 pixels wide, with 36 of padding around 720 of code.
    const int side = static_cast<int>(std::lround(264 * scale));
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const qreal pad = 12 * scale;
    drawModules(painter, modules, QRectF(pad, pad, 240 * scale, 240 * scale));
    // The painter has to let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void QrCodeItem::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    modules_ = qrModules(text_);
    emit textChanged();
    update();
}

void QrCodeItem::paint(QPainter* painter) {
    // The white card always, dark theme or light: a code is read dark on light.
    const qreal unit = std::min(width(), height()) / 264.0;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(QRectF(0, 0, width(), height()), 12 * unit, 12 * unit);
    // Smoothing would leave pale seams where dark cells meet at fractional edges.
    painter->setRenderHint(QPainter::Antialiasing, false);
    drawModules(*painter, modules_, QRectF(12 * unit, 12 * unit, 240 * unit, 240 * unit));
}

} // namespace glimmerpad::settings
