// What the sign-in makes of a failure of the code request, of the configured cloud address, and of
// the account's organizations: the message class the user is shown, whether anything is sent at
// all, and the organization list with labels that can be told apart.

#include "core/models/json_read.h"
#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"
#include "features/onboarding/data/sign_in_failure.h"

#include <gtest/gtest.h>

#include <system_error>

using namespace glimmerpad;
using namespace glimmerpad::onboarding;

namespace {

// Builds an API failure as a stored exception. Without a status the reply itself stays absent,
// which is a different case from a reply with some status. The cause is a second stored exception
// that the classification can look into.
std::exception_ptr apiError(network::ApiErrorKind kind, std::optional<int> status = std::nullopt,
                            std::exception_ptr cause = nullptr) {
    std::optional<network::ApiReply> reply;
    if (status) {
        reply = network::ApiReply();
        reply->status = *status;
    }
    network::ApiError error(kind, network::ApiRequest(), reply, "failed");
    // Set before the error is stored, because make_exception_ptr keeps its own copy and later
    // changes to this one would not reach it.
    error.cause = cause;
    return std::make_exception_ptr(error);
}

// The argument keeps its concrete type in E, so the stored exception can be caught as exactly that
// type.
template <class E>
std::exception_ptr errorOf(E e) {
    return std::make_exception_ptr(std::move(e));
}

// The role defaults to owner because most cases need an owned store; passing another role makes
// one that should not count.
network::StoreSummary store(std::string id, std::string code, std::string name, std::optional<std::string> org,
                            std::optional<std::string> role = std::string("owner")) {
    network::StoreSummary s;
    s.storeId = std::move(id);
    s.storeCode = std::move(code);
    s.name = std::move(name);
    s.organizationId = std::move(org);
    s.role = std::move(role);
    return s;
}

// The owner flag follows from the role, so the two cannot contradict each other in a test.
network::OrgSummary org(std::string id, std::optional<std::string> name, std::optional<std::string> displayName,
                        std::string role = "owner", std::vector<std::string> storeIds = {}) {
    network::OrgSummary o;
    o.organizationId = std::move(id);
    o.name = std::move(name);
    o.displayName = std::move(displayName);
    o.role = role;
    o.isOwner = role == "owner";
    o.storeIds = std::move(storeIds);
    return o;
}

// A missing label stays a missing value and does not turn into empty text, so the comparisons can
// tell the two apart.
std::vector<std::optional<std::string>> labelsOf(const std::vector<OrganizationChoice>& choices) {
    std::vector<std::optional<std::string>> out;
    for (const auto& c : choices)
        out.push_back(c.label);
    return out;
}

} // namespace

