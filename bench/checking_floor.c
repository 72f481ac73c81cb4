/* The least a tool that checks its keys must do: the floor's reading and
 * writing, plus libsodium's point check on each key. The bench's own key
 * files are well formed, so their Base64 (a PEM file's body line, an OpenSSH
 * line's second field) is decoded without checks, and the key is the last 32
 * bytes that it holds.
 * usage: checking_floor <output> <header bytes> <key files... | @list> */
#include <fcntl.h>
#include <sodium.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "key_list.h"

static int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

/* Decodes up to the first byte that is no Base64 digit; returns the count. */
static size_t DecodeBase64(const char* text, unsigned char* out) {
    size_t count = 0;
    unsigned bits = 0;
    int held = 0;
    for (int sextet; (sextet = Sextet(*text)) >= 0; ++text) {
        bits = (bits << 6) | (unsigned)sextet;
        held += 6;
        if (held >= 8) {
            held -= 8;
            out[count++] = (unsigned char)(bits >> held);
        }
    }
    return count;
}

int main(int argc, char* argv[]) {
    if (argc < 4) {
        fprintf(stderr, "usage: checking_floor <output> <header bytes> <key files... | @list>\n");
        return 1;
    }
    if (sodium_init() < 0) {
        fprintf(stderr, "sodium_init failed\n");
        return 1;
    }
    const struct KeyList keys = ReadKeyList(argc, argv, 3);
    char buffer[4096];
    unsigned char decoded[sizeof buffer];
    for (int i = 0; i < keys.count; ++i) {
        int fd = open(keys.names[i], O_RDONLY);
        if (fd < 0) {
            perror(keys.names[i]);
            return 1;
        }
        size_t size = 0;
        ssize_t got;
        while ((got = read(fd, buffer + size, sizeof buffer - 1 - size)) > 0) size += (size_t)got;
        close(fd);
        buffer[size] = '\0';

        const char* before = strchr(buffer, buffer[0] == '-' ? '\n' : ' ');
        size_t count = before == NULL ? 0 : DecodeBase64(before + 1, decoded);
        if (count < 32 || crypto_core_ed25519_is_valid_point(decoded + count - 32) != 1) {
            fprintf(stderr, "%s: no valid Ed25519 point\n", keys.names[i]);
            return 1;
        }
    }

    size_t size = strtoul(argv[2], NULL, 10);
    char* header = calloc(size, 1);
    int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (header == NULL || out < 0 || write(out, header, size) != (ssize_t)size) {
        perror(argv[1]);
        return 1;
    }
    close(out);
    free(header);
    return 0;
}
