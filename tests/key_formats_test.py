#!/usr/bin/env python3
"""Runs pembake on keys in every format it takes, made at test time by
Python's cryptography, ssh-keygen, minisign, signify, tor, libsodium, jwcrypto
and age-keygen, and on the secret keys and malformed files it must refuse.

usage: key_formats_test.py <pembake> <work dir> <C++ compiler> [ON when sanitized]"""
import base64
import ctypes
import ctypes.util
import json
import os
import shutil
import subprocess
import sys
import unittest

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec, ed25519

PEMBAKE, WORK, CXX = sys.argv[1:4]
SANITIZED = sys.argv[4:5] == ["ON"]
# A header that an earlier run wrote, which pembake may replace.
OLD_OUTPUT = ("#pragma once\n\n#include <string_view>\n#include <array>\n#include <cstddef>\n\n"
              "// Auto-generated \u2014 do not edit\n\n"
              "struct DefaultKey {\n    std::string_view name;\n    std::string_view data;\n};\n\n"
              "inline constexpr std::array<DefaultKey, 0> AllDefaultKeys = {{\n}};\n\n"
              "inline constexpr std::size_t AllDefaultKeysSize = 0;\n")
Encoding = serialization.Encoding
PublicFormat = serialization.PublicFormat


def run(*argv, cwd=None, stdin=None):
    return subprocess.run(argv, cwd=cwd, input=stdin, capture_output=True)


def jwcrypto_python():
    """An interpreter that imports jwcrypto: this one, else Debian's, for which
    python3-jwcrypto installs it; None when neither does."""
    for python in (sys.executable, "/usr/bin/python3"):
        if os.path.exists(python) and run(python, "-c", "import jwcrypto").returncode == 0:
            return python
    return None


JWCRYPTO_PYTHON = jwcrypto_python()


def baked_hex(header, name):
    """The hex digits of key name in header, checked to be the header's only key."""
    text = header.decode()
    constant = f'inline constexpr std::string_view {name}_data = "'
    start = text.index(constant) + len(constant)
    assert "AllDefaultKeysSize = 1;" in text, text
    return text[start:start + 64]


class KeyFileCase(unittest.TestCase):
    """Runs pembake in a work folder of each test's own."""

    def setUp(self):
        self.work = os.path.join(WORK, self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)

    def path(self, name):
        return os.path.join(self.work, name)

    def make_tor_keys(self):
        """A relay's keys in tor/, made offline, and the identity key's bytes
        that --list-fingerprint wrote beside them, in unpadded Base64."""
        self.write("torrc", "DataDirectory tor\nDisableNetwork 1\nSocksPort 0\n"
                   "ORPort 127.0.0.1:auto\nAddress 127.0.0.1\nPublishServerDescriptor 0\n"
                   "Log err stderr\n")
        for argv in (["--keygen"], ["--list-fingerprint"]):
            made = run("tor", "-f", "torrc", *argv, cwd=self.work, stdin=b"")
            self.assertEqual(made.returncode, 0, made.stderr)
        with open(self.path("tor/fingerprint-ed25519")) as fingerprint:
            return base64.b64decode(fingerprint.read().split()[1] + "=")

    def write(self, name, data):
        with open(self.path(name), "wb") as out:
            out.write(data if isinstance(data, bytes) else data.encode())

    def bake(self, key_file):
        """The hex that pembake bakes from key_file."""
        result = run(PEMBAKE, "keys.h", key_file, cwd=self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        with open(self.path("keys.h"), "rb") as header:
            return baked_hex(header.read(), os.path.basename(key_file).split(".")[0])

    def assert_refused(self, key_file, message):
        """pembake fails on key_file with message, and leaves its output alone."""
        self.write("keys.h", OLD_OUTPUT)
        result = run(PEMBAKE, "keys.h", key_file, cwd=self.work)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.decode(), "Error: " + message + "\n")
        with open(self.path("keys.h"), encoding="utf-8") as header:
            self.assertEqual(header.read(), OLD_OUTPUT)

    def refuse(self, cases):
        """Checks that pembake refuses each file with its message, the output untouched."""
        for name, message in cases.items():
            with self.subTest(name):
                self.assert_refused(name, message)



