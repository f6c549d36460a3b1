#pragma once

#include "features/settings/data/catalogue_dtos.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::settings {

// What the category form hands its opener: the trimmed name, the trimmed second-language name
// (none when empty) and the type.
struct CategoryFormValues {
    QString name;
    std::optional<QString> nameAlt;
    CategoryType type = CategoryType::service;
};

// The category form: a category's name in the menu's primary language, its optional name in the
// second language and its type. Save checks the name and runs the opener's write; the form stays
// open (`finished` unsent) until that write has gone through, so a refused change can be mended.
class CategoryFormViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The menu screen makes it for its dialog")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString nameAlt READ nameAlt WRITE setNameAlt NOTIFY changed)
    Q_PROPERTY(QString type READ typeName WRITE setTypeName NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString nameLabel READ nameLabel NOTIFY changed)
    Q_PROPERTY(QString nameAltLabel READ nameAltLabel NOTIFY changed)
    Q_PROPERTY(bool showNameAlt READ showNameAlt CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    // The write of the opener: true once the primary has taken the values.
    using Write = std::function<QCoro::Task<bool>(CategoryFormValues values)>;

    // `editing` none adds a category, preset to `presetType` (service when none). The language codes
    // are the store's menu languages: an empty primary code reads "en"; no second code hides its field.
    CategoryFormViewModel(std::optional<CategoryDto> editing, std::optional<CategoryType> presetType,
                          std::string primaryLocale, std::optional<std::string> altLocale, Write write,
                          QObject* parent = nullptr);
    ~CategoryFormViewModel() override;

    QString title() const;
    QString name() const { return name_; }
    void setName(const QString& name);
    QString nameAlt() const { return nameAlt_; }
    void setNameAlt(const QString& nameAlt);
    QString typeName() const { return QString::fromLatin1(categoryTypeName(type_)); }
    void setTypeName(const QString& type);
    QString errorText() const { return errorText_; }
    QString nameLabel() const;
    QString nameAltLabel() const;
    bool showNameAlt() const { return altLocale_.has_value(); }
    bool saving() const { return saving_; }

    // The name's label (the field marks it required), e.g. "Name (en)".
    // An empty name shows "Please enter a name"; else the values go to the opener's write, and
    // `finished` follows once it went through. A second press while one is under way does nothing.
    Q_INVOKABLE void save();
    QCoro::Task<bool> submit();

signals:
    void changed();
    void finished();

private:
    std::optional<CategoryDto> editing_;
    QString primaryLocale_;
    std::optional<QString> altLocale_;
    Write write_;
    QString name_;
    QString nameAlt_;
    CategoryType type_ = CategoryType::service;
    QString errorText_;
    bool saving_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
