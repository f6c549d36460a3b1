#pragma once

// The dashboard's web view on the platform's web engine. Only this file and its source use the
// engine; the program links them, and the tests of the host, and nothing else.

#include "core/cloud/cloud_http.h"
#include "features/reporting/presentation/reports_web_view_host.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QWebEngineCertificateError>

namespace glimmerpad::reporting {

class EmbeddedReportsWebViewHost final : public QObject, public ReportsWebViewHost {
    Q_OBJECT

public:
    // `trust`: a loopback dashboard whose certificate the system does not know is accepted by this
    // fingerprint only.
    EmbeddedReportsWebViewHost(utils::DashboardOrigin origin, network::CloudTlsTrust trust);
    ~EmbeddedReportsWebViewHost() override;

    void setListener(std::function<void(const ReportsHostEvent&)> listener) override;
    QCoro::Task<> load(QUrl address, bool rearmReady = false) override;
    QCoro::Task<> destroy() override;
    void attach(QQuickItem* slot) override;

    // The page's events, as the web view hands them on.
    Q_INVOKABLE void consoleMessage(const QString& message, const QString& source);
    Q_INVOKABLE void loadingChanged(int status, int errorDomain, const QUrl& url);
    Q_INVOKABLE void certificateError(const QWebEngineCertificateError& error);
    Q_INVOKABLE bool allowsNavigation(const QUrl& url) const;

    QQuickItem* view() const { return view_; }
    // The address the view shows or is to show.
    QUrl address() const { return address_; }
    // Whether a certificate outside the system's was let through by its fingerprint.
    bool acceptsCertificate(const QUrl& url, const QList<QSslCertificate>& chain) const;

    // Makes the program's hosts: installed by the program before its window opens.
    static void install();

private:
    void emitEvent(const ReportsHostEvent& event);

    utils::DashboardOrigin origin_;
    network::CloudTlsTrust trust_;
    std::function<void(const ReportsHostEvent&)> listener_;
    bool destroyed_ = false;
    UnauthorizedGate unauthorized_;
    PageReadyGate ready_;
    QUrl address_;
    QPointer<QQuickItem> view_;
};

} // namespace glimmerpad::reporting
