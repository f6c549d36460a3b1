pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The business a new branch belongs to, one card per business the account may add a store to.
Item {
    id: step
    objectName: "signInOrganizationStep"
    required property SignInPanelViewModel signIn

    OnboardingGlassCard {
        id: card
        width: parent.width
        height: Math.min(implicitHeight, step.height)
        Column {
            width: card.width - Ui.w(72)
            spacing: Ui.h(16)
            OnboardingStepHeader {
                width: parent.width
                title: Loc.tr3("Which business does this new store belong to?", "這家新店屬於哪個事業？", "这家新店属于哪个事业？")
            }
            KitText {
                objectName: "signInNoOrganization"
                visible: step.signIn.organizations.length === 0
                width: parent.width
                wrapMode: Text.WordWrap
                text: Loc.tr3("We couldn't tell which business this store belongs to. Please try again later or contact support.",
                              "無法判斷這家店要歸屬哪個事業，請稍後再試或聯絡客服", "无法判断这家店要归属哪个事业，请稍后再试或联系客服")
                textStyle: "firstRunBody"
                lineHeight: 1.4
                color: Theme.firstRunBody
            }
            OnboardingChoiceList {
                id: list
                objectName: "signInOrganizationList"
                visible: step.signIn.organizations.length > 0
                width: parent.width
                gap: 14
                height: Math.min(contentHeight, Math.max(Ui.h(120), step.height - Ui.h(64) - y))
                Repeater {
                    model: step.signIn.organizations
                    delegate: OnboardingChoiceCard {
                        required property var modelData
                        required property int index
                        objectName: "signInOrganization_" + index
                        width: list.width - Ui.w(12)
                        icon: "business"
                        title: modelData.title
                        subtitle: modelData.subtitle
                        tappable: !!step && !step.signIn.busy
                        onTapped: step.signIn.pickOrganization(index)
                    }
                }
            }
        }
    }
}
