import QtQuick
import Glimmerpad

// The keypad for a session's starting float; answers whole cents, or nothing when cancelled.
Item {
    id: host
    objectName: "startingFloatDialog"
    property string title
    property string subtitle
    signal result(var value)

    function open() { pad.open(host.title, { subtitle: host.subtitle, initial: 0 }) }

    AmountNumpadDialog {
        id: pad
        onFinished: value => host.result(value)
    }
}
