#pragma once

// The cart's screens in every look: both themes in English and both Chinese scripts.

#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "app/theme/theme_controller.h"

#include <QTest>

namespace glimmerpad::test {

inline void shotCartLooks(QmlHarness& harness, const QString& name) {
    harness.shotEveryLook(name);
    for (bool dark : {false, true}) {
        setActiveLanguage(AppLanguage::SimplifiedChinese);
        harness.theme().setDark(dark);
        QTest::qWait(260);
        harness.shot(name + "_zh_Hans" + (dark ? "_dark" : "_light"));
    }
    setActiveLanguage(AppLanguage::English);
    harness.theme().setDark(false);
}

} // namespace glimmerpad::test
