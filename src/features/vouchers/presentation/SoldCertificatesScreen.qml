pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The records of sold gift certificates: newest sale first, narrowed by status and an applied
// search; a tap opens one certificate. Rows are built as they scroll into view.
AmbientBackground {
    id: screen
    objectName: "soldCertificatesScreen"
    required property SoldCertificatesScreenViewModel vm
    property var router: null

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Ui.w(Theme.space3xl)
        anchors.rightMargin: Ui.w(Theme.space3xl)
        anchors.topMargin: Ui.h(Theme.space2xl)
        spacing: Ui.h(Theme.spaceLg)

        SettingsScreenHeader {
            Layout.fillWidth: true
            title: Loc.tr3("Gift Certificate Records", "服務券記錄", "服务券记录")
            subtitle: Loc.tr3("Sold certificates, their status and history", "查看已售出服務券的狀態與歷史紀錄",
                              "查看已售出服务券的状态与历史记录")
            backShown: true
            router: screen.router
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Ui.h(52)
            radius: Ui.r(Theme.radiusLg)
            color: Theme.inputFill
            border.width: search.activeFocus ? 2 : 1
            border.color: search.activeFocus ? Theme.accent : Theme.controlOutline
            TextField {
                id: search
                objectName: "certificateSearch"
                anchors.left: parent.left
                anchors.right: searchButton.left
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: Ui.w(Theme.spaceMd)
                background: null
                color: Theme.text
                placeholderText: Loc.tr3("Serial, presented by or recipient", "序號、送禮人或收禮人", "序号、送礼人或收礼人")
                placeholderTextColor: Theme.hintText
                font: Theme.font("bodyLarge", Ui.sx)
                text: screen.vm.searchText
                EnterKey.type: Qt.EnterKeySearch
                onTextEdited: screen.vm.setSearchText(text)
                onAccepted: screen.vm.submitSearch()
            }
            IconActionButton {
                id: searchButton
                objectName: search.text.length > 0 ? "certificateSearchClear" : "certificateSearchGo"
                anchors.right: parent.right
                anchors.rightMargin: Ui.w(Theme.spaceXs)
                anchors.verticalCenter: parent.verticalCenter
                iconName: search.text.length > 0 ? "close" : "search"
                Accessible.name: search.text.length > 0 ? Loc.tr3("Clear search", "清除搜尋", "清除搜索")
                                                        : Loc.tr3("Search", "搜尋", "搜索")
                onTapped: search.text.length > 0 ? screen.vm.clearSearch() : screen.vm.submitSearch()
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: Ui.w(Theme.spaceSm)
            Repeater {
                model: screen.vm.chips
                delegate: VoucherStatusFilterChip {
                    required property var modelData
                    objectName: "certificateStatus_" + modelData.status
                    label: modelData.label
                    selected: modelData.selected
                    onTapped: screen.vm.toggleStatus(modelData.status)
                }
            }
        }
        Repeater {
            model: screen.vm.listState === "loading" || screen.vm.listState === "empty" ? [screen.vm.listState] : []
            delegate: SettingsState {
                required property string modelData
                objectName: "certificateListState"
                Layout.fillWidth: true
                Layout.fillHeight: true
                loading: modelData === "loading"
                iconName: "receipt"
                title: screen.vm.emptyText
            }
        }
        Repeater {
            model: screen.vm.listState === "error" ? [screen.vm.errorText] : []
            delegate: CertificateRecordsError {
                required property string modelData
                Layout.fillWidth: true
                Layout.fillHeight: true
                message: modelData
                onRetry: screen.vm.retry()
            }
        }
        ListView {
            id: list
            objectName: "certificateList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.vm.listState === "rows"
            clip: true
            spacing: Ui.h(10)
            model: screen.vm.listState === "rows" ? screen.vm.rows : []
            boundsBehavior: Flickable.DragOverBounds
            onDragEnded: if (contentY < -Ui.h(60)) screen.vm.retry()
            delegate: SettingsCard {
                id: card
                required property var modelData
                objectName: "certificateRow_" + modelData.id
                width: ListView.view ? ListView.view.width : 0
                tappable: true
                onTapped: screen.vm.open(modelData.id)
                RowLayout {
                    width: parent.width
                    spacing: Ui.w(Theme.spaceMd)
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Ui.h(2)
                        RowLayout {
                            spacing: Ui.w(Theme.spaceSm)
                            Text {
                                text: card.modelData.serial
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.text
                                font: Theme.font("listTitle", Ui.sx)
                            }
                            VoucherStatusChip {
                                status: card.modelData.status
                                refunded: card.modelData.refunded
                                label: card.modelData.statusLabel
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: card.modelData.service
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.mutedText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        Text {
                            Layout.fillWidth: true
                            text: card.modelData.sold
                            textFormat: Text.PlainText
                            color: Theme.mutedText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        Text {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: card.modelData.presentedBy
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.text
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        Text {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: card.modelData.recipient
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.text
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                    }
                    Text {
                        text: card.modelData.price
                        textFormat: Text.PlainText
                        color: Theme.text
                        font: Theme.font("listTitle", Ui.sx)
                    }
                    AppIcon { name: "chevron-right"; color: Theme.mutedText; size: Ui.r(20) }
                }
            }
        }
        Item { Layout.preferredHeight: Ui.h(Theme.spaceLg) }
    }
}
