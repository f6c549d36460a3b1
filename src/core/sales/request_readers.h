#pragma once

// Readers of the requests of the sale routes (checkout and reversals) over JsonBody: the ticket id of
// the path, rates, counts and texts. Money is read by JsonBody::money. A rate the store cannot figure
// is refused like a member of the wrong type, 400 with its path: further on it would only fail as a
// server error, after rows were read.

#include "core/network/http/http_types.h"
#include "core/network/http/json_body.h"
#include "core/utils/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimmerpad::network {

// A command's body as a JSON object, for JsonBody's readers. Not JSON (or nested past kMaxBodyDepth) is
// 400 "invalid_json", JSON that is no object 400 `notObjectCode`; with `emptyIsObject` an empty body or
// a JSON null reads as {}.
JsonBody readSaleBody(const std::string& text, bool emptyIsObject = false,
                      std::string_view notObjectCode = "invalid_json");

// The ticket id of the path: a whole decimal number in 64 bits, else HttpError 400 "invalid_ticket_id".
std::int64_t ticketPathId(const HttpRequest& request);

// A rate (0.08 for 8 %) as sent; refused beyond what a rate in millionths can hold.
std::optional<double> optionalRate(const JsonBody& body, const std::string& key, std::string_view code = {});

// A count or an id sent as any number and taken whole, toward zero; none when missing or null.
std::optional<std::int64_t> optionalTruncated(const JsonBody& body, const std::string& key,
                                              std::string_view code = {});

// A member that is text when sent: a number or a flag is kept as its JSON text; none when missing or
// null; an object or a list is refused.
std::optional<std::string> optionalTextForm(const JsonBody& body, const std::string& key,
                                            std::string_view code = {});

} // namespace glimmerpad::network
