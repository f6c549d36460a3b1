pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// After the code: the account's stores to pick the one this device runs, or, while a store is being
// made, the form that names it.
Item {
    id: step
    objectName: "signInStorePickerStep"
    required property SignInPanelViewModel signIn

    OnboardingGlassCard {
        id: card
        width: parent.width
        height: Math.min(implicitHeight, step.height)

        Column {
            id: listMode
            visible: !step.signIn.creating
            width: card.width - Ui.w(72)
            spacing: Ui.h(16)
            OnboardingStepHeader {
                width: parent.width
                title: Loc.tr3("Choose your store", "選擇你的店", "选择你的店")
                subtitle: Loc.tr3("Pick the store this device runs.", "選擇這台裝置要運行的店。", "选择这台设备要运行的店。")
            }
            KitText {
                objectName: "signInStoreNote"
                width: parent.width
                wrapMode: Text.WordWrap
                text: step.signIn.anyStoreBindable
                      ? Loc.tr3("Adopting this store makes THIS device the Primary and deactivates the previous Primary.",
                                "採用這間店會讓「這台」裝置成為主機，並停用先前的主機。", "采用这间店会让「这台」设备成为主机，并停用先前的主机。")
                      : Loc.tr3("This account has no store it owns, so none of these can be set up on this device. Manage them on the web dashboard, or sign in with the store owner's account.",
                                "這個帳號沒有自己擁有的店，所以下列的店都無法設定在這台裝置上。請到網頁後台管理，或改用店主的帳號登入。",
                                "这个账号没有自己拥有的店，所以下列的店都无法设置在这台设备上。请到网页后台管理，或改用店主的账号登录。")
                textStyle: "firstRunBody"
                lineHeight: 1.4
                color: step.signIn.anyStoreBindable ? Theme.firstRunBody : Theme.firstRunError
            }
            OnboardingChoiceList {
                id: stores
                objectName: "signInStoreList"
                width: parent.width
                gap: 12
                visible: step.signIn.stores.length > 0
                height: Math.min(contentHeight, Math.max(Ui.h(120), step.height - Ui.h(64) - y))
                Repeater {
                    model: step.signIn.stores
                    delegate: OnboardingChoiceCard {
                        required property var modelData
                        required property int index
                        objectName: "signInStore_" + index
                        width: stores.width - Ui.w(12)
                        icon: "store"
                        title: modelData.name
                        subtitle: modelData.subtitle
                        tappable: modelData.bindable && !!step && !step.signIn.busy
                        onTapped: step.signIn.pickStore(index)
                    }
                }
            }
        }

        Column {
            id: formMode
            visible: step.signIn.creating
            width: card.width - Ui.w(72)
            spacing: Ui.h(16)
            OnboardingStepHeader {
                width: parent.width
                title: Loc.tr3("Name your store", "為你的店命名", "为你的店命名")
                subtitle: step.signIn.createKind === "firstStore"
                          ? Loc.tr3("Your account has no store yet — create one.", "你的帳號還沒有店——建立一間。", "你的账号还没有店——建立一间。")
                          : Loc.tr3("This new store will be added to your account.", "這家新店會加到您的帳號下。", "这家新店会加到您的账号下。")
            }
            KitText {
                text: Loc.tr3("Store name", "店名", "店名")
                textStyle: "firstRunSmall"
                color: Theme.firstRunBody
            }
            OnboardingTextField {
                id: nameField
                width: parent.width
                fieldKey: "field-sign-in-store-name"
                textInputAction: "done"
                Component.onCompleted: text = step.signIn.storeNameTyped
                onEdited: t => step.signIn.editStoreName(t)
                onSubmitted: step.signIn.createStore()
            }
            OnboardingCtaButton {
                objectName: "signInCreateStore"
                width: parent.width
                height: Ui.h(48)
                label: Loc.tr3("Create store", "建立店家", "建立店家")
                busy: step.signIn.busy
                busyLabel: ""
                dimmed: !step.signIn.canCreateStore
                onTapped: if (step.signIn.canCreateStore) step.signIn.createStore()
            }
        }
    }
}
