/*
 * Drives a dialog that puts a newly sold certificate into the cart. The constructor starts loading
 * the definitions, the setters keep what is typed, and runAdd checks the serial against the cart
 * and then the repository before handing the certificate to the cart. busy_ blocks a second add,
 * seller picking and cancelling while that runs. The member coroutines copy the shared alive_ flag
 * and test it after each wait before touching members, because the dialog may be destroyed
 * meanwhile.
 */
#include "features/vouchers/presentation/add_certificate_dialog_view_model.h"

#include "core/network/http/api_error.h"
#include "core/utils/detach.h"
#include "core/utils/money_format.h"
#include "core/utils/phone.h"
#include "core/utils/voucher_serial.h"
#include "features/cart/data/cart_notifier.h"
#include "features/vouchers/presentation/voucher_certificate_port.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::vouchers {

namespace {

// The most a name field keeps.
constexpr qsizetype kNameLimit = 80;

// Neither field set means the serial is free. An error means the look-up could not tell, which
// runAdd also treats as a stop.
struct SerialKnown {
    bool taken = false;
    std::optional<QString> error;
};

// Whether the main device holds a certificate with the serial that is not void.
QCoro::Task<SerialKnown> serialKnown(std::shared_ptr<VoucherRepository> repository, QString serial) {
    // The repository pointer is held by value, so it survives the wait even if the dialog goes
    // away. Any answer counts as taken; the returned record is not inspected.
    SerialKnown out;
    try {
        auto looking = repository->byCode(serial);
        co_await std::move(looking);
        out.taken = true;
    } catch (const network::ApiError& e) {
        // A 404 alone is not enough: the error code must also say that no such certificate exists.
        // Any other API error is reported instead of letting the serial pass as free.
        if (e.reply && e.reply->status == 404 && e.errorCode() == "voucher_not_found")
            co_return out;
        out.error = voucherFailureText(std::current_exception());
    }
    co_return out;
}

QString digitsOf(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            out.append(c);
    return out;
}

// Whether a line of the cart carries the serial: a certificate sold or one redeemed.
bool serialInCart(const checkin::CartNotifier& cart, const QString& serial) {
    // The serial must already be in canonical form, since it is compared with canonical text
    // below.
    if (cart.cartVoucherSerials().count(serial))
        return true;
    for (const checkin::CartItem& i : cart.target()->items)
        if (i.certificateSerial && utils::canonicalVoucherSerial(*i.certificateSerial) == serial)
            return true;
    return false;
}

} // namespace

AddCertificateDialogViewModel::AddCertificateDialogViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {
    utils::detach(load(), {});
}

// The coroutines hold their own pointer to the flag, so they can still read it after this object
// is gone.
AddCertificateDialogViewModel::~AddCertificateDialogViewModel() { *alive_ = false; }

QCoro::Task<> AddCertificateDialogViewModel::load() {
    const std::shared_ptr<bool> alive = alive_;
    std::vector<checkin::CertificateDefinition> definitions;
    // A missing or failing source leaves the list empty, and changed() is emitted either way.
    try {
        if (deps_.definitions) {
            auto reading = deps_.definitions();
            definitions = co_await std::move(reading);
        }
    } catch (...) {
    }
    if (!*alive)
        co_return;
    definitions_ = std::move(definitions);
    emit changed();
}

// A chosen id that matches wins. Otherwise a sole definition counts as selected without a click,
// while two or more give none until one is chosen.
std::optional<checkin::CertificateDefinition> AddCertificateDialogViewModel::selected() const {
    for (const auto& d : definitions_)
        if (chosen_ == d.package.id)
            return d;
    if (definitions_.size() == 1)
        return definitions_.front();
    return std::nullopt;
}

QVariantList AddCertificateDialogViewModel::definitions() const {
    QVariantList out;
    // Marks the row from selected() rather than chosen_, so a sole definition shows as selected
    // too.
    const std::optional<checkin::CertificateDefinition> current = selected();
    for (const auto& d : definitions_) {
        QVariantMap m;
        m.insert(QStringLiteral("id"), QVariant::fromValue<qlonglong>(d.package.id));
        m.insert(QStringLiteral("name"), d.package.name);
        m.insert(QStringLiteral("price"), utils::formatCents(d.package.price.cents()));
        m.insert(QStringLiteral("selected"), current && current->package.id == d.package.id);
        out << m;
    }
    return out;
}

QString AddCertificateDialogViewModel::selectedPrice() const {
    const auto current = selected();
    return current ? utils::formatCents(current->package.price.cents()) : QString();
}

// runAdd tests the selection, busy state and serial again, so it does not depend on the button
// being disabled.
bool AddCertificateDialogViewModel::canAdd() const {
    return hasSelection() && !busy_ && !unreachable() && !utils::canonicalVoucherSerial(serial_).isEmpty();
}

