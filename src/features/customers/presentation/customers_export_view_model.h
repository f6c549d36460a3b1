#pragma once

#include "features/customers/data/customer_export.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace glimmerpad::customers {

// The export drawer of the customer list: which customers, which column groups, the file format
// and the folder the file is saved in. It starts from every customer, the first four column groups
// and Excel each time it opens; the folder is the one staff last typed. Its labels follow the
// language.
class CustomersExportViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The customers screen opens it")
    // 0: every customer, 1: the list as filtered now.
    Q_PROPERTY(int scope READ scope NOTIFY changed)
    // Each: name, label, checked.
    Q_PROPERTY(QVariantList columnRows READ columnRows NOTIFY changed)
    // 0: CSV, 1: Excel.
    Q_PROPERTY(int format READ format NOTIFY changed)
    Q_PROPERTY(QString folder READ folder NOTIFY changed)
    // At least one column group is ticked.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)

public:
    CustomersExportViewModel(const ScreenServices& services, QString folder, QObject* parent = nullptr);

    int scope() const { return int(request_.scope); }
    QVariantList columnRows() const;
    int format() const { return int(request_.format); }
    QString folder() const { return folder_; }
    bool ready() const { return !request_.columns.empty(); }

    Q_INVOKABLE void setScope(int scope);
    Q_INVOKABLE void toggleColumn(const QString& name);
    Q_INVOKABLE void setFormat(int format);
    Q_INVOKABLE void setFolder(const QString& folder);
    // Back to every customer, the first four column groups and Excel; the folder stays.
    Q_INVOKABLE void clear();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void close();

    // The export asked for; none when the drawer was closed without one.
    const std::optional<CustomerExportRequest>& result() const { return result_; }

signals:
    void changed();
    void closed();

private:
    CustomerExportRequest request_;
    QString folder_;
    std::optional<CustomerExportRequest> result_;
    bool closed_ = false;
};

} // namespace glimmerpad::customers
