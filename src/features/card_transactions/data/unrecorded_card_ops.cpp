/*
 * Folds parked terminal sales and refused card writes into one list. mergeUnrecordedCardOps
 * indexes both by order number, lets each parked sale claim the refused sale writes that carry its
 * number, then adds the writes left over. canSendToOwnerQueue reads the fields the merge filled
 * in, so changing what a branch sets also changes what may be sent.
 */
#include "features/card_transactions/data/unrecorded_card_ops.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace glimmerpad::card_transactions {

std::string UnrecordedCardOp::reference() const {
    // std::hash promises equal results only within one run of the program, so this text is no key
    // to store.
    if (unreadableEntry)
        return "unreadable-" + std::to_string(std::hash<std::string>{}(*unreadableEntry));
    std::string out;
    for (const auto& n : merchantOrderNos) {
        if (!out.empty())
            out += ", ";
        out += n;
    }
    return out;
}

// Entries built from a refused write, merged or alone, carry row ids, so of the merge's results
// only a parked sale without a match can pass.
bool UnrecordedCardOp::canSendToOwnerQueue() const {
    return kind == RefusedCardWriteKind::sale && refusedRowIds.empty() && !unreadableEntry && !unconfirmed &&
           !reported && storeId && !merchantOrderNos.empty();
}

std::vector<UnrecordedCardOp> mergeUnrecordedCardOps(const std::vector<terminal::PendingSale>& parked,
                                                     const std::vector<sync::RefusedCardWrite>& refused) {
    // Each write's numbers once, and the sale writes by number, in write order.
    std::vector<std::vector<std::string>> numbers;
    numbers.reserve(refused.size());
    std::unordered_map<std::string, std::vector<std::size_t>> salesByNumber;
    for (std::size_t i = 0; i < refused.size(); ++i) {
        numbers.push_back(refused[i].merchantOrderNos());
        if (refused[i].kind() == RefusedCardWriteKind::sale)
            for (const auto& n : numbers.back())
                salesByNumber[n].push_back(i);
    }
    std::unordered_map<std::string, std::vector<std::size_t>> parkedByNumber;
    for (std::size_t i = 0; i < parked.size(); ++i)
        parkedByNumber[parked[i].mon].push_back(i);

    std::vector<bool> rowUsed(refused.size(), false);
    std::unordered_set<std::string> numberUsed;
    std::vector<UnrecordedCardOp> out;
    for (std::size_t p = 0; p < parked.size(); ++p) {
        const terminal::PendingSale& sale = parked[p];
        // With parked sales A and B and one refused sale write carrying both, A's entry takes the
        // write and both numbers, so B is skipped here and gets no entry of its own.
        if (numberUsed.contains(sale.mon))
            continue;
        std::vector<std::size_t> matches;
        // Indices were added in write order, so the last match is the latest write. The rowUsed
        // test also keeps a write that lists the number twice from matching twice.
        if (const auto it = salesByNumber.find(sale.mon); it != salesByNumber.end())
            for (std::size_t i : it->second)
                if (!rowUsed[i]) {
                    rowUsed[i] = true;
                    matches.push_back(i);
                }
        std::vector<std::string> group{sale.mon};
        for (std::size_t i : matches)
            for (const auto& n : numbers[i])
                if (std::find(group.begin(), group.end(), n) == group.end())
                    group.push_back(n);
        bool unconfirmed = sale.unconfirmed;
        for (const auto& n : group) {
            numberUsed.insert(n);
            if (const auto it = parkedByNumber.find(n); it != parkedByNumber.end())
                for (std::size_t s : it->second)
                    if (s != p && parked[s].unconfirmed)
                        unconfirmed = true;
        }
        UnrecordedCardOp op;
        op.kind = RefusedCardWriteKind::sale;
        op.ticketId = sale.ticketId;
        op.merchantOrderNos = std::move(group);
        op.storeId = sale.storeId;
        // The parked amount and the two flags count only without a refusal; with a match both
        // flags stay false and the latest write supplies amount and refusal code.
        if (matches.empty()) {
            op.amountCents = sale.amountCents;
            op.unconfirmed = unconfirmed;
            op.reported = sale.reportedAt.has_value();
        } else {
            const sync::RefusedCardWrite& last = refused[matches.back()];
            op.amountCents = last.amountCents();
            op.refusal = last.error;
            for (std::size_t i : matches)
                op.refusedRowIds.push_back(refused[i].id);
        }
        out.push_back(std::move(op));
    }
    for (std::size_t i = 0; i < refused.size(); ++i) {
        if (rowUsed[i])
            continue;
        const sync::RefusedCardWrite& write = refused[i];
        UnrecordedCardOp op;
        op.kind = write.kind();
        op.ticketId = write.ticketId();
        op.amountCents = write.amountCents();
        op.merchantOrderNos = numbers[i];
        // The error code wins over the status: no error and status 409 gives "http_409", and a
        // write with neither leaves the refusal empty.
        if (write.error)
            op.refusal = write.error;
        else if (write.status)
            op.refusal = "http_" + std::to_string(*write.status);
        op.refusedRowIds.push_back(write.id);
        out.push_back(std::move(op));
    }
    return out;
}

} // namespace glimmerpad::card_transactions
