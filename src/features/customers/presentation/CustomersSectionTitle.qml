import QtQuick
import Glimmerpad

Text {
    topPadding: Ui.h(Theme.spaceXl)
    bottomPadding: Ui.h(Theme.space2xs)
    color: Theme.mutedText
    font: Theme.font("bodyStrong", Ui.sx)
}
