/*
 * Decides from the kind of failure and the retries already made whether a ticket read is worth
 * repeating, and after what wait.
 */
#include "features/ticket/data/ticket_read_retry.h"

#include "core/network/http/api_error.h"

#include <algorithm>

namespace glimmerpad::ticket {

std::optional<std::chrono::milliseconds> ticketReadRetryDelay(int retriesSoFar, const std::exception_ptr& error) {
    if (!error || retriesSoFar >= 3)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        // An error that carries a reply shows the server answered, so repeating stops here.
        if (e.reply)
            return std::nullopt;
        using K = network::ApiErrorKind;
        const bool noReply = e.kind == K::connectionError || e.kind == K::connectionTimeout || e.kind == K::sendTimeout ||
                             e.kind == K::receiveTimeout || e.kind == K::badCertificate;
        if (!noReply)
            return std::nullopt;
        // Retries 0, 1 and 2 wait 200, 400 and 800 ms.
        return std::min(std::chrono::milliseconds(200 << retriesSoFar), std::chrono::milliseconds(2000));
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace glimmerpad::ticket
