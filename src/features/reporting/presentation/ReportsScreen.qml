pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The reports screen: the header with the range, the anomaly bar and today's appointment strip,
// then the section rail beside one long list of report sections with a strip naming the section
// being read.
Item {
    id: screen
    objectName: "reportsScreen"
    required property ReportsScreenViewModel vm
    // The section to open at, by its name ("revenue"); empty opens at the top.
    property string initialSection

    // After the first frame, when the list is laid out.
    Timer {
        interval: 0
        running: screen.initialSection.length > 0
        onTriggered: screen.vm.openAt(screen.initialSection)
    }

    AmbientBackground { anchors.fill: parent }


    Column {
        id: top
        width: parent.width
        ReportsHeader { width: parent.width; vm: screen.vm; onPickCustom: picker.open() }
        ReportAnomalyBar { width: parent.width; vm: screen.vm }
        AppointmentPulseStrip { width: parent.width; vm: screen.vm }
    }

    Item {
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        ReportSectionRail {
            id: rail
            objectName: "reportsRail"
            width: Ui.w(192)
            height: parent.height
            vm: screen.vm
        }
        Rectangle { anchors.left: rail.right; width: 1; height: parent.height; color: Theme.reportHairline }

        Item {
            id: listArea
            anchors.left: rail.right
            anchors.leftMargin: 1
            anchors.right: parent.right
            height: parent.height
            opacity: screen.vm.bodyOpacity
            Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

            Flickable {
                id: list
                objectName: "reportsList"
                anchors.fill: parent
                contentHeight: sectionsColumn.implicitHeight + Ui.h(24) + Ui.h(32)
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // The sections are read from under the strip: a section counts as reached when its
                // top passes the strip's lower edge, and one brought into view lands there, its
                // title and buttons clear of the strip. At the very top of the list the line is the
                // list's own top (nothing is under the strip yet); it moves down with the first
                // points scrolled, until it lies under the strip.
                readonly property real underStrip: sticky.height
                function readingLine(y) { return Math.max(0, Math.min(underStrip, y)) }
                onContentYChanged: publish()
                onHeightChanged: publish()
                onUnderStripChanged: publish()

                // What is laid out now, as fractions of the part of the viewport below the line.
                function publish() {
                    const line = readingLine(contentY)
                    const view = height - line
                    if (view <= 0)
                        return
                    const items = []
                    for (let i = 0; i < entries.count; ++i) {
                        const entry = entries.itemAt(i)
                        if (!entry)
                            continue
                        const top = sectionsColumn.y + entry.y - contentY - line
                        items.push({ "index": i, "leading": top / view, "trailing": (top + entry.sectionHeight) / view })
                    }
                    screen.vm.reportPositions(items)
                }
                // Where the list stands when the entry's top is on the reading line.
                function landingOf(top) { return top >= 2 * underStrip ? top - underStrip : top / 2 }
                function bringTo(index, animated) {
                    const entry = entries.itemAt(Math.max(0, Math.min(index, entries.count - 1)))
                    if (!entry)
                        return
                    const target = Math.max(0, Math.min(landingOf(sectionsColumn.y + entry.y), contentHeight - height))
                    scroll.stop()
                    if (!animated || !Theme.animateChanges) {
                        contentY = target
                        return
                    }
                    scroll.from = contentY
                    scroll.to = target
                    scroll.start()
                }
                NumberAnimation { id: scroll; target: list; property: "contentY"; duration: 200; easing.type: Easing.OutCubic }
                // Once the sections' new sizes are laid out.
                Timer { id: publishLater; interval: 0; onTriggered: list.publish() }
                Connections {
                    target: screen.vm
                    function onScrollRequested(index, animated) { list.bringTo(index, animated) }
                }

                Column {
                    id: sectionsColumn
                    x: Ui.w(24)
                    y: Ui.h(24)
                    width: list.width - 2 * Ui.w(24)
                    onImplicitHeightChanged: publishLater.restart()
                    Repeater {
                        id: entries
                        model: screen.vm.sections
                        delegate: Item {
                            id: entry
                            required property var modelData
                            readonly property bool isOverview: modelData.id === "overview"
                            readonly property bool isSessionHistory: modelData.id === "sessionHistory"
                            readonly property real sectionHeight: section.implicitHeight
                            objectName: "reportSection-" + modelData.id
                            width: sectionsColumn.width
                            height: sectionHeight + Ui.h(modelData.lastInGroup ? 40 : 24)
                            // Where a guided tour points: today's figures and the Z-reports.
                            TourAnchor {
                                width: parent.width
                                height: entry.sectionHeight
                                anchorKey: entry.isOverview ? "reports.today_summary"
                                           : entry.isSessionHistory ? "reports.z_report" : ""
                            }
                            // Only the entry's own section is made: its file and what it shows, by its name.
                            Loader {
                                id: section
                                width: parent.width
                                Component.onCompleted: {
                                    const vm = screen.vm
                                    const made = {
                                        "overview": ["KpiBandSection.qml", { "vm": vm }],
                                        "revenue": ["ReportRevenueBlock.qml", { "vm": vm }],
                                        "payments": ["ReportPaymentsBlock.qml", { "figures": vm.paymentsSection }],
                                        "discounts": ["DiscountSection.qml", { "figures": vm.discountSection }],
                                        "giftCards": ["GiftCardSection.qml", { "figures": vm.giftCardSection }],
                                        "loyalty": ["LoyaltySection.qml", { "figures": vm.loyaltySection }],
                                        "packageLiability": ["PackageLiabilitySection.qml", { "figures": vm.packageSection, "vm": vm }],
                                        "sessionHistory": ["SessionHistorySection.qml", { "history": vm.sessionHistory }],
                                        "salesDetail": ["SalesDetailSection.qml", { "vm": vm.salesDetailSection }],
                                        "staff": ["StaffEarningsSection.qml", { "vm": vm.staffSection }],
                                        "attendance": ["AttendanceSection.qml", { "vm": vm.attendanceSection }],
                                        "laborCost": ["LaborCostSection.qml", { "vm": vm.laborCostSection }],
                                        "appointments": ["AppointmentSection.qml", { "vm": vm.appointmentSection }],
                                        "resourceUtil": ["ResourceUtilizationSection.qml", { "vm": vm.resourceSection }],
                                        "voids": ["VoidedTicketsSection.qml", { "vm": vm.voidsSection }],
                                        "customers": ["CustomerAnalyticsSection.qml", { "vm": vm.customerSection }],
                                        "vouchers": ["VoucherReportSection.qml", { "vm": vm.voucherSection }]
                                    }[entry.modelData.id]
                                    if (made)
                                        setSource(Qt.resolvedUrl(made[0]), made[1])
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                // The strip naming the section being read, once past the overview.
                id: sticky
                objectName: "reportsStickyStrip"
                readonly property real shown: screen.vm.active !== 0 ? 1 : 0
                property real v: shown
                Behavior on v { enabled: Theme.animateChanges; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                width: parent.width
                // One line of the title's face, whatever the label: the list reads its sections
                // from under the strip, so its height must not follow the section it names.
                height: stripLine.height + 2 * Ui.h(8)
                FontMetrics { id: stripLine; font: stickyLabel.font }
                y: -Ui.h(16) * (1 - v)
                opacity: v
                visible: v > 0
                color: Theme.reportStripFill
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.reportHairline }
                Text {
                    id: stickyLabel
                    x: Ui.w(24)
                    anchors.verticalCenter: parent.verticalCenter
                    text: screen.vm.stickyLabel
                    textFormat: Text.PlainText
                    color: Theme.reportInk
                    font: Theme.font("reportStripTitle", Ui.sx)
                }
                AppIcon { anchors.right: parent.right; anchors.rightMargin: Ui.w(24); anchors.verticalCenter: parent.verticalCenter; name: "arrow-up"; size: Ui.r(16); color: Theme.reportMuted }
                MouseArea { anchors.fill: parent; enabled: screen.vm.active !== 0; onClicked: screen.vm.stickyTap() }
            }
        }
    }

    DateRangePicker {
        id: picker
        vm: screen.vm.rangePicker
        onAboutToShow: screen.vm.openRangePicker()
    }
}
