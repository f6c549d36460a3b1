#pragma once

#include "core/models/json_read.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace glimmerpad::models {

// A membership tier as the local API serves it; every member is required.
struct MembershipTierDto {
    std::int64_t id = 0;
    QString name;
    Money minSpend;
    double discountRate = 0;
    QString colorHex;
    QString iconName;

    static MembershipTierDto fromJson(JsonView object);
    Json toJson() const;
    bool operator==(const MembershipTierDto&) const = default;
};

// The one customer type that travels between screens.
struct CustomerDto {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> alertNotes;
    QStringList allergyNotes;
    bool isBlacklisted = false;
    std::optional<QStringList> tags; // absent stays absent, not empty
    std::optional<MembershipTierDto> tier;
    std::optional<QDateTime> birthday;
    Money storeCredit;
    bool isGuest = false;
    std::optional<std::int64_t> guestIndex;

    static CustomerDto fromJson(JsonView object);
    Json toJson() const;

    // A copy with the three alert fields replaced.
    CustomerDto withAlerts(std::optional<QString> newAlertNotes, QStringList newAllergyNotes,
                           bool newIsBlacklisted) const;

    bool operator==(const CustomerDto&) const = default;
};

// The display model of a customer for cards, pickers and alert checks.
struct CustomerUiModel {
    std::int64_t id = 0;
    QString name;
    QString initials;
    QString phone;
    bool isVip = false;
    bool isBlacklisted = false;
    QStringList allergyNotes;
    bool hasAlert = false;
    QString alertNotes;
    std::optional<MembershipTierDto> tier;

    static CustomerUiModel fromDto(const CustomerDto& customer);
    bool hasAllergy() const { return !allergyNotes.isEmpty(); }
};

// One change an audit row describes: the value before, the field or kind, the value after.
struct AuditChange {
    std::optional<QString> before;
    QString field;
    std::optional<QString> after;
    bool operator==(const AuditChange&) const = default;
};

// One audit row of a ticket.
struct AuditEntryDto {
    std::int64_t id = 0;
    QString action;
    std::optional<QString> actorName;
    std::optional<QString> reason;
    Json beforeJson; // always a JSON object
    Json afterJson;  // always a JSON object
    QDateTime createdAt;

    static AuditEntryDto fromJson(JsonView object);
    AuditChange diff() const;
};

} // namespace glimmerpad::models
