#!/usr/bin/env bash
# An installation into a temporary prefix, looked at as a Debian system
# would: every file in its place, the desktop entry and the metainfo valid
# and naming each other, the man page clean, --help and --version answered
# without a display, the entry the handler xdg-mime names for each font type
# it lists, and the help found through XDG_DATA_DIRS once the installation's
# own share/ has moved away. Usage: test_install.sh VERSION
set -euo pipefail
version=$1
work=$(mktemp -d)
pid=
# SIGTERM ends the program as Exit does: its settings are written before it goes.
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$QUORVEL_BUILD_DIR" --prefix "$prefix" >/dev/null
id=org.ostrakane.Quorvel
icons=share/icons/hicolor
for f in bin/quorvel share/man/man1/quorvel.1.gz share/quorvel/Quorvel.hlp \
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    $icons/scalable/apps/quorvel.svg $icons/32x32/apps/quorvel.xpm share/pixmaps/quorvel.xpm \
    $icons/{48x48,64x64,128x128,256x256}/apps/quorvel.png; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done
[ -x "$prefix/bin/quorvel" ] || fail "bin/quorvel is not executable"

# Each PNG is a PNG of the size its folder names.
for size in 48 64 128 256; do
  png=$prefix/$icons/${size}x${size}/apps/quorvel.png
  [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')
  [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
done
grep -q '<svg' "$prefix/$icons/scalable/apps/quorvel.svg" || fail "the scalable icon is no SVG"
grep -q '"32 32 ' "$prefix/$icons/32x32/apps/quorvel.xpm" || fail "the 32 px icon is not 32 x 32"

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" >"$work/validate" 2>&1 || { cat "$work/validate"; fail "appstreamcli validate"; }
grep -qx 'Exec=quorvel %F' "$desktop" || fail "the entry does not start quorvel with the files it is given"
grep -q '^MimeType=.*font/ttf;' "$desktop" || fail "the entry does not open font files"
grep -qx 'Icon=quorvel' "$desktop" || fail "the entry's icon is not quorvel"
grep -qx 'StartupNotify=true' "$desktop" || fail "no StartupNotify"
grep -q '^Keywords=..*;$' "$desktop" || fail "no Keywords"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metainfo launches another entry"
grep -q "<binary>quorvel</binary>" "$metainfo" || fail "the metainfo names another command"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"

man=$work/quorvel.1
gzip -dc "$prefix/share/man/man1/quorvel.1.gz" >"$man" || fail "the man page is not gzip"
warnings=$(groff -man -ww -z -Tutf8 "$man" 2>&1) || fail "groff failed on the man page"
[ -z "$warnings" ] || fail "man page: $warnings"
grep -q "^\.TH QUORVEL 1 .*\"Quorvel $version\"" "$man" || fail "the man page is not of version $version"

# With the installation as the only data folder, the entry's MimeType alone
# makes it the handler of every font type it lists, as a file manager asks:
# no mimeapps.list names it. Generic lookup (no desktop environment's own).
mkdir -p "$work/mime-config" "$work/mime-home"
update-desktop-database "$prefix/share/applications" || fail "update-desktop-database"
types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' ' ')
[ -n "$types" ] || fail "the entry lists no MIME type"
for type in $types; do
  handler=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    XDG_CONFIG_HOME="$work/mime-config" XDG_CONFIG_DIRS="$work/mime-config" \
    XDG_DATA_HOME="$work/mime-home" XDG_DATA_DIRS="$prefix/share" \
    xdg-mime query default "$type") || fail "xdg-mime query default $type failed"
  [ "$handler" = "$id.desktop" ] || fail "the handler of $type is \"$handler\""
done
rm "$prefix/share/applications/mimeinfo.cache"

# --help and --version print and end without a display.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
out=$("${nodisplay[@]}" "$prefix/bin/quorvel" --version) || fail "--version exited $?"
[ "$out" = "Quorvel $version" ] || fail "--version printed \"$out\""
out=$("${nodisplay[@]}" "$prefix/bin/quorvel" -x --help --version) || fail "--help exited $?"
[ "$(head -n 1 <<<"$out")" = "Usage: quorvel [--help | --version] [FILE...]" ] || fail "--help printed \"$out\""
grep -q -- '--version' <<<"$out" || fail "--help does not tell of --version"

# The help through the XDG data directories alone: the installation's share/
# moves away (so nothing is found beside the program), and its help file is
# marked so the viewer's title tells which file it read.
mv "$prefix/share" "$work/data"
sed -i 's|<title>Quorvel Help</title>|<title>Installed Quorvel Help</title>|' "$work/data/quorvel/Quorvel.hlp"
mkdir "$work/config" "$work/home"
XDG_DATA_DIRS=$work/data XDG_DATA_HOME=$work/home XDG_CONFIG_HOME=$work/config \
  "$prefix/bin/quorvel" --an-ignored-argument 2>"$work/stderr" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvel$' | head -n 1) || fail "no main window"
xdotool windowfocus --sync "$wid"
sleep 0.5
xdotool key F1
timeout 10 xdotool search --sync --name '^Installed Quorvel Help$' >/dev/null \
  || fail "F1 opened no help from XDG_DATA_DIRS"
echo "ok"
