pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The page of one reason list (cancel or void): a card per reason with its edit and delete
// buttons; the add button opens the name dialog.
SettingsScaffold {
    id: screen
    required property ReasonTypesScreenViewModel vm
    required property var pageRouter
    property string emptyIcon
    property string emptyText
    router: pageRouter
    backShown: true
    floatingButton: KitButton {
        objectName: "reasonTypesAdd"
        filled: true
        text: "+  " + Loc.tr3("Add Reason", "新增原因", "新增原因")
        onClicked: screen.vm.add()
    }

    SettingsState {
        objectName: "reasonTypesState"
        Layout.fillWidth: true
        visible: screen.vm.listState !== "rows"
        loading: screen.vm.listState === "loading"
        error: screen.vm.listState === "error" ? screen.vm.errorText : undefined
        iconName: screen.emptyIcon
        title: screen.emptyText
    }
    Repeater {
        model: screen.vm.listState === "rows" ? screen.vm.rows : []
        delegate: SettingsCard {
            id: card
            required property var modelData
            required property int index
            objectName: "reasonType_" + modelData.name
            Layout.fillWidth: true
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceMd)
                KitText { Layout.fillWidth: true; elide: Text.ElideRight; text: card.modelData.name; textStyle: "titleMedium" }
                IconActionButton {
                    objectName: "reasonTypeEdit_" + card.modelData.name
                    iconName: "edit"
                    onTapped: screen.vm.edit(card.index)
                }
                IconActionButton {
                    objectName: "reasonTypeDelete_" + card.modelData.name
                    iconName: "trash"
                    iconColor: Theme.error
                    onTapped: screen.vm.remove(card.index)
                }
            }
        }
    }
}
