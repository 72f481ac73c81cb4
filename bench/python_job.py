"""pembake's job as a user might script it with the cryptography package:
load each PEM public key and write its raw bytes as hex.
usage: python_job.py <output> <key files...>"""
import sys

from cryptography.hazmat.primitives import serialization


def main():
    output, paths = sys.argv[1], sys.argv[2:]
    lines = []
    for path in paths:
        with open(path, "rb") as key_file:
            key = serialization.load_pem_public_key(key_file.read())
        raw = key.public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
        lines.append(f'inline constexpr std::string_view key_data = "{raw.hex()}";\n')
    with open(output, "w") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main()
