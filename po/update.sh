#!/usr/bin/env bash
# Extracts the texts of every source under src/ into the two templates and
# merges them into each language's catalog. New entries arrive untranslated:
# translate them, then check with
#   msgfmt --check --statistics -o /dev/null po/*/*.po
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(find -L src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)

common=(--from-code=UTF-8 --language=C++ --no-wrap --add-comments=TRANSLATORS: --package-name=KYO
  --package-version="$(sed -n "s/^project(KYO VERSION \([0-9.]*\).*/\1/p" CMakeLists.txt)" --msgid-bugs-address=none --add-location=file --sort-by-file)

# KYO's own texts: kyo::tr and the N_ marker.
xgettext "${common[@]}" -k -ktr -kN_ -o po/default/default.pot "${sources[@]}"
# The dialog and grid helpers' texts: kyo::trHelper and the NH_ marker.
xgettext "${common[@]}" -k -ktrHelper -kNH_ -o po/kyohelpers/kyohelpers.pot "${sources[@]}"

header() { # language
  cat <<HEADER
msgid ""
msgstr ""
"Project-Id-Version: KYO 3.1\\n"
"PO-Revision-Date: 2026-01-01 00:00+0000\\n"
"Last-Translator: KYO\\n"
"Language-Team: KYO\\n"
"Language: $1\\n"
"MIME-Version: 1.0\\n"
"Content-Type: text/plain; charset=UTF-8\\n"
"Content-Transfer-Encoding: 8bit\\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\\n"
HEADER
}

for domain in default kyohelpers; do
  for language in de en; do
    po=po/$domain/$language.po
    [ -f "$po" ] || header "$language" >"$po"
    msgmerge --quiet --update --backup=none --no-fuzzy-matching --no-wrap "$po" "po/$domain/$domain.pot"
    # entries no source uses any more
    msgattrib --no-obsolete --no-wrap -o "$po" "$po"
  done
  # English is the language of the sources: its catalog says every text as it is.
  msgen --no-wrap -o po/$domain/en.po po/$domain/en.po
done

# The creation date would change every catalog on every run, and two
# branches that add texts would then always collide on it.
sed -i 's/^"POT-Creation-Date: .*\\n"$/"POT-Creation-Date: 2026-01-01 00:00+0000\\n"/' po/*/*.po po/*/*.pot
