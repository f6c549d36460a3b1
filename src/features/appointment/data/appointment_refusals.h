#pragma once

// The typed failures of the appointment writes: what a refusal of the primary's appointment routes
// is turned into so that a screen can tell the cases apart. A failure that is none of these reaches
// the caller as the client's own network::ApiError.

#include "features/appointment/data/appointment_dto.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiError;
}

namespace glimmerpad::appointment {

// A known refusal code of the appointment routes and the reply's message when it sent a text.
// what(): the type's name and the code in parentheses.
class AppointmentRefusalException : public std::runtime_error {
public:
    AppointmentRefusalException(QString error, std::optional<QString> message)
        : AppointmentRefusalException("AppointmentRefusalException", std::move(error), std::move(message)) {}
    QString error;
    std::optional<QString> message;

protected:
    AppointmentRefusalException(const char* type, QString code, std::optional<QString> text)
        : std::runtime_error(std::string(type) + "(" + code.toStdString() + ")"), error(std::move(code)),
          message(std::move(text)) {}
};

// A 400 with a timing code.
class InvalidTimingException : public AppointmentRefusalException {
public:
    InvalidTimingException(QString error, std::optional<QString> message)
        : AppointmentRefusalException("InvalidTimingException", std::move(error), std::move(message)) {}
};

// A 400 with a guest code.
class InvalidGuestException : public AppointmentRefusalException {
public:
    InvalidGuestException(QString error, std::optional<QString> message)
        : AppointmentRefusalException("InvalidGuestException", std::move(error), std::move(message)) {}
};

// A 409 that named the appointments in the way.
class AppointmentConflictException : public std::runtime_error {
public:
    explicit AppointmentConflictException(std::vector<ConflictInfo> conflicts)
        : std::runtime_error("AppointmentConflictException"), conflicts(std::move(conflicts)) {}
    std::vector<ConflictInfo> conflicts;
};

// A 409 "resource_conflict": the resources fully booked at that time.
class ResourceConflictException : public std::runtime_error {
public:
    explicit ResourceConflictException(std::vector<std::int64_t> resourceIds)
        : std::runtime_error("ResourceConflictException"), resourceIds(std::move(resourceIds)) {}
    std::vector<std::int64_t> resourceIds;
};

// The primary has no move route (a 404 without a code): nothing was changed.
class AppointmentMoveUnsupportedException : public std::runtime_error {
public:
    AppointmentMoveUnsupportedException() : std::runtime_error("AppointmentMoveUnsupportedException") {}
};

enum class RefusalMapping {
    write,  // a 409 "resource_conflict" becomes ResourceConflictException
    create, // a 409 "resource_conflict" stays the client's failure
};

// The typed failure a failed write's reply stands for, or null when the client's failure is to be
// passed on as it is.
std::exception_ptr typedAppointmentFailure(const network::ApiError& failure, RefusalMapping mapping);

} // namespace glimmerpad::appointment
