#pragma once

#include "core/terminal/terminal_config.h"
#include "features/settings/presentation/settings_form_frame.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace glimmerpad::device {
class DevicePreferences;
}
namespace glimmerpad::boot {
class ShellNavigation;
}

namespace glimmerpad::settings {

// This device's card terminal: whether it has one, its brand, how it is reached and its address on
// the store network (a LAN scan finds it). Kept in the device's preferences; the next card
// operation uses what was saved. A brand change waits until no card operation of this device is
// left unresolved. Left with changes, it asks whether to save them first.
class TerminalSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString brand READ brand NOTIFY changed)
    Q_PROPERTY(QString transport READ transport NOTIFY changed)
    Q_PROPERTY(QString ip READ ip NOTIFY changed)
    Q_PROPERTY(QString ipError READ ipError NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool onTerminalOffered READ onTerminalOffered NOTIFY changed)

public:
    struct Deps {
        ScreenServices services;
        device::DevicePreferences* preferences = nullptr;
        // Whether any card operation of this device is still unresolved (an in-flight marker, a
        // parked unrecorded sale, a pending batch close).
        std::function<bool()> unresolvedCardOperation;
        // The addresses answering on the port on the device's /24 network, ascending.
        std::function<QCoro::Task<QStringList>(int port)> scan;
        // The platform can take card payments on the device itself.
        bool supportsOnTerminal = false;
        // Asks before the page with changes is left; none for a page shown alone.
        boot::ShellNavigation* navigation = nullptr;
    };

    explicit TerminalSettingsViewModel(Deps deps, QObject* parent = nullptr);

    bool enabled() const { return enabled_; }
    QString brand() const { return QString::fromLatin1(terminal::brandName(brand_)); }
    QString transport() const { return QString::fromLatin1(terminal::transportName(transport_)); }
    QString ip() const { return ip_; }
    QString ipError() const { return ipError_; }
    bool saving() const { return form_.saving(); }
    bool unsaved() const { return form_.unsaved(); }
    bool scanning() const { return form_.scanning(); }
    bool onTerminalOffered() const { return deps_.supportsOnTerminal && brand_ == terminal::TerminalBrand::codepay; }

    Q_INVOKABLE void setEnabled(bool on);
    Q_INVOKABLE void setBrand(const QString& name);
    Q_INVOKABLE void setTransport(const QString& name);
    // The IP field's edit (clears a shown error); answers the text the field then shows.
    Q_INVOKABLE QString editIp(const QString& text);
    Q_INVOKABLE void scan();
    Q_INVOKABLE void save();

    QCoro::Task<> scanNow();
    QCoro::Task<> saveNow();
    // The error the IP field shows for the current choices, or empty.
    QString validateIp() const;

signals:
    void changed();

private:
    // What Save writes.
    terminal::TerminalConfig draftConfig() const;

    Deps deps_;
    SettingsForm form_;
    bool enabled_ = false;
    terminal::TerminalBrand brand_ = terminal::TerminalBrand::codepay;
    terminal::TerminalTransport transport_ = terminal::TerminalTransport::lan;
    QString ip_;
    QString ipError_;
};

} // namespace glimmerpad::settings
