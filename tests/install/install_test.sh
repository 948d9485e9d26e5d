#!/usr/bin/env bash
# The suite installed as a Linux program: every program and manual page in its place,
# --help and --version answered without touching a file, the pages free of markup
# warnings, the installed tfd working on a ledger, and the Debian package holding the
# same files with the libraries it needs.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0
check() {  # check NAME COMMAND...: one named check, counted
  local name=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAILED: $name"; failures=$((failures + 1)); fi
}

programs=(tfd tfdstart jrnlinfo ioprobe openlist nbroster makeledger lptview tfdexport tfdreport tfdbooks tfdweb)
pages5=(tallyfold)
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }

for p in "${programs[@]}"; do
  check "$p installed" test -x "$prefix/bin/$p"
  check "$p.1 installed" test -f "$prefix/share/man/man1/$p.1"
done
for p in "${pages5[@]}"; do check "$p.5 installed" test -f "$prefix/share/man/man5/$p.5"; done
check "README installed" test -f "$prefix/share/doc/tallyfold/README.md"
readme_for_installed_users() {  # the installed README sends nobody to the source folder
  local readme=$prefix/share/doc/tallyfold/README.md
  ! grep -n 'build/bin\|tools/demo\.sh\|<!--' "$readme" && grep -q '^## Getting started' "$readme"
}
check "README speaks to installed users" readme_for_installed_users
check "example server file installed" test -f "$prefix/share/doc/tallyfold/examples/example-server.txt"
check "tfdweb unit installed" test -f "$prefix/share/doc/tallyfold/examples/tfdweb.service"

answers_plainly() {  # PROGRAM OPTION WORD: prints WORD, status 0, no file made
  local dir=$work/cwd-$1$2
  mkdir -p "$dir"
  (cd "$dir" && "$prefix/bin/$1" "$2" </dev/null >"$work/out" 2>"$work/err") || return 1
  grep -q -- "$3" "$work/out" && [ ! -s "$work/err" ] && [ -z "$(ls -A "$dir")" ]
}
for p in "${programs[@]}"; do
  check "$p --help" answers_plainly "$p" --help "Usage: $p"
  check "$p --help names the manual" answers_plainly "$p" --help "man $p"
  check "$p --version" answers_plainly "$p" --version "$p (Tallyfold suite) [0-9]"
  check "$p --version names the screens kept" answers_plainly "$p" --version "data files of Tallyfold 1\.11"
done

renders_cleanly() {  # PAGE: groff reports no warning
  local warnings
  warnings=$(groff -man -t -ww -z "$1" 2>&1) && [ -z "$warnings" ] || { echo "$warnings"; return 1; }
}
for page in "$prefix"/share/man/man1/*.1 "$prefix"/share/man/man5/*.5; do
  check "$(basename "$page") renders" renders_cleanly "$page"
done

tfd_opens_sample() {
  local ledger=$work/ledger
  "$prefix/bin/makeledger" --sample "$ledger" >/dev/null || return 1
  printf '{SPACE}{ENTER}{ENTER}{ESC}y' >"$work/keys"
  (cd "$ledger" && DOS_KEYS="$work/keys" DOS_SCREEN="$work/screen" DOS_CLOCK=2026-12-22T09:00:00 \
    "$prefix/bin/tfd") || return 1
  grep -q "Thank you for using the Tallyfold program." "$work/screen"
}
check "installed tfd opens the sample ledger" tfd_opens_sample

tfdreport_draws_a_pdf() {  # the PDF writer found in the installed lib/tallyfold
  local ledger=$work/pdf-ledger
  "$prefix/bin/makeledger" --sample "$ledger" >/dev/null || return 1
  "$prefix/bin/tfdreport" --trial-balance --pdf "$work/tb.pdf" "$ledger" || return 1
  head -c 5 "$work/tb.pdf" | grep -q '%PDF-'
}
check "installed tfdreport draws a PDF" tfdreport_draws_a_pdf

package_holds_the_same() {
  (cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; return 1; }
  local deb
  deb=$(ls "$work"/package/*.deb) || return 1
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./usr/|/|' | grep -v '/$' | sort >"$work/deb.list"
  (cd "$prefix" && find . -type f | sed 's|^\.||' | sort) >"$work/prefix.list"
  diff "$work/prefix.list" "$work/deb.list" || return 1
  dpkg-deb -I "$deb" >"$work/info"
  grep -q '^ Depends:.*libcairo2.*libncursesw6' "$work/info" || { cat "$work/info"; return 1; }
  grep -q '^ Depends:.*fonts-dejavu-core' "$work/info" || { cat "$work/info"; return 1; }
}
check "Debian package" package_holds_the_same

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
