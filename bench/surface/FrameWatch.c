/*
 * frame_watch OUTPUT_NAME: tells a benchmark when the compositor has composited a new frame of an output.
 *
 * It asks the compositor for copies of the output with damage tracking: a copy_with_damage is answered
 * only once the output has changed since this client's previous copy. At start it makes one copy (the
 * first one is answered at once) and prints "ready". Then, for each line "arm" on standard input, it asks
 * for one more copy on a new frame object, prints "armed" once the compositor has the request, and
 * prints "frame" when that copy is done, which is when something on the output has been redrawn. An "arm"
 * while a copy is still waiting keeps that copy and answers "armed" again. "arm X Y" (pixels from the
 * output's top-left corner) waits for more than any redraw: for the first frame in which the pixel at X, Y
 * is not what it was in the last copy before the arming; frames that leave it as it was are copied and
 * passed over. A benchmark moving a widget onto X, Y so learns when the compositor first shows it there,
 * not merely that the output changed (the damage of the old place, or another surface). End of input ends it with
 * status 0; a copy the compositor reports as failed, or the output going away, prints "failed" and ends it
 * with 1. With -v it logs every event of a copy to standard error, stamped with CLOCK_MONOTONIC.
 *
 * The screencopy interfaces are declared here by hand; the copies go to one shared-memory buffer that is
 * reused as long as the compositor asks for the same format and size.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

/* ---- The two screencopy interfaces (requests and events in opcode order). ---- */

static const struct wl_interface screencopy_frame_interface;

static const struct wl_interface *screencopy_types[] = {
    NULL, NULL, NULL, NULL,
    /* 4: capture_output(new frame, overlay_cursor, output) */
    &screencopy_frame_interface, NULL, &wl_output_interface,
    /* 7: capture_output_region(new frame, overlay_cursor, output, x, y, width, height) */
    &screencopy_frame_interface, NULL, &wl_output_interface, NULL, NULL, NULL, NULL,
    /* 14: copy(buffer), copy_with_damage(buffer) */
    &wl_buffer_interface,
};

static const struct wl_message screencopy_manager_requests[] = {
    {"capture_output", "nio", screencopy_types + 4},
    {"capture_output_region", "nioiiii", screencopy_types + 7},
    {"destroy", "", screencopy_types + 0},
};

static const struct wl_interface screencopy_manager_interface = {
    "zwlr_screencopy_manager_v1", 3, 3, screencopy_manager_requests, 0, NULL,
};

static const struct wl_message screencopy_frame_requests[] = {
    {"copy", "o", screencopy_types + 14},
    {"destroy", "", screencopy_types + 0},
    {"copy_with_damage", "2o", screencopy_types + 14},
};

static const struct wl_message screencopy_frame_events[] = {
    {"buffer", "uuuu", screencopy_types + 0},
    {"flags", "u", screencopy_types + 0},
    {"ready", "uuu", screencopy_types + 0},
    {"failed", "", screencopy_types + 0},
    {"damage", "2uuuu", screencopy_types + 0},
    {"linux_dmabuf", "3uuu", screencopy_types + 0},
    {"buffer_done", "3", screencopy_types + 0},
};

static const struct wl_interface screencopy_frame_interface = {
    "zwlr_screencopy_frame_v1", 3, 3, screencopy_frame_requests, 7, screencopy_frame_events,
};

enum { MANAGER_CAPTURE_OUTPUT = 0, MANAGER_DESTROY = 2 };
enum { FRAME_DESTROY = 1, FRAME_COPY_WITH_DAMAGE = 2 };
enum { MANAGER_VERSION_MAX = 3, OUTPUT_VERSION_MAX = 4 };

