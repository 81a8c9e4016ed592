#!/usr/bin/env bash
# Builds the Debian package from a packager's build folder and checks it:
#   scripts/package-check.sh BUILD-FOLDER
# lists its contents, runs lintian on it, unpacks it with dpkg -x into a
# scratch folder (nothing is installed on the machine) and runs the unpacked
# kyo-sample, kyo --check and kyo --report from there.
set -euo pipefail
build=$(realpath "$1")
cd "$build"
rm -f ./*.deb
cpack -G DEB >/dev/null
deb=$(ls ./*.deb)
echo "== $deb"
dpkg-deb --field "$deb"
echo "== contents"
dpkg-deb --contents "$deb" | awk '{print $1, $3, $6}'

# lintian's errors and warnings fail the check (the licence fields stay as
# they are: the copyright file says the licence is not published yet)
echo "== lintian"
lintian --tag-display-limit 0 "$deb" | tee lintian.txt
if grep -qE '^[EW]:' lintian.txt; then
  echo "lintian found errors or warnings" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch/root"
usr="$scratch/root/usr"
# the unpacked programs, as a user runs them: settings of their own, no
# display, nothing on standard error but their own words
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" KYO_PASSWORD=demo
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR
mkdir -p "$HOME"
"$usr/bin/kyo" --version
"$usr/bin/kyo-sample" "$scratch/project" --vouchers 300 --user DEMO --password demo
"$usr/bin/kyo" --check "$scratch/project"
"$usr/bin/kyo" --report "$scratch/project" --user DEMO --predefined A --pdf "$scratch/a.pdf" 2>"$scratch/err.txt"
test -s "$scratch/a.pdf"
test ! -s "$scratch/err.txt" || { cat "$scratch/err.txt" >&2; exit 1; }
"$usr/bin/kyosql" "$scratch/project" "SELECT COUNT(*) AS N FROM KyoVou"
# the installed program never wrote its program folder
test -z "$(find "$usr/share/kyo" -newer "$deb" -print -quit)"
test ! -e "$usr/share/kyo/Kyo.ini"
echo "Package checked."
