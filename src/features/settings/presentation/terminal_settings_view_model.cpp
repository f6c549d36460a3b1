/*
 * Holds the working copy of one device's card terminal choices between the stored TerminalConfig
 * and the page. The constructor turns the stored values into fields, the setters and a picked scan
 * result change only those fields and emit changed, and draftConfig turns them back into a
 * TerminalConfig. Nothing reaches the preferences until saveNow has passed its checks and handed
 * the write to the form. Brand and transport depend on each other, so each setter keeps the pair
 * to a combination that onTerminalOffered allows.
 */
#include "features/settings/presentation/terminal_settings_view_model.h"

#include "core/device/device_preferences.h"
#include "core/utils/input_validation.h"
#include "features/settings/presentation/printer_settings_view_model.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

namespace glimmerpad::settings {

namespace {

// The co_return makes this a coroutine, giving the synchronous write the task shape that
// form_.save takes. The config comes by value, so the coroutine holds its own copy.
QCoro::Task<> writeTerminalConfig(device::DevicePreferences* preferences, terminal::TerminalConfig next) {
    terminal::TerminalConfig::write(*preferences, next);
    co_return;
}

} // namespace

TerminalSettingsViewModel::TerminalSettingsViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), form_(deps_.services, [this] { emit changed(); }) {
    using terminal::TerminalBrand;
    using terminal::TerminalTransport;
    if (deps_.preferences) {
        const terminal::TerminalConfig saved = terminal::TerminalConfig::read(*deps_.preferences);
        brand_ = saved.brand;
        // A stored onTerminal choice counts as enabled only if this device supports it or the
        // brand is dejavoo. For example, codepay with onTerminal on a device without support loads
        // as switched off, while dejavoo with onTerminal loads as enabled and falls to lan below.
        enabled_ = saved.transport == TerminalTransport::lan ||
                   (saved.transport == TerminalTransport::onTerminal &&
                    (deps_.supportsOnTerminal || saved.brand == TerminalBrand::dejavoo));
        transport_ = saved.transport == TerminalTransport::onTerminal && deps_.supportsOnTerminal &&
                             saved.brand == TerminalBrand::codepay
                         ? TerminalTransport::onTerminal
                         : TerminalTransport::lan;
        ip_ = QString::fromStdString(saved.terminalIp);
    }
    form_.trackDraft<terminal::TerminalConfig>([this] { return draftConfig(); });
    form_.askBeforeLeaving(deps_.navigation, [this] { return saveNow(); });
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
}

// Switching off writes transport none but keeps the address and brand, so they are still there
// after a reload. The transport choice is not kept: none loads back as lan.
terminal::TerminalConfig TerminalSettingsViewModel::draftConfig() const {
    terminal::TerminalConfig next;
    next.transport = enabled_ ? transport_ : terminal::TerminalTransport::none;
    next.terminalIp = ip_.trimmed().toStdString();
    next.brand = brand_;
    return next;
}

void TerminalSettingsViewModel::setEnabled(bool on) {
    enabled_ = on;
    emit changed();
}

void TerminalSettingsViewModel::setBrand(const QString& name) {
    // Any name other than "dejavoo" selects codepay.
    brand_ = name == u"dejavoo" ? terminal::TerminalBrand::dejavoo : terminal::TerminalBrand::codepay;
    // Leaving onTerminal here keeps the pair valid. Going back to codepay afterwards stays on lan
    // until setTransport is called.
    if (brand_ == terminal::TerminalBrand::dejavoo && transport_ == terminal::TerminalTransport::onTerminal)
        transport_ = terminal::TerminalTransport::lan;
    emit changed();
}

void TerminalSettingsViewModel::setTransport(const QString& name) {
    // onTerminalOffered looks at the current brand, so the brand has to be set before onTerminal
    // can be accepted; otherwise the request becomes lan.
    transport_ = name == u"onTerminal" && onTerminalOffered() ? terminal::TerminalTransport::onTerminal
                                                              : terminal::TerminalTransport::lan;
    emit changed();
}

