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
  qcoro-qt6-dev libssl-dev libsqlite3-dev libsqlitecpp-dev qtkeychain-qt6-dev
  libboost1.81-dev nlohmann-json3-dev libsimdjson-dev zlib1g-dev libqrencode-dev libxlsxwriter-dev libquazip1-qt6-dev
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

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "setup: done"
