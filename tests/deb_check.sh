#!/bin/bash
# The Debian packages that `make deb` builds, each unpacked into a scratch root of its own: the
# files it holds and nothing else, its fields, and its dependencies: exactly the packages that
# hold the libraries its programs link, the data package of the same version, and what it reads
# at run time (the window: console-data). Then the terminal package alone with the data package,
# unpacked together and started from an empty folder in tmux: the main menu, the settings saved
# in the per-user folder, a quit. Then lintian on each package (no error or warning) and the
# AppStream metainfo, when those tools are there. Last, when DEB_DIR is the packages' build
# tree, the packages built again there from clean under umask 077: the same bytes.
#   deb_check.sh BUILD_DIR DEB_DIR   (BUILD_DIR: a build with the end-to-end test tools)
source "$(dirname "$0")/e2e/lib.sh" "$1"
DEBS=$(cd "${2:?usage: $0 BUILD_DIR DEB_DIR}" && pwd)
need dpkg-deb readelf ldd
chmod 755 "$WORK"  # an ordinary user must reach the unpacked trees

CURRENT="the packages built"
deb_of() { ls "$DEBS/$1"_*.deb 2>/dev/null | head -n 1; }
DATA=$(deb_of mudglider-data)
TERMINAL=$(deb_of mudglider)
WINDOW=$(deb_of mudglider-window)
TABLE=$(deb_of mudglider-table)
HALL=$(deb_of mudglider-hall)
[ -n "$DATA" ] && [ -n "$TERMINAL" ] || give_up
VERSION=$(dpkg-deb -f "$TERMINAL" Version)
# The release's time, by which every file time in the packages is: the changelog's newest
# entry, unless the build was given SOURCE_DATE_EPOCH.
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
CHANGELOG="$SOURCE/tools/debian/changelog"
RELEASE=${SOURCE_DATE_EPOCH:-$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$CHANGELOG" | head -n 1)" +%s)}
RELEASE_TIME=$(date -u -d "@$RELEASE" '+%Y-%m-%d %H:%M:%S')
RELEASE_DAY=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$CHANGELOG" | head -n 1)" +%F)
echo "version $VERSION: $(cd "$DEBS" && ls ./*.deb | tr '\n' ' ')"

# The files of a package, one a line, without the folders.
files_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort; }
# What every package holds beside its own files.
doc_files() {
    printf '%s\n' "usr/share/doc/$1/copyright" "usr/share/doc/$1/changelog.Debian.gz" \
        "usr/share/lintian/overrides/$1"
}
# The packages that hold the libraries the programs in a tree link (their NEEDED entries, found
# where the loader finds them), by this machine's dpkg.
linked_packages() {  # ROOT PROGRAM...
    local root=$1
    shift
    for program in "$@"; do
        local found
        found=$(ldd "$root/usr/games/$program")
        readelf -d "$root/usr/games/$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' |
            while read -r library; do
                awk -v lib="$library" '$1 == lib && $2 == "=>" {print $3}' <<<"$found"
            done
    done | sort -u | while read -r path; do
        dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")"
    done | sed 's/: .*//; s/:[a-z0-9]*$//' | sort -u
}
# The package names of a Depends field, without versions.
depends_names() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep . | sort -u; }
# Installed-Size as dpkg-gencontrol counts a package's tree: each file and link in KiB rounded
# up, each folder 1, the top folder too.
dpkg_installed_size() {  # DEB
    dpkg-deb -c "$1" | awk '$6 != "./" { if ($1 ~ /^d/ || $1 ~ /^l/) n += 1; else n += int(($3 + 1023) / 1024) }
                            END { print n + 1 }'
}
# A gzip file made with -9n: no file name and no time stored.
expect_gzip_n() {  # FILE
    local header
    header=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
    expect_eq "${header:0:6}" 1f8b08 "$1: a gzip file"
    expect_eq "${header:6:10}" 0000000000 "$1: no name and no time stored"
}

