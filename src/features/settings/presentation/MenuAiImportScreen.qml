pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Glimmerpad

// The menu's photo import: the start view with the scans used and the two photo buttons, the
// scanning view while pages are read, and the review of what was found with its banners and the
// import button. Photos come from the platform's picker; with no camera, "Take photo" picks one file.
SettingsScaffold {
    id: screen
    objectName: "menuAiImportScreen"
    required property MenuAiImportViewModel vm
    title: Loc.tr3("AI Import Services", "AI 匯入服務", "AI 导入服务")
    backShown: true

    Connections {
        target: screen.vm
        function onCloseRequested() { if (screen.router) screen.router.back() }
    }

    function pick(camera) {
        picker.camera = camera
        picker.fileMode = camera ? FileDialog.OpenFile : FileDialog.OpenFiles
        FileDialogs.open(picker)
    }

    FileDialog {
        id: picker
        objectName: "menuImportPicker"
        property bool camera: false
        title: camera ? Loc.tr3("Take photo", "拍照", "拍照") : Loc.tr3("Choose photos", "選擇照片", "选择照片")
        nameFilters: ["Images (*.png *.jpg *.jpeg *.webp *.heic)"]
        onAccepted: {
            const files = []
            if (fileMode === FileDialog.OpenFiles) {
                for (let i = 0; i < selectedFiles.length; ++i)
                    files.push(String(selectedFiles[i]))
            } else {
                files.push(String(selectedFile))
            }
            screen.vm.scanFiles(files)
        }
    }

    // Scanning.
    ColumnLayout {
        objectName: "menuImportScanning"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: Ui.h(120)
        visible: screen.vm.view === "scanning"
        spacing: Ui.h(Theme.spaceLg)
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: parent.visible
            palette.dark: Theme.accent
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: screen.vm.scanningText
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("bodyLarge", Ui.sx)
        }
    }

    // Start.
    ColumnLayout {
        objectName: "menuImportStart"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: Ui.h(100)
        visible: screen.vm.view === "start"
        spacing: Ui.h(Theme.spaceLg)
        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "sparkle"
            size: Ui.r(56)
            color: Theme.accent
        }
        Text {
            objectName: "menuImportQuota"
            Layout.alignment: Qt.AlignHCenter
            visible: text.length > 0
            text: screen.vm.quotaText
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Text {
            objectName: "menuImportFailure"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: Ui.w(640)
            visible: text.length > 0
            text: screen.vm.failureText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.error
            font: Theme.font("bodyMedium", Ui.sx)
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: Ui.w(Theme.spaceLg)
            KitButton {
                objectName: "menuImportTakePhoto"
                enabled: screen.vm.pickEnabled
                opacity: enabled ? 1 : 0.4
                text: Loc.tr3("Take photo", "拍照", "拍照")
                onClicked: screen.pick(true)
            }
            KitButton {
                objectName: "menuImportChoosePhotos"
                filled: true
                enabled: screen.vm.pickEnabled
                opacity: enabled ? 1 : 0.4
                text: Loc.tr3("Choose photos", "選擇照片", "选择照片")
                onClicked: screen.pick(false)
            }
        }
    }

    // Review.
    RowLayout {
        Layout.fillWidth: true
        visible: screen.vm.view === "review"
        spacing: Ui.w(Theme.spaceSm)
        Text {
            objectName: "menuImportFound"
            Layout.fillWidth: true
            text: screen.vm.foundText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font: Theme.font("titleMedium", Ui.sx)
        }
        MenuIconBtn {
            objectName: "menuImportReviewTakePhoto"
            iconName: "photo"
            tooltip: Loc.tr3("Take photo", "拍照", "拍照")
            onTapped: screen.pick(true)
        }
        MenuIconBtn {
            objectName: "menuImportReviewChoosePhotos"
            iconName: "image"
            tooltip: Loc.tr3("Choose photos", "選擇照片", "选择照片")
            onTapped: screen.pick(false)
        }
        SettingsSecondaryButton {
            objectName: "menuImportStartOver"
            text: Loc.tr3("Start over", "重新開始", "重新开始")
            onClicked: screen.vm.startOver()
        }
    }
    Repeater {
        // The two banners: a part of the pages failed; a later scan, a pick or the quota failed.
        model: screen.vm.view === "review"
               ? [{ name: "menuImportPartial", text: screen.vm.partialText, partial: true },
                  { name: "menuImportFailureBanner", text: screen.vm.failureText, partial: false }] : []
        delegate: Rectangle {
            id: banner
            required property var modelData
            objectName: modelData.name
            Layout.fillWidth: true
            visible: modelData.text.length > 0
            implicitHeight: bannerRow.implicitHeight + Ui.h(16)
            radius: Ui.r(10)
            color: Theme.noticeWarningFill
            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.margins: Ui.r(8)
                spacing: Ui.w(Theme.spaceMd)
                AppIcon {
                    name: "warning"
                    size: Ui.r(20)
                    color: Theme.noticeWarningText
                }
                Text {
                    Layout.fillWidth: true
                    text: banner.modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.noticeWarningText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                SettingsSecondaryButton {
                    objectName: banner.modelData.name + "Ok"
                    text: Loc.tr3("OK", "確定", "确定")
                    onClicked: banner.modelData.partial ? screen.vm.dismissPartial() : screen.vm.dismissFailure()
                }
            }
        }
    }
    MenuScanReviewList {
        Layout.fillWidth: true
        visible: screen.vm.view === "review"
        vm: screen.vm
    }
    KitButton {
        objectName: "menuImportImport"
        Layout.fillWidth: true
        Layout.topMargin: Ui.h(Theme.spaceLg)
        visible: screen.vm.view === "review"
        filled: true
        enabled: screen.vm.selectedCount >= 1 && !screen.vm.importing
        opacity: enabled || screen.vm.importing ? 1 : 0.4
        text: screen.vm.importing ? Loc.tr3("Importing…", "匯入中…", "导入中…") : screen.vm.importLabel
        onClicked: screen.vm.startImport()
    }
}
