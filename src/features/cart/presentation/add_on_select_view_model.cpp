/*
 * Lets the cashier tick add-ons for one service and hands back the ticked ones as cart services.
 * Ticks are kept as service ids beside the offered list, and the rows, main label and result are
 * derived from the two together. toggle works until an answer is given; confirm, skip and dismiss
 * all end in finish, which keeps the first answer and signals it.
 */
#include "features/cart/presentation/add_on_select_view_model.h"

#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::checkin {

AddOnSelectViewModel::AddOnSelectViewModel(QString serviceName, std::vector<AddOnService> offered, Options options,
                                           QObject* parent)
    : QObject(parent), serviceName_(std::move(serviceName)), offered_(std::move(offered)), options_(std::move(options)) {}

QString AddOnSelectViewModel::title() const {
    return tr3("Add-ons for " + serviceName_, serviceName_ + " 的加購項目", serviceName_ + " 的加购项目");
}

QString AddOnSelectViewModel::shownName(const AddOnService& a) const {
    // The alternate name needs a configured language equal to the app's language and a non-empty
    // alternate; otherwise the plain service name is shown, so a row is not left blank by an empty
    // alternate.
    if (options_.altNameLanguage && *options_.altNameLanguage == options_.appLanguage && a.nameAlt &&
        !a.nameAlt->isEmpty())
        return *a.nameAlt;
    return a.service.name;
}

QVariantList AddOnSelectViewModel::rows() const {
    QVariantList out;
    for (const auto& a : offered_)
        out.push_back(QVariantMap{{"name", shownName(a)},
                                  {"priceText", utils::formatMoney(a.service.price.dollars())},
                                  {"ticked", ticked_.count(a.service.id) > 0}});
    return out;
}

QString AddOnSelectViewModel::emptyText() const {
    if (!offered_.empty())
        return {};
    // A load failure is tested first, so it wins over noneAvailable when both flags are set.
    if (options_.loadFailed)
        return tr3("Couldn't load add-ons. Please try again.", "無法載入加購項目，請稍後再試。", "无法加载加购项目，请稍后再试。");
    if (options_.noneAvailable)
        return tr3("No add-ons available", "沒有可加入的加購項目", "没有可加入的加购项目");
    return tr3("All add-ons already added", "加購項目已全部加入", "加购项目已全部加入");
}

QString AddOnSelectViewModel::mainLabel() const {
    std::size_t n = 0;
    for (const auto& a : offered_)
        n += ticked_.count(a.service.id);
    if (n == 1)
        return tr3("Add 1 add-on", "加入 1 項", "加入 1 项");
    if (n > 1) {
        const QString count = QString::number(n);
        return tr3("Add " + count + " add-ons", "加入 " + count + " 項", "加入 " + count + " 项");
    }
    return options_.onDemand ? tr3("Close", "關閉", "关闭") : tr3("Continue without add-ons", "不加，繼續", "不加，继续");
}

void AddOnSelectViewModel::toggle(int index) {
    if (answered_ || index < 0 || index >= static_cast<int>(offered_.size()))
        return;
    const std::int64_t id = offered_[static_cast<std::size_t>(index)].service.id;
    // erase returns 0 when the id was not ticked, and that is the case in which it gets inserted.
    if (!ticked_.erase(id))
        ticked_.insert(id);
    emit changed();
}

void AddOnSelectViewModel::confirm() {
    // Rebuilt from the offered list: never a service that was not offered, never one twice.
    std::vector<CartService> chosen;
    std::set<std::int64_t> taken;
    for (const auto& a : offered_)
        if (ticked_.count(a.service.id) && taken.insert(a.service.id).second)
            chosen.push_back(a.service);
    finish(std::move(chosen));
}

void AddOnSelectViewModel::skip() {
    finish({});
}

void AddOnSelectViewModel::dismiss() {
    finish({});
}

void AddOnSelectViewModel::finish(std::vector<CartService> chosen) {
    if (answered_)
        return;
    // The flag and the choice are set before the signal, so a slot on finished reads the final
    // chosen(), and a second answer given from that slot is ignored.
    answered_ = true;
    chosen_ = std::move(chosen);
    emit finished();
}

} // namespace glimmerpad::checkin
