// The window below the desktop's widgets, for the surface tests to click through to:
//   background_clicks COLOUR
// A layer surface on the background layer that covers the first output, painted COLOUR (any colour GDK
// parses, such as #204060). It never takes the keyboard and reserves no room. It prints `ready` once the
// compositor has shown its first frame, and `click X Y` for every button pressed on it, X and Y the point
// in the surface's own coordinates, in whole points.
// Sway draws the surfaces of one layer newest lowest: a swaybg that started before this one covers it on
// screen, but takes no input, so the clicks still come here.
#include <gtk-layer-shell.h>
#include <gtk/gtk.h>
#include <math.h>
#include <stdio.h>

static GdkRGBA colour;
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

// The frame clock only moves on to a frame after the one drawn once the compositor has shown that one.
static gboolean onTick(GtkWidget *window, GdkFrameClock *clock, gpointer data) {
  (void)window, (void)data;
  if (firstFrame < 0 || gdk_frame_clock_get_frame_counter(clock) <= firstFrame)
    return G_SOURCE_CONTINUE;
  printf("ready\n");
  fflush(stdout);
  return G_SOURCE_REMOVE;
}

static gboolean onButtonPress(GtkWidget *window, GdkEventButton *event, gpointer data) {
  (void)window, (void)data;
  // A quick second click also comes as a double click, after its own press: one line a press.
  if (event->type != GDK_BUTTON_PRESS)
    return TRUE;
  printf("click %d %d\n", (int)floor(event->x), (int)floor(event->y));
  fflush(stdout);
  return TRUE;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc != 2 || !gdk_rgba_parse(&colour, argv[1])) {
    fprintf(stderr, "usage: background_clicks COLOUR\n");
    return 2;
  }
  if (!gtk_layer_is_supported()) {
    fprintf(stderr, "background_clicks: the compositor has no layer shell\n");
    return 1;
  }
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_layer_init_for_window(GTK_WINDOW(window));
  gtk_layer_set_namespace(GTK_WINDOW(window), "background_clicks");
  gtk_layer_set_layer(GTK_WINDOW(window), GTK_LAYER_SHELL_LAYER_BACKGROUND);
  gtk_layer_set_monitor(GTK_WINDOW(window), gdk_display_get_monitor(gdk_display_get_default(), 0));
  const GtkLayerShellEdge edges[] = {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT, GTK_LAYER_SHELL_EDGE_TOP,
                                     GTK_LAYER_SHELL_EDGE_BOTTOM};
  for (size_t i = 0; i < sizeof edges / sizeof edges[0]; ++i)
    gtk_layer_set_anchor(GTK_WINDOW(window), edges[i], TRUE);
  // -1: the whole output, whatever room other surfaces reserve, and none reserved for itself.
  gtk_layer_set_exclusive_zone(GTK_WINDOW(window), -1);
  gtk_layer_set_keyboard_mode(GTK_WINDOW(window), GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);

  gtk_widget_set_app_paintable(window, TRUE);
  gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(window, "draw", G_CALLBACK(onDraw), NULL);
  g_signal_connect(window, "button-press-event", G_CALLBACK(onButtonPress), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_add_tick_callback(window, onTick, NULL, NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
