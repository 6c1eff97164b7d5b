/*
 * output-plug SOCKET: stands between Wayland clients and the compositor, and can unplug an output for them.
 *
 * sway 1.7's headless outputs can be created but never disabled or removed, so a test cannot take one away
 * from a client. This program listens on $XDG_RUNTIME_DIR/SOCKET; each client that connects there is
 * connected to the compositor ($WAYLAND_DISPLAY) and everything passes through unchanged, descriptors
 * included, except what it says of an unplugged output. For each line on standard input:
 *   unplug NAME   the output named NAME (as its wl_output says) goes away for the clients: every registry
 *                 they hold is told that its global is removed, and registries made later never hear of it;
 *                 answers "unplugged"
 *   plug          it comes back: every registry is told of the global again, which the clients bind anew;
 *                 answers "plugged"
 * It prints "ready" once it listens, and ends at the end of its input. The compositor itself still has the
 * output; only what the clients are told changes, as when a monitor's cable is pulled and put back.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

enum { MAX_CLIENTS = 8, MAX_REGISTRIES = 64, MAX_FDS = 28, BUFFER = 1 << 16 };

/* One direction of one connection: bytes read and not yet passed on, and descriptors with them. */
struct stream {
    int from, to;
    unsigned char bytes[BUFFER];
    size_t length;
    int fds[MAX_FDS * 4];
    int fd_count;
};

struct client {
    bool open;
    struct stream up;   /* client to compositor */
    struct stream down; /* compositor to client */
    uint32_t registries[MAX_REGISTRIES];
    int registry_count;
};

static struct client clients[MAX_CLIENTS];
static struct {
    bool unplugged;
    uint32_t name;    /* the output's global */
    uint32_t version; /* as the compositor offers it */
} output;

static void die(const char *what)
{
    fprintf(stderr, "output-plug: %s: %s\n", what, strerror(errno));
    exit(1);
}

static uint32_t word(const unsigned char *at)
{
    uint32_t value;
    memcpy(&value, at, 4);
    return value;
}

/* ---- Finding the output's global: a connection of its own asks each wl_output its name. ---- */

struct named_output {
    uint32_t global, version;
    char name[64];
};
static struct named_output found[16];
static int found_count;

static void output_name(void *data, struct wl_output *o, const char *name)
{
    (void)o;
    snprintf(((struct named_output *)data)->name, sizeof found[0].name, "%s", name);
}
static void ignore_geometry(void *d, struct wl_output *o, int32_t x, int32_t y, int32_t w, int32_t h, int32_t s,
                            const char *make, const char *model, int32_t t)
{
    (void)d, (void)o, (void)x, (void)y, (void)w, (void)h, (void)s, (void)make, (void)model, (void)t;
}
static void ignore_mode(void *d, struct wl_output *o, uint32_t f, int32_t w, int32_t h, int32_t r)
{
    (void)d, (void)o, (void)f, (void)w, (void)h, (void)r;
}
static void ignore_done(void *d, struct wl_output *o) { (void)d, (void)o; }
static void ignore_scale(void *d, struct wl_output *o, int32_t s) { (void)d, (void)o, (void)s; }
static void ignore_description(void *d, struct wl_output *o, const char *s) { (void)d, (void)o, (void)s; }
static const struct wl_output_listener output_listener = {ignore_geometry, ignore_mode, ignore_done, ignore_scale,
                                                          output_name, ignore_description};

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, wl_output_interface.name) != 0 || found_count == 16 || version < 4)
        return;
    struct named_output *o = &found[found_count++];
    o->global = name;
    o->version = version;
    struct wl_output *bound = wl_registry_bind(registry, name, &wl_output_interface, 4);
    wl_output_add_listener(bound, &output_listener, o);
}
static void global_remove(void *data, struct wl_registry *registry, uint32_t name) { (void)data, (void)registry, (void)name; }
static const struct wl_registry_listener registry_listener = {global, global_remove};

static bool find_output(const char *name)
{
    struct wl_display *display = wl_display_connect(NULL);
    if (!display)
        return false;
    found_count = 0;
    wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, NULL);
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    bool known = false;
    for (int i = 0; i < found_count; i++)
        if (strcmp(found[i].name, name) == 0) {
            output.name = found[i].global;
            output.version = found[i].version;
            known = true;
        }
    wl_display_disconnect(display);
    return known;
}

