#include "app/capture/capture_tree.h"

#include "shared/ui/capture_attached.h"

#include <QHash>
#include <QMetaObject>
#include <QMetaProperty>
#include <QQuickItem>
#include <QVariant>

#include <vector>

namespace glimmerpad::capture {

namespace {

using obs::TapKind;

// What the capture knows of one type, worked out once per type.
struct TypeFacts {
    std::optional<TapKind> kind;   // a control of a known family
    bool tapArea = false;          // a plain tap area (a mouse area)
    bool editable = false;         // a text field or editor
    bool popupItem = false;        // the item a popup draws its content in
    bool columnLike = false;       // lays out more than one child other than side by side
    std::string name;              // the most derived declared type's name
    obs::ScreenTypeInfo screen;
};

struct KindRow {
    const char* type;
    TapKind kind;
};

// The kit's controls and Qt Quick Controls' own, by family. A type derived from one of them (a
// file whose root is a KitButton) is of the same family.
constexpr KindRow kKinds[] = {
    {"KitButton", TapKind::button},
    {"SettingsSecondaryButton", TapKind::button},
    {"SettingsInlineSaveButton", TapKind::button},
    {"IconActionButton", TapKind::iconButton},
    {"MenuIconBtn", TapKind::iconButton},
    {"SettingsSaveIconButton", TapKind::iconButton},
    {"KitSwitch", TapKind::toggle},
    {"SelectableChip", TapKind::chip},
    {"FormPresetChip", TapKind::chip},
    {"BrandTintTabChip", TapKind::chip},
    {"OptionRow", TapKind::select},
    {"KitMenuRow", TapKind::select},
    {"GlassPressable", TapKind::card},
    {"QQuickSwitch", TapKind::toggle},
    {"QQuickSwitchDelegate", TapKind::toggle},
    {"QQuickCheckBox", TapKind::toggle},
    {"QQuickCheckDelegate", TapKind::toggle},
    {"QQuickRadioButton", TapKind::toggle},
    {"QQuickRadioDelegate", TapKind::toggle},
    {"QQuickMenuItem", TapKind::select},
    {"QQuickComboBox", TapKind::select},
    {"QQuickItemDelegate", TapKind::listItem},
    {"QQuickRoundButton", TapKind::iconButton},
    {"QQuickAbstractButton", TapKind::button},
};

const TypeFacts& factsOf(const QObject* object) {
    static QHash<const QMetaObject*, TypeFacts> cache;
    const QMetaObject* meta = object->metaObject();
    auto it = cache.find(meta);
    if (it != cache.end())
        return *it;
    TypeFacts facts;
    facts.name = std::string(obs::qmlTypeBaseName(meta->className()));
    facts.screen = obs::screenTypeInfo(facts.name);
    for (const QMetaObject* m = meta; m; m = m->superClass()) {
        const std::string_view base = obs::qmlTypeBaseName(m->className());
        if (!facts.kind)
            for (const KindRow& row : kKinds)
                if (base == row.type) {
                    facts.kind = row.kind;
                    break;
                }
        if (base == "QQuickMouseArea")
            facts.tapArea = true;
        if (base == "QQuickTextInput" || base == "QQuickTextEdit")
            facts.editable = true;
        if (base == "QQuickPopupItem")
            facts.popupItem = true;
        if (base == "QQuickColumn" || base == "QQuickColumnLayout" || base == "QQuickGrid" ||
            base == "QQuickGridLayout" || base == "QQuickFlow" || base == "QQuickStackLayout" ||
            base == "QQuickItemView")
            facts.columnLike = true;
    }
    return *cache.insert(meta, std::move(facts));
}

std::optional<TapKind> kindOf(const QQuickItem* item) {
    if (const CaptureAttached* attached = Capture::of(item))
        if (!attached->kind().isEmpty())
            if (std::optional<TapKind> k = obs::tapKindFromName(attached->kind().toStdString()))
                return k;
    return factsOf(item).kind;
}

bool takesPointer(const QQuickItem* item) {
    return item->isEnabled() && (item->acceptedMouseButtons() != Qt::NoButton || item->acceptTouchEvents());
}

// The deepest item under the point that takes a tap (or is a control), children in front first as
// `childAt` takes them (the last one first); a child whose part under the point takes nothing
// gives way to the one behind it.
QQuickItem* hitLeaf(QQuickItem* item, QPointF scene, obs::CaptureBudget& budget) {
    const QList<QQuickItem*> children = item->childItems();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!budget.step())
            return nullptr;
        QQuickItem* child = *it;
        if (!child->isVisible() || !child->contains(child->mapFromScene(scene)))
            continue;
        if (QQuickItem* hit = hitLeaf(child, scene, budget))
            return hit;
        if (budget.exhausted())
            return nullptr;
    }
    if (takesPointer(item) || kindOf(item) || factsOf(item).editable)
        return item;
    return nullptr;
}

