pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A single-line input of the first-run forms, 56 high, with a hint, a focus border and glow, an
// error border and the error line below it. The owner keeps the text and the fault: it passes
// `errorText` to show one. Line breaks never reach the text; `formatters` (functions from text to
// text) then run in order on every edit.
Column {
    id: field
    property alias text: input.text
    property string fieldKey
    property string hint
    // "text", "email", "number" or "decimal".
    property string keyboard: "text"
    property var formatters: []
    // "next" or "done".
    property string textInputAction: "next"
    property real radius: 6
    property color focusColor: Theme.firstRunIndigo
    property real focusWidth: 2
    property bool focusGlow: true
    property string errorText
    readonly property bool hasFocus: input.activeFocus
    readonly property bool glowing: hasFocus && focusGlow && enabled
    // What the box shows: "disabled", "focused", "error" or "rest".
    readonly property string look: !enabled ? "disabled" : hasFocus ? "focused" : errorText.length > 0 ? "error" : "rest"
    signal edited(string text)
    signal submitted(string text)
    signal focusChange(bool hasFocus)

    spacing: Ui.h(8)

    Item {
        width: field.width
        height: Ui.h(56)
        // The focus glow, made only while it shows.
        Repeater {
            model: field.glowing ? 1 : 0
            delegate: FirstRunShadow {
                x: -Ui.r(3)
                y: -Ui.r(3)
                width: field.width + 2 * Ui.r(3)
                height: Ui.h(56) + 2 * Ui.r(3)
                color: Theme.withAlpha(Theme.firstRunFocusGlow, 0.2)
                cornerRadius: Ui.r(field.radius)
                blur: Ui.r(3)
            }
        }
        Rectangle {
            id: box
            objectName: "onboardingFieldBox"
            anchors.fill: parent
            radius: Ui.r(field.radius)
            color: field.look === "disabled" ? Theme.firstRunHaze : Theme.firstRunCard
            border.width: field.look === "focused" ? field.focusWidth : field.look === "error" ? 1.5 : 1
            border.color: field.look === "disabled" ? Theme.firstRunMist
                        : field.look === "focused" ? field.focusColor
                        : field.look === "error" ? Theme.firstRunError : Theme.firstRunMuted
            TextInput {
                id: input
                objectName: field.fieldKey
                anchors.fill: parent
                anchors.leftMargin: Ui.w(16)
                anchors.rightMargin: Ui.w(16)
                verticalAlignment: TextInput.AlignVCenter
                clip: true
                enabled: field.enabled
                readOnly: !field.enabled
                color: field.enabled ? Theme.firstRunInk : Theme.firstRunMuted
                selectionColor: Theme.withAlpha(Theme.firstRunIndigo, 0.3)
                font: Theme.font("firstRunField", Ui.sx)
                cursorDelegate: Rectangle {
                    width: 2
                    color: Theme.firstRunIndigo
                    visible: input.cursorVisible
                }
                inputMethodHints: field.keyboard === "email" ? Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                                : field.keyboard === "number" ? Qt.ImhDigitsOnly
                                : field.keyboard === "decimal" ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
                EnterKey.type: field.textInputAction === "done" ? Qt.EnterKeyDone : Qt.EnterKeyNext
                onTextEdited: {
                    let t = text.replace(/[\r\n\u2028\u2029]/g, "")
                    for (const f of field.formatters)
                        t = f(t)
                    if (t !== text) {
                        text = t
                        cursorPosition = t.length
                    }
                    field.edited(text)
                }
                onAccepted: field.submitted(text)
                onActiveFocusChanged: field.focusChange(activeFocus)
            }
            KitText {
                objectName: "onboardingFieldHint"
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(16)
                anchors.verticalCenter: parent.verticalCenter
                visible: input.text.length === 0 && field.hint.length > 0
                text: field.hint
                textStyle: "firstRunField"
                color: Theme.firstRunMuted
            }
        }
    }
    // The error line, made only while there is a fault to tell.
    Repeater {
        model: field.errorText.length > 0 ? 1 : 0
        delegate: OnboardingFieldError {
            width: field.width
            message: field.errorText
        }
    }
}
