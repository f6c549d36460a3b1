import QtQuick
import QtQuick.Controls
import Glimmerpad

// Finding the sale's customer in a dialog: the search field takes the focus at once, the matches
// show while the query is not blank, and choosing one (after its alerts) closes it.
KitDialog {
    id: dialog
    required property var search
    objectName: "cartCustomerPicker"
    panelWidth: Ui.w(360)
    height: Ui.h(440)

    onOpened: {
        search.query = ""
        pickerField.forceActiveFocus()
    }
    Connections {
        target: dialog.search
        function onPicked() { dialog.answer(true) }
    }

    TextField {
        id: pickerField
        objectName: "cartCustomerPickerSearch"
        width: parent.width
        leftPadding: Ui.w(36)
        placeholderText: Loc.tr3("Search customer or add new...", "搜尋客戶或新增...", "搜寻客户或新增...")
        text: dialog.search.query
        onTextEdited: dialog.search.query = text
        readOnly: dialog.search.busy
        font: Theme.font("bodyLarge", Ui.sx)
        color: Theme.primaryText
        placeholderTextColor: Theme.hintText
        background: Rectangle {
            radius: Ui.r(10)
            color: Theme.inputFill
            border.width: 1
            border.color: Theme.controlOutline
            AppIcon { x: Ui.w(10); anchors.verticalCenter: parent.verticalCenter; name: "search"
                      size: Ui.r(18); color: Theme.secondaryText }
        }
    }
    Flickable {
        visible: dialog.search.query.trim().length > 0
        width: parent.width
        height: Ui.h(440) - pickerField.height - Ui.h(80)
        contentHeight: pickerResults.implicitHeight
        clip: true
        CartCustomerResults {
            id: pickerResults
            width: parent.width
            search: dialog.search
        }
    }
}
