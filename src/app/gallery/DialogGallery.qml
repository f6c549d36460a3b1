pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The shared dialogs and the small marks of sale screens, in the active theme and language: for
// developers and for the screenshot tests. `openDialog(name)` opens one of the dialogs.
AmbientBackground {
    id: gallery
    objectName: "dialogGallery"
    width: 1280
    height: 800

    DialogGallerySamples { id: samples }

    function openDialog(name) {
        const dialogs = {
            "openPriceGate": openPriceGate, "retryRecording": retryRecording, "clearHold": clearHold,
            "depositRefund": depositRefund, "onlineDepositRefund": onlineDepositRefund, "staffPicker": staffPicker,
            "addCustomer": addCustomer, "samePhone": samePhone, "blacklist": blacklist, "allergy": allergy,
            "notes": notes, "lowStock": lowStock, "dateRange": dateRange
        }
        dialogs[name].open()
        return dialogs[name]
    }

    component Caption: Text {
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("labelLarge", Ui.sx)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Ui.r(24)
        spacing: Ui.h(14)

        Text {
            text: Loc.tr3("Dialogs and marks", "對話框與標記", "对话框与标记") + "  ·  " + (Theme.dark ? "dark" : "light") + " · " + Loc.localeName
            textFormat: Text.PlainText
            font: Theme.font("displayLarge", Ui.sx)
            color: Theme.text
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: Ui.w(24)

            Column {
                Layout.preferredWidth: Ui.w(560)
                Layout.alignment: Qt.AlignTop
                spacing: Ui.h(10)
                Caption { text: Loc.tr3("Deposit statuses", "定金狀態", "定金状态") }
                Flow {
                    width: parent.width
                    spacing: Ui.w(6)
                    DepositStatusBadge { status: "held"; depositCents: 5000 }
                    DepositStatusBadge { status: "captured"; depositCents: 5000 }
                    DepositStatusBadge { status: "refunded"; refundCents: 2000; keptCents: 3000 }
                    DepositStatusBadge { status: "capture_failed"; compact: true }
                    DepositStatusBadge { status: "voided"; iconSize: Ui.r(22) }
                    OnlineDepositStatusPill { status: "decision_pending" }
                    OnlineDepositStatusPill { status: "refunded_externally"; shortForm: true }
                    OnlineDepositStatusPill { status: "refunding"; checking: true; shortForm: true }
                }
                Caption { text: Loc.tr3("Customer and line marks", "顧客與項目標記", "顾客与项目标记") }
                Flow {
                    width: parent.width
                    spacing: Ui.w(8)
                    RiskBadge { noShows: 2; lateCancels: 3; high: true }
                    RiskBadge { lateCancels: 1 }
                    MembershipTierPill { tierName: "Gold"; colorHex: "#C9A96E" }
                    MembershipTierPill { tierName: "Rose Club"; colorHex: "#D1588F"; fontSize: 11; iconSize: 11 }
                    PartySizeBadge { count: 4; size: 14 }
                    PackageRedeemPill { selected: true; label: "Lash lift x5" }
                    PackageRedeemPill { label: Loc.tr3("Use package", "套票折抵", "套票折抵") + " · 3" }
                }
                Flow {
                    width: parent.width
                    spacing: Ui.w(8)
                    PackageChip { label: SaleMarkTexts.packageChipLabel("Lash lift x5", "sessions", 3, -1, -1, 0, 0, 0) }
                    PackageChip { label: SaleMarkTexts.packageChipLabel("Brow month", "period", null, 2, 5, 1, 3, 0); periodPackage: true; selected: true }
                    PackageChip { label: SaleMarkTexts.packageChipLabel("Gel x10", "sessions", 2, 1, -1, 1, 0, 2); enabled: false }
                }
                Caption { text: Loc.tr3("Customer packages", "顧客套票", "顾客套票") }
                CustomerRedeemablePackagesPanel {
                    id: galleryPackagesPanel
                    objectName: "galleryPackagesPanel"
                    width: parent.width
                    vm: CustomerRedeemablePackagesPanelModel { Component.onCompleted: showSample() }
                }
                Row {
                    spacing: Ui.w(8)
                    PackageRedeemChip {
                        objectName: "galleryRedeemChip"
                        vm: PackageRedeemChipModel { Component.onCompleted: showSample(false) }
                    }
                    PackageRedeemChip {
                        objectName: "galleryRedeemChipActive"
                        vm: PackageRedeemChipModel { Component.onCompleted: showSample(true) }
                    }
                }
                RowLayout {
                    spacing: Ui.w(16)
                    EditablePrice { label: "$42.00"; iconKey: "galleryEditablePrice" }
                    LineOverflowMenu {
                        id: overflow
                        objectName: "galleryLineMenu"
                        removeLabel: Loc.tr3("Remove", "移除", "移除")
                        offersRedeem: true
                        redeemLabel: Loc.tr3("Redeem gift certificate", "使用禮券", "使用礼券")
                        redeemEnabled: false
                        redeemHint: Loc.tr3("This line is already paid by a package.", "此項目已由套票支付。", "此项目已由套票支付。")
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: Ui.h(10)
                RefundPayoutChoice {
                    Layout.fillWidth: true
                    model: RefundPayoutChoiceModel {
                        id: payoutChoice
                        amount: 12.5
                        cardState: RefundPayoutChoiceModel.RecordOnly
                        customMethods: ["custom:Check"]
                        onMethodPicked: method => payoutChoice.chosen = method
                    }
                }
                Caption { text: Loc.tr3("Dialogs", "對話框", "对话框") }
                Flow {
                    Layout.fillWidth: true
                    spacing: Ui.w(8)
                    Repeater {
                        model: ["openPriceGate", "retryRecording", "clearHold", "depositRefund", "onlineDepositRefund", "staffPicker",
                                "addCustomer", "samePhone", "blacklist", "allergy", "notes", "lowStock", "dateRange"]
                        delegate: KitButton {
                            required property string modelData
                            objectName: "galleryOpen-" + modelData
                            text: modelData
                            onClicked: gallery.openDialog(modelData)
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Ui.w(16)
                    CustomerInfoCard {
                        objectName: "galleryCustomerCard"
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: Ui.w(420)
                        vm: CustomerInfoCardModel { Component.onCompleted: showSample() }
                    }
                    Column {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: Ui.h(8)
                        Caption { text: Loc.tr3("Card refund hold", "刷卡退款鎖定", "刷卡退款锁定") }
                        CardReversalHoldNote {
                            objectName: "galleryHoldNoteFailed"
                            vm: CardReversalHoldNoteModel { Component.onCompleted: showSample(CardReversalHoldNoteModel.Failed) }
                        }
                        CardReversalHoldNote {
                            objectName: "galleryHoldNoteStale"
                            vm: CardReversalHoldNoteModel { Component.onCompleted: showSample(CardReversalHoldNoteModel.Stale) }
                        }
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }
    }

    OpenPriceGateDialog { id: openPriceGate; vm: samples.openPriceGate() }
    RetryRecordingDialog { id: retryRecording }
    ClearHoldDialog {
        id: clearHold
        holdMessage: Loc.tr3("A card refund of this sale was started on Front desk 2 by <b>Mia</b>.",
                             "前台 2 的 <b>Mia</b> 已開始這筆交易的刷卡退款。", "前台 2 的 <b>Mia</b> 已开始这笔交易的刷卡退款。")
        saleReference: MoneyCommitTexts.holdSaleReference("", 57)
    }
    DepositRefundDialog {
        id: depositRefund
        vm: DepositRefundDialogModel { kind: DepositRefundDialogModel.NoShow; remainingCents: 4000; depositStatus: "held"; creditedCents: 1000 }
    }
    OnlineDepositRefundDialog {
        id: onlineDepositRefund
        vm: OnlineDepositRefundDialogModel { keepAllowed: true; refundableCents: 3000; bookingLive: true; refundedCents: 500 }
    }
    StaffPickerDialog {
        id: staffPicker
        vm: { const v = samples.staffPicker(); v.title = Loc.tr3("Choose staff", "選擇員工", "选择员工"); v.anyLabel = Loc.tr3("Any staff", "任何員工", "任何员工"); return v }
    }
    AddCustomerDialog { id: addCustomer; vm: samples.addCustomer() }
    SamePhoneDialog {
        id: samePhone
        vm: SamePhoneDialogModel {}
        onAboutToShow: vm.setUpSample(Loc.tr3("Phone number already on file", "電話號碼已存在", "电话号码已存在"),
                                      Loc.tr3("These customers already have this phone number.", "以下客戶已使用這個電話號碼。", "以下客户已使用这个电话号码。"),
                                      Loc.tr3("It's a different person", "是另一個人", "是另一个人"))
    }
    CustomerAlertDialog { id: blacklist; kind: "blacklist"; customerName: "<b>Ann</b> Lee" }
    CustomerAlertDialog { id: allergy; kind: "allergy"; allergies: ["Latex", "<i>Acetone</i>"] }
    CustomerAlertDialog { id: notes; kind: "notes"; notes: "Prefers a quiet room. <b>Not bold</b>" }
    LowStockDialog { id: lowStock; productName: "Cuticle oil"; stock: 2 }
    DateRangePicker {
        id: dateRange
        vm: DateRangePickerModel {}
        onAboutToShow: vm.open(new Date(2026, 0, 28), new Date(2026, 1, 3))
    }
}
