// frame_ticker: a client that changes on every frame, for a benchmark to measure the compositor's own frame
// time with: the time between two frames of a client that has something new for each.
//   frame_ticker
// A 32 x 32 point layer surface on the overlay layer of the first output, at its top-right corner, that
// takes no input and is painted black and white in turn, a new buffer on every tick of its frame clock (so
// as soon as the compositor has shown the last one). It prints `ready` once the compositor has shown its
// first frame, and runs until it is ended.
#include <gtk-layer-shell.h>
#include <gtk/gtk.h>
#include <stdio.h>

// The frame the surface was first drawn in, or -1 before then.
static gint64 firstFrame = -1;
static gboolean white = FALSE;

static gboolean onDraw(GtkWidget *window, cairo_t *cairo, gpointer data) {
  (void)data;
  cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cairo, white, white, white);
  cairo_paint(cairo);
  if (firstFrame < 0)
    firstFrame = gdk_frame_clock_get_frame_counter(gtk_widget_get_frame_clock(window));
  return TRUE;
}

static gboolean onTick(GtkWidget *window, GdkFrameClock *clock, gpointer data) {
  (void)data;
  if (firstFrame >= 0 && gdk_frame_clock_get_frame_counter(clock) == firstFrame + 1) {
    printf("ready\n");
    fflush(stdout);
  }
  white = !white;
  gtk_widget_queue_draw(window);
  return G_SOURCE_CONTINUE;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc != 1) {
    fprintf(stderr, "usage: frame_ticker\n");
    return 2;
  }
  if (!gtk_layer_is_supported()) {
    fprintf(stderr, "frame_ticker: the compositor has no layer shell\n");
    return 1;
  }
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_layer_init_for_window(GTK_WINDOW(window));
  gtk_layer_set_namespace(GTK_WINDOW(window), "frame_ticker");
  gtk_layer_set_layer(GTK_WINDOW(window), GTK_LAYER_SHELL_LAYER_OVERLAY);
  gtk_layer_set_monitor(GTK_WINDOW(window), gdk_display_get_monitor(gdk_display_get_default(), 0));
  gtk_layer_set_anchor(GTK_WINDOW(window), GTK_LAYER_SHELL_EDGE_TOP, TRUE);
  gtk_layer_set_anchor(GTK_WINDOW(window), GTK_LAYER_SHELL_EDGE_RIGHT, TRUE);
  gtk_layer_set_keyboard_mode(GTK_WINDOW(window), GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
  gtk_widget_set_size_request(window, 32, 32);
  gtk_widget_set_app_paintable(window, TRUE);
  g_signal_connect(window, "draw", G_CALLBACK(onDraw), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_add_tick_callback(window, onTick, NULL, NULL);
  gtk_widget_show_all(window);
  // No input: the pointer passes through it.
  cairo_region_t *none = cairo_region_create();
  gdk_window_input_shape_combine_region(gtk_widget_get_window(window), none, 0, 0);
  cairo_region_destroy(none);
  gtk_main();
  return 0;
}