struct frame_listener {
    void (*buffer)(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width, uint32_t height,
                   uint32_t stride);
    void (*flags)(void *data, struct wl_proxy *frame, uint32_t flags);
    void (*ready)(void *data, struct wl_proxy *frame, uint32_t tv_sec_hi, uint32_t tv_sec_lo, uint32_t tv_nsec);
    void (*failed)(void *data, struct wl_proxy *frame);
    void (*damage)(void *data, struct wl_proxy *frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void (*linux_dmabuf)(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width, uint32_t height);
    void (*buffer_done)(void *data, struct wl_proxy *frame);
};

/* ---- State. ---- */

struct output {
    struct wl_output *proxy;
    uint32_t global;
    char *name;
    struct output *next;
};

/* The shared-memory buffer the copies land in. */
struct shm_buffer {
    struct wl_buffer *buffer;
    void *pixels;
    size_t size;
    uint32_t format, width, height, stride;
};

/* One copy in flight: its frame object and what the compositor has said about it so far. */
struct capture {
    struct wl_proxy *frame;
    bool has_shm;
    uint32_t format, width, height, stride;
    bool described; /* the buffer parameters are complete: copy_with_damage may be sent */
    bool copied;
    bool ready;
    uint32_t flags; /* the copy's flags: Y_INVERT (1) when its rows run from the bottom */
};

/* The pixel an "arm X Y" waits to see change, and what it held when armed. */
struct watched_point {
    bool active;
    uint32_t x, y;
    uint32_t before;
};

static struct {
    const char *output_name;
    bool verbose;
    struct wl_display *display;
    struct wl_shm *shm;
    struct wl_proxy *manager;
    uint32_t manager_version;
    struct output *outputs;
    struct shm_buffer buffer;
    struct capture capture;
    struct watched_point point;
    uint32_t last_flags; /* the flags of the copy the buffer holds */
} watch;

static void say(const char *word)
{
    puts(word);
    fflush(stdout);
}

static void die(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("frame_watch: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    exit(1);
}

static void trace(const char *format, ...)
{
    if (!watch.verbose)
        return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    fprintf(stderr, "[%lld.%06ld] ", (long long)now.tv_sec, now.tv_nsec / 1000);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
}

/* ---- Frame events. ---- */

static void frame_buffer(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width, uint32_t height,
                         uint32_t stride)
{
    (void)data;
    (void)frame;
    trace("buffer format=0x%08x %ux%u stride=%u", format, width, height, stride);
    struct capture *c = &watch.capture;
    c->has_shm = true;
    c->format = format;
    c->width = width;
    c->height = height;
    c->stride = stride;
    /* Before version 3 this single event describes the buffer. */
    if (watch.manager_version < 3)
        c->described = true;
}

static void frame_flags(void *data, struct wl_proxy *frame, uint32_t flags)
{
    (void)data;
    (void)frame;
    trace("flags 0x%x", flags);
    watch.capture.flags = flags;
}

static void frame_ready(void *data, struct wl_proxy *frame, uint32_t tv_sec_hi, uint32_t tv_sec_lo,
                        uint32_t tv_nsec)
{
    (void)data;
    (void)frame;
    if (watch.verbose) {
        /* The pixel at the centre, for formats of four bytes a pixel, shows what the copy holds. */
        const struct shm_buffer *b = &watch.buffer;
        uint32_t centre = 0;
        if (b->stride >= 4 * (uint64_t)b->width)
            memcpy(&centre, (const char *)b->pixels + (size_t)(b->height / 2) * b->stride + (size_t)(b->width / 2) * 4,
                   sizeof centre);
        trace("ready presented=%llu.%09u centre=0x%08x", ((unsigned long long)tv_sec_hi << 32) | tv_sec_lo, tv_nsec,
              centre);
    }
    watch.capture.ready = true;
    watch.last_flags = watch.capture.flags;
}

static void frame_failed(void *data, struct wl_proxy *frame)
{
    (void)data;
    (void)frame;
    trace("failed");
    say("failed");
    die("the compositor could not copy output %s", watch.output_name);
}

static void frame_damage(void *data, struct wl_proxy *frame, uint32_t x, uint32_t y, uint32_t width,
                         uint32_t height)
{
    (void)data;
    (void)frame;
    trace("damage %u,%u %ux%u", x, y, width, height);
}

static void frame_linux_dmabuf(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width,
                               uint32_t height)
{
    (void)data;
    (void)frame;
    /* A shared-memory copy is all this program makes; the offer of a dma-buf is only noted. */
    trace("linux_dmabuf format=0x%08x %ux%u", format, width, height);
}

static void frame_buffer_done(void *data, struct wl_proxy *frame)
{
    (void)data;
    (void)frame;
    trace("buffer_done");
    watch.capture.described = true;
}

static const struct frame_listener frame_listener = {
    frame_buffer, frame_flags, frame_ready, frame_failed, frame_damage, frame_linux_dmabuf, frame_buffer_done,
};

/* ---- Globals and outputs. ---- */

static void output_geometry(void *data, struct wl_output *output, int32_t x, int32_t y, int32_t width_mm,
                            int32_t height_mm, int32_t subpixel, const char *make, const char *model,
                            int32_t transform)
{
    (void)data, (void)output, (void)x, (void)y, (void)width_mm, (void)height_mm;
    (void)subpixel, (void)make, (void)model, (void)transform;
}

static void output_mode(void *data, struct wl_output *output, uint32_t flags, int32_t width, int32_t height,
                        int32_t refresh)
{
    (void)data, (void)output, (void)flags, (void)width, (void)height, (void)refresh;
}

static void output_done(void *data, struct wl_output *output)
{
    (void)data, (void)output;
}

static void output_scale(void *data, struct wl_output *output, int32_t factor)
{
    (void)data, (void)output, (void)factor;
}

static void output_name(void *data, struct wl_output *output, const char *name)
{
    (void)output;
    struct output *o = data;
    free(o->name);
    o->name = strdup(name);
    if (!o->name)
        die("out of memory");
}

static void output_description(void *data, struct wl_output *output, const char *description)
{
    (void)data, (void)output, (void)description;
}

static const struct wl_output_listener output_listener = {
    output_geometry, output_mode, output_done, output_scale, output_name, output_description,
};

static uint32_t min_version(uint32_t offered, uint32_t wanted)
{
    return offered < wanted ? offered : wanted;
}

static void registry_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version)
{
    (void)data;
    if (strcmp(interface, wl_shm_interface.name) == 0 && !watch.shm) {
        watch.shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    } else if (strcmp(interface, screencopy_manager_interface.name) == 0 && !watch.manager) {
        watch.manager_version = min_version(version, MANAGER_VERSION_MAX);
        watch.manager = wl_registry_bind(registry, name, &screencopy_manager_interface, watch.manager_version);
    } else if (strcmp(interface, wl_output_interface.name) == 0) {
        struct output *o = calloc(1, sizeof *o);
        if (!o)
            die("out of memory");
        o->global = name;
        o->proxy = wl_registry_bind(registry, name, &wl_output_interface, min_version(version, OUTPUT_VERSION_MAX));
        wl_output_add_listener(o->proxy, &output_listener, o);
        o->next = watch.outputs;
        watch.outputs = o;
    }
}

static struct output *target;

static void registry_global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data, (void)registry;
    /* An output that goes away can show no more frames: that ends the watch as a failed copy does. */
    if (target && target->global == name) {
        say("failed");
        die("output %s went away", watch.output_name);
    }
}

