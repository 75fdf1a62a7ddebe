#!/usr/bin/env bash
# The Debian packages made by cpack from the existing build: their files against the expected
# lists (<package>.contents beside this script), their dependencies and scripts, and seiran-cli
# run from the unpacked packages with a temporary home.
# usage: deb_test.sh BUILD_DIR WORK_DIR LIST_DIR PACKAGE...
set -euo pipefail
build=$1
work=$2
lists=$3
shift 3
rm -rf "$work"
mkdir -p "$work/home"
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" --config CPackConfig.cmake) > "$work/cpack.log" 2>&1 \
    || fail "cpack: $(cat "$work/cpack.log")"

# The files of a package match its list: every file one line (a shell pattern), every line at least
# one file unless it starts with "? " (files another part of the build may add).
check_contents() {
    local package=$1 deb=$2 list=$lists/$1.contents
    local files
    # The path is everything from field 6 on: some program-folder files have a space in their name.
    files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { for (i = 1; i < 6; i++) $i = ""; sub(/^ +/, ""); print }')
    local patterns=() optional=()
    while IFS= read -r line; do
        case $line in
            ''|'#'*) ;;
            '? '*) patterns+=("${line#? }"); optional+=(1) ;;
            *) patterns+=("$line"); optional+=(0) ;;
        esac
    done < "$list"
    local file i matched
    local -a hits
    for i in "${!patterns[@]}"; do hits[i]=0; done
    while IFS= read -r file; do
        matched=0
        for i in "${!patterns[@]}"; do
            # shellcheck disable=SC2053
            if [[ $file == ${patterns[i]} ]]; then matched=1; hits[i]=1; fi
        done
        [ $matched -eq 1 ] || fail "$package holds $file, which $list does not name"
    done <<< "$files"
    for i in "${!patterns[@]}"; do
        [ "${hits[i]}" -eq 1 ] || [ "${optional[i]}" -eq 1 ] || fail "$package lacks ${patterns[i]}"
    done
    # Programs are executable, everything else is read-only for others; root owns everything.
    dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {
        owner = $2; mode = $1; path = $6
        if (owner != "root/root") { print "owner " owner " of " path; bad = 1 }
        if (path ~ /\/bin\//) { if (mode != "-rwxr-xr-x") { print "mode " mode " of " path; bad = 1 } }
        else if (mode != "-rw-r--r--") { print "mode " mode " of " path; bad = 1 }
    } END { exit bad }' > "$work/$package.modes" || fail "$package: $(cat "$work/$package.modes")"
}

for package in "$@"; do
    deb=$(ls "$work"/out/"${package}"_*.deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || fail "no package $package: $(ls "$work/out")"
    [ "$(dpkg-deb --field "$deb" Package)" = "$package" ] || fail "$deb is not $package"
    check_contents "$package" "$deb"
    dpkg-deb -x "$deb" "$work/root"
done

# The programs' packages name the libraries they load and the udev rules.
seiran_deb=$(ls "$work"/out/seiran_*.deb)
depends=$(dpkg-deb --field "$seiran_deb" Depends)
for needed in libqt6core6 libqt6widgets6 libusb-1.0-0 libsigrokdecode4 qt6-qpa-plugins seiran-udev; do
    [[ $depends == *"$needed"* ]] || fail "seiran does not depend on $needed: $depends"
done

# The libraries a package names when dpkg-shlibdeps is not there (CPACK_SEIRAN_<COMPONENT>_LIBRARIES)
# are the packages dpkg-shlibdeps finds for the programs. Only a release-like build can say so: a
# sanitizer build links the sanitizers' run-time libraries and, unoptimised, more of Qt's.
sanitized=false
grep -q '^CMAKE_CXX_FLAGS:STRING=.*-fsanitize=' "$build/CMakeCache.txt" && sanitized=true
# Packages named by hand (what the programs load at run time, the udev rules, adduser) are left out.
library_names() {
    tr ',' '\n' | sed 's/(.*//; s/ //g' | grep -v -x -e seiran-udev -e qt6-qpa-plugins -e libsigrokdecode4 -e adduser | sort
}
check_libraries() {
    local component=$1 deb=$2 found listed
    $sanitized && return 0
    found=$(dpkg-deb --field "$deb" Depends | library_names)
    listed=$(sed -n "s/^set(CPACK_SEIRAN_${component}_LIBRARIES \"\(.*\)\")$/\1/p" "$build/CPackConfig.cmake" | library_names)
    [ -n "$listed" ] || fail "CPackConfig.cmake lists no CPACK_SEIRAN_${component}_LIBRARIES"
    [ "$found" = "$listed" ] || fail "$(basename "$deb") depends on other libraries than CPACK_SEIRAN_${component}_LIBRARIES: $(diff <(echo "$listed") <(echo "$found"))"
}
check_libraries ANALYZER "$seiran_deb"

# The udev package reloads the rules after installing.
udev_deb=$(ls "$work"/out/seiran-udev_*.deb)
mkdir -p "$work/udev-control"
dpkg-deb --control "$udev_deb" "$work/udev-control"
grep -q "udevadm control --reload-rules" "$work/udev-control/postinst" || fail "seiran-udev does not reload the rules"
[ -x "$work/udev-control/postinst" ] || fail "seiran-udev's postinst is not executable"

if [[ " $* " == *" tobira-server "* ]]; then
    server_deb=$(ls "$work"/out/tobira-server_*.deb)
    check_libraries SERVER "$server_deb"
    [[ $(dpkg-deb --field "$server_deb" Depends) == *seiran-udev* ]] || fail "tobira-server does not depend on seiran-udev"
    mkdir -p "$work/server-control"
    dpkg-deb --control "$server_deb" "$work/server-control"
    grep -q "install -m 0600 -o tobira -g tobira" "$work/server-control/postinst" \
        || fail "tobira-server's postinst does not make the credentials file the service user's"
    grep -q "^ExecStart=tobira-server --headless --credentials /etc/tobira-server/credentials" \
        "$work/root/usr/lib/systemd/system/tobira-server.service" || fail "the service does not run tobira-server --headless"
fi

# The unpacked packages run: a simulated capture with the settings in a temporary home.
(cd "$work" && env -u SEIRAN_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" \
    "$work/root/usr/bin/seiran-cli" --simulate 11 capture) > "$work/capture.txt" \
    || fail "seiran-cli from the package: $(cat "$work/capture.txt")"
grep -q "ロジアナ１ 測定が終わりました。" "$work/capture.txt" || fail "capture: $(cat "$work/capture.txt")"
[ -f "$work/home/.config/seiran/Seiran.ini" ] || fail "no Seiran.ini in the home's configuration folder"
echo "packages: all checks passed"
