#!/bin/sh
# remote_pair.sh CASE TOBIRA_SERVER SEIRAN_CLI WORKDIR
# Runs seiran-cli --remote against a real tobira-server on loopback, serving a simulated
# instrument, and compares with the same command on the simulated USB instrument where the two
# must agree. The server asks the system for a free port (--port 0) and names it in its
# "ポート…で接続を待っています。" line; it is stopped when the case ends, whatever the outcome.
name=$1; server=$2; cli=$3; dir=$4
rm -rf "$dir" && mkdir -p "$dir" || exit 1
cd "$dir" || exit 1
server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=
  fi
}
trap stop_server EXIT
trap 'exit 1' INT TERM HUP
fail() { echo "FAIL: $*"; for f in server.log *.txt; do [ -e "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }

# start_server MODEL [OPTION...]: the user ID and password come from TOBIRA_USER_ID and
# TOBIRA_PASSWORD when the caller sets them, or from the options. Sets $port.
start_server() {
  model=$1; shift
  "$server" --headless --simulate "$model" --port 0 "$@" > server.log 2>&1 &
  server_pid=$!
  i=0
  while [ $i -lt 200 ]; do
    port=$(sed -n 's/^ポート\([0-9][0-9]*\)で接続を待っています。$/\1/p' server.log)
    [ -n "$port" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || fail "tobira-server stopped before listening"
    sleep 0.05; i=$((i + 1))
  done
  fail "tobira-server did not report its port"
}

# remote ARGS...: seiran-cli against the server as user "e2e"; sets $status.
remote() {
  SEIRAN_PASSWORD=${SEIRAN_PASSWORD-e2e-pass} "$cli" --remote "127.0.0.1:$port" --user e2e "$@"
}

# The summary line of a capture or an opened file. The channel lines are not compared: the
# simulated signals run on the real clock behind the server and on simulated time on USB.
summary() { grep -E '^page=' "$1"; }

same_summary() { # USB REMOTE
  summary "$1" > usb.sum; summary "$2" > remote.sum
  [ -s usb.sum ] || fail "no summary on USB"
  cmp -s usb.sum remote.sum || { diff usb.sum remote.sum; fail "the remote summary differs from USB"; }
}

export TOBIRA_USER_ID=e2e TOBIRA_PASSWORD=e2e-pass
case $name in
info)
  start_server 11
  remote info > remote.txt || fail "info exit status $?"
  "$cli" --simulate 11 info > usb.txt || fail "USB info"
  grep -qx '127.0.0.1に接続しました。' remote.txt || fail "no connection message"
  # Apart from the connection line, the instrument reads as it does on USB.
  grep -vx '127.0.0.1に接続しました。' remote.txt > remote.rest
  cmp -s usb.txt remote.rest || { diff usb.txt remote.rest; fail "remote info differs from USB"; }
  grep -q 'パスワード認証 OK' server.log || fail "no login on the server"
  ;;
capture)
  start_server 11
  remote capture > remote.txt || fail "capture exit status $?"
  grep -q ' 測定が終わりました。$' remote.txt || fail "no end message"
  "$cli" --simulate 11 capture > usb.txt || fail "USB capture"
  same_summary usb.txt remote.txt
  ;;
capture_compressed)
  start_server 11
  mode='圧縮 100MHz 16ch 256Kbit'
  remote --mode "$mode" capture > remote.txt || fail "compressed capture exit status $?"
  grep -q ' 測定が終わりました。$' remote.txt || fail "no end message"
  "$cli" --simulate 11 --mode "$mode" capture > usb.txt || fail "USB capture"
  # How many records a compressed capture holds depends on when the simulated signals are
  # caught; the page, its kind and its interval must agree, and both must have records.
  shape() { sed -n 's/^page=\([0-9]*\) records=[1-9][0-9]* samples=[0-9]* trigger=[0-9]* \(interval=.*\)$/page=\1 records \2/p' "$1"; }
  shape usb.txt > usb.sum; shape remote.txt > remote.sum
  [ -s usb.sum ] || fail "no compressed summary on USB"
  cmp -s usb.sum remote.sum || { diff usb.sum remote.sum; fail "the remote summary differs from USB"; }
  ;;
open)
  # A capture saved on USB opens through the remote instrument as it opens on USB.
  "$cli" --simulate 11 capture --save x.ana > saved.txt || fail "USB capture --save"
  start_server 11
  remote open x.ana > remote.txt || fail "open exit status $?"
  grep -q 'データファイルを開きました。' remote.txt || fail "no open message"
  "$cli" --simulate 11 open x.ana > usb.txt || fail "USB open"
  same_summary usb.txt remote.txt
  ;;
generate_loopback)
  # 0xA9 loads on a newer instrument, played and captured back through the server.
  start_server 11
  remote --mode 内部折返しテスト generate --pattern counter,0=clock:3 --times 連続 --capture-page 1 > remote.txt \
    || fail "generate exit status $?"
  grep -q '^loop-back: page 1 shows the pattern of page 4' remote.txt || fail "the capture is not the pattern"
  grep -q '信号発生を中断しました。' remote.txt || fail "the run did not stop"
  ;;
