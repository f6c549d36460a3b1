#!/usr/bin/env bash
# setup.sh on stand-in machines: apt-get, dpkg-query, id and sudo are fakes on a PATH of their own.
# What it prints (one line per step, apt-get's output in the log it names), and sudo only when not root
# and only when there is one.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/glimmerpad-setup-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A copy of the repository's scripts folder, so the log lands in the copy's build folder.
mkdir -p "$work/repo/scripts"
cp "$here/setup.sh" "$work/repo/scripts/"

# machine <name> <uid> <installed: all|none> <sudo: yes|no> <apt-get: ok|fails>
machine() {
  local bin=$work/$1/bin
  mkdir -p "$bin"
  for tool in bash grep tail mkdir cat dirname; do ln -sf "$(command -v "$tool")" "$bin/$tool"; done
  printf '#!/bin/bash\necho %s\n' "$2" >"$bin/id"
  if [ "$3" = all ]; then
    printf '#!/bin/bash\necho -n "install ok installed"\n' >"$bin/dpkg-query"
  else
    printf '#!/bin/bash\nexit 1\n' >"$bin/dpkg-query"
  fi
  local status=0
  [ "$5" = fails ] && status=100
  printf '#!/bin/bash\necho "apt-get $*" >>"%s/calls"\necho "Selecting previously unselected package x."\necho "E: stand-in failure" >&2\n[ "$1" = update ] && exit 0\nexit %s\n' \
    "$work/$1" "$status" >"$bin/apt-get"
  if [ "$4" = yes ]; then
    printf '#!/bin/bash\necho "sudo $1" >>"%s/calls"\nexec "$@"\n' "$work/$1" >"$bin/sudo"
  fi
  chmod +x "$bin"/*
  rm -f "$work/repo/build/setup.log"
  out=$(PATH=$bin bash "$work/repo/scripts/setup.sh" 2>&1)
  rc=$?
  calls=$(cat "$work/$1/calls" 2>/dev/null)
}

machine installed 1000 all no ok
[ "$rc" = 0 ] || fail "all installed: status $rc"
[ "$out" = "setup: every package is installed" ] || fail "all installed printed: $out"
[ -z "$calls" ] || fail "all installed still called: $calls"

machine user_with_sudo 1000 none yes ok
[ "$rc" = 0 ] || fail "user with sudo: status $rc: $out"
grep -q "^sudo apt-get" <<<"$calls" || fail "user with sudo: apt-get not run through sudo: $calls"
grep -v -q "^setup: " <<<"$out" && fail "user with sudo: lines other than the steps': $out"
[ "$(wc -l <<<"$out")" = 4 ] || fail "user with sudo: not four lines: $out"
grep -q "Selecting previously unselected" "$work/repo/build/setup.log" || fail "user with sudo: apt-get's output not in the log"
grep -q "build/setup.log" <<<"$out" || fail "user with sudo: the log is not named: $out"

machine root_without_sudo 0 none no ok
[ "$rc" = 0 ] || fail "root: status $rc: $out"
grep -q "^apt-get install -y -q --no-install-recommends g++ " <<<"$calls" || fail "root: no install of the missing packages: $calls"

machine root_with_sudo 0 none yes ok
grep -q "^sudo" <<<"$calls" && fail "root with sudo: sudo was used: $calls"

machine user_without_sudo 1000 none no ok
[ "$rc" = 1 ] || fail "user without sudo: status $rc"
grep -q "run this as root, or install sudo" <<<"$out" || fail "user without sudo printed: $out"
[ -z "$calls" ] || fail "user without sudo: apt-get ran: $calls"

machine install_fails 0 none no fails
[ "$rc" = 1 ] || fail "failing install: status $rc"
grep -q "E: stand-in failure" <<<"$out" || fail "failing install: the log's end is not shown: $out"
grep -q "setup: done" <<<"$out" && fail "failing install: reported done"

[ "$failures" -eq 0 ] && echo "setup: every machine holds"
exit $((failures > 0))
