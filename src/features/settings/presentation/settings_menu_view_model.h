#pragma once

#include "core/device/change_listeners.h"
#include "core/terminal/terminal_config.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::router {
class StaffSessionGate;
}
namespace glimmerpad::device {
class DevicePreferences;
}

namespace glimmerpad::settings {

class CatalogueQueries;
class LocaleNotifier;
class SettingsProviders;

// A rate as the menu shows it: percent with two decimals, a whole percent without them.
QString menuRatePercent(double rate);
// "Service 8.88% · Product 6% · Tip on subtotal + tax" in the active language.
QString taxAndTipSummary(double serviceRate, double productRate, bool tipBaseIncludesTax);
// The count of categories; none: still loading or failed.
QString categoryCountText(std::optional<std::size_t> count);
QString activeStaffCountText(std::optional<std::size_t> count);
QString resourceCountText(std::optional<std::size_t> count);
QString terminalSummaryText(const terminal::TerminalConfig& config);

// The settings menu: the live one-line summaries of its tiles and which of the gated tiles show.
// Every summary falls back to its fixed text while its value loads or cannot be read.
class SettingsMenuViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(QString taxSummary READ taxSummary NOTIFY changed)
    Q_PROPERTY(QString categorySummary READ categorySummary NOTIFY changed)
    Q_PROPERTY(QString staffSummary READ staffSummary NOTIFY changed)
    Q_PROPERTY(QString resourceSummary READ resourceSummary NOTIFY changed)
    Q_PROPERTY(QString terminalSummary READ terminalSummary NOTIFY changed)
    Q_PROPERTY(QString versionLabel READ versionLabel CONSTANT)
    Q_PROPERTY(bool showCertificateRecords READ showCertificateRecords NOTIFY changed)
    Q_PROPERTY(bool showBackup READ showBackup CONSTANT)
    Q_PROPERTY(bool showExit READ showExit CONSTANT)

public:
    struct Deps {
        ScreenServices services;
        SettingsProviders* settings = nullptr;
        CatalogueQueries* catalogue = nullptr;  // none: the category tile keeps its fixed text
        router::StaffSessionGate* staff = nullptr;
        device::DevicePreferences* preferences = nullptr;  // the device's terminal configuration
        // The active staff and the device's resources, counted once per showing.
        std::function<QCoro::Task<std::size_t>()> countActiveStaff;
        std::function<QCoro::Task<std::size_t>()> countResources;
        std::string versionLabel;
        bool prodBuild = false;
        // The exit flow of the last tile; none: the tile is not shown.
        std::function<QCoro::Task<>()> exitFlow;
    };

    explicit SettingsMenuViewModel(Deps deps, QObject* parent = nullptr);
    ~SettingsMenuViewModel() override;

    QString taxSummary() const;
    QString categorySummary() const;
    QString staffSummary() const { return activeStaffCountText(staffCount_); }
    QString resourceSummary() const { return resourceCountText(resourceCount_); }
    QString terminalSummary() const;
    // Nothing while the version cannot be read (a label without a number).
    QString versionLabel() const {
        return deps_.versionLabel.size() > 1 ? QString::fromStdString(deps_.versionLabel) : QString();
    }
    bool showCertificateRecords() const { return certificateRecords_; }
    bool showBackup() const { return !deps_.prodBuild; }
    bool showExit() const { return static_cast<bool>(deps_.exitFlow); }

    // Reads the counts (and the terminal configuration) again.
    Q_INVOKABLE void load();
    Q_INVOKABLE void exitProgram();

signals:
    void changed();

private:
    static QCoro::Task<> count(QPointer<SettingsMenuViewModel> self, std::function<QCoro::Task<std::size_t>()> counter,
                               std::optional<std::size_t> SettingsMenuViewModel::*into);

    Deps deps_;
    // Read from the session whenever it changes, never at a later read.
    bool certificateRecords_ = false;
    std::optional<std::size_t> staffCount_;
    std::optional<std::size_t> resourceCount_;
    std::shared_ptr<void> categoriesWatch_;
    device::Subscription staffWatch_;
};

// The display language: the selected chip follows the running language; a tap stores the choice,
// and the program switches once it is stored.
class LanguageSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(QString selected READ selected NOTIFY changed)

public:
    LanguageSettingsViewModel(ScreenServices services, LocaleNotifier* locale, QObject* parent = nullptr);

    QString selected() const;
    // Stores the language of the code ("en", "zh", "zh-Hans"), the selected one too. A write that
    // fails leaves the language as it was; it is filed as a crash event, nothing is shown.
    Q_INVOKABLE void choose(const QString& code);

signals:
    void changed();

private:
    ScreenServices services_;
    QPointer<LocaleNotifier> locale_;
};

} // namespace glimmerpad::settings
