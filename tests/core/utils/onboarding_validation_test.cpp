/*
 * Checks the rules for onboarding input at two levels. Single-field validators take a text and
 * answer either nothing, meaning valid, or one error code; a table of inputs drives them all
 * through the same signature. Form validators run over a whole set of fields and return a map from
 * field to error, so an empty map means the form may proceed. The list of states is checked as
 * well, by its size and its two ends.
 */
#include "core/utils/input_validation.h"
#include "core/utils/us_states.h"

#include <gtest/gtest.h>

#include <functional>

using namespace glimmerpad::utils;
using E = OnboardingError;

namespace {

// The unnamed namespace around this type keeps it local to this source file, so a Case defined in
// another test source cannot clash with it at link time.
struct Case {
    // Used only in the failure trace. It does not select the function, so a new row has to name
    // the validator here and pass it in the next member.
    const char* validator;
    std::function<std::optional<E>(const QString&)> check;
    QString text;
    // Empty means the text is valid; otherwise the exact code must match, not merely the fact of a
    // failure.
    std::optional<E> expected;
};

} // namespace

TEST(OnboardingValidation, FieldValidatorsAnswerTheFirstFault) {
    // This text and the next sit on both sides of the 60-character limit shared by store name and
    // suite. At 61 the name answers with its length error, the suite with its general invalid
    // error.
    const QString sixty(60, QLatin1Char('a'));
    const QString sixtyOne(61, QLatin1Char('a'));
    // Store names are trimmed before they are measured: 60 letters padded to 64 characters still
    // pass. A phone with punctuation alone counts as absent, so "---" is a missing value in the
    // required field and fine in the optional one. Ten digits are not enough if the first is 0 or
    // 1. A state in lower case or off the list gets the same answer as an empty one. ZIP digits
    // must be ASCII, so full-width digits fail. An IP part may have leading zeros, as in 001, but
    // not a sign, an empty part or a value such as 256.
    const Case cases[] = {
        {"storeName", validateStoreName, "   ", E::storeNameRequired},
        {"storeName", validateStoreName, "B", E::storeNameLength},
        {"storeName", validateStoreName, "#1 Nails and Spa", E::storeNameInvalid},
        {"storeName", validateStoreName, "#", E::storeNameInvalid},
        {"storeName", validateStoreName, sixty, std::nullopt},
        {"storeName", validateStoreName, "  " + sixty + "  ", std::nullopt},
        {"storeName", validateStoreName, sixtyOne, E::storeNameLength},
        {"storeName", validateStoreName, QString::fromUtf8("美甲店"), std::nullopt},
        {"phone", validatePhone, "(415) 555-0188", std::nullopt},
        {"phone", validatePhone, "+1 415 555 0188", E::phoneInvalid},
        {"phone", validatePhone, "1415555018", E::phoneInvalid},
        {"phone", validatePhone, "0415555018", E::phoneInvalid},
        {"phone", validatePhone, "---", E::phoneRequired},
        {"optionalPhone", validateOptionalPhone, "( ) -", std::nullopt},
        {"optionalPhone", validateOptionalPhone, "555", E::phoneInvalid},
        {"street", validateStreet, "PO Box 12", E::streetPoBox},
        {"street", validateStreet, "p.o. box 9", E::streetPoBox},
        {"street", validateStreet, "P O BOX 3", E::streetPoBox},
        {"street", validateStreet, "Post Office Box 7", E::streetPoBox},
        {"street", validateStreet, "Boxwood Lane 12", std::nullopt},
        {"street", validateStreet, "1 Rd", E::streetLength},
        {"street", validateStreet, QString(121, QLatin1Char('a')), E::streetLength},
        {"street", validateStreet, "", E::streetRequired},
        {"suite", validateSuite, "", std::nullopt},
        {"suite", validateSuite, "Apt #4/B", std::nullopt},
        {"suite", validateSuite, "Apt_4", E::suiteInvalid},
        {"suite", validateSuite, QString(30, QLatin1Char('a')) + QString(30, QLatin1Char('7')), std::nullopt},
        {"suite", validateSuite, sixtyOne, E::suiteInvalid},
        {"city", validateCity, "St. Paul", std::nullopt},
        {"city", validateCity, "Coeur d'Alene", std::nullopt},
        {"city", validateCity, "Winston-Salem", std::nullopt},
        {"city", validateCity, "7 Oaks", E::cityInvalid},
        {"city", validateCity, "X", E::cityInvalid},
        {"city", validateCity, " ", E::cityRequired},
        {"state", validateState, "CA", std::nullopt},
        {"state", validateState, "DC", std::nullopt},
        {"state", validateState, "ca", E::stateRequired},
        {"state", validateState, "XX", E::stateRequired},
        {"state", validateState, "", E::stateRequired},
        {"zip", validateZip, "94103-5678", std::nullopt},
        {"zip", validateZip, " 94103 ", std::nullopt},
        {"zip", validateZip, "94103-56", E::zipInvalid},
        {"zip", validateZip, "9410", E::zipInvalid},
        {"zip", validateZip, QString::fromUtf8("９４１０３"), E::zipInvalid},
        {"zip", validateZip, "", E::zipRequired},
        {"ownerName", validateOwnerName, "Al", std::nullopt},
        {"ownerName", validateOwnerName, "A", E::ownerNameInvalid},
        {"ownerName", validateOwnerName, "-Al", E::ownerNameInvalid},
        {"ownerName", validateOwnerName, QString(41, QLatin1Char('a')), E::ownerNameInvalid},
        {"ownerName", validateOwnerName, "", E::ownerNameRequired},
        {"email", validateEmail, " owner@salon.example.com ", std::nullopt},
        {"email", validateEmail, "owner@salon", E::emailInvalid},
        {"email", validateEmail, "owner!@salon.com", E::emailInvalid},
        {"email", validateEmail, "", E::emailRequired},
        {"optionalEmail", validateOptionalEmail, "  ", std::nullopt},
        {"optionalEmail", validateOptionalEmail, "a@b", E::emailInvalid},
        {"ip", validateIp, "192.168.1.100", std::nullopt},
        {"ip", validateIp, "001.2.3.4", std::nullopt},
        {"ip", validateIp, "192.168.1", E::ipInvalid},
        {"ip", validateIp, "192.168.1.256", E::ipInvalid},
        {"ip", validateIp, "192.168.01.1000", E::ipInvalid},
        {"ip", validateIp, "192.168..1", E::ipInvalid},
        {"ip", validateIp, "192.168.+1.1", E::ipInvalid},
        {"ip", validateIp, "", E::ipRequired},
    };
    for (const Case& c : cases) {
        // The quotes make blank and padded inputs visible in the failure output.
        SCOPED_TRACE(std::string(c.validator) + " \"" + c.text.toStdString() + "\"");
        EXPECT_EQ(c.check(c.text), c.expected);
    }
}

