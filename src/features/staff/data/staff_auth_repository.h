#pragma once

#include "core/models/json_read.h"
#include "core/models/permission.h"
#include "core/models/staff_session.h"
#include "features/staff/data/staff_dto.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::staff {

using StaffSession = models::BasicStaffSession<StaffDto, Permission>;

// A sign-in, elevation or renewal reply.
struct StaffAuthResult {
    StaffDto staff; // read from the same reply object
    QString actionToken;
    QDateTime actionTokenExpiresAt;
    std::optional<PermissionSet> tokenPermissions; // absent in renewal replies

    static StaffAuthResult fromJson(models::JsonView object);
};

// The store settings the staff session reads.
struct StaffAuthSettings {
    int idleTimeoutMinutes = 0; // 0: never lock for idleness
    bool shiftMode = false;
};

// The staff session's calls to the primary. Failures are the API client's errors, unchanged.
class StaffAuthRepository {
public:
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit StaffAuthRepository(ClientSource client)
        : client_(std::move(client)) {}

    // POST /api/staff/auth. None for a PIN nobody active has (401 without a LAN cause) and for a PIN
    // whose role lacks a required permission (403 "missing_permissions").
    QCoro::Task<std::optional<StaffAuthResult>> findByPin(QString pin,
                                                          std::optional<Permission> requiredPermission = {},
                                                          PermissionSet alsoRequired = {},
                                                          std::optional<std::int64_t> reauthStaffId = {});
    // POST /api/staff/session/renew with the token itself; never asks for a PIN on refusal.
    QCoro::Task<StaffAuthResult> renewSession(QString token);
    QCoro::Task<> clockIn(std::int64_t staffId);
    // With the signing-out member's own token: the session is already gone when it is sent.
    QCoro::Task<> clockOut(std::int64_t staffId, QString actionToken);
    QCoro::Task<StaffAuthSettings> readSettings();

private:
    std::shared_ptr<network::ApiClient> client() const;
    ClientSource client_;
};

} // namespace glimmerpad::staff
