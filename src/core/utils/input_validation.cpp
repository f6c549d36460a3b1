#include "core/utils/input_validation.h"

#include <QRegularExpression>
#include <QStringList>

namespace glimmerpad::utils {

std::optional<SuggestedTipPercentsInputError> validateSuggestedTipPercentsInput(const QString& text) {
    int pieces = 0;
    bool overMax = false;
    for (QStringView piece : QStringView(text).split(QLatin1Char(','))) {
        piece = piece.trimmed();
        if (piece.isEmpty()) {
            continue;
        }
        ++pieces;
        bool ok = false;
        const double value = piece.toDouble(&ok);
        if (ok && value > 100) {
            overMax = true;
        }
    }
    if (overMax) {
        return SuggestedTipPercentsInputError::overMax;
    }
    if (hasTooManySuggestedTipDecimals(text)) {
        return SuggestedTipPercentsInputError::tooManyDecimals;
    }
    if (pieces > 4) {
        return SuggestedTipPercentsInputError::tooMany;
    }
    return std::nullopt;
}

bool hasTooManySuggestedTipDecimals(const QString& text) {
    for (QStringView piece : QStringView(text).split(QLatin1Char(','))) {
        piece = piece.trimmed();
        const qsizetype dot = piece.indexOf(QLatin1Char('.'));
        if (dot >= 0 && piece.size() - dot - 1 > 2) {
            return true;
        }
    }
    return false;
}

bool isValidIpv4(const QString& text) {
    const QStringView trimmed = QStringView(text).trimmed();
    const auto parts = trimmed.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return false;
    }
    for (QStringView part : parts) {
        if (part.isEmpty() || part.size() > 3) {
            return false;
        }
        int value = 0;
        for (QChar c : part) {
            if (c.unicode() < '0' || c.unicode() > '9') {
                return false;
            }
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255) {
            return false;
        }
    }
    return true;
}

QString stripSwipeEnvelope(const QString& text) {
    static const QRegularExpression track(QStringLiteral("^[%;+]([^^=?]+)[^?]*\\?.?$"));
    const QString trimmed = text.trimmed();
    const auto match = track.match(trimmed);
    if (match.hasMatch()) {
        return match.captured(1);
    }
    return trimmed;
}

} // namespace glimmerpad::utils
