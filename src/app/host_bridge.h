#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>

namespace glimmerpad {

class PlatformRegistry;

// The application's only way to ask things of the program that hosts it, besides drawing.
// The host installs one handler per named channel; the application calls methods on them.
// A channel nobody handles, and a method a handler does not know, answer NotImplemented.
class HostBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("HostBridge is provided by the host program")
    Q_PROPERTY(QStringList arguments READ arguments CONSTANT)

public:
    enum class Reply { Success, NotImplemented, Failed };
    Q_ENUM(Reply)

    static constexpr const char* keyboardChannel = "glimmerpad/keyboard";
    static constexpr const char* windowChannel = "glimmerpad/window";

    using MethodHandler = std::function<Reply(const QString& method, const QVariant& arguments)>;

    explicit HostBridge(QStringList arguments = {}, QObject* parent = nullptr);

    // The program's command-line arguments without the program path, exactly as the host got them.
    QStringList arguments() const { return arguments_; }

    // Installs (or, with an empty handler, removes) the handler of one channel.
    void setMethodCallHandler(const QString& channel, MethodHandler handler);
    bool hasHandler(const QString& channel) const;

    Reply invokeMethod(const QString& channel, const QString& method, const QVariant& arguments = {});

    // The platform services the host registered (sound, ...); none when the host gives none. The
    // registry must outlive the bridge's readers.
    void setPlatform(const PlatformRegistry* platform) { platform_ = platform; }
    const PlatformRegistry* platform() const { return platform_; }

    // Closes the on-screen keyboard of the system, where there is one.
    Q_INVOKABLE glimmerpad::HostBridge::Reply hideKeyboard();
    // Ends the program the same way as closing its window does.
    Q_INVOKABLE glimmerpad::HostBridge::Reply closeWindow();

    // The host's request that the application stop (the system asked the program to end): the
    // application answers it through its own exit. False when nothing in the application listens,
    // so the host ends the program itself.
    bool requestStop();

signals:
    void stopRequested();

private:
    QStringList arguments_;
    std::map<QString, MethodHandler> handlers_;
    const PlatformRegistry* platform_ = nullptr;
};

} // namespace glimmerpad
