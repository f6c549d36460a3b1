/*
 * Splits an address at its commas and regroups the trimmed pieces into at most two lines.
 */
#include "core/utils/store_address_format.h"

namespace glimmerpad::utils {

QStringList splitStoreAddressLines(const QString& address) {
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    const QStringList parts = trimmed.split(QLatin1Char(','));
    QStringList all;
    QStringList nonEmpty;
    for (const QString& part : parts) {
        const QString p = part.trimmed();
        all.append(p);
        if (!p.isEmpty()) {
            nonEmpty.append(p);
        }
    }
    if (nonEmpty.isEmpty()) {
        return {};
    }
    if (nonEmpty.size() == 1) {
        return {nonEmpty.front()};
    }
    // Both pieces hold text here, so each gets its own line.
    if (all.size() == 2) {
        return all;
    }
    const QString second = nonEmpty.mid(nonEmpty.size() - 2).join(QStringLiteral(", "));
    const QStringList rest = nonEmpty.mid(0, nonEmpty.size() - 2);
    // Reached with two filled pieces among blank ones: "Springfield,,IL 62704" becomes the single
    // line "Springfield, IL 62704".
    if (rest.isEmpty()) {
        return {second};
    }
    return {rest.join(QStringLiteral(", ")), second};
}

} // namespace glimmerpad::utils