/* ---- Passing bytes on. ---- */

static void send_all(struct stream *s, const unsigned char *bytes, size_t length)
{
    while (length > 0) {
        struct iovec io = {(void *)bytes, length};
        struct msghdr message = {.msg_iov = &io, .msg_iovlen = 1};
        char control[CMSG_SPACE(sizeof(int) * MAX_FDS)];
        int passed = s->fd_count < MAX_FDS ? s->fd_count : MAX_FDS;
        if (passed > 0) {
            message.msg_control = control;
            message.msg_controllen = CMSG_SPACE(sizeof(int) * passed);
            struct cmsghdr *header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int) * passed);
            memcpy(CMSG_DATA(header), s->fds, sizeof(int) * passed);
        }
        ssize_t sent = sendmsg(s->to, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                struct pollfd wait = {s->to, POLLOUT, 0};
                poll(&wait, 1, -1);
                continue;
            }
            return; /* the other side has gone; its end is read next */
        }
        for (int i = 0; i < passed; i++)
            close(s->fds[i]);
        memmove(s->fds, s->fds + passed, sizeof(int) * (s->fd_count - passed));
        s->fd_count -= passed;
        bytes += sent;
        length -= (size_t)sent;
    }
}

/* A registry event for the clients: global_remove (opcode 1) or global (opcode 0) of the output. */
static void tell_registries(struct client *c, bool removed)
{
    for (int i = 0; i < c->registry_count; i++) {
        unsigned char message[32];
        uint32_t words[8];
        size_t size;
        words[0] = c->registries[i];
        words[2] = output.name;
        if (removed) {
            size = 12;
            words[1] = (uint32_t)(size << 16) | 1;
        } else {
            size = 32;
            words[1] = (uint32_t)(size << 16) | 0;
            words[3] = 10; /* "wl_output" and its NUL, padded to 12 */
            memcpy(&words[4], "wl_output\0\0\0", 12);
            words[7] = output.version;
        }
        memcpy(message, words, size);
        send_all(&c->down, message, size);
    }
}

/* Passes on the whole messages read so far, looking at those that make or tell registries. */
static void pass_on(struct client *c, struct stream *s, bool up)
{
    size_t at = 0, kept = 0;
    unsigned char out[BUFFER];
    while (s->length - at >= 8) {
        const uint32_t object = word(s->bytes + at);
        const uint32_t size = word(s->bytes + at + 4) >> 16, opcode = word(s->bytes + at + 4) & 0xffff;
        if (size < 8 || s->length - at < size)
            break;
        bool passed = true;
        if (up && object == 1 && opcode == 1 && size >= 12 && c->registry_count < MAX_REGISTRIES) {
            c->registries[c->registry_count++] = word(s->bytes + at + 8); /* wl_display.get_registry */
        } else if (!up && output.unplugged && opcode == 0 && size >= 12 && word(s->bytes + at + 8) == output.name) {
            for (int i = 0; i < c->registry_count; i++)
                if (c->registries[i] == object)
                    passed = false; /* wl_registry.global of the unplugged output */
        }
        if (passed) {
            memcpy(out + kept, s->bytes + at, size);
            kept += size;
        }
        at += size;
    }
    memmove(s->bytes, s->bytes + at, s->length - at);
    s->length -= at;
    if (kept > 0)
        send_all(s, out, kept);
}

/* Reads what one side sent; false once it has gone. */
static bool read_side(struct client *c, struct stream *s, bool up)
{
    struct iovec io = {s->bytes + s->length, sizeof s->bytes - s->length};
    char control[CMSG_SPACE(sizeof(int) * MAX_FDS)];
    struct msghdr message = {.msg_iov = &io, .msg_iovlen = 1, .msg_control = control, .msg_controllen = sizeof control};
    ssize_t got = recvmsg(s->from, &message, MSG_CMSG_CLOEXEC);
    if (got < 0)
        return errno == EINTR || errno == EAGAIN;
    if (got == 0)
        return false;
    for (struct cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        const int count = (int)((header->cmsg_len - CMSG_LEN(0)) / sizeof(int));
        for (int i = 0; i < count && s->fd_count < MAX_FDS * 4; i++)
            memcpy(&s->fds[s->fd_count++], CMSG_DATA(header) + sizeof(int) * i, sizeof(int));
    }
    s->length += (size_t)got;
    pass_on(c, s, up);
    return true;
}