QString stringProperty(const QObject* object, const char* name) {
    const QVariant v = object->property(name);
    return v.typeId() == QMetaType::QString ? v.toString().trimmed() : QString();
}

bool isTextItem(const QObject* object) {
    for (const QMetaObject* m = object->metaObject(); m; m = m->superClass())
        if (std::string_view(m->className()) == "QQuickText")
            return true;
    return false;
}

// Up to three texts shown inside an item, depth first (at most `visits` items).
void collectTexts(const QQuickItem* item, QStringList& texts, int& visits, int& controls, bool countControls,
                  obs::CaptureBudget& budget) {
    if (texts.size() >= 3 || visits <= 0 || !budget.step())
        return;
    --visits;
    if (!item->isVisible())
        return;
    if (countControls && kindOf(item)) {
        ++controls;
        return;
    }
    if (isTextItem(item)) {
        const QString text = stringProperty(item, "text");
        if (!text.isEmpty())
            texts.push_back(text);
    }
    for (const QQuickItem* child : item->childItems()) {
        if (countControls && controls >= 2)
            return;
        collectTexts(child, texts, visits, controls, countControls, budget);
    }
}

QString labelOf(const QQuickItem* control, bool isToggle, obs::CaptureBudget& budget) {
    QString label;
    if (const CaptureAttached* attached = Capture::of(control))
        label = attached->label().trimmed();
    if (label.isEmpty())
        label = stringProperty(control, "text");
    if (label.isEmpty())
        label = stringProperty(control, "label");
    if (label.isEmpty()) {
        QStringList texts;
        int visits = 400;
        int controls = 0;
        collectTexts(control, texts, visits, controls, false, budget);
        label = texts.join(QLatin1Char(' '));
    }
    // A switch without words of its own is named by the one row it sits in.
    if (isToggle && label.isEmpty()) {
        const QQuickItem* ancestor = control->parentItem();
        for (int depth = 1; ancestor && depth < 4 + 1; ++depth, ancestor = ancestor->parentItem()) {
            if (!budget.step() || factsOf(ancestor).columnLike)
                break;
            QStringList texts;
            int visits = 400;
            int controls = 0;
            for (const QQuickItem* child : ancestor->childItems())
                collectTexts(child, texts, visits, controls, true, budget);
            if (controls >= 2)
                break;
            if (!texts.isEmpty()) {
                label = texts.join(QLatin1Char(' '));
                break;
            }
            if (depth >= 4)
                break;
        }
    }
    if (budget.exhausted())
        return {};
    return label.left(120);
}

std::optional<bool> toggleAfter(const QQuickItem* control) {
    if (factsOf(control).name == "QQuickRadioButton" || factsOf(control).name == "QQuickRadioDelegate")
        return true;
    const QVariant checked = control->property("checked");
    if (checked.typeId() == QMetaType::Bool)
        return !checked.toBool();
    return std::nullopt;
}

// The kit's controls keep their own tap area a level or two below them.
constexpr int kOwnTapAreaDepth = 3;

} // namespace

std::string typeNameOf(const QObject* object) { return factsOf(object).name; }

