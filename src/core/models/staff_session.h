#pragma once

#include <QDateTime>
#include <QString>

#include <map>
#include <utility>

namespace glimmerpad::models {

// Who is signed in on this device. Every change makes a new value.
//
// Written over the staff record and permission types so the session model stands on its own: Staff must
// expose `permissions` with `contains(permission)`, and a renewal result must expose `staff`,
// `actionToken` and `actionTokenExpiresAt`.
template <class Staff, class Permission>
class BasicStaffSession {
public:
    using Grants = std::map<Permission, QDateTime>;

    BasicStaffSession(Staff staff, QDateTime loginAt, bool shiftMode, QString actionToken,
                      QDateTime actionTokenExpiresAt, Grants elevatedGrants = {})
        : staff_(std::move(staff)), loginAt_(std::move(loginAt)), shiftMode_(shiftMode),
          actionToken_(std::move(actionToken)), actionTokenExpiresAt_(std::move(actionTokenExpiresAt)),
          elevatedGrants_(std::move(elevatedGrants)) {}

    const Staff& staff() const { return staff_; }
    const QDateTime& loginAt() const { return loginAt_; }
    bool shiftMode() const { return shiftMode_; }
    const QString& actionToken() const { return actionToken_; }
    const QDateTime& actionTokenExpiresAt() const { return actionTokenExpiresAt_; }
    const Grants& elevatedGrants() const { return elevatedGrants_; }

    // The role's permissions only; grants are not consulted.
    bool can(const Permission& permission) const { return staff_.permissions.contains(permission); }

    // The role's permissions, or a grant whose end lies strictly after now.
    bool canWithElevation(const Permission& permission,
                          const QDateTime& now = QDateTime::currentDateTime()) const {
        if (can(permission)) {
            return true;
        }
        auto it = elevatedGrants_.find(permission);
        return it != elevatedGrants_.end() && now < it->second;
    }

    BasicStaffSession withElevatedGrant(const Permission& permission, const QDateTime& endsAt) const {
        BasicStaffSession copy = *this;
        copy.elevatedGrants_[permission] = endsAt;
        return copy;
    }

    // Removes exactly the given grants (same permission and same end); a later grant of the same
    // permission with another end survives. Unchanged when nothing matches.
    BasicStaffSession withoutElevatedGrants(const Grants& grants) const {
        BasicStaffSession copy = *this;
        bool removed = false;
        for (const auto& [permission, endsAt] : grants) {
            auto it = copy.elevatedGrants_.find(permission);
            if (it != copy.elevatedGrants_.end() && it->second == endsAt) {
                copy.elevatedGrants_.erase(it);
                removed = true;
            }
        }
        return removed ? copy : *this;
    }

    // The staff member and token of a renewal, keeping sign-in time, shift mode and grants.
    template <class AuthResult>
    BasicStaffSession renewed(const AuthResult& result) const {
        return BasicStaffSession(result.staff, loginAt_, shiftMode_, result.actionToken, result.actionTokenExpiresAt,
                                 elevatedGrants_);
    }

    bool operator==(const BasicStaffSession&) const = default;

private:
    Staff staff_;
    QDateTime loginAt_;
    bool shiftMode_ = false;
    QString actionToken_;
    QDateTime actionTokenExpiresAt_;
    Grants elevatedGrants_;
};

} // namespace glimmerpad::models