static const struct wl_registry_listener registry_listener = {registry_global, registry_global_remove};

static struct output *find_output(void)
{
    if (!watch.outputs)
        die("the compositor has no output");
    for (struct output *o = watch.outputs; o; o = o->next)
        if (o->name && strcmp(o->name, watch.output_name) == 0)
            return o;
    for (struct output *o = watch.outputs; o; o = o->next)
        if (wl_output_get_version(o->proxy) < WL_OUTPUT_NAME_SINCE_VERSION)
            die("the compositor's outputs have no names (wl_output version %u), so %s cannot be found",
                wl_output_get_version(o->proxy), watch.output_name);
    fprintf(stderr, "frame_watch: no output is named %s; the outputs are:", watch.output_name);
    for (struct output *o = watch.outputs; o; o = o->next)
        fprintf(stderr, " %s", o->name ? o->name : "(unnamed)");
    fputc('\n', stderr);
    exit(1);
}

/* ---- Copies. ---- */

/* Makes the shared-memory buffer match what the compositor asked for, keeping the current one if it does. */
static struct wl_buffer *shm_buffer_for(const struct capture *c)
{
    struct shm_buffer *b = &watch.buffer;
    if (b->buffer && b->format == c->format && b->width == c->width && b->height == c->height &&
        b->stride == c->stride)
        return b->buffer;
    if (b->buffer) {
        wl_buffer_destroy(b->buffer);
        munmap(b->pixels, b->size);
        b->buffer = NULL;
    }
    uint64_t size = (uint64_t)c->stride * c->height;
    if (size == 0 || size > INT32_MAX || c->width > INT32_MAX || c->height > INT32_MAX ||
        c->stride > INT32_MAX)
        die("the compositor asked for a buffer of %ux%u, stride %u", c->width, c->height, c->stride);
    int fd = memfd_create("frame_watch", MFD_CLOEXEC);
    if (fd < 0)
        die("memfd_create: %s", strerror(errno));
    if (ftruncate(fd, (off_t)size) < 0)
        die("ftruncate: %s", strerror(errno));
    void *pixels = mmap(NULL, (size_t)size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED)
        die("mmap: %s", strerror(errno));
    struct wl_shm_pool *pool = wl_shm_create_pool(watch.shm, fd, (int32_t)size);
    b->buffer = wl_shm_pool_create_buffer(pool, 0, (int32_t)c->width, (int32_t)c->height, (int32_t)c->stride,
                                          c->format);
    wl_shm_pool_destroy(pool);
    close(fd);
    b->pixels = pixels;
    b->size = (size_t)size;
    b->format = c->format;
    b->width = c->width;
    b->height = c->height;
    b->stride = c->stride;
    trace("new shm buffer %ux%u stride=%u", c->width, c->height, c->stride);
    return b->buffer;
}

