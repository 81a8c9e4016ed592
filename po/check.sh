#!/usr/bin/env bash
# Fails when a catalog lacks a text the sources use, or holds an entry that is
# untranslated or fuzzy. Run po/update.sh and translate to fix it.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t sources < <(find -L src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
xgettext --from-code=UTF-8 --language=C++ -k -ktr -kN_ -o "$work/default.pot" "${sources[@]}" 2>/dev/null
xgettext --from-code=UTF-8 --language=C++ -k -ktrHelper -kNH_ -o "$work/kyohelpers.pot" "${sources[@]}" 2>/dev/null

status=0
for domain in default kyohelpers; do
  for po in po/$domain/*.po; do
    [ -f "$work/$domain.pot" ] || continue
    if ! msgcmp --use-untranslated "$po" "$work/$domain.pot" 2>"$work/msgcmp.txt"; then
      echo "$po lacks texts of the sources (run po/update.sh, then translate):"
      grep -o '^[^:]*:[0-9]*: this message is used but not defined' "$work/msgcmp.txt" | cut -d: -f2 |
        while read -r line; do sed -n "$((line - 1))p" "$work/$domain.pot"; done | head -40
      status=1
    fi
    stats=$(msgfmt --check --statistics -o /dev/null "$po" 2>&1)
    if grep -qE 'untranslated|fuzzy' <<<"$stats"; then
      echo "$po: $stats"
      msgattrib --untranslated --only-fuzzy --no-wrap "$po" 2>/dev/null | grep '^msgid' | head -20 || true
      msgattrib --untranslated --no-wrap "$po" | grep '^msgid' | grep -v '^msgid ""$' | head -20 || true
      status=1
    fi
  done
done
exit $status
