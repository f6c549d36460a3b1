#pragma once

#include <QObject>
#include <QPainterPath>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <stdexcept>

namespace glimmerpad {

// Path data outside the subset parseSvgPath reads.
class SvgPathFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The path-data notation of the line icons, in the subset the design tool exports: absolute M, L, H,
// V, C and Z (z), numbers separated by spaces or commas or by nothing where a sign or a second
// decimal point starts the next one. Pairs after an M draw lines. Throws SvgPathFormatError for
// anything else (a relative command, numbers before the first command, a command short of numbers).
QPainterPath parseSvgPath(const QString& pathData);

// The same path written out again in absolute commands only ("M x y L x y C ... Z"), for a QML
// PathSvg.
QString absoluteSvgPath(const QPainterPath& path);

// What the stroke icons ask of the parser from QML.
class StrokePaths : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit StrokePaths(QObject* parent = nullptr) : QObject(parent) {}
    // The parsed path in absolute commands; empty (nothing drawn) with a warning for bad data.
    Q_INVOKABLE QString normalized(const QString& pathData) const;
};

} // namespace glimmerpad
