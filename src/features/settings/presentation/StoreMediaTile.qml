import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One branding image of the store: its title, the preview (the address, else the device's copy,
// else a placeholder), the guidance text and optional public note, and Choose or Replace, and
// Remove while there is an image; while an upload runs both buttons are disabled beside a spinner.
ColumnLayout {
    id: tile
    property string kind: "logo"
    property string url
    property string localPath
    property string title
    property string description
    property string publicNote
    property bool busy: false
    property string error
    readonly property bool hasImage: url.length > 0 || localPath.length > 0
    readonly property real boxWidth: kind === "logo" ? Ui.r(128) : Ui.r(320)
    readonly property real boxHeight: kind === "logo" ? Ui.r(128) : Ui.r(180)
    signal pick(string path)
    signal remove()

    Layout.fillWidth: true
    spacing: Ui.h(Theme.spaceSm)

    Text {
        text: tile.title
        textFormat: Text.PlainText
        color: Theme.text
        font: Theme.font("labelStrong", Ui.sx)
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: Ui.w(Theme.spaceLg)
        Rectangle {
            objectName: "mediaPreview-" + tile.kind
            Layout.preferredWidth: tile.boxWidth
            Layout.preferredHeight: tile.boxHeight
            Layout.alignment: Qt.AlignTop
            radius: Ui.r(8)
            clip: true
            color: Theme.surface
            border.width: 1
            border.color: Theme.withAlpha(Theme.text, 0.14)
            Image {
                id: remote
                anchors.fill: parent
                visible: status === Image.Ready
                source: tile.url
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                cache: false
            }
            Image {
                id: local
                anchors.fill: parent
                visible: !remote.visible && status === Image.Ready
                source: tile.localPath.length > 0 && (tile.url.length === 0 || remote.status === Image.Error)
                        ? "file://" + tile.localPath : ""
                fillMode: Image.PreserveAspectCrop
                cache: false
            }
            AppIcon {
                anchors.centerIn: parent
                visible: !remote.visible && !local.visible
                name: tile.kind === "logo" ? "image" : "photo"
                size: Ui.r(36)
                color: Theme.mutedText
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: Ui.h(Theme.spaceXs)
            Text {
                Layout.fillWidth: true
                text: tile.description
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.mutedText
                font: Theme.font("bodyCompact", Ui.sx)
            }
            RowLayout {
                visible: tile.publicNote.length > 0
                spacing: Ui.w(Theme.space2xs)
                AppIcon { name: "globe"; size: Ui.r(14); color: Theme.mutedText }
                Text {
                    text: tile.publicNote
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
            }
            RowLayout {
                spacing: Ui.w(Theme.spaceSm)
                SettingsSecondaryButton {
                    objectName: "mediaChoose-" + tile.kind
                    enabled: !tile.busy
                    opacity: enabled ? 1 : 0.5
                    text: tile.hasImage ? Loc.tr3("Replace", "更換", "更换") : Loc.tr3("Choose", "選擇", "选择")
                    onClicked: pickerLoader.active = true
                }
                KitButton {
                    objectName: "mediaRemove-" + tile.kind
                    visible: tile.hasImage
                    enabled: !tile.busy
                    danger: true
                    text: Loc.tr3("Remove", "移除", "移除")
                    onClicked: tile.remove()
                }
                Row {
                    visible: tile.busy
                    spacing: Ui.w(Theme.space2xs)
                    AppIcon { name: "refresh"; size: Ui.r(16); color: Theme.mutedText
                        RotationAnimation on rotation { running: tile.busy; loops: Animation.Infinite; from: 0; to: 360; duration: 900 } }
                    Text { text: Loc.tr3("Uploading…", "上傳中…", "上传中…"); color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                }
            }
            Text {
                objectName: "mediaError-" + tile.kind
                visible: tile.error.length > 0
                Layout.fillWidth: true
                text: tile.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.error
                font: Theme.font("caption", Ui.sx)
            }
        }
    }
    Loader {
        id: pickerLoader
        active: false
        source: "StoreImagePicker.qml"
        Connections {
            target: pickerLoader.item
            ignoreUnknownSignals: true
            function onPicked(path) { pickerLoader.active = false; tile.pick(path) }
            function onRejected() { pickerLoader.active = false }
        }
    }
}
