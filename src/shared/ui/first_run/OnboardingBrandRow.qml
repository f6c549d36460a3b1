import QtQuick
import Glimmerpad

// The logo, the brand text and the product's line, on the brand colour or the welcome picture.
Row {
    spacing: Ui.w(10)
    OnboardingLogoMark { anchors.verticalCenter: parent.verticalCenter }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.h(3)
        KitText {
            text: "Brimvale AI"
            textStyle: "firstRunBrand"
            color: Theme.onBrand
        }
        KitText {
            // Like the brand text, the same in every language.
            text: "The salon front desk"
            textStyle: "firstRunTagline"
            color: Theme.onBrand
        }
    }
}
