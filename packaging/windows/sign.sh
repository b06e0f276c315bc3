#!/bin/sh
# Signs Windows executables and installers in place with Authenticode (osslsigncode):
#   sign.sh FILE...
# The signing identity comes from the environment: OMBRELUNE_SIGN_CERT, a certificate file (PEM or
# DER, with its chain) and OMBRELUNE_SIGN_KEY, its private key; or OMBRELUNE_SIGN_CERT alone as a
# PKCS#12 file (.pfx or .p12). OMBRELUNE_SIGN_PASSWORD unlocks an encrypted key or PKCS#12 file,
# and is handed to osslsigncode through a pipe, never on its command line. With
# OMBRELUNE_TIMESTAMP_URL the signature is countersigned by that RFC 3161 timestamp server, so that
# it stays valid after the certificate expires. Without a certificate, nothing is signed.
set -eu
[ -n "${OMBRELUNE_SIGN_CERT:-}" ] || exit 0

pkcs12=false
case "$OMBRELUNE_SIGN_CERT" in
  *.pfx | *.p12 | *.PFX | *.P12) pkcs12=true ;;
  *)
    if [ -z "${OMBRELUNE_SIGN_KEY:-}" ]; then
      echo "sign.sh: OMBRELUNE_SIGN_CERT is set, but not OMBRELUNE_SIGN_KEY, its key" >&2
      exit 1
    fi ;;
esac

for file in "$@"; do
  signed="$file.signed"
  rm -f "$signed"
  set -- osslsigncode sign -h sha256 -n Ombrelune
  if $pkcs12; then
    set -- "$@" -pkcs12 "$OMBRELUNE_SIGN_CERT"
  else
    set -- "$@" -certs "$OMBRELUNE_SIGN_CERT" -key "$OMBRELUNE_SIGN_KEY"
  fi
  if [ -n "${OMBRELUNE_TIMESTAMP_URL:-}" ]; then
    set -- "$@" -ts "$OMBRELUNE_TIMESTAMP_URL"
  fi
  set -- "$@" -in "$file" -out "$signed"
  if [ -n "${OMBRELUNE_SIGN_PASSWORD:-}" ]; then
    printf '%s' "$OMBRELUNE_SIGN_PASSWORD" | "$@" -readpass - >/dev/null
  else
    "$@" >/dev/null
  fi
  mv -f "$signed" "$file"
done
