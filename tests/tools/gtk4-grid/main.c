// gtk4-grid [COLUMNS ROWS]: a maximized, undecorated window whose whole area is a grid of
// COLUMNS × ROWS equal buttons (24 × 12 by default), without spacing or margins. It prints
// "ready WIDTH HEIGHT" once it is maximized and drawn, then "clicked COLUMN ROW" for every click
// on a button, counted from 0 at the top left.
#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>

static int columns = 24;
static int rows = 12;
static gboolean announced = FALSE;

static void say(const char* line) {
    fputs(line, stdout);
    fflush(stdout);
}

static void clicked(GtkButton* button, gpointer data) {
    (void)button;
    const int index = GPOINTER_TO_INT(data);
    char line[64];
    snprintf(line, sizeof line, "clicked %d %d\n", index % columns, index / columns);
    say(line);
}

// Ready only once the window is maximized at its full size: before that a click may land on a
// smaller window, or on none.
static gboolean check_ready(GtkWidget* window, GdkFrameClock* clock, gpointer data) {
    (void)clock, (void)data;
    if (announced)
        return G_SOURCE_REMOVE;
    if (!gtk_window_is_maximized(GTK_WINDOW(window)) || gtk_widget_get_width(window) < 100)
        return G_SOURCE_CONTINUE;
    announced = TRUE;
    char line[64];
    snprintf(line, sizeof line, "ready %d %d\n", gtk_widget_get_width(window), gtk_widget_get_height(window));
    say(line);
    return G_SOURCE_REMOVE;
}

static void activate(GtkApplication* app, gpointer data) {
    (void)data;
    GtkWidget* window = gtk_application_window_new(app);
    gtk_window_set_title(GTK_WINDOW(window), "Button grid");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_homogeneous(GTK_GRID(grid), TRUE);
    gtk_grid_set_column_homogeneous(GTK_GRID(grid), TRUE);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            char label[32];
            snprintf(label, sizeof label, "%d,%d", column, row);
            GtkWidget* button = gtk_button_new_with_label(label);
            gtk_widget_set_hexpand(button, TRUE);
            gtk_widget_set_vexpand(button, TRUE);
            g_signal_connect(button, "clicked", G_CALLBACK(clicked), GINT_TO_POINTER(row * columns + column));
            gtk_grid_attach(GTK_GRID(grid), button, column, row, 1, 1);
        }
    }
    gtk_window_set_child(GTK_WINDOW(window), grid);
    // Buttons edge to edge: a click between two of them would otherwise reach neither.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "button { margin: 0; min-width: 0; min-height: 0; }", -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_window_maximize(GTK_WINDOW(window));
    gtk_widget_add_tick_callback(window, check_ready, NULL, NULL);
    gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char** argv) {
    if (argc == 3) {
        columns = atoi(argv[1]);
        rows = atoi(argv[2]);
    }
    if (columns < 1 || rows < 1) {
        fprintf(stderr, "usage: gtk4-grid [COLUMNS ROWS]\n");
        return 2;
    }
    GtkApplication* app = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), NULL);
    // The grid's own arguments are not GTK's.
    char* none[] = {argv[0], NULL};
    const int status = g_application_run(G_APPLICATION(app), 1, none);
    g_object_unref(app);
    return status;
}
