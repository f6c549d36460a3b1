/*
 * Shows the dashboard in a web engine view built from an inline QML string and turns what the page
 * does into events for one listener. The view calls back through its bridge property, which is the
 * host itself, and the host holds each URL it is given against the dashboard origin. load() and
 * attach() may come in either order, since the address is kept until a view exists. destroyed_ is
 * never unset: from then on the host loads nothing, emits nothing and refuses certificates and
 * navigation.
 */
#include "features/reporting/presentation/embedded_reports_web_view_host.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWebEngineProfile>
#include <QSslCertificate>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>

#include <stdexcept>

namespace glimmerpad::reporting {

namespace {

// The view: its own profile kept in memory only, no windows of its own, every page event handed to
// the host, and every navigation asked of it first.
constexpr const char* kViewQml = R"(
import QtQuick
import QtWebEngine
WebEngineView {
    id: view
    property QtObject bridge
    anchors.fill: parent
    profile: WebEngineProfile {
        offTheRecord: true
        httpCacheType: WebEngineProfile.MemoryHttpCache
        persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
    }
    settings.javascriptCanOpenWindows: false
    settings.localContentCanAccessRemoteUrls: false
    settings.pluginsEnabled: false
    onJavaScriptConsoleMessage: function(level, message, lineNumber, sourceID) {
        if (view.bridge) view.bridge.consoleMessage(message, sourceID)
    }
    onLoadingChanged: function(info) {
        if (view.bridge) view.bridge.loadingChanged(info.status, info.errorDomain, info.url)
    }
    onCertificateError: function(error) {
        if (view.bridge) view.bridge.certificateError(error); else error.rejectCertificate()
    }
    onNavigationRequested: function(request) {
        if (!view.bridge || !view.bridge.allowsNavigation(request.url)) request.reject()
    }
    onNewWindowRequested: function(request) {}
}
)";

bool isLoopback(const std::string& host) {
    if (host == "localhost")
        return true;
    const QHostAddress address(QString::fromStdString(host));
    return !address.isNull() && address.isLoopback();
}

} // namespace

// The callback reads unauthorized_ when it fires, not here, so a ready page is not announced while
// that gate says unauthorized.
EmbeddedReportsWebViewHost::EmbeddedReportsWebViewHost(utils::DashboardOrigin origin, network::CloudTlsTrust trust)
    : origin_(origin), trust_(std::move(trust)), ready_(origin, [this] {
          if (!unauthorized_.unauthorized())
              emitEvent({ReportsHostEvent::Kind::pageReady, ReportSessionEndReason::other});
      }) {}

EmbeddedReportsWebViewHost::~EmbeddedReportsWebViewHost() {
    destroyed_ = true;
    if (view_)
        view_->deleteLater();
}

void EmbeddedReportsWebViewHost::setListener(std::function<void(const ReportsHostEvent&)> listener) {
    listener_ = std::move(listener);
}

void EmbeddedReportsWebViewHost::emitEvent(const ReportsHostEvent& event) {
    if (destroyed_ || !listener_)
        return;
    // Call a copy: the listener may call destroy() or setListener(), which would replace the
    // stored function while it runs.
    const auto listener = listener_;
    listener(event);
}

QCoro::Task<> EmbeddedReportsWebViewHost::load(QUrl address, bool rearmReady) {
    if (destroyed_)
        co_return;
    // In a coroutine the throw reaches the caller when the task is awaited. The old address and
    // both gates are still untouched here.
    if (!utils::isDashboardOrigin(address, origin_))
        throw std::logic_error("refused: not the dashboard origin");
    // The gates go back before the new address is set, so the new page's messages meet fresh
    // gates.
    if (rearmReady) {
        ready_.rearm();
        unauthorized_.reset();
    }
    address_ = address;
    if (view_)
        view_->setProperty("url", address_);
    co_return;
}

QCoro::Task<> EmbeddedReportsWebViewHost::destroy() {
    if (destroyed_)
        co_return;
    // Set before the teardown, so an event raised by the steps below finds the host closed.
    destroyed_ = true;
    listener_ = {};
    if (!view_)
        co_return;
    QQuickItem* view = view_;
    // The view lives on until the event loop deletes it; without a bridge its QML handlers drop
    // events and refuse certificates and navigation.
    view->setProperty("bridge", QVariant::fromValue<QObject*>(nullptr));
    view->setProperty("url", QUrl(QStringLiteral("about:blank")));
    if (auto* profile = view->property("profile").value<QQuickWebEngineProfile*>()) {
        if (QWebEngineCookieStore* cookies = profile->cookieStore())
            cookies->deleteAllCookies();
        profile->clearHttpCache();
    }
    view->setVisible(false);
    view->deleteLater();
    view_ = nullptr;
    co_return;
}

