import QtQuick
import Glimmerpad

// One ticket beside the list: header, lines, money, notes and the actions its status allows.
Rectangle {
    id: panel
    objectName: "ticketDetailPanel"
    required property TicketDetailViewModel vm
    color: Theme.panelBackground
    property bool addingService: false

    Connections {
        target: panel.vm
        function onNotice(kind, text) { noticeBar.kind = kind; noticeBar.text = text; noticeTimer.restart() }
    }

    // Loading placeholder.
    Column {
        visible: panel.vm.state === "loading"
        objectName: "ticketDetailSkeleton"
        x: Ui.w(24); y: Ui.h(16)
        width: parent.width - Ui.w(48)
        spacing: Ui.h(16)
        Repeater {
            model: 3
            Skeleton { width: parent.width; height: index === 0 ? Ui.h(60) : Ui.h(130); cornerRadius: 12 }
        }
    }
    Text {
        objectName: "ticketDetailError"
        visible: panel.vm.state === "failed"
        anchors.centerIn: parent
        width: parent.width - Ui.w(48)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: panel.vm.errorText
        color: Theme.error
        font.pixelSize: Ui.font(14); font.family: Theme.sansFamily
    }

    Item {
        anchors.fill: parent
        visible: panel.vm.state === "ready"

        Rectangle {
            id: head
            width: parent.width; height: Ui.h(84)
            color: Theme.cardSurface
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
            Column {
                x: Ui.w(24); anchors.verticalCenter: parent.verticalCenter
                width: parent.width - Ui.w(90)
                spacing: Ui.h(4)
                Row {
                    spacing: Ui.w(10)
                    Text {
                        objectName: "ticketDetailCustomer"
                        text: panel.vm.header.customer || ""
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: Ui.font(18); font.weight: Font.Bold; font.family: Theme.sansFamily
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: statusText.implicitWidth + Ui.w(12); height: Ui.h(22); radius: Ui.r(4)
                        color: Theme.dark ? panel.vm.header.pillBackgroundDark || Theme.clear : panel.vm.header.pillBackground || Theme.clear
                        Text {
                            id: statusText
                            objectName: "ticketDetailStatus"
                            anchors.centerIn: parent
                            text: panel.vm.header.statusLabel || ""
                            color: Theme.dark ? panel.vm.header.pillTextDark || Theme.text : panel.vm.header.pillText || Theme.text
                            font.pixelSize: Ui.font(11); font.weight: Font.Bold; font.family: Theme.sansFamily
                        }
                    }
                }
                Text {
                    objectName: "ticketDetailNumber"
                    text: (panel.vm.header.number || "") + "  ·  " + (panel.vm.header.created || "")
                    color: Theme.mutedText
                    font.pixelSize: Ui.font(12); font.family: Theme.sansFamily
                }
            }
            Rectangle {
                objectName: "ticketDetailClose"
                anchors { right: parent.right; rightMargin: Ui.w(16); verticalCenter: parent.verticalCenter }
                width: Ui.w(38); height: width; radius: width / 2
                color: Theme.raisedFill
                Text { anchors.centerIn: parent; text: "✕"; color: Theme.mutedText; font.pixelSize: Ui.font(14) }
                MouseArea { anchors.fill: parent; onClicked: panel.vm.close() }
            }
        }
        Rectangle {
            id: banner
            visible: (panel.vm.header.banner || "").length > 0
            anchors.top: head.bottom
            width: parent.width; height: visible ? Ui.h(32) : 0
            color: panel.vm.header.status === "completed" ? Theme.softSuccessFill : Theme.softAccentFill
            Text {
                x: Ui.w(24); anchors.verticalCenter: parent.verticalCenter
                text: panel.vm.header.banner || ""
                color: panel.vm.header.status === "completed" ? Theme.success : Theme.accentText
                font.pixelSize: Ui.font(12); font.weight: Font.DemiBold; font.family: Theme.sansFamily
            }
        }

        Flickable {
            id: body
            objectName: "ticketDetailBody"
            anchors { top: banner.bottom; left: parent.left; right: parent.right; bottom: footer.top }
            contentHeight: sections.implicitHeight + Ui.h(40)
            clip: true
            Column {
                id: sections
                x: Ui.w(24); y: Ui.h(16)
                width: body.width - Ui.w(48)
                spacing: Ui.h(14)

                // Services.
                Column {
                    width: parent.width
                    spacing: Ui.h(8)
                    visible: panel.vm.services.length > 0 || panel.vm.isOpen
                    Text { text: panel.vm.texts.services; color: Theme.mutedText; font.pixelSize: Ui.font(12); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                    Text { visible: panel.vm.services.length === 0; text: panel.vm.texts.noLines; color: Theme.hintText; font.pixelSize: Ui.font(13); font.family: Theme.sansFamily }
                    Repeater {
                        model: panel.vm.services
                        Rectangle {
                            objectName: "ticketServiceLine_" + modelData.id
                            width: sections.width; height: Ui.h(64); radius: Ui.r(10)
                            color: Theme.cardSurface
                            border.width: 1; border.color: Theme.cardOutline
                            Column {
                                x: Ui.w(14); anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - Ui.w(240)
                                spacing: Ui.h(4)
                                Text { width: parent.width; text: modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.text; font.pixelSize: Ui.font(14); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                                Row {
                                    spacing: Ui.w(6)
                                    Text { text: modelData.statusLabel; color: Theme.mutedText; font.pixelSize: Ui.font(11); font.family: Theme.sansFamily }
                                    Repeater {
                                        model: modelData.staff
                                        Rectangle {
                                            width: staffName.implicitWidth + Ui.w(12); height: Ui.h(20); radius: height / 2
                                            color: Theme.softAccentFill
                                            Text { id: staffName; anchors.centerIn: parent; text: modelData.name; textFormat: Text.PlainText; color: Theme.accentText; font.pixelSize: Ui.font(11); font.family: Theme.sansFamily }
                                            MouseArea { anchors.fill: parent; onClicked: panel.vm.staffTapped(modelData.id, modelData.name) }
                                        }
                                    }
                                }
                            }
                            Row {
                                anchors { right: parent.right; rightMargin: Ui.w(14); verticalCenter: parent.verticalCenter }
                                spacing: Ui.w(8)
                                Rectangle {
                                    visible: modelData.canStart || modelData.canComplete
                                    objectName: modelData.canStart ? "ticketStart_" + modelData.id : "ticketComplete_" + modelData.id
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: actionText.implicitWidth + Ui.w(20); height: Ui.h(30); radius: Ui.r(8)
                                    color: Theme.softAccentFill
                                    Text { id: actionText; anchors.centerIn: parent; text: modelData.canStart ? panel.vm.texts.start : panel.vm.texts.complete; color: Theme.accentText; font.pixelSize: Ui.font(12); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                                    MouseArea { anchors.fill: parent; enabled: !panel.vm.busy; onClicked: modelData.canStart ? panel.vm.startService(modelData.id) : panel.vm.completeService(modelData.id) }
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Ui.w(80)
                                    horizontalAlignment: Text.AlignRight
                                    text: modelData.price
                                    textFormat: Text.PlainText
                                    color: Theme.text
                                    font.pixelSize: Ui.font(14); font.weight: Font.DemiBold; font.family: Theme.sansFamily
                                }
                            }
                        }
                    }
                }

                // Products, gift cards, packages and certificates sold on the ticket.
                Repeater {
                    model: panel.vm.lineSections
                    Rectangle {
                        id: lineSection
                        required property var modelData
                        readonly property bool framed: modelData.kind !== "product"
                        objectName: "ticketSection_" + modelData.kind
                        width: sections.width
                        height: sectionColumn.implicitHeight + (framed ? Ui.h(24) : 0)
                        radius: Ui.r(12)
                        color: framed ? Theme.cardSurface : Theme.clear
                        border.width: framed ? 1 : 0; border.color: Theme.cardOutline
                        Column {
                            id: sectionColumn
                            x: lineSection.framed ? Ui.w(14) : 0; y: lineSection.framed ? Ui.h(12) : 0
                            width: parent.width - 2 * x
                            spacing: Ui.h(8)
                            Text { text: lineSection.modelData.title; color: Theme.mutedText; font.pixelSize: Ui.font(12); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                            Repeater {
                                model: lineSection.modelData.rows
                                Item {
                                    id: lineRow
                                    required property var modelData
                                    objectName: modelData.key || ("ticketLine_" + lineSection.modelData.kind + "_" + modelData.id)
                                    width: sectionColumn.width
                                    height: Math.max(Ui.h(32), rowTexts.implicitHeight)
                                    Column {
                                        id: rowTexts
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: parent.width - rowEnd.width - Ui.w(12)
                                        spacing: Ui.h(2)
                                        Text { width: parent.width; text: lineRow.modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.text; font.pixelSize: Ui.font(13); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                                        Text {
                                            visible: text.length > 0
                                            width: parent.width
                                            text: lineRow.modelData.seller || ""
                                            textFormat: Text.PlainText; elide: Text.ElideRight
                                            font.underline: lineRow.modelData.editable === true
                                            color: lineRow.modelData.editable ? Theme.accentText : Theme.mutedText
                                            font.pixelSize: Ui.font(11); font.family: Theme.sansFamily
                                        }
                                        Repeater {
                                            model: lineRow.modelData.details || []
                                            Text { required property string modelData; visible: modelData.length > 0; width: rowTexts.width; text: modelData; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.mutedText; font.pixelSize: Ui.font(11); font.family: Theme.sansFamily }
                                        }
                                    }
                                    Row {
                                        id: rowEnd
                                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                                        spacing: Ui.w(8)
                                        Rectangle {
                                            readonly property var chip: lineRow.modelData.chip
                                            visible: !!chip
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: chipText.implicitWidth + Ui.w(14); height: Ui.h(20); radius: height / 2
                                            color: !chip ? Theme.clear : Theme.dark ? chip.fillColorDark : chip.fillColor
                                            Text { id: chipText; anchors.centerIn: parent; text: parent.chip ? parent.chip.text : ""; textFormat: Text.PlainText; color: !parent.chip ? Theme.text : Theme.dark ? parent.chip.textColorDark : parent.chip.textColor; font.pixelSize: Ui.font(10); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                                        }
                                        Text { anchors.verticalCenter: parent.verticalCenter; text: lineRow.modelData.price; color: Theme.text; font.pixelSize: Ui.font(13); font.family: Theme.sansFamily }
                                        Rectangle {
                                            visible: lineRow.modelData.editable === true
                                            objectName: "ticketRemove_" + lineSection.modelData.kind + "_" + lineRow.modelData.id
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: removeText.implicitWidth + Ui.w(16); height: Ui.h(26); radius: Ui.r(8)
                                            color: Theme.softAccentFill
                                            Text { id: removeText; anchors.centerIn: parent; text: panel.vm.texts.remove; color: Theme.accentText; font.pixelSize: Ui.font(11); font.family: Theme.sansFamily }
                                            MouseArea { anchors.fill: parent; enabled: !panel.vm.busy; onClicked: panel.vm.removeLine(lineSection.modelData.kind, lineRow.modelData.id) }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                // E-gift deductions.
                Column {
                    width: parent.width
                    spacing: Ui.h(6)
                    visible: panel.vm.egift.length > 0
                    Text { text: panel.vm.texts.egift; color: Theme.mutedText; font.pixelSize: Ui.font(12); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                    Repeater {
                        model: panel.vm.egift
                        Text { text: modelData.ref + "  ·  " + modelData.amount + "  ·  " + modelData.state; textFormat: Text.PlainText; color: Theme.text; font.pixelSize: Ui.font(13); font.family: Theme.sansFamily }
                    }
                }

                // Money.
                Rectangle {
                    visible: !panel.vm.isOpen
                    width: parent.width
                    height: summaryColumn.implicitHeight + Ui.h(24)
                    radius: Ui.r(12)
                    color: Theme.cardSurface
                    border.width: 1; border.color: Theme.cardOutline
                    Column {
                        id: summaryColumn
                        x: Ui.w(14); y: Ui.h(12)
                        width: parent.width - Ui.w(28)
                        spacing: Ui.h(6)
                        Repeater {
                            model: panel.vm.summary
                            Item {
                                width: summaryColumn.width; height: Ui.h(22)
                                Text { text: modelData.label; textFormat: Text.PlainText; color: modelData.strong ? Theme.text : Theme.mutedText; font.pixelSize: Ui.font(modelData.strong ? 15 : 13); font.weight: modelData.strong ? Font.Bold : Font.Normal; font.family: Theme.sansFamily }
                                Text { anchors.right: parent.right; text: modelData.value; color: Theme.text; font.pixelSize: Ui.font(modelData.strong ? 15 : 13); font.weight: modelData.strong ? Font.Bold : Font.Normal; font.family: Theme.sansFamily }
                            }
                        }
                    }
                }
                Text {
                    objectName: "ticketGateNote"
                    visible: panel.vm.gateNote.length > 0
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: panel.vm.gateNote
                    color: Theme.warning
                    font.pixelSize: Ui.font(12); font.family: Theme.sansFamily
                }

                // Notes.
                Column {
                    objectName: "ticketNotesEditor"
                    visible: panel.vm.showNotes
                    width: parent.width
                    spacing: Ui.h(6)
                    Text { text: panel.vm.texts.notes; color: Theme.mutedText; font.pixelSize: Ui.font(12); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                    Rectangle {
                        width: parent.width; height: Ui.h(70); radius: Ui.r(10)
                        color: Theme.inputFill
                        border.width: 1; border.color: Theme.controlOutline
                        TextEdit {
                            id: notesInput
                            objectName: "ticketNotesInput"
                            anchors { fill: parent; margins: Ui.w(10) }
                            text: panel.vm.notes
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            color: Theme.text
                            font.pixelSize: Ui.font(13); font.family: Theme.sansFamily
                            Text { anchors.fill: parent; visible: notesInput.text.length === 0; text: panel.vm.texts.notesPlaceholder; color: Theme.hintText; font: notesInput.font }
                        }
                    }
                    Rectangle {
                        objectName: "ticketNotesSave"
                        visible: notesInput.text !== panel.vm.notes
                        width: saveText.implicitWidth + Ui.w(24); height: Ui.h(32); radius: Ui.r(8)
                        color: Theme.accent
                        Text { id: saveText; anchors.centerIn: parent; text: panel.vm.texts.saveNotes; color: Theme.onPrimary; font.pixelSize: Ui.font(12); font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                        MouseArea { anchors.fill: parent; onClicked: panel.vm.saveNotes(notesInput.text) }
                    }
                }
            }
        }

        Rectangle {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width; height: Ui.h(68)
            color: Theme.cardSurface
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            Row {
                anchors { right: parent.right; rightMargin: Ui.w(20); verticalCenter: parent.verticalCenter }
                spacing: Ui.w(10)
                Repeater {
                    model: panel.vm.actions
                    Rectangle {
                        objectName: "ticketAction_" + modelData.key
                        width: actionLabel.implicitWidth + Ui.w(28); height: Ui.h(42); radius: Ui.r(10)
                        color: modelData.primary ? Theme.accent : (modelData.key === "void" ? Theme.noticeErrorFill : Theme.raisedFill)
                        opacity: modelData.enabled ? 1 : 0.5
                        Text {
                            id: actionLabel
                            anchors.centerIn: parent
                            text: modelData.label
                            color: modelData.primary ? Theme.onPrimary : (modelData.key === "void" ? Theme.error : Theme.text)
                            font.pixelSize: Ui.font(13); font.weight: Font.DemiBold; font.family: Theme.sansFamily
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: modelData.enabled
                            onClicked: {
                                if (modelData.key === "addService") panel.addingService = true
                                panel.vm.act(modelData.key)
                            }
                        }
                    }
                }
            }
        }
    }

    // The add service list.
    Rectangle {
        objectName: "ticketAddServiceSheet"
        visible: panel.addingService
        anchors.fill: parent
        color: Theme.scrim
        MouseArea { anchors.fill: parent; onClicked: panel.addingService = false }
        Rectangle {
            anchors.centerIn: parent
            width: parent.width * 0.8; height: parent.height * 0.7; radius: Ui.r(14)
            color: Theme.cardSurface
            MouseArea { anchors.fill: parent }
            Text { x: Ui.w(20); y: Ui.h(16); text: panel.vm.texts.addServiceTitle; color: Theme.text; font.pixelSize: Ui.font(16); font.weight: Font.Bold; font.family: Theme.sansFamily }
            ListView {
                anchors { fill: parent; topMargin: Ui.h(52); bottomMargin: Ui.h(12); leftMargin: Ui.w(12); rightMargin: Ui.w(12) }
                clip: true
                model: panel.vm.serviceChoices
                delegate: Rectangle {
                    objectName: "ticketAddServiceChoice_" + modelData.id
                    width: ListView.view.width; height: Ui.h(44)
                    color: Theme.clear
                    Text { x: Ui.w(8); anchors.verticalCenter: parent.verticalCenter; text: modelData.name; textFormat: Text.PlainText; color: Theme.text; font.pixelSize: Ui.font(14); font.family: Theme.sansFamily }
                    Text { anchors { right: parent.right; rightMargin: Ui.w(8); verticalCenter: parent.verticalCenter } text: modelData.priceText; color: Theme.mutedText; font.pixelSize: Ui.font(13); font.family: Theme.sansFamily }
                    MouseArea { anchors.fill: parent; onClicked: { panel.addingService = false; panel.vm.addService(modelData.id, modelData.name, modelData.price, modelData.open) } }
                }
            }
        }
    }

    Rectangle {
        id: noticeBar
        objectName: "ticketDetailNotice"
        property string kind: "info"
        property alias text: noticeText.text
        visible: noticeTimer.running
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: Ui.h(80) }
        width: Math.min(parent.width - Ui.w(40), noticeText.implicitWidth + Ui.w(32)); height: noticeText.implicitHeight + Ui.h(20); radius: Ui.r(10)
        color: kind === "error" ? Theme.toastError : Theme.toastSuccess
        Text { id: noticeText; anchors.centerIn: parent; width: parent.width - Ui.w(32); wrapMode: Text.Wrap; color: Theme.onPrimary; font.pixelSize: Ui.font(13); font.family: Theme.sansFamily }
        Timer { id: noticeTimer; interval: 4000 }
    }
}
