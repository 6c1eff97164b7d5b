// A virtual pointer on a wlroots compositor, for the surface tests to click, press and drag widgets with:
//   virtual_pointer WIDTH HEIGHT COMMAND...
// WIDTH x HEIGHT is the extent of the output layout's bounding box in layout pixels (logical, so a scale-2
// output of 800 x 600 counts 400 x 300); every X Y is a point in that box, from its top-left corner. The
// compositor maps the absolute motion onto the whole layout, since the pointer is not bound to an output;
// a point of the box that no output covers lands on the nearest point of an output. The commands, run in
// order:
//   X Y                     the pointer moves to X Y and clicks the left button (so a list of pairs is a
//                           list of left clicks)
//   click X Y               the same
//   right X Y               the same with the right button
//   press X Y               the pointer moves to X Y and presses the left button
//   move X Y                the pointer moves to X Y
//   release                 the left button, pressed with press, is let go where the pointer is
//   drag X1 Y1 X2 Y2 [STEPS]  the left button pressed at X1 Y1, the pointer moved to X2 Y2 in STEPS (1 to
//                           1000, 10 when not given) equal steps, a frame each, and the button let go there
//   wait MS                 nothing happens for MS (0 to 60000) milliseconds
//   run COMMAND             COMMAND runs through /bin/sh, and must succeed, before the next (so a key can
//                           be typed with the button held)
// A number right after a drag's four is its STEPS: a click after it is written `click X Y`. Every command
// ends with a roundtrip, so that the compositor has handled it before the next one starts; the steps of a
// drag are also a roundtrip and 16 ms apart, as a hand's are, so that the compositor and the client see
// each motion in a frame of its own; and a click that follows a click comes 150 ms after it. A press
// while the button is held, a release while it is not, or any other command that does not read as one,
// is refused before anything happens; a button still held after the last command is let go, so that the
// seat is not left with a button down.
//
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

enum { BUTTON_LEFT = 0x110, BUTTON_RIGHT = 0x111, BUTTON_RELEASED = 0, BUTTON_PRESSED = 1 };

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

// A whole number from 0 to most, or -1.
static long number(const char *text, long most) {
  char *end;
  errno = 0;
  long value = strtol(text, &end, 10);
  return errno || end == text || *end || value < 0 || value > most ? -1 : value;
}

// A layout coordinate, or -1.
static long coordinate(const char *text) { return number(text, 65535); }

enum kind { CLICK, RIGHT, PRESS, MOVE, RELEASE, DRAG, WAIT, RUN };

struct command {
  enum kind kind;
  uint32_t x, y, toX, toY; // toX and toY for a drag
  long steps;              // a drag's steps, or a wait's milliseconds
  const char *line;        // what run runs
};

struct pointer {
  struct wl_display *display;
  struct wl_proxy *proxy;
  uint32_t width, height;
};

static void motion(struct pointer *pointer, uint32_t x, uint32_t y) {
  uint32_t version = wl_proxy_get_version(pointer->proxy);
  wl_proxy_marshal_flags(pointer->proxy, POINTER_MOTION_ABSOLUTE, NULL, version, 0, now(), x, y, pointer->width,
                         pointer->height);
  wl_proxy_marshal_flags(pointer->proxy, POINTER_FRAME, NULL, version, 0);
}

static void button(struct pointer *pointer, uint32_t which, uint32_t state) {
  uint32_t version = wl_proxy_get_version(pointer->proxy);
  wl_proxy_marshal_flags(pointer->proxy, POINTER_BUTTON, NULL, version, 0, now(), which, state);
  wl_proxy_marshal_flags(pointer->proxy, POINTER_FRAME, NULL, version, 0);
}

// The compositor has handled everything sent so far, or it broke the connection (0).
static int handled(struct pointer *pointer) {
  if (wl_display_roundtrip(pointer->display) >= 0)
    return 1;
  fprintf(stderr, "virtual_pointer: the compositor broke the connection: %s\n", strerror(errno));
  return 0;
}

// Between the frames of a drag, as far apart as a 60 Hz output's.
enum { FRAME_MILLISECONDS = 16 };