void AddCertificateDialogViewModel::chooseDefinition(qlonglong id) {
    chosen_ = id;
    emit changed();
}

void AddCertificateDialogViewModel::setSerial(const QString& text) {
    serial_ = text;
    // The old message was about the previous text, so it goes as soon as the serial is edited.
    error_.clear();
    emit changed();
}

QString AddCertificateDialogViewModel::setPresentedBy(const QString& text) {
    // The shortened text is returned so that the field can show what was kept: 85 characters come
    // back as 80.
    presentedBy_ = text.left(kNameLimit);
    return presentedBy_;
}

QString AddCertificateDialogViewModel::setRecipientName(const QString& text) {
    recipientName_ = text.left(kNameLimit);
    return recipientName_;
}

QString AddCertificateDialogViewModel::setRecipientPhone(const QString& text) {
    // Keeps at most 10 digits and formats them afresh on each edit; runAdd takes the digits back
    // out before passing the phone on.
    recipientPhone_ = utils::formatPhone(utils::usDigits(text).left(10));
    return recipientPhone_;
}

void AddCertificateDialogViewModel::pickSeller() {
    if (busy_ || !deps_.pickSeller)
        return;
    utils::detach(runPickSeller(), {});
}

QCoro::Task<> AddCertificateDialogViewModel::runPickSeller() {
    const std::shared_ptr<bool> alive = alive_;
    // The outer optional says whether a pick was made, the inner one whom. A pick of no one
    // therefore clears the seller, while an empty outer value changes nothing.
    std::optional<std::optional<staff::StaffDto>> picked;
    try {
        auto picking = deps_.pickSeller(seller_ ? std::optional<std::int64_t>(seller_->id) : std::nullopt);
        picked = co_await std::move(picking);
    } catch (...) {
    }
    // Closed without a pick, or a pick that matches no one: the seller stays.
    if (!*alive || !picked)
        co_return;
    seller_ = *picked;
    emit changed();
}

void AddCertificateDialogViewModel::add() { utils::detach(runAdd(), {}); }

void AddCertificateDialogViewModel::cancel() {
    if (!busy_)
        emit finished();
}

QCoro::Task<> AddCertificateDialogViewModel::runAdd() {
    // Copies the definition before any wait, so choosing another one during the look-up does not
    // change what is added. The seller, names and phone are copied below for the same reason.
    const std::optional<checkin::CertificateDefinition> definition = selected();
    if (busy_ || !definition || !deps_.cart)
        co_return;
    const QString serial = utils::canonicalVoucherSerial(serial_);
    if (serial.isEmpty()) {
        error_ = tr3("Enter a serial number of 1 to 32 characters.", "請輸入 1 至 32 個字元的序號。",
                     "请输入 1 至 32 个字符的序号。");
        emit changed();
        co_return;
    }
    const QString inCart = tr3("This serial number is already in the cart.", "此序號已在購物車中。", "此序号已在购物车中。");
    if (serialInCart(*deps_.cart, serial)) {
        error_ = inCart;
        emit changed();
        co_return;
    }
    const std::optional<staff::StaffDto> seller = seller_;
    const QString presentedBy = presentedBy_;
    const QString recipientName = recipientName_;
    const QString phone = digitsOf(recipientPhone_);
    // Set before the first wait, so a second add() returns at the check above.
    busy_ = true;
    error_.clear();
    emit changed();
    const std::shared_ptr<bool> alive = alive_;
    auto looking = serialKnown(deps_.repository, serial);
    const SerialKnown known = co_await std::move(looking);
    if (!*alive)
        co_return;
    if (known.taken || known.error) {
        error_ = known.error.value_or(tr3("This serial number is already used.", "這個序號已被使用。", "这个序号已被使用。"));
        busy_ = false;
        emit changed();
        co_return;
    }
    const bool taken = deps_.cart->addCertificate(serial, definition->package, presentedBy, recipientName,
                                                  phone.isEmpty() ? std::nullopt : std::optional<QString>(phone), seller);
    // The cart can still refuse after the look-up, for instance if the serial entered it during
    // the wait, so the in-cart message is used again.
    if (!taken) {
        error_ = inCart;
        busy_ = false;
        emit changed();
        co_return;
    }
    auto settling = deps_.cart->settled();
    co_await std::move(settling);
    if (!*alive)
        co_return;
    busy_ = false;
    emit changed();
    // Finishes only if the serial is still in the cart once it has settled. If the line is gone by
    // then, the dialog stays open with its fields intact.
    if (serialInCart(*deps_.cart, serial))
        emit finished();
}

} // namespace glimmerpad::vouchers
