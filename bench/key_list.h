/* The key file names of the floors' command lines: the arguments from first
 * on, or, when that is the only one and begins with '@', the lines of the
 * file it names, as pembake reads a response file. 100,000 names are more
 * than a command line holds. Exits on failure. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct KeyList {
    char** names;
    int count;
};

static struct KeyList ReadKeyList(int argc, char* argv[], int first) {
    struct KeyList list = {argv + first, argc - first};
    if (list.count != 1 || argv[first][0] != '@') return list;
    FILE* file = fopen(argv[first] + 1, "rb");
    if (file == NULL || fseek(file, 0, SEEK_END) != 0) {
        perror(argv[first] + 1);
        exit(1);
    }
    long size = ftell(file);
    char* text = malloc((size_t)size + 1);
    rewind(file);
    if (text == NULL || fread(text, 1, (size_t)size, file) != (size_t)size) {
        perror(argv[first] + 1);
        exit(1);
    }
    fclose(file);
    text[size] = '\0';
    int lines = 0;
    for (long i = 0; i < size; ++i) lines += text[i] == '\n';
    list.names = malloc(sizeof(char*) * (size_t)(lines + 1));
    list.count = 0;
    for (char* line = strtok(text, "\n"); line != NULL; line = strtok(NULL, "\n"))
        list.names[list.count++] = line;
    return list;
}
