// The items card of the left column: the sale by kind under its own headings, like service lines
// side by side as one row with a count, and the edit controls each row offers.

#include "features/checkout/data/checkout_line_grouping.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::checkout {

namespace {

// Builds the lists and maps the items card shows and publishes them again when what they depend on
// changes. rebuild() compares a small snapshot from itemsInputs() with the one last built from,
// and on a difference runs computeItemSections() and computeItemsHeader(). It then refreshes the
// other shown values and the summary rows and emits changed(). The two getters serve the stored
// result, or work it out on the spot before the first build. Code that replaces lines_ has to
// raise linesGeneration_ and then call rebuild(), because the lines themselves are not compared.
QVariantMap section(const QString& kind, const QString& title, QVariantList rows) {
    return {{"kind", kind}, {"title", title}, {"rows", rows}};
}

// "Covered by" names the certificate (or says "Gift Certificate") with its serial, else the package.
std::optional<QString> coveredBy(const GroupedCheckoutLine& g) {
    // The certificate is tested first, so a group with both a certificate and a package is
    // labelled by the certificate.
    if (g.certificateRedemption) {
        const QString name = g.certificateName && !g.certificateName->isEmpty()
                                 ? *g.certificateName
                                 : tr3("Gift Certificate", "服務券", "服务券");
        return name + " #" + g.certificateCode.value_or(QString());
    }
    // A covered group without a package name answers an empty string, not nullopt.
    // computeItemSections() tests for presence, so the row still counts as covered.
    if (g.packageCovered)
        return g.packageName.value_or(QString());
    return std::nullopt;
}

} // namespace

void CheckoutDialogViewModel::rebuild() {
    // The first text worded may install the language's catalogue, whose change of language comes
    // back here: that inner pass only marks the wording as new, and the outer pass reads again.
    if (rebuilding_) {
        // Raising the generation makes itemsInputs() differ from the stored snapshot, which forces
        // the outer loop's next pass to word the rows again.
        ++wordingGeneration_;
        reworded_ = true;
        return;
    }
    rebuilding_ = true;
    do {
        reworded_ = false;
        // The rows are told apart from the rest: most changes (a price, a tender) leave them as
        // they are, and then they are not even built again.
        if (const ItemsBuiltFrom from = itemsInputs(); from != itemsBuiltFrom_) {
            // Both results go into locals first, so the getters keep serving the previous pair
            // until the two are stored together.
            QVariantList sections = computeItemSections();
            QVariantMap header = computeItemsHeader();
            // This is the snapshot taken before the build, not a fresh one. If the wording changed
            // during the build, the stored generation is already behind and the next pass sees the
            // difference.
            itemsBuiltFrom_ = from;
            // Changed inputs can still give equal rows, for instance when only the note's saving
            // state moved, and then the signal is spared. On the first build itemSections_ is
            // empty, so it always goes out.
            if (!itemSections_ || sections != *itemSections_ || header != itemsHeader_) {
                itemSections_ = std::move(sections);
                itemsHeader_ = std::move(header);
                emit itemsChanged();
            }
        }
        shownValues_.update();
        summaryModel_.setRows(summaryRows());
    } while (reworded_);
    // Lowered before changed() goes out, so a listener that calls rebuild() gets a full pass
    // instead of merely marking the wording as new.
    rebuilding_ = false;
    emit changed();
}

CheckoutDialogViewModel::ItemsBuiltFrom CheckoutDialogViewModel::itemsInputs() const {
    // The generation counters stand in for comparing whole lines and texts. The edit controls
    // belong here because the rows carry their flags.
    return {linesGeneration_, wordingGeneration_, lang(), lineEditControls()};
}

QVariantList CheckoutDialogViewModel::itemSections() const {
    // Nothing is stored here: until rebuild() has run, each call computes the list afresh.
    return itemSections_ ? *itemSections_ : computeItemSections();
}

QVariantMap CheckoutDialogViewModel::itemsHeader() const {
    // itemSections_ also tells whether itemsHeader_ is filled, since rebuild() stores the two
    // together.
    return itemSections_ ? itemsHeader_ : computeItemsHeader();
}

QVariantMap CheckoutDialogViewModel::computeItemsHeader() const {
    // Products count by quantity and the other kinds by line: two services and one product of
    // quantity 3 give 2 + 3, shown as "5 Items".
    std::int64_t count = static_cast<std::int64_t>(lines_.services.size() + lines_.giftCards.size() +
                                                   lines_.packages.size() + lines_.vouchers.size());
    for (const auto& p : lines_.products)
        count += p.quantity;
    const QString n = QString::number(count);
    bool redeemed = false;
    // One service redeemed by package or by voucher is enough to show the note.
    for (const auto& s : lines_.services)
        redeemed = redeemed || s.customerPackageId || s.voucherId;
    return {{"title", tr3("Items", "項目", "项目")},
            {"countText", tr3(count == 1 ? QStringLiteral("1 Item") : n + " Items", n + " 個項目", n + " 个项目")},
            {"note", redeemed ? tr3("Package credit applies to eligible services only.", "套票僅適用於符合資格的服務。",
                                    "套票仅适用于符合资格的服务。")
                              : QString()}};
}

