#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::checkin {
class CloudAccountPort;
}

namespace glimmerpad::tour {

class TourLauncher;
class TourPrefs;

// The help centre behind the top bar's help button: the account notice while this primary's
// cloud account is not active, the guided tours with their completion marks, and the frequently
// asked questions. The sheet answers what was tapped; the tour or the page opens once it closed.
class HelpCenterViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tour feature makes it for the main scaffold")
    Q_PROPERTY(bool accountVisible READ accountVisible NOTIFY changed)
    Q_PROPERTY(QVariantList tours READ tours NOTIFY changed)
    Q_PROPERTY(QVariantList faq READ faq NOTIFY changed)

public:
    struct Ports {
        std::function<bool()> isPrimary;
        std::shared_ptr<checkin::CloudAccountPort> account;
        // The root navigation's go.
        std::function<void(const QString& location)> go;
        // Opens a sheet of the QML module on the root layer and answers its result.
        std::function<QCoro::Task<QVariant>(QUrl url, QVariantMap properties)> show;
        // Starts the chain at the index; its failures go where uncaught ones go.
        std::function<void(int index)> startTour;
    };

    HelpCenterViewModel(TourPrefs* prefs, Ports ports, QObject* parent = nullptr);
    ~HelpCenterViewModel() override;

    bool accountVisible() const { return accountVisible_; }
    QVariantList tours() const;
    QVariantList faq() const;

    // The help button: opens the sheet.
    Q_INVOKABLE void open();
    QCoro::Task<> showHelpCenter();
    // Reads the cloud account status again (also after a change of the device's role).
    Q_INVOKABLE void reload();
    QCoro::Task<> load();

signals:
    void changed();

private:
    TourPrefs* prefs_;
    Ports ports_;
    bool accountVisible_ = false;
    int generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::tour