TEST(OnboardingValidation, StateListHoldsTheFiftyStatesAndDc) {
    // 50 states plus DC make 51 entries.
    EXPECT_EQ(usStates().size(), 51u);
    EXPECT_EQ(usStates().front().code, "AL");
    EXPECT_EQ(usStates().back().name, "Wyoming");
}

TEST(OnboardingValidation, FormValidatorsKeepOnlyTheFailedFields) {
    // The values are positional: name, phone, street, suite, city, state, ZIP, then whether the
    // store opens on some day. The suite is empty here and the form still passes, as that field is
    // optional.
    const StoreInfoFields good{"Glow Studio", "(415) 555-0188", "12 Market Street", "", "St. Paul", "MN", "55101", true};
    EXPECT_TRUE(validateStoreInfo(good).empty());

    StoreInfoFields closed = good;
    closed.hoursOpenSomeDay = false;
    // Comparing whole maps also fails on an unexpected extra entry, so this proves the other
    // fields stayed silent.
    EXPECT_EQ(validateStoreInfo(closed), (std::map<StoreField, E>{{StoreField::hours, E::hoursRequired}}));

    const StoreInfoFields bad{"", "", "PO Box 1", "Apt_1", "7", "ca", "1", true};
    // Every text field fails at once, which shows that the form check does not stop at the first
    // fault. Hours are missing from the map because the last value is true.
    EXPECT_EQ(validateStoreInfo(bad), (std::map<StoreField, E>{{StoreField::name, E::storeNameRequired},
                                                                {StoreField::phone, E::phoneRequired},
                                                                {StoreField::street, E::streetPoBox},
                                                                {StoreField::suite, E::suiteInvalid},
                                                                {StoreField::city, E::cityInvalid},
                                                                {StoreField::state, E::stateRequired},
                                                                {StoreField::zip, E::zipInvalid}}));

    // The sign-in path leaves the contact fields unchecked; the wizard checks the ones filled in.
    EXPECT_EQ(validateOwnerFields(false, "nope", "", "12"),
              (std::map<OwnerField, E>{{OwnerField::name, E::ownerNameRequired}}));
    // After the flag come email, owner name and phone, in that order: "nope" is the bad email and
    // "12" the bad phone.
    EXPECT_EQ(validateOwnerFields(true, "nope", "Ann", "12"),
              (std::map<OwnerField, E>{{OwnerField::phone, E::phoneInvalid}, {OwnerField::email, E::emailInvalid}}));
    // An empty email and a phone without digits both count as left blank, so the wizard accepts
    // them.
    EXPECT_TRUE(validateOwnerFields(true, "", "Ann", "--").empty());
}
