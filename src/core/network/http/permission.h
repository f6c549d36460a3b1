/*
 * Carries a refused request's status, error code and, where one is given, the required permission
 * from the throw to the reply, where toResponse() turns them into an HTTP answer.
 */
#pragma once

#include "core/models/permission.h"
#include "core/network/http/http_types.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::network {

using glimmerpad::Permission;
using glimmerpad::PermissionSet;

// The guard's refusal: 401 missing/invalid token, 403 missing permission.
class PermissionDeniedException : public std::runtime_error {
public:
    // The base copies the code for what() before the member moves it away, since bases are
    // initialised before members.
    PermissionDeniedException(int status, std::string code, std::optional<Permission> permission)
        : std::runtime_error(code), status_(status), code_(std::move(code)), permission_(std::move(permission)) {}

    int status() const { return status_; }
    const std::string& code() const { return code_; }
    const std::optional<Permission>& permission() const { return permission_; }

    // Without a permission the header is left out.
    HttpResponse toResponse() const {
        HttpResponse r = HttpResponse::error(status_, code_);
        if (permission_)
            r.headers.set("x-required-permission", permissionWire(*permission_));
        return r;
    }

private:
    int status_;
    std::string code_;
    std::optional<Permission> permission_;
};

} // namespace glimmerpad::network
