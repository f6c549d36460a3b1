/*
 * Sorts exceptions caught during sign-in into a small set of failure kinds, checks and shortens
 * cloud addresses, and turns an account answer into the organizations a new store can go into.
 * Classification peels an error layer by layer: first the account service's exception, then the
 * HTTP client's error, then the plain cause, with HTTP statuses judged by one shared rule.
 * Organization choices come from the answer's own list when it has one and are otherwise derived
 * from the owned stores. The functions keep no state between calls and can be called in any order.
 */
#include "features/onboarding/data/sign_in_failure.h"

#include "core/cloud/cloud_http.h"
#include "core/models/json_read.h"
#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"

#include <QChar>
#include <QString>
#include <QUrl>

#include <map>
#include <stdexcept>
#include <system_error>

namespace glimmerpad::onboarding {

namespace {

// Checks 429 first because the range test below it would turn it into `other`. So 404 or a missing
// status gives `other`, while 503 gives `server`.
SignInFailure failureOfStatus(std::optional<int> status) {
    if (status && *status == 429)
        return SignInFailure::rateLimited;
    if (!status || *status < 500)
        return SignInFailure::other;
    return SignInFailure::server;
}

// Errors that are neither the account service's nor the HTTP client's; a missing cause matches nothing.
SignInFailure failureOfPlainError(const std::exception_ptr& error) {
    if (!error)
        return SignInFailure::other;
    try {
        // Rethrowing is the way to get at the type inside an exception_ptr. The handlers are tried
        // from top to bottom, so a specific type has to stand before any base class of it.
        std::rethrow_exception(error);
    } catch (const obs::TlsError&) {
        return SignInFailure::tls;
    } catch (const std::system_error&) {
        return SignInFailure::offline;
    } catch (const models::JsonDecodeError&) {
        return SignInFailure::endpointInvalid;
    } catch (const nlohmann::json::exception&) {
        return SignInFailure::endpointInvalid;
    } catch (const std::logic_error&) {
        // Argument, range, index (out_of_range, length_error) and unsupported (domain_error) errors.
        return SignInFailure::endpointInvalid;
    } catch (...) {
        return SignInFailure::other;
    }
}

std::optional<std::string> uriHost(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url.host().toStdString();
}

std::string trimmedCopy(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

} // namespace

// Takes a captured exception, null included, and answers with a kind instead of letting the
// exception escape.
SignInFailure classifySignInFailure(const std::exception_ptr& error) {
    if (!error)
        return SignInFailure::other;
    try {
        std::rethrow_exception(error);
    } catch (const network::AccountsException& e) {
        // A status of zero or below counts as no status, so such an exception ends as `other`, not
        // as `offline`.
        return failureOfStatus(e.status() > 0 ? std::optional<int>(e.status()) : std::nullopt);
    } catch (const network::ApiError& e) {
        switch (e.kind) {
        case network::ApiErrorKind::connectionTimeout:
        case network::ApiErrorKind::sendTimeout:
        case network::ApiErrorKind::receiveTimeout:
            return SignInFailure::offline;
        case network::ApiErrorKind::badCertificate:
            return SignInFailure::tls;
        case network::ApiErrorKind::badResponse:
            return failureOfStatus(e.reply ? std::optional<int>(e.reply->status) : std::nullopt);
        case network::ApiErrorKind::cancel:
            return SignInFailure::other;
        case network::ApiErrorKind::connectionError: {
            const SignInFailure cause = failureOfPlainError(e.cause);
            // A connection error with a missing or unrecognized cause still means the service was
            // not reached, hence `offline`. A recognized cause wins: a TlsError underneath gives
            // `tls`.
            return cause == SignInFailure::other ? SignInFailure::offline : cause;
        }
        case network::ApiErrorKind::unknown:
            // Unlike a connection error, an unrecognized cause stays `other` here, since nothing
            // points to the network.
            return failureOfPlainError(e.cause);
        }
        return SignInFailure::other;
    } catch (...) {
        return failureOfPlainError(std::current_exception());
    }
}

bool isValidCloudEndpoint(const std::string& text) {
    if (text.empty())
        return false;
    const QString address = QString::fromStdString(text);
    // Outer whitespace is refused, not trimmed away. The empty check above must come first,
    // because front() and back() need at least one character.
    if (address.front().isSpace() || address.back().isSpace())
        return false;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return false;
    if (url.host().isEmpty())
        return false;
    // Plain http only to this machine: the code and the account's tokens never cross a network in clear.
    return network::isAcceptedCloudEndpoint(text);
}

// Reduces an address to its host, so that a path, query or user info in it stays out of the
// result. A bare host name without a scheme parses as a path, has no host and gives "invalid".
std::string endpointHostForLog(const std::string& text) {
    const std::string trimmed = trimmedCopy(text);
    if (trimmed.empty())
        return "empty";
    return uriHost(trimmed).value_or("invalid");
}

std::vector<OrganizationChoice> organizationChoicesFromMe(const network::MeResult& me) {
    // Only an absent list falls back to the stores. A list that is present but empty, or has no
    // organization that can create stores, gives no choices.
    if (!me.organizations)
        return organizationChoicesFrom(me.stores);
    std::vector<const network::OrgSummary*> kept;
    for (const auto& org : *me.organizations)
        if (org.canCreateStores())
            kept.push_back(&org);

    // Labels are counted in a first pass because the first of two equal names must already know
    // that another follows. The vector stays parallel to `kept`, so an organization with both
    // names blank still adds an empty entry.
    std::vector<std::optional<std::string>> labels;
    std::map<std::string, int> occurrences;
    for (const network::OrgSummary* org : kept) {
        std::string plain = trimmedCopy(org->displayName.value_or(""));
        if (plain.empty())
            plain = trimmedCopy(org->name.value_or(""));
        if (plain.empty()) {
            labels.push_back(std::nullopt);
            continue;
        }
        ++occurrences[plain];
        labels.push_back(plain);
    }

    std::vector<OrganizationChoice> choices;
    std::map<std::string, int> numbered;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        OrganizationChoice choice;
        choice.organizationId = kept[i]->organizationId;
        if (labels[i]) {
            const std::string& plain = *labels[i];
            // Repeated names are numbered in list order: Cafe, Bar, Cafe becomes "Cafe (1)",
            // "Bar", "Cafe (2)".
            choice.label = occurrences[plain] > 1 ? plain + " (" + std::to_string(++numbered[plain]) + ")" : plain;
        }
        choice.storeCount = static_cast<int>(kept[i]->storeIds.size());
        choice.isOwner = kept[i]->isOwner;
        choices.push_back(std::move(choice));
    }
    return choices;
}

std::vector<OrganizationChoice> organizationChoicesFrom(const std::vector<network::StoreSummary>& stores) {
    std::vector<const network::StoreSummary*> owned;
    for (const auto& store : stores)
        if (store.role && *store.role == "owner")
            owned.push_back(&store);
    if (owned.empty())
        return {};
    // One owned store without an organization id voids the whole result, so no partial list is
    // offered. This also makes the dereferences of organizationId below valid.
    for (const network::StoreSummary* store : owned)
        if (!store->organizationId)
            return {};

    struct Group {
        std::string organizationId;
        std::vector<const network::StoreSummary*> stores;
    };
    // A vector searched linearly, not a map, keeps the organizations in the order in which their
    // first store appears.
    std::vector<Group> groups;
    for (const network::StoreSummary* store : owned) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Group& g) { return g.organizationId == *store->organizationId; });
        if (it == groups.end()) {
            groups.push_back({*store->organizationId, {}});
            // push_back may reallocate and invalidate `it`, so it is pointed at the new last group
            // before use.
            it = std::prev(groups.end());
        }
        it->stores.push_back(store);
    }

    const std::string comma = "\u3001";
    // A store without a name is shown by its code.
    const auto shown = [](const network::StoreSummary& s) { return s.name.empty() ? s.storeCode : s.name; };
    std::vector<std::string> plainLabels;
    std::map<std::string, int> occurrences;
    for (const Group& group : groups) {
        std::string label;
        for (const network::StoreSummary* store : group.stores)
            label += (label.empty() ? "" : comma) + shown(*store);
        ++occurrences[label];
        plainLabels.push_back(label);
    }

    std::vector<OrganizationChoice> choices;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        std::string label = plainLabels[i];
        // When two organizations have the same joined store names, each of them is relabelled with
        // store codes. Two groups that both read "Cafe" become, for example, "Cafe (A1)" and "Cafe
        // (B2)".
        if (occurrences[label] > 1) {
            label.clear();
            for (const network::StoreSummary* store : groups[i].stores)
                label += (label.empty() ? "" : comma) + shown(*store) + " (" + store->storeCode + ")";
        }
        OrganizationChoice choice;
        choice.organizationId = groups[i].organizationId;
        choice.label = label;
        choice.storeCount = static_cast<int>(groups[i].stores.size());
        choice.isOwner = true;
        choices.push_back(std::move(choice));
    }
    return choices;
}

// One owned store with an organization id is enough here, even where organizationChoicesFrom
// answers with nothing because another owned store lacks its id.
bool ownsAnyOrganization(const std::vector<network::StoreSummary>& stores) {
    for (const auto& store : stores)
        if (store.role && *store.role == "owner" && store.organizationId)
            return true;
    return false;
}

} // namespace glimmerpad::onboarding
