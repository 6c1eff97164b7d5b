// Left clicks with a virtual pointer on a wlroots compositor, for the surface tests to click widgets with:
//   virtual_pointer WIDTH HEIGHT X Y [X Y ...]
// WIDTH x HEIGHT is the extent of the output layout's bounding box in layout pixels (logical, so a scale-2
// output of 800 x 600 counts 400 x 300); each X Y is a point in that box, from its top-left corner, where
// the pointer moves and clicks the left button. The compositor maps the absolute motion onto the whole
// layout, since the pointer is not bound to an output; a point of the box that no output covers lands on
// the nearest point of an output.
//
// The protocol's description is not installed with the system, so its two interfaces are declared here,
// message for message in the order of their opcodes.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

// Enough null types for the longest request (motion_absolute) whose arguments are all plain values.
static const struct wl_interface *plainTypes[5] = {NULL, NULL, NULL, NULL, NULL};

static const struct wl_message pointerRequests[] = {
  {"motion", "uff", plainTypes},
  {"motion_absolute", "uuuuu", plainTypes},
  {"button", "uuu", plainTypes},
  {"axis", "uuf", plainTypes},
  {"frame", "", plainTypes},
  {"axis_source", "u", plainTypes},
  {"axis_stop", "uu", plainTypes},
  {"axis_discrete", "uufi", plainTypes},
  {"destroy", "", plainTypes},
};
static const struct wl_interface pointerInterface = {
  "zwlr_virtual_pointer_v1", 1, sizeof pointerRequests / sizeof pointerRequests[0], pointerRequests, 0, NULL,
};
enum { POINTER_MOTION_ABSOLUTE = 1, POINTER_BUTTON = 2, POINTER_FRAME = 4, POINTER_DESTROY = 8 };

static const struct wl_interface *createTypes[2] = {&wl_seat_interface, &pointerInterface};
static const struct wl_message managerRequests[] = {
  {"create_virtual_pointer", "?on", createTypes},
  {"destroy", "", plainTypes},
};
static const struct wl_interface managerInterface = {
  "zwlr_virtual_pointer_manager_v1", 1, sizeof managerRequests / sizeof managerRequests[0], managerRequests, 0,
  NULL,
};
enum { MANAGER_CREATE_VIRTUAL_POINTER = 0, MANAGER_DESTROY = 1 };

enum { BUTTON_LEFT = 0x110, BUTTON_RELEASED = 0, BUTTON_PRESSED = 1 };

struct globals {
  struct wl_seat *seat;
  struct wl_proxy *manager;
};

