#pragma once

#include "features/reporting/presentation/payments_section_model.h"
#include "features/reporting/presentation/revenue_section_model.h"
#include "features/session/data/session_records.h"
#include "features/session/data/session_repository.h"
#include "features/session/presentation/session_screen_services.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/query.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace glimmerpad::session {

// The close-out screen of one cash session: its Z report, the cash reconciliation with the drawer
// count, and the close with its pre-checks, confirmation and printing. View mode only shows the
// report; close mode (the route's "close", or "Close-out") counts the drawer and closes.
class SessionCloseoutViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The route table makes the close-out screen")
    Q_PROPERTY(glimmerpad::Query* reportQuery READ reportQuery CONSTANT)
    Q_PROPERTY(bool closeMode READ closeMode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString byLine READ byLine NOTIFY changed)
    Q_PROPERTY(QString notesLine READ notesLine NOTIFY changed)
    // The reports' revenue block over the session day's figures.
    Q_PROPERTY(glimmerpad::reporting::RevenueSectionModel* revenueSection READ revenueSection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::PaymentsSectionModel* paymentsSection READ paymentsSection CONSTANT)
    Q_PROPERTY(QVariantList staffRows READ staffRows NOTIFY changed)
    Q_PROPERTY(QString memoSalesLine READ memoSalesLine NOTIFY changed)
    Q_PROPERTY(QString memoOtherLine READ memoOtherLine NOTIFY changed)
    Q_PROPERTY(bool memoShown READ memoShown NOTIFY changed)
    Q_PROPERTY(QVariantList cashRows READ cashRows NOTIFY changed)
    Q_PROPERTY(bool reconciliationEnabled READ reconciliationEnabled NOTIFY changed)
    Q_PROPERTY(QVariantList counterRows READ counterRows NOTIFY changed)
    Q_PROPERTY(QString countedTotalText READ countedTotalText NOTIFY changed)
    Q_PROPERTY(bool varianceShown READ varianceShown NOTIFY changed)
    Q_PROPERTY(QString varianceText READ varianceText NOTIFY changed)
    // "none" (nothing counted), "good" or "bad".
    Q_PROPERTY(QString varianceTone READ varianceTone NOTIFY changed)
    Q_PROPERTY(QString notesLabel READ notesLabel NOTIFY changed)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY changed)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)
    Q_PROPERTY(bool closeButtonShown READ closeButtonShown NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    SessionCloseoutViewModel(SessionScreenServices services, std::int64_t sessionId, bool closeMode,
                             QObject* parent = nullptr);
    ~SessionCloseoutViewModel() override;

    Query* reportQuery() const { return report_; }
    bool closeMode() const { return closeMode_; }
    QString title() const;
    QString byLine() const;
    QString notesLine() const;
    reporting::RevenueSectionModel* revenueSection() const { return revenueSection_; }
    reporting::PaymentsSectionModel* paymentsSection() const { return paymentsSection_; }
    QVariantList staffRows() const;
    bool memoShown() const;
    QString memoSalesLine() const;
    QString memoOtherLine() const;
    QVariantList cashRows() const;
    bool reconciliationEnabled() const { return settings_.cashReconciliation; }
    QVariantList counterRows() const;
    QString countedTotalText() const;
    bool varianceShown() const { return !hideExpected(); }
    QString varianceText() const;
    QString varianceTone() const;
    QString notesLabel() const;
    QString notes() const { return notes_; }
    void setNotes(const QString& notes);
    bool confirmEnabled() const;
    bool closeButtonShown() const;
    bool busy() const { return busy_; }

    // The derived state of the reconciliation.
    std::optional<Money> counted() const { return counted_; }
    std::optional<Money> variance() const;
    bool overThreshold() const;
    bool hideExpected() const;
    bool reasonRequired() const;
    bool revealed() const { return revealed_; }
    const CloseoutSettings& settings() const { return settings_; }

    Q_INVOKABLE void reload();
    // A count field changed; false (and nothing changes) for text that is not up to four digits.
    Q_INVOKABLE bool setCount(int index, const QString& text);
    Q_INVOKABLE void enterCloseMode() { enterCloseModeNow(); }
    Q_INVOKABLE void confirmClose() { confirmCloseNow(); }
    Q_INVOKABLE void printReceipt() { printReceiptNow(); }
    Q_INVOKABLE void printPdf() { printPdfNow(); }
    Q_INVOKABLE void back();

    QCoro::Task<bool> enterCloseModeNow();
    // "Confirm close": reveals a blind count over the threshold, else runs the close-out. True once
    // the session is closed.
    QCoro::Task<bool> confirmCloseNow();
    QCoro::Task<bool> printReceiptNow();
    // The PDF of the close-out in the print preview; false when it could not be made or shown.
    QCoro::Task<bool> printPdfNow();

signals:
    void changed();

private:
    SessionRepository repository() const;
    QCoro::Task<bool> closeOut(std::optional<Money> counted, std::optional<QString> notes);
    QCoro::Task<QVariant> ask(DialogProperties properties);
    void reportCloseout(const std::string& reason, std::exception_ptr failure) const;
    void showFailure(const QString& message);
    void endGrant();

    SessionScreenServices services_;
    std::int64_t sessionId_;
    bool closeMode_;
    QueryOf<SessionZReportDto>* report_;
    reporting::RevenueSectionModel* revenueSection_;
    reporting::PaymentsSectionModel* paymentsSection_;
    CloseoutSettings settings_;
    std::array<int, 10> counts_{};
    std::optional<Money> counted_;
    QString notes_;
    bool revealed_ = false;
    bool entering_ = false; // a PIN for the close is being asked
    bool busy_ = false;
    std::optional<staff::PrivilegeGrant> grant_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::session
