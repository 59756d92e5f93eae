#!/usr/bin/python3
"""mysql8_handshake.py [--up-to-the-key] -- COMMAND [ARGUMENT...]: runs COMMAND against a listener on 127.0.0.1
that answers a connection as MySQL 8.0 and 8.4 do for an account of caching_sha2_password, the
default authentication there, whose password the server has not cached: over plain TCP, without
TLS, the client must ask for the server's RSA public key and send the password encrypted with it
(the "full authentication"). The listener's port is in ACCOUNTS_TEST_MYSQL8_PORT.

The listener takes the program's account (kobrit, password kobrit) and nothing else; it answers
every statement after the sign-in with OK. It passes when COMMAND succeeds and the client went
through the full authentication with the right password; it prints what it saw.

--up-to-the-key: it passes when the client, without TLS, sent the right scramble and then asked
for the key, whatever came after. Wine 8 cannot go further: its BCryptEncrypt has no OAEP padding
("fixme:bcrypt:BCryptEncrypt flags 0x4 not implemented"), which the Windows client library's RSA
encryption uses, so under Wine the connection ends there."""
import os
import secrets
import socket
import struct
import subprocess
import sys
import threading

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa

USER, PASSWORD = b"kobrit", b"kobrit"
PLUGIN = b"caching_sha2_password"

CLIENT_LONG_PASSWORD = 1  # set by MySQL servers; MariaDB servers clear it
CLIENT_CONNECT_WITH_DB = 8
CLIENT_PROTOCOL_41 = 0x200
CLIENT_SSL = 0x800
CLIENT_TRANSACTIONS = 0x2000
CLIENT_SECURE_CONNECTION = 0x8000
CLIENT_MULTI_RESULTS = 0x20000
CLIENT_PLUGIN_AUTH = 0x80000
CLIENT_CONNECT_ATTRS = 0x100000
CLIENT_PLUGIN_AUTH_LENENC_CLIENT_DATA = 0x200000
SERVER_CAPABILITIES = (CLIENT_LONG_PASSWORD | CLIENT_CONNECT_WITH_DB | CLIENT_PROTOCOL_41
                       | CLIENT_TRANSACTIONS | CLIENT_SECURE_CONNECTION | CLIENT_MULTI_RESULTS
                       | CLIENT_PLUGIN_AUTH | CLIENT_CONNECT_ATTRS
                       | CLIENT_PLUGIN_AUTH_LENENC_CLIENT_DATA)
OK = b"\x00\x00\x00\x02\x00\x00\x00"


