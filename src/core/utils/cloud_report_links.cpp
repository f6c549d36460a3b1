/*
 * Maps dashboard views to and from wire names, and checks or builds https addresses against one
 * configured origin. The origin comes out of parseDashboardOrigin; validatedLaunchUri and
 * isDashboardOrigin compare an address with it, while allowlistedReportUri starts from it to build
 * a page address. Nothing here keeps state between calls, and an input that fails a check gives an
 * empty optional or false.
 */
#include "core/utils/cloud_report_links.h"

#include <QRegularExpression>

#include <array>

namespace glimmerpad::utils {

namespace {
// Indexed by the enumerator's number, so the order must stay that of CloudReportView: sales is 1
// and gives "sales". A view added to the enum needs its name at the same position here.
constexpr std::array<const char*, 7> kWireNames{"overview",  "sales",      "team",    "operations",
                                                "customers", "promotions", "sessions"};
} // namespace

const char* cloudReportViewWire(CloudReportView view) {
    return kWireNames[static_cast<std::size_t>(view)];
}

std::optional<CloudReportView> cloudReportViewFromWire(const std::string& text) {
    for (std::size_t i = 0; i < kWireNames.size(); ++i)
        if (text == kWireNames[i])
            return static_cast<CloudReportView>(i);
    return std::nullopt;
}

std::optional<DashboardOrigin> parseDashboardOrigin(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment() || url.host().endsWith(QLatin1Char('.')))
        return std::nullopt;
    const QString path = url.path();
    if (!path.isEmpty() && path != QLatin1String("/"))
        return std::nullopt;
    DashboardOrigin origin{url.host().toLower().toStdString(), std::nullopt};
    // QUrl gives -1 when no port is written. An explicit 443 is kept, so it differs from "none"
    // under operator== although isDashboardOrigin treats both alike.
    if (url.port() != -1)
        origin.port = url.port();
    return origin;
}

std::optional<QUrl> validatedLaunchUri(const std::string& text, const DashboardOrigin& origin) {
    // Looks at the raw bytes before QUrl interprets them. With a signed char, UTF-8 bytes from
    // 0x80 up would be negative and fall under the 0x20 test.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F)
            return std::nullopt;
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty())
        return std::nullopt;
    if (!isDashboardOrigin(url, origin))
        return std::nullopt;
    if (url.path(QUrl::FullyEncoded) != QLatin1String("/launch") || url.hasQuery() || !url.hasFragment())
        return std::nullopt;
    // The class holds neither "%" nor "&", so a percent-encoded character or a second parameter
    // after the code fails the match, as does an empty code.
    static const QRegularExpression code(QStringLiteral("^code=[A-Za-z0-9._~-]+$"));
    if (!code.match(url.fragment(QUrl::FullyEncoded)).hasMatch())
        return std::nullopt;
    return url;
}

bool isDashboardOrigin(const QUrl& address, const DashboardOrigin& origin) {
    return address.isValid() && address.scheme() == QLatin1String("https") && address.userInfo().isEmpty() &&
           address.host().toLower().toStdString() == origin.host && address.port(443) == origin.port.value_or(443);
}

QUrl dashboardOriginUrl(const DashboardOrigin& origin) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromStdString(origin.host));
    if (origin.port)
        url.setPort(*origin.port);
    return url;
}

QUrl allowlistedReportUri(const DashboardOrigin& origin, CloudReportView view) {
    QString path = QStringLiteral("/reports");
    if (view != CloudReportView::overview)
        path += QStringLiteral("?view=") + QLatin1String(cloudReportViewWire(view));
    return dashboardOriginUrl(origin).resolved(QUrl(path));
}

std::optional<std::string> launchLocaleFor(const QLocale& locale) {
    switch (locale.language()) {
    case QLocale::English:
        return "en";
    case QLocale::Chinese:
        return "zh";
    default:
        return std::nullopt;
    }
}

} // namespace glimmerpad::utils
