#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace glimmerpad {

// The words of a screen's feature for the refusals its routes give: the reply's "error" text in,
// the staff's words in the active language out; none for a text the feature does not know.
using RefusalTexts = std::function<std::optional<QString>(const std::string& error)>;

// What staff read when a request of a screen failed, in the active language. Never the server's
// code or the exception's text: a refusal the feature names gets its words; the sign-in and
// permission refusals, a primary that cannot be reached or did not answer, a reply that cannot be
// read and a fault on the primary each get one text of their own; anything else a general one.
QString errorTextForStaff(const std::exception_ptr& failure, const RefusalTexts& refusals = {});

} // namespace glimmerpad
