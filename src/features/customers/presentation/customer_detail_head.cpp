/*
 * Keeps one map as the whole state of the head and derives the shown values from it on reading, so
 * one signal covers them all.
 */
#include "features/customers/presentation/customer_detail_head.h"

namespace glimmerpad::customers {

void CustomerDetailHead::show(const QVariantMap& detail) {
    if (detail == detail_)
        return;
    detail_ = detail;
    emit changed();
}

QString CustomerDetailHead::contact() const {
    QStringList parts;
    for (const char* key : {"phone", "email"})
        if (const QString part = text(key); !part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral("  ·  "));
}

QStringList CustomerDetailHead::tags() const {
    QStringList shown;
    // Blankness is judged on the trimmed text, but a kept tag is listed as stored.
    for (const QString& tag : detail_.value(QStringLiteral("tags")).toStringList())
        if (!tag.trimmed().isEmpty())
            shown << tag;
    return shown;
}

} // namespace glimmerpad::customers
