/*
 * Connects the application's requests on two HostBridge channels to the on-screen keyboard and to
 * the caller's close function. Each handler accepts one method name and answers NotImplemented to
 * others. Removal replaces both handlers with empty ones.
 */
#include "host/host_channels.h"

#include "app/host_bridge.h"
#include "host/platform_hooks.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace glimmerpad::host {

void installHostChannels(HostBridge& bridge, TouchKeyboard& keyboard, std::function<void()> requestClose) {
    // The keyboard is captured by reference, so it must outlive this handler or the handler must
    // be removed first.
    bridge.setMethodCallHandler(QString::fromLatin1(HostBridge::keyboardChannel),
                                [&keyboard](const QString& method, const QVariant&) {
                                    if (method != u"hide")
                                        return HostBridge::Reply::NotImplemented;
                                    keyboard.hide();
                                    return HostBridge::Reply::Success;
                                });
    bridge.setMethodCallHandler(QString::fromLatin1(HostBridge::windowChannel),
                                [requestClose = std::move(requestClose)](const QString& method, const QVariant&) {
                                    if (method != u"close")
                                        return HostBridge::Reply::NotImplemented;
                                    // The queued call carries its own copy of requestClose, so it
                                    // still runs if the handler is replaced before the event loop
                                    // reaches it.
                                    QMetaObject::invokeMethod(QCoreApplication::instance(), requestClose,
                                                              Qt::QueuedConnection);
                                    return HostBridge::Reply::Success;
                                });
}

void removeHostChannels(HostBridge& bridge) {
    bridge.setMethodCallHandler(QString::fromLatin1(HostBridge::windowChannel), {});
    bridge.setMethodCallHandler(QString::fromLatin1(HostBridge::keyboardChannel), {});
}

} // namespace glimmerpad::host
