/*
 * Keeps the address field of the reconnect dialog, filled by typing, by reset or by a network
 * scan. Each scan carries a number from generation_, and reset, closed and a successful confirm
 * raise that number, so a late result no longer matches and is dropped.
 */
#include "features/staff/presentation/reconnect_primary_view_model.h"

#include "core/utils/input_validation.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::staff {

namespace {
QString reconnectNothingFound() {
    return tr3(QStringLiteral("No Primary found on this network. Enter the IP manually."),
               QStringLiteral("在此網路上找不到主機，請手動輸入 IP。"),
               QStringLiteral("在此网络上找不到主机，请手动输入 IP。"));
}
} // namespace

ReconnectPrimaryViewModel::ReconnectPrimaryViewModel(QObject* parent) : QObject(parent) {}

ReconnectPrimaryViewModel::~ReconnectPrimaryViewModel() {
    *alive_ = false;
}

void ReconnectPrimaryViewModel::setModel(StaffSessionModel* model) {
    model_ = model;
    emit changed();
}

void ReconnectPrimaryViewModel::setAddress(const QString& address) {
    if (address_ == address)
        return;
    address_ = address;
    error_.clear();
    emit changed();
}

void ReconnectPrimaryViewModel::reset(const QString& initial) {
    ++generation_;
    address_ = initial;
    error_.clear();
    scanning_ = false;
    emit changed();
}

void ReconnectPrimaryViewModel::confirm() {
    const QString trimmed = address_.trimmed();
    if (utils::isValidIpv4(trimmed)) {
        ++generation_;
        scanning_ = false;
        emit changed();
        emit accepted(trimmed);
        return;
    }
    // generation_ stays as it is here, so a running scan can still fill the field and clear this
    // error.
    error_ = tr3(QStringLiteral("Enter a valid IP address, e.g. 192.168.1.10."),
                 QStringLiteral("請輸入正確的 IP 位址，例如 192.168.1.10。"),
                 QStringLiteral("请输入正确的 IP 位址，例如 192.168.1.10。"));
    emit changed();
}

void ReconnectPrimaryViewModel::closed() {
    ++generation_;
    scanning_ = false;
    emit changed();
}

void ReconnectPrimaryViewModel::scan() {
    if (scanning_)
        return;
    runScan(++generation_);
}

QCoro::Task<> ReconnectPrimaryViewModel::runScan(std::uint64_t generation) {
    const std::shared_ptr<bool> alive = alive_;
    scanning_ = true;
    emit changed();
    std::optional<QString> found;
    bool failed = false;
    try {
        // Without a model or a scan hook, found stays empty and the scan ends like one that found
        // nothing.
        if (model_ && model_->hooks().scanForPrimary)
            found = co_await model_->hooks().scanForPrimary();
    } catch (...) {
        failed = true;
    }
    // If scan 5 is running, closed makes generation_ 6 and the result of 5 is dropped. scanning_
    // is left alone, since by then it may belong to a newer scan.
    if (!*alive || generation != generation_)
        co_return;
    scanning_ = false;
    if (!failed && found) {
        address_ = *found;
        error_.clear();
    } else {
        emit toastError(reconnectNothingFound());
    }
    emit changed();
}

} // namespace glimmerpad::staff
