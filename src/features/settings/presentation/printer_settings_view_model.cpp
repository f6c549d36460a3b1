/*
 * Holds a draft of the device's printer settings and the store's receipt language, and runs the
 * slow work around it: load, save, test print and two scans. The constructor fills the printer
 * part from the device, while load fetches the language from the repository. Edits change members
 * and emit changed; formConfig then turns the address and port texts into a config for saving, for
 * the test print and for tracking the draft. The public actions hand their coroutines to form_,
 * and testing_ and alive_ guard what happens around the awaits.
 */
#include "features/settings/presentation/printer_settings_view_model.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/receipt/receipt_encoder.h"
#include "core/receipt/receipt_op.h"
#include "core/utils/detach.h"
#include "features/settings/data/settings_repository.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/failure_text.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QRegularExpression>

#include <utility>

namespace glimmerpad::settings {

namespace {

// Holds the repository until the primary has answered.
QCoro::Task<std::string> readReceiptLanguage(std::shared_ptr<SettingsRepository> repository) {
    co_return co_await repository->getReceiptLanguage();
}

// Both parameters are taken by value so that they live in the coroutine's frame. A reference to
// the caller's temporary string would dangle once the write suspends.
QCoro::Task<> writeReceiptLanguage(std::shared_ptr<SettingsRepository> repository, std::string language) {
    co_await repository->setReceiptLanguage(language);
}

QString unreachableText() {
    return tr3("Printer unreachable. Check the connection.", "無法連線印表機，請檢查連線。", "无法连接打印机，请检查连接。");
}

void fileTransportFailure(const ScreenServices& services, const char* step, const printing::ReceiptTransportException& e) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = std::string("PrinterSettingsScreen.") + step + " failed: " + e.what();
    draft.context["kind"] = obs::errorTypeName(e);
    services.file(std::move(draft));
}

} // namespace

QString formatPrinterIpInput(const QString& before, const QString& after) {
    QString text;
    for (QChar c : after)
        if ((c.isDigit() && c.unicode() < 128) || c == u'.')
            text += c;
    // Runs of dots shrink to one first, so removing a single leading dot is enough: "..1" becomes
    // ".1", then "1".
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    text.replace(dots, QStringLiteral("."));
    if (text.startsWith(u'.'))
        text.remove(0, 1);
    // Splitting an empty text still gives one empty part, so parts.last() below has something to
    // read.
    QStringList parts = text.split(u'.');
    while (parts.size() > 4)
        parts.removeLast();
    for (QString& part : parts)
        part = part.left(3);
    QString out = parts.join(u'.');
    // Growing text means typing, not deleting. From "192.16" to "192.168" the result is
    // "192.168."; from "192.168." back to "192.168" no dot is added, or backspace could never get
    // past it. The fourth part gets none.
    if (after.size() > before.size() && !out.endsWith(u'.') && parts.size() < 4 && parts.last().size() == 3)
        out += u'.';
    return out;
}

int printerPortOf(const QString& text) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    // Empty, overflowing and out-of-range texts all end at 9100: "0" and "70000" do, while "515"
    // stays 515.
    return ok && port >= 1 && port <= 65535 ? port : 9100;
}

PrinterSettingsViewModel::PrinterSettingsViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), form_(deps_.services, [this] { emit changed(); }) {
    if (deps_.printer) {
        config_ = deps_.printer->config();
        address_ = config_.networkIp;
        port_ = QString::number(config_.networkPort);
    }
    // The draft goes through formConfig, so texts that mean the same config count as equal: an
    // emptied port field still gives 9100.
    form_.trackDraft<std::pair<printing::PrinterConfig, QString>>([this] { return std::pair(formConfig(), language_); });
    form_.askBeforeLeaving(deps_.navigation, [this] { return saveNow(); });
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
}

// Coroutines hold their own copy of this shared flag, so after an await they can tell that the
// object is gone.
PrinterSettingsViewModel::~PrinterSettingsViewModel() {
    *alive_ = false;
}

void PrinterSettingsViewModel::load() { form_.start(loadNow()); }