QString TerminalSettingsViewModel::editIp(const QString& text) {
    ip_ = formatPrinterIpInput(ip_, text);
    ipError_.clear();
    emit changed();
    return ip_;
}

QString TerminalSettingsViewModel::validateIp() const {
    // The address matters only for an enabled LAN terminal, so an empty or half-typed one doesn't
    // block saving in the other cases.
    if (!enabled_ || transport_ != terminal::TerminalTransport::lan)
        return {};
    const QString ip = ip_.trimmed();
    if (ip.isEmpty())
        return tr3("Enter the terminal's IP address — LAN mode can't reach a terminal without it.",
                   "請輸入終端機的 IP 位址，LAN 模式沒有 IP 就連不上終端機。", "请输入终端机的 IP 位址，LAN 模式没有 IP 就连不上终端机。");
    if (!utils::isValidIpv4(ip))
        return tr3("That doesn't look like an IP address (example: 192.168.0.100).", "這不像是 IP 位址（範例：192.168.0.100）。",
                   "这不像是 IP 位址（范例：192.168.0.100）。");
    return {};
}

void TerminalSettingsViewModel::scan() {
    if (form_.scanning())
        return;
    form_.start(scanNow());
}

QCoro::Task<> TerminalSettingsViewModel::scanNow() {
    // The port is fixed when the scan starts; a brand change during the scan doesn't affect it.
    const int port = brand_ == terminal::TerminalBrand::dejavoo ? terminal::kDejavooPort : terminal::kHubPort;
    std::function<QCoro::Task<QStringList>()> find = [scan = deps_.scan, port] { return scan(port); };
    std::function<QString()> none = [] { return tr3("No terminal found on network", "網絡上找不到終端機", "网络上找不到终端机"); };
    std::function<QString()> title = [] { return tr3("Terminal IP", "終端機 IP", "终端机 IP"); };
    std::function<void(QString)> take = [this](QString address) {
        ip_ = std::move(address);
        emit changed();
    };
    co_await form_.scanAndPick(std::move(find), std::move(none), std::move(title), false, std::move(take));
}

void TerminalSettingsViewModel::save() {
    if (form_.saving())
        return;
    form_.start(saveNow());
}

QCoro::Task<> TerminalSettingsViewModel::saveNow() {
    // Checked here as well as in save(), because the question on leaving the page calls saveNow
    // directly.
    if (form_.saving())
        co_return;
    AppToast* toast = deps_.services.toast;
    const QString error = validateIp();
    if (!error.isEmpty()) {
        ipError_ = error;
        emit changed();
        if (toast)
            toast->error(error);
        co_return;
    }
    if (!deps_.preferences)
        co_return;
    // The brand is compared with what is stored now, so switching away and back is not held up,
    // nor is a change of address or transport alone.
    const terminal::TerminalConfig saved = terminal::TerminalConfig::read(*deps_.preferences);
    if (saved.brand != brand_ && deps_.unresolvedCardOperation && deps_.unresolvedCardOperation()) {
        if (toast)
            toast->error(tr3("An earlier card transaction on this device is still unresolved. Resolve it before switching the terminal brand.",
                             "這台裝置還有未處理完的刷卡交易，請先處理完再切換刷卡機品牌。",
                             "这台设备还有未处理完的刷卡交易，请先处理完再切换刷卡机品牌。"));
        co_return;
    }
    ipError_.clear();
    // The draft is copied before the write, so edits made while saving don't alter what is
    // written.
    const terminal::TerminalConfig next = draftConfig();
    std::function<QCoro::Task<>()> write = [preferences = deps_.preferences, next] {
        return writeTerminalConfig(preferences, next);
    };
    std::function<QString()> done = [] { return tr3("Terminal settings saved", "終端機設定已儲存", "终端机设置已保存"); };
    co_await form_.save(std::move(write), std::move(done));
}

} // namespace glimmerpad::settings
