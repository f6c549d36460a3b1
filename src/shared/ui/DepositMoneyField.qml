import QtQuick
import QtQuick.Controls
import Glimmerpad

// The amount entry of the deposit settings: about 180 wide, a numeric keyboard (with a decimal
// point when `decimal`), prefix, suffix, hint and error text. A decimal amount keeps at most eight
// digits, one point and two decimals; a whole one at most three digits; any other entry is refused
// while typing. Read only unless `editable`: a tap then reports `lockedTap` (the host asks for
// the right to edit).
Item {
    id: field
    property alias text: glass.text
    property bool editable: true
    property bool decimal: true
    property string prefixText
    property string suffixText
    property string hintText
    property string errorText
    signal edited(string text)
    signal lockedTap()

    implicitWidth: Ui.w(180)
    implicitHeight: glass.implicitHeight

    GlassTextField {
        id: glass
        width: parent.width
        prefixText: field.prefixText
        suffixText: field.suffixText
        hintText: field.hintText
        errorText: field.errorText
        readOnly: !field.editable
        inputMethodHints: field.decimal ? Qt.ImhFormattedNumbersOnly : Qt.ImhDigitsOnly
        validator: RegularExpressionValidator {
            regularExpression: field.decimal ? /^\d{0,8}(\.\d{0,2})?$/ : /^\d{0,3}$/
        }
        onEdited: text => field.edited(text)
    }
    MouseArea {
        objectName: "depositMoneyFieldLock"
        anchors.fill: parent
        visible: !field.editable
        onClicked: field.lockedTap()
    }
}
