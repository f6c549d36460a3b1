#pragma once

#include "core/terminal/payment_terminal.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::terminal::testing {

// The terminal failure an operation ends with; a test failure when it answers instead.
inline PaymentTerminalException failureOf(QCoro::Task<PaymentResult> task) {
    try {
        test::waitFor(std::move(task));
    } catch (const PaymentTerminalException& e) {
        return e;
    }
    ADD_FAILURE() << "no failure";
    return PaymentTerminalException("none");
}

} // namespace glimmerpad::terminal::testing
