/*
 * Builds the table of screens once and resolves location texts against it. matchLocation compares
 * a location with the rows segment by segment, converts path ids by the row's rule, and records
 * the chain of rows from the outermost parent to the match. screenArguments then merges the path
 * ids with what the row's reader takes from the query or the navigation value. Parents and matches
 * are indices into the table, so its order is part of its meaning.
 */
#include "app/router/route_table.h"

#include "core/models/permission.h"

#include <QDateTime>
#include <algorithm>
#include <QUrl>

namespace glimmerpad::router {

namespace {

// The texts are read as UTF-8 because the Chinese ones lie outside Latin-1, unlike the names and
// files below.
Tr3 t3(const char* en, const char* hant, const char* hans) {
    return {QString::fromUtf8(en), QString::fromUtf8(hant), QString::fromUtf8(hans)};
}

// Two rows show this list, "/settings/reminders" and "/settings/appointment/reminder", so an edit
// here changes both pages.
const std::vector<Tr3>& reminderItems() {
    static const std::vector<Tr3> items = {
        t3("Reminder windows (e.g. 24 h and 2 h before appointment)", "提醒時點（如預約前 24 小時、2 小時）",
           "提醒时点（如预约前 24 小时、2 小时）"),
        t3("Channel selection per window (Email / SMS / both)", "各時點通道（Email / SMS / 兩者）",
           "各时点通道（Email / SMS / 两者）"),
        t3("Editable templates with placeholders ([customer], [time], [staff])",
           "支援變數的訊息模板（[customer]、[time]、[staff]）", "支持变量的消息模板（[customer]、[time]、[staff]）"),
    };
    return items;
}

// A location's screen: its name, for a built one its file and the key of its needs, and the reader
// of the location's arguments.
struct ScreenRow {
    QString name;
    QString file;
    QString needsKey;
    ArgumentsReader arguments = nullptr;

