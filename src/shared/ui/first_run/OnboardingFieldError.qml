import QtQuick
import Glimmerpad

// The red line under a first-run field that says what is wrong with it.
KitText {
    property string message
    objectName: "onboardingFieldError"
    text: message
    textStyle: "firstRunSmall"
    color: Theme.firstRunError
    wrapMode: Text.WordWrap
    horizontalAlignment: Text.AlignLeft
}