static int connect_compositor(void)
{
    const char *runtime = getenv("XDG_RUNTIME_DIR"), *display = getenv("WAYLAND_DISPLAY");
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", runtime, display ? display : "wayland-0");
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, (struct sockaddr *)&address, sizeof address) < 0)
        die("cannot connect to the compositor");
    return fd;
}

static void close_client(struct client *c)
{
    close(c->up.from);
    close(c->down.from);
    for (int i = 0; i < c->up.fd_count; i++)
        close(c->up.fds[i]);
    for (int i = 0; i < c->down.fd_count; i++)
        close(c->down.fds[i]);
    memset(c, 0, sizeof *c);
}

static void command(const char *line)
{
    char name[64];
    if (sscanf(line, "unplug %63s", name) == 1) {
        if (!find_output(name)) {
            fprintf(stderr, "output-plug: no output is named %s\n", name);
            exit(1);
        }
        output.unplugged = true;
        for (int i = 0; i < MAX_CLIENTS; i++)
            if (clients[i].open)
                tell_registries(&clients[i], true);
        puts("unplugged");
    } else if (strcmp(line, "plug") == 0 && output.unplugged) {
        output.unplugged = false;
        for (int i = 0; i < MAX_CLIENTS; i++)
            if (clients[i].open)
                tell_registries(&clients[i], false);
        puts("plugged");
    } else {
        fprintf(stderr, "output-plug: unknown command \"%s\" (unplug NAME, then plug)\n", line);
    }
    fflush(stdout);
}

int main(int argc, char **argv)
{
    if (argc != 2 || !getenv("XDG_RUNTIME_DIR")) {
        fprintf(stderr, "usage: output-plug SOCKET (with XDG_RUNTIME_DIR and WAYLAND_DISPLAY set)\n");
        return 2;
    }
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", getenv("XDG_RUNTIME_DIR"), argv[1]);
    unlink(address.sun_path);
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || bind(listener, (struct sockaddr *)&address, sizeof address) < 0 || listen(listener, 8) < 0)
        die("cannot listen");
    puts("ready");
    fflush(stdout);

    char line[256];
    size_t line_length = 0;
    for (;;) {
        struct pollfd fds[2 + 2 * MAX_CLIENTS];
        int count = 0;
        fds[count++] = (struct pollfd){STDIN_FILENO, POLLIN, 0};
        fds[count++] = (struct pollfd){listener, POLLIN, 0};
        for (int i = 0; i < MAX_CLIENTS; i++) {
            fds[count++] = (struct pollfd){clients[i].open ? clients[i].up.from : -1, POLLIN, 0};
            fds[count++] = (struct pollfd){clients[i].open ? clients[i].down.from : -1, POLLIN, 0};
        }
        if (poll(fds, (nfds_t)count, -1) < 0) {
            if (errno == EINTR)
                continue;
            die("poll");
        }
        if (fds[0].revents) {
            char chunk[256];
            ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n; i++) {
                if (chunk[i] != '\n') {
                    if (line_length + 1 < sizeof line)
                        line[line_length++] = chunk[i];
                    continue;
                }
                line[line_length] = '\0';
                line_length = 0;
                command(line);
            }
        }
        if (fds[1].revents & POLLIN) {
            int accepted = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
            for (int i = 0; accepted >= 0 && i < MAX_CLIENTS; i++) {
                if (clients[i].open)
                    continue;
                struct client *c = &clients[i];
                const int compositor = connect_compositor();
                c->open = true;
                c->up = (struct stream){.from = accepted, .to = compositor};
                c->down = (struct stream){.from = compositor, .to = accepted};
                accepted = -1;
            }
            if (accepted >= 0)
                close(accepted);
        }
        for (int i = 0; i < MAX_CLIENTS; i++) {
            struct client *c = &clients[i];
            if (!c->open)
                continue;
            const short up = fds[2 + 2 * i].revents, down = fds[3 + 2 * i].revents;
            if ((up && !read_side(c, &c->up, true)) || (down && !read_side(c, &c->down, false)))
                close_client(c);
        }
    }
    unlink(address.sun_path);
    return 0;
}
