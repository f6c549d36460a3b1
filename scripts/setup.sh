#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Glimmerpad need.
# Idempotent: installs only what is missing, and updates the package lists at most once.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config git python3
  # libraries
  qt6-base-dev qt6-declarative-dev qt6-websockets-dev qt6-tools-dev qt6-l10n-tools
  qt6-svg-dev qt6-multimedia-dev qt6-pdf-dev
  qt6-webengine-dev qml6-module-qtwebengine   # the cloud reports' web view
  qcoro-qt6-dev libssl-dev libsqlite3-dev libsqlitecpp-dev qtkeychain-qt6-dev
  libboost1.81-dev nlohmann-json3-dev libsimdjson-dev zlib1g-dev libqrencode-dev libxlsxwriter-dev
  # QML runtime modules
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qttest qml6-module-qtquick-shapes qml6-module-qtqml
  # the file pickers and save dialogs; where the platform has no dialog of its own, Qt draws them
  # in QML over the folder model
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
  # qmllint, which the ci suite runs over the QML module
  qt6-declarative-dev-tools
  # fonts: Chinese text needs Noto CJK, or it renders as boxes
  fonts-dejavu-core fonts-noto-cjk fonts-inter fontconfig
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev wrk
  # the hour sweep moves a test process's clock (ctest label `hours`), the clock-jump tests the
  # program's system time
  libfaketime
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: every package is installed"
  exit 0
fi

# As root, apt-get runs as it is; otherwise through sudo, when there is one.
run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup: ${#missing[@]} packages are missing (${missing[*]}); run this as root, or install sudo" >&2
    exit 1
  fi
  run_as_root=(sudo)
fi

# What apt-get and dpkg print goes to a log; the console gets one line per step, and the log's end
# when a step fails.
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/build"
log=$root/build/setup.log
: >"$log"
step() {
  local what=$1
  shift
  echo "setup: $what"
  if ! "$@" >>"$log" 2>&1; then
    echo "setup: failed while $what; the end of $log:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
}
export DEBIAN_FRONTEND=noninteractive
echo "setup: ${#missing[@]} packages to install; what apt-get prints goes to $log"
step "updating the package lists" "${run_as_root[@]}" apt-get update -q
step "installing ${missing[*]}" \
  "${run_as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "setup: done"
