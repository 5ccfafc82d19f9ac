#!/bin/sh
# Makes the TLS tests' certificates in the folder given, with the openssl
# command: a test CA (ca.pem) and, signed by it, server.pem for 127.0.0.1 and
# other-host.pem for another host name; a stranger CA and stranger.pem, for
# 127.0.0.1 but signed by a CA no one trusts. Keys are P-256, valid two days.
set -eu
cd "$1"
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
ca() {
    key "$1.key"
    openssl req -x509 -new -key "$1.key" -out "$1.pem" -days 2 -subj "/CN=$2" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
}
leaf() {  # name, signing CA, subjectAltName
    key "$1.key"
    openssl req -new -key "$1.key" -out "$1.csr" -subj "/CN=kelmar test server"
    printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\n' "$3" > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial \
        -out "$1.pem" -days 2 -extfile "$1.ext" 2>/dev/null
}
ca ca "kelmar test CA"
ca stranger-ca "kelmar stranger CA"
leaf server ca IP:127.0.0.1
leaf other-host ca DNS:mail.other.example
leaf stranger stranger-ca IP:127.0.0.1