QCoro::Task<> PrinterSettingsViewModel::loadNow() {
    std::function<QCoro::Task<std::string>()> read = [repository = deps_.repository] {
        return readReceiptLanguage(repository());
    };
    // Load touches the language alone; the printer settings were already read in the constructor.
    std::function<void(std::string)> apply = [this](std::string language) { language_ = QString::fromStdString(language); };
    co_await form_.load(std::move(read), std::move(apply));
}

void PrinterSettingsViewModel::setTransport(const QString& name) {
    // Any name other than "network" or "usb" turns the printer off.
    config_.transport = name == u"network" ? printing::PrinterTransport::network
                      : name == u"usb"   ? printing::PrinterTransport::usb
                                         : printing::PrinterTransport::none;
    emit changed();
}

QString PrinterSettingsViewModel::editAddress(const QString& text) {
    // The stored address serves as the previous text, by which the formatter tells typing from
    // deleting.
    address_ = formatPrinterIpInput(address_, text);
    emit changed();
    return address_;
}

void PrinterSettingsViewModel::setPort(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
    // The text may be empty or out of range while it is being edited. "91a0" is kept as "910", and
    // the range is applied in printerPortOf when a config is built.
    port_ = digits;
    emit changed();
}

// An unknown key changes no switch, though changed is still emitted.
void PrinterSettingsViewModel::setSwitch(const QString& key, bool on) {
    if (key == u"autoPrint")
        config_.autoPrint = on;
    else if (key == u"openDrawer")
        config_.openDrawer = on;
    else if (key == u"customerCopyForCard")
        config_.autoPrintCustomerCopyForCard = on;
    emit changed();
}

void PrinterSettingsViewModel::setReceiptLanguage(const QString& language) {
    language_ = language;
    emit changed();
}

printing::PrinterConfig PrinterSettingsViewModel::formConfig() const {
    // While the form is edited, config_ still holds the old address and port; the two text members
    // are the current ones and replace them in this copy.
    printing::PrinterConfig c = config_;
    c.networkIp = address_.trimmed();
    c.networkPort = printerPortOf(port_);
    return c;
}

void PrinterSettingsViewModel::persistPerDevice() {
    if (deps_.printer)
        deps_.printer->write(formConfig());
}

void PrinterSettingsViewModel::save() {
    // Keeps a second tap from starting another save while one runs. The guard sits here and not in
    // saveNow, which the question before leaving also calls.
    if (form_.saving())
        return;
    form_.start(saveNow());
}

QCoro::Task<> PrinterSettingsViewModel::saveNow() {
    // The device settings written before a failed language write stay written.
    std::function<QCoro::Task<>()> write = [this] {
        // The device's settings are written before the repository's coroutine is even created, so
        // they don't wait for its answer.
        persistPerDevice();
        return writeReceiptLanguage(deps_.repository(), language_.toStdString());
    };
    std::function<QString()> done = [] { return tr3("Settings saved", "設定已儲存", "设置已保存"); };
    co_await form_.save(std::move(write), std::move(done));
}

// Uses no form state, so each test prints the same content: Latin and Chinese text, an amount row,
// feeds and a cut.
QByteArray PrinterSettingsViewModel::testReceipt() {
    using namespace receipt;
    const ReceiptOps ops{
        RuleOp{true},
        TextOp{QStringLiteral("TEST RECEIPT"), ReceiptAlign::center, true, false},
        FeedOp{1},
        TextOp{QStringLiteral("Chinese test:"), ReceiptAlign::center},
        TextOp{QString::fromUtf8("中文測試 你好"), ReceiptAlign::center},
        RowOp{QString::fromUtf8("小計"), QStringLiteral("$12.34"), false},
        TextOp{QStringLiteral("Subtotal"), ReceiptAlign::left},
        FeedOp{2},
        CutOp{},
    };
    return ReceiptEncoder::encode(ops);
}

void PrinterSettingsViewModel::testPrint() {
    // QCoro tasks run at once up to their first suspension, so testing_ is already set when
    // form_.start receives the task, and a second tap stops here.
    if (testing_)
        return;
    form_.start(testPrintNow());
}

