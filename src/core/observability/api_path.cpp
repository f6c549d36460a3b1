/*
 * Turns a request path into a stable key by masking sensitive segments first and identifiers
 * after.
 */
#include "core/observability/api_path.h"

#include "core/utils/redaction.h"

#include <QRegularExpression>
#include <QString>

namespace glimmerpad::obs {

std::string normalizeApiPath(const std::string& path) {
    // The look-arounds leave the slashes unconsumed, so /1/2 becomes /:id/:id.
    static const QRegularExpression idSegment(QStringLiteral(
        R"((?<=/)(?:\d+|[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})(?=/|\?|$))"));
    QString s = QString::fromStdString(replaceSensitiveSegments(path, ":code"));
    s.replace(idSegment, QStringLiteral(":id"));
    return s.toUtf8().toStdString();
}

} // namespace glimmerpad::obs
