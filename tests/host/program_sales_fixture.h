#pragma once

// The sales a desk makes against the running program: a ticket of one service, its cash checkout,
// a refund and the close-out of the day's cash session, as a device sends them.

#include "program_fixture.h"

#include <QString>

#include <cstdint>
#include <string>

namespace glimmerpad::test {

// A service the demonstration store sells and a stylist who gives it, read from the store file
// while the program is stopped.
struct ProgramMenu {
    std::int64_t serviceId = 0;
    std::int64_t staffId = 0;
    static ProgramMenu read(const QString& storePath);
};

// Starts the demonstration store once and stops it cleanly, its log folded into the store: a test
// then begins on a loaded store whose next start opens a new log. The menu it sells.
ProgramMenu seedProgramStore(ProgramDataDirectory& data, const ProgramProcess::Options& options = {});

// Points the device at the program and signs the owner in; false (with a failure) when refused.
bool signInOwner(ProgramClient& device, const ProgramProcess& program);

// A new open ticket of the menu's service; 0 when it was refused (a failure is added).
std::int64_t openTicket(ProgramClient& device, const ProgramMenu& menu, const std::string& key = {});
// The ticket's amount due, as the checkout's quote gives it.
double ticketTotal(ProgramClient& device, std::int64_t ticket);
ProgramReply checkOutInCash(ProgramClient& device, std::int64_t ticket, double total, const std::string& key);
ProgramReply refundAmount(ProgramClient& device, std::int64_t ticket, double amount, const std::string& key);
// The id of the open cash session, 0 when there is none.
std::int64_t openSessionId(ProgramClient& device);
ProgramReply closeSession(ProgramClient& device, std::int64_t session, const std::string& key);

} // namespace glimmerpad::test
