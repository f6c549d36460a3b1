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
    text: {
        Loc.localeName
        if (checking)
            return DepositStatusTexts.checking()
        return shortForm ? DepositStatusTexts.shortLabelOf(status) : DepositStatusTexts.pillLabelOf(status)
    }
    tooltip: { Loc.localeName; return shortForm && !checking ? DepositStatusTexts.pillLabelOf(status) : "" }
}
