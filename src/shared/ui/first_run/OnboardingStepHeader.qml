import QtQuick
import Glimmerpad

// The title of a step in the display face and, when given, a softer subtitle below it.
Column {
    id: header
    property string title
    property string subtitle
    spacing: Ui.h(8)

    KitText {
        objectName: "onboardingStepTitle"
        width: header.width
        wrapMode: Text.WordWrap
        text: header.title
        textStyle: Theme.dark ? "firstRunDisplayDark" : "firstRunDisplay"
        lineHeight: 1.1
        color: Theme.firstRunTitle
    }
    KitText {
        objectName: "onboardingStepSubtitle"
        visible: header.subtitle.length > 0
        width: header.width
        wrapMode: Text.WordWrap
        text: header.subtitle
        textStyle: "firstRunBody"
        lineHeight: 1.4
        color: Theme.firstRunSubtitle
    }
}