std::optional<TapTarget> resolveTapTarget(QQuickItem* root, QPointF scenePosition, obs::CaptureBudget& budget) {
    if (!root)
        return std::nullopt;
    QQuickItem* leaf = hitLeaf(root, scenePosition, budget);
    if (!leaf || budget.exhausted())
        return std::nullopt;

    // Never inside a text field, nor inside a part that keeps its taps out of the log.
    for (const QQuickItem* it = leaf; it; it = it->parentItem()) {
        if (!budget.step())
            return std::nullopt;
        if (factsOf(it).editable)
            return std::nullopt;
        if (const CaptureAttached* attached = Capture::of(it))
            if (attached->excluded())
                return std::nullopt;
    }

    QQuickItem* target = nullptr;
    TapKind kind = TapKind::card;
    QQuickItem* generic = nullptr;
    int genericDepth = 0;
    int depth = 0;
    for (QQuickItem* it = leaf; it; it = it->parentItem(), ++depth) {
        if (!budget.step())
            return std::nullopt;
        if (std::optional<TapKind> k = kindOf(it)) {
            if (generic && depth - genericDepth > kOwnTapAreaDepth)
                break;   // the tap area nearer the finger is what was tapped
            target = it;
            kind = *k;
            break;
        }
        if (!generic && factsOf(it).tapArea && it->isEnabled()) {
            generic = it;
            genericDepth = depth;
        }
        if (depth >= 60)
            break;
    }
    QQuickItem* element = target ? target : generic;
    if (!element)
        return std::nullopt;
    if (!target)
        kind = TapKind::card;
    if (!element->isEnabled())
        return std::nullopt;

    TapTarget out;
    out.kind = kind;
    out.item = element;
    out.label = labelOf(element, kind == TapKind::toggle, budget);
    // A plain tap area lies over what it makes tappable (beside it, not around it): that part's
    // words are its label.
    if (!target && out.label.isEmpty() && element->parentItem() && !budget.exhausted())
        out.label = labelOf(element->parentItem(), false, budget);
    if (budget.exhausted())
        return std::nullopt;
    if (kind == TapKind::toggle)
        out.on = toggleAfter(element);
    return out;
}

std::string screenNameFor(const QQuickItem* item, const obs::ObsScreenContext& context, obs::CaptureBudget* budget) {
    std::optional<std::string> primary;
    std::optional<std::string> secondary;
    bool popup = false;
    for (const QQuickItem* it = item; it; it = it->parentItem()) {
        if (budget && !budget->step())
            return "unknown screen";
        const TypeFacts& facts = factsOf(it);
        const obs::ScreenTypeInfo* info = &facts.screen;
        if (facts.popupItem) {
            popup = true;
            // The popup itself (the dialog's own type) owns the item it draws in.
            if (const QObject* owner = it->parent())
                info = &factsOf(owner).screen;
        }
        if (info->role == obs::ScreenRole::primary && !primary)
            primary = info->name;
        else if (info->role == obs::ScreenRole::secondary && !secondary)
            secondary = info->name;
        if (popup)
            break;
    }
    const std::optional<std::string> name = primary ? primary : secondary;
    if (popup)
        return name ? *name : "a dialog";
    const QString page = QString::fromStdString(context.current());
    if (name) {
        const QString lower = QString::fromStdString(*name).toLower();
        if (!page.toLower().contains(lower) && (lower.endsWith(QLatin1String("dialog")) || lower.endsWith(QLatin1String("sheet"))))
            return *name;
    }
    return page.isEmpty() ? "the app" : context.current();
}

std::optional<std::string> findScreenClassName(const QObject* object) {
    if (!object)
        return std::nullopt;
    // A dialog of its own type is named by it; a dialog frame made in place by what it holds.
    if (obs::isScreenClass(factsOf(object).name))
        return obs::humanizeClassName(factsOf(object).name);
    std::vector<const QObject*> stack;
    // A popup's content lives in its content item; an item's in its children.
    if (const auto* item = qobject_cast<const QQuickItem*>(object)) {
        stack.push_back(item);
    } else if (auto* content = qvariant_cast<QQuickItem*>(object->property("contentItem"))) {
        stack.push_back(content);
    }
    int visits = 0;
    while (!stack.empty() && visits < 300) {
        const QObject* current = stack.back();
        stack.pop_back();
        ++visits;
        if (current != object && obs::isScreenClass(factsOf(current).name))
            return obs::humanizeClassName(factsOf(current).name);
        if (const auto* item = qobject_cast<const QQuickItem*>(current)) {
            const QList<QQuickItem*> children = item->childItems();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(*it);
        }
    }
    return std::nullopt;
}

} // namespace glimmerpad::capture
