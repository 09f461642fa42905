#!/bin/sh
# Installs the build into a fresh temporary prefix and checks one side of the installed tree:
#   tree           programs in bin/, data in share/torquill, the udev rules, and bin/torquill-cli
#                  finds its data
#   desktop-entry  desktop-file-validate accepts the menu entry, which starts the installed
#                  program by its full path (skipped without the tool)
#   mime-type      update-mime-database takes the calibration, data log and definition types,
#                  and a data log is told from a text log by its first bytes (skipped without)
#   metainfo       appstreamcli validates the AppStream metainfo without a warning (skipped
#                  without the tool)
#   man-pages      each program's man page is installed, formats without warnings, and names
#                  every option of its --help and nothing more (every command line of the CLI's)
#   completion     the bash completion offers each CLI command's options as its --help lists
#   version        each installed program's --version: name, version, build and licence
#   user-files     the installed programs keep settings and reports out of the prefix, writable
#                  or not: $XDG_CONFIG_HOME/Torquill and ~/Documents/Torquill of a clean HOME
# Exit 77 means skipped.
set -eu
check=$1
build=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/torquill-install-XXXXXX")
sim=""
cleanup() {
    [ -z "$sim" ] || kill "$sim" 2>/dev/null || true
    chmod -R u+w "$prefix" 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT INT TERM

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

case "$check" in
tree)
    for f in bin/torquill bin/torquill-cli bin/torquill-sim \
        share/torquill/PID4/5/generic.init share/torquill/UserGuide.html \
        share/applications/torquill.desktop share/mime/packages/torquill.xml \
        share/icons/hicolor/scalable/apps/torquill.svg \
        share/bash-completion/completions/torquill-cli; do
        [ -e "$prefix/$f" ] || fail "$f is not installed"
    done
    # Every icon size a desktop asks for, each PNG as large as its folder says (IHDR width and
    # height, big-endian, at bytes 16 to 23).
    for size in 16 22 24 32 48 64 128 256; do
        png="$prefix/share/icons/hicolor/${size}x${size}/apps/torquill.png"
        [ -f "$png" ] || fail "no ${size}x${size} icon"
        dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')
        [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
    done
    [ ! -e "$prefix/share/torquill/CMakeLists.txt" ] || fail "build files are installed as data"
    # The controller's HID device for the logged-in user, and ModemManager kept off it.
    rules="$prefix/lib/udev/rules.d/70-torquill.rules"
    [ -f "$rules" ] || fail "the udev rules are not installed"
    grep -qx 'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="[0-9a-f]\{4\}", ATTRS{idProduct}=="0001", TAG+="uaccess"' \
        "$rules" || fail "the udev rules give no uaccess to the controller's hidraw device"
    grep -qx 'ATTRS{idVendor}=="[0-9a-f]\{4\}", ATTRS{idProduct}=="0001", ENV{ID_MM_DEVICE_IGNORE}="1"' \
        "$rules" || fail "the udev rules do not keep ModemManager off the controller"
    ! grep -q '@' "$rules" || fail "the udev rules keep an unconfigured placeholder"
    # The installed CLI finds the installed data by itself (no --app-dir, no environment):
    # the same listing as the build tree's.
    settings="$prefix/empty.ini"
    : >"$settings"
    installed=$(env -u TORQUILL_APP_DIR "$prefix/bin/torquill-cli" def listing --settings "$settings") ||
        fail "installed torquill-cli def listing failed"
    built=$(env -u TORQUILL_APP_DIR "$build/bin/torquill-cli" def listing --settings "$settings")
    [ -n "$installed" ] || fail "empty listing"
    # The same apart from where the data lies.
    installed=$(printf '%s\n' "$installed" | sed "s|$prefix/share/torquill/|APPDIR/|")
    built=$(printf '%s\n' "$built" | sed "s|$build/bin/|APPDIR/|")
    [ "$installed" = "$built" ] || fail "the installed listing differs from the build tree's"
    env -u TORQUILL_APP_DIR "$prefix/bin/torquill-cli" def check "$prefix/share/torquill" \
        --settings "$settings" >/dev/null || fail "the installed data does not pass def check"
    ;;
desktop-entry)
    command -v desktop-file-validate >/dev/null 2>&1 || {
        echo "desktop-file-validate is not installed: skipped"
        exit 77
    }
    desktop-file-validate "$prefix/share/applications/torquill.desktop" ||
        fail "desktop-file-validate refuses the entry"
    grep -qx 'MimeType=application/x-torquill-calibration;' \
        "$prefix/share/applications/torquill.desktop" || fail "the entry opens no calibrations"
    grep -qx "Exec=$prefix/bin/torquill %f" "$prefix/share/applications/torquill.desktop" ||
        fail "the entry does not start $prefix/bin/torquill: $(grep '^Exec=' "$prefix/share/applications/torquill.desktop")"
    ;;
