/*
 * Folds the sale's lines into display rows that keep the keys of all their members, so an action
 * on a row can reach the lines behind it. Service lines merge only with the row directly before
 * them, while package sales merge across any distance through a keyed index.
 */
#include "features/checkout/data/checkout_line_grouping.h"

#include <map>

namespace glimmerpad::checkout {

std::vector<GroupedCheckoutLine> groupCheckoutLines(const std::vector<models::CheckoutServiceLine>& lines) {
    std::vector<GroupedCheckoutLine> out;
    for (const auto& line : lines) {
        const bool covered = line.customerPackageId.has_value();
        if (!out.empty()) {
            GroupedCheckoutLine& last = out.back();
            // Price and service id are not compared: two otherwise equal lines at 40 and 50 become
            // one row with count 2 and price 90, under the first line's serviceId. A certificate
            // on either side blocks the merge.
            const bool joins = last.name == line.name && last.staffName == line.staffName &&
                               last.staffInitials == line.staffInitials && last.packageCovered == covered &&
                               last.packageName == line.packageName && last.source == line.origin &&
                               !last.certificateRedemption && !line.voucherId;
            if (joins) {
                ++last.count;
                last.price += line.price;
                last.lineKeys.push_back(line.key);
                // A covered group adds up the prices before redemption, a missing one counting as
                // zero. An uncovered line keeps its own preRedeemPrice while alone and loses it
                // once a second line joins.
                if (last.packageCovered)
                    last.listPrice = last.listPrice.value_or(Money()) + line.preRedeemPrice.value_or(Money());
                else
                    last.listPrice.reset();
                continue;
            }
        }
        GroupedCheckoutLine g;
        g.name = line.name;
        g.staffName = line.staffName;
        g.staffInitials = line.staffInitials;
        g.price = line.price;
        g.source = line.origin;
        g.lineKeys = {line.key};
        g.serviceId = line.serviceId;
        g.packageCovered = covered;
        g.listPrice = line.preRedeemPrice;
        g.packageName = line.packageName;
        g.certificateRedemption = line.voucherId;
        g.certificateCode = line.voucherCode;
        g.certificateName = line.voucherName;
        out.push_back(std::move(g));
    }
    return out;
}

std::vector<GroupedCheckoutPackage> groupCheckoutPackages(const std::vector<models::CheckoutPackageLine>& lines) {
    std::vector<GroupedCheckoutPackage> out;
    // Maps a key to a position in out; a position stays valid when the vector reallocates, which a
    // pointer would not.
    std::map<QString, std::size_t> index;
    for (const auto& line : lines) {
        // An absent staff member is its own value: a line with staff never joins one without.
        const QString key = line.name + QLatin1Char('|') + line.packageType + QLatin1Char('|') +
                            QString::number(line.price.cents()) + QLatin1Char('|') +
                            (line.staffId ? QString::number(*line.staffId) : QStringLiteral("-"));
        // out.size() is read before the push below, so a new key gets the position its group is
        // about to take. For a known key the stored position is left as it was.
        const auto [it, added] = index.try_emplace(key, out.size());
        if (added) {
            out.push_back(GroupedCheckoutPackage{line, {line.key}, line.price});
            continue;
        }
        // The first line stays as the group's sample while keys and total grow: two sales at 300
        // give count() 2 and total 600.
        out[it->second].lineKeys.push_back(line.key);
        out[it->second].total += line.price;
    }
    return out;
}

} // namespace glimmerpad::checkout
