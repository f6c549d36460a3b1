#!/usr/bin/env python3
"""Plants forbidden includes and QML uses in a copy of src/ and checks that check_includes.py refuses
each one, and that it accepts the tree as it stands."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_includes.py")

# (what is planted, the file it goes into, the include, a text the refusal must hold or a list of them).
# Into a QML file the include is a use of a type: a QML file's type, or "header.h:Type" for a type a
# C++ header registers.
PLANTS = [
    ("an area reaching the API client", "core/sales/ticket_json.cpp", "core/network/client/api_client.h",
     "core/sales/ may not include core/network/client/api_client.h"),
    ("an area reaching the LAN side", "core/checkout/tip_routes.cpp", "core/network/lan/lan_auth.h",
     "core/checkout/ may not include core/network/lan/lan_auth.h"),
    ("an area reaching a screen", "core/staff/staff_records.cpp", "features/staff/data/pin_login_failure.h",
     "core/staff/ may not include"),
    ("the transport reaching an area outside the registry", "core/network/server/action_tokens.cpp",
     "core/tickets/ticket_handler.h", "only through the handler registry"),
    ("a lower module reaching an area", "core/pricing/checkout_pricing.cpp", "core/sales/ticket_json.h",
     "core/pricing/ may not include the area file core/sales/ticket_json.h"),
    ("the lower area reaching another area", "core/sales/catalog_line_lookup.cpp", "core/staff/staff_records.h",
     "core/sales/ is the lower area and may not include the area file core/staff/staff_records.h"),
    ("a cycle between two areas", "core/sales/ticket_totals.cpp", "core/reversals/refund_allocation.h",
     "cycle between components"),
    ("a screen's data layer reaching the store", "features/staff/data/staff_availability.cpp",
     "core/database/ops/extra_times.h", "features/staff/data/ may not include core/database/ops/extra_times.h"),
    ("a view-model reaching the store", "features/staff/presentation/clock_roster_view_model.cpp",
     "core/database/app_database.h", "features/staff/presentation/ may not include core/database/app_database.h"),
    # The tickets' screens read the staff data; staff data reading the ticket data closes a cycle of
    # features without one between components.
    ("two features including each other", "features/staff/data/staff_schedule_cache.cpp",
     "features/ticket/data/ticket_repository.h",
     ["cycle between features", "features/staff/ -> features/ticket/ (features/staff/data/staff_schedule_cache.cpp"]),
    ("the kit reaching a feature", "shared/ui/query.cpp", "features/customers/data/customer_spend_repository.h",
     "shared/ui/ may not include features/customers/data/customer_spend_repository.h"),
    ("the container reaching the application", "shared/boot/app_context.cpp", "app/router/app_router.h",
     "shared/boot/ may not include app/router/app_router.h"),
    ("the container reaching a feature", "shared/boot/app_context.cpp", "features/staff/data/staff_dto.h",
     "shared/boot/ may not include features/staff/data/staff_dto.h"),
    # The root may list a feature's module, never make its screens.
    ("the application making a feature's screen", "app/boot/composition_root.cpp",
     "features/ticket/presentation/ticket_screen_view_model.h",
     ["app/boot/composition_root.cpp:",
      "app/ may not name the feature's view-model features/ticket/presentation/ticket_screen_view_model.h"]),
    # What the root reads of a feature, the feature's module publishes.
    ("the composition root reaching a feature's data", "app/boot/composition_root.cpp",
     "features/settings/data/settings_providers.h",
     ["app/boot/composition_root.cpp:", "the composition root lists modules and may not include the feature's "
      "data header features/settings/data/settings_providers.h"]),
    ("the application's page host naming a feature's view-model", "app/router/screen_factory.h",
     "features/staff/presentation/pin_screen_view_model.h",
     "app/ may not name the feature's view-model features/staff/presentation/pin_screen_view_model.h"),
    # A feature may reach another through that feature's module, never through its view-models.
    ("a feature including another feature's view-model", "features/sales/presentation/sales_module.cpp",
     "features/cart/presentation/cart_panel_view_model.h",
     "a feature may not include another feature's view-model features/cart/presentation/cart_panel_view_model.h"),
    # All QML files are one module: a type of another folder is named without an import, and the
    # use obeys the direction an include would. Booking includes the appointments' files.
    ("an appointment screen using a booking type", "features/appointment/presentation/widgets/ApptBlockCard.qml",
     "features/booking/presentation/ConflictPill.qml",
     ["cycle between features", "features/appointment/ -> features/booking/ "
      "(features/appointment/presentation/widgets/ApptBlockCard.qml"]),
    ("the catalogue naming the front desk's view-model type", "features/sales/presentation/CataloguePanel.qml",
     "features/front_desk/presentation/front_desk_view_model.h:FrontDeskViewModel",
     ["cycle between", "features/sales/presentation/CataloguePanel.qml"]),
    ("the kit using a part of settings", "shared/ui/KitFormsGallerySection.qml",
     "features/settings/presentation/MenuCardShell.qml",
     "shared/ui/ may not include features/settings/presentation/MenuCardShell.qml (QML type MenuCardShell)"),
    ("the stand-in cloud reaching the program's store", "standin_cloud/frame/standin_server.cpp",
     "core/database/app_database.h", "the stand-in cloud may include only core/network/http, core/utils and the TLS listener"),
    ("the program reaching the stand-in cloud", "core/cloud/cloud_http.cpp", "standin_cloud/frame/state_db.h",
     "core/cloud/ may not include the stand-in cloud's standin_cloud/frame/state_db.h"),
]


def run(src):
    return subprocess.run([sys.executable, CHECK, "--src", src], capture_output=True, text=True)


def main():
    src = os.path.normpath(os.path.join(HERE, "..", "src"))
    failures = []
    clean = run(src)
    if clean.returncode != 0:
        failures.append("the tree as it stands is refused:\n" + clean.stdout)
    with tempfile.TemporaryDirectory() as tmp:
        for name, into, include, expect in PLANTS:
            copy = os.path.join(tmp, "src")
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(src, copy, ignore=shutil.ignore_patterns("*.png", "*.svg", "*.ttf", "*.wav", "*.json"))
            target = os.path.join(copy, into)
            header, _, type_name = include.partition(":")
            if not os.path.exists(target) or not os.path.exists(os.path.join(copy, header)):
                failures.append(f"{name}: {into} or {header} no longer exists; plant another file")
                continue
            with open(target, "a", encoding="utf-8") as f:
                if into.endswith(".qml"):
                    used = type_name or os.path.basename(header)[:-len(".qml")]
                    f.write(f"\nItem {{ property var planted: {used} }}\n")
                else:
                    f.write(f'\n#include "{include}"\n')
            result = run(copy)
            expects = expect if isinstance(expect, list) else [expect]
            if result.returncode == 0 or any(e not in result.stdout for e in expects):
                failures.append(f"{name}: not refused as expected ({expect!r}):\n{result.stdout}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
