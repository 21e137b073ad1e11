// GIO declares members named `signals`, which Qt defines as a keyword: GLib's headers come first.
#pragma push_macro("signals")
#undef signals
#include <libecal/libecal.h>
#pragma pop_macro("signals")

#include "Kivro/Platform/linux/CalendarModule/EdsCalendarStore.h"

#include <QLoggingCategory>
#include <QPointer>

#include <set>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(lcEds, "com.nelu.kivro.calendar")

// The view covers this much more than the window asked for, so a window moving once a minute
// rarely needs a new view.
constexpr double kViewMarginBefore = 86400;
constexpr double kViewMarginAfter = 7 * 86400;

template <typename T> struct GObjectUnref {
    void operator()(T* object) const {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GRef = std::unique_ptr<T, GObjectUnref<T>>;

std::string takeString(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

std::string icalTime(double unixSeconds) {
    GDateTime* utc = g_date_time_new_from_unix_utc(static_cast<gint64>(unixSeconds));
    if (!utc)
        return "19700101T000000Z";
    std::string out = takeString(g_date_time_format(utc, "%Y%m%dT%H%M%SZ"));
    g_date_time_unref(utc);
    return out;
}

bool cancelled(GError* error) {
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

} // namespace

struct EdsCalendarStore::Private {
    struct Source {
        GRef<ESource> source;
        GRef<ECalClient> client;
        GRef<ECalClientView> view;
        // Each object's iCalendar text by UID and recurrence id.
        std::map<std::string, std::string> objects;
        // VTIMEZONE text by TZID, asked of the calendar once.
        std::map<std::string, std::string> zones;
        std::optional<QColor> color;
    };

    EdsCalendarStore* owner = nullptr;
    GRef<GCancellable> cancellable{g_cancellable_new()};
    GRef<ESourceRegistry> registry;
    std::vector<gulong> registryHandlers;
    std::map<std::string, std::unique_ptr<Source>> sources; // by source UID
    std::vector<std::string> addresses;
    bool started = false;
    double viewFrom = 0;
    double viewTo = 0;
    double wantFrom = 0;
    double wantTo = 0;

    void notify() {
        QMetaObject::invokeMethod(
            owner,
            [o = QPointer(owner)] {
                if (o)
                    emit o->changed();
            },
            Qt::QueuedConnection);
    }

    static void registryReady(GObject*, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        ESourceRegistry* registry = e_source_registry_new_finish(result, &error);
        if (cancelled(error)) {
            g_error_free(error);
            return;
        }
        auto* self = static_cast<Private*>(data);
        if (!registry) {
            qCInfo(lcEds) << "no calendar store:" << (error ? error->message : "unknown");
            g_clear_error(&error);
            return;
        }
        self->registry.reset(registry);
        for (const char* signal :
             {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"})
            self->registryHandlers.push_back(g_signal_connect_swapped(
                registry, signal, G_CALLBACK(+[](Private* p) { p->syncSources(); }), self));
        self->syncSources();
    }

    void syncSources() {
        if (!registry)
            return;
        addresses.clear();
        for (const char* extension : {E_SOURCE_EXTENSION_MAIL_IDENTITY, E_SOURCE_EXTENSION_WEBDAV_BACKEND}) {
            GList* list = e_source_registry_list_enabled(registry.get(), extension);
            for (GList* l = list; l; l = l->next) {
                auto* source = E_SOURCE(l->data);
                const gchar* address = nullptr;
                if (g_str_equal(extension, E_SOURCE_EXTENSION_MAIL_IDENTITY))
                    address = e_source_mail_identity_get_address(
                        E_SOURCE_MAIL_IDENTITY(e_source_get_extension(source, extension)));
                else
                    address = e_source_webdav_get_email_address(
                        E_SOURCE_WEBDAV(e_source_get_extension(source, extension)));
                if (address && *address)
                    addresses.emplace_back(address);
            }
            g_list_free_full(list, g_object_unref);
        }

        std::set<std::string> enabled;
        GList* list = e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_CALENDAR);
        for (GList* l = list; l; l = l->next) {
            auto* source = E_SOURCE(l->data);
            std::string uid = e_source_get_uid(source);
            enabled.insert(uid);
            auto* selectable =
                E_SOURCE_SELECTABLE(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
            std::optional<QColor> color;
            if (const gchar* name = e_source_selectable_get_color(selectable); name && *name) {
                if (QColor c(QString::fromUtf8(name)); c.isValid())
                    color = c;
            }
            auto& slot = sources[uid];
            if (!slot) {
                slot = std::make_unique<Source>();
                slot->source.reset(E_SOURCE(g_object_ref(source)));
                slot->color = color;
                e_cal_client_connect(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 30, cancellable.get(),
                                     clientReady, this);
            } else {
                slot->color = color;
            }
        }
        g_list_free_full(list, g_object_unref);
        std::erase_if(sources, [&](const auto& entry) { return !enabled.contains(entry.first); });
        notify();
    }

    Source* sourceOf(ESource* source) {
        auto it = sources.find(e_source_get_uid(source));
        return it == sources.end() ? nullptr : it->second.get();
    }

    static void clientReady(GObject*, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        EClient* client = e_cal_client_connect_finish(result, &error);
        if (cancelled(error)) {
            g_error_free(error);
            return;
        }
        auto* self = static_cast<Private*>(data);
        if (!client) {
            qCInfo(lcEds) << "calendar not opened:" << (error ? error->message : "unknown");
            g_clear_error(&error);
            return;
        }
        GRef<ECalClient> owned(E_CAL_CLIENT(client));
        Source* source = self->sourceOf(e_client_get_source(client));
        if (!source)
            return;
        source->client = std::move(owned);
        self->openView(*source);
    }

    void openView(Source& source) {
        if (!source.client)
            return;
        source.view.reset();
        source.objects.clear();
        std::string sexp = "(occur-in-time-range? (make-time \"" + icalTime(viewFrom) + "\") (make-time \"" +
                           icalTime(viewTo) + "\"))";
        e_cal_client_get_view(source.client.get(), sexp.c_str(), cancellable.get(), viewReady, this);
    }

    static void viewReady(GObject* object, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        ECalClientView* view = nullptr;
        gboolean ok = e_cal_client_get_view_finish(E_CAL_CLIENT(object), result, &view, &error);
        if (cancelled(error)) {
            g_error_free(error);
            return;
        }
        auto* self = static_cast<Private*>(data);
        if (!ok || !view) {
            qCInfo(lcEds) << "calendar view failed:" << (error ? error->message : "unknown");
            g_clear_error(&error);
            return;
        }
        Source* source = self->sourceOf(e_client_get_source(E_CLIENT(object)));
        if (!source) {
            g_object_unref(view);
            return;
        }
        source->view.reset(view);
        g_signal_connect(view, "objects-added", G_CALLBACK(objectsAdded), self);
        g_signal_connect(view, "objects-modified", G_CALLBACK(objectsAdded), self);
        g_signal_connect(view, "objects-removed", G_CALLBACK(objectsRemoved), self);
        e_cal_client_view_start(view, &error);
        g_clear_error(&error);
    }

    Source* sourceOfView(ECalClientView* view) {
        for (auto& [uid, source] : sources) {
            if (source->view.get() == view)
                return source.get();
        }
        return nullptr;
    }

    static std::string key(const char* uid, const char* rid) {
        return std::string(uid ? uid : "") + '\n' + (rid ? rid : "");
    }

    static void objectsAdded(ECalClientView* view, const GSList* objects, gpointer data) {
        auto* self = static_cast<Private*>(data);
        Source* source = self->sourceOfView(view);
        if (!source)
            return;
        for (const GSList* l = objects; l; l = l->next) {
            auto* component = static_cast<ICalComponent*>(l->data);
            std::string rid = takeString(e_cal_util_component_get_recurid_as_string(component));
            source->objects[key(i_cal_component_get_uid(component), rid.c_str())] =
                takeString(i_cal_component_as_ical_string(component));
            self->addZones(*source, component);
        }
        self->notify();
    }

    static void objectsRemoved(ECalClientView* view, const GSList* ids, gpointer data) {
        auto* self = static_cast<Private*>(data);
        Source* source = self->sourceOfView(view);
        if (!source)
            return;
        for (const GSList* l = ids; l; l = l->next) {
            auto* id = static_cast<ECalComponentId*>(l->data);
            const char* uid = e_cal_component_id_get_uid(id);
            const char* rid = e_cal_component_id_get_rid(id);
            if (rid && *rid) {
                source->objects.erase(key(uid, rid));
            } else {
                // Without a recurrence id the whole event goes, its overrides with it.
                std::string prefix = key(uid, nullptr);
                std::erase_if(source->objects,
                              [&](const auto& entry) { return entry.first.starts_with(prefix); });
            }
        }
        self->notify();
    }

    // The zones an object's times name, asked of its calendar once each.
    void addZones(Source& source, ICalComponent* component) {
        for (ICalPropertyKind kind :
             {I_CAL_DTSTART_PROPERTY, I_CAL_DTEND_PROPERTY, I_CAL_RECURRENCEID_PROPERTY,
              I_CAL_EXDATE_PROPERTY, I_CAL_RDATE_PROPERTY}) {
            for (ICalProperty* p = i_cal_component_get_first_property(component, kind); p;
                 p = i_cal_component_get_next_property(component, kind)) {
                ICalParameter* param = i_cal_property_get_first_parameter(p, I_CAL_TZID_PARAMETER);
                if (param) {
                    std::string tzid = i_cal_parameter_get_tzid(param) ? i_cal_parameter_get_tzid(param) : "";
                    if (!tzid.empty() && !source.zones.contains(tzid)) {
                        ICalTimezone* zone = nullptr;
                        GError* error = nullptr;
                        std::string text;
                        if (e_cal_client_get_timezone_sync(source.client.get(), tzid.c_str(), &zone,
                                                           cancellable.get(), &error) &&
                            zone) {
                            if (ICalComponent* vtimezone = i_cal_timezone_get_component(zone)) {
                                text = takeString(i_cal_component_as_ical_string(vtimezone));
                                g_object_unref(vtimezone);
                            }
                        }
                        g_clear_error(&error);
                        source.zones[tzid] = text;
                    }
                    g_object_unref(param);
                }
                g_object_unref(p);
            }
        }
    }
};

EdsCalendarStore::EdsCalendarStore() : d(std::make_unique<Private>()) {
    d->owner = this;
}

EdsCalendarStore::~EdsCalendarStore() {
    g_cancellable_cancel(d->cancellable.get());
    for (auto& [uid, source] : d->sources) {
        if (source->view) {
            g_signal_handlers_disconnect_by_data(source->view.get(), d.get());
            e_cal_client_view_stop(source->view.get(), nullptr);
        }
    }
    if (d->registry) {
        for (gulong handler : d->registryHandlers)
            g_signal_handler_disconnect(d->registry.get(), handler);
    }
}

void EdsCalendarStore::start(TimePoint from, TimePoint to) {
    d->wantFrom = from.time_since_epoch().count();
    d->wantTo = to.time_since_epoch().count();
    d->viewFrom = d->wantFrom - kViewMarginBefore;
    d->viewTo = d->wantTo + kViewMarginAfter;
    if (d->started)
        return;
    d->started = true;
    e_source_registry_new(d->cancellable.get(), Private::registryReady, d.get());
}

void EdsCalendarStore::setWindow(TimePoint from, TimePoint to) {
    d->wantFrom = from.time_since_epoch().count();
    d->wantTo = to.time_since_epoch().count();
    if (d->wantFrom >= d->viewFrom && d->wantTo <= d->viewTo)
        return;
    d->viewFrom = d->wantFrom - kViewMarginBefore;
    d->viewTo = d->wantTo + kViewMarginAfter;
    for (auto& [uid, source] : d->sources)
        d->openView(*source);
}

void EdsCalendarStore::refresh() {
    d->syncSources();
}

bool EdsCalendarStore::hasCalendars() const {
    return !d->sources.empty();
}

std::vector<CalendarStore::Calendar> EdsCalendarStore::calendars() const {
    std::vector<Calendar> out;
    for (const auto& [uid, source] : d->sources) {
        std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Kivro//EN\r\n";
        for (const auto& [tzid, zone] : source->zones)
            ics += zone;
        for (const auto& [key, object] : source->objects)
            ics += object;
        ics += "END:VCALENDAR\r\n";
        const gchar* name = e_source_get_display_name(source->source.get());
        out.push_back({std::move(ics), source->color, name ? name : ""});
    }
    return out;
}

std::vector<std::string> EdsCalendarStore::ownAddresses() const {
    return d->addresses;
}

} // namespace kivro
