pragma Singleton
import QtQuick
import Glimmerpad

// The catalogue as screens use it. Reading `language` inside every function ties each
// binding that calls one of them to the active catalogue, so texts follow a language switch.
QtObject {
    readonly property int language: AppLocalizations.language
    readonly property string localeName: AppLocalizations.localeName

    function tr3(en, hant, hans) { language; return AppLocalizations.tr3(en, hant, hans) }

    readonly property string changeDue: AppLocalizations.changeDue
    readonly property string maxPrefix: AppLocalizations.maxPrefix
    readonly property string cancel: AppLocalizations.cancel
    readonly property string ok: AppLocalizations.ok
    readonly property string close: AppLocalizations.close
    readonly property string vipLabel: AppLocalizations.vipLabel
    readonly property string allergyLabel: AppLocalizations.allergyLabel

    function bookingGuestTab(n) { language; return AppLocalizations.bookingGuestTab(n) }
    function dashboardStaffStatusBusyWith(name) { language; return AppLocalizations.dashboardStaffStatusBusyWith(name) }
    function depositCfgStaffCount(n) { language; return AppLocalizations.depositCfgStaffCount(n) }
    function depositCfgServicesCount(n) { language; return AppLocalizations.depositCfgServicesCount(n) }

    // The marks' and deposits' texts, worded by their own types.
    function riskText(noShows, lateCancels) { language; return SaleMarkTexts.riskText(noShows, lateCancels) }
    function partyText(count) { language; return SaleMarkTexts.partyText(count) }
    function lowStockMessage(name, stock) { language; return SaleMarkTexts.lowStockMessage(name, stock) }
    function clearHoldWarning(saleReference) { language; return MoneyCommitTexts.clearHoldWarning(saleReference) }
    function depositStatusLabel(status) { language; return DepositStatusTexts.labelOf(status) }
    function depositStatusShortLabel(status) { language; return DepositStatusTexts.shortLabelOf(status) }
    function depositStatusPillLabel(status) { language; return DepositStatusTexts.pillLabelOf(status) }
    function depositStatusChecking() { language; return DepositStatusTexts.checking() }
    function depositBadgeText(status, depositCents, refundCents, keptCents, compact) {
        language
        return DepositStatusTexts.badgeText(status, depositCents, refundCents, keptCents, compact)
    }
}
