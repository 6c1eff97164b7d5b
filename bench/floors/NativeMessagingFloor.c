/* The floor of a native-messaging host: reads each frame (a 32-bit length in native byte order, then that
   many bytes) whole and answers the frame [] until its input ends. */
#include <stdint.h>
#include <string.h>
#include <unistd.h>

static int readAll(unsigned char* into, size_t length) {
    while (length > 0) {
        ssize_t n = read(0, into, length);
        if (n <= 0) return -1;
        into += n;
        length -= (size_t)n;
    }
    return 0;
}

int main(void) {
    static unsigned char body[1 << 20];
    static const unsigned char reply[] = {2, 0, 0, 0, '[', ']'};
    uint32_t length;
    while (readAll((unsigned char*)&length, sizeof length) == 0) {
        while (length > 0) {
            size_t chunk = length < sizeof body ? length : sizeof body;
            if (readAll(body, chunk) != 0) return 0;
            length -= (uint32_t)chunk;
        }
        if (write(1, reply, sizeof reply) != (ssize_t)sizeof reply) return 1;
    }
    return 0;
}
