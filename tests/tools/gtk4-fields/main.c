// A GTK 4 window with a label and a focused text field.
// Options:
//   --title TEXT   the window's title
//   --label TEXT   the label's text
//   --fill TEXT    the field's starting text
//   --dump PATH    writes the field's text to PATH as JSON {"field": ...} on every change
//   --stall-on-front MS  each time the window comes to the front, the main thread then stops
//                  answering for MS ms, once the bus has been told, as a busy app's does
//   --refuse-paste  the field ignores the paste keys, never asking for the clipboard
// SIGUSR1 asks for the window to come to the front.
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <stdlib.h>

static const char* title = "GTK 4 fields";
static const char* label = "";
static const char* fill = "";
static const char* dumpPath = NULL;
static GtkWindow* window = NULL;
static int stallMs = 0;
static gboolean refusePaste = FALSE;

static void dump(GtkEditable* field) {
    if (!dumpPath)
        return;
    g_autoptr(GString) json = g_string_new("{\"field\": \"");
    for (const char* c = gtk_editable_get_text(field); *c; ++c) {
        if (*c == '"' || *c == '\\')
            g_string_append_c(json, '\\');
        g_string_append_c(json, *c);
    }
    g_string_append(json, "\"}\n");
    // Written whole, then renamed: a reader never sees half a file.
    g_autofree char* temp = g_strconcat(dumpPath, ".tmp", NULL);
    if (g_file_set_contents(temp, json->str, -1, NULL))
        g_rename(temp, dumpPath);
}

static void changed(GtkEditable* field, gpointer unused) {
    (void)unused;
    dump(field);
}

static void noPaste(GtkWidget* text, gpointer unused) {
    (void)unused;
    g_signal_stop_emission_by_name(text, "paste-clipboard");
}

static gboolean present(gpointer unused) {
    (void)unused;
    if (window)
        gtk_window_present(window);
    return G_SOURCE_CONTINUE;
}

static gboolean stall(gpointer unused) {
    (void)unused;
    g_usleep((gulong)stallMs * 1000);
    return G_SOURCE_REMOVE;
}

static void activeChanged(GObject* object, GParamSpec* spec, gpointer unused) {
    (void)spec;
    (void)unused;
    // Stalled once this turn of the loop is over: the bus is told during it.
    if (gtk_window_is_active(GTK_WINDOW(object)))
        g_idle_add(stall, NULL);
}

static void activate(GtkApplication* app, gpointer unused) {
    (void)unused;
    window = GTK_WINDOW(gtk_application_window_new(app));
    gtk_window_set_title(window, title);
    gtk_window_set_default_size(window, 480, 200);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_box_append(GTK_BOX(box), gtk_label_new(label));
    GtkWidget* field = gtk_entry_new();
    gtk_accessible_update_property(GTK_ACCESSIBLE(field), GTK_ACCESSIBLE_PROPERTY_LABEL, "field", -1);
    gtk_editable_set_text(GTK_EDITABLE(field), fill);
    g_signal_connect(field, "changed", G_CALLBACK(changed), NULL);
    if (refusePaste)
        g_signal_connect(gtk_editable_get_delegate(GTK_EDITABLE(field)), "paste-clipboard", G_CALLBACK(noPaste),
                         NULL);
    gtk_box_append(GTK_BOX(box), field);
    gtk_window_set_child(window, box);
    if (stallMs > 0)
        g_signal_connect(window, "notify::is-active", G_CALLBACK(activeChanged), NULL);
    gtk_window_present(window);
    gtk_widget_grab_focus(field);
    // The caret after the text, where a user who typed it left it.
    gtk_editable_set_position(GTK_EDITABLE(field), -1);
    dump(GTK_EDITABLE(field));
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i += 2) {
        if (g_str_equal(argv[i], "--refuse-paste")) {
            refusePaste = TRUE;
            --i;
            continue;
        }
        if (i + 1 >= argc)
            break;
        if (g_str_equal(argv[i], "--title"))
            title = argv[i + 1];
        else if (g_str_equal(argv[i], "--label"))
            label = argv[i + 1];
        else if (g_str_equal(argv[i], "--fill"))
            fill = argv[i + 1];
        else if (g_str_equal(argv[i], "--dump"))
            dumpPath = argv[i + 1];
        else if (g_str_equal(argv[i], "--stall-on-front"))
            stallMs = atoi(argv[i + 1]);
        else {
            g_printerr("unknown option %s\n", argv[i]);
            return 2;
        }
    }
    g_unix_signal_add(SIGUSR1, present, NULL);
    GtkApplication* app = gtk_application_new("org.example.GtkFields", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), NULL);
    const int status = g_application_run(G_APPLICATION(app), 1, argv);
    g_object_unref(app);
    return status;
}
