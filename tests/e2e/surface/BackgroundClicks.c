// The window below the desktop's widgets, for the surface tests to click through to, and a window that
// says what input reaches it, for the tests of the input tools:
//   background_clicks COLOUR [LAYER KEYBOARD]
// A layer surface that covers the first output, painted COLOUR (any colour GDK parses, such as #204060),
// that reserves no room. It prints `ready` once the compositor has shown its first frame.
// With COLOUR alone, it is on the background layer, never takes the keyboard, and prints `click X Y` for
// every button pressed on it, X and Y the point in the surface's own coordinates, in whole points.
// Sway draws the surfaces of one layer newest lowest: a swaybg that started before this one covers it on
// screen, but takes no input, so the clicks still come here.
// With LAYER (background, bottom, top or overlay) and KEYBOARD (none, exclusive or on-demand, its
// keyboard interactivity), it is on that layer and prints, a line each:
//   focus in, focus out     it gained or lost the keyboard focus
//   key NAME                a key was pressed: NAME is GDK's name of its key value, after the modifiers
//                           held, each followed by a +, of shift, ctrl, alt and super (`key ctrl+z`)
//   press B X Y             button B (1 the left, 3 the right) was pressed at X Y
//   motion X Y              the pointer moved to X Y
//   release B X Y           button B was let go at X Y
#include <gtk-layer-shell.h>
#include <gtk/gtk.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

static GdkRGBA colour;
// Whether every input is said, not only the clicks.
static gboolean everything = FALSE;
// The frame the surface was first drawn in, or -1 before then.
static gint64 firstFrame = -1;

static gboolean onDraw(GtkWidget *window, cairo_t *cairo, gpointer data) {
  (void)data;
  cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
  gdk_cairo_set_source_rgba(cairo, &colour);
  cairo_paint(cairo);
  if (firstFrame < 0)
    firstFrame = gdk_frame_clock_get_frame_counter(gtk_widget_get_frame_clock(window));
  return TRUE;
}

static void say(const char *line) {
  printf("%s\n", line);
  fflush(stdout);
}

// The frame clock only moves on to a frame after the one drawn once the compositor has shown that one.
static gboolean onTick(GtkWidget *window, GdkFrameClock *clock, gpointer data) {
  (void)window, (void)data;
  if (firstFrame < 0 || gdk_frame_clock_get_frame_counter(clock) <= firstFrame)
    return G_SOURCE_CONTINUE;
  say("ready");
  return G_SOURCE_REMOVE;
}

static gboolean onButtonPress(GtkWidget *window, GdkEventButton *event, gpointer data) {
  (void)window, (void)data;
  // A quick second click also comes as a double click, after its own press: one line a press.
  if (everything) {
    if (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) {
      printf("%s %u %d %d\n", event->type == GDK_BUTTON_PRESS ? "press" : "release", event->button,
             (int)floor(event->x), (int)floor(event->y));
      fflush(stdout);
    }
    return TRUE;
  }
  if (event->type != GDK_BUTTON_PRESS)
    return TRUE;
  printf("click %d %d\n", (int)floor(event->x), (int)floor(event->y));
  fflush(stdout);
  return TRUE;
}

static gboolean onMotion(GtkWidget *window, GdkEventMotion *event, gpointer data) {
  (void)window, (void)data;
  printf("motion %d %d\n", (int)floor(event->x), (int)floor(event->y));
  fflush(stdout);
  return TRUE;
}

static gboolean onKeyPress(GtkWidget *window, GdkEventKey *event, gpointer data) {
  (void)window, (void)data;
  const char *name = gdk_keyval_name(event->keyval);
  printf("key %s%s%s%s%s\n", event->state & GDK_SHIFT_MASK ? "shift+" : "", event->state & GDK_CONTROL_MASK ? "ctrl+" : "",
         event->state & GDK_MOD1_MASK ? "alt+" : "", event->state & (GDK_SUPER_MASK | GDK_MOD4_MASK) ? "super+" : "",
         name ? name : "(none)");
  fflush(stdout);
  return TRUE;
}

static gboolean onFocus(GtkWidget *window, GdkEventFocus *event, gpointer data) {
  (void)window, (void)data;
  say(event->in ? "focus in" : "focus out");
  return FALSE;
}

// The value of the choice named text among names (count of them), or -1.
static int choice(const char *text, const char *const *names, int count) {
  for (int i = 0; i < count; ++i)
    if (strcmp(text, names[i]) == 0)
      return i;
  return -1;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  // In the order of GtkLayerShellLayer's and GtkLayerShellKeyboardMode's values.
  static const char *const layers[] = {"background", "bottom", "top", "overlay"};
  static const char *const keyboards[] = {"none", "exclusive", "on-demand"};
  int layer = GTK_LAYER_SHELL_LAYER_BACKGROUND, keyboard = GTK_LAYER_SHELL_KEYBOARD_MODE_NONE;
  if (argc == 4) {
    everything = TRUE;
    layer = choice(argv[2], layers, 4);
    keyboard = choice(argv[3], keyboards, 3);
  }
  if ((argc != 2 && argc != 4) || !gdk_rgba_parse(&colour, argv[1]) || layer < 0 || keyboard < 0) {
    fprintf(stderr, "usage: background_clicks COLOUR [background|bottom|top|overlay none|exclusive|on-demand]\n");
    return 2;
  }
  if (!gtk_layer_is_supported()) {
    fprintf(stderr, "background_clicks: the compositor has no layer shell\n");
    return 1;
  }
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_layer_init_for_window(GTK_WINDOW(window));
  gtk_layer_set_namespace(GTK_WINDOW(window), "background_clicks");
  gtk_layer_set_layer(GTK_WINDOW(window), (GtkLayerShellLayer)layer);
  gtk_layer_set_monitor(GTK_WINDOW(window), gdk_display_get_monitor(gdk_display_get_default(), 0));
  const GtkLayerShellEdge edges[] = {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT, GTK_LAYER_SHELL_EDGE_TOP,
                                     GTK_LAYER_SHELL_EDGE_BOTTOM};
  for (size_t i = 0; i < sizeof edges / sizeof edges[0]; ++i)
    gtk_layer_set_anchor(GTK_WINDOW(window), edges[i], TRUE);
  // -1: the whole output, whatever room other surfaces reserve, and none reserved for itself.
  gtk_layer_set_exclusive_zone(GTK_WINDOW(window), -1);
  gtk_layer_set_keyboard_mode(GTK_WINDOW(window), (GtkLayerShellKeyboardMode)keyboard);

  gtk_widget_set_app_paintable(window, TRUE);
  gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(window, "draw", G_CALLBACK(onDraw), NULL);
  g_signal_connect(window, "button-press-event", G_CALLBACK(onButtonPress), NULL);
  if (everything) {
    gtk_widget_add_events(window, GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_KEY_PRESS_MASK |
                                      GDK_FOCUS_CHANGE_MASK);
    g_signal_connect(window, "button-release-event", G_CALLBACK(onButtonPress), NULL);
    g_signal_connect(window, "motion-notify-event", G_CALLBACK(onMotion), NULL);
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), NULL);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(onFocus), NULL);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(onFocus), NULL);
  }
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_add_tick_callback(window, onTick, NULL, NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
