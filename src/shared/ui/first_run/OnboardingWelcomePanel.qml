import QtQuick
import Glimmerpad

// The welcome page's side panel: the brand over the welcome picture, with two faint blooms, the
// statement and the maker's notice line. The repository ships no welcome picture: the brand's
// gradient stands in for it.
Item {
    id: panel
    implicitWidth: Ui.w(480)
    clip: true

    Rectangle {
        objectName: "onboardingWelcomeHero"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.firstRunBrand }
            GradientStop { position: 1; color: Theme.firstRunDeepIndigo }
        }
    }
    Rectangle {
        x: -Ui.w(80)
        y: -Ui.h(80)
        width: Ui.r(260)
        height: width
        radius: width / 2
        color: Theme.withAlpha(Theme.onBrand, 10 / 255)
    }
    Rectangle {
        x: Ui.w(345)
        y: Ui.h(202)
        width: Ui.r(198)
        height: width
        radius: width / 2
        color: Theme.withAlpha(Theme.onBrand, 10 / 255)
    }
    OnboardingBrandRow {
        id: brand
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: Ui.w(44)
        anchors.topMargin: Ui.h(40)
    }
    KitText {
        objectName: "onboardingWelcomeStatement"
        anchors.left: parent.left
        anchors.leftMargin: Ui.w(44)
        anchors.top: brand.bottom
        anchors.topMargin: Ui.h(28)
        width: Ui.w(317)
        wrapMode: Text.WordWrap
        text: "Smarter operations, curated for beauty."
        textStyle: "firstRunStatement"
        lineHeight: 1.15
        color: Theme.onBrand
    }
    KitText {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Ui.w(44)
        anchors.rightMargin: Ui.w(44)
        anchors.bottomMargin: Ui.h(36)
        elide: Text.ElideRight
        text: "© Brimvale AI. All rights reserved."
        textStyle: "firstRunSmall"
        color: Theme.withAlpha(Theme.onBrand, 0.4)
    }
}