static void dispatch_or_die(void)
{
    if (wl_display_dispatch(watch.display) < 0)
        die("lost the connection to the compositor: %s", strerror(errno));
}

/* Asks for a copy of the output on a new frame object and sends copy_with_damage once the compositor has
 * described the buffer it wants. */
static void start_copy(struct wl_output *output)
{
    struct capture *c = &watch.capture;
    memset(c, 0, sizeof *c);
    c->frame = wl_proxy_marshal_flags(watch.manager, MANAGER_CAPTURE_OUTPUT, &screencopy_frame_interface,
                                      wl_proxy_get_version(watch.manager), 0, NULL, 0, output);
    if (!c->frame)
        die("could not create a frame object");
    wl_proxy_add_listener(c->frame, (void (**)(void))&frame_listener, NULL);
    while (!c->described)
        dispatch_or_die();
    if (!c->has_shm)
        die("the compositor offers no shared-memory buffer for output %s", watch.output_name);
    struct wl_buffer *buffer = shm_buffer_for(c);
    wl_proxy_marshal_flags(c->frame, FRAME_COPY_WITH_DAMAGE, NULL, wl_proxy_get_version(c->frame), 0, buffer);
    c->copied = true;
    trace("copy_with_damage sent");
}

static void end_copy(void)
{
    struct capture *c = &watch.capture;
    if (c->frame)
        wl_proxy_marshal_flags(c->frame, FRAME_DESTROY, NULL, wl_proxy_get_version(c->frame),
                               WL_MARSHAL_FLAG_DESTROY);
    memset(c, 0, sizeof *c);
}

/* ---- Standard input. ---- */

static char line[256];
static size_t line_length;

/* Reads what standard input has; returns false at its end. Calls handle() for each complete line. */
static bool read_input(void (*handle)(const char *))
{
    char chunk[256];
    ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    if (n == 0)
        return false;
    for (ssize_t i = 0; i < n; i++) {
        if (chunk[i] != '\n') {
            if (line_length + 1 < sizeof line)
                line[line_length++] = chunk[i];
            continue;
        }
        while (line_length > 0 && (line[line_length - 1] == '\r' || line[line_length - 1] == ' '))
            line_length--;
        line[line_length] = '\0';
        line_length = 0;
        handle(line);
    }
    return true;
}

/* The pixel at x, y of the last copy, its colour only (the fourth byte of a pixel may be padding), for
 * formats of four bytes a pixel as the compositor's outputs are. */
static uint32_t pixel_at(uint32_t x, uint32_t y, uint32_t flags)
{
    const struct shm_buffer *b = &watch.buffer;
    if (!b->buffer || x >= b->width || y >= b->height || b->stride < 4 * (uint64_t)b->width)
        die("the point %u, %u is not on the copy (%ux%u)", x, y, b->width, b->height);
    const uint32_t row = (flags & 1) ? b->height - 1 - y : y;
    uint32_t value;
    memcpy(&value, (const char *)b->pixels + (size_t)row * b->stride + (size_t)x * 4, sizeof value);
    return value & 0x00ffffffu;
}

/* Prints "frame" once the copy in flight is done, and lets go of its frame object; while a watched point
 * still holds what it held, the copy is passed over and the next frame asked for. */
static void report_frame(void)
{
    if (!watch.capture.ready)
        return;
    end_copy();
    if (watch.point.active && pixel_at(watch.point.x, watch.point.y, watch.last_flags) == watch.point.before) {
        trace("the point %u, %u is unchanged", watch.point.x, watch.point.y);
        start_copy(target->proxy);
        return;
    }
    watch.point.active = false;
    say("frame");
}