void EmbeddedReportsWebViewHost::attach(QQuickItem* slot) {
    if (destroyed_ || !slot)
        return;
    // A view already made moves to the new slot with its page and session; a second one would
    // start from an empty profile.
    if (view_) {
        view_->setParentItem(slot);
        return;
    }
    QQmlEngine* engine = qmlEngine(slot);
    if (!engine)
        return;
    QQmlComponent component(engine);
    component.setData(kViewQml, QUrl(QStringLiteral("qrc:/glimmerpad/reports_web_view.qml")));
    // Passing the bridge as an initial property puts it in place before the view can raise its
    // first event.
    QObject* made = component.createWithInitialProperties({{QStringLiteral("bridge"), QVariant::fromValue<QObject*>(this)}},
                                                          qmlContext(slot));
    auto* view = qobject_cast<QQuickItem*>(made);
    if (!view) {
        delete made;
        emitEvent({ReportsHostEvent::Kind::networkError, ReportSessionEndReason::other});
        return;
    }
    // This sets the visual parent only. The slot does not own the view, so the host must delete
    // it.
    view->setParentItem(slot);
    view_ = view;
    if (!address_.isEmpty())
        view_->setProperty("url", address_);
}

void EmbeddedReportsWebViewHost::consoleMessage(const QString& message, const QString& source) {
    if (destroyed_ || !utils::isDashboardOrigin(QUrl(source), origin_))
        return;
    if (message == QLatin1String(kDashboardReadyMessage)) {
        ready_.onReadyMessage(QUrl(source));
        return;
    }
    if (const auto reason = sessionEndOf(message)) {
        // The gate is told first, so it is up to date when the listener runs.
        unauthorized_.onConsoleMessage(message);
        emitEvent({ReportsHostEvent::Kind::sessionEnded, *reason});
    }
}

void EmbeddedReportsWebViewHost::loadingChanged(int status, int errorDomain, const QUrl& url) {
    if (destroyed_ || status != QWebEngineLoadingInfo::LoadFailedStatus || !utils::isDashboardOrigin(url, origin_))
        return;
    // A page that cannot be had: no connection, or a certificate that was refused. Anything else
    // (an HTTP error page) is the dashboard's to tell.
    if (errorDomain == QWebEngineLoadingInfo::ConnectionErrorDomain ||
        errorDomain == QWebEngineLoadingInfo::CertificateErrorDomain)
        emitEvent({ReportsHostEvent::Kind::networkError, ReportSessionEndReason::other});
}

bool EmbeddedReportsWebViewHost::acceptsCertificate(const QUrl& url, const QList<QSslCertificate>& chain) const {
    if (!trust_.extraCertificateFingerprint || chain.isEmpty() || !isLoopback(origin_.host) ||
        !utils::isDashboardOrigin(url, origin_))
        return false;
    // The chain starts with the server's own certificate. The configured value must be written the
    // same way, the prefix and then 64 lower-case hex digits without separators, or the comparison
    // fails.
    const std::string fingerprint = "sha256:" + chain.first().digest(QCryptographicHash::Sha256).toHex().toStdString();
    return fingerprint == *trust_.extraCertificateFingerprint;
}

void EmbeddedReportsWebViewHost::certificateError(const QWebEngineCertificateError& error) {
    // Answering needs a non-const object; the copy shares its state with the original, so the
    // engine gets the answer.
    QWebEngineCertificateError answer = error;
    if (!destroyed_ && acceptsCertificate(error.url(), error.certificateChain()))
        answer.acceptCertificate();
    else
        answer.rejectCertificate();
}

bool EmbeddedReportsWebViewHost::allowsNavigation(const QUrl& url) const {
    return !destroyed_ && (utils::isDashboardOrigin(url, origin_) || url == QUrl(QStringLiteral("about:blank")));
}

void EmbeddedReportsWebViewHost::install() {
    installEmbeddedReportsHosts([](const utils::DashboardOrigin& origin, const network::CloudTlsTrust& trust) {
        return std::make_shared<EmbeddedReportsWebViewHost>(origin, trust);
    });
}

} // namespace glimmerpad::reporting