check_package() {  # DEB NAME ARCHITECTURE PROGRAMS EXTRA_DEPENDS FILES...
    local deb=$1 name=$2 arch=$3 programs=$4 extra=$5
    shift 5
    CURRENT="$name: its files"
    local root="$WORK/$name"
    dpkg -x "$deb" "$root"
    expect_eq "$(files_of "$deb" | tr '\n' ' ')" \
        "$( { printf '%s\n' "$@"; doc_files "$name"; } | sort | tr '\n' ' ')" "the files"
    CURRENT="$name: its fields"
    expect_eq "$(dpkg-deb -f "$deb" Package)" "$name" "the name"
    expect_eq "$(dpkg-deb -f "$deb" Version)" "$VERSION" "the version"
    expect_eq "$(dpkg-deb -f "$deb" Architecture)" "$arch" "the architecture"
    expect_eq "$(dpkg-deb -f "$deb" Section)" games "the section"
    dpkg-deb -f "$deb" Maintainer | grep -qE '^[^<]+ <[^@ ]+@[^@ ]+\.[^@ ]+>$' ||
        fail "the maintainer is not a name and an address: $(dpkg-deb -f "$deb" Maintainer)"
    # A summary and a wrapped description: no line wider than 80 columns, two paragraphs.
    local description
    description=$(dpkg-deb -f "$deb" Description)
    [ "$(awk '{ if (length > 80) n++ } END { print n + 0 }' <<<"$description")" -eq 0 ] ||
        fail "a description line is wider than 80 columns"
    expect_eq "$(grep -c '^ \.$' <<<"$description")" 1 "the paragraph breaks in the description"
    expect_eq "$(dpkg-deb -f "$deb" Installed-Size)" "$(dpkg_installed_size "$deb")" "Installed-Size, as dpkg counts it"
    for page in "$root"/usr/share/man/man6/*.6.gz "$root"/usr/share/doc/"$name"/*.gz; do
        [ -e "$page" ] && expect_gzip_n "$page"
    done
    expect_eq "$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print $6 }')" "" "folders not 755"
    CURRENT="$name: its dates"
    for page in "$root"/usr/share/man/man6/*.6.gz; do
        [ -e "$page" ] || continue
        expect_eq "$(zcat "$page" | awk '$1 == ".TH" { print $4 }')" "$RELEASE_DAY" "$(basename "$page")'s date"
    done
    local later
    later=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time |
        awk -v release="$RELEASE_TIME" '$4 " " $5 > release { print $6 " " $4 " " $5 }')
    expect_eq "$later" "" "files later than the release ($RELEASE_TIME)"
    grep -qx "Files: \*" "$root/usr/share/doc/$name/copyright" || fail "the copyright file has no Files: *"
    CURRENT="$name: its dependencies"
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "$name Depends: $depends"
    if [ "$name" != mudglider-data ]; then
        grep -qF "mudglider-data (= $VERSION)" <<<"$depends" ||
            fail "no dependency on mudglider-data (= $VERSION)"
        local expected
        # shellcheck disable=SC2086
        expected=$( { linked_packages "$root" $programs; echo mudglider-data; printf '%s\n' $extra; } |
            grep . | sort -u | tr '\n' ' ')
        expect_eq "$(depends_names "$deb" | tr '\n' ' ')" "$expected" "the packages it depends on"
        CURRENT="$name: its programs"
        for program in $programs; do
            readelf -S "$root/usr/games/$program" | grep -qE ' \.(comment|symtab|debug_info) ' &&
                fail "$program is not stripped as Debian strips"
            readelf -d "$root/usr/games/$program" | grep -q 'BIND_NOW' ||
                fail "$program was not linked with -z now"
        done
    else
        expect_eq "$depends" "" "the data package's dependencies"
    fi
}
# Every package but the data suggested by the data package, which is of use only with one.
front_ends=$(for deb in "$DEBS"/*.deb; do dpkg-deb -f "$deb" Package; done | grep -vx mudglider-data | sort | tr '\n' ' ')

icons() {
    echo usr/share/icons/hicolor/scalable/apps/mudglider.svg
    for size in 16 22 24 32 48 64 128 256; do echo "usr/share/icons/hicolor/${size}x$size/apps/mudglider.png"; done
}
APP_ID=io.github.mudglider.mudglider

check_package "$DATA" mudglider-data all "" "" \
    usr/share/games/mudglider/GLID.CFG usr/share/doc/mudglider-data/README.md.gz \
    $(for n in 1 2 3 4 5; do echo "usr/share/games/mudglider/GLID$n.SCN"; done)
CURRENT="mudglider-data: one for every architecture, suggesting the programs"
expect_eq "$(dpkg-deb -f "$DATA" Multi-Arch)" foreign "Multi-Arch"
expect_eq "$(dpkg-deb -f "$DATA" Suggests | tr ',' '\n' | sed 's/^ *//' | sort | tr '\n' ' ')" "$front_ends" "Suggests"
zcat "$WORK/mudglider-data/usr/share/doc/mudglider-data/README.md.gz" | cmp -s - "$SOURCE/README.md" ||
    fail "README.md.gz is not the README"
check_package "$TERMINAL" mudglider "$(dpkg --print-architecture)" "mudglider mudglider-termcheck" "" \
    usr/games/mudglider usr/games/mudglider-termcheck usr/share/man/man6/mudglider.6.gz \
    usr/share/man/man6/mudglider-termcheck.6.gz
CURRENT="mudglider: what it needs"
depends_names "$TERMINAL" | grep -qE '^(libsdl2|console-data)' && fail "the terminal game depends on the window's needs"
if [ -n "$WINDOW" ]; then
    check_package "$WINDOW" mudglider-window "$(dpkg --print-architecture)" mudglider-window console-data \
        usr/games/mudglider-window usr/share/man/man6/mudglider-window.6.gz \
        "usr/share/applications/$APP_ID.desktop" "usr/share/metainfo/$APP_ID.metainfo.xml" $(icons)
    CURRENT="mudglider-window: its software-centre entry"
    grep -qx "Exec=mudglider-window" "$WORK/mudglider-window/usr/share/applications/$APP_ID.desktop" ||
        fail "the desktop entry does not start mudglider-window"
    grep -qF "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" \
        "$WORK/mudglider-window/usr/share/metainfo/$APP_ID.metainfo.xml" || fail "the metainfo names another desktop entry"
    for size in 16 22 24 32 48 64 128 256; do
        png="$WORK/mudglider-window/usr/share/icons/hicolor/${size}x$size/apps/mudglider.png"
        expect_eq "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')" "$(printf '%08x%08x' "$size" "$size")" \
            "the size of the ${size}x$size icon"
    done
fi
if [ -n "$TABLE" ]; then
    table_files=$(files_of "$TABLE" | grep -v '^usr/share/doc/\|^usr/share/lintian/')
    # shellcheck disable=SC2086
    check_package "$TABLE" mudglider-table "$(dpkg --print-architecture)" mudglider-table "" $table_files
    grep -qx usr/games/mudglider-table <<<"$table_files" || fail "the table package has no program"
    CURRENT="mudglider-table: the page it serves"
    for page_file in table.html page.js page_input.js page_taps.js page_caller.js page_text.js page_files.js page_folder.js table.js \
                     table_raster.js table_raster.wasm table_sw.js manifest.webmanifest favicon.ico icon-192.png licences.txt; do
        grep -qx "usr/share/games/mudglider/page/$page_file" <<<"$table_files" ||
            fail "the table package lacks its page's $page_file"
    done
fi
if [ -n "$HALL" ]; then
    check_package "$HALL" mudglider-hall "$(dpkg --print-architecture)" mudglider-hall mudglider-table \
        usr/games/mudglider-hall usr/share/man/man6/mudglider-hall.6.gz \
        usr/lib/systemd/system/mudglider-hall.service usr/share/doc/mudglider-hall/hall.md \
        usr/share/doc/mudglider-hall/hall-nginx.conf
    grep -qF "mudglider-table (= $VERSION)" <<<"$(dpkg-deb -f "$HALL" Depends)" ||
        fail "the hall does not depend on the table of its version"
    grep -qx "ExecStart=/usr/games/mudglider-hall .*" "$WORK/mudglider-hall/usr/lib/systemd/system/mudglider-hall.service" ||
        fail "the hall's unit does not start the installed hall"
fi
CURRENT="no licence file beside the copyright files"
for deb in "$DEBS"/*.deb; do
    # The table's page keeps its licences.txt beside it: the page's Licences button reads it.
    files_of "$deb" | grep -i 'LICEN[CS]E' | grep -vx 'usr/share/games/mudglider/page/licences.txt' &&
        fail "$(basename "$deb") ships the licence apart"
done

# ---- the terminal package alone with the data package, as a player who installs only them --
CURRENT="the terminal game unpacked with its data alone"
dpkg -x "$DATA" "$WORK/root"
dpkg -x "$TERMINAL" "$WORK/root"
mkdir "$WORK/empty"
expect_eq "$("$WORK/root/usr/games/mudglider" --version | head -n 1)" \
    "mudglider (MudGlider) ${VERSION%-*}" "the version"
start_pane 80 25 tmux-256color "cd empty && XDG_DATA_HOME='$WORK/xdg' '$WORK/root/usr/games/mudglider'"
wait_for "Welcome to the track!" 10 || give_up
tm send-keys a c q
wait_for "DO YOU REALLY WANT TO QUIT?" || give_up
tm send-keys y
wait_for "EXIT=0" || give_up
expect_terminal_restored
expect_eq "$(od -An -c "$WORK/xdg/mudglider/GLID.CFG" | tr -s ' \n' ' ')" \
    "$(printf '1,55,10\r\n' | od -An -c | tr -s ' \n' ' ')" "the settings in the per-user folder"
expect_eq "$(ls -A "$WORK/empty" | wc -l)" 0 "files in the empty folder"
expect_eq "$("$WORK/root/usr/games/mudglider-termcheck" --version | head -n 1)" \
    "mudglider-termcheck (MudGlider) ${VERSION%-*}" "the test card's version"
# The window unpacked with its data starts (its libraries are found) and tells its version.
if [ -n "$WINDOW" ]; then
    CURRENT="the window unpacked with its data alone"
    dpkg -x "$DATA" "$WORK/window-root"
    dpkg -x "$WINDOW" "$WORK/window-root"
    expect_eq "$("$WORK/window-root/usr/games/mudglider-window" --version | head -n 1)" \
        "mudglider-window (MudGlider) ${VERSION%-*}" "the version"
fi

# ---- lintian and AppStream, where they are installed (tools/install-deps.sh --deb) ---------
if command -v lintian >/dev/null; then
    for deb in "$DEBS"/*.deb; do
        CURRENT="lintian -I -E --pedantic $(basename "$deb")"
        echo "$CURRENT"
        lintian -I -E --pedantic --fail-on error,warning "$deb" 2>&1 |
            grep -v 'running with root privileges' | sed 's/^/    /'
        [ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian found errors or warnings"
    done
else
    echo "SKIP: lintian is not installed"
fi
if command -v appstreamcli >/dev/null && [ -n "$WINDOW" ]; then
    CURRENT="appstreamcli validate --pedantic $APP_ID.metainfo.xml"
    echo "$CURRENT"
    appstreamcli validate --pedantic --no-net \
        "$WORK/mudglider-window/usr/share/metainfo/$APP_ID.metainfo.xml" | sed 's/^/    /'
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "the metainfo is not valid"
else
    echo "SKIP: appstreamcli is not installed"
fi

# ---- the same packages again: built from clean in the same tree, later and under another
# umask: the same bytes
if [ -f "$DEBS/CMakeCache.txt" ] && [ -f "$DEBS/CPackConfig.cmake" ]; then
    CURRENT="the packages built again from clean"
    echo "$CURRENT"
    mkdir "$WORK/first"
    cp "$DEBS"/*.deb "$WORK/first/"
    sleep 1  # a second later: any time of the build's own would differ
    if cmake --build "$DEBS" --target clean >"$WORK/again.log" 2>&1 &&
        (umask 077 && cmake --build "$DEBS" -j "$(nproc)" && rm -f "$DEBS"/*.deb &&
            cd "$DEBS" && cpack -G DEB) >>"$WORK/again.log" 2>&1; then
        chmod a+r "$DEBS"/*.deb
        for first in "$WORK"/first/*.deb; do
            again="$DEBS/$(basename "$first")"
            if [ ! -e "$again" ]; then
                fail "$(basename "$first") was not built again"
            elif ! cmp -s "$first" "$again"; then
                fail "$(basename "$first") differs from the first build"
                if command -v diffoscope >/dev/null; then
                    diffoscope --text - "$first" "$again" 2>&1 | head -n 60 | sed 's/^/    /'
                else
                    diff <(dpkg-deb -I "$first"; dpkg-deb --ctrl-tarfile "$first" | tar -xO ./md5sums) \
                        <(dpkg-deb -I "$again"; dpkg-deb --ctrl-tarfile "$again" | tar -xO ./md5sums) | sed 's/^/    /'
                fi
            fi
        done
    else
        tail -n 20 "$WORK/again.log" | sed 's/^/    /'
        fail "the packages could not be built again"
    fi
else
    echo "SKIP: $DEBS is not the packages' build tree, so they are not built again"
fi

finish
