#include "core/utils/name_utils.h"

namespace glimmerpad::utils {

namespace {

// The first character of a word; a character outside the basic plane is kept whole so the initials stay
// valid text.
QString firstCharacter(QStringView word) {
    if (word.size() >= 2 && word[0].isHighSurrogate() && word[1].isLowSurrogate()) {
        return word.left(2).toString().toUpper();
    }
    return QString(word[0]).toUpper();
}

} // namespace

QString initialsOf(const QString& name) {
    const QStringView trimmed = QStringView(name).trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("?");
    }
    qsizetype i = 0;
    while (i < trimmed.size() && !trimmed[i].isSpace()) {
        ++i;
    }
    const QStringView first = trimmed.left(i);
    while (i < trimmed.size() && trimmed[i].isSpace()) {
        ++i;
    }
    if (i >= trimmed.size()) {
        return firstCharacter(first);
    }
    return firstCharacter(first) + firstCharacter(trimmed.mid(i));
}

} // namespace glimmerpad::utils
