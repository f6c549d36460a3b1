pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The payment methods section in its slot: grey lines while the first read runs, the failure with
// its retry, or the figures.
ReportDataSlot {
    id: block
    required property PaymentsSectionModel figures
    status: figures.state
    title: Loc.tr3("Payment Methods", "付款方式", "付款方式")
    icon: "credit-card"
    onRetry: block.figures.retry()
    PaymentsSection { width: parent.width; figures: block.figures }
}