    // Callable on a temporary only, as in built(...).reading(f): the row is moved out, so no
    // half-used copy stays behind.
    ScreenRow reading(ArgumentsReader reader) && {
        arguments = reader;
        return std::move(*this);
    }
};

// A row without a file gets an empty screenUrl; the rows made this way each carry a BacklogPage
// instead.
ScreenRow planned(const char* name) {
    return {QString::fromLatin1(name), {}, {}, nullptr};
}

ScreenRow built(const char* name, const char* file, const char* needsKey) {
    return {QString::fromLatin1(name), QString::fromLatin1(file), QString::fromLatin1(needsKey), nullptr};
}

// Tells an absent key from an empty one: "?req=" gives an empty text, no "req" gives none. Full
// decoding also undoes the encoding that privilegeRequiredLocation puts on its return location.
std::optional<QString> queryValue(const RouteMatch& m, const char* key) {
    const QString k = QString::fromLatin1(key);
    if (!m.query.hasQueryItem(k))
        return std::nullopt;
    return m.query.queryItemValue(k, QUrl::FullyDecoded);
}

// Declared ahead because the readers below use them and their bodies come after the table.
bool isInteger(const QVariant& v);
QVariant intOrNull(const QVariant& v);

// The readers of the rows' arguments.

QVariantMap privilegeArguments(const RouteMatch& m) {
    // A missing or unknown permission falls back to accessSettings and a missing return location
    // to "/dashboard", so the screen gets both arguments even when the address was incomplete.
    const QString wire = queryValue(m, "permission").value_or(QString());
    const auto permission = permissionFromWire(wire.toStdString());
    return {{QStringLiteral("permission"),
             QString::fromLatin1(permissionWire(permission.value_or(Permission::accessSettings)))},
            {QStringLiteral("return"), queryValue(m, "return").value_or(QStringLiteral("/dashboard"))}};
}

// The customer a navigation value names, or null.
QVariantMap customerArguments(const RouteMatch& m) {
    // The key is present even without a customer; its value is then null, which QML can tell from
    // a missing argument.
    return {{QStringLiteral("customerId"), intOrNull(m.value)}};
}

// A ticket by id, or a customer's tickets (by id and name, on every date when asked).
QVariantMap ticketArguments(const RouteMatch& m) {
    QVariantMap args;
    // An integer value is a ticket id and a map describes a customer. Any other value leaves the
    // arguments empty, so neither key set reaches the screen.
    if (isInteger(m.value)) {
        args.insert(QStringLiteral("ticketId"), m.value.toLongLong());
    } else if (m.value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap v = m.value.toMap();
        const QVariant name = v.value(QStringLiteral("customerName"));
        args.insert(QStringLiteral("customerId"), intOrNull(v.value(QStringLiteral("customerId"))));
        args.insert(QStringLiteral("customerName"),
                    name.typeId() == QMetaType::QString ? name : QVariant::fromValue(nullptr));
        const QVariant all = v.value(QStringLiteral("showAllDates"));
        // Only a real bool counts: toBool alone would also turn 1 or the text "true" into true.
        args.insert(QStringLiteral("showAllDates"), all.typeId() == QMetaType::Bool && all.toBool());
    }
    return args;
}

QVariantMap dayArguments(const RouteMatch& m) {
    // The type must be QDateTime itself; a QDate or a date written as text gives null rather than
    // being converted.
    return {{QStringLiteral("day"), m.value.typeId() == QMetaType::QDateTime ? m.value : QVariant::fromValue(nullptr)}};
}

QVariantMap cardTransactionArguments(const RouteMatch& m) {
    // "req" is read only together with "section=notBooked". With that section but no "req" the
    // argument is an empty text, not null, so the two cases stay apart.
    if (queryValue(m, "section") == QStringLiteral("notBooked"))
        return {{QStringLiteral("unbookedRequest"), queryValue(m, "req").value_or(QString())}};
    return {{QStringLiteral("unbookedRequest"), QVariant::fromValue(nullptr)}};
}

QVariantMap reportArguments(const RouteMatch& m) {
    // An unknown section name is treated like a missing one: both give null.
    const auto section = reportSectionFromQuery(queryValue(m, "section"));
    return {{QStringLiteral("section"), section ? QVariant(*section) : QVariant::fromValue(nullptr)}};
}

// The session to show, in view or close mode.
QVariantMap sessionArguments(const RouteMatch& m) {
    const QVariantMap v = m.value.typeId() == QMetaType::QVariantMap ? m.value.toMap() : QVariantMap();
    const QVariant id = v.value(QStringLiteral("sessionId"));
    // Anything but an integer gives session id 0, and any mode other than "close" gives false, so
    // a navigation without a value still fills both keys.
    return {{QStringLiteral("sessionId"), isInteger(id) ? id.toLongLong() : 0},
            {QStringLiteral("close"), v.value(QStringLiteral("mode")).toString() == u"close"}};
}

// Adds the rows in an order that matters twice: a nested row finds its parent among the rows
// already added, and matchLocation takes the first row that fits. A new parent therefore goes
// before its children. This must not call routeTable, directly or through routeIndexOf, because
// that table is still being initialised while this runs.
std::vector<RouteDef> buildTable() {
    std::vector<RouteDef> t;
    const auto add = [&t](QString path, RouteLevel level, ScreenRow screen, Tr3 title, IdRule rule = IdRule::none,
                          std::optional<BacklogPage> backlog = std::nullopt) {
        RouteDef d;
        d.path = std::move(path);
        d.level = level;
        d.screen = std::move(screen.name);
        d.file = std::move(screen.file);
        d.needsKey = std::move(screen.needsKey);
        d.arguments = screen.arguments;
        d.title = std::move(title);
        d.idRule = rule;
        d.backlog = std::move(backlog);
        if (d.level == RouteLevel::nested) {
            // The parent is the longest earlier route whose path leads to this one.
            int best = -1;
            // The added "/" keeps "/settings/staff" from becoming the parent of a path like
            // "/settings/staff-hub". For "/settings/gift-cards/:id" both "/settings" and
            // "/settings/gift-cards" fit, and the longer one wins. With no fit the parent is -1.
            for (int i = 0; i < static_cast<int>(t.size()); ++i)
                if (d.path.startsWith(t[i].path + u'/') && (best < 0 || t[i].path.size() > t[best].path.size()))
                    best = i;
            d.parent = best;
        }
        t.push_back(std::move(d));
    };
    using L = RouteLevel;
    add("/setup", L::fullWindow, built("BrokenSecondaryScreen", "app/scaffold/BrokenSecondaryScreen.qml", "router"), t3("Primary IP Not Set", "未設定主機 IP", "未设置主机 IP"));
    add("/onboarding", L::fullWindow, built("OnboardingScreen", "features/onboarding/presentation/OnboardingScreen.qml", "onboardingScreen"), t3("Store Setup", "開店設定", "开店设置"));
    add("/pin", L::fullWindow, built("PinScreen", "features/staff/presentation/PinScreen.qml", "pinScreen"), t3("Staff Sign-in", "員工登入", "员工登录"));
    add("/privilege-required", L::fullWindow, built("PrivilegeRequiredScreen", "features/staff/presentation/PrivilegeRequiredScreen.qml", "privilegeRequired").reading(privilegeArguments), t3("Permission Required", "需要權限", "需要权限"));

    add("/check-in", L::scaffold, built("DashboardScreen", "features/front_desk/presentation/DashboardScreen.qml", "frontDesk"), t3("Front Desk", "櫃台", "柜台"));
    add("/dashboard", L::scaffold, built("DashboardOverviewScreen", "features/dashboard/presentation/DashboardOverviewScreen.qml", "dashboard"), t3("Dashboard", "儀表板", "仪表板"));
    add("/sales", L::scaffold, built("SalesScreen", "features/sales/presentation/SalesScreen.qml", "sales"), t3("Sales", "銷售", "销售"));
    add("/checkin", L::scaffold, built("CheckinScreen", "features/check_in/presentation/CheckinScreen.qml", "walkIn").reading(customerArguments), t3("Walk-in Check-in", "現場報到", "现场报到"));
    add("/tickets", L::scaffold, built("TicketScreen", "features/ticket/presentation/TicketScreen.qml", "tickets").reading(ticketArguments), t3("Tickets", "工單", "工单"));
    add("/customers", L::scaffold, built("CustomersScreen", "features/customers/presentation/CustomersScreen.qml", "customers").reading(customerArguments), t3("Customers", "顧客", "顾客"));
    add("/appointments", L::scaffold, built("AppointmentScreen", "features/appointment/presentation/screens/AppointmentScreen.qml", "appointments").reading(dayArguments), t3("Appointments", "預約", "预约"));
    add("/waitlist", L::scaffold, built("WaitlistScreen", "features/waitlist/presentation/WaitlistScreen.qml", "waitlist"),
        t3("Waitlist", "候位名單", "候位名单"));
    add("/card-transactions", L::scaffold, built("CardTransactionsScreen", "features/card_transactions/presentation/CardTransactionsScreen.qml", "cardTransactions").reading(cardTransactionArguments), t3("Transactions", "交易", "交易"));
    add("/reports", L::scaffold, built("ReportsEntryScreen", "features/reporting/presentation/ReportsEntryScreen.qml", "reports").reading(reportArguments), t3("Reports", "報表", "报表"));
    add("/session", L::scaffold, built("SessionCloseoutScreen", "features/session/presentation/SessionCloseoutScreen.qml", "sessionCloseout").reading(sessionArguments), t3("Cash Session", "收銀班次", "收银班次"));
    add("/settings", L::scaffold, built("SettingsMenuScreen", "features/settings/presentation/SettingsMenuScreen.qml", "settingsMenu"), t3("Settings", "設定", "设置"));

    const auto s = [&add](const char* segment, ScreenRow screen, Tr3 title, IdRule rule = IdRule::none,
                          std::optional<BacklogPage> backlog = std::nullopt) {
        // Each segment text is put below "/settings/", so it carries no leading slash; it may hold
        // several segments, as "appointment/general" does.
        add(QStringLiteral("/settings/") + QString::fromLatin1(segment), L::nested, std::move(screen), std::move(title),
            rule, std::move(backlog));
    };
    s("general", built("GeneralSettingsScreen", "features/settings/presentation/GeneralSettingsScreen.qml", "generalSettings"), t3("General", "一般設定", "一般设置"));
    s("menu", built("MenuScreen", "features/settings/presentation/MenuScreen.qml", "menu"), t3("Menu", "服務項目", "服务项目"));
    // The parent is "/settings/menu", because no row exists for "/settings/menu/:categoryId"
    // alone. The id must be decimal, or the location does not match.
    s("menu/:categoryId/items", built("CategoryItemsScreen", "features/settings/presentation/CategoryItemsScreen.qml", "categoryItems"), t3("Category Items", "分類項目", "分类项目"), IdRule::decimal);
    // Three segments against the four of the items row above, so "ai-import" is never read as a
    // category id.
    s("menu/ai-import", built("MenuAiImportScreen", "features/settings/presentation/MenuAiImportScreen.qml", "menuAiImport"), t3("Menu Import", "菜單匯入", "菜单导入"));
    s("staff-hub", built("StaffHubScreen", "features/settings/presentation/StaffHubScreen.qml", "staffHub"), t3("Staff Hub", "員工中心", "员工中心"));
    s("staff", built("StaffScreen", "features/settings/presentation/StaffScreen.qml", "staffList"), t3("Staff", "員工", "员工"));
    s("loyalty", built("LoyaltyScreen", "features/gift_cards/presentation/LoyaltyScreen.qml", "loyalty"), t3("Loyalty", "會員點數", "会员点数"));
    s("gift-cards", built("GiftCardsScreen", "features/gift_cards/presentation/GiftCardsScreen.qml", "giftCards"), t3("Gift Cards", "禮品卡", "礼品卡"));
    s("gift-cards/:id", built("GiftCardDetailScreen", "features/gift_cards/presentation/GiftCardDetailScreen.qml", "giftCardDetail"), t3("Gift Card", "禮品卡詳情", "礼品卡详情"), IdRule::decimal);
    s("service-packages", built("ServicePackagesScreen", "features/settings/presentation/ServicePackagesScreen.qml", "servicePackages"), t3("Service Packages", "服務套餐", "服务套餐"));
    s("gift-certificates", built("GiftCertificatesScreen", "features/settings/presentation/GiftCertificatesScreen.qml", "giftCertificates"), t3("Gift Certificates", "禮券", "礼券"));
    s("certificate-records", built("SoldCertificatesScreen", "features/vouchers/presentation/SoldCertificatesScreen.qml", "soldCertificates"), t3("Gift Certificate Records", "服務券記錄", "服务券记录"));
    // Here a bad id still opens the screen: "/settings/certificate-records/abc" arrives with id 0,
    // whereas "/settings/gift-cards/abc" matches no row at all.
    s("certificate-records/:id", built("SoldCertificateDetailScreen", "features/vouchers/presentation/SoldCertificateDetailScreen.qml", "soldCertificateDetail"), t3("Gift Certificate Details", "服務券詳情", "服务券详情"),
      IdRule::decimalOrZero);
    s("device-role", built("DeviceRoleScreen", "features/settings/presentation/DeviceRoleScreen.qml", "deviceRole"), t3("Device Role", "設備角色", "设备角色"));
    s("device-role/held-writes", built("HeldOutageWritesScreen", "features/settings/presentation/HeldOutageWritesScreen.qml", "heldOutageWrites"), t3("Sales held from the outage", "停機期間的單據", "停机期间的单据"));
    s("cloud-sync", built("CloudSyncScreen", "features/settings/presentation/CloudSyncScreen.qml", "cloudSync"), t3("Cloud Sync", "雲端同步", "云端同步"));
    s("attendance", built("AttendanceSigninScreen", "features/settings/presentation/AttendanceSigninScreen.qml", "attendanceSignin"), t3("Attendance", "出勤簽到", "出勤签到"));
    s("language", built("LanguageSettingsScreen", "features/settings/presentation/LanguageSettingsScreen.qml", "languageSettings"), t3("Language", "語言", "语言"));
    s("permissions", built("PermissionsScreen", "features/settings/presentation/PermissionsScreen.qml", "permissions"), t3("Permissions", "權限", "权限"));
    s("schedule", built("StaffScheduleScreen", "features/settings/presentation/StaffScheduleScreen.qml", "staffSchedule"), t3("Staff Schedule", "員工排班", "员工排班"));
    s("time-clock", built("TimeClockManageScreen", "features/staff/presentation/TimeClockManageScreen.qml", "timeClockManage"), t3("Time Clock", "打卡紀錄", "打卡纪录"));
    s("time-off-types", built("TimeOffTypesScreen", "features/settings/presentation/TimeOffTypesScreen.qml", "timeOffTypes"), t3("Time-off Types", "休假類型", "休假类型"));
    s("resources", built("ResourcesScreen", "features/resources/presentation/ResourcesScreen.qml", "resources"),
      t3("Resources", "資源", "资源"));
    s("store-info", built("StoreInfoScreen", "features/settings/presentation/StoreInfoScreen.qml", "storeInfo"), t3("Store Info", "店家資訊", "店家信息"));
    s("printer", built("PrinterSettingsScreen", "features/settings/presentation/PrinterSettingsScreen.qml", "printerSettings"), t3("Printer", "印表機", "打印机"));
    s("terminal", built("TerminalSettingsScreen", "features/settings/presentation/TerminalSettingsScreen.qml", "terminalSettings"), t3("Card Terminal", "刷卡機", "刷卡机"));
    s("payments", planned("BacklogScreen"), t3("Payments", "支付方式", "支付方式"), IdRule::none,
      BacklogPage{t3("Payments", "支付方式", "支付方式"),
                  {t3("Enable / disable payment methods (Cash, Credit Card, Gift Card, Store Credit)",
                      "啟用/停用支付方式（現金、信用卡、禮品卡、儲值金）", "启用/停用支付方式（现金、信用卡、礼品卡、储值金）"),
                   t3("Stripe / Square API key configuration", "Stripe / Square API 金鑰設定", "Stripe / Square API 金钥设置"),
                   t3("Test mode toggle and integration health check", "測試模式切換與整合健檢", "测试模式切换与整合健检")}});
    s("reminders", planned("BacklogScreen"), t3("Reminders", "預約提醒", "预约提醒"), IdRule::none,
      BacklogPage{t3("Reminders", "預約提醒", "预约提醒"), reminderItems()});
    s("payment-methods", built("PaymentTypesScreen", "features/settings/presentation/PaymentTypesScreen.qml", "paymentTypes"), t3("Payment Methods", "付款方式", "付款方式"));
    s("void-reasons", built("VoidReasonTypesScreen", "features/settings/presentation/VoidReasonTypesScreen.qml", "voidReasonTypes"), t3("Void Reasons", "作廢原因", "作废原因"));
    s("appointment", built("AppointmentSettingsScreen", "features/settings/presentation/AppointmentSettingsScreen.qml", "appointmentSettings"), t3("Appointment Settings", "預約設定", "预约设置"));
    s("appointment/general", built("AppointmentGeneralSettingsScreen", "features/settings/presentation/AppointmentGeneralSettingsScreen.qml", "appointmentGeneralSettings"), t3("General", "一般", "一般"));
    s("appointment/cancel-reasons", built("CancelReasonTypesScreen", "features/settings/presentation/CancelReasonTypesScreen.qml", "cancelReasonTypes"), t3("Cancel Reasons", "取消原因", "取消原因"));
    s("appointment/reminder", planned("BacklogScreen"), t3("Appointment Reminders", "預約提醒", "预约提醒"), IdRule::none,
      BacklogPage{t3("Appointment Reminders", "預約提醒", "预约提醒"), reminderItems()});
    s("sync", planned("BacklogScreen"), t3("Cloud Sync", "雲端同步", "云端同步"), IdRule::none,
      BacklogPage{t3("Cloud Sync", "雲端同步", "云端同步"),
                  {t3("Atlas connection status and last successful sync time", "Atlas 連線狀態與上次同步時間",
                      "Atlas 连接状态与上次同步时间"),
                   t3("Manual sync trigger and per-collection breakdown", "手動觸發同步與各 Collection 進度",
                      "手动触发同步与各 Collection 进度"),
                   t3("Conflict log review", "衝突記錄查閱", "冲突记录查阅")}});
    s("backup", built("BackupRestoreScreen", "features/settings/presentation/BackupRestoreScreen.qml", "backupRestore"), t3("Backup & Restore", "備份與還原", "备份与还原"));
    s("about", planned("BacklogScreen"), t3("About", "關於", "关于"), IdRule::none,
      BacklogPage{t3("About", "關於", "关于"),
                  {t3("App version / build number / device ID", "App 版本／Build／裝置 ID", "App 版本／Build／设备 ID"),
                   t3("Support contact and feedback link", "支援聯絡與意見回饋連結", "支持联系与意见反馈链接"),
                   t3("Open-source licences and privacy policy", "開源授權與隱私權政策", "开源授权与隐私权政策")}});
    return t;
}

// Empty parts are dropped, so "/settings/" and "/settings//staff" split like "/settings" and
// "/settings/staff", and "/" gives no segments.
QStringList segmentsOf(const QString& path) {
    return path.split(u'/', Qt::SkipEmptyParts);
}

std::optional<qint64> decimalId(const QString& text) {
    bool ok = false;
    // A number too large for 64 bits clears ok and gives none. The digit test below is limited to
    // ASCII, so digits of other scripts are refused; leading zeros pass, "007" giving 7.
    const qint64 value = text.toLongLong(&ok, 10);
    // Digits only: no sign, no blanks, no "0x".
    if (!ok || text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return std::nullopt;
    return value;
}

bool isInteger(const QVariant& v) {
    // Tests the stored type, not whether it converts: the text "5", the double 5.0 and a bool all
    // fail, which a conversion test would let through.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

QVariant intOrNull(const QVariant& v) {
    // The integer types are all widened to qint64, so screens get one number type. The null is an
    // explicit nullptr value, not an invalid QVariant, which QML would see as undefined.
    return isInteger(v) ? QVariant(v.toLongLong()) : QVariant::fromValue(nullptr);
}

} // namespace

const std::vector<RouteDef>& routeTable() {
    // Built on the first call and kept until the program ends, so references to its rows and the
    // indices stored in them stay valid.
    static const std::vector<RouteDef> table = buildTable();
    return table;
}

QString screenUrl(const RouteDef& route) {
    // An empty file must give an empty address, otherwise a planned row would point at the bare
    // resource folder.
    return route.file.isEmpty() ? QString() : QStringLiteral("qrc:/Glimmerpad/") + route.file;
}

// Looks for the pattern text, not for a location: "/settings/gift-cards/:id" is found,
// "/settings/gift-cards/12" gives -1. Test for -1 before using the result as an index.
int routeIndexOf(const QString& pattern) {
    const auto& t = routeTable();
    for (int i = 0; i < static_cast<int>(t.size()); ++i)
        if (t[i].path == pattern)
            return i;
    return -1;
}

const RouteDef& RouteMatch::def() const {
    return routeTable()[static_cast<std::size_t>(route())];
}

QString RouteMatch::locationAt(std::size_t depth) const {
    // The last entry of the chain returns the full location with its query. Earlier ones are cut
    // from the actual path by the segment count of their pattern: for "/settings/gift-cards/12",
    // depth 0 keeps one segment, "/settings", and depth 1 keeps two, "/settings/gift-cards".
    if (depth + 1 >= chain.size())
        return location;
    const int wanted = static_cast<int>(segmentsOf(routeTable()[static_cast<std::size_t>(chain[depth])].path).size());
    return u'/' + segmentsOf(path).mid(0, wanted).join(u'/');
}

std::optional<RouteMatch> matchLocation(const QString& location, const QVariant& value) {
    const QUrl url(location);
    // Only locations that start with "/" are looked up, so a relative "settings" or a full address
    // with a scheme gives none.
    if (!url.isValid() || location.isEmpty() || !location.startsWith(u'/'))
        return std::nullopt;
    RouteMatch m;
    m.location = location;
    m.path = url.path();
    m.query = QUrlQuery(url);
    m.value = value;
    // A trailing slash names the same page: "/settings/" is "/settings".
    const QStringList segments = segmentsOf(m.path);
    const auto& table = routeTable();
    // The first fitting row wins. A literal row with as many segments as a parameter row must
    // stand before it if the parameter could accept the literal's text.
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        const QStringList pattern = segmentsOf(table[static_cast<std::size_t>(i)].path);
        if (pattern.size() != segments.size())
            continue;
        // Fresh for each candidate, so a row that fails halfway leaves no parameters to the next
        // one.
        QVariantMap params;
        bool ok = true;
        for (int k = 0; k < pattern.size() && ok; ++k) {
            if (pattern[k].startsWith(u':')) {
                const QString name = pattern[k].mid(1);
                const auto id = decimalId(segments[k]);
                // A decimal id that cannot be read rejects the row and the search goes on;
                // decimalOrZero keeps the row and stores 0. Both store a number, while
                // IdRule::none stores the segment's text.
                switch (table[static_cast<std::size_t>(i)].idRule) {
                case IdRule::decimal:
                    ok = id.has_value();
                    if (ok)
                        params.insert(name, *id);
                    break;
                case IdRule::decimalOrZero:
                    params.insert(name, id.value_or(0));
                    break;
                case IdRule::none:
                    params.insert(name, segments[k]);
                    break;
                }
            } else {
                ok = pattern[k] == segments[k];
            }
        }
        if (!ok)
            continue;
        // Walks from the match up to the row without a parent and inserts at the front, so the
        // chain runs from outermost to innermost: for "/settings/gift-cards/12" it is "/settings",
        // "/settings/gift-cards", "/settings/gift-cards/:id". locationAt relies on this order.
        for (int r = i; r >= 0; r = table[static_cast<std::size_t>(r)].parent)
            m.chain.insert(m.chain.begin(), r);
        m.pathParams = params;
        return m;
    }
    return std::nullopt;
}

const QStringList& reportSectionNames() {
    static const QStringList names = {
        QStringLiteral("overview"),     QStringLiteral("revenue"),       QStringLiteral("payments"),
        QStringLiteral("salesDetail"),  QStringLiteral("staff"),         QStringLiteral("attendance"),
        QStringLiteral("laborCost"),    QStringLiteral("appointments"),  QStringLiteral("resourceUtil"),
        QStringLiteral("voids"),        QStringLiteral("customers"),     QStringLiteral("discounts"),
        QStringLiteral("giftCards"),    QStringLiteral("loyalty"),       QStringLiteral("packageLiability"),
        QStringLiteral("vouchers"),     QStringLiteral("sessionHistory"),
    };
    return names;
}

std::optional<QString> reportSectionFromQuery(const std::optional<QString>& text) {
    // Case matters: "giftCards" is accepted, "giftcards" gives none.
    if (text && reportSectionNames().contains(*text, Qt::CaseSensitive))
        return *text;
    return std::nullopt;
}

QVariantMap screenArguments(const RouteMatch& m) {
    QVariantMap args = m.pathParams;
    if (const ArgumentsReader reader = m.def().arguments) {
        const QVariantMap read = reader(m);
        // The reader's values are inserted last, so they replace a path parameter of the same
        // name. A row without a reader passes on its path parameters alone.
        for (auto it = read.begin(); it != read.end(); ++it)
            args.insert(it.key(), it.value());
    }
    return args;
}

} // namespace glimmerpad::router
