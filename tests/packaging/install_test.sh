#!/usr/bin/env bash
# A DESTDIR install of the build, used as an installed program is: seiran-cli runs from the
# installed tree, reads the configuration files from share/seiran and keeps its settings in a
# temporary home; the manual pages render cleanly and the completion completes.
# usage: install_test.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work/home"
root=$work/root
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /usr > "$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"

for f in usr/bin/seiran-cli usr/lib/udev/rules.d/60-seiran.rules usr/lib/udev/rules.d/70-seiran-uaccess.rules \
         usr/share/man/man1/seiran-cli.1.gz usr/share/bash-completion/completions/seiran-cli; do
    [ -e "$root/$f" ] || fail "$f is not installed"
done
ls "$root"/usr/share/seiran/*.ttf > /dev/null 2>&1 || fail "no configuration files in share/seiran"
# The programs' folder holds programs only: the built-in files come from share/seiran.
stray=$(find "$root/usr/bin" -type f ! -perm -u+x)
[ -z "$stray" ] || fail "files beside the programs: $stray"

# As an installed program, with no SEIRAN_HOME and no XDG variables: settings in ~/.config/seiran.
run() {
    env -u SEIRAN_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" "$@"
}
run "$root/usr/bin/seiran-cli" --simulate 11 info > "$work/info.txt" || fail "info: $(cat "$work/info.txt")"
grep -q "ハードウェアは正常です。" "$work/info.txt" || fail "info did not start the instrument: $(cat "$work/info.txt")"
grep -q "kind=bit planes" "$work/info.txt" || fail "info lists no analyzer page: $(cat "$work/info.txt")"
[ -f "$work/home/.config/seiran/Seiran.ini" ] || fail "no Seiran.ini in the home's configuration folder"
[ -d "$work/home/.local/share/seiran" ] || fail "no user data folder"
[ ! -e "$root/usr/share/seiran/Seiran.ini" ] || fail "Seiran.ini was written into share/seiran"

# A simulated capture from the installed tree, saved, and opened again.
(cd "$work" && run "$root/usr/bin/seiran-cli" --simulate 11 capture --save capture.ana) > "$work/capture.txt" \
    || fail "capture: $(cat "$work/capture.txt")"
grep -q "ロジアナ１ 測定が終わりました。" "$work/capture.txt" || fail "the capture did not end: $(cat "$work/capture.txt")"
[ -s "$work/capture.ana" ] || fail "the capture was not saved"
run "$root/usr/bin/seiran-cli" --simulate 11 open "$work/capture.ana" > "$work/open.txt" || fail "open: $(cat "$work/open.txt")"
grep -q "データファイルを開きました。" "$work/open.txt" || fail "open: $(cat "$work/open.txt")"

# The window program too: one capture on the simulated instrument, drawn into a picture.
if [ -x "$root/usr/bin/seiran" ]; then
    QT_QPA_PLATFORM=offscreen run "$root/usr/bin/seiran" --simulate 11 --screenshot "$work/window.png" \
        > "$work/window.txt" 2>&1 || fail "seiran: $(cat "$work/window.txt")"
    [ -s "$work/window.png" ] || fail "seiran drew no picture"
fi

# XDG_CONFIG_HOME moves the settings; SEIRAN_HOME puts everything in one folder.
mkdir -p "$work/xdg" "$work/seiran-home"
env -u SEIRAN_HOME HOME="$work/home" XDG_CONFIG_HOME="$work/xdg" \
    "$root/usr/bin/seiran-cli" --simulate 11 info > /dev/null || fail "info with XDG_CONFIG_HOME"
[ -f "$work/xdg/seiran/Seiran.ini" ] || fail "XDG_CONFIG_HOME was not used"
cp "$root"/usr/share/seiran/*.ttf "$work/seiran-home/"
SEIRAN_HOME="$work/seiran-home" HOME="$work/home" "$root/usr/bin/seiran-cli" --simulate 11 info > /dev/null \
    || fail "info with SEIRAN_HOME"
[ -f "$work/seiran-home/Seiran.ini" ] || fail "SEIRAN_HOME was not used for the settings"

# The manual pages render without a warning and list every option the program has.
for page in "$root"/usr/share/man/man1/*.1.gz; do
    name=$(basename "$page" .1.gz)
    rendered=$work/$name.txt
    warnings=$(gzip -dc "$page" | groff -k -man -Tutf8 -P-cbou -ww 2>&1 > "$rendered") || fail "groff $name"
    [ -z "$warnings" ] || fail "$name.1: $warnings"
    grep -q "^OPTIONS" "$rendered" || fail "$name.1 has no OPTIONS"
    program=$root/usr/bin/$name
    [ -x "$program" ] || continue
    QT_QPA_PLATFORM=offscreen run "$program" --help > "$work/$name.help" 2>&1 || fail "$name --help: $(cat "$work/$name.help")"
    options=$(grep -o -- '--[a-z][-a-z]*' "$work/$name.help" | sort -u)
    [ -n "$options" ] || fail "$name --help lists no options"
    for option in $options; do
        grep -q -- "$option" "$rendered" || fail "$name.1 does not describe $option"
    done
done

# bash completion: options, commands, and a value option's values.
complete_words() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _seiran_cli; printf "%s\n" "${COMPREPLY[@]}"' \
        complete "$root/usr/share/bash-completion/completions/seiran-cli" "$@"
}
[ "$(complete_words seiran-cli --sim | sort | tr '\n' ' ')" = "--sim-fault --simulate " ] || fail "completion of --sim: $(complete_words seiran-cli --sim)"
[ "$(complete_words seiran-cli --simulate 11 c | tr '\n' ' ')" = "capture " ] || fail "completion of the command after an option value"
[ "$(complete_words seiran-cli --position ce | tr '\n' ' ')" = "center " ] || fail "completion of --position"
[ -z "$(complete_words seiran-cli info --page 0 ca)" ] || fail "a second command was offered"
echo "installed tree: all checks passed"