TEST(SignInFailureClass, EachKindOfFailureLandsInItsClass) {
    using K = network::ApiErrorKind;
    struct Case {
        const char* name;
        std::exception_ptr error;
        SignInFailure expected;
    };
    // The rows cover both the kind of failure and what lies beneath it. A connection error is
    // judged by its cause when it has a telling one and is offline without any, while an unknown
    // error without a cause lands in other. Status 429 means rate limited from the account calls
    // and from a bad response alike, and a bad response without a reply has no status to go by.
    const Case cases[] = {
        {"account 429", errorOf(network::AccountsException("login failed", 429)), SignInFailure::rateLimited},
        {"account 404", errorOf(network::AccountsException("login failed", 404)), SignInFailure::other},
        {"account without status", errorOf(network::AccountsException("login failed", 0)), SignInFailure::other},
        {"account 401 kind", errorOf(network::UnauthorizedException()), SignInFailure::other},
        {"bad response 503", apiError(K::badResponse, 503), SignInFailure::server},
        {"bad response 429", apiError(K::badResponse, 429), SignInFailure::rateLimited},
        {"bad response 404", apiError(K::badResponse, 404), SignInFailure::other},
        {"bad response without reply", apiError(K::badResponse), SignInFailure::other},
        {"connect time-out", apiError(K::connectionTimeout), SignInFailure::offline},
        {"send time-out", apiError(K::sendTimeout), SignInFailure::offline},
        {"receive time-out", apiError(K::receiveTimeout), SignInFailure::offline},
        {"bad certificate", apiError(K::badCertificate), SignInFailure::tls},
        {"cancelled", apiError(K::cancel), SignInFailure::other},
        {"connection error without cause", apiError(K::connectionError), SignInFailure::offline},
        {"connection error over TLS", apiError(K::connectionError, std::nullopt, errorOf(obs::TlsError("handshake"))),
         SignInFailure::tls},
        {"connection error over an argument error",
         apiError(K::connectionError, std::nullopt, errorOf(std::invalid_argument("host"))),
         SignInFailure::endpointInvalid},
        {"unknown without cause", apiError(K::unknown), SignInFailure::other},
        {"unknown over a socket error",
         apiError(K::unknown, std::nullopt,
                  errorOf(std::system_error(std::make_error_code(std::errc::connection_refused)))),
         SignInFailure::offline},
        {"TLS error", errorOf(obs::TlsError("certificate")), SignInFailure::tls},
        {"socket error", errorOf(std::system_error(std::make_error_code(std::errc::network_unreachable))),
         SignInFailure::offline},
        {"argument error", errorOf(std::invalid_argument("the cloud endpoint is not a valid http(s) URL")),
         SignInFailure::endpointInvalid},
        {"range error", errorOf(std::out_of_range("index")), SignInFailure::endpointInvalid},
        {"format error", errorOf(models::JsonDecodeError("MeResult.userId", "missing")), SignInFailure::endpointInvalid},
        {"anything else", errorOf(std::runtime_error("boom")), SignInFailure::other},
        {"no error at all", nullptr, SignInFailure::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last row passes a null exception pointer. It must be checked before any rethrow,
        // since rethrowing null is undefined.
        EXPECT_EQ(classifySignInFailure(c.error), c.expected);
    }
}

TEST(SignInEndpoint, OnlyAnAddressTheClientSendsToWithoutExposingTheCodeIsValid) {
    struct Case {
        const char* address;
        bool valid;
    };
    // The address is judged exactly as written: a space at either end refuses it. A scheme without
    // a host, a host without a scheme and a bare path are refused too, while a port and a path
    // after the host are allowed.
    const Case cases[] = {
        {"https://cloud.example", true},
        {"https://cloud.example:8443/api", true},
        {"http://127.0.0.1:8787", true},
        {"http://localhost:8787", true},
        {"http://[::1]:8787", true},
        // Plain http off this machine would carry the code and the tokens in the clear.
        {"http://10.0.0.5", false},
        {"http://cloud.example", false},
        {" https://a.example", false},
        {"https://a.example ", false},
        {"", false},
        {"ftp://cloud.example", false},
        {"https://", false},
        {"/v1/auth", false},
        {"cloud.example", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(isValidCloudEndpoint(c.address), c.valid);
    }
}

TEST(SignInEndpoint, AReportCarriesTheHostAlone) {
    // Blank text is told apart from text that is no address, so a report shows which of the two
    // was configured.
    EXPECT_EQ(endpointHostForLog("   "), "empty");
    // Surrounding spaces are ignored here, unlike in the validity check. The path and the query
    // are dropped, so the token does not reach the log.
    EXPECT_EQ(endpointHostForLog(" https://cloud.example/v1?token=secret "), "cloud.example");
    EXPECT_EQ(endpointHostForLog("not a url"), "invalid");
}

TEST(OrganizationChoices, LabelsFromTheAccountsOrganizations) {
    network::MeResult me;
    // The second organization's display name goes before its name and is trimmed, so it collides
    // with the first and both get a number in list order. Blank names, as in the fifth, give no
    // label but keep the choice. The sixth is left out for its role.
    me.organizations = std::vector<network::OrgSummary>{
        org("o1", "Salon", std::nullopt, "owner", {"s1", "s2"}),
        org("o2", "Other name", " Salon ", "owner"),
        org("o3", "Nails & Co", std::nullopt, "hq_admin", {"s3"}),
        org("o4", std::nullopt, std::nullopt, "owner"),
        org("o5", "  ", "", "owner"),
        org("o6", "Staff only", std::nullopt, "stylist"),
    };
    const std::vector<OrganizationChoice> choices = organizationChoicesFromMe(me);
    ASSERT_EQ(choices.size(), 5u) << "an organization the user may not create stores in is left out";
    EXPECT_EQ(labelsOf(choices), (std::vector<std::optional<std::string>>{"Salon (1)", "Salon (2)", "Nails & Co",
                                                                         std::nullopt, std::nullopt}));
    // The last two values are the number of stores and whether the user is the owner.
    EXPECT_EQ(choices[0], (OrganizationChoice{"o1", std::string("Salon (1)"), 2, true}));
    // Not an owner, yet still offered: an hq_admin may create stores.
    EXPECT_EQ(choices[2], (OrganizationChoice{"o3", std::string("Nails & Co"), 1, false}));

    network::MeResult staffOnly;
    staffOnly.organizations = std::vector<network::OrgSummary>{org("o6", "Staff only", std::nullopt, "stylist")};
    EXPECT_TRUE(organizationChoicesFromMe(staffOnly).empty());

    // With a role key the permissions decide.
    network::OrgSummary keyed = org("o7", "Keyed", std::nullopt, "manager");
    // The role key is custom, so it is the permission to create stores that admits this one, not
    // the role's name.
    keyed.roleKey = "custom";
    keyed.permissions = {"stores.create"};
    network::MeResult withKey;
    withKey.organizations = std::vector<network::OrgSummary>{keyed};
    EXPECT_EQ(labelsOf(organizationChoicesFromMe(withKey)), (std::vector<std::optional<std::string>>{"Keyed"}));
}

TEST(OrganizationChoices, FromTheStoresOfAnAnswerWithoutOrganizations) {
    // The ideographic comma that joins the store names in a label.
    const std::string comma = "\u3001";
    network::MeResult me;
    // The organizations are left unset, which makes the choices come from the stores, grouped by
    // their organization id.
    me.stores = {store("s1", "A01", "Alpha", "o1"), store("s2", "B02", "", "o1"),
                 store("s3", "C03", "Gamma", "o2", std::string("stylist"))};
    const std::vector<OrganizationChoice> one = organizationChoicesFromMe(me);
    ASSERT_EQ(one.size(), 1u);
    // Two owned stores share one organization and become one choice with a count of 2.
    EXPECT_EQ(one[0], (OrganizationChoice{"o1", "Alpha" + comma + "B02", 2, true}))
        << "a store without a name shows its code; a store held in another role is left out";

    // Two organizations with the same store name are told apart by store code here, where the list
    // of organizations uses numbers.
    const std::vector<OrganizationChoice> twins =
        organizationChoicesFrom({store("s1", "A01", "Salon", "o1"), store("s2", "B02", "Salon", "o2")});
    EXPECT_EQ(labelsOf(twins), (std::vector<std::optional<std::string>>{"Salon (A01)", "Salon (B02)"}));

    // The first store alone would give a choice, but one owned store without an organization
    // empties the whole result. A store held in another role is merely skipped.
    EXPECT_TRUE(organizationChoicesFrom({store("s1", "A01", "Alpha", "o1"), store("s2", "B02", "Beta", std::nullopt)})
                    .empty())
        << "an owned store without an organization gives no choice at all";
    EXPECT_TRUE(organizationChoicesFrom({store("s3", "C03", "Gamma", "o2", std::string("manager"))}).empty());

    // Ownership needs both the owner role and an organization id on the same store. Each of the
    // two cases below takes away one of them.
    EXPECT_TRUE(ownsAnyOrganization({store("s1", "A01", "Alpha", "o1")}));
    EXPECT_FALSE(ownsAnyOrganization({store("s1", "A01", "Alpha", std::nullopt)}));
    EXPECT_FALSE(ownsAnyOrganization({store("s1", "A01", "Alpha", "o1", std::string("manager"))}));
}
