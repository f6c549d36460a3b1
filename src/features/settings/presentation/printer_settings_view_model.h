#pragma once

#include "core/printing/printer_config.h"
#include "core/printing/receipt_transport.h"
#include "features/settings/presentation/settings_form_frame.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace glimmerpad::boot {
class ShellNavigation;
}

namespace glimmerpad::settings {

class SettingsRepository;

// The address field after an edit from `before` to `after`: digits and dots only, no repeated or
// leading dot, at most four parts of three digits, and a dot added after a third digit typed in
// one of the first three parts.
QString formatPrinterIpInput(const QString& before, const QString& after);
// The port field as a port: 9100 when it is not a decimal number from 1 to 65535.
int printerPortOf(const QString& text);

// This device's receipt printer (off, network or USB, with its three printing switches, kept in
// the device's preferences) and the store's receipt language: the network scan, the USB list and
// a fixed test receipt. Left with changes, it asks whether to save them first.
class PrinterSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(QString transport READ transport NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(QString port READ port NOTIFY changed)
    Q_PROPERTY(QString usbDevice READ usbDevice NOTIFY changed)
    Q_PROPERTY(bool autoPrint READ autoPrint NOTIFY changed)
    Q_PROPERTY(bool openDrawer READ openDrawer NOTIFY changed)
    Q_PROPERTY(bool customerCopyForCard READ customerCopyForCard NOTIFY changed)
    Q_PROPERTY(QString receiptLanguage READ receiptLanguage NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)

public:
    using TransportFactory = std::function<std::unique_ptr<printing::ReceiptTransport>(const printing::PrinterConfig&)>;
    struct Deps {
        ScreenServices services;
        std::function<std::shared_ptr<SettingsRepository>()> repository;
        printing::PrinterConfigProvider* printer = nullptr;
        // The printers answering on the device's /24 network, ascending.
        std::function<QCoro::Task<QStringList>()> scanNetwork;
        // The attached USB printers as (display name, name).
        std::function<QCoro::Task<QList<QPair<QString, QString>>>()> discoverUsb;
        // The transport of a test print (recorded as a printer breadcrumb).
        TransportFactory transport;
        // Asks before the page with changes is left; none for a page shown alone.
        boot::ShellNavigation* navigation = nullptr;
    };

    explicit PrinterSettingsViewModel(Deps deps, QObject* parent = nullptr);
    ~PrinterSettingsViewModel() override;

    bool loaded() const { return form_.loaded(); }
    QString loadError() const { return form_.loadError(); }
    QString transport() const { return printing::printerTransportName(config_.transport); }
    QString address() const { return address_; }
    QString port() const { return port_; }
    QString usbDevice() const { return config_.usbDevice; }
    bool autoPrint() const { return config_.autoPrint; }
    bool openDrawer() const { return config_.openDrawer; }
    bool customerCopyForCard() const { return config_.autoPrintCustomerCopyForCard; }
    QString receiptLanguage() const { return language_; }
    bool saving() const { return form_.saving(); }
    bool unsaved() const { return form_.unsaved(); }
    bool testing() const { return testing_; }
    bool scanning() const { return form_.scanning(); }

    Q_INVOKABLE void load();
    Q_INVOKABLE void setTransport(const QString& name);
    // The address field's edit; answers the text the field then shows.
    Q_INVOKABLE QString editAddress(const QString& text);
    Q_INVOKABLE void setPort(const QString& text);
    Q_INVOKABLE void setSwitch(const QString& key, bool on);
    Q_INVOKABLE void setReceiptLanguage(const QString& language);
    Q_INVOKABLE void save();
    Q_INVOKABLE void testPrint();
    Q_INVOKABLE void scanNetwork();
    Q_INVOKABLE void scanUsb();

    QCoro::Task<> loadNow();
    QCoro::Task<> saveNow();
    QCoro::Task<> testPrintNow();
    QCoro::Task<> scanNetworkNow();
    QCoro::Task<> scanUsbNow();

    // The fixed test receipt's bytes.
    static QByteArray testReceipt();

signals:
    void changed();

private:
    printing::PrinterConfig formConfig() const;
    void persistPerDevice();

    Deps deps_;
    SettingsForm form_;
    printing::PrinterConfig config_;
    QString address_, port_;
    QString language_ = QStringLiteral("en");
    bool testing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