static int perform(struct pointer *pointer, const struct command *command) {
  switch (command->kind) {
  case CLICK:
  case RIGHT:
    motion(pointer, command->x, command->y);
    button(pointer, command->kind == CLICK ? BUTTON_LEFT : BUTTON_RIGHT, BUTTON_PRESSED);
    button(pointer, command->kind == CLICK ? BUTTON_LEFT : BUTTON_RIGHT, BUTTON_RELEASED);
    break;
  case PRESS:
    motion(pointer, command->x, command->y);
    button(pointer, BUTTON_LEFT, BUTTON_PRESSED);
    break;
  case MOVE:
    motion(pointer, command->x, command->y);
    break;
  case RELEASE:
    button(pointer, BUTTON_LEFT, BUTTON_RELEASED);
    break;
  case DRAG:
    motion(pointer, command->x, command->y);
    button(pointer, BUTTON_LEFT, BUTTON_PRESSED);
    for (long step = 1; step <= command->steps; ++step) {
      if (!handled(pointer))
        return 0;
      waitMilliseconds(FRAME_MILLISECONDS);
      int64_t x = command->x + ((int64_t)command->toX - command->x) * step / command->steps;
      int64_t y = command->y + ((int64_t)command->toY - command->y) * step / command->steps;
      motion(pointer, (uint32_t)x, (uint32_t)y);
    }
    if (!handled(pointer))
      return 0;
    waitMilliseconds(FRAME_MILLISECONDS);
    button(pointer, BUTTON_LEFT, BUTTON_RELEASED);
    break;
  case WAIT:
    waitMilliseconds(command->steps);
    break;
  case RUN: {
    fflush(NULL);
    int status = system(command->line);
    if (status != 0) {
      fprintf(stderr, "virtual_pointer: `%s` failed (status %d)\n", command->line, status);
      return 0;
    }
    break;
  }
  }
  return handled(pointer);
}

static int usage(const char *program) {
  fprintf(stderr,
          "usage: %s WIDTH HEIGHT COMMAND...\n"
          "  COMMAND: X Y | click X Y | right X Y | press X Y | move X Y | release |\n"
          "           drag X1 Y1 X2 Y2 [STEPS] | wait MS | run COMMAND\n",
          program);
  return 2;
}

// The commands of words, or -1 (with what is wrong said) when they do not read as commands.
static int parse(char **words, int count, struct command *commands, const char *program) {
  int made = 0, held = 0;
  for (int i = 0; i < count;) {
    struct command *command = &commands[made++];
    memset(command, 0, sizeof *command);
    // The command's name, for what is said of it; and how many points it takes.
    const char *word = words[i];
    int points = 1, bare = coordinate(word) >= 0;
    if (!bare)
      ++i;
    if (bare) {
      command->kind = CLICK;
      word = "click";
    } else if (strcmp(word, "click") == 0) {
      command->kind = CLICK;
    } else if (strcmp(word, "right") == 0) {
      command->kind = RIGHT;
    } else if (strcmp(word, "press") == 0) {
      command->kind = PRESS;
    } else if (strcmp(word, "move") == 0) {
      command->kind = MOVE;
    } else if (strcmp(word, "drag") == 0) {
      command->kind = DRAG;
      points = 2;
    } else if (strcmp(word, "release") == 0) {
      command->kind = RELEASE;
      points = 0;
    } else if (strcmp(word, "wait") == 0 || strcmp(word, "run") == 0) {
      command->kind = word[0] == 'w' ? WAIT : RUN;
      if (i == count) {
        fprintf(stderr, "virtual_pointer: %s wants %s\n", word, command->kind == WAIT ? "its milliseconds" : "a command");
        return -1;
      }
      command->steps = command->kind == WAIT ? number(words[i], 60000) : 0;
      command->line = words[i++];
      if (command->steps < 0) {
        fprintf(stderr, "virtual_pointer: the wait %s is not a whole number of milliseconds from 0 to 60000\n",
                command->line);
        return -1;
      }
      continue;
    } else {
      fprintf(stderr, "virtual_pointer: %s is neither a command nor a coordinate from 0 to 65535\n", word);
      usage(program);
      return -1;
    }
    uint32_t coordinates[4] = {0, 0, 0, 0};
    for (int n = 0; n < 2 * points; ++n, ++i) {
      long value = i < count ? coordinate(words[i]) : -1;
      if (value < 0) {
        fprintf(stderr, "virtual_pointer: %s wants %d coordinates from 0 to 65535, not %s\n", word, 2 * points,
                i < count ? words[i] : "the end");
        return -1;
      }
      coordinates[n] = (uint32_t)value;
    }
    command->x = coordinates[0], command->y = coordinates[1], command->toX = coordinates[2],
    command->toY = coordinates[3];
    if (command->kind == DRAG) {
      command->steps = 10;
      if (i < count && coordinate(words[i]) >= 0) {
        command->steps = number(words[i], 1000);
        if (command->steps < 1) {
          fprintf(stderr, "virtual_pointer: a drag's steps, %s, are not a whole number from 1 to 1000\n", words[i]);
          return -1;
        }
        ++i;
      }
    }
    if ((command->kind == PRESS || command->kind == DRAG || command->kind == CLICK) && held) {
      fprintf(stderr, "virtual_pointer: %s while the left button is held (press wants its release first)\n", word);
      return -1;
    }
    if (command->kind == RELEASE && !held) {
      fprintf(stderr, "virtual_pointer: release without a press\n");
      return -1;
    }
    if (command->kind == PRESS)
      held = 1;
    else if (command->kind == RELEASE)
      held = 0;
  }
  return made;
}

