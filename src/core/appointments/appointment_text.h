#pragma once

// Small pieces every appointment file shares: instants as the appointment replies write them, the
// reading of a request's date-times, id lists of SQL conditions and typed values of raw selects.

#include "core/database/table_layer.h"
#include "core/network/http/http_types.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

// Local date and time with milliseconds, no zone: 2025-03-14T10:30:00.000.
std::string apptLocalIso(const db::DateTime& at);
std::string apptLocalIso(const QDateTime& at);
// The same in UTC with a Z.
std::string apptUtcIso(const db::DateTime& at);

// An ISO 8601 date-time text (local time without a zone designator, or with Z or an offset), or a
// date alone (local midnight); none when the whole text does not parse or names a local time that
// does not exist.
std::optional<QDateTime> parseApptDateTime(const std::string& text);

db::DateTime apptInstant(const QDateTime& at);
QDateTime apptLocal(const db::DateTime& at);

// "(?, ?, ?)" with one placeholder per value, and the values; the caller makes sure there is one.
std::string apptPlaceholders(std::size_t count);
std::vector<db::SqlValue> apptBinds(const std::vector<std::int64_t>& ids);

std::int64_t apptInt(const db::SqlValue& value);
std::optional<std::int64_t> apptOptionalInt(const db::SqlValue& value);
std::optional<std::string> apptOptionalText(const db::SqlValue& value);

// The device that writes: the LAN session's device, else the request's X-Device-Id, else `fallback`.
std::string apptDeviceId(const HttpRequest& request, const std::string& fallback = "primary");

} // namespace glimmerpad::network
