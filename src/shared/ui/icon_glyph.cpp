/*
 * Draws named line icons by building a small SVG document from a table of stroke paths, rendering
 * it to an image and keeping that image in a cache shared by the whole process. A property change
 * only schedules a repaint; paint then looks up the paths, works out the size in device pixels and
 * asks render for the image. render answers from the cache or draws and stores a new one, under
 * one lock that covers both steps. An unknown name, a fully transparent colour or an empty item
 * leads to no drawing at all.
 */
#include "shared/ui/icon_glyph.h"

#include <QCache>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace glimmerpad {

namespace {

// Builds the whole drawing as text, which also makes it the main part of the cache key: whatever
// changes the look has to show up in this document, or render would hand out an older image for
// it.
QByteArray svgDocument(const QStringList& paths, const QColor& color, qreal strokeWidth, bool filled) {
    // HexRgb leaves the alpha out ("#336699"), so the transparency has to travel separately, as
    // the stroke-opacity below.
    const QString rgb = color.name(QColor::HexRgb);
    QString fill = QStringLiteral("none");
    // The value closes the fill attribute's quote and opens a second attribute, whose closing
    // quote comes from the template. For #336699 the result reads fill="#336699"
    // fill-opacity="0.22". Each path inherits this tint for itself, so the tint grows stronger
    // where filled paths overlap.
    if (filled)
        fill = QStringLiteral("%1\" fill-opacity=\"0.22").arg(rgb);
    // The view box is 24 by 24 whatever the final size, so paths and stroke width are in those
    // units: a stroke of 2 comes out 4 pixels wide in a 48-pixel image. The four values go in with
    // a single arg call, which does not search inserted text for further place markers.
    // QString::number writes a decimal point in every locale, as SVG needs; an alpha of 128
    // becomes "0.5020".
    QString body = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
                                  "<g fill=\"%1\" stroke=\"%2\" stroke-opacity=\"%3\" stroke-width=\"%4\" "
                                  "stroke-linecap=\"round\" stroke-linejoin=\"round\">")
                       .arg(fill, rgb, QString::number(color.alphaF(), 'f', 4), QString::number(strokeWidth, 'f', 3));
    // One element per path, in list order, so a later path is drawn over an earlier one. The
    // escaping keeps a quote or an angle bracket in a path from ending the attribute.
    for (const QString& path : paths)
        body += QStringLiteral("<path d=\"%1\"/>").arg(path.toHtmlEscaped());
    body += QStringLiteral("</g></svg>");
    return body.toUtf8();
}

// Icons repeat down lists and across screens: each distinct drawing is made once. The lock is
// for windows whose scene graph paints on a thread of its own.
QMutex& cacheLock() {
    // A function-local static is made on first use, and C++ guarantees that this happens once even
    // when two threads arrive together.
    static QMutex lock;
    return lock;
}

// The cache does no locking of its own, so cacheLock must be held for as long as it, or a pointer
// it returned, is in use.
QCache<QByteArray, QImage>& cache() {
    // When the total cost passes this limit the least recently used images are deleted. At 4 bytes
    // a pixel a 48 by 48 icon costs 9216 bytes, so about 910 of that size fit.
    static QCache<QByteArray, QImage> images(8 * 1024 * 1024); // cost in bytes
    return images;
}

