import QtQuick
import Glimmerpad

// A typed number of the general settings page: digits with at most one point and at most
// `decimals` decimals (digits only with 0), bound to one value of the page.
SettingsField {
    id: field
    required property var vm
    required property string key
    property int decimals: 2

    keyboard: decimals > 0 ? "decimal" : "number"
    text: vm.values[key] === undefined ? "" : vm.values[key]
    onEdited: t => vm.set(key, t)
    RegularExpressionValidator {
        id: allowed
        regularExpression: field.decimals > 0 ? new RegExp("^\\d*(\\.\\d{0," + field.decimals + "})?$") : /^\d*$/
    }
    Component.onCompleted: input.validator = allowed
}