generate_packed)
  # 0xAA blocks: the 32768-cell pattern page of an older instrument (TK-B3), each 1024-byte block cut by the
  # server into the instrument's own commands. Exit status 0 means every command got through.
  start_server 7
  remote --mode '信号発生 8ch 32Kbit' generate --pattern counter > remote.txt || fail "generate exit status $?"
  grep -q '^generate page=4 channels=8 cells=1-32768 ' remote.txt || fail "not the 32768-cell page"
  grep -q '信号発生１ データ転送中です。' remote.txt || fail "no pattern load"
  grep -q '信号発生が終わりました。' remote.txt || fail "the run did not end"
  ;;
no_credentials)
  # A server without a user ID and password takes no login, not even one that matches nothing.
  unset TOBIRA_USER_ID TOBIRA_PASSWORD
  start_server 11
  grep -q 'ユーザーIDとパスワードを設定してください。' server.log || fail "the server does not ask for credentials"
  remote info > remote.txt; status=$?
  [ "$status" -ne 0 ] || fail "a login to a server without credentials succeeded"
  grep -q 'ユーザーIDのエラーです。' remote.txt || fail "no user ID message"
  grep -q 'ユーザーID認証 エラー' server.log || fail "the server did not refuse"
  ;;
credentials_file)
  # The service's way: the user ID and password from a file that only its user may read.
  unset TOBIRA_USER_ID TOBIRA_PASSWORD
  printf 'TOBIRA_USER_ID=e2e\nTOBIRA_PASSWORD=e2e-pass\n' > credentials && chmod 600 credentials
  start_server 11 --credentials credentials
  grep -q 'ユーザーIDとパスワードが設定されました。' server.log || fail "the file's credentials were not taken"
  if grep -q 'can be read by other users' server.log; then fail "a warning about a private file"; fi
  remote info > remote.txt || fail "a login with the file's credentials: exit status $?"
  if grep -q 'e2e-pass' server.log; then fail "the server log shows the password"; fi
  stop_server
  # A file other users may read still serves, with a warning; a missing one stops the server.
  chmod 644 credentials
  start_server 11 --credentials credentials
  grep -q 'can be read by other users' server.log || fail "no warning about a file others may read"
  stop_server
  "$server" --headless --simulate 11 --port 0 --credentials missing > missing.log 2>&1 &&
    fail "the server started without its credentials file"
  grep -q 'missing' missing.log || fail "no word of the missing file"
  ;;
wrong_password)
  start_server 11
  SEIRAN_PASSWORD=not-it remote info > remote.txt; status=$?
  [ "$status" -ne 0 ] || fail "a wrong password logged in"
  grep -q 'パスワードのエラーです。' remote.txt || fail "no password message"
  grep -q 'パスワード認証 エラー' server.log || fail "the server did not refuse"
  if grep -q 'not-it' server.log; then fail "the server log shows the password"; fi
  # The right one still works afterwards.
  remote info > again.txt || fail "the right password was refused after a wrong one"
  ;;
listen)
  # --listen 127.0.0.1: reached on that address; another loopback address of the machine is refused.
  start_server 11 --listen 127.0.0.1
  remote info > remote.txt || fail "info through the listening address: exit status $?"
  SEIRAN_PASSWORD=e2e-pass "$cli" --remote "127.0.0.2:$port" --user e2e info > other.txt 2>&1 &&
    fail "a connection to 127.0.0.2 was served"
  grep -q '127.0.0.2へ接続できません。' other.txt || fail "no connection failure message for 127.0.0.2"
  if grep -q '127.0.0.2' server.log; then fail "the server saw a connection to 127.0.0.2"; fi
  stop_server
  "$server" --headless --simulate 11 --port 0 --listen not-an-address > bad.log 2>&1; status=$?
  [ "$status" -eq 2 ] || fail "--listen not-an-address: exit status $status"
  grep -q -- '--listen' bad.log || fail "no word of --listen"
  ;;
two_analyzers)
  # Two analyzers on one machine: the first runs repeated captures; the second logs in and takes
  # the instrument over. The second's capture is the instrument's own; the first is no longer
  # answered and says so, and reports no capture after the takeover.
  start_server 11
  remote --run-mode リピート --stop-after 60000 capture > first.txt 2>&1 &
  first_pid=$!
  i=0
  until grep -q 'パスワード認証 OK' server.log; do
    i=$((i + 1)); [ $i -lt 400 ] || fail "the first analyzer did not log in"
    sleep 0.05
  done
  sleep 2
  remote capture > second.txt 2>&1 || fail "the second analyzer's capture: exit status $?"
  grep -q ' 測定が終わりました。$' second.txt || fail "no end message for the second analyzer"
  "$cli" --simulate 11 capture > usb.txt || fail "USB capture"
  same_summary usb.txt second.txt
  wait "$first_pid"; status=$?
  [ "$status" -ne 0 ] || fail "the analyzer taken over reported success"
  grep -q '応答なし' first.txt || fail "the analyzer taken over did not report the missing answer"
  [ "$(grep -c 'パスワード認証 OK' server.log)" -eq 2 ] || fail "not two logins"
  ;;
*)
  fail "unknown case $name"
  ;;
esac
stop_server
echo "PASS: $name"