// Maps an icon name to its strokes. The table is built on the first call and is constant from then
// on, so it can be read from several threads without the cache lock. Each list entry becomes a
// path element of its own, with coordinates in the 24 by 24 view box; strokes that come too close
// to its border are cut off there by their width.
const QHash<QString, QStringList>& iconTable() {
    // Two forms recur in the entries. A full circle is an arc that ends 0.01 beside its start and
    // is then closed, because SVG leaves out an arc whose two ends are the same: "M12 2a10 10 0 1
    // 0 0.01 0Z" starts at the top, (12, 2), and runs around the centre (12, 12) with radius 10. A
    // dot is a very short line such as "v0.3", which the round line caps widen to the stroke
    // width.
    static const QHash<QString, QStringList> table{
        {QStringLiteral("check-circle"), {QStringLiteral("M12 2a10 10 0 1 0 0.01 0Z"), QStringLiteral("M7.5 12.5l3 3l6-6.5")}},
        {QStringLiteral("error"), {QStringLiteral("M12 2a10 10 0 1 0 0.01 0Z"), QStringLiteral("M12 7v6"), QStringLiteral("M12 16.6v0.4")}},
        {QStringLiteral("warning"), {QStringLiteral("M12 3.5L22 20.5H2Z"), QStringLiteral("M12 10v4.5"), QStringLiteral("M12 17.4v0.3")}},
        {QStringLiteral("play-circle"), {QStringLiteral("M12 2a10 10 0 1 0 0.01 0Z"), QStringLiteral("M10 8.5v7l5.5-3.5Z")}},
        // A solid dot: rings whose strokes close up at the default stroke width.
        {QStringLiteral("dot"), {QStringLiteral("M12 7.5a4.5 4.5 0 1 0 0.01 0Z"), QStringLiteral("M12 9.5a2.5 2.5 0 1 0 0.01 0Z"),
                                 QStringLiteral("M12 11.5a0.5 0.5 0 1 0 0.01 0Z")}},
        {QStringLiteral("info"), {QStringLiteral("M12 2a10 10 0 1 0 0.01 0Z"), QStringLiteral("M12 11v6"), QStringLiteral("M12 7.4v0.3")}},
        {QStringLiteral("close"), {QStringLiteral("M6 6l12 12"), QStringLiteral("M18 6L6 18")}},
        {QStringLiteral("download"), {QStringLiteral("M12 4v11"), QStringLiteral("M7 10.5l5 5l5-5"), QStringLiteral("M5 20h14")}},
        {QStringLiteral("arrow-up"), {QStringLiteral("M12 20V5"), QStringLiteral("M6 11l6-6l6 6")}},
        {QStringLiteral("lock"), {QStringLiteral("M5.5 10.5h13v10h-13Z"), QStringLiteral("M8.5 10.5V7.5a3.5 3.5 0 0 1 7 0v3"), QStringLiteral("M12 14.5v2.5")}},
        {QStringLiteral("devices"), {QStringLiteral("M2.5 5h13v9h-13Z"), QStringLiteral("M6 18.5h6"), QStringLiteral("M9 14v4.5"), QStringLiteral("M17.5 9h4v11h-4Z")}},
        {QStringLiteral("search"), {QStringLiteral("M10.5 4a6.5 6.5 0 1 0 0.01 0Z"), QStringLiteral("M15.5 15.5l5 5")}},
        {QStringLiteral("backspace"), {QStringLiteral("M9 5h11a1 1 0 0 1 1 1v12a1 1 0 0 1 -1 1H9l-6.5-7Z"), QStringLiteral("M12 9l5.5 6"), QStringLiteral("M17.5 9L12 15")}},
        {QStringLiteral("wifi-off"), {QStringLiteral("M2 8.5a15 15 0 0 1 20 0"), QStringLiteral("M5 12a10 10 0 0 1 14 0"), QStringLiteral("M8.5 15.5a5 5 0 0 1 7 0"), QStringLiteral("M12 19v0.3"), QStringLiteral("M3 3l18 18")}},
        {QStringLiteral("edit"), {QStringLiteral("M4 20h4L19 9l-4-4L4 16Z"), QStringLiteral("M13.5 6.5l4 4")}},
        {QStringLiteral("trash"), {QStringLiteral("M4 7h16"), QStringLiteral("M9 7V4h6v3"), QStringLiteral("M6 7l1 13h10l1-13")}},
        {QStringLiteral("cloud"), {QStringLiteral("M7 18h10a4 4 0 0 0 0-8a6 6 0 0 0-11.5 1.5A3.3 3.3 0 0 0 7 18Z")}},
        {QStringLiteral("cloud-off"), {QStringLiteral("M7 18h10a4 4 0 0 0 0-8a6 6 0 0 0-11.5 1.5A3.3 3.3 0 0 0 7 18Z"), QStringLiteral("M3 3l18 18")}},
        {QStringLiteral("cloud-upload"), {QStringLiteral("M7 18h10a4 4 0 0 0 0-8a6 6 0 0 0-11.5 1.5A3.3 3.3 0 0 0 7 18Z"), QStringLiteral("M12 16v-5.5"), QStringLiteral("M9.5 13l2.5-2.5l2.5 2.5")}},
        {QStringLiteral("star"), {QStringLiteral("M12 3l2.7 5.6l6.1 0.9l-4.4 4.3l1 6.1L12 17l-5.4 2.9l1-6.1L3.2 9.5l6.1-0.9Z")}},
        {QStringLiteral("dashboard"), {QStringLiteral("M3.5 3.5h7v9h-7Z"), QStringLiteral("M13.5 3.5h7v5h-7Z"), QStringLiteral("M13.5 11.5h7v9h-7Z"), QStringLiteral("M3.5 15.5h7v5h-7Z")}},
        {QStringLiteral("logout"), {QStringLiteral("M9 4H5a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1h4"), QStringLiteral("M16 8l4 4l-4 4"), QStringLiteral("M20 12H9")}},
        {QStringLiteral("clock"), {QStringLiteral("M12 2a10 10 0 1 0 0.01 0Z"), QStringLiteral("M12 6.5v5.5l3.5 2")}},
        {QStringLiteral("plus"), {QStringLiteral("M12 5v14"), QStringLiteral("M5 12h14")}},
        {QStringLiteral("chair"), {QStringLiteral("M7.5 3.5h9v8h-9Z"), QStringLiteral("M5 11.5h14v3H5Z"), QStringLiteral("M7 14.5v6"), QStringLiteral("M17 14.5v6")}},
        {QStringLiteral("chevron-right"), {QStringLiteral("M9 5l7 7l-7 7")}},
        {QStringLiteral("calendar"), {QStringLiteral("M3.5 5.5h17v15h-17Z"), QStringLiteral("M3.5 10h17"), QStringLiteral("M8 3v5"), QStringLiteral("M16 3v5")}},
        {QStringLiteral("tag"), {QStringLiteral("M3 12.5V3.5h9l9 9l-8.5 8.5Z"), QStringLiteral("M7.5 7.5v0.3")}},
        {QStringLiteral("ticket"), {QStringLiteral("M3 6.5h18v3.5a2 2 0 0 0 0 4v3.5H3V14a2 2 0 0 0 0-4Z"), QStringLiteral("M14.5 7v1.5"), QStringLiteral("M14.5 11v2"), QStringLiteral("M14.5 15.5V17")}},
        {QStringLiteral("undo"), {QStringLiteral("M9 14L4 9l5-5"), QStringLiteral("M4 9h10.5a5.5 5.5 0 0 1 0 11H11")}},
        {QStringLiteral("swap"), {QStringLiteral("M7 4L3 8l4 4"), QStringLiteral("M3 8h14"), QStringLiteral("M17 12l4 4l-4 4"), QStringLiteral("M21 16H7")}},
        {QStringLiteral("merge"), {QStringLiteral("M6 3v5l6 6v7"), QStringLiteral("M18 3v5l-6 6"), QStringLiteral("M9.5 18.5L12 21l2.5-2.5")}},
        {QStringLiteral("split"), {QStringLiteral("M12 21v-7L6 8V3"), QStringLiteral("M12 14l6-6V3"), QStringLiteral("M3.5 5.5L6 3l2.5 2.5"), QStringLiteral("M15.5 5.5L18 3l2.5 2.5")}},
        {QStringLiteral("people"), {QStringLiteral("M9 4a3.5 3.5 0 1 0 0.01 0Z"), QStringLiteral("M2.5 20a6.5 6.5 0 0 1 13 0"), QStringLiteral("M15.5 4.3a3.3 3.3 0 0 1 0 6.4"), QStringLiteral("M18 13.8a6.3 6.3 0 0 1 3.5 6.2")}},
        {QStringLiteral("bar-chart"), {QStringLiteral("M3.5 20.5h17"), QStringLiteral("M5.5 20V11h3.5v9"), QStringLiteral("M10.5 20V4.5H14V20"), QStringLiteral("M15.5 20v-7H19v7")}},
        {QStringLiteral("credit-card"), {QStringLiteral("M2.5 5.5h19v13h-19Z"), QStringLiteral("M2.5 9.5h19"), QStringLiteral("M6 15h4")}},
        {QStringLiteral("gear"), {QStringLiteral("M12 9a3 3 0 1 0 0.01 0Z"), QStringLiteral("M10.3 2.5h3.4l0.6 2.6l2.1 1.2l2.5-0.8l1.7 2.9l-2 1.8v2.4l2 1.8l-1.7 2.9l-2.5-0.8l-2.1 1.2l-0.6 2.6h-3.4l-0.6-2.6l-2.1-1.2l-2.5 0.8l-1.7-2.9l2-1.8v-2.4l-2-1.8l1.7-2.9l2.5 0.8l2.1-1.2Z")}},
        {QStringLiteral("help"), {QStringLiteral("M12 2a10 10 0 1 0 0.01 0Z"), QStringLiteral("M9.3 9.2a2.8 2.8 0 1 1 4 2.5c-0.8 0.4-1.3 1-1.3 1.9v0.6"), QStringLiteral("M12 17v0.3")}},
        {QStringLiteral("sparkle"), {QStringLiteral("M12 2.5l2.2 6.6l6.6 2.4l-6.6 2.4L12 20.5l-2.2-6.6l-6.6-2.4l6.6-2.4Z"), QStringLiteral("M19 2.5v3.5"), QStringLiteral("M17.2 4.2h3.6")}},
        {QStringLiteral("chevron-left"), {QStringLiteral("M15 5l-7 7l7 7")}},
        {QStringLiteral("chevron-down"), {QStringLiteral("M5 9l7 7l7-7")}},
        {QStringLiteral("login"), {QStringLiteral("M15 4h4a1 1 0 0 1 1 1v14a1 1 0 0 1-1 1h-4"), QStringLiteral("M10 8l4 4l-4 4"), QStringLiteral("M14 12H3")}},
        {QStringLiteral("more-vert"), {QStringLiteral("M12 5v0.3"), QStringLiteral("M12 12v0.3"), QStringLiteral("M12 19v0.3")}},
        {QStringLiteral("check"), {QStringLiteral("M5 12.5l4.5 4.5L19 7.5")}},
        {QStringLiteral("double-check"), {QStringLiteral("M2.5 12.5l4.5 4.5L16.5 7.5"), QStringLiteral("M11 16l1 1L21.5 7.5")}},
        {QStringLiteral("block"), {QStringLiteral("M12 2a10 10 0 1 0 0.01 0Z"), QStringLiteral("M5 5l14 14")}},
        {QStringLiteral("note"), {QStringLiteral("M5 3h10l4 4v14H5Z"), QStringLiteral("M8.5 11h7"), QStringLiteral("M8.5 15h7")}},
        {QStringLiteral("cake"), {QStringLiteral("M4 21h16v-8H4Z"), QStringLiteral("M4 16c2.7 1.5 5.3 1.5 8 0s5.3-1.5 8 0"), QStringLiteral("M12 13V9"), QStringLiteral("M12 6.5v0.3")}},
        {QStringLiteral("infinity"), {QStringLiteral("M12 12c-2-3-6-3-6 0s4 3 6 0s6-3 6 0s-4 3-6 0Z")}},
        {QStringLiteral("radio-off"), {QStringLiteral("M12 3a9 9 0 1 0 0.01 0Z")}},
        {QStringLiteral("radio-on"), {QStringLiteral("M12 3a9 9 0 1 0 0.01 0Z"), QStringLiteral("M12 8.5a3.5 3.5 0 1 0 0.01 0Z")}},
        {QStringLiteral("checkbox-off"), {QStringLiteral("M4 4h16v16H4Z")}},
        {QStringLiteral("checkbox-on"), {QStringLiteral("M4 4h16v16H4Z"), QStringLiteral("M7.5 12l3 3l6-6.5")}},
        {QStringLiteral("spa"), {QStringLiteral("M12 20.5c-4.5 0-8.5-3-8.5-8.5c3.2 0 6.3 2 8.5 5.2c2.2-3.2 5.3-5.2 8.5-5.2c0 5.5-4 8.5-8.5 8.5Z"), QStringLiteral("M12 17.2c-1.8-2.4-2.4-5.6 0-10.2c2.4 4.6 1.8 7.8 0 10.2Z")}},
        {QStringLiteral("repeat"), {QStringLiteral("M17 2.5l3.5 3.5l-3.5 3.5"), QStringLiteral("M3.5 11.5v-1.5a4 4 0 0 1 4-4h13"), QStringLiteral("M7 21.5l-3.5-3.5l3.5-3.5"), QStringLiteral("M20.5 12.5v1.5a4 4 0 0 1-4 4h-13")}},
        {QStringLiteral("event-repeat"), {QStringLiteral("M3.5 5.5h17v6"), QStringLiteral("M3.5 5.5v15h7"), QStringLiteral("M3.5 10h17"), QStringLiteral("M8 3v5"), QStringLiteral("M16 3v5"), QStringLiteral("M20.5 16a4 4 0 1 1-1.2-2.8"), QStringLiteral("M20.5 11.5v2.5h-2.5")}},
        {QStringLiteral("heart"), {QStringLiteral("M12 20s-8-4.8-8-10.5A4.5 4.5 0 0 1 12 7a4.5 4.5 0 0 1 8 2.5C20 15.2 12 20 12 20Z")}},
        {QStringLiteral("money"), {QStringLiteral("M2.5 6.5h19v11h-19Z"), QStringLiteral("M12 9.5a2.5 2.5 0 1 0 0.01 0Z"), QStringLiteral("M6 12v0.3"), QStringLiteral("M18 12v0.3")}},
        {QStringLiteral("stairs"), {QStringLiteral("M3 20.5h4.5V16H12v-4.5h4.5V7H21")}},
        {QStringLiteral("percent"), {QStringLiteral("M19 5L5 19"), QStringLiteral("M7 5a2 2 0 1 0 0.01 0Z"), QStringLiteral("M17 15a2 2 0 1 0 0.01 0Z")}},
        {QStringLiteral("add-circle"), {QStringLiteral("M12 2.5a9.5 9.5 0 1 0 0.01 0Z"), QStringLiteral("M12 8v8"), QStringLiteral("M8 12h8")}},
        {QStringLiteral("eye"), {QStringLiteral("M2 12c2.5-4.5 6-7 10-7s7.5 2.5 10 7c-2.5 4.5-6 7-10 7s-7.5-2.5-10-7Z"), QStringLiteral("M12 9a3 3 0 1 0 0.01 0Z")}},
        {QStringLiteral("eye-off"), {QStringLiteral("M2 12c2.5-4.5 6-7 10-7s7.5 2.5 10 7c-2.5 4.5-6 7-10 7s-7.5-2.5-10-7Z"), QStringLiteral("M12 9a3 3 0 1 0 0.01 0Z"), QStringLiteral("M3.5 3.5l17 17")}},
        {QStringLiteral("unfold"), {QStringLiteral("M8 9l4-4l4 4"), QStringLiteral("M8 15l4 4l4-4")}},
        {QStringLiteral("drag-handle"), {QStringLiteral("M5 9h14"), QStringLiteral("M5 15h14")}},
        {QStringLiteral("chevron-up"), {QStringLiteral("M5 15l7-7l7 7")}},
        {QStringLiteral("arrow-back"), {QStringLiteral("M20 12H5"), QStringLiteral("M11 6l-6 6l6 6")}},
        {QStringLiteral("save"), {QStringLiteral("M5 4h11l3 3v13H5Z"), QStringLiteral("M8 4v5h7V4"), QStringLiteral("M8 20v-6h8v6")}},
        {QStringLiteral("power"), {QStringLiteral("M12 3v8"), QStringLiteral("M7 6.2a8 8 0 1 0 10 0")}},
        {QStringLiteral("reorder"), {QStringLiteral("M8 4v16"), QStringLiteral("M4.5 7.5L8 4l3.5 3.5"), QStringLiteral("M16 20V4"), QStringLiteral("M12.5 16.5L16 20l3.5-3.5")}},
        {QStringLiteral("search-off"), {QStringLiteral("M10.5 4a6.5 6.5 0 1 0 0.01 0Z"), QStringLiteral("M15.5 15.5l5 5"), QStringLiteral("M8 8.5l5 5"), QStringLiteral("M13 8.5l-5 5")}},
        {QStringLiteral("minus-circle"), {QStringLiteral("M12 2a10 10 0 1 0 0.01 0Z"), QStringLiteral("M7.5 12h9")}},
        {QStringLiteral("filter-off"), {QStringLiteral("M4 5h16l-6 7.5V19l-4-2v-4.5Z"), QStringLiteral("M3 3l18 18")}},
        {QStringLiteral("inbox"), {QStringLiteral("M3.5 13.5l2.5-8.5h12l2.5 8.5v6h-17Z"), QStringLiteral("M3.5 13.5h5l1 2.5h5l1-2.5h5")}},
        {QStringLiteral("receipt"), {QStringLiteral("M6 3h12v18l-2-1.5l-2 1.5l-2-1.5l-2 1.5l-2-1.5l-2 1.5Z"), QStringLiteral("M9 8h6"), QStringLiteral("M9 12h6"), QStringLiteral("M9 16h3")}},
        {QStringLiteral("point-of-sale"), {QStringLiteral("M5 10h14v10.5H5Z"), QStringLiteral("M8 3.5h8V10H8Z"), QStringLiteral("M8 14h2"), QStringLiteral("M14 14h2"), QStringLiteral("M8 17h2"), QStringLiteral("M14 17h2")}},
        {QStringLiteral("refresh"), {QStringLiteral("M20 11a8 8 0 1 0-2.3 5.7"), QStringLiteral("M20 4v7h-7")}},
        {QStringLiteral("image"), {QStringLiteral("M3.5 4.5h17v15h-17Z"), QStringLiteral("M3.5 16l5-5l4 4l3-3l5 5"), QStringLiteral("M15.5 8.5a1.5 1.5 0 1 0 0.01 0Z")}},
        {QStringLiteral("photo"), {QStringLiteral("M2.5 7h4l2-2.5h7l2 2.5h4v12.5h-19Z"), QStringLiteral("M12 9.5a3.5 3.5 0 1 0 0.01 0Z")}},
        {QStringLiteral("globe"), {QStringLiteral("M12 2a10 10 0 1 0 0.01 0Z"), QStringLiteral("M2 12h20"), QStringLiteral("M12 2a15 15 0 0 1 0 20a15 15 0 0 1 0-20")}},
        {QStringLiteral("bell"), {QStringLiteral("M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15Z"), QStringLiteral("M10 20.5a2 2 0 0 0 4 0")}},
        {QStringLiteral("bell-ring"), {QStringLiteral("M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15Z"), QStringLiteral("M10 20.5a2 2 0 0 0 4 0"), QStringLiteral("M3 8.5a9 9 0 0 1 2.5-4.5"), QStringLiteral("M21 8.5a9 9 0 0 0-2.5-4.5")}},
        {QStringLiteral("calendar-check"), {QStringLiteral("M3.5 5.5h17v15h-17Z"), QStringLiteral("M3.5 10h17"), QStringLiteral("M8 3v5"), QStringLiteral("M16 3v5"), QStringLiteral("M8.5 15l2.5 2.5l4.5-4.5")}},
        {QStringLiteral("broom"), {QStringLiteral("M20 3.5l-7.5 7.5"), QStringLiteral("M12.5 11l-6 2l-3 7.5l7.5-3l2-6Z"), QStringLiteral("M7 17l3-3")}},
        // A shop front: the awning over the window and the door.
        {QStringLiteral("store"), {QStringLiteral("M3 4h18l1.5 5a3 3 0 0 1-5.2 2a3 3 0 0 1-5.3 0a3 3 0 0 1-5.3 0a3 3 0 0 1-5.2-2Z"), QStringLiteral("M4 11.5V20h16v-8.5"), QStringLiteral("M10 20v-5h4v5")}},
        {QStringLiteral("store-outline"), {QStringLiteral("M4 4h16l1.5 4.5H2.5Z"), QStringLiteral("M2.5 8.5a3 3 0 0 0 6.3 0a3.2 3.2 0 0 0 6.4 0a3 3 0 0 0 6.3 0"), QStringLiteral("M4 11.5V20h16v-8.5"), QStringLiteral("M7 14h4v3H7Z"), QStringLiteral("M14 20v-6h3v6")}},
        // An office building with its windows.
        {QStringLiteral("business"), {QStringLiteral("M3 21V4h10v17"), QStringLiteral("M13 9h8v12"), QStringLiteral("M2 21h20"), QStringLiteral("M6 7.5h1.5"), QStringLiteral("M9 7.5h1.5"), QStringLiteral("M6 11h1.5"), QStringLiteral("M9 11h1.5"), QStringLiteral("M6 14.5h1.5"), QStringLiteral("M9 14.5h1.5"), QStringLiteral("M16 13h2"), QStringLiteral("M16 16.5h2")}},
        {QStringLiteral("add-business"), {QStringLiteral("M3 21V4h10v17"), QStringLiteral("M13 11h3"), QStringLiteral("M2 21h12"), QStringLiteral("M6 7.5h1.5"), QStringLiteral("M9 7.5h1.5"), QStringLiteral("M6 11h1.5"), QStringLiteral("M9 11h1.5"), QStringLiteral("M6 14.5h1.5"), QStringLiteral("M9 14.5h1.5"), QStringLiteral("M19 12v8"), QStringLiteral("M15 16h8")}},
        {QStringLiteral("rocket"), {QStringLiteral("M12 2.5c3 2 4.5 5.5 4.5 9.5l-1.5 4h-6l-1.5-4c0-4 1.5-7.5 4.5-9.5Z"), QStringLiteral("M12 8.5a1.5 1.5 0 1 0 0.01 0Z"), QStringLiteral("M7.5 12l-3 3v3.5l4-1.5"), QStringLiteral("M16.5 12l3 3v3.5l-4-1.5"), QStringLiteral("M10.5 19l1.5 3l1.5-3")}},
        {QStringLiteral("my-location"), {QStringLiteral("M12 5a7 7 0 1 0 0.01 0Z"), QStringLiteral("M12 9.5a2.5 2.5 0 1 0 0.01 0Z"), QStringLiteral("M12 1.5v3.5"), QStringLiteral("M12 19v3.5"), QStringLiteral("M1.5 12h3.5"), QStringLiteral("M19 12h3.5")}},
    };
    return table;
}

} // namespace

