#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace glimmerpad {

// A list shown a page at a time, and the pager under it. The list's view-model says how many rows
// there are (or that they are still loading); the pager shows where the page stands ("21–25 of 25")
// and its buttons (previous, the pages near the one shown with gaps between, next). A press on a
// button asks for a page through goTo/next/previous: the page moves and `pageChosen` tells the
// view-model, which shows or loads that page's rows. Nothing moves past the first or the last page.
class PagedList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A list's view-model makes its pages")
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    Q_PROPERTY(qint64 total READ total NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool atStart READ atStart NOTIFY changed)
    Q_PROPERTY(bool atEnd READ atEnd NOTIFY changed)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY changed)
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)

public:
    enum class ButtonKind { Previous, Page, Gap, Next };
    Q_ENUM(ButtonKind)
    struct Button {
        ButtonKind kind;
        int page = 0;  // the page it goes to; 0 for a gap
        bool current = false;
        bool enabled = true;
        bool operator==(const Button&) const = default;
    };

    explicit PagedList(int pageSize, QObject* parent = nullptr);

    int pageSize() const { return pageSize_; }
    // The page shown, from 1; never past the last page.
    int page() const;
    // At least one, an empty list has one empty page.
    int pageCount() const;
    qint64 total() const { return total_; }
    bool loading() const { return loading_; }
    bool atStart() const { return page() <= 1; }
    // The page shown is the last one, or its rows are being read: next goes nowhere.
    bool atEnd() const { return loading_ || page() >= pageCount(); }
    // The rows of the page shown: [firstRow, endRow).
    qint64 firstRow() const;
    qint64 endRow() const;

    // "21–25 of 25" in the active language; "Loading data..." until the rows were first told.
    QString rangeText() const;
    // Previous, the pages and gaps, next; none while a single page holds everything or before the rows
    // were first told. While a page's rows are read none is enabled.
    std::vector<Button> buttonList() const;
    // buttonList for QML: {kind: "previous" | "page" | "gap" | "next", page, current, enabled, label}.
    QVariantList buttons() const;

    // The rows are there: `total` of them. The page stays where it was, or goes to the last one.
    void setTotal(qint64 total);
    // The rows of the page shown are being read (setTotal tells they are there).
    void setLoading();
    // Back to the first page (a new search, sort or filter), without asking for it.
    void reset();
    // The texts changed language.
    void reword() { emit changed(); }

    Q_INVOKABLE void goTo(int page);
    Q_INVOKABLE void next() { goTo(page() + 1); }
    Q_INVOKABLE void previous() { goTo(page() - 1); }

signals:
    void changed();
    void pageChosen(int page);

private:
    int pageSize_;
    int page_ = 1;
    qint64 total_ = 0;
    bool loading_ = true;
    bool known_ = false;  // a total was told
};

} // namespace glimmerpad
