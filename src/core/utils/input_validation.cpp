#include "core/utils/input_validation.h"

#include "core/utils/us_states.h"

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

namespace {

const QRegularExpression& letterOrDigitFirst() {
    static const QRegularExpression re(QStringLiteral(R"(^[\p{L}\p{N}])"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool startsWithLetterOrDigit(const QString& trimmed) { return letterOrDigitFirst().match(trimmed).hasMatch(); }

int digitCount(const QString& text, QString* digits = nullptr) {
    int n = 0;
    for (QChar c : text)
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            ++n;
            if (digits)
                digits->append(c);
        }
    return n;
}

} // namespace

bool isValidEmail(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral(R"(^[A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(\.[A-Za-z0-9\-]+)*\.[A-Za-z]{2,}$)"));
    return re.match(text.trimmed()).hasMatch();
}

std::optional<OnboardingError> validateStoreName(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return OnboardingError::storeNameRequired;
    if (!startsWithLetterOrDigit(t))
        return OnboardingError::storeNameInvalid;
    if (t.size() < 2 || t.size() > 60)
        return OnboardingError::storeNameLength;
    return std::nullopt;
}

std::optional<OnboardingError> validatePhone(const QString& text) {
    QString digits;
    if (digitCount(text, &digits) == 0)
        return OnboardingError::phoneRequired;
    if (digits.size() == 10 && digits.front() != QLatin1Char('0') && digits.front() != QLatin1Char('1'))
        return std::nullopt;
    return OnboardingError::phoneInvalid;
}

std::optional<OnboardingError> validateOptionalPhone(const QString& text) {
    if (digitCount(text) == 0)
        return std::nullopt;
    return validatePhone(text);
}

std::optional<OnboardingError> validateStreet(const QString& text) {
    static const QRegularExpression poBox(QStringLiteral(R"(\b(p\.?\s*o\.?\s*box|post\s+office\s+box)\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString t = text.trimmed();
    if (t.isEmpty())
        return OnboardingError::streetRequired;
    if (poBox.match(t).hasMatch())
        return OnboardingError::streetPoBox;
    if (t.size() < 5 || t.size() > 120)
        return OnboardingError::streetLength;
    return std::nullopt;
}

std::optional<OnboardingError> validateSuite(const QString& text) {
    static const QRegularExpression chars(QStringLiteral(R"(^[\p{L}\p{N} #.,/\-]*$)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.size() > 60 || !chars.match(t).hasMatch())
        return OnboardingError::suiteInvalid;
    return std::nullopt;
}

std::optional<OnboardingError> validateCity(const QString& text) {
    static const QRegularExpression chars(QStringLiteral(R"(^[\p{L}][\p{L} .'\-]*$)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    const QString t = text.trimmed();
    if (t.isEmpty())
        return OnboardingError::cityRequired;
    if (t.size() >= 2 && t.size() <= 50 && chars.match(t).hasMatch())
        return std::nullopt;
    return OnboardingError::cityInvalid;
}

std::optional<OnboardingError> validateState(const QString& code) {
    if (!code.isEmpty() && isUsStateCode(code))
        return std::nullopt;
    return OnboardingError::stateRequired;
}

std::optional<OnboardingError> validateZip(const QString& text) {
    static const QRegularExpression zip(QStringLiteral(R"(^\d{5}(-\d{4})?$)"));
    const QString t = text.trimmed();
    if (t.isEmpty())
        return OnboardingError::zipRequired;
    // Without Unicode properties \d is 0 to 9 only.
    if (zip.match(t).hasMatch())
        return std::nullopt;
    return OnboardingError::zipInvalid;
}

std::optional<OnboardingError> validateOwnerName(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return OnboardingError::ownerNameRequired;
    if (t.size() >= 2 && t.size() <= 40 && startsWithLetterOrDigit(t))
        return std::nullopt;
    return OnboardingError::ownerNameInvalid;
}

std::optional<OnboardingError> validateEmail(const QString& text) {
    if (text.trimmed().isEmpty())
        return OnboardingError::emailRequired;
    if (isValidEmail(text))
        return std::nullopt;
    return OnboardingError::emailInvalid;
}

std::optional<OnboardingError> validateOptionalEmail(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return validateEmail(text);
}

std::optional<OnboardingError> validateIp(const QString& text) {
    if (text.trimmed().isEmpty())
        return OnboardingError::ipRequired;
    if (isValidIpv4(text))
        return std::nullopt;
    return OnboardingError::ipInvalid;
}

std::map<StoreField, OnboardingError> validateStoreInfo(const StoreInfoFields& f) {
    std::map<StoreField, OnboardingError> out;
    const auto put = [&out](StoreField field, std::optional<OnboardingError> error) {
        if (error)
            out.emplace(field, *error);
    };
    put(StoreField::name, validateStoreName(f.name));
    put(StoreField::phone, validatePhone(f.phone));
    put(StoreField::street, validateStreet(f.street));
    put(StoreField::suite, validateSuite(f.suite));
    put(StoreField::city, validateCity(f.city));
    put(StoreField::state, validateState(f.stateCode));
    put(StoreField::zip, validateZip(f.zip));
    if (!f.hoursOpenSomeDay)
        out.emplace(StoreField::hours, OnboardingError::hoursRequired);
    return out;
}

std::map<OwnerField, OnboardingError> validateOwnerFields(bool checkContact, const QString& email, const QString& name,
                                                          const QString& phone) {
    std::map<OwnerField, OnboardingError> out;
    if (const auto e = validateOwnerName(name))
        out.emplace(OwnerField::name, *e);
    if (checkContact) {
        if (const auto e = validateOptionalPhone(phone))
            out.emplace(OwnerField::phone, *e);
        if (const auto e = validateOptionalEmail(email))
            out.emplace(OwnerField::email, *e);
    }
    return out;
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