// A name that is not in the table gives an empty list, which render answers with a null image and
// paint with nothing drawn. The lookup is exact, including case and hyphens.
QStringList IconGlyph::pathsOf(const QString& name) {
    return iconTable().value(name);
}

// The setting applies to the painter that Qt hands to paint. render opens a painter of its own on
// an image, which does not take it over and has to ask for antialiasing itself.
IconGlyph::IconGlyph(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

// The four setters share one pattern. An equal value returns early, so a binding that is evaluated
// again with the same result causes neither a repaint nor a signal. The field is stored before the
// signal goes out, so a handler that reads the property sees the new value.
void IconGlyph::setName(const QString& name) {
    if (name == name_)
        return;
    name_ = name;
    // update only schedules a paint, so several properties changed together are normally drawn
    // once.
    update();
    emit nameChanged();
}

void IconGlyph::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
    emit colorChanged();
}

void IconGlyph::setStrokeWidth(qreal width) {
    // Compares with a relative tolerance, so rounding noise from a computed width does not count
    // as a change. The SVG text keeps three decimals, so 1.8 and 1.8001 still repaint but share
    // one cached image.
    if (qFuzzyCompare(width, strokeWidth_))
        return;
    strokeWidth_ = width;
    update();
    emit strokeWidthChanged();
}

