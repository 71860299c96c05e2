#!/usr/bin/env bash
# The installed release: what `cmake --install` lays out, orvex-new-camera run from there, the
# installed orvex in such a folder against the demo camera, and the systemd user unit.
# Usage: install_test.sh BUILD_DIR CHECK, CHECK one of layout, new-camera, runs, service.
set -uo pipefail

build=$1
check=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvex-install-test.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect() { # description command...
  local what=$1
  shift
  "$@" || fail "$what"
}

# Installs into a scratch DESTDIR under the prefix /opt/orvex; sets root and prefix.
install_into_destdir() {
  root="$scratch/root"
  prefix="$root/opt/orvex"
  DESTDIR="$root" cmake --install "$build" --prefix /opt/orvex >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
}

check_layout() {
  install_into_destdir
  local p
  for p in orvex orvex-camera orvex-replay orvex-new-camera; do
    expect "bin/$p is an installed program" test -x "$prefix/bin/$p"
    expect "man page of $p" test -s "$prefix/share/man/man1/$p.1.gz"
  done
  for p in 16 32 48; do
    expect "icon ${p}x$p" test -s "$prefix/share/icons/hicolor/${p}x$p/apps/orvex.png"
  done
  expect "desktop entry" test -s "$prefix/share/applications/orvex.desktop"
  # Every file of the default folder is installed, whatever it holds.
  for p in "$(dirname "$0")/../../resources/Resources_Archive"/*; do
    expect "default $(basename "$p")" cmp -s "$p" "$prefix/share/orvex/$(basename "$p")"
  done
  expect "copyright" test -s "$prefix/share/doc/orvex/copyright"
  # The unit names the program at the prefix it runs from, not where DESTDIR staged it.
  expect "unit runs /opt/orvex/bin/orvex" \
    grep -qx 'ExecStart=/opt/orvex/bin/orvex' "$prefix/lib/systemd/user/orvex@.service"
  if command -v desktop-file-validate >/dev/null; then
    expect "desktop entry validates" desktop-file-validate "$prefix/share/applications/orvex.desktop"
  fi
  expect "nothing outside the prefix" test "$(ls "$root")" = opt
}

mode_of() { stat -c %a "$1"; }

check_new_camera() {
  install_into_destdir
  export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" XDG_CONFIG_HOME="$scratch/home/config"
  local tool="$prefix/bin/orvex-new-camera" cam="$scratch/cams/front door" out code
  out=$("$tool" "$cam" http://192.0.2.7/snap.jpg admin 's3cret pass' --launcher --autostart 2>&1)
  expect "makes a folder: $out" test $? -eq 0
  local archive="$cam/Resources_Archive"
  expect "start-up picture" cmp -s "$prefix/share/orvex/Connecting.jpg" "$archive/Connecting.jpg"
  expect "device-lost sample" cmp -s "$prefix/share/orvex/Device_Lost.bat" "$archive/Device_Lost.bat"
  expect "URL file" test "$(cat "$archive/Http_Web_Request.txt")" = http://192.0.2.7/snap.jpg
  expect "user file" test "$(cat "$archive/Username.txt")" = admin
  expect "password file" test "$(cat "$archive/Password.txt")" = 's3cret pass'
  expect "credentials mode 600" test "$(mode_of "$archive/Username.txt")$(mode_of "$archive/Password.txt")" = 600600
  expect "folder mode 700" test "$(mode_of "$archive")" = 700
  local entry="$XDG_DATA_HOME/applications/orvex-front_door.desktop"
  expect "launcher name" grep -qx 'Name=Orvex - front door' "$entry"
  expect "launcher folder" grep -qx "Path=$cam" "$entry"
  expect "launcher program" grep -qx "Exec=\"$prefix/bin/orvex\"" "$entry"
  expect "autostart entry" cmp -s "$entry" "$XDG_CONFIG_HOME/autostart/orvex-front_door.desktop"
  if command -v desktop-file-validate >/dev/null; then
    expect "launcher validates" desktop-file-validate "$entry"
  fi

  # A second time: refused, nothing changed.
  local before after
  before=$(ls -l "$archive"; cat "$archive"/*.txt)
  out=$("$tool" "$cam" http://192.0.2.8/other.jpg 2>&1)
  code=$?
  after=$(ls -l "$archive"; cat "$archive"/*.txt)
  expect "second run exits 2 (got $code)" test "$code" -eq 2
  expect "second run says why: $out" grep -q 'already exists' <<<"$out"
  expect "second run changes nothing" test "$before" = "$after"

  # Without credentials: no credential files, the folder keeps the usual mode.
  out=$("$tool" "$scratch/cams/yard" https://cam.example/jpg 2>&1)
  expect "https folder: $out" test -s "$scratch/cams/yard/Resources_Archive/Connecting.jpg"
  expect "no credentials" test ! -e "$scratch/cams/yard/Resources_Archive/Username.txt"

  # Bad arguments: exit 2, one line, no folder made.
  local args
  while IFS='|' read -r args message; do
    # shellcheck disable=SC2086 # the table's arguments are split on purpose
    out=$(eval "\"$tool\" $args" 2>&1)
    code=$?
    expect "[$args] exits 2 (got $code)" test "$code" -eq 2
    expect "[$args] says '$message': $out" grep -qF -- "$message" <<<"$out"
    expect "[$args] one line" test "$(wc -l <<<"$out")" -eq 1
  done <<EOF
"$scratch/bad" ftp://cam/snap.jpg|must start with http:// or https://
"$scratch/bad" cam/snap.jpg|must start with http:// or https://
"$scratch/bad" http://|must start with http:// or https://
"$scratch/bad"|DIR and URL are required
"$scratch/bad" http://cam/a.jpg admin|USER needs a PASSWORD
"$scratch/bad" http://cam/a.jpg --bogus|unknown option --bogus
"$scratch/bad" "http://cam/a b.jpg"|holds a space
"$scratch/bad" http://cam/a.jpg " admin" pw|starts or ends with a space
EOF
  expect "no folder made by bad arguments" test ! -e "$scratch/bad/Resources_Archive"
  out=$("$tool" --help)
  expect "help names the options" grep -q -- '--autostart' <<<"$out"

  # The build tree's copy finds the defaults in the source tree.
  out=$("$build/bin/orvex-new-camera" "$scratch/from-build" http://127.0.0.1:9/s.jpg 2>&1)
  expect "build tree copy: $out" test -s "$scratch/from-build/Resources_Archive/Connecting.jpg"
}

# Starts the installed demo camera on a free port; sets url.
start_camera() {
  "$prefix/bin/orvex-camera" --port 0 >"$scratch/camera.log" 2>&1 &
  pids+=($!)
  url=""
  for _ in $(seq 100); do
    url=$(head -n 1 "$scratch/camera.log")
    case "$url" in http://*) return 0 ;; esac
    sleep 0.1
  done
  fail "the demo camera did not start"
  exit 1
}

check_runs() {
  install_into_destdir
  start_camera
  local cam="$scratch/cam"
  "$prefix/bin/orvex-new-camera" "$cam" "$url" >/dev/null || { fail "orvex-new-camera"; return; }
  (cd "$cam" && QT_QPA_PLATFORM=offscreen exec "$prefix/bin/orvex") >"$scratch/orvex.log" 2>&1 &
  local orvex=$!
  pids+=("$orvex")
  # At one frame a second it arms on the fifth frame and then writes the latest image.
  for _ in $(seq 600); do
    [ -s "$cam/Resources_Archive/Last_Image.jpg" ] && break
    kill -0 "$orvex" 2>/dev/null || break
    sleep 0.1
  done
  expect "armed and writing frames" test -s "$cam/Resources_Archive/Last_Image.jpg"
  sleep 3
  expect "still up" kill -0 "$orvex"
  kill -TERM "$orvex"
  wait "$orvex"
  local code=$?
  expect "SIGTERM closes it with 0 (got $code)" test "$code" -eq 0
  [ "$failures" -eq 0 ] || cat "$scratch/orvex.log" >&2
}

check_service() {
  # Installed without DESTDIR under a scratch prefix, so the unit's program really exists.
  prefix="$scratch/prefix"
  cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || { fail "install"; return; }
  local unit="$prefix/lib/systemd/user/orvex@.service"
  expect "WorkingDirectory is the unescaped instance path" grep -qx 'WorkingDirectory=%f' "$unit"
  expect "runs offscreen" grep -qx 'Environment=QT_QPA_PLATFORM=offscreen' "$unit"
  expect "restarts after a failure" grep -qx 'Restart=on-failure' "$unit"
  expect "after 10 s" grep -qx 'RestartSec=10' "$unit"

  # Under the unit the device-lost sample ends at once and starts nothing; the unit restarts.
  local marker="$scratch/second-copy" fake="$scratch/fake-orvex"
  printf '#!/bin/sh\ntouch "%s"\n' "$marker" >"$fake"
  chmod +x "$fake"
  mkdir -p "$scratch/cam/Resources_Archive"
  cp "$prefix/share/orvex/Device_Lost.bat" "$scratch/cam/Resources_Archive/"
  (cd "$scratch/cam" && ORVEX_SERVICE=orvex@x.service ORVEX_BIN="$fake" timeout 5 /bin/sh Resources_Archive/Device_Lost.bat)
  expect "device-lost sample under the unit ends at once with 0" test $? -eq 0
  sleep 1
  expect "and starts no second copy" test ! -e "$marker"

  if ! command -v systemd-analyze >/dev/null; then
    echo "SKIP: systemd-analyze is not installed, the unit is not verified"
    return
  fi
  mkdir -m 700 "$scratch/runtime"
  local out
  out=$(XDG_RUNTIME_DIR="$scratch/runtime" MANPATH="$prefix/share/man" \
    systemd-analyze verify --user "$unit" 2>&1)
  local code=$?
  if [ "$code" -ne 0 ] && grep -q 'Failed to initialize manager\|Failed to connect' <<<"$out"; then
    echo "SKIP: systemd-analyze cannot run here: $out"
    return
  fi
  expect "systemd-analyze verify: $out" test "$code" -eq 0 -a -z "$out"
}

case "$check" in
  layout) check_layout ;;
  new-camera) check_new_camera ;;
  runs) check_runs ;;
  service) check_service ;;
  *) echo "unknown check $check" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
echo "$check: passed"