static void onGlobal(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
  struct globals *globals = data;
  (void)version;
  if (!globals->seat && strcmp(interface, wl_seat_interface.name) == 0)
    globals->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  else if (!globals->manager && strcmp(interface, managerInterface.name) == 0)
    globals->manager = wl_registry_bind(registry, name, &managerInterface, 1);
}
static void onGlobalRemove(void *data, struct wl_registry *registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

// Milliseconds of the monotonic clock, as the input events' times count.
static uint32_t now(void) {
  struct timespec time;
  clock_gettime(CLOCK_MONOTONIC, &time);
  return (uint32_t)((uint64_t)time.tv_sec * 1000u + (uint64_t)time.tv_nsec / 1000000u);
}

static void waitMilliseconds(long milliseconds) {
  struct timespec time = {milliseconds / 1000, milliseconds % 1000 * 1000000};
  while (nanosleep(&time, &time) == -1 && errno == EINTR) {}
}

// A whole number from 0 to 65535 (a layout coordinate), or -1.
static long coordinate(const char *text) {
  char *end;
  errno = 0;
  long value = strtol(text, &end, 10);
  return errno || end == text || *end || value < 0 || value > 65535 ? -1 : value;
}

static void click(struct wl_proxy *pointer, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  uint32_t version = wl_proxy_get_version(pointer);
  wl_proxy_marshal_flags(pointer, POINTER_MOTION_ABSOLUTE, NULL, version, 0, now(), x, y, width, height);
  wl_proxy_marshal_flags(pointer, POINTER_FRAME, NULL, version, 0);
  uint32_t state[] = {BUTTON_PRESSED, BUTTON_RELEASED};
  for (size_t i = 0; i < 2; ++i) {
    wl_proxy_marshal_flags(pointer, POINTER_BUTTON, NULL, version, 0, now(), (uint32_t)BUTTON_LEFT, state[i]);
    wl_proxy_marshal_flags(pointer, POINTER_FRAME, NULL, version, 0);
  }
}

int main(int argc, char **argv) {
  if (argc < 5 || argc % 2 == 0) {
    fprintf(stderr, "usage: %s WIDTH HEIGHT X Y [X Y ...]\n", argv[0]);
    return 2;
  }
  long width = coordinate(argv[1]), height = coordinate(argv[2]);
  if (width <= 0 || height <= 0) {
    fprintf(stderr, "virtual_pointer: the extent %s x %s is not two positive whole numbers\n", argv[1], argv[2]);
    return 2;
  }
  for (int i = 3; i < argc; ++i)
    if (coordinate(argv[i]) < 0) {
      fprintf(stderr, "virtual_pointer: the coordinate %s is not a whole number from 0 to 65535\n", argv[i]);
      return 2;
    }

  struct wl_display *display = wl_display_connect(NULL);
  if (!display) {
    const char *name = getenv("WAYLAND_DISPLAY");
    fprintf(stderr, "virtual_pointer: cannot connect to the Wayland display %s: %s\n", name ? name : "wayland-0",
            strerror(errno));
    return 1;
  }
  struct globals globals = {NULL, NULL};
  struct wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, &globals);
  if (wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "virtual_pointer: the compositor broke the connection\n");
    return 1;
  }
  if (!globals.manager) {
    fprintf(stderr, "virtual_pointer: the compositor offers no %s\n", managerInterface.name);
    wl_display_disconnect(display);
    return 1;
  }

  // Without a seat given, the compositor puts the pointer on its default seat.
  struct wl_proxy *pointer = wl_proxy_marshal_flags(globals.manager, MANAGER_CREATE_VIRTUAL_POINTER, &pointerInterface,
                                                    wl_proxy_get_version(globals.manager), 0, globals.seat, NULL);
  // The seat gains its pointer capability only now: the clients bind their wl_pointer once they hear of it.
  if (!pointer || wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "virtual_pointer: the compositor refused the virtual pointer\n");
    return 1;
  }
  waitMilliseconds(500);

  for (int i = 3; i + 1 < argc; i += 2) {
    if (i > 3)
      waitMilliseconds(150);
    click(pointer, (uint32_t)coordinate(argv[i]), (uint32_t)coordinate(argv[i + 1]), (uint32_t)width, (uint32_t)height);
    if (wl_display_flush(display) < 0) {
      fprintf(stderr, "virtual_pointer: the compositor broke the connection: %s\n", strerror(errno));
      return 1;
    }
  }

  int failed = wl_display_roundtrip(display) < 0;
  wl_proxy_marshal_flags(pointer, POINTER_DESTROY, NULL, wl_proxy_get_version(pointer), WL_MARSHAL_FLAG_DESTROY);
  wl_proxy_marshal_flags(globals.manager, MANAGER_DESTROY, NULL, wl_proxy_get_version(globals.manager),
                         WL_MARSHAL_FLAG_DESTROY);
  if (globals.seat)
    wl_seat_destroy(globals.seat);
  wl_registry_destroy(registry);
  failed = wl_display_roundtrip(display) < 0 || failed;
  if (failed)
    fprintf(stderr, "virtual_pointer: the compositor ended the connection with error %d\n",
            wl_display_get_error(display));
  wl_display_flush(display);
  wl_display_disconnect(display);
  return failed;
}
