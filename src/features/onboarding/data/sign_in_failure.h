#pragma once

// Pure helpers of the account sign-in: the class of a failure while the one-time code is sent (from
// which the sign-in picks the message the user sees), the check of the configured cloud address
// before anything is sent, the part of that address a failure report may carry, and the list of
// organizations in which the signed-in account may open a store, with labels that can be told apart.

#include "core/cloud/accounts_client.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::onboarding {

enum class SignInFailure { endpointInvalid, offline, tls, rateLimited, server, other };

// Any failure of the code request, first rule that applies: an account-service error by its status
// (429 rateLimited, 500 and more server, else other); an HTTP client error by its kind (time-outs
// offline, a bad certificate tls, a bad response by its reply's status, a cancel other, a connection
// error by its cause with other read as offline, an unknown one by its cause); anything else by its
// type (TLS errors tls, socket errors offline, argument, range, format and unsupported errors
// endpointInvalid, the rest other).
SignInFailure classifySignInFailure(const std::exception_ptr& error);

// True only for an address with no white space at either end that parses with an http or https
// scheme and a host, and that the cloud client will send to (https, or plain http to this machine's
// loopback address): an account's code and tokens never travel in the clear over a network.
bool isValidCloudEndpoint(const std::string& text);

// "empty" for a blank address, the host of one that parses with a host, else "invalid".
std::string endpointHostForLog(const std::string& text);

// One organization the account may open a store in.
struct OrganizationChoice {
    std::string organizationId;
    // None when the cloud gave no usable name: the step shows a numbered placeholder.
    std::optional<std::string> label;
    int storeCount = 0;
    bool isOwner = false;

    bool operator==(const OrganizationChoice&) const = default;
};

// The organizations of the /v1/me answer the account may create stores in, in the answer's order,
// a label shared by several numbered " (1)", " (2)", …; without an organizations list, the choices
// derived from the stores.
std::vector<OrganizationChoice> organizationChoicesFromMe(const network::MeResult& me);
// From the stores alone (older answers): one choice per organization of the owned stores, labelled
// with their names joined by "、" (each followed by its code in parentheses where two labels would
// match); none at all when an owned store names no organization.
std::vector<OrganizationChoice> organizationChoicesFrom(const std::vector<network::StoreSummary>& stores);
// Some store is owned and belongs to an organization.
bool ownsAnyOrganization(const std::vector<network::StoreSummary>& stores);

} // namespace glimmerpad::onboarding
