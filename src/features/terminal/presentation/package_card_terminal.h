#pragma once

// The card terminal's side of a customer package refunded or voided with its card money back: the
// card step under the primary's hold, the payout choice of a deposit-paid sale and its finisher.

#include "features/customers/presentation/package_reversal_flow.h"

#include <memory>

namespace glimmerpad::terminal {

struct TerminalServices;

customers::PackageCardTerminalPort packageCardTerminalPort(std::shared_ptr<const TerminalServices> services);

} // namespace glimmerpad::terminal
