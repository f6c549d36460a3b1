#pragma once

#include <QString>

#include <map>
#include <optional>

namespace glimmerpad::utils {

enum class SuggestedTipPercentsInputError { overMax, tooManyDecimals, tooMany };

// The settings field of suggested tips ("15, 18, 20"): a piece over 100 first, then too many decimals, then
// more than four pieces; empty pieces are dropped and a piece that is not a number is not an error here.
std::optional<SuggestedTipPercentsInputError> validateSuggestedTipPercentsInput(const QString& text);

// Some piece has more than two characters after its first ".".
bool hasTooManySuggestedTipDecimals(const QString& text);

// Four dot-separated pieces of 1 to 3 ASCII digits, each at most 255 (leading zeros allowed).
bool isValidIpv4(const QString& text);

// A trimmed address of the form name@domain.tld (ASCII letters, digits and ._%+- before the "@").
bool isValidEmail(const QString& text);

// What is wrong with one field of the first-run forms (the new store's profile, its owner, the
// sign-in e-mail, a primary's address). onboardingErrorMessage (shared/ui) gives each its words.
enum class OnboardingError {
    storeNameRequired,
    storeNameLength,
    storeNameInvalid,
    phoneRequired,
    phoneInvalid,
    streetRequired,
    streetLength,
    streetPoBox,
    suiteInvalid,
    cityRequired,
    cityInvalid,
    stateRequired,
    zipRequired,
    zipInvalid,
    hoursRequired,
    ownerNameRequired,
    ownerNameInvalid,
    emailRequired,
    emailInvalid,
    ipRequired,
    ipInvalid,
};

// Each looks at one field's text and answers its first fault. Lengths count UTF-16 code units of
// the trimmed text.
// Required; starts with a letter or number; 2 to 60 long.
std::optional<OnboardingError> validateStoreName(const QString& text);
// Ten digits, the first neither 0 nor 1, whatever punctuation is around them.
std::optional<OnboardingError> validatePhone(const QString& text);
// Nothing to check while the text holds no digit.
std::optional<OnboardingError> validateOptionalPhone(const QString& text);
// Required; no post office box anywhere; 5 to 120 long.
std::optional<OnboardingError> validateStreet(const QString& text);
// Optional; at most 60 of letters, numbers, space and # . , / -.
std::optional<OnboardingError> validateSuite(const QString& text);
// Required; 2 to 50, a letter first, then letters, spaces and . ' -.
std::optional<OnboardingError> validateCity(const QString& text);
// One of the two-letter codes of the US state list, exactly.
std::optional<OnboardingError> validateState(const QString& code);
// Five digits, optionally a hyphen and four more.
std::optional<OnboardingError> validateZip(const QString& text);
// Required; 2 to 40, a letter or number first.
std::optional<OnboardingError> validateOwnerName(const QString& text);
std::optional<OnboardingError> validateEmail(const QString& text);
// Nothing to check while the trimmed text is empty.
std::optional<OnboardingError> validateOptionalEmail(const QString& text);
std::optional<OnboardingError> validateIp(const QString& text);

// The fields of the new store's profile form, in screen order.
enum class StoreField { name, phone, street, suite, city, state, zip, hours };
struct StoreInfoFields {
    QString name;
    QString phone;
    QString street;
    QString suite;
    QString city;
    QString stateCode;
    QString zip;
    // Whether the weekly hours open on at least one day (booking::hasOpenDay).
    bool hoursOpenSomeDay = false;
};
// Only the fields that failed, each with its fault; the phone is required here.
std::map<StoreField, OnboardingError> validateStoreInfo(const StoreInfoFields& fields);

// The fields of the owner's account form.
enum class OwnerField { name, phone, email };
// The name always; the phone and e-mail (both optional) only when `checkContact`.
std::map<OwnerField, OnboardingError> validateOwnerFields(bool checkContact, const QString& email, const QString& name,
                                                          const QString& phone);

// The card number field of a magnetic-stripe read (";1234=...?"); other text comes back trimmed.
QString stripSwipeEnvelope(const QString& text);

} // namespace glimmerpad::utils
