/*
 * Defines the three guided tours, the order they run in, and the route and list title that belong
 * to each. A tour is an ordered list of steps, each tying a text to an on-screen anchor and an
 * action that leads on. Where an action changes the screen, it also waits for the next step's
 * anchor, so that the next step has something to point at. The anchor ids, routes and tour ids are
 * plain strings that must match the ones used elsewhere, and nothing here checks them.
 */
#include "features/tour/presentation/definitions/tour_chain.h"

#include "shared/l10n/app_localizations.h"

#include <utility>

namespace glimmerpad::tour {

namespace {

using Text = std::function<QString()>;

// Returns a function rather than finished text, so the language is chosen when the step is shown.
// The lambda keeps only the pointers, so callers must pass string literals or others that live as
// long as the tour.
Text text3(const char* en, const char* hant, const char* hans) {
    return [en, hant, hans] { return tr3(en, hant, hans); };
}

// Takes the title last so that it can be left out; TourStep itself holds it before the action. In
// this chain only the first step of each tour has one.
TourStep step(QString anchorId, Text body, TourActionPtr action, Text title = {}) {
    return TourStep{std::move(anchorId), std::move(body), std::move(title), std::move(action)};
}

// The order matters: the anchor belongs to the page being opened, so the wait has to follow the
// navigation.
TourActionPtr goAndWait(QString route, QString anchorId) {
    return TourAction::composite({TourAction::go(std::move(route)), TourAction::waitFor(std::move(anchorId))});
}

// Same pattern for a screen reached by pressing a control: tapped is the anchor pressed, and
// anchorId is the one that appears afterwards.
TourActionPtr tapAndWait(QString tapped, QString anchorId) {
    return TourAction::composite({TourAction::tap(std::move(tapped)), TourAction::waitFor(std::move(anchorId))});
}

} // namespace

// Follows one sale from check-in to payment. Inserting or reordering steps means changing the wait
// of the step before as well: the customer row's action, for example, waits for
// tickets.ticket_card because that is the next anchor.
TourDefinition coreFlowTour() {
    TourDefinition t;
    t.id = QStringLiteral("core");
    t.steps.push_back(step(QStringLiteral("checkin.new_customer"),
                           text3("Start by adding the customer you'll serve today.", "先新增今天要服務的顧客。",
                                 "先添加今天要服务的顾客。"),
                           TourAction::next(), text3("Serve a customer", "服務一位顧客", "服务一位顾客")));
    t.steps.push_back(step(QStringLiteral("checkin.customer_row"),
                           text3("They appear here once added — tap to start serving.",
                                 "新增後顧客會出現在這裡 — 點一下即可開始服務。",
                                 "添加后顾客会出现在这里 — 点一下即可开始服务。"),
                           goAndWait(QStringLiteral("/tickets"), QStringLiteral("tickets.ticket_card"))));
    t.steps.push_back(step(QStringLiteral("tickets.ticket_card"),
                           text3("This is a ticket: one customer being served.", "這是一張工單：一位正在服務的顧客。",
                                 "这是一张工单：一位正在服务的顾客。"),
                           tapAndWait(QStringLiteral("tickets.ticket_card"), QStringLiteral("tickets.add_service"))));
    // Uses next() because the service line and the checkout button that follow are explained
    // without a tap or a change of route.
    t.steps.push_back(step(QStringLiteral("tickets.add_service"),
                           text3("Tap here to add more services to the ticket.", "點這裡為這張工單加入更多服務。",
                                 "点这里为这张工单添加更多服务。"),
                           TourAction::next()));
    t.steps.push_back(step(QStringLiteral("tickets.service_line"),
                           text3("Added services list here; totals compute automatically.",
                                 "已加入的服務列在這裡；總額會自動計算。", "已添加的服务列在这里；总额会自动计算。"),
                           TourAction::next()));
    t.steps.push_back(step(QStringLiteral("tickets.checkout_button"),
                           text3("When you're done, tap to check out.", "完成後，點一下即可結帳。",
                                 "完成后，点一下即可结账。"),
                           tapAndWait(QStringLiteral("tickets.checkout_button"), QStringLiteral("checkout.payment_method"))));
    t.steps.push_back(step(QStringLiteral("checkout.payment_method"),
                           text3("Choose how to collect payment: card, cash, or gift card.",
                                 "選擇收款方式：刷卡、現金或禮品卡。", "选择收款方式：刷卡、现金或礼品卡。"),
                           TourAction::next()));
    // The last step closes the dialog before ending, so the tour does not finish with the checkout
    // still open over the page.
    t.steps.push_back(step(QStringLiteral("checkout.cash_button"),
                           text3("Tap Cash to complete this sample transaction.", "點「現金」完成這筆範例交易。",
                                 "点“现金”完成这笔示例交易。"),
                           TourAction::composite({TourAction::closeDialog(), TourAction::end()})));
    return t;
}

TourDefinition closeoutTour() {
    TourDefinition t;
    t.id = QStringLiteral("closeout");
    t.steps.push_back(step(QStringLiteral("reports.today_summary"),
                           text3("Today's revenue and transaction count show here.", "今天的營收與交易筆數顯示在這裡。",
                                 "今天的营收与交易笔数显示在这里。"),
                           goAndWait(QStringLiteral("/reports?section=sessionHistory"), QStringLiteral("reports.z_report")),
                           text3("Close-out & reports", "關帳與報表", "关账与报表")));
    // The active session's page is not a fixed route, so this uses its own action instead of
    // goAndWait, but still waits for the close button that the last step points at.
    t.steps.push_back(step(QStringLiteral("reports.z_report"),
                           text3("The Z-report is the official daily close summary.", "Z 報表是正式的每日關帳摘要。",
                                 "Z 报表是正式的每日关账摘要。"),
                           TourAction::composite({TourAction::goToActiveSession(),
                                                  TourAction::waitFor(QStringLiteral("session.close_button"))})));
    t.steps.push_back(step(QStringLiteral("session.close_button"),
                           text3("At day's end, reconcile the till and close here.", "一天結束時，在這裡核對錢櫃並關帳。",
                                 "一天结束时，在这里核对钱柜并关账。"),
                           TourAction::end()));
    return t;
}

TourDefinition setupTour() {
    TourDefinition t;
    t.id = QStringLiteral("setup");
    t.steps.push_back(step(QStringLiteral("settings.menu"),
                           text3("First, build your services and categories.", "首先，建立您的服務與類別。",
                                 "首先，建立您的服务与类别。"),
                           goAndWait(QStringLiteral("/settings/menu"), QStringLiteral("settings_menu.add_service")),
                           text3("Set up your store", "設定您的店舖", "设置您的店铺")));
    // Goes back from the menu page to /settings, where the staff hub anchor is awaited. The step
    // after it moves on without navigating, so settings.cloud_sync has to be reachable from that
    // same page.
    t.steps.push_back(step(QStringLiteral("settings_menu.add_service"),
                           text3("Tap here to add a service.", "點這裡新增服務。", "点这里添加服务。"),
                           goAndWait(QStringLiteral("/settings"), QStringLiteral("settings.staff_hub"))));
    t.steps.push_back(step(QStringLiteral("settings.staff_hub"),
                           text3("Add your staff and their schedules here.", "在這裡新增員工及其班表。",
                                 "在这里添加员工及其排班。"),
                           TourAction::next()));
    t.steps.push_back(step(QStringLiteral("settings.cloud_sync"),
                           text3("Turn on cloud backup so your data is never lost.", "開啟雲端備份，資料永不遺失。",
                                 "开启云端备份，数据永不丢失。"),
                           TourAction::end()));
    return t;
}

// The order is the order of the chain: serving a customer, closing out, then setting up.
std::vector<TourDefinition> tourChain() {
    return {coreFlowTour(), closeoutTour(), setupTour()};
}

// Has to open the page that holds the tour's first anchor. "core" has no case of its own and
// shares the /checkin fallback with unknown ids, so a new tour that starts elsewhere needs a line
// here.
QString tourStartRoute(const QString& tourId) {
    if (tourId == u"closeout")
        return QStringLiteral("/reports");
    if (tourId == u"setup")
        return QStringLiteral("/settings");
    return QStringLiteral("/checkin");
}

// These titles are worded separately from the first step's title: "core" adds "(core flow)" here.
// An unknown id is returned as it is, so the list never shows an empty row for it.
QString tourListTitle(const QString& tourId) {
    if (tourId == u"core")
        return tr3("Serve a customer (core flow)", "服務一位顧客（核心流程）", "服务一位顾客（核心流程）");
    if (tourId == u"closeout")
        return tr3("Close-out & reports", "關帳與報表", "关账与报表");
    if (tourId == u"setup")
        return tr3("Set up your store", "設定您的店舖", "设置您的店铺");
    return tourId;
}

} // namespace glimmerpad::tour
