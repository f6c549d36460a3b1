import QtQuick
import Glimmerpad

// A new store under the account: a branch of a business already run, or a separate business.
Item {
    id: step
    objectName: "signInStoreTypeStep"
    required property SignInPanelViewModel signIn

    OnboardingGlassCard {
        id: card
        width: parent.width
        Column {
            width: card.width - Ui.w(72)
            spacing: Ui.h(16)
            OnboardingStepHeader {
                width: parent.width
                title: Loc.tr3("Open a new store", "開一家新店", "开一家新店")
                subtitle: Loc.tr3("Is this a new location for an existing business, or a completely separate one?",
                                  "這是您現有事業的新分店，還是一個全新、獨立的事業？", "这是您现有事业的新分店，还是一个全新、独立的事业？")
            }
            OnboardingChoiceCard {
                objectName: "signInTypeBranch"
                width: parent.width
                icon: "store-outline"
                title: Loc.tr3("New branch", "新增分店", "新增分店")
                subtitle: Loc.tr3("Part of a business I already run", "這是我現有事業的新據點", "这是我现有事业的新据点")
                tappable: !step.signIn.busy
                onTapped: step.signIn.chooseStoreType("branch")
            }
            OnboardingChoiceCard {
                objectName: "signInTypeNewBusiness"
                width: parent.width
                icon: "rocket"
                title: Loc.tr3("Brand-new independent business", "全新獨立事業", "全新独立事业")
                subtitle: Loc.tr3("A completely separate, legally distinct business", "這是一個完全獨立、法律上分開的新事業",
                                  "这是一个完全独立、法律上分开的新事业")
                tappable: !step.signIn.busy
                onTapped: step.signIn.chooseStoreType("newBusiness")
            }
        }
    }
}
