"""pembake's job as a user might script it with the cryptography package:
load each PEM public key and write its raw bytes as hex. With --check, each
key must also pass libsodium's point check, called through ctypes.
usage: python_job.py [--check] <output> <key files... | @list>"""
import sys

from cryptography.hazmat.primitives import serialization


def libsodium_point_check():
    """libsodium's crypto_core_ed25519_is_valid_point; imported only for
    --check, so that the plain job pays nothing for it."""
    import ctypes
    import ctypes.util

    name = ctypes.util.find_library("sodium")
    if name is None:
        sys.exit("libsodium not found")
    sodium = ctypes.CDLL(name)
    if sodium.sodium_init() < 0:
        sys.exit("sodium_init failed")
    return sodium.crypto_core_ed25519_is_valid_point


def main():
    arguments = sys.argv[1:]
    is_valid_point = None
    if arguments[:1] == ["--check"]:
        arguments = arguments[1:]
        is_valid_point = libsodium_point_check()
    output, paths = arguments[0], arguments[1:]
    if len(paths) == 1 and paths[0].startswith("@"):
        with open(paths[0][1:]) as names:
            paths = names.read().splitlines()
    lines = []
    for path in paths:
        with open(path, "rb") as key_file:
            key = serialization.load_pem_public_key(key_file.read())
        raw = key.public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
        if is_valid_point is not None and is_valid_point(raw) != 1:
            sys.exit(f"{path}: not a valid Ed25519 point")
        lines.append(f'inline constexpr std::string_view key_data = "{raw.hex()}";\n')
    with open(output, "w") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main()
