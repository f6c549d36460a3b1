import QtQuick
import Glimmerpad

Text {
    topPadding: Ui.h(14)
    bottomPadding: Ui.h(4)
    color: Theme.mutedText
    font: Theme.font("bodyStrong", Ui.sx)
}
