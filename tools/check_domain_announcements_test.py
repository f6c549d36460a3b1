#!/usr/bin/env python3
"""Plants calls in files of a scratch tree and checks that check_domain_announcements.py refuses each
call outside src/core/data, accepts them inside it, and accepts the source tree as it stands."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_domain_announcements.py")

# (what is planted, the file, its line, whether the check must refuse it)
PLANTS = [
    ("a view-model that invalidates the bus", "features/ticket/presentation/a_view_model.cpp",
     "services_.bus->invalidateDomains({DataDomain::tickets});", True),
    ("a repository that announces", "features/staff/data/b_repository.cpp",
     "announcer_.announce(writeDomains());", True),
    ("a module's port with a space before the parenthesis", "features/cart/presentation/c_module.cpp",
     "bus->invalidateDomains ({models::DataDomain::tickets});", True),
    ("a call in the shell", "app/boot/modules/d_module.cpp", "bus.invalidateDomains(all);", True),
    ("the revive's read of every domain", "app/boot/modules/e_module.cpp", "b->invalidateAllDomains();", False),
    ("a mention in a comment", "features/customers/presentation/f.cpp", "x(); // no announce(...) here", False),
    ("the bus itself", "core/data/domain_bus.cpp", "void DomainBus::invalidateDomains(const DataDomainSet& d) {", False),
    ("the interceptor", "core/data/changed_domains_interceptor.cpp", "bus_->invalidateDomains(domains);", False),
    ("the import dialog's host", "features/data_import/presentation/g.cpp",
     "data::refreshImportedDomains(bus, tables, false);", False),
    ("the backup page's wipe of every domain", "features/settings/presentation/backup_restore_view_model.cpp",
     "data::refreshImportedDomains(bus, {}, true);", False),
    ("an import's tables told from another screen", "features/customers/presentation/h.cpp",
     "data::refreshImportedDomains(bus, tables, false);", True),
]


def run(src):
    return subprocess.run([sys.executable, CHECK, "--src", src], capture_output=True, text=True)


def main():
    failures = []
    tree = run(os.path.normpath(os.path.join(HERE, "..", "src")))
    if tree.returncode != 0:
        failures.append("the tree as it stands is refused:\n" + tree.stdout)
    for name, path, line, refused in PLANTS:
        with tempfile.TemporaryDirectory() as src:
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full))
            with open(full, "w", encoding="utf-8") as f:
                f.write("void f() {\n    " + line + "\n}\n")
            result = run(src)
            if (result.returncode != 0) != refused:
                failures.append(f"{name}: {'not refused' if refused else 'refused'}:\n{result.stdout}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