QVariantList CheckoutDialogViewModel::computeItemSections() const {
    // Read once, so the rows of one build agree on what may be edited.
    const QVariantMap can = lineEditControls();
    const bool editing = can.value("editing").toBool();
    const bool remove = can.value("remove").toBool();
    const bool duplicate = can.value("duplicate").toBool();
    const bool quantity = can.value("quantity").toBool();
    const bool removeCertificate = can.value("removeCertificate").toBool();
    QVariantList out;

    QVariantList services;
    for (const auto& g : groupCheckoutLines(lines_.services)) {
        const auto label = coveredBy(g);
        // A service row stands for several lines, so it carries the first key, the last key and
        // the whole list. Its count is a number of lines, which is why plus follows "duplicate"
        // and minus follows "remove" instead of "quantity".
        services.push_back(QVariantMap{
            {"kind", "service"},
            {"key", g.lineKeys.front()},
            {"lastKey", g.lineKeys.back()},
            {"keys", g.lineKeys},
            {"name", g.name},
            {"count", g.count},
            {"detail", g.staffName},
            {"coveredText", label ? tr3("Covered by " + *label, "由 " + *label + " 折抵", "由 " + *label + " 折抵") : QString()},
            // Struck out only when the price before the coverage is known: "$0.00" struck would read
            // as if the service had cost nothing.
            {"listPrice", label && g.listPrice ? checkoutMoney(*g.listPrice) : QString()},
            {"price", checkoutMoney(g.price)},
            {"stepper", duplicate || remove},
            {"minus", remove},
            {"plus", duplicate},
            {"overflow", remove},
            {"removeCertificate", g.certificateRedemption.has_value() && removeCertificate},
            {"editing", editing}});
    }
    // A kind without rows gets no section, so no bare heading appears. The other kinds below
    // follow the same rule.
    if (!services.isEmpty())
        out.push_back(section("services", tr3("Services", "服務項目", "服务项目"), services));

    QVariantList products;
    // Each product line keeps its own row, with the unit price multiplied by the quantity. Going
    // from 2 to 1 is a quantity change, while going from 1 to none needs the right to remove.
    for (const auto& p : lines_.products)
        products.push_back(QVariantMap{
            {"kind", "product"},
            {"key", p.key},
            {"lastKey", p.key},
            {"name", p.name},
            {"count", static_cast<int>(p.quantity)},
            {"detail", p.staffName.value_or(QString())},
            {"price", checkoutMoney(p.price.times(p.quantity))},
            {"stepper", quantity || remove},
            // At one, fewer takes the line off.
            {"minus", p.quantity >= 2 ? quantity : remove},
            {"plus", quantity},
            {"overflow", remove},
            {"editing", editing}});
    if (!products.isEmpty())
        out.push_back(section("products", tr3("Products", "產品", "产品"), products));

    QVariantList giftCards;
    // Gift cards are not grouped and carry no stepper keys; the overflow flag is the one edit
    // control they offer.
    for (const auto& g : lines_.giftCards)
        giftCards.push_back(QVariantMap{{"kind", "giftCard"},
                                        {"key", g.key},
                                        {"lastKey", g.key},
                                        {"name", tr3("Gift Card", "禮品卡", "礼品卡")},
                                        {"count", 1},
                                        {"detail", g.code},
                                        {"price", checkoutMoney(g.amount)},
                                        {"overflow", remove},
                                        {"editing", editing}});
    if (!giftCards.isEmpty())
        out.push_back(section("giftCards", tr3("Gift Cards", "禮品卡", "礼品卡"), giftCards));

    QVariantList packages;
    for (const auto& g : groupCheckoutPackages(lines_.packages))
        packages.push_back(QVariantMap{{"kind", "package"},
                                       // "Remove" takes the line added last.
                                       {"key", g.lineKeys.back()},
                                       {"lastKey", g.lineKeys.back()},
                                       {"name", g.line.name},
                                       {"count", g.count()},
                                       {"detail", QString()},
                                       {"price", checkoutMoney(g.total)},
                                       {"overflow", remove},
                                       {"editing", editing}});
    if (!packages.isEmpty())
        out.push_back(section("packages", tr3("Packages", "套餐", "套餐"), packages));

    QVariantList vouchers;
    // Voucher rows are keyed by their code and carry neither stepper, overflow nor editing flags.
    for (const auto& v : lines_.vouchers)
        vouchers.push_back(QVariantMap{{"kind", "voucher"},
                                       {"key", v.code},
                                       {"name", v.name},
                                       {"count", 1},
                                       {"detail", tr3("Gift Certificate · #", "服務券 · #", "服务券 · #") + v.code},
                                       {"price", checkoutMoney(v.price)}});
    if (!vouchers.isEmpty())
        out.push_back(section("vouchers", tr3("Gift Certificates", "服務券", "服务券"), vouchers));
    return out;
}

} // namespace glimmerpad::checkout