metainfo)
    command -v appstreamcli >/dev/null 2>&1 || {
        echo "appstreamcli is not installed: skipped"
        exit 77
    }
    info="$prefix/share/metainfo/example.vantrex.torquill.metainfo.xml"
    [ -f "$info" ] || fail "the metainfo is not installed"
    appstreamcli validate --no-net "$info" || fail "appstreamcli refuses the metainfo"
    grep -q '<launchable type="desktop-id">torquill.desktop</launchable>' "$info" ||
        fail "the metainfo names no desktop entry"
    # Its screenshots are files of the repository.
    for shot in $(sed -n 's|.*<image[^>]*>.*/\([^/<]*\.png\)</image>.*|\1|p' "$info"); do
        [ -f "$(dirname "$0")/../../desktop/screenshots/$shot" ] || fail "no screenshot $shot"
    done
    ;;
mime-type)
    command -v update-mime-database >/dev/null 2>&1 || {
        echo "update-mime-database is not installed: skipped"
        exit 77
    }
    update-mime-database "$prefix/share/mime" || fail "update-mime-database failed"
    type="$prefix/share/mime/application/x-torquill-calibration.xml"
    [ -f "$type" ] || fail "the calibration file type was not taken"
    grep -q 'pattern="\*\.gdc"' "$type" || fail "the type does not cover *.gdc"
    for t in datalog definition; do
        [ -f "$prefix/share/mime/application/x-torquill-$t.xml" ] || fail "the $t type was not taken"
    done
    grep -q 'pattern="\*\.def"' "$prefix/share/mime/application/x-torquill-definition.xml" ||
        fail "the definition type does not cover *.def"
    # A data log is known by its magic, also when named .log like an application's text log.
    if command -v gio >/dev/null 2>&1; then
        printf 'VLG01\n\000\000\001' >"$prefix/Run_Jan04,2027_16.29.55.log"
        printf 'VLG01\n\000\000\001' >"$prefix/renamed.bin"
        printf 'started\n' >"$prefix/app.log"
        typeOf() {
            XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
                gio info -a standard::content-type "$1" 2>/dev/null | sed -n 's/.*content-type: //p'
        }
        [ "$(typeOf "$prefix/Run_Jan04,2027_16.29.55.log")" = application/x-torquill-datalog ] ||
            fail "a data log is typed $(typeOf "$prefix/Run_Jan04,2027_16.29.55.log")"
        [ "$(typeOf "$prefix/renamed.bin")" = application/x-torquill-datalog ] ||
            fail "a renamed data log is typed $(typeOf "$prefix/renamed.bin")"
        [ "$(typeOf "$prefix/app.log")" != application/x-torquill-datalog ] ||
            fail "a text log is typed as a data log"
    else
        grep -q 'x-torquill-datalog' "$prefix/share/mime/magic" || fail "the data log has no magic"
    fi
    ;;
man-pages)
    command -v groff >/dev/null 2>&1 || {
        echo "groff is not installed: skipped"
        exit 77
    }
    options() { grep -o -- '--[a-z][a-z-]*' | grep -vx -- '--' | sort -u; }
    for program in torquill torquill-cli torquill-sim; do
        page="$prefix/share/man/man1/$program.1.gz"
        [ -f "$page" ] || fail "$page is not installed"
        warnings=$(gzip -dc "$page" | groff -man -ww -z 2>&1) || fail "$program.1 does not format"
        [ -z "$warnings" ] || fail "$program.1: $warnings"
        text=$(gzip -dc "$page" | groff -man -Tascii -P-cbou -rLL=400n 2>/dev/null)
        help=$(env -u DISPLAY QT_QPA_PLATFORM=offscreen "$prefix/bin/$program" --help)
        # The options of --help (and --help and --version themselves) against the page's.
        fromHelp=$(printf '%s\n--help\n--version\n' "$help" | options)
        fromPage=$(printf '%s\n' "$text" | options)
        [ "$fromHelp" = "$fromPage" ] || fail "$program.1 and $program --help differ in options:
