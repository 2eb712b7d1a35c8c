#!/usr/bin/env bash
# Makes the certificates ./play.sh --web --https serves with:
#   scripts/web-cert.sh DIR NAME|ADDRESS...
# DIR/ca.pem is a certificate authority of this machine alone, made once; a phone that should
# trust the page installs it. DIR/server.pem (key DIR/server.key) is signed by it for the names
# and addresses given, and is made again when they change or it nears its end.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: scripts/web-cert.sh DIR NAME|ADDRESS..." >&2; exit 2; }
dir=$1
shift
mkdir -p "$dir"
umask 077

fresh() { [ -f "$1" ] && openssl x509 -in "$1" -noout -checkend $((30 * 86400)) >/dev/null; }

if ! fresh "$dir/ca.pem" || [ ! -f "$dir/ca.key" ]; then
  openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
    -days 3650 -subj "/CN=Quellmark local CA ($(hostname))" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$dir/ca.key" -out "$dir/ca.pem" 2>/dev/null
  rm -f "$dir/server.pem"
fi

names=()
for h in "$@"; do
  if [[ $h =~ ^[0-9.]+$ || $h == *:* ]]; then names+=("IP:$h"); else names+=("DNS:$h"); fi
done
san=$(IFS=,; echo "${names[*]}")
if ! fresh "$dir/server.pem" || [ "$(cat "$dir/server.names" 2>/dev/null)" != "$san" ]; then
  # Phones take at most 825 days for a server certificate; 397 is what every browser takes.
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
    -subj "/CN=$1" -keyout "$dir/server.key" -out "$dir/server.csr" 2>/dev/null
  printf '%s\n' "subjectAltName=$san" "basicConstraints=critical,CA:FALSE" \
    "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" >"$dir/server.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -sha256 \
    -set_serial "0x$(openssl rand -hex 16)" -days 397 -extfile "$dir/server.ext" \
    -out "$dir/server.pem" 2>/dev/null
  echo "$san" >"$dir/server.names"
  rm -f "$dir/server.csr" "$dir/server.ext"
fi
chmod 644 "$dir/ca.pem" "$dir/server.pem"
