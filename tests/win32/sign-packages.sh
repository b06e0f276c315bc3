#!/usr/bin/env bash
# The signing step, with a throwaway self-signed certificate made here: package.sh, given the
# certificate and key (and once a password-protected PKCS#12 file), signs both programs, the
# installer and the MSI, and osslsigncode verifies each signature against that certificate.
# Usage: sign-packages.sh PACKAGING_FOLDER SOURCE PROGRAM CLI ICON
set -euo pipefail
packaging=$1 source=$2 program=$3 cli=$4 icon=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Ombrelune test signing" \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -passout pass:secret \
  -out "$work/identity.pfx"

verify() {
  local file
  for file in "$@"; do
    osslsigncode verify -CAfile "$work/cert.pem" -in "$file" >"$work/verify.txt" 2>&1 ||
      fail "no valid signature on $(basename "$file"): $(tail -3 "$work/verify.txt")"
  done
}

mkdir "$work/pem" "$work/pfx"
OMBRELUNE_SIGN_CERT="$work/cert.pem" OMBRELUNE_SIGN_KEY="$work/key.pem" \
  sh "$packaging/package.sh" 1.0.0 https://ombrelune.example.org/ "$source" "$program" "$cli" \
  "$icon" "$work/pem" >/dev/null
verify "$work/pem/package/ombrelune.exe" "$work/pem/package/ombrelune-cli.exe" \
  "$work/pem/ombrelune-1.0.0-win64-setup.exe" "$work/pem/ombrelune-1.0.0.msi"
echo "certificate and key: both programs, the installer and the MSI verified"

cp "$program" "$work/pfx/ombrelune.exe"
OMBRELUNE_SIGN_CERT="$work/identity.pfx" OMBRELUNE_SIGN_PASSWORD=secret \
  sh "$packaging/sign.sh" "$work/pfx/ombrelune.exe"
verify "$work/pfx/ombrelune.exe"
echo "PKCS#12 file with a password: verified"

cp "$program" "$work/unsigned.exe"
OMBRELUNE_SIGN_CERT="" sh "$packaging/sign.sh" "$work/unsigned.exe"
cmp -s "$program" "$work/unsigned.exe" || fail "sign.sh changed a file without a certificate"
echo "signing test passed"
