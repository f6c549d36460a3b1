#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QJSEngine;
class QQmlEngine;

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::staff {

class OwnerPinResetPort;

// Where the staff screens find the client of the primary: the composition root sets the source
// once (read afresh at each use, so a new primary address is followed); tests set their own.
class StaffServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static StaffServices& instance();
    static StaffServices* create(QQmlEngine*, QJSEngine*);

    void setClientSource(std::function<std::shared_ptr<network::ApiClient>()> source) {
        clientSource_ = std::move(source);
    }
    // None until a source is set or while the device has no primary.
    std::shared_ptr<network::ApiClient> client() const { return clientSource_ ? clientSource_() : nullptr; }

    void setOwnerPinResetSource(std::function<std::shared_ptr<OwnerPinResetPort>()> source) {
        ownerResetSource_ = std::move(source);
    }
    std::shared_ptr<OwnerPinResetPort> ownerPinReset() const {
        return ownerResetSource_ ? ownerResetSource_() : nullptr;
    }

private:
    StaffServices() = default;
    std::function<std::shared_ptr<network::ApiClient>()> clientSource_;
    std::function<std::shared_ptr<OwnerPinResetPort>()> ownerResetSource_;
};

} // namespace glimmerpad::staff
