import QtQuick
import Glimmerpad

Text {
    topPadding: Ui.h(14)
    bottomPadding: Ui.h(4)
    color: Theme.mutedText
    font.pixelSize: Ui.font(13)
    font.weight: Font.DemiBold
    font.family: Theme.sansFamily
}