class KeyFormatsTest(KeyFileCase):
    def test_one_key_in_every_format(self):
        key = ed25519.Ed25519PrivateKey.generate().public_key()
        raw = key.public_bytes(Encoding.Raw, PublicFormat.Raw)
        files = {
            "pem.pem": key.public_bytes(Encoding.PEM, PublicFormat.SubjectPublicKeyInfo),
            "der.der": key.public_bytes(Encoding.DER, PublicFormat.SubjectPublicKeyInfo),
            "openssh.pub": key.public_bytes(Encoding.OpenSSH, PublicFormat.OpenSSH) + b" me@host\n",
            "hex_lower.txt": raw.hex().encode() + b"\n",
            "hex_upper.txt": raw.hex().upper().encode(),
            "base64.txt": base64.b64encode(raw) + b"\n",
            "base64_unpadded.txt": base64.b64encode(raw).rstrip(b"="),
            "base64_url.txt": base64.urlsafe_b64encode(raw) + b"\r\n",
            "base64_url_unpadded.txt": base64.urlsafe_b64encode(raw).rstrip(b"="),
            # A byte order mark, blank lines, comments, trailing blanks and CRLF.
            "openssh_dressed.pub": b"\xef\xbb\xbf\r\n# a comment\r\n"
            + key.public_bytes(Encoding.OpenSSH, PublicFormat.OpenSSH) + b" \t\r\n\r\n",
            "hex_dressed.txt": b"\xef\xbb\xbf\n\n  " + raw.hex().encode() + b"  \r\n\n",
        }
        for name, data in files.items():
            with self.subTest(name):
                self.write(name, data)
                self.assertEqual(self.bake(name), raw.hex())

    def test_keys_made_by_minisign_and_signify(self):
        tools = {
            "minisign": ["minisign", "-G", "-W", "-p", "minisign.pub", "-s", "minisign.key"],
            "signify": ["signify-openbsd", "-G", "-n", "-p", "signify.pub", "-s", "signify.sec"],
        }
        for tool, argv in tools.items():
            with self.subTest(tool):
                made = run(*argv, cwd=self.work)
                self.assertEqual(made.returncode, 0, made.stderr)
                with open(self.path(tool + ".pub")) as pub:
                    blob = base64.b64decode(pub.read().splitlines()[1])
                self.assertEqual(self.bake(tool + ".pub"), blob[10:].hex())

    def test_keys_made_by_tor(self):
        identity = self.make_tor_keys()
        self.assertEqual(self.bake("tor/keys/ed25519_master_id_public_key"), identity.hex())
        self.assert_refused("tor/keys/ed25519_master_id_secret_key",
                            "tor/keys/ed25519_master_id_secret_key: Tor secret key, not a public "
                            "key; use the public key file beside it")

    def test_keys_made_by_libsodium(self):
        sodium = ctypes.CDLL(ctypes.util.find_library("sodium"))
        self.assertEqual(sodium.sodium_init(), 0)
        public, secret = ctypes.create_string_buffer(32), ctypes.create_string_buffer(64)
        self.assertEqual(sodium.crypto_sign_keypair(public, secret), 0)
        # The key that cryptography derives from the secret key's seed.
        derived = ed25519.Ed25519PrivateKey.from_private_bytes(secret.raw[:32]).public_key()
        self.write("sodium.bin", public.raw)
        self.write("sodium_secret.bin", secret.raw)
        self.assertEqual(self.bake("sodium.bin"),
                         derived.public_bytes(Encoding.Raw, PublicFormat.Raw).hex())
        self.assert_refused("sodium_secret.bin",
                            "sodium_secret.bin: raw key of 64 bytes: a libsodium secret key "
                            "(seed and public key) or a signature, not a public key")

    def test_tauri_keys_made_from_minisign_keys(self):
        # tauri signer generate writes minisign's two files, each in Base64.
        made = run("minisign", "-G", "-W", "-p", "minisign.pub", "-s", "minisign.key",
                   cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        for name in ("minisign.pub", "minisign.key"):
            wrapped = run("base64", "-w", "0", name, cwd=self.work)
            self.assertEqual(wrapped.returncode, 0, wrapped.stderr)
            self.write("tauri_" + name, wrapped.stdout)
        with open(self.path("minisign.pub")) as pub:
            blob = base64.b64decode(pub.read().splitlines()[1])
        self.assertEqual(self.bake("tauri_minisign.pub"), blob[10:].hex())
        self.assert_refused("tauri_minisign.key",
                            "tauri_minisign.key: minisign secret key, not a public key; get the "
                            "public key with: minisign -R -s tauri_minisign.key -p public.pub")

    def test_utf16_files_made_by_iconv(self):
        for argv in (["openssl", "genpkey", "-algorithm", "ed25519", "-out", "signer.key"],
                     ["openssl", "pkey", "-in", "signer.key", "-pubout", "-out", "utf8.pem"],
                     ["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", "id_ed25519"]):
            made = run(*argv, cwd=self.work)
            self.assertEqual(made.returncode, 0, made.stderr)
        der = run("openssl", "pkey", "-in", "signer.key", "-pubout", "-outform", "DER",
                  cwd=self.work)
        self.assertEqual(der.returncode, 0, der.stderr)
        with open(self.path("id_ed25519.pub"), "rb") as pub:
            ssh_key = serialization.load_ssh_public_key(pub.read())
        keys = {"utf8.pem": der.stdout[-32:].hex(),
                "id_ed25519.pub": ssh_key.public_bytes(Encoding.Raw, PublicFormat.Raw).hex()}
        for source, key in keys.items():
            for order, mark in (("LE", b"\xff\xfe"), ("BE", b"\xfe\xff")):
                name = source.split(".")[0] + "_" + order
                with self.subTest(name), open(self.path(source), "rb") as text:
                    # iconv writes the byte order mark that it is given, as the
                    # first character; CRLF line ends, as on Windows.
                    utf8 = b"\xef\xbb\xbf" + text.read().replace(b"\n", b"\r\n")
                    converted = run("iconv", "-f", "UTF-8", "-t", "UTF-16" + order, stdin=utf8)
                    self.assertEqual(converted.returncode, 0, converted.stderr)
                    self.assertEqual(converted.stdout[:2], mark)
                    self.write(name + ".txt", converted.stdout)
                    self.assertEqual(self.bake(name + ".txt"), key)
                    self.write(name + ".odd", converted.stdout + b"\0")
                    self.assert_refused(name + ".odd",
                                        name + ".odd: UTF-16 file of an odd number of bytes")
        # The output check knows a UTF-16 key file.
        result = run(PEMBAKE, "utf8_LE.txt", "utf8.pem", cwd=self.work)
        self.assertEqual((result.returncode, result.stderr), (
            1, b"Error: utf8_LE.txt: refusing to overwrite a key file with a header\n"))

    def test_a_signify_signature_verifies_with_libsodium_against_the_baked_key(self):
        made = run("signify-openbsd", "-G", "-n", "-p", "release.pub", "-s", "release.sec",
                   cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.write("update.bin", "release 1.2.3\n")
        signed = run("signify-openbsd", "-S", "-s", "release.sec", "-m", "update.bin",
                     cwd=self.work)
        self.assertEqual(signed.returncode, 0, signed.stderr)
        with open(self.path("update.bin.sig")) as sig:
            self.write("update.sig", base64.b64decode(sig.read().splitlines()[1])[10:])
        self.bake("release.pub")
        self.write("verify.cpp", VERIFIER)
        compiled = run(CXX, "-std=c++17", "-Wall", "-Wextra", "-Wpedantic", "-Werror",
                       "verify.cpp", "-o", "verify", "-lsodium", cwd=self.work)
        self.assertEqual(compiled.returncode, 0, compiled.stderr)
        verified = run(self.path("verify"), "update.bin", "update.sig", cwd=self.work)
        self.assertEqual((verified.returncode, verified.stdout), (0, b"verified\n"))
        self.write("update.bin", "release 1.2.4\n")
        tampered = run(self.path("verify"), "update.bin", "update.sig", cwd=self.work)
        self.assertEqual((tampered.returncode, tampered.stdout), (1, b"not verified\n"))

    def test_a_bytes_header_compiles_and_its_bytes_verify_with_libsodium(self):
        for name in ("release", "staging"):
            made = run("openssl", "genpkey", "-algorithm", "ed25519", "-out", name + ".key",
                       cwd=self.work)
            self.assertEqual(made.returncode, 0, made.stderr)
            run("openssl", "pkey", "-in", name + ".key", "-pubout", "-out", name + ".pem",
                cwd=self.work)
        self.write("update.bin", "release 1.2.3\n")
        signed = run("openssl", "pkeyutl", "-sign", "-rawin", "-inkey", "staging.key", "-in",
                     "update.bin", "-out", "update.sig", cwd=self.work)
        self.assertEqual(signed.returncode, 0, signed.stderr)
        baked = run(PEMBAKE, "--bytes", "--namespace", "app::keys", "keys.h", "release.pem",
                    "staging.pem", cwd=self.work)
        self.assertEqual((baked.returncode, baked.stderr), (0, b""))
        self.write("verify.cpp", BYTES_VERIFIER)
        for compiler in (CXX, "clang++"):
            with self.subTest(compiler):
                compiled = run(compiler, "-std=c++17", "-Wall", "-Wextra", "-Wpedantic",
                               "-Werror", "verify.cpp", "-o", "verify", "-lsodium",
                               cwd=self.work)
                self.assertEqual(compiled.returncode, 0, compiled.stderr)
                verified = run(self.path("verify"), "update.bin", "update.sig", cwd=self.work)
                self.assertEqual((verified.returncode, verified.stdout), (0, b"staging\n"))

    def test_an_ssh_keygen_key_is_the_one_cryptography_reads(self):
        made = run("ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "me@host", "-f",
                   "id_ed25519", cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(self.path("id_ed25519.pub"), "rb") as pub:
            key = serialization.load_ssh_public_key(pub.read())
        self.assertEqual(self.bake("id_ed25519.pub"),
                         key.public_bytes(Encoding.Raw, PublicFormat.Raw).hex())

    def ssh_keygen_key(self, name="id_ed25519"):
        """A key that ssh-keygen made: its .pub line without the line end, and its hex
        as Python's cryptography reads the .pub file."""
        made = run("ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "me@host", "-f", name,
                   cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(self.path(name + ".pub"), "rb") as pub:
            line = pub.read()
        key = serialization.load_ssh_public_key(line)
        return line.decode().strip(), key.public_bytes(Encoding.Raw, PublicFormat.Raw).hex()

    def test_authorized_keys_lines_that_sshd_takes(self):
        line, hex_key = self.ssh_keygen_key()
        files = {
            "restrict.keys": "restrict " + line + "\n",
            "command.keys": 'restrict,command="echo \\"a b\\" c",from="10.0.0.0/8" '
                            + line + "\r\n",
            "commented.keys": "# deploy key\n\nno-pty,environment=\"A=b c\"\t" + line + "\n",
            "cert_authority.keys": 'cert-authority,principals="me,you" ' + line + "\n",
        }
        for name, text in files.items():
            with self.subTest(name):
                self.write(name, text)
                # ssh-keygen reads the file as sshd reads authorized_keys.
                listed = run("ssh-keygen", "-l", "-f", name, cwd=self.work)
                self.assertEqual(listed.returncode, 0, listed.stderr)
                self.assertEqual(self.bake(name), hex_key)

    def sign(self, key_file, message):
        """Signs message with ssh-keygen in the git namespace; key_file may be a certificate."""
        self.write(message, "release 1.2.3\n")
        signed = run("ssh-keygen", "-q", "-Y", "sign", "-f", key_file, "-n", "git", message,
                     cwd=self.work)
        self.assertEqual(signed.returncode, 0, signed.stderr)

    def test_allowed_signers_that_ssh_keygen_verifies_with(self):
        line, hex_key = self.ssh_keygen_key()
        self.sign("id_ed25519", "plain.txt")
        # A cert-authority line holds a CA key, which verifies signatures made with the
        # certificates it signed.
        ca_line, ca_hex = self.ssh_keygen_key("ca")
        self.ssh_keygen_key("user")
        certified = run("ssh-keygen", "-q", "-s", "ca", "-I", "me", "-n", "me@example.com",
                        "user.pub", cwd=self.work)
        self.assertEqual(certified.returncode, 0, certified.stderr)
        self.sign("user-cert.pub", "certified.txt")
        cases = {
            "plain.signers": ("me@example.com " + line + "\n", "plain.txt", hex_key),
            "namespaces.signers": ('me@example.com,*@example.org namespaces="git,file" '
                                   + line + "\r\n", "plain.txt", hex_key),
            "dated.signers": ('# release signers\n"me@example.com" namespaces="git",'
                              'valid-after="20200101",valid-before="29991231" ' + line + "\n",
                              "plain.txt", hex_key),
            "ca.signers": ('*@example.com cert-authority,namespaces="git" ' + ca_line + "\n",
                           "certified.txt", ca_hex),
        }
        for name, (text, message, expected) in cases.items():
            with self.subTest(name):
                self.write(name, text)
                with open(self.path(message), "rb") as stdin:
                    verified = subprocess.run(
                        ["ssh-keygen", "-Y", "verify", "-f", name, "-I", "me@example.com",
                         "-n", "git", "-s", message + ".sig"],
                        cwd=self.work, stdin=stdin, capture_output=True)
                self.assertEqual(verified.returncode, 0, verified.stderr)
                self.assertEqual(self.bake(name), expected)

    def test_rfc_4716_keys_from_ssh_keygen_and_puttygen(self):
        line, hex_key = self.ssh_keygen_key()
        exported = run("ssh-keygen", "-e", "-f", "id_ed25519.pub", cwd=self.work)
        self.assertEqual(exported.returncode, 0, exported.stderr)
        self.assertTrue(exported.stdout.startswith(b"---- BEGIN SSH2 PUBLIC KEY ----\n"))
        begin, comment, rest = exported.stdout.split(b"\n", 2)
        self.write("exported.pub", exported.stdout)
        self.write("exported_crlf.pub", exported.stdout.replace(b"\n", b"\r\n"))
        # Header lines continued with a '\\', one continuation in Base64.
        self.write("continued.pub", b"\n".join(
            [begin, b'Comment: "a \\', b"AAAAC3NzaC1lZDI1NTE5\\", b'key"',
             b"x-made-by: pembake's test", rest]))
        imported = run("ssh-keygen", "-i", "-f", "continued.pub", cwd=self.work)
        self.assertEqual(imported.returncode, 0, imported.stderr)
        self.assertEqual(imported.stdout.split()[:2], line.encode().split()[:2])
        for name in ("exported.pub", "exported_crlf.pub", "continued.pub"):
            with self.subTest(name):
                self.assertEqual(self.bake(name), hex_key)

        for version in ("2", "3"):
            with self.subTest("puttygen, .ppk version " + version):
                ppk = "putty" + version + ".ppk"
                made = run("puttygen", "-q", "-t", "ed25519", "-C", 'a "quoted" comment',
                           "--ppk-param", "version=" + version, "--new-passphrase",
                           os.devnull, "-o", ppk, cwd=self.work)
                self.assertEqual(made.returncode, 0, made.stderr)
                for output in ("public", "public-openssh"):
                    # A key file's name is its key's, which takes no hyphen.
                    out = run("puttygen", ppk, "-O", output, "-o",
                              f"putty{version}_{output.replace('-', '_')}.pub", cwd=self.work)
                    self.assertEqual(out.returncode, 0, out.stderr)
                with open(self.path(f"putty{version}_public_openssh.pub"), "rb") as pub:
                    key = serialization.load_ssh_public_key(pub.read())
                expected = key.public_bytes(Encoding.Raw, PublicFormat.Raw).hex()
                self.assertEqual(self.bake(f"putty{version}_public.pub"), expected)
                self.assertEqual(self.bake(f"putty{version}_public_openssh.pub"), expected)

    def test_ssh_files_refused_with_their_own_message(self):
        line, _ = self.ssh_keygen_key()
        rsa_made = run("ssh-keygen", "-q", "-t", "rsa", "-b", "2048", "-N", "", "-f", "id_rsa",
                       cwd=self.work)
        self.assertEqual(rsa_made.returncode, 0, rsa_made.stderr)
        with open(self.path("id_rsa.pub")) as pub:
            rsa_line = pub.read().strip()
        for name, public in (("id_ed25519", "ed25519.ssh2"), ("id_rsa", "rsa.ssh2")):
            exported = run("ssh-keygen", "-e", "-f", name + ".pub", cwd=self.work)
            self.assertEqual(exported.returncode, 0, exported.stderr)
            self.write(public, exported.stdout)
        made = run("puttygen", "-q", "-t", "ed25519", "--new-passphrase", os.devnull, "-o",
                   "putty.ppk", cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        made = run("puttygen", "-q", "-t", "rsa", "-b", "2048", "--ppk-param", "version=2",
                   "--new-passphrase", os.devnull, "-o", "putty_rsa.ppk", cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(self.path("ed25519.ssh2")) as block:
            ssh2 = block.read()
        body = ssh2.splitlines()[2]
        self.write("two_keys.keys", "restrict " + line + "\nno-pty " + line + "\n")
        self.write("two_signers.signers", "me@example.com " + line + "\nyou@example.com "
                   + line + "\n")
        self.write("rsa.keys", 'command="a b" ' + rsa_line + "\n")
        self.write("rsa.signers", 'me@example.com namespaces="git" ' + rsa_line + "\n")
        self.write("no_end.ssh2", ssh2.rsplit("----", 2)[0].rsplit("\n", 1)[0] + "\n")
        self.write("padded.ssh2", ssh2.replace(body, body + "="))
        self.write("short.ssh2", ssh2.replace(body, base64.b64encode(
            base64.b64decode(body)[:-1]).decode()))
        self.write("two_blocks.ssh2", ssh2 + ssh2)
        self.write("trailing.ssh2", ssh2 + "\n" + line + "\n")

        two_keys = ": holds more than one key; give each key a file of its own"
        putty_hint = ": PuTTY private key, not a public key; get the public key with: puttygen "
        cases = {
            "two_keys.keys": "two_keys.keys" + two_keys,
            "two_signers.signers": "two_signers.signers" + two_keys,
            "rsa.keys": "rsa.keys: OpenSSH key of type ssh-rsa, not ssh-ed25519",
            "rsa.signers": "rsa.signers: OpenSSH key of type ssh-rsa, not ssh-ed25519",
            "rsa.ssh2": "rsa.ssh2: OpenSSH key of type ssh-rsa, not ssh-ed25519",
            "no_end.ssh2": 'no_end.ssh2: no "---- END SSH2 PUBLIC KEY ----" line after the key',
            "padded.ssh2": "padded.ssh2: malformed ssh-ed25519 key",
            "short.ssh2": "short.ssh2: malformed ssh-ed25519 key",
            "two_blocks.ssh2": "two_blocks.ssh2" + two_keys,
            "trailing.ssh2": "trailing.ssh2: line 6: unexpected text after the key",
            "putty.ppk": "putty.ppk" + putty_hint + "putty.ppk -O public-openssh",
            "putty_rsa.ppk": "putty_rsa.ppk" + putty_hint + "putty_rsa.ppk -O public-openssh",
        }
        for name, message in cases.items():
            with self.subTest(name):
                self.write("keys.h", OLD_OUTPUT)
                result = run(PEMBAKE, "keys.h", name, cwd=self.work)
                self.assertEqual((result.returncode, result.stdout), (1, b""))
                self.assertEqual(result.stderr.decode(), "Error: " + message + "\n")
                with open(self.path("keys.h"), encoding="utf-8") as header:
                    self.assertEqual(header.read(), OLD_OUTPUT)
                # Each is a key file, which pembake does not overwrite with a header.
                overwrite = run(PEMBAKE, name, "ed25519.ssh2", cwd=self.work)
                self.assertEqual(overwrite.stderr.decode(), "Error: " + name
                                 + ": refusing to overwrite a key file with a header\n")

    @unittest.skipUnless(JWCRYPTO_PYTHON, "no Python that imports jwcrypto "
                                          "(Debian's python3-jwcrypto)")
    def test_keys_made_by_jwcrypto(self):
        made = run(JWCRYPTO_PYTHON, "-c", JWK_MAKER, cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        # The key's bytes as jwcrypto gives them to a verifier.
        expected = made.stdout.decode().strip()
        with open(self.path("public.jwk"), encoding="utf-8") as jwk:
            members = json.load(jwk)
        # A pretty printer's layout, a byte order mark and CRLF line ends.
        self.write("dressed.jwk", b"\xef\xbb\xbf\r\n"
                   + json.dumps(members, indent=2).replace("\n", "\r\n").encode() + b"\r\n")
        for name in ("public.jwk", "set.jwks", "dressed.jwk"):
            with self.subTest(name):
                self.assertEqual(self.bake(name), expected)
        self.assertEqual(base64.urlsafe_b64decode(members["x"] + "=").hex(), expected)

        with open(self.path("public.jwk"), encoding="utf-8") as jwk:
            text = jwk.read()
        x = members["x"]
        self.write("padded.jwk", text.replace(x, x + "="))
        self.write("short.jwk", text.replace(x, x[:42]))
        self.write("duplicate.jwk", text[:-1] + ',"x":"' + x + '"}')
        self.write("trailing.jwk", text + "\r\n,\r\n")
        private = "JWK private key, not a public key; remove its \"d\" member to get the public key"
        self.refuse({
            "private.jwk": "private.jwk: " + private,
            "private_set.jwks": "private_set.jwks: " + private,
            "two.jwks": "two.jwks: holds more than one key; give each key a file of its own",
            "ec.jwk": "ec.jwk: JWK of type EC P-256, not OKP Ed25519",
            "x25519.jwk": "x25519.jwk: JWK of type OKP X25519, not OKP Ed25519",
            "rsa.jwk": "rsa.jwk: JWK of type RSA, not OKP Ed25519",
            "oct.jwk": "oct.jwk: JWK of type oct, not OKP Ed25519",
            "padded.jwk": 'padded.jwk: malformed JWK ("x" has padding)',
            "short.jwk": 'short.jwk: malformed JWK ("x" has 42 characters, not 43)',
            "duplicate.jwk": 'duplicate.jwk: malformed JWK (duplicate member "x")',
            "trailing.jwk": "trailing.jwk: line 2: unexpected text after the key",
        })

    def test_paserk_keys_made_from_real_keys(self):
        secret = ed25519.Ed25519PrivateKey.generate()
        raw = secret.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)
        seed = secret.private_bytes(Encoding.Raw, serialization.PrivateFormat.Raw,
                                    serialization.NoEncryption())
        p384 = ec.generate_private_key(ec.SECP384R1()).public_key().public_bytes(
            Encoding.X962, PublicFormat.CompressedPoint)

        def data(blob):
            return base64.urlsafe_b64encode(blob).rstrip(b"=").decode()

        self.write("k4.paserk", "k4.public." + data(raw) + "\n")
        self.write("k2.paserk", "\ufeff\r\nk2.public." + data(raw) + "\r\n")
        for name in ("k4.paserk", "k2.paserk"):
            with self.subTest(name):
                self.assertEqual(self.bake(name), raw.hex())
        self.write("secret.paserk", "k4.secret." + data(seed + raw) + "\n")
        self.write("local.paserk", "k4.local." + data(os.urandom(32)) + "\n")
        self.write("p384.paserk", "k3.public." + data(p384) + "\n")
        self.write("padded.paserk", "k4.public." + data(raw) + "=\n")
        self.write("two.paserk", "k4.public." + data(raw) + "\nk2.public." + data(raw) + "\n")
        self.refuse({
            "secret.paserk": "secret.paserk: PASERK secret key (k4.secret), not a public key",
            "local.paserk": "local.paserk: PASERK symmetric key (k4.local), not a public key",
            "p384.paserk": "p384.paserk: PASERK k3.public is not an Ed25519 key",
            "padded.paserk": "padded.paserk: malformed PASERK k4.public "
                             "(not the unpadded base64url of 32 bytes)",
            "two.paserk": "two.paserk: holds more than one key; give each key a file of its own",
        })

    def test_age_keys_are_refused(self):
        made = run("age-keygen", "-o", "age.key", cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        recipient = run("age-keygen", "-y", "-o", "age.pub", "age.key", cwd=self.work)
        self.assertEqual(recipient.returncode, 0, recipient.stderr)
        self.refuse({name: name + ": age key (X25519), not an Ed25519 key"
                     for name in ("age.key", "age.pub")})

    def test_secret_keys_and_malformed_files_are_refused(self):
        for argv in (
                ["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", "id_ed25519"],
                ["ssh-keygen", "-q", "-t", "rsa", "-b", "2048", "-N", "", "-f", "id_rsa"],
                ["ssh-keygen", "-q", "-t", "ecdsa", "-N", "", "-f", "id_ecdsa"],
                ["minisign", "-G", "-W", "-p", "minisign.pub", "-s", "minisign.key"],
                ["signify-openbsd", "-G", "-n", "-p", "signify.pub", "-s", "signify.sec"]):
            made = run(*argv, cwd=self.work)
            self.assertEqual(made.returncode, 0, made.stderr)
        made = run("minisign", "-G", "-p", "encrypted.pub", "-s", "encrypted.key",
                   cwd=self.work, stdin=b"a passphrase\na passphrase\n")
        self.assertEqual(made.returncode, 0, made.stderr)

        secret = ed25519.Ed25519PrivateKey.generate()
        seed = secret.private_bytes(Encoding.Raw, serialization.PrivateFormat.Raw,
                                    serialization.NoEncryption())
        public = secret.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)
        blob = base64.b64encode(b"\0\0\0\x0bssh-ed25519\0\0\0\x20" + public).decode()
        self.write("sodium_secret.txt", (seed + public).hex() + "\n")
        self.write("sodium_secret.b64", base64.b64encode(seed + public) + b"\n")
        self.write("pkcs8.der", secret.private_bytes(Encoding.DER,
                                                     serialization.PrivateFormat.PKCS8,
                                                     serialization.NoEncryption()))
        self.write("short_blob.pub", "ssh-ed25519 " + base64.b64encode(
            b"\0\0\0\x0bssh-ed25519\0\0\0\x1f" + public[:31]).decode() + "\n")
        self.write("wrong_name.pub", "ssh-ed25519 " + base64.b64encode(
            b"\0\0\0\x0bssh-ed25518\0\0\0\x20" + public).decode() + "\n")
        self.write("bad_base64.pub", "ssh-ed25519 " + blob[:-2] + "*=\n")
        self.write("sk.pub", "sk-ssh-ed25519@openssh.com " + blob + "\n")
        self.write("cert.pub", "ssh-ed25519-cert-v01@openssh.com " + blob + "\n")
        self.write("bad_signify.pub", "untrusted comment: signify public key\nRWQ*\n")
        self.write("short_signify.pub", "untrusted comment: signify public key\n"
                   + base64.b64encode(b"Ed" + bytes(8) + public[:31]).decode() + "\n")
        self.write("hex_63.txt", public.hex()[:63] + "\n")
        self.write("two_tokens.txt", public.hex() + " " + public.hex() + "\n")

        pubkey_hint = "get the public key with: "
        cases = {
            "id_ed25519": "id_ed25519: OpenSSH private key, not a public key; "
                          + pubkey_hint + "ssh-keygen -y -f id_ed25519",
            "id_rsa.pub": "id_rsa.pub: OpenSSH key of type ssh-rsa, not ssh-ed25519",
            "id_ecdsa.pub": "id_ecdsa.pub: OpenSSH key of type ecdsa-sha2-nistp256, not ssh-ed25519",
            "sk.pub": "sk.pub: OpenSSH key of type sk-ssh-ed25519@openssh.com, not ssh-ed25519",
            "cert.pub": "cert.pub: OpenSSH key of type ssh-ed25519-cert-v01@openssh.com, "
                        "not ssh-ed25519",
            "short_blob.pub": "short_blob.pub: malformed ssh-ed25519 key",
            "wrong_name.pub": "wrong_name.pub: malformed ssh-ed25519 key",
            "bad_base64.pub": "bad_base64.pub: malformed ssh-ed25519 key",
            "minisign.key": "minisign.key: minisign secret key, not a public key; "
                            + pubkey_hint + "minisign -R -s minisign.key -p public.pub",
            "encrypted.key": "encrypted.key: minisign secret key, not a public key; "
                             + pubkey_hint + "minisign -R -s encrypted.key -p public.pub",
            "signify.sec": "signify.sec: signify secret key, not a public key; "
                           "use the .pub file that signify -G wrote with it",
            "bad_signify.pub": "bad_signify.pub: malformed minisign or signify public key",
            "short_signify.pub": "short_signify.pub: malformed minisign or signify public key",
            "sodium_secret.txt": "sodium_secret.txt: raw key of 64 bytes: a libsodium secret key "
                                 "(seed and public key) or a signature, not a public key",
            "sodium_secret.b64": "sodium_secret.b64: raw key of 64 bytes: a libsodium secret key "
                                 "(seed and public key) or a signature, not a public key",
            "pkcs8.der": "pkcs8.der: DER private key, not a public key; " + pubkey_hint
                         + "openssl pkey -inform DER -in pkcs8.der -pubout -out public.pem",
            "hex_63.txt": "No PEM body found in: hex_63.txt",
            "two_tokens.txt": "two_tokens.txt: holds more than one key; "
                              "give each key a file of its own",
        }
        self.refuse(cases)


def ssh_keygen_fingerprint(work, key):
    """What ssh-keygen -l -E sha256 prints as the fingerprint of key, 32 bytes,
    given to it as an OpenSSH line that the test writes."""
    blob = b"\0\0\0\x0bssh-ed25519\0\0\0\x20" + key
    line = os.path.join(work, "fingerprinted.pub")
    with open(line, "wb") as out:
        out.write(b"ssh-ed25519 " + base64.b64encode(blob) + b" line\n")
    listed = run("ssh-keygen", "-l", "-E", "sha256", "-f", line)
    assert listed.returncode == 0, listed.stderr
    return listed.stdout.decode().split()[1]


FINGERPRINT_USER = r"""
#include <cstdio>

#include "keys.h"

int main() {
    for (const DefaultKey& key : AllDefaultKeys)
        std::printf("%.*s\n", static_cast<int>(key.name.size()), key.name.data());
    return AllDefaultKeysSize == 0;
}
"""


class FingerprintsTest(KeyFileCase):
    def make_keys(self):
        """Key files made by the tools, and for each the key's 32 bytes as its
        own tool gives them, its format's name and its key id as the tool
        prints it (None where there is none)."""
        made = run("ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "me@host", "-f", "ssh",
                   cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        keys = {}
        with open(self.path("ssh.pub")) as pub:
            keys["ssh.pub"] = (base64.b64decode(pub.read().split()[1])[-32:], "OpenSSH", None)

        made = run("openssl", "genpkey", "-algorithm", "ed25519", "-out", "openssl.key",
                   cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        made = run("openssl", "pkey", "-in", "openssl.key", "-pubout", "-out", "openssl.pem",
                   cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        keys["openssl.pem"] = (bytes.fromhex(openssl_public_key(self.path("openssl.pem"))),
                               "PEM", None)

        made = run("minisign", "-G", "-W", "-p", "minisign.pub", "-s", "minisign.key",
                   cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(self.path("minisign.pub")) as pub:
            comment, line = pub.read().splitlines()
        # "untrusted comment: minisign public key F79F99D2AB475345"
        minisign_id = comment.split()[-1]
        keys["minisign.pub"] = (base64.b64decode(line)[10:], "minisign", minisign_id)
        wrapped = run("base64", "-w", "0", "minisign.pub", cwd=self.work)
        self.write("tauri.pub", wrapped.stdout)
        keys["tauri.pub"] = (base64.b64decode(line)[10:], "Tauri", minisign_id)

        made = run("signify-openbsd", "-G", "-n", "-p", "signify.pub", "-s", "signify.sec",
                   cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(self.path("signify.pub")) as pub:
            blob = base64.b64decode(pub.read().splitlines()[1])
        # signify prints no key id; minisign, which verifies signify's
        # signatures, would show its 8 bytes as a little-endian number.
        keys["signify.pub"] = (blob[10:], "signify", blob[2:10][::-1].hex().upper())

        made = run(JWCRYPTO_PYTHON, "-c", JWK_MAKER, cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(self.path("public.jwk"), encoding="utf-8") as jwk:
            keys["public.jwk"] = (bytes.fromhex(made.stdout.decode().strip()), "JWK",
                                  json.load(jwk)["kid"])

        identity = self.make_tor_keys()
        shutil.copy(self.path("tor/keys/ed25519_master_id_public_key"), self.path("tor.key"))
        keys["tor.key"] = (identity, "Tor", None)
        return keys

    def expected(self, keys):
        """The comment line and the --list line of each key, by its file."""
        lines = {}
        for name, (key, form, key_id) in keys.items():
            fingerprint = ssh_keygen_fingerprint(self.work, key)
            stem = name.split(".")[0]
            lines[name] = (f"// {stem}: {fingerprint} ({form}"
                           + (f", key id {key_id})" if key_id else ")"),
                           f"{stem} {fingerprint} {key.hex()}" + (f" {key_id}" if key_id else ""))
        return lines

    def test_fingerprints_and_key_ids_are_those_that_the_tools_print(self):
        keys = self.make_keys()
        lines = self.expected(keys)
        files = list(keys)
        baked = run(PEMBAKE, "--fingerprints", "keys.h", *files, cwd=self.work)
        self.assertEqual((baked.returncode, baked.stderr), (0, b""))
        with open(self.path("keys.h"), encoding="utf-8") as header:
            text = header.read()
        for name in files:
            with self.subTest(name):
                stem = name.split(".")[0]
                self.assertIn(lines[name][0] + "\ninline constexpr std::string_view "
                              + stem + "_data = \"" + keys[name][0].hex() + "\";\n", text)

        listed = run(PEMBAKE, "--list", *files, cwd=self.work)
        self.assertEqual((listed.returncode, listed.stderr), (0, b""))
        self.assertEqual(listed.stdout.decode(),
                         "".join(lines[name][1] + "\n" for name in files))
        from_header = run(PEMBAKE, "--list", "keys.h", cwd=self.work)
        self.assertEqual((from_header.returncode, from_header.stderr), (0, b""))
        self.assertEqual(from_header.stdout, listed.stdout)

        # Without the option the header is the same but for the comment lines.
        plain = run(PEMBAKE, "keys_plain.h", *files, cwd=self.work)
        self.assertEqual((plain.returncode, plain.stderr), (0, b""))
        comments = {lines[name][0] + "\n" for name in files}
        with open(self.path("keys_plain.h"), encoding="utf-8") as header:
            self.assertEqual(header.read(), "".join(
                line for line in text.splitlines(keepends=True) if line not in comments))
        checked = run(PEMBAKE, "--check", "--fingerprints", "keys.h", *files, cwd=self.work)
        self.assertEqual((checked.returncode, checked.stderr), (0, b""))
        checked = run(PEMBAKE, "--check", "keys.h", *files, cwd=self.work)
        self.assertEqual(checked.returncode, 1)
        self.assertIn(b"  it holds each key's fingerprint, which this command leaves out\n",
                      checked.stderr)
        # A header without fingerprints lists no key ids, which it does not hold.
        listed_plain = run(PEMBAKE, "--list", "keys_plain.h", cwd=self.work)
        self.assertEqual(listed_plain.stdout.decode(), "".join(
            " ".join(lines[name][1].split()[:3]) + "\n" for name in files))

    def test_a_header_with_fingerprints_compiles_and_keeps_odd_key_ids_in_its_comment(self):
        made = run(JWCRYPTO_PYTHON, "-c", JWK_MAKER, cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(self.path("public.jwk"), encoding="utf-8") as jwk:
            members = json.load(jwk)
        # A line break would end the comment, a last backslash join the next
        # line to it.
        members["kid"] = "two\nlines */ \u00e9 \\"
        self.write("odd.jwk", json.dumps(members))
        baked = run(PEMBAKE, "--fingerprints", "--bytes", "keys.h", "odd.jwk", "public.jwk",
                    cwd=self.work)
        self.assertEqual((baked.returncode, baked.stderr), (0, b""))
        with open(self.path("keys.h"), encoding="utf-8") as header:
            self.assertIn(", key id two\\x0alines */ \\xc3\\xa9 \\\\)\n", header.read())
        self.write("user.cpp", FINGERPRINT_USER)
        for compiler in (CXX, "clang++"):
            with self.subTest(compiler):
                compiled = run(compiler, "-std=c++17", "-Wall", "-Wextra", "-Wpedantic",
                               "-Werror", "user.cpp", "-o", "user", cwd=self.work)
                self.assertEqual(compiled.returncode, 0, compiled.stderr)
                used = run(self.path("user"))
                self.assertEqual((used.returncode, used.stdout), (0, b"odd\npublic\n"))
        listed = run(PEMBAKE, "--list", "keys.h", cwd=self.work)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(listed.stdout.decode().splitlines()[0].split(" ", 3)[3],
                         "two\\x0alines */ \\xc3\\xa9 \\\\")

    def test_list_refuses_what_a_run_refuses(self):
        self.write("empty.txt", "")
        self.write("notes.txt", "no key here\n")
        with open(self.path("cut.h"), "w") as cut:
            cut.write(OLD_OUTPUT[:-20])
        for name in ("empty.txt", "notes.txt", "cut.h", "missing.pub"):
            with self.subTest(name):
                baked = run(PEMBAKE, "keys.h", name, cwd=self.work)
                listed = run(PEMBAKE, "--list", name, cwd=self.work)
                self.assertEqual(baked.returncode, 1)
                self.assertEqual((listed.returncode, listed.stdout, listed.stderr),
                                 (1, b"", baked.stderr))


def single_character_edits(text, alphabet):
    """Every insertion before each character and at the end, every deletion and
    every substitution of one character, each with a character of alphabet
    that changes with the position."""
    for at in range(len(text) + 1):
        yield text[:at] + alphabet[at * 7 % len(alphabet)] + text[at:]
    for at in range(len(text)):
        yield text[:at] + text[at + 1:]
        other = alphabet[(alphabet.find(text[at]) + at + 1) % len(alphabet)]
        yield text[:at] + (other if other != text[at] else alphabet[0]) + text[at + 1:]


ED25519_SPKI_PREFIX = bytes.fromhex("302a300506032b6570032100")
BASE64_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="


def openssl_public_key(path, inform="PEM"):
    """The hex of the Ed25519 key that openssl reads from a public key file, or None."""
    read = run("openssl", "pkey", "-pubin", "-inform", inform, "-in", path, "-outform", "DER")
    if read.returncode != 0 or not read.stdout.startswith(ED25519_SPKI_PREFIX):
        return None
    return read.stdout[len(ED25519_SPKI_PREFIX):].hex()


def ssh_keygen_public_key(path):
    """The hex of the ssh-ed25519 key that ssh-keygen reads from a .pub file, or None."""
    # ssh-keygen exports an ssh-ed25519 key in RFC 4716 only; its header lines
    # hold a ':', its Base64 lines none.
    read = run("ssh-keygen", "-e", "-f", path)
    if read.returncode != 0:
        return None
    blob = base64.b64decode("".join(line for line in read.stdout.decode().splitlines()[1:-1]
                                    if ":" not in line))
    prefix = b"\0\0\0\x0bssh-ed25519\0\0\0\x20"
    return blob[len(prefix):].hex() if blob.startswith(prefix) else None


class AlteredFilesTest(KeyFileCase):
    """Real files altered by hand, by an editor or by an attacker: pembake bakes
    the key that the tool which made the file reads from it, or refuses it."""

    def baked_or_refused(self, key_file):
        """The hex that pembake bakes from key_file, or None when it refuses the file
        with one message that names it."""
        result = run(PEMBAKE, "keys.h", key_file, cwd=self.work)
        if result.returncode != 0:
            self.assertEqual(result.returncode, 1)
            self.assertTrue(result.stderr.startswith(b"Error: "), result.stderr)
            self.assertIn(key_file.encode(), result.stderr)
            self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
            return None
        with open(self.path("keys.h"), "rb") as header:
            return baked_hex(header.read(), os.path.basename(key_file).split(".")[0])

    def assert_agrees(self, variants, peer):
        """Writes each variant as altered.key; pembake bakes what peer reads, or refuses."""
        baked = 0
        for variant in variants:
            self.write("altered.key", variant)
            ours = self.baked_or_refused("altered.key")
            if ours is not None:
                self.assertEqual(ours, peer(self.path("altered.key")), variant)
                baked += 1
        return baked

    def test_pem_bodies_with_one_character_changed(self):
        key = ed25519.Ed25519PrivateKey.generate().public_key()
        pem = key.public_bytes(Encoding.PEM, PublicFormat.SubjectPublicKeyInfo).decode()
        begin, body, end = pem.splitlines()
        variants = [f"{begin}\n{altered}\n{end}\n"
                    for altered in single_character_edits(body, BASE64_ALPHABET)]
        # Blanks inside the body change nothing for either.
        variants.append(f"{begin}\n{body[:20]} \t{body[20:]}\r\n{end}\n")
        self.assert_agrees(variants, openssl_public_key)
        self.write("altered.key", variants[-1])
        self.assertEqual(self.baked_or_refused("altered.key"),
                         key.public_bytes(Encoding.Raw, PublicFormat.Raw).hex())

    def test_openssh_lines_with_one_character_changed(self):
        made = run("ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "me@host", "-f", "id",
                   cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(self.path("id.pub")) as pub:
            kind, blob, comment = pub.read().split()
        variants = [f"{kind} {altered} {comment}\n"
                    for altered in single_character_edits(blob, BASE64_ALPHABET)]
        self.assert_agrees(variants, ssh_keygen_public_key)

    @unittest.skipUnless(JWCRYPTO_PYTHON, "no Python that imports jwcrypto "
                                          "(Debian's python3-jwcrypto)")
    def test_jwk_x_with_one_character_changed(self):
        made = run(JWCRYPTO_PYTHON, "-c", JWK_MAKER, cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(self.path("public.jwk"), encoding="utf-8") as jwk:
            text = jwk.read()
        x = json.loads(text)["x"]
        alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_=+/"
        variants = [text.replace(x, altered) for altered in single_character_edits(x, alphabet)]
        # jwcrypto reads every variant in one run: the key's hex, or "-".
        for number, variant in enumerate(variants):
            self.write(f"v{number}.jwk", variant)
        read = run(JWCRYPTO_PYTHON, "-c", JWK_READER, str(len(variants)), cwd=self.work)
        self.assertEqual(read.returncode, 0, read.stderr)
        theirs = read.stdout.decode().split()
        for number, variant in enumerate(variants):
            ours = self.baked_or_refused(f"v{number}.jwk")
            if ours is not None:
                self.assertEqual(ours, theirs[number], variant)

    def test_der_with_bytes_added_removed_or_changed(self):
        der = ed25519.Ed25519PrivateKey.generate().public_key().public_bytes(
            Encoding.DER, PublicFormat.SubjectPublicKeyInfo)
        variants = [der + b"\0", der + der, b"\0" + der, b"\x30" + der, der[:-1],
                    der[:1] + b"\x81" + der[1:],      # a length not in its shortest form
                    der[:1] + b"\x2b" + der[2:],      # lengths one more, one less
                    der[:1] + b"\x29" + der[2:],
                    der[:3] + b"\x06" + der[4:],
                    der[:10] + b"\x22" + der[11:],
                    der[:8] + b"\x71" + der[9:],      # the OID of Ed448
                    der[:11] + b"\x01" + der[12:]]    # unused bits in the BIT STRING
        self.assertEqual(self.assert_agrees(variants, lambda path: openssl_public_key(path, "DER")),
                         0)

    @staticmethod
    def crafted_certificate(subject_key, issuer_key, name, extension=None):
        """A certificate for subject_key, signed by issuer_key, under name."""
        import datetime
        from cryptography import x509
        now = datetime.datetime(2026, 1, 1)
        builder = (x509.CertificateBuilder().subject_name(name).issuer_name(name)
                   .public_key(subject_key).serial_number(1)
                   .not_valid_before(now).not_valid_after(now + datetime.timedelta(days=1)))
        if extension is not None:
            builder = builder.add_extension(extension, critical=False)
        from cryptography.hazmat.primitives import hashes
        ed = isinstance(issuer_key, ed25519.Ed25519PrivateKey)
        return builder.sign(issuer_key, None if ed else hashes.SHA256())

    def test_crafted_certificates_and_request_give_their_subjects_key(self):
        from cryptography import x509
        from cryptography.x509.name import _ASN1Type
        from cryptography.x509.oid import NameOID
        subject = ed25519.Ed25519PrivateKey.generate()
        # Another key whose bytes, in pairs, are no UTF-16 surrogates, so that a
        # BMPString can carry the marker and them.
        while True:
            hidden = ed25519.Ed25519PrivateKey.generate().public_key().public_bytes(
                Encoding.Raw, PublicFormat.Raw)
            marked = bytes.fromhex("06032b6570032100") + hidden
            units = [marked[i] << 8 | marked[i + 1] for i in range(0, len(marked), 2)]
            if not any(0xD800 <= unit <= 0xDFFF for unit in units):
                break
        name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, marked.decode("utf-16-be"),
                                             _type=_ASN1Type.BMPString)])
        marked_cert = AlteredFilesTest.crafted_certificate(subject.public_key(), subject, name)
        request = (x509.CertificateSigningRequestBuilder().subject_name(name)
                   .sign(subject, None))
        ec_key = ec.generate_private_key(ec.SECP256R1())
        spki = ed25519.Ed25519PrivateKey.generate().public_key().public_bytes(
            Encoding.DER, PublicFormat.SubjectPublicKeyInfo)
        ec_cert = AlteredFilesTest.crafted_certificate(
            ec_key.public_key(), ec_key, x509.Name([]),
            x509.UnrecognizedExtension(x509.ObjectIdentifier("1.3.6.1.4.1.99999.1"), spki))
        files = {"marked.crt": marked_cert.public_bytes(Encoding.PEM),
                 "marked_der.crt": marked_cert.public_bytes(Encoding.DER),
                 "marked.csr": request.public_bytes(Encoding.PEM),
                 "marked_der.csr": request.public_bytes(Encoding.DER),
                 "ec.crt": ec_cert.public_bytes(Encoding.PEM)}
        for file_name, data in files.items():
            self.write(file_name, data)
        self.assertIn(marked, files["marked_der.crt"])
        self.assertIn(spki, ec_cert.public_bytes(Encoding.DER))
        expected = subject.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw).hex()
        for file_name in ("marked.crt", "marked_der.crt", "marked.csr", "marked_der.csr"):
            with self.subTest(file_name):
                command = "req" if file_name.endswith(".csr") else "x509"
                inform = "DER" if "_der" in file_name else "PEM"
                read = run("openssl", command, "-inform", inform, "-in", file_name, "-noout",
                           "-pubkey", cwd=self.work)
                self.assertEqual(read.returncode, 0, read.stderr)
                self.write("openssl.pem", read.stdout)
                self.assertEqual(openssl_public_key(self.path("openssl.pem")), expected)
                self.assertEqual(self.bake(file_name), expected)
        self.assert_refused("ec.crt", "ec.crt: Ed25519 public key pattern not found in DER")

    def test_each_format_before_a_pem_block_is_a_second_key(self):
        made = run("ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", "id", cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        made = run("minisign", "-G", "-W", "-p", "minisign.pub", "-s", "minisign.key",
                   cwd=self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        rfc4716 = run("ssh-keygen", "-e", "-f", "id.pub", cwd=self.work)
        self.assertEqual(rfc4716.returncode, 0, rfc4716.stderr)
        other = ed25519.Ed25519PrivateKey.generate().public_key()
        pem = other.public_bytes(Encoding.PEM, PublicFormat.SubjectPublicKeyInfo)
        raw = other.public_bytes(Encoding.Raw, PublicFormat.Raw)
        with open(self.path("id.pub"), "rb") as pub:
            firsts = {"openssh.pub": pub.read(), "rfc4716.pub": rfc4716.stdout,
                      "hex.txt": raw.hex().encode() + b"\n",
                      "base64.txt": base64.b64encode(raw) + b"\n"}
        with open(self.path("minisign.pub"), "rb") as pub:
            firsts["minisign.pub"] = pub.read()
        message = "holds more than one key; give each key a file of its own"
        for name, first in firsts.items():
            self.write(name, first + pem)
        self.refuse({name: f"{name}: {message}" for name in firsts})
        # What openssl x509 -text prints before a certificate is no key.
        made = run("openssl", "req", "-new", "-x509", "-key", "id", "-subj", "/CN=me",
                   "-out", "me.crt", cwd=self.work)
        if made.returncode == 0:
            text = run("openssl", "x509", "-in", "me.crt", "-text", cwd=self.work)
            self.write("text.crt", text.stdout)
            self.assertEqual(self.bake("text.crt"), ssh_keygen_public_key(self.path("id.pub")))

    def test_an_ssh_keygen_rfc_4716_file_names_a_security_key_type(self):
        blob = b"".join(len(part).to_bytes(4, "big") + part for part in (
            b"sk-ssh-ed25519@openssh.com", bytes(range(32)), b"ssh:"))
        self.write("sk.pub", b"sk-ssh-ed25519@openssh.com " + base64.b64encode(blob) + b"\n")
        exported = run("ssh-keygen", "-e", "-f", "sk.pub", cwd=self.work)
        self.assertEqual(exported.returncode, 0, exported.stderr)
        self.write("sk.rfc", exported.stdout)
        self.assert_refused("sk.rfc", "sk.rfc: OpenSSH key of type sk-ssh-ed25519@openssh.com, "
                                      "not ssh-ed25519")

    @unittest.skipIf(SANITIZED, "the sanitizers' memory swamps the tool's")
    @unittest.skipUnless(os.path.exists("/usr/bin/time"), "no GNU time to measure with")
    def test_a_large_file_that_is_no_key_costs_about_its_size(self):
        size = 24 << 20
        files = {"lines.txt": b"a\n" * (size // 2), "words.txt": b"a " * (size // 2),
                 "comments.pub": b"#\n" * (size // 2),
                 "utf16.txt": b"\xff\xfe" + ("a\n" * (size // 4 - 1)).encode("utf-16-le"),
                 "array.jwk": b'{"kty":"OKP","a":[' + b"1," * (size // 2) + b"1]}",
                 "members.jwk": b'{"kty":"OKP",' + b",".join(
                     b'"%x":1' % n for n in range(size // 10)) + b"}"}
        refusals = {"array.jwk": "array.jwk: JWK of type OKP, not OKP Ed25519",
                    "members.jwk": "members.jwk: JWK of type OKP, not OKP Ed25519"}
        for name, data in files.items():
            with self.subTest(name):
                self.write(name, data)
                measured = run("/usr/bin/time", "-v", PEMBAKE, "keys.h", name, cwd=self.work)
                self.assertEqual(measured.returncode, 1)
                err = measured.stderr.decode()
                refusal = refusals.get(name, "No PEM body found in: " + name)
                self.assertTrue(err.startswith(f"Error: {refusal}\n"), err)
                peak = int(err.split("Maximum resident set size (kbytes): ")[1].split()[0])
                self.assertLessEqual(peak * 1024, 3 * len(data) + (16 << 20), name)

    def test_text_placeholders_are_no_keys(self):
        placeholders = {f"ps{n}.key": "\ufeffplaceholder{n}\r\n".format(n=n).encode("utf-16-le")
                        for n in range(10, 14)}
        placeholders.update({f"todo{n}.key": f"TODO \u2013 mettre la cl\u00e9 ici {n:03}\n"
                             .encode() for n in range(36, 40)})
        for name, data in placeholders.items():
            self.assertEqual(len(data), 32, name)
            self.write(name, data)
        self.refuse({name: "No PEM body found in: " + name for name in placeholders})


# Run by an interpreter that has jwcrypto: writes jwcrypto's keys, and prints
# the hex of the Ed25519 key's bytes as jwcrypto hands them to a verifier.
JWK_MAKER = r"""
from cryptography.hazmat.primitives import serialization
from jwcrypto import jwk

release = jwk.JWK.generate(kty="OKP", crv="Ed25519", kid="release", use="sig", alg="EdDSA",
                           key_ops=["verify"])
one, two = jwk.JWKSet(), jwk.JWKSet()
one.add(release)
two.add(release)
two.add(jwk.JWK.generate(kty="OKP", crv="Ed25519"))
files = {
    "public.jwk": release.export_public(),
    "private.jwk": release.export_private(),
    "set.jwks": one.export(private_keys=False),
    "private_set.jwks": one.export(private_keys=True),
    "two.jwks": two.export(private_keys=False),
    "ec.jwk": jwk.JWK.generate(kty="EC", crv="P-256").export_public(),
    "x25519.jwk": jwk.JWK.generate(kty="OKP", crv="X25519").export_public(),
    "rsa.jwk": jwk.JWK.generate(kty="RSA", size=2048).export_public(),
    "oct.jwk": jwk.JWK.generate(kty="oct", size=256).export(),
}
for name, text in files.items():
    with open(name, "w") as out:
        out.write(text)
verifier = release.get_op_key("verify")
print(verifier.public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw).hex())
"""

# Run by an interpreter that has jwcrypto, with the number of files v0.jwk ...:
# prints for each the hex of the key that jwcrypto reads from it, or "-".
JWK_READER = r"""
import sys
from cryptography.hazmat.primitives import serialization
from jwcrypto import jwk

for number in range(int(sys.argv[1])):
    try:
        with open(f"v{number}.jwk") as text:
            key = jwk.JWK.from_json(text.read()).get_op_key("verify")
        print(key.public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw).hex())
    except Exception:
        print("-")
"""

VERIFIER = r"""
#include <sodium.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "keys.h"

static std::string Slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int main(int, char* argv[]) {
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    if (sodium_init() < 0 ||
        sodium_hex2bin(key, sizeof key, release_data.data(), release_data.size(), nullptr,
                       nullptr, nullptr) != 0)
        return 2;
    const std::string message = Slurp(argv[1]), signature = Slurp(argv[2]);
    if (signature.size() != crypto_sign_BYTES) return 2;
    const bool ok = crypto_sign_verify_detached(
        reinterpret_cast<const unsigned char*>(signature.data()),
        reinterpret_cast<const unsigned char*>(message.data()), message.size(), key) == 0;
    std::cout << (ok ? "verified" : "not verified") << "\n";
    return ok ? 0 : 1;
}
"""

# Checks at compile time that every key's bytes are its hex digits, then
# prints the name of the key whose bytes verify the signature.
BYTES_VERIFIER = r"""
#include <sodium.h>

#include <cstddef>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "keys.h"

constexpr int Nibble(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

constexpr bool BytesAreTheHex(const app::keys::DefaultKey& key) {
    for (std::size_t i = 0; i < key.bytes.size(); ++i) {
        if (key.bytes[i] != Nibble(key.data[2 * i]) * 16 + Nibble(key.data[2 * i + 1]))
            return false;
    }
    return key.data.size() == 2 * key.bytes.size();
}

static_assert(app::keys::AllDefaultKeysSize == 2);
static_assert(BytesAreTheHex(app::keys::AllDefaultKeys[0]));
static_assert(BytesAreTheHex(app::keys::AllDefaultKeys[1]));
static_assert(BytesAreTheHex({"staging", app::keys::staging_data, app::keys::staging_bytes}));

static std::string Slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int main(int, char* argv[]) {
    const std::string message = Slurp(argv[1]), signature = Slurp(argv[2]);
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES) return 2;
    for (std::size_t i = 0; i < app::keys::AllDefaultKeysSize; ++i) {
        if (crypto_sign_verify_detached(
                reinterpret_cast<const unsigned char*>(signature.data()),
                reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                app::keys::AllDefaultKeys[i].bytes.data()) == 0) {
            std::cout << app::keys::AllDefaultKeys[i].name << "\n";
            return 0;
        }
    }
    return 1;
}
"""

if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