int main(int argc, char **argv) {
  if (argc < 4)
    return usage(argv[0]);
  long width = coordinate(argv[1]), height = coordinate(argv[2]);
  if (width <= 0 || height <= 0) {
    fprintf(stderr, "virtual_pointer: the extent %s x %s is not two positive whole numbers\n", argv[1], argv[2]);
    return 2;
  }
  // No more commands than words.
  struct command *commands = calloc((size_t)argc, sizeof *commands);
  if (!commands) {
    fprintf(stderr, "virtual_pointer: out of memory\n");
    return 1;
  }
  int count = parse(argv + 3, argc - 3, commands, argv[0]);
  if (count < 0) {
    free(commands);
    return 2;
  }

  struct wl_display *display = wl_display_connect(NULL);
  if (!display) {
    const char *name = getenv("WAYLAND_DISPLAY");
    fprintf(stderr, "virtual_pointer: cannot connect to the Wayland display %s: %s\n", name ? name : "wayland-0",
            strerror(errno));
    free(commands);
    return 1;
  }
  struct globals globals = {NULL, NULL};
  struct wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, &globals);
  if (wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "virtual_pointer: the compositor broke the connection\n");
    free(commands);
    return 1;
  }
  if (!globals.manager) {
    fprintf(stderr, "virtual_pointer: the compositor offers no %s\n", managerInterface.name);
    wl_display_disconnect(display);
    free(commands);
    return 1;
  }

  // Without a seat given, the compositor puts the pointer on its default seat.
  struct wl_proxy *proxy = wl_proxy_marshal_flags(globals.manager, MANAGER_CREATE_VIRTUAL_POINTER, &pointerInterface,
                                                  wl_proxy_get_version(globals.manager), 0, globals.seat, NULL);
  // The seat gains its pointer capability only now: the clients bind their wl_pointer once they hear of it.
  if (!proxy || wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "virtual_pointer: the compositor refused the virtual pointer\n");
    free(commands);
    return 1;
  }
  waitMilliseconds(500);

  struct pointer pointer = {display, proxy, (uint32_t)width, (uint32_t)height};
  int failed = 0, held = 0;
  for (int i = 0; i < count && !failed; ++i) {
    if (i > 0 && commands[i].kind == CLICK && commands[i - 1].kind == CLICK)
      waitMilliseconds(150);
    failed = !perform(&pointer, &commands[i]);
    if (commands[i].kind == PRESS)
      held = 1;
    else if (commands[i].kind == RELEASE)
      held = 0;
  }
  free(commands);
  if (held)
    button(&pointer, BUTTON_LEFT, BUTTON_RELEASED);

  wl_proxy_marshal_flags(proxy, POINTER_DESTROY, NULL, wl_proxy_get_version(proxy), WL_MARSHAL_FLAG_DESTROY);
  wl_proxy_marshal_flags(globals.manager, MANAGER_DESTROY, NULL, wl_proxy_get_version(globals.manager),
                         WL_MARSHAL_FLAG_DESTROY);
  if (globals.seat)
    wl_seat_destroy(globals.seat);
  wl_registry_destroy(registry);
  int ended = wl_display_roundtrip(display) < 0;
  if (ended)
    fprintf(stderr, "virtual_pointer: the compositor ended the connection with error %d\n",
            wl_display_get_error(display));
  wl_display_flush(display);
  wl_display_disconnect(display);
  return failed || ended;
}