class Connection:
    def __init__(self, sock):
        self.sock = sock
        self.sequence = 0

    def read(self):
        header = self._exactly(4)
        length = header[0] | header[1] << 8 | header[2] << 16
        self.sequence = (header[3] + 1) % 256
        return self._exactly(length)

    def write(self, payload):
        self.sock.sendall(struct.pack("<I", len(payload))[:3] + bytes([self.sequence]) + payload)
        self.sequence = (self.sequence + 1) % 256

    def _exactly(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise EOFError("the client closed the connection")
            data += chunk
        return data


def sha256(data):
    digest = hashes.Hash(hashes.SHA256())
    digest.update(data)
    return digest.finalize()


def lenenc(data, at):
    first = data[at]
    if first < 0xFB:
        return first, at + 1
    size = {0xFC: 2, 0xFD: 3, 0xFE: 8}[first]
    return int.from_bytes(data[at + 1:at + 1 + size], "little"), at + 1 + size


def serve(sock, key, seen):
    connection = Connection(sock)
    # 20 bytes of scramble, printable as real servers make them.
    nonce = bytes(secrets.choice(range(0x21, 0x7F)) for _ in range(20))
    capabilities = SERVER_CAPABILITIES
    connection.write(b"\x0a" + b"8.0.36\x00" + struct.pack("<I", 7) + nonce[:8] + b"\x00"
                     + struct.pack("<H", capabilities & 0xFFFF) + b"\xff"
                     + struct.pack("<H", 2) + struct.pack("<H", capabilities >> 16)
                     + bytes([21]) + b"\x00" * 10 + nonce[8:] + b"\x00" + PLUGIN + b"\x00")

    response = connection.read()
    client_flags = struct.unpack("<I", response[:4])[0]
    seen["tls"] = bool(client_flags & CLIENT_SSL)
    at = 32
    user_end = response.index(b"\x00", at)
    user = response[at:user_end]
    at = user_end + 1
    if client_flags & CLIENT_PLUGIN_AUTH_LENENC_CLIENT_DATA:
        size, at = lenenc(response, at)
    else:
        size, at = response[at], at + 1
    scramble = response[at:at + size]
    at += size
    if client_flags & CLIENT_CONNECT_WITH_DB:
        end = response.index(b"\x00", at)
        seen["database"] = response[at:end].decode()
        at = end + 1
    plugin = response[at:response.index(b"\x00", at)] if client_flags & CLIENT_PLUGIN_AUTH else b""
    seen["plugin"] = plugin.decode()
    digest1 = sha256(PASSWORD)
    expected = bytes(a ^ b for a, b in zip(digest1, sha256(sha256(digest1) + nonce)))
    seen["scramble_right"] = user == USER and scramble == expected
    if user != USER or plugin != PLUGIN:
        connection.write(b"\xff\x15\x04#28000Access denied")
        return

    # Nothing cached: the full authentication.
    connection.write(b"\x01\x04")
    request = connection.read()
    seen["asked_for_key"] = request == b"\x02"
    if request == b"\x02":
        pem = key.public_key().public_bytes(serialization.Encoding.PEM,
                                            serialization.PublicFormat.SubjectPublicKeyInfo)
        connection.write(b"\x01" + pem)
        encrypted = connection.read()
        plain = key.decrypt(encrypted, padding.OAEP(mgf=padding.MGF1(hashes.SHA1()),
                                                    algorithm=hashes.SHA1(), label=None))
        password = bytes(b ^ nonce[i % len(nonce)] for i, b in enumerate(plain))
    else:
        password = request  # sent in clear: never right on a connection without TLS
    seen["password_right"] = password == PASSWORD + b"\x00"
    if not seen["password_right"]:
        connection.write(b"\xff\x15\x04#28000Access denied")
        return
    connection.write(OK)
    seen["signed_in"] = True

    statements = []
    while True:
        try:
            command = connection.read()
        except EOFError:
            break
        if command[:1] == b"\x01":  # COM_QUIT
            break
        if command[:1] == b"\x03":  # COM_QUERY
            statements.append(command[1:].decode("latin-1"))
        connection.write(OK)
    seen["statements"] = statements


def main():
    command = sys.argv[sys.argv.index("--") + 1:]
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    seen = {}

    def accept():
        sock, _ = listener.accept()
        with sock:
            try:
                serve(sock, key, seen)
            except (EOFError, ValueError, OSError) as error:
                seen["error"] = repr(error)

    thread = threading.Thread(target=accept, daemon=True)
    thread.start()
    environment = dict(os.environ, ACCOUNTS_TEST_MYSQL8_PORT=str(listener.getsockname()[1]))
    status = subprocess.call(command, env=environment)
    thread.join(10)
    print("the MySQL 8 handshake saw:", seen)
    up_to_the_key = (seen.get("plugin") == PLUGIN.decode() and seen.get("scramble_right")
                     and seen.get("asked_for_key") and not seen.get("tls")
                     and seen.get("password_right") is not False)
    if "--up-to-the-key" in sys.argv[:sys.argv.index("--")]:
        passed = up_to_the_key
    else:
        passed = up_to_the_key and status == 0 and seen.get("signed_in")
    print("PASS" if passed else "FAIL")
    return 0 if passed else 1


sys.exit(main())
