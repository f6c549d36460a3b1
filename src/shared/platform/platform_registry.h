#pragma once

#include <QString>
#include <QStringList>

#include <any>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace glimmerpad {

// What the host provides of the platform (sound, connectivity, file dialogs, printers, secure
// storage, the time-zone name, printing, sharing, opening links, ...), each behind an interface
// of the application's own. The host fills it once before the application starts; the
// composition root reads from it. A service nobody registered is simply absent.
class PlatformRegistry {
public:
    template <class Interface>
    void provide(const QString& name, std::shared_ptr<Interface> service) {
        services_[std::type_index(typeid(Interface))] = std::move(service);
        order_ << name;
    }

    template <class Interface>
    std::shared_ptr<Interface> get() const {
        const auto it = services_.find(std::type_index(typeid(Interface)));
        if (it == services_.end())
            return {};
        return std::any_cast<std::shared_ptr<Interface>>(it->second);
    }

    // The names in the order they were registered.
    QStringList registeredNames() const { return order_; }

private:
    std::unordered_map<std::type_index, std::any> services_;
    QStringList order_;
};

// The local time-zone name (IANA id), as the platform reports it.
class TimeZoneNameProvider {
public:
    virtual ~TimeZoneNameProvider() = default;
    virtual QString localTimeZoneName() const = 0;
};

// Opens a link in the system's browser or mail program.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QString& url) = 0;
};

// Touch feedback; the desk PCs have none, so every implementation here does nothing.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void selectionClick() {}
    virtual void lightImpact() {}
    virtual void mediumImpact() {}
    virtual void heavyImpact() {}
};

// Plays the short chime of a new notification, without waiting for it to end. A device without an
// audio output plays nothing and that is no failure; false only when the sound cannot be played.
class NotificationChimePlayer {
public:
    virtual ~NotificationChimePlayer() = default;
    virtual bool play() = 0;
};

} // namespace glimmerpad
