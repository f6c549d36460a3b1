pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A new customer, or an existing customer's profile: name, phone, e-mail, birthday, how they found
// the store, and tags; a new customer may get a first note.
CustomerDialogShell {
    id: dialog
    required property CustomerProfileViewModel vm
    objectName: "customerProfileDialog"
    title: vm.creating ? Loc.tr3("New Customer", "新增顧客", "新增顾客") : Loc.tr3("Edit Customer Profile", "編輯客戶資料", "编辑客户资料")
    cardWidth: Ui.w(470)
    onCloseRequested: vm.close()
    Connections {
        target: dialog.vm
        function onClosed() { dialog.answer(undefined) }
    }

    component Label: Text {
        color: Theme.text
        font: Theme.font("bodyStrong", Ui.sx)
    }
    component Field: Column {
        id: field
        property string label
        property string hint
        property string value
        property string error
        property alias inputName: input.objectName
        signal edited(string text)
        width: parent ? parent.width : 0
        spacing: Ui.h(Theme.spaceXs)
        Label { text: field.label }
        Rectangle {
            width: parent.width
            height: Ui.h(46)
            radius: Ui.r(Theme.radiusSm)
            color: Theme.inputFill
            border.width: 1
            border.color: field.error.length > 0 ? Theme.error : Theme.controlOutline
            TextInput {
                id: input
                anchors { fill: parent; leftMargin: Ui.w(Theme.spaceLg); rightMargin: Ui.w(Theme.spaceLg) }
                verticalAlignment: TextInput.AlignVCenter
                clip: true
                text: field.value
                color: Theme.text
                font: Theme.font("bodyCompact", Ui.sx)
                onTextEdited: field.edited(text)
                Text {
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    visible: input.text.length === 0
                    text: field.hint
                    color: Theme.hintText
                    font: input.font
                }
            }
        }
        Text {
            visible: field.error.length > 0
            text: field.error
            color: Theme.error
            font: Theme.font("caption", Ui.sx)
        }
    }
    component BoxShell: Rectangle {
        property alias content: inner.data
        signal tapped()
        height: Ui.h(46)
        radius: Ui.r(Theme.radiusSm)
        color: Theme.inputFill
        border.width: 1
        border.color: Theme.controlOutline
        Item { id: inner; anchors { fill: parent; leftMargin: Ui.w(Theme.spaceLg); rightMargin: Ui.w(Theme.spaceLg) } }
        MouseArea { anchors.fill: parent; onClicked: parent.tapped() }
    }

    Row {
        spacing: Ui.w(Theme.spaceLg)
        CustomerAvatar {
            objectName: dialog.vm.initials.length > 0 ? "profileAvatarInitials" : "profileAvatarIcon"
            diameter: Ui.r(48)
            initials: dialog.vm.initials.length > 0 ? dialog.vm.initials : "👤"
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: Ui.h(Theme.space2xs)
            Text {
                width: Ui.w(300)
                elide: Text.ElideRight
                text: dialog.vm.name.trim()
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("leadBold", Ui.sx)
            }
            Rectangle {
                id: tierPill
                objectName: "profileTierPill"
                visible: dialog.vm.tierName.length > 0
                readonly property color ink: Theme.dark || dialog.vm.tierForeground === "" ? Theme.text : dialog.vm.tierForeground
                width: tierPillRow.implicitWidth + Ui.w(20); height: Ui.h(28); radius: height / 2
                color: dialog.vm.tierBackground === "" ? Theme.softAccentFill : (Theme.dark ? Theme.withAlpha(dialog.vm.tierForeground, 0.45) : dialog.vm.tierBackground)
                Row {
                    id: tierPillRow
                    anchors.centerIn: parent
                    spacing: Ui.w(6)
                    AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "star"; color: tierPill.ink; size: Ui.r(17) }
                    Text { anchors.verticalCenter: parent.verticalCenter; text: dialog.vm.tierName; textFormat: Text.PlainText; color: tierPill.ink; font: Theme.font("bodyStrong", Ui.sx) }
                }
            }
        }
    }
    Field {
        inputName: "profileName"
        label: Loc.tr3("Name *", "姓名 *", "姓名 *")
        hint: Loc.tr3("Full name", "全名", "全名")
        value: dialog.vm.name
        error: dialog.vm.nameError
        onEdited: (text) => dialog.vm.setName(text)
    }
    Field {
        inputName: "profilePhone"
        label: Loc.tr3("Phone (Optional)", "電話（選填）", "电话（选填）")
        hint: Loc.tr3("Optional", "可選", "可选")
        value: dialog.vm.phone
        onEdited: (text) => dialog.vm.setPhone(text)
    }
    Field {
        inputName: "profileEmail"
        label: Loc.tr3("Email (Optional)", "Email（選填）", "Email（选填）")
        hint: Loc.tr3("Optional", "可選", "可选")
        value: dialog.vm.email
        onEdited: (text) => dialog.vm.setEmail(text)
    }
    Row {
        width: parent.width
        spacing: Ui.w(Theme.spaceLg)
        z: 5
        Column {
            width: (parent.width - Ui.w(12)) / 2
            spacing: Ui.h(Theme.spaceXs)
            Label { text: Loc.tr3("Birthday", "生日", "生日") }
            BoxShell {
                objectName: "profileBirthday"
                width: parent.width
                onTapped: picker.visible = !picker.visible
                content: Row {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    spacing: Ui.w(Theme.spaceSm)
                    AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "cake"; color: Theme.mutedText; size: Ui.r(16) }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - Ui.r(16) - parent.spacing
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: dialog.vm.birthdayText.length > 0 ? dialog.vm.birthdayText : Loc.tr3("Select date", "選擇日期", "选择日期")
                        color: dialog.vm.birthdayText.length > 0 ? Theme.text : Theme.hintText
                        font: Theme.font("bodyCompact", Ui.sx)
                    }
                }
            }
        }
        Column {
            width: (parent.width - Ui.w(12)) / 2
            spacing: Ui.h(Theme.spaceXs)
            Label { text: Loc.tr3("How did they find us?", "如何認識我們？", "如何认识我们？") }
            BoxShell {
                id: referralBox
                objectName: "profileReferral"
                width: parent.width
                onTapped: referralMenu.visible ? referralMenu.close() : referralMenu.open()
                KitMenu {
                    id: referralMenu
                    objectName: "profileReferralMenu"
                    opener: referralBox
                    width: referralBox.width
                    padding: 0
                    Repeater {
                        model: dialog.vm.referralOptions
                        Rectangle {
                            id: referralRow
                            required property var modelData
                            objectName: "profileReferral-" + referralRow.modelData.label
                            width: referralMenu.width; height: Ui.h(44)
                            radius: Ui.r(Theme.radiusSm)
                            color: referralRow.modelData.current ? Theme.selectedRowFill : Theme.clear
                            Text { x: Ui.w(12); anchors.verticalCenter: parent.verticalCenter; text: referralRow.modelData.label; color: referralRow.modelData.current ? Theme.accent : Theme.text; font: Theme.font("bodyCompact", Ui.sx) }
                            MouseArea { anchors.fill: parent; onClicked: { referralMenu.close(); dialog.vm.chooseReferral(referralRow.modelData.label) } }
                        }
                    }
                }
                content: Item {
                    anchors.fill: parent
                    Text {
                        anchors { left: parent.left; right: referralChevron.left; rightMargin: Ui.w(Theme.spaceXs); verticalCenter: parent.verticalCenter }
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: dialog.vm.referral.length > 0 ? dialog.vm.referral : Loc.tr3("Select source", "選擇來源", "选择来源")
                        textFormat: Text.PlainText
                        color: dialog.vm.referral.length > 0 ? Theme.text : Theme.hintText
                        font: Theme.font("bodyCompact", Ui.sx)
                    }
                    AppIcon { id: referralChevron; anchors { right: parent.right; verticalCenter: parent.verticalCenter } name: "chevron-down"; color: Theme.mutedText; size: Ui.r(14) }
                }
            }
        }
    }
    // The birthday chooser: day, month and year, from 1 January 1920 to today.
    Rectangle {
        id: picker
        objectName: "profileBirthdayPicker"
        visible: false
        width: parent.width
        height: visible ? Ui.h(96) : 0
        radius: Ui.r(Theme.radiusSm)
        color: Theme.raisedFill
        onVisibleChanged: if (picker.visible) dialog.vm.startBirthdayPicker()
        component Stepper: Row {
            id: stepper
            property string value
            signal step(int by)
            spacing: Ui.w(Theme.spaceXs)
            Text { objectName: stepper.objectName + "-back"; text: "‹"; color: Theme.accent; font: Theme.font("headline", Ui.sx); MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(10); onClicked: stepper.step(-1) } }
            Text { width: Ui.w(48); horizontalAlignment: Text.AlignHCenter; text: stepper.value; color: Theme.text; font: Theme.font("bodyLarge", Ui.sx) }
            Text { objectName: stepper.objectName + "-on"; text: "›"; color: Theme.accent; font: Theme.font("headline", Ui.sx); MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(10); onClicked: stepper.step(1) } }
        }
        Row {
            anchors { left: parent.left; leftMargin: Ui.w(Theme.spaceLg); verticalCenter: parent.verticalCenter }
            spacing: Ui.w(Theme.spaceXl)
            Stepper { objectName: "profileBirthdayMonth"; value: dialog.vm.pickerMonth; onStep: (by) => dialog.vm.stepPickerMonth(by) }
            Stepper { objectName: "profileBirthdayDay"; value: dialog.vm.pickerDay; onStep: (by) => dialog.vm.stepPickerDay(by) }
            Stepper { objectName: "profileBirthdayYear"; value: dialog.vm.pickerYear; onStep: (by) => dialog.vm.stepPickerYear(by) }
            KitButton {
                objectName: "profileBirthdayDone"
                text: Loc.tr3("Done", "完成", "完成")
                onClicked: { dialog.vm.takePickedBirthday(); picker.visible = false }
            }
        }
    }
    Label { text: Loc.tr3("Tags", "標籤", "标签") }
    Flow {
        width: parent.width
        spacing: Ui.w(Theme.spaceXs)
        Repeater {
            model: dialog.vm.tags
            Rectangle {
                id: tagChip
                required property string modelData
                height: Ui.h(32)
                width: tagText.implicitWidth + Ui.w(12 + 6) + Ui.w(18) + Ui.w(6)
                radius: height / 2
                color: Theme.softAccentFill
                border.width: 1
                border.color: Theme.withAlpha(Theme.accent, 0.5)
                Text { id: tagText; x: Ui.w(12); anchors.verticalCenter: parent.verticalCenter; text: tagChip.modelData; textFormat: Text.PlainText; color: Theme.accent; font: Theme.font("captionStrong", Ui.sx); Accessible.ignored: true }
                Item {
                    objectName: "profileTagRemove-" + tagChip.modelData
                    anchors { left: tagText.right; leftMargin: Ui.w(6) }
                    width: Ui.w(18); height: parent.height
                    Accessible.role: Accessible.Button
                    Accessible.name: Loc.tr3("Remove tag ", "移除標籤 ", "移除标签 ") + tagChip.modelData
                    Rectangle {
                        anchors.centerIn: parent
                        width: Ui.r(18); height: width; radius: width / 2
                        color: Theme.withAlpha(Theme.accent, 0.18)
                        Text { anchors.centerIn: parent; text: "✕"; color: Theme.accent; font: Theme.font("chip", Ui.sx) }
                    }
                    MouseArea { anchors.fill: parent; onClicked: dialog.vm.removeTag(tagChip.modelData) }
                }
            }
        }
        Item {
            objectName: "profileAddTag"
            visible: !dialog.vm.tagInputOpen
            width: addText.implicitWidth + Ui.w(24)
            height: Ui.h(48)
            Accessible.role: Accessible.Button
            Accessible.name: addText.text
            // The dashed outline of the pill.
            Canvas {
                id: dashedPill
                anchors.centerIn: parent
                width: parent.width; height: Ui.h(32)
                property color ink: Theme.mutedText
                onInkChanged: requestPaint()
                onWidthChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const r = height / 2 - 1
                    ctx.strokeStyle = ink
                    ctx.lineWidth = 1
                    const dash = 4, gap = 3
                    ctx.beginPath()
                    for (let x = r + 1; x < width - r - 1; x += dash + gap) {
                        const e = Math.min(x + dash, width - r - 1)
                        ctx.moveTo(x, 1); ctx.lineTo(e, 1)
                        ctx.moveTo(x, height - 1); ctx.lineTo(e, height - 1)
                    }
                    const step = (dash + gap) / r, sweep = dash / r
                    for (let a = -Math.PI / 2; a < Math.PI / 2; a += step) {
                        const e = Math.min(a + sweep, Math.PI / 2)
                        ctx.moveTo(width - r - 1 + r * Math.cos(a), height / 2 + r * Math.sin(a))
                        ctx.arc(width - r - 1, height / 2, r, a, e)
                        ctx.moveTo(r + 1 + r * Math.cos(a + Math.PI), height / 2 + r * Math.sin(a + Math.PI))
                        ctx.arc(r + 1, height / 2, r, a + Math.PI, e + Math.PI)
                    }
                    ctx.stroke()
                }
            }
            Text { id: addText; anchors.centerIn: parent; text: Loc.tr3("+ Add tag", "+ 新增標籤", "+ 新增标签"); color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
            MouseArea { anchors.fill: parent; onClicked: { dialog.vm.openTagInput(); tagInput.forceActiveFocus() } }
        }
        Rectangle {
            visible: dialog.vm.tagInputOpen
            height: Ui.h(32)
            width: Ui.w(160)
            radius: height / 2
            color: Theme.cardSurface
            border.width: 1
            border.color: Theme.controlOutline
            TextInput {
                id: tagInput
                objectName: "profileTagInput"
                anchors { fill: parent; leftMargin: Ui.w(Theme.spaceMd); rightMargin: Ui.w(Theme.spaceMd) }
                verticalAlignment: TextInput.AlignVCenter
                color: Theme.text
                font: Theme.font("bodyMedium", Ui.sx)
                onAccepted: { dialog.vm.commitTag(text); text = "" }
                onActiveFocusChanged: if (!activeFocus && dialog.vm.tagInputOpen) { dialog.vm.commitTag(text); text = "" }
                Text { anchors.fill: parent; verticalAlignment: Text.AlignVCenter; visible: tagInput.text.length === 0; text: Loc.tr3("Add tag", "新增標籤", "新增标签"); color: Theme.hintText; font: tagInput.font }
            }
        }
    }
    Column {
        visible: dialog.vm.creating
        width: parent.width
        spacing: Ui.h(Theme.spaceXs)
        Label { text: "✎  " + Loc.tr3("Customer Notes", "客戶備註", "客户备注") }
        Rectangle {
            width: parent.width
            height: Ui.h(80)
            radius: Ui.r(Theme.radiusSm)
            color: Theme.inputFill
            border.width: 1
            border.color: Theme.controlOutline
            TextEdit {
                id: notesInput
                objectName: "profileNotes"
                anchors { fill: parent; margins: Ui.w(Theme.spaceMd) }
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: dialog.vm.notes
                color: Theme.text
                font: Theme.font("bodyCompact", Ui.sx)
                onTextChanged: if (text !== dialog.vm.notes) dialog.vm.setNotes(text)
                Text { anchors.fill: parent; visible: notesInput.text.length === 0; text: Loc.tr3("Any notes about this customer…", "關於此顧客的備注…", "关于此顾客的备注…"); color: Theme.hintText; font: notesInput.font; wrapMode: Text.Wrap }
            }
        }
    }
    actions: KitButton {
        objectName: "profileSave"
        filled: true
        enabled: !dialog.vm.saving
        opacity: dialog.vm.saving ? 0.5 : 1
        text: dialog.vm.creating ? Loc.tr3("Add Customer", "新增客戶", "新增客户") : Loc.tr3("Save Changes", "儲存變更", "保存变更")
        onClicked: dialog.vm.save()
    }
}
