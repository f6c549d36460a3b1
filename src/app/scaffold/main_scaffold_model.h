#pragma once

#include "core/utils/timer.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace glimmerpad::network {
struct MoneyFailure;
}
namespace glimmerpad {
class AppToast;
class MoneyFailureListener;
}
namespace glimmerpad::router {
class AppRouter;
class PrivilegePrompt;
class StaffSessionGate;
}

namespace glimmerpad::scaffold {

// The frame around every working screen, as its QML binds it: the rail's items and which one is
// selected, the clock of the top bar and the state of the banners. It keeps no state of its own
// beyond what it reads: the rail is built again whenever what decides it changes.
class MainScaffoldModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MainScaffoldModel belongs to the application")
    Q_PROPERTY(QVariantList railItems READ railItems NOTIFY railChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY railChanged)
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)
    Q_PROPERTY(bool primaryConnected READ primaryConnected NOTIFY primaryConnectedChanged)
    // The cloud-upload notice under the top bar; none when the program gives none.
    Q_PROPERTY(QObject* cloudUploadBanner READ cloudUploadBanner NOTIFY bannersChanged)
    // The notice that this primary may have lost its cloud lease; none when the program gives none.
    Q_PROPERTY(QObject* leaseLostBanner READ leaseLostBanner NOTIFY bannersChanged)

public:
    struct Inputs {
        router::AppRouter* router = nullptr;               // required
        router::StaffSessionGate* session = nullptr;       // required
        router::PrivilegePrompt* prompt = nullptr;         // required
        // The store's appointment module; true while the setting is not known.
        std::function<bool()> appointmentsEnabled;
        // This device has a card terminal; false when nothing says so.
        std::function<bool()> hasCardTerminal;
        std::function<QDateTime()> clock;                  // the local time; the system's when empty
        utils::TimerFactory timers;                        // the event loop's when empty
        QPointer<AppToast> toast;                          // where money failures show; none: nowhere
    };
    static constexpr std::chrono::seconds kClockPeriod{30};

    explicit MainScaffoldModel(Inputs inputs, QObject* parent = nullptr);
    ~MainScaffoldModel() override;

    QVariantList railItems() const;
    // The first item whose route is a text prefix of the current path; 0 (Dashboard) when none is.
    int selectedIndex() const;
    QDateTime now() const { return now_; }
    bool primaryConnected() const { return primaryConnected_; }
    void setPrimaryConnected(bool connected);
    QObject* cloudUploadBanner() const { return cloudUploadBanner_; }
    void setCloudUploadBanner(QObject* banner);
    QObject* leaseLostBanner() const { return leaseLostBanner_; }
    void setLeaseLostBanner(QObject* banner);

    // A tap on the rail item at index.
    Q_INVOKABLE void choose(int index);
    QCoro::Task<> chooseRoute(QString route);
    // A money request that failed: an error toast over the page says what staff can do.
    void showMoneyFailure(const network::MoneyFailure& failure);
    // Tells the rail that the appointment switch or the terminal settings changed.
    void refreshRail();

    // "Thu, Mar 7, 2024 • 9:05 AM": the date and the time of the top bar in the active language.
    // `language` is an AppLanguage as QML reads it (Loc.language).
    Q_INVOKABLE QString clockText(const QDateTime& at, int language) const;

signals:
    void railChanged();
    void nowChanged();
    void primaryConnectedChanged();
    void bannersChanged();

private:
    QStringList routes() const;
    void tick();

    Inputs in_;
    QDateTime now_;
    bool primaryConnected_ = true;
    QPointer<QObject> cloudUploadBanner_;
    QPointer<QObject> leaseLostBanner_;
    std::unique_ptr<utils::Timer> clockTimer_;
    std::unique_ptr<MoneyFailureListener> moneyFailures_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::scaffold
