/* The least any tool must do for pembake's job: read every key file once and
 * write a file as large as the header. Nothing is parsed or checked.
 * usage: floor <output> <header bytes> <key files... | @list> */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "key_list.h"

int main(int argc, char* argv[]) {
    if (argc < 4) {
        fprintf(stderr, "usage: floor <output> <header bytes> <key files... | @list>\n");
        return 1;
    }
    const struct KeyList keys = ReadKeyList(argc, argv, 3);
    char buffer[4096];
    for (int i = 0; i < keys.count; ++i) {
        int fd = open(keys.names[i], O_RDONLY);
        if (fd < 0) {
            perror(keys.names[i]);
            return 1;
        }
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        close(fd);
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