$(printf '%s\n' "$fromHelp" >"$prefix/help.txt"; printf '%s\n' "$fromPage" | diff "$prefix/help.txt" - || true)"
    done
    # Every command line of the CLI's usage, as its page writes it.
    text=$(gzip -dc "$prefix/share/man/man1/torquill-cli.1.gz" | groff -man -Tascii -P-cbou -rLL=400n |
        tr -s ' ')
    "$prefix/bin/torquill-cli" --help | sed -n 's/^ *torquill-cli \([a-z].*\)/\1/p' | tr -s ' ' |
        while IFS= read -r usage; do
            printf '%s\n' "$text" | grep -qF -- " $usage" || fail "torquill-cli.1 lacks \"$usage\""
        done
    ;;
completion)
    command -v bash >/dev/null 2>&1 || {
        echo "bash is not installed: skipped"
        exit 77
    }
    script="$prefix/share/bash-completion/completions/torquill-cli"
    [ -f "$script" ] || fail "the bash completion is not installed"
    "$prefix/bin/torquill-cli" --help | sed -n 's/^ *torquill-cli \([a-z].*\)/\1/p' |
        while IFS= read -r usage; do
            set -- $usage
            words="$1"
            case $2 in [a-z]*) words="$1 $2" ;; esac
            expected=$(printf '%s --app-dir --settings --help\n' "$usage" | grep -o -- '--[a-z][a-z-]*' | sort -u)
            # bash-completion's helpers stubbed: the words as typed, files not listed.
            offered=$(bash -c '
                _init_completion() { words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD
                    cur=${words[cword]}; prev=${words[cword-1]}; }
                _filedir() { :; }
                . "$1"; shift
                COMP_WORDS=(torquill-cli "$@" --); COMP_CWORD=$(($# + 1))
                _torquill_cli
                printf "%s\n" "${COMPREPLY[@]}"' sh "$script" $words | sort -u)
            [ "$offered" = "$expected" ] ||
                fail "completion of \"torquill-cli $words -\": $(echo $offered) instead of $(echo $expected)"
        done
    # The first word: the command groups.
    first=$(bash -c '_init_completion() { words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD
            cur=${words[cword]}; prev=${words[cword-1]}; }
        . "$1"; COMP_WORDS=(torquill-cli c); COMP_CWORD=1; _torquill_cli
        printf "%s\n" "${COMPREPLY[@]}"' sh "$script" | sort | tr '\n' ' ')
    [ "$first" = "cal controller " ] || fail "\"torquill-cli c\" completes to $first"
    ;;
version)
    for program in torquill torquill-cli torquill-sim; do
        out=$(env -u DISPLAY -u QT_QPA_PLATFORM -u TORQUILL_APP_DIR "$prefix/bin/$program" --version) ||
            fail "$program --version failed"
        first=$(printf '%s\n' "$out" | head -n 1)
        printf '%s\n' "$first" | grep -Eqx "$program 5\.13B \(build [0-9a-z.-]+\)" ||
            fail "$program --version says \"$first\""
        printf '%s\n' "$out" | grep -q 'GPL-3.0-or-later' || fail "$program --version names no licence"
    done
    ;;
user-files)
    # The installed virtual controller on a pseudo-terminal; its first line is the path.
    "$prefix/bin/torquill-sim" --pty --product pid205 >"$prefix/sim.out" 2>&1 &
    sim=$!
    while ! grep -q . "$prefix/sim.out" 2>/dev/null; do
        kill -0 "$sim" 2>/dev/null || fail "torquill-sim ended: $(cat "$prefix/sim.out")"
        sleep 0.05
    done
    port=$(head -n 1 "$prefix/sim.out")
    for mode in writable read-only; do
        home="$prefix/home-$mode"
        mkdir "$home"
        [ "$mode" = writable ] || chmod -R a-w "$prefix/share/torquill"
        reports=$(env -u TORQUILL_APP_DIR -u XDG_CONFIG_HOME HOME="$home" \
            "$prefix/bin/torquill-cli" controller report --port "$port") ||
            fail "$mode prefix: controller report failed"
        [ "$(printf '%s\n' "$reports" | grep -c "^$home/Documents/Torquill/DiagnosticReport_")" = 2 ] ||
            fail "$mode prefix: the reports are not in ~/Documents/Torquill: $reports"
        # Identifying the controller wrote its numbers into the user's settings.
        grep -q '^\[HardwareProfile\]' "$home/.config/Torquill/Torquill.INI" ||
            fail "$mode prefix: no settings in ~/.config/Torquill"
        ! ls "$prefix/share/torquill" | grep -Eq '^(Torquill\.INI|DiagnosticReport_)' ||
            fail "$mode prefix: user files in the application directory"
    done
    ;;
*)
    fail "unknown check $check"
    ;;
esac
echo "ok: $check"
