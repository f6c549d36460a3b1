import QtQuick
import Glimmerpad

// The status of an online deposit in the transactions list (short) and its panel (long).
StatusPill {
    id: pill
    property string status
    property bool shortForm: false
    property bool checking: false
    objectName: checking ? "online-deposit-checking" : "onlineDepositStatusPill"
    tone: DepositStatusTexts.roleColor(checking ? "warning" : DepositStatusTexts.pillColorRoleOf(status), Theme.dark)
    text: checking ? Loc.depositStatusChecking() : shortForm ? Loc.depositStatusShortLabel(status) : Loc.depositStatusPillLabel(status)
    tooltip: shortForm && !checking ? Loc.depositStatusPillLabel(status) : ""
}