void IconGlyph::setFilled(bool filled) {
    if (filled == filled_)
        return;
    filled_ = filled;
    update();
    emit filledChanged();
}

// Returns a square image of the given size in pixels, or a null image when there is nothing to
// draw. The result is a QImage value that shares its pixels with the cached one, so a hit costs no
// pixel copy, and it stays valid after the cache has dropped its own.
QImage IconGlyph::render(const QStringList& paths, const QColor& color, qreal strokeWidth, bool filled, int pixels) {
    // Checked before the document is built, so that empty drawings neither take the lock nor use
    // up room in the cache.
    if (paths.isEmpty() || pixels <= 0 || color.alpha() == 0)
        return {};
    const QByteArray document = svgDocument(paths, color, strokeWidth, filled);
    // The document already holds the paths, colour, stroke width and fill, so only the size has to
    // be added. The same icon at 24 and at 48 pixels is therefore two entries, each drawn sharply
    // at its own size.
    const QByteArray key = document + '@' + QByteArray::number(pixels);
    // Held to the end of the function, drawing included: a second thread that wants the same icon
    // waits and then finds it in the cache instead of drawing it again. The lookup needs the lock
    // too, because it changes the order in which entries are dropped.
    QMutexLocker locker(&cacheLock());
    // The pointer belongs to the cache and can be deleted by a later insert, so the image is
    // copied out while the lock is still held.
    if (const QImage* found = cache().object(key))
        return *found;
    // Allocated with new because the cache takes ownership of it on insert.
    auto* image = new QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and the icon covers only part of it, so the rest must
    // be cleared first.
    image->fill(Qt::transparent);
    // Made only after the lookup has missed, so a cached icon is never parsed again.
    QSvgRenderer renderer(document);
    {
        // The inner block ends the painter before the image is copied and handed over; a painter
        // still open there would be working on an image that the cache may already have deleted.
        QPainter painter(image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The target is square like the view box, so the icon is scaled without being stretched.
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    // Taken before the insert, which deletes the image at once if it alone costs more than the
    // cache can hold. After the insert the pointer must not be used again; the copy keeps the
    // pixels alive either way.
    const QImage drawn = *image;
    // The size is read as an argument, before the cache takes over the image. It is the cost
    // weighed against the limit set in cache().
    cache().insert(key, image, static_cast<qsizetype>(image->sizeInBytes()));
    return drawn;
}

void IconGlyph::paint(QPainter* painter) {
    // The largest square that fits the item. An item 40 wide and 24 high gets a side of 24.
    const qreal side = std::min(width(), height());
    if (side <= 0)
        return;
    // Drawn at the texture's own resolution, so a high-density screen gets sharp lines.
    const QTransform toDevice = painter->deviceTransform();
    // The length of a horizontal unit step after the transform. Using both terms keeps it right
    // under rotation: after a quarter turn m11 is 0 and m12 carries the whole scale.
    const qreal scale = std::hypot(toDevice.m11(), toDevice.m12());
    // Rounded up so that the image is not coarser than the screen: a side of 17 at scale 1.5 needs
    // 25.5 pixels and gets 26. A scale of 0 would give an empty image, so 1 takes its place.
    const int pixels = static_cast<int>(std::ceil(side * (scale > 0 ? scale : 1)));
    const QImage image = render(pathsOf(name_), color_, strokeWidth_, filled_, pixels);
    if (image.isNull())
        return;
    // In the item's own units, not pixels, and centred: with 40 by 24 the square starts at x 8 and
    // y 0.
    const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
    // After the rounding up, the image can be a fraction of a pixel larger than its place, so it
    // is resampled; smooth filtering keeps thin lines even.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
}

} // namespace glimmerpad
