/* The floor of a cold widget request: a process that opens the widget's store read-only, reads the
   snapshot's row and prints it. */
#include "StoreReadFloor.h"

#include <stdio.h>
#include <unistd.h>

int main(void) {
    static unsigned char value[1 << 20];
    char path[4096];
    if (store_path_floor(APP_GROUP, path, sizeof path) != 0) return 1;
    long length = store_read_floor(path, "nesk.widget.now", value, sizeof value - 1);
    if (length < 0) return 1;
    value[length++] = '\n';
    return write(1, value, (size_t)length) == (ssize_t)length ? 0 : 1;
}
