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
# A picture from the installed tree: seiran-cli finds its drawing module in lib/seiran.
[ -f "$root/usr/lib/seiran/seiran-cli-drawing.so" ] || fail "the drawing module is not installed"
(cd "$work" && run "$root/usr/bin/seiran-cli" --simulate 11 open "$work/capture.ana" --picture capture.svg) \
    > "$work/picture.txt" 2>&1 || fail "picture: $(cat "$work/picture.txt")"
[ -s "$work/capture.svg" ] || fail "no picture was written: $(cat "$work/picture.txt")"

# The window program too: one capture on the simulated instrument, drawn into a picture.
if [ -x "$root/usr/bin/seiran" ]; then
    QT_QPA_PLATFORM=offscreen run "$root/usr/bin/seiran" --simulate 11 --screenshot "$work/window.png" \
        > "$work/window.txt" 2>&1 || fail "seiran: $(cat "$work/window.txt")"
    [ -s "$work/window.png" ] || fail "seiran drew no picture"
fi

# Every program names its version as its version box does, without a display or an instrument.
check_version() {
    local program=$1 want=$2 got
    [ -x "$root/usr/bin/$program" ] || return 0
    got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$program" --version 2>&1) \
        || fail "$program --version: $got"
    [ "$got" = "$want" ] || fail "$program --version printed '$got', wanted '$want'"
}
check_version seiran-cli "seiran-cli セイラン Version 5.40"
check_version seiran "seiran セイラン Version 5.40"
check_version tobira-server "tobira-server セイランサーバー Version 5.20β"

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

# bash completion, called as bash calls it for a line typed so far: words split at blanks and
# again at =, : and @ (COMP_WORDBREAKS). One reply a line.
completion=$root/usr/share/bash-completion/completions/seiran-cli
complete_line() {
    local line=$1 token tokens words=()
    read -ra tokens <<< "$line"
    for token in "${tokens[@]}"; do
        mapfile -t -O "${#words[@]}" words < <(grep -o '[=:@]\+\|[^=:@]\+' <<< "$token")
    done
    [[ $line == *' ' ]] && words+=("")
    bash -c 'source "$1"; COMP_LINE=$2; COMP_POINT=${#2}; shift 2; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
             _seiran_cli; printf "%s\n" "${COMPREPLY[@]}"' complete "$completion" "$line" "${words[@]}"
}

# The options offered are the options --help lists (the names before a value's name), and the
# options whose values the completion knows exist.
help=$work/seiran-cli.help
offered=$(complete_line 'seiran-cli -' | LC_ALL=C sort)
listed=$(sed -n 's/^  \(-.*\)$/\1/p' "$help" | sed 's/  .*//; s/ <.*//; s/, /\n/g' | LC_ALL=C sort)
[ -n "$listed" ] || fail "no options read from seiran-cli --help"
[ "$offered" = "$listed" ] || fail "completion offers other options than --help lists: $(diff <(echo "$listed") <(echo "$offered"))"
for option in $(grep -E '^ +--[a-z-]+( \| --[a-z-]+)*\)' "$completion" | grep -oE -- '--[a-z-]+'); do
    grep -qx -- "$option" <<< "$listed" || fail "the completion completes values of $option, which --help does not list"
done

# Commands, files by their endings (in any case, and folders), and values, as "line|replies".
mkdir -p "$work/files/folder"
touch "$work"/files/{a.ana,B.GEN,c.vcd,d.ptc,e.txt,f.pdf,g.PNG}
while IFS='|' read -r line expected; do
    replies=$(cd "$work/files" && complete_line "$line" | LC_ALL=C sort | paste -sd ' ')
    [ "$replies" = "$expected" ] || fail "completion of '$line': '$replies', not '$expected'"
done <<'CASES'
seiran-cli --sim|--sim-alt-transfer --sim-fault --sim-firmware --simulate
seiran-cli |capture decode export generate info open print selftest
seiran-cli --simulate 11 c|capture
seiran-cli --trigger 4=- --bus 0-3=CNT --remote host:55000 c|capture
seiran-cli info --page 0 ca|
seiran-cli --mode auto open |B.GEN a.ana c.vcd folder
seiran-cli decode |a.ana c.vcd folder
seiran-cli export a.ana |
seiran-cli export a.ana --vcd |c.vcd folder
seiran-cli print a.ana --protocol |d.ptc folder
seiran-cli print a.ana --protocol I2C.ptc --pdf |f.pdf folder
seiran-cli capture --decode=|d.ptc folder
seiran-cli capture --picture |f.pdf folder g.PNG
seiran-cli generate --save |B.GEN a.ana folder
seiran-cli --position ce|center
seiran-cli generate --times |1回 continuous once 連続
seiran-cli capture --picture p.png --paper A4|A4横 A4縦
seiran-cli capture --run-mode リピ|リピート リピート保存
seiran-cli capture --find ti|time=
seiran-cli capture --find cursor=|A B C D
seiran-cli --sim-fault vanish@tr|transfer transfer+
CASES

# The fixed values offered are values seiran-cli takes: a run with each of them succeeds, and every
# run mode page 0 of the simulated instrument accepts is offered.
while read -r option arguments; do
    for value in $(complete_line "seiran-cli $option "); do
        # shellcheck disable=SC2086
        (cd "$work" && run "$root/usr/bin/seiran-cli" --simulate 11 $arguments "$option" "$value") > "$work/value.txt" 2>&1 \
            || fail "$option $value, as the completion offers it: $(tail -n 3 "$work/value.txt")"
    done
done <<'CASES'
--position capture
--times generate
--paper capture --picture picture.png
CASES
status=0
run "$root/usr/bin/seiran-cli" --simulate 11 capture --run-mode none > "$work/run-mode.txt" 2>&1 || status=$?
accepted=$(sed -n "s/.*no run mode 'none'.*accepted: //p" "$work/run-mode.txt")
[ "$status" -eq 2 ] && [ -n "$accepted" ] || fail "--run-mode none was not refused with the accepted modes: $(cat "$work/run-mode.txt")"
offered=$(complete_line 'seiran-cli --run-mode ')
for mode in $accepted; do
    grep -qx -- "$mode" <<< "$offered" || fail "the completion does not offer the run mode $mode"
done
echo "installed tree: all checks passed"
