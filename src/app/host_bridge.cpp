/*
 * Keeps a map from channel name to handler and sends calls to the host through invokeMethod, which
 * runs the handler synchronously and returns its reply unchanged. Requests from the host travel
 * the other way, as the stopRequested signal.
 */
#include "host_bridge.h"

#include <QMetaMethod>

namespace glimmerpad {

HostBridge::HostBridge(QStringList arguments, QObject* parent)
    : QObject(parent), arguments_(std::move(arguments)) {}

void HostBridge::setMethodCallHandler(const QString& channel, MethodHandler handler) {
    // An empty handler is erased, not stored, so hasHandler turns false and invokeMethod does not
    // call an empty std::function, which would throw.
    if (handler)
        handlers_[channel] = std::move(handler);
    else
        handlers_.erase(channel);
}

bool HostBridge::hasHandler(const QString& channel) const {
    return handlers_.count(channel) != 0;
}

HostBridge::Reply HostBridge::invokeMethod(const QString& channel, const QString& method,
                                           const QVariant& arguments) {
    const auto it = handlers_.find(channel);
    if (it == handlers_.end())
        return Reply::NotImplemented;
    // Copy first: a handler may replace itself (for instance while the window closes).
    const MethodHandler handler = it->second;
    return handler(method, arguments);
}

HostBridge::Reply HostBridge::hideKeyboard() {
    return invokeMethod(QString::fromLatin1(keyboardChannel), QStringLiteral("hide"));
}

HostBridge::Reply HostBridge::closeWindow() {
    return invokeMethod(QString::fromLatin1(windowChannel), QStringLiteral("close"));
}

bool HostBridge::requestStop() {
    // Emitting to no receiver does nothing and reports nothing, so the caller learns it only from
    // this check.
    if (!isSignalConnected(QMetaMethod::fromSignal(&HostBridge::stopRequested)))
        return false;
    emit stopRequested();
    return true;
}

} // namespace glimmerpad
