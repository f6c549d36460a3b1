#pragma once

#include "core/network/http/http_types.h"

#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace glimmerpad::network {

// A staff permission, carried by its wire name (the camelCase name used in JSON, role permission
// lists and the "x-required-permission" header). The staff subsystem owns the list of names.
struct Permission {
    std::string wire;
    auto operator<=>(const Permission&) const = default;
};
using PermissionSet = std::set<Permission>;

// The guard's refusal: 401 missing/invalid token, 403 missing permission.
class PermissionDeniedException : public std::runtime_error {
public:
    PermissionDeniedException(int status, std::string code, std::optional<Permission> permission)
        : std::runtime_error(code), status_(status), code_(std::move(code)), permission_(std::move(permission)) {}

    int status() const { return status_; }
    const std::string& code() const { return code_; }
    const std::optional<Permission>& permission() const { return permission_; }

    HttpResponse toResponse() const {
        HttpResponse r = HttpResponse::error(status_, code_);
        if (permission_)
            r.headers.set("x-required-permission", permission_->wire);
        return r;
    }

private:
    int status_;
    std::string code_;
    std::optional<Permission> permission_;
};

} // namespace glimmerpad::network