QCoro::Task<> PrinterSettingsViewModel::testPrintNow() {
    const std::shared_ptr<bool> alive = alive_;
    // The toast pointer is copied before the await so that it is not read through this object
    // afterwards.
    AppToast* toast = deps_.services.toast;
    testing_ = true;
    emit changed();
    // Each way out must call this, or testing_ would stay true and block later test prints. It
    // does nothing once the object is gone.
    const auto done = [this, alive] {
        if (*alive) {
            testing_ = false;
            emit changed();
        }
    };
    try {
        // The test prints to what the form holds; the device keeps its printer until Save.
        const printing::PrinterConfig config = formConfig();
        if (config.transport == printing::PrinterTransport::none) {
            if (toast)
                toast->error(tr3("No printer set up. Configure it in Settings.", "尚未設定印表機，請至設定中設定。",
                                 "尚未设置打印机，请至设置中设置。"));
            done();
            co_return;
        }
        std::unique_ptr<printing::ReceiptTransport> transport = deps_.transport(config);
        const QByteArray bytes = testReceipt();
        // The transport and the bytes are locals of the coroutine, so both last until the send has
        // finished.
        co_await transport->send(bytes);
        if (*alive && toast)
            toast->success(tr3("Test receipt sent", "已送出測試收據", "已送出测试收据"));
    } catch (const printing::ReceiptTransportException& e) {
        qDebug().noquote() << "[PrinterSettingsScreen] test print failed:" << e.what();
        fileTransportFailure(deps_.services, "_testPrint", e);
        if (*alive && toast)
            toast->error(unreachableText());
    } catch (...) {
        // Other exceptions are not turned into a toast here: the flag is cleared, then the
        // exception goes on to whoever awaits the task.
        done();
        throw;
    }
    done();
}

void PrinterSettingsViewModel::scanNetwork() {
    if (form_.scanning())
        return;
    form_.start(scanNetworkNow());
}

QCoro::Task<> PrinterSettingsViewModel::scanNetworkNow() {
    std::function<QString()> none = [] { return tr3("No printers found on network", "網絡上找不到打印機", "网络上找不到打印机"); };
    std::function<QString()> title = [] { return tr3("Printer IP", "印表機 IP", "打印机 IP"); };
    // A picked address replaces the field's text without passing the formatter, and reaches the
    // device on the next save.
    std::function<void(QString)> take = [this](QString address) {
        address_ = std::move(address);
        emit changed();
    };
    co_await form_.scanAndPick(deps_.scanNetwork, std::move(none), std::move(title), true, std::move(take));
}

void PrinterSettingsViewModel::scanUsb() {
    form_.start(scanUsbNow());
}

QCoro::Task<> PrinterSettingsViewModel::scanUsbNow() {
    const std::shared_ptr<bool> alive = alive_;
    AppToast* toast = deps_.services.toast;
    QList<QPair<QString, QString>> printers;
    try {
        printers = co_await deps_.discoverUsb();
    } catch (const printing::ReceiptTransportException& e) {
        qDebug().noquote() << "[PrinterSettingsScreen] USB discover failed:" << e.what();
        fileTransportFailure(deps_.services, "_scanUsb", e);
        if (*alive && toast)
            toast->error(QString::fromUtf8(e.what()));
        co_return;
    }
    // The page may have closed during the search, so the flag is checked before the dialogs are
    // read from deps_.
    if (!*alive)
        co_return;
    if (printers.isEmpty()) {
        // A search that succeeds but finds nothing shows the unreachable text, while a failed one
        // shows the exception's own words.
        if (toast)
            toast->error(unreachableText());
        co_return;
    }
    KitDialogs* dialogs = deps_.services.dialogs;
    if (!dialogs)
        co_return;
    std::vector<KitDialogs::PickerOption> options;
    for (const auto& [label, name] : printers)
        options.push_back({label, name, name});
    const QString title = tr3("USB device", "USB 裝置", "USB 设备");
    const std::optional<QString> picked = co_await dialogs->pickSettingsOption(std::move(options), title);
    // The dialog is a second wait, so the flag is checked again. Without a pick the earlier device
    // stays; a pick changes the form and is stored on save.
    if (picked && *alive) {
        config_.usbDevice = *picked;
        emit changed();
    }
}

} // namespace glimmerpad::settings