static void handle_command(const char *command)
{
    if (command[0] == '\0')
        return;
    unsigned x, y;
    char end;
    const bool at_point = sscanf(command, "arm %u %u%c", &x, &y, &end) == 2;
    if (strcmp(command, "arm") != 0 && !at_point) {
        fprintf(stderr, "frame_watch: unknown command \"%s\" (the commands are arm and arm X Y)\n", command);
        return;
    }
    /* What the point holds now is what the last copy holds: a copy still waiting has had no damage since. */
    watch.point.active = at_point;
    if (at_point) {
        watch.point.x = x;
        watch.point.y = y;
        watch.point.before = pixel_at(x, y, watch.last_flags);
    }
    if (!watch.capture.frame)
        start_copy(target->proxy);
    /* The round trip makes sure the compositor holds the request before the benchmark changes anything. */
    if (wl_display_roundtrip(watch.display) < 0)
        die("lost the connection to the compositor: %s", strerror(errno));
    say("armed");
    report_frame();
}

/* ---- Main. ---- */

int main(int argc, char **argv)
{
    int first = 1;
    if (argc > 1 && strcmp(argv[1], "-v") == 0) {
        watch.verbose = true;
        first = 2;
    }
    if (argc != first + 1) {
        fprintf(stderr, "usage: frame_watch [-v] OUTPUT_NAME\n");
        return 2;
    }
    watch.output_name = argv[first];

    watch.display = wl_display_connect(NULL);
    if (!watch.display)
        die("cannot connect to a Wayland display (WAYLAND_DISPLAY=%s)",
            getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "unset");
    struct wl_registry *registry = wl_display_get_registry(watch.display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    /* The first round trip announces the globals, the second the outputs' names. */
    if (wl_display_roundtrip(watch.display) < 0 || wl_display_roundtrip(watch.display) < 0)
        die("lost the connection to the compositor: %s", strerror(errno));
    if (!watch.manager)
        die("the compositor offers no %s", screencopy_manager_interface.name);
    if (watch.manager_version < 2)
        die("the compositor's %s is version %u; copies with damage need version 2",
            screencopy_manager_interface.name, watch.manager_version);
    if (!watch.shm)
        die("the compositor offers no wl_shm");
    target = find_output();
    trace("bound %s version %u", screencopy_manager_interface.name, watch.manager_version);

    /* The first copy is answered at once; it sets where the next copy's damage counts from. */
    start_copy(target->proxy);
    while (!watch.capture.ready)
        dispatch_or_die();
    end_copy();
    say("ready");

    struct pollfd fds[2] = {
        {.fd = wl_display_get_fd(watch.display), .events = POLLIN},
        {.fd = STDIN_FILENO, .events = POLLIN},
    };
    for (;;) {
        while (wl_display_prepare_read(watch.display) != 0)
            wl_display_dispatch_pending(watch.display);
        fds[0].events = POLLIN;
        if (wl_display_flush(watch.display) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(watch.display);
                die("lost the connection to the compositor: %s", strerror(errno));
            }
            fds[0].events |= POLLOUT;
        }
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(watch.display);
            if (errno == EINTR)
                continue;
            die("poll: %s", strerror(errno));
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (wl_display_read_events(watch.display) < 0)
                die("lost the connection to the compositor: %s", strerror(errno));
        } else {
            wl_display_cancel_read(watch.display);
        }
        if (wl_display_dispatch_pending(watch.display) < 0)
            die("lost the connection to the compositor: %s", strerror(errno));
        report_frame();
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!read_input(handle_command))
                break;
        }
    }

    end_copy();
    if (watch.buffer.buffer) {
        wl_buffer_destroy(watch.buffer.buffer);
        munmap(watch.buffer.pixels, watch.buffer.size);
    }
    wl_proxy_marshal_flags(watch.manager, MANAGER_DESTROY, NULL, wl_proxy_get_version(watch.manager),
                           WL_MARSHAL_FLAG_DESTROY);
    while (watch.outputs) {
        struct output *o = watch.outputs;
        watch.outputs = o->next;
        if (wl_output_get_version(o->proxy) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(o->proxy);
        else
            wl_output_destroy(o->proxy);
        free(o->name);
        free(o);
    }
    wl_shm_destroy(watch.shm);
    wl_registry_destroy(registry);
    wl_display_flush(watch.display);
    wl_display_disconnect(watch.display);
    return 0;
}
