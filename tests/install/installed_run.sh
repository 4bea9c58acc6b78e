#!/usr/bin/env bash
# Installs the build into a fresh DESTDIR and plays the installed game headless from there,
# from a folder far from the build and source trees: the programs must find the asset pack from
# their own place, SWEETSWAP_DATA must be honoured and --data must win over it. The desktop
# entry and the AppStream entry are checked with the freedesktop and AppStream validators.
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "installed run: $*" >&2; exit 1; }

DESTDIR=$root/dest cmake --install "$build" --prefix /usr >/dev/null
usr=$root/dest/usr
for f in bin/sweetswap bin/sweetswap-headless bin/sweetswap-bot bin/sweetswap-assets \
         share/sweetswap/res share/sweetswap/Level/1.json \
         share/applications/org.sweetswap.Sweetswap.desktop \
         share/metainfo/org.sweetswap.Sweetswap.metainfo.xml share/man/man6/sweetswap.6.gz \
         share/icons/hicolor/48x48/apps/sweetswap.png share/icons/hicolor/512x512/apps/sweetswap.png; do
  [ -e "$usr/$f" ] || fail "$f is not installed"
done
if find "$usr" -name '.*-stamp' | grep -q .; then fail "build stamps were installed"; fi

command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (scripts/install-deps.sh)"
command -v appstreamcli >/dev/null || fail "appstreamcli is missing (scripts/install-deps.sh)"
desktop-file-validate "$usr/share/applications/org.sweetswap.Sweetswap.desktop"
appstreamcli validate --no-net --explain "$usr/share/metainfo/org.sweetswap.Sweetswap.metainfo.xml" >/dev/null ||
  { appstreamcli validate --no-net "$usr/share/metainfo/org.sweetswap.Sweetswap.metainfo.xml"; fail "AppStream entry refused"; }

# Away from every tree, with no SWEETSWAP_DATA: the pack comes from ../share/sweetswap.
cd "$root"
unset SWEETSWAP_DATA
out=$("$usr/bin/sweetswap" --headless --level 1 --seed 7 --settings "$root/save.json")
grep -q '"level":1,' <<<"$out" || fail "level 1 did not open: $out"
headless=$("$usr/bin/sweetswap-headless" --level 1 --seed 7 --settings "$root/save.json")
[ "$headless" = "$out" ] || fail "the installed sweetswap-headless plays otherwise than sweetswap --headless"
map=$("$usr/bin/sweetswap" --headless --seed 7 --settings "$root/save.json")
grep -q '"level 1"' <<<"$map" || fail "the level map shows no level buttons: $map"
"$usr/bin/sweetswap-bot" --levels 1 --runs 2 --seed 1 >/dev/null 2>"$root/bot.log" ||
  fail "the installed bot did not play: $(cat "$root/bot.log")"

# SWEETSWAP_DATA names the pack; --data wins over it.
if SWEETSWAP_DATA=$root/nowhere "$usr/bin/sweetswap" --headless --settings "$root/save.json" \
     >/dev/null 2>"$root/err.log"; then
  fail "a SWEETSWAP_DATA without a pack was not refused"
fi
grep -q "$root/nowhere" "$root/err.log" || fail "the refusal does not name SWEETSWAP_DATA's folder"
SWEETSWAP_DATA=$root/nowhere "$usr/bin/sweetswap" --headless --level 1 --settings "$root/save.json" \
  --data "$usr/share/sweetswap" | grep -q '"level":1,' || fail "--data did not win over SWEETSWAP_DATA"
echo "installed run: ok"
