/*
 * Turns SVG path text into a QPainterPath and writes such a path back using only absolute M, L and
 * C commands. Text is first cut into tokens, then a loop consumes them while tracking the current
 * point. Malformed data throws SvgPathFormatError, which the QML-facing method catches, so a bad
 * icon costs a warning and an empty string. Of the lower-case commands only z is accepted; the
 * relative ones are refused.
 */
#include "shared/ui/stroke_path.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <vector>

namespace glimmerpad {

namespace {

// A refused path is the QML file's fault: it reads as that file's warning.
Q_LOGGING_CATEGORY(lcStrokePath, "qml")

struct Token {
    QChar command; // null for a number
    double number = 0;
};

// Numbers may touch each other: "1.5.5-2" gives 1.5, .5 and -2.
std::vector<Token> tokens(const QString& data) {
    // A number has no plus sign and no capital E: a minus sign after a digit, or a second decimal
    // point, starts the next number. Whatever lies between matches only separates.
    static const QRegularExpression re(QStringLiteral(R"([MLHVCZmlhvcz]|-?\d*\.?\d+(?:e-?\d+)?)"));
    std::vector<Token> out;
    auto it = re.globalMatch(data);
    while (it.hasNext()) {
        const QString text = it.next().captured(0);
        if (text.size() == 1 && text.front().isLetter())
            out.push_back({text.front()});
        else
            out.push_back({QChar(), text.toDouble()});
    }
    return out;
}

} // namespace

QPainterPath parseSvgPath(const QString& pathData) {
    const std::vector<Token> toks = tokens(pathData);
    QPainterPath path;
    QChar command;
    double x = 0;
    double y = 0;
    size_t i = 0;
    // Reads the number at an index, and refuses both the end of the data and a command letter, so
    // no case below can index past the tokens.
    const auto number = [&](size_t at) {
        if (at >= toks.size() || !toks[at].command.isNull())
            throw SvgPathFormatError("SVG path command " + QString(command).toStdString() + " is short of numbers");
        return toks[at].number;
    };
    while (i < toks.size()) {
        // When a number comes instead of a letter, the previous command stays in force: "L1 2 3 4"
        // draws two lines.
        if (!toks[i].command.isNull()) {
            command = toks[i].command;
            ++i;
        }
        const char c = command.toLatin1();
        switch (c) {
        case 'M':
            x = number(i);
            y = number(i + 1);
            path.moveTo(x, y);
            i += 2;
            // Further pairs after a move are lines, so "M0 0 5 5" draws from 0,0 to 5,5.
            command = QLatin1Char('L');
            break;
        case 'L':
            x = number(i);
            y = number(i + 1);
            path.lineTo(x, y);
            i += 2;
            break;
        case 'H':
            // Only x changes; y comes from the current point, which is why every drawing case
            // keeps both up to date.
            x = number(i);
            path.lineTo(x, y);
            i += 1;
            break;
        case 'V':
            y = number(i);
            path.lineTo(x, y);
            i += 1;
            break;
        case 'C': {
            const double x1 = number(i), y1 = number(i + 1), x2 = number(i + 2), y2 = number(i + 3);
            x = number(i + 4);
            y = number(i + 5);
            path.cubicTo(x1, y1, x2, y2, x, y);
            i += 6;
            break;
        }
        case 'Z':
        case 'z':
            // Closing consumes no numbers. Without the check below, a number here would repeat
            // this case forever, as the index would never advance.
            path.closeSubpath();
            // Numbers straight after a close have no command of their own to belong to.
            if (i < toks.size() && toks[i].command.isNull())
                throw SvgPathFormatError("SVG path has numbers after Z");
            break;
        default:
            if (command.isNull())
                throw SvgPathFormatError("SVG path data starts with a number, not a command");
            throw SvgPathFormatError("Unsupported SVG path command: " + QString(command).toStdString());
        }
    }
    return path;
}

// Writes each element with its full coordinates: "M1 2H5" comes out as "M1 2L5 2". A close is
// stored by Qt as a line back to the start where one is needed, so no Z is written.
QString absoluteSvgPath(const QPainterPath& path) {
    QString out;
    const auto num = [](double v) { return QString::number(v, 'g', 9); };
    for (int k = 0; k < path.elementCount(); ++k) {
        const QPainterPath::Element e = path.elementAt(k);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            out += QStringLiteral("M%1 %2").arg(num(e.x), num(e.y));
            break;
        case QPainterPath::LineToElement:
            out += QStringLiteral("L%1 %2").arg(num(e.x), num(e.y));
            break;
        case QPainterPath::CurveToElement: {
            // Qt stores a curve as three consecutive elements: the first control point, then the
            // second and the end point as data elements. All three are written here, and the skip
            // below steps over the two already used.
            const QPainterPath::Element c2 = path.elementAt(k + 1);
            const QPainterPath::Element end = path.elementAt(k + 2);
            out += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                       .arg(num(e.x), num(e.y), num(c2.x), num(c2.y), num(end.x), num(end.y));
            k += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return out;
}

QString StrokePaths::normalized(const QString& pathData) const {
    try {
        return absoluteSvgPath(parseSvgPath(pathData));
    } catch (const SvgPathFormatError& e) {
        qCWarning(lcStrokePath) << "[StrokePaths] icon not drawn:" << e.what();
        return {};
    }
}

} // namespace glimmerpad
