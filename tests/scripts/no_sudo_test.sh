#!/usr/bin/env bash
# A normal user on a machine without sudo, with a package missing: install-deps, and test and demo
# which call it, stop before building and say to run it as root or to install sudo.
# Run as: bash no_sudo_test.sh <source tree>
set -euo pipefail
root=${1:?source tree}
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT

# Only these commands are on the PATH: no sudo, a user id that is not root, every package missing,
# and a cmake that notes being called.
for tool in bash cat dirname grep; do ln -s "$(command -v "$tool")" "$stubs/$tool"; done
# shellcheck disable=SC2016 # the stubs' own variables
printf '#!%s\n[ "$1" = -u ] && echo 1000 || echo "uid=1000(user)"\n' "$BASH" >"$stubs/id"
printf '#!%s\nexit 1\n' "$BASH" >"$stubs/dpkg-query"
printf '#!%s\necho called >>"%s/cmake-called"\n' "$BASH" "$stubs" >"$stubs/cmake"
chmod +x "$stubs/id" "$stubs/dpkg-query" "$stubs/cmake"

failures=0
for script in install-deps test demo; do
  status=0
  output=$(cd "$root" && PATH=$stubs "$BASH" "scripts/$script" 2>&1 </dev/null) || status=$?
  if [ "$status" -eq 0 ] || ! grep -q "run this as root" <<<"$output" ||
    ! grep -q "install sudo" <<<"$output" || [ -e "$stubs/cmake-called" ]; then
    echo "FAIL: scripts/$script exited $status with:" >&2
    echo "$output" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "install-deps, test and demo all stop with the advice"
exit "$failures"
