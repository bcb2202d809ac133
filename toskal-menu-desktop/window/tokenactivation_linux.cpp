#include "tokenactivation.h"

#include "xdg-activation-v1-client-protocol.h"

#include <QDebug>
#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>

namespace TokenActivation
{

namespace
{

// The program's own binding of the global, made on a queue of its own: the
// toolkit's plug-in reads the display's default queue, and its dispatch must
// never run our listeners or miss its own events for our round trip.
struct Binding {
    wl_event_queue* queue = nullptr;
    xdg_activation_v1* activation = nullptr;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* binding = static_cast<Binding*>(data);
    if (!binding->activation && std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        binding->activation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

void onGlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemoved};

wl_display* toolkitDisplay()
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<wl_display*>(native->nativeResourceForIntegration("display")) : nullptr;
}

Binding bind()
{
    Binding binding;
    wl_display* display = toolkitDisplay();
    if (!display)
        return binding;
    binding.queue = wl_display_create_queue(display);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), binding.queue);
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    wl_registry_add_listener(registry, &registryListener, &binding);
    // One round trip brings every global the compositor offers.
    if (wl_display_roundtrip_queue(display, binding.queue) < 0)
        qDebug() << "The compositor's globals could not be read; no activation tokens";
    wl_registry_destroy(registry);
    qDebug() << (binding.activation ? "The compositor offers activation tokens (xdg-activation)"
                                    : "The compositor offers no activation tokens (xdg-activation)");
    return binding;
}

// Kept for the program's life: the display outlives every window.
const Binding& binding()
{
    static const Binding kept = bind();
    return kept;
}

} // namespace

bool isOffered()
{
    return binding().activation != nullptr;
}

bool activate(QWindow* window, const QString& token)
{
    if (!window || token.isEmpty() || !isOffered())
        return false;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
    if (!surface)
        return false;
    xdg_activation_v1_activate(binding().activation, token.toUtf8().constData(), surface);
    wl_display_flush(toolkitDisplay());
    return true;
}

} // namespace TokenActivation
