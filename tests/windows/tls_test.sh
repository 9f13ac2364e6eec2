#!/usr/bin/env bash
# https through WinHTTP, in a wine prefix of its own: servers on the build machine's loopback
# (openssl s_server) with certificates of a test authority that the prefix trusts, and one that
# it does not. The client must accept only a trusted certificate issued for the address it asked.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
client=${1:?usage: tls_test.sh HTTPS_GET_EXE WORK_FOLDER}
work=${2:?usage: tls_test.sh HTTPS_GET_EXE WORK_FOLDER}
rm -rf "$work" && mkdir -p "$work/www"
export KOVRA_WINE_PREFIX=$work/prefix KOVRA_WINE_TIMEOUT=60
servers=()
trap 'for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
wine_path() { echo "Z:${1//\//\\}"; }

cd "$work"
ssl() { openssl "$@" 2>/dev/null; }
ssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=KOVRA test authority" \
  -addext "keyUsage=critical,keyCertSign,cRLSign"
ssl x509 -in ca.pem -outform der -out ca.der
# Certificate `file` of the authority for the name `name`. wine checks an address against the
# common name only (an address in subjectAltName fails there), so the address's certificate has
# no subjectAltName; Windows accepts both forms.
issue() {
  ssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$2"
  ssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -out "$1.pem"
}
issue for-address 127.0.0.1
issue for-other-name other.invalid
ssl req -x509 -newkey rsa:2048 -nodes -keyout untrusted.key -out untrusted.pem -days 2 -subj /CN=127.0.0.1
# s_server -HTTP sends the file as the whole answer.
printf 'HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 16\r\nConnection: close\r\n\r\nserved over TLS\n' \
  >www/hello.txt

# Starts s_server with certificate `name` on a free loopback port, kept in the variable `name`
# (not in a subshell, so that the exit trap knows the server).
serve() {
  local name=$1 port
  for port in $(shuf -i 20000-60000 -n 20); do
    (cd www && exec openssl s_server -quiet -HTTP -accept "127.0.0.1:$port" -cert "../$name.pem" -key "../$name.key") \
      >"$name.log" 2>&1 &
    local pid=$!
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then servers+=("$pid"); printf -v "${name//-/_}" %s "$port"; return; fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    kill "$pid" 2>/dev/null || true
  done
  fail "no port for the $name server"
}
serve for-address
serve for-other-name
serve untrusted

bash "$root/tools/wine-run.sh" "$client" --trust "$(wine_path "$work/ca.der")" || fail "could not trust the test authority"

get() { bash "$root/tools/wine-run.sh" "$client" "https://127.0.0.1:$1/hello.txt" 2>&1 | tr -d '\r'; }
out=$(get "$for_address") || fail "trusted certificate refused: $out"
[ "$out" = "status 200: served over TLS" ] || fail "trusted certificate: $out"
echo "trusted: $out"
for case in "other-name:$for_other_name" "untrusted:$untrusted"; do
  if out=$(get "${case#*:}"); then fail "${case%%:*} certificate accepted: $out"; fi
  grep -q "^failed: .*certificate" <<<"$out" || fail "${case%%:*}: $out"
  echo "${case%%:*}: refused ($out)"
done
echo "tls: all passed"
