/*
 * Asks the X server itself, through the xcb connection Qt's X11 platform already holds, for a
 * window's frame margins, for where its client area stands on the root window, and whether a
 * window manager has announced itself. Each query gets a connection only when the application runs
 * on X11, and a window query also needs a native window. Otherwise, and in builds without xcb, it
 * returns false. The atoms are interned once per process, in function-local statics, by the first
 * call that reaches them.
 */
#include "platform/windowframe.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace platform {

#if QT_CONFIG(xcb)
namespace {
xcb_connection_t* Connection() {
  if (!qGuiApp) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}
// A window without a native handle has no X window id yet; checking here keeps winId() below from
// creating one.
xcb_connection_t* Connection(const QWindow* window) {
  if (!window || !window->handle()) return nullptr;
  return Connection();
}
// With only_if_exists 0 the server creates the atom if it is absent. A failed request gives no
// reply, so the result is XCB_ATOM_NONE. The reply is allocated by xcb and freed with free().
xcb_atom_t Atom(xcb_connection_t* c, const char* name, size_t length) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(length), name), nullptr);
  const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  return atom;
}
}  // namespace
#endif

bool WindowFrameExtents(const QWindow* window, QMargins& margins) {
#if QT_CONFIG(xcb)
  xcb_connection_t* c = Connection(window);
  if (!c) return false;
  static const xcb_atom_t extents = [c] {
    const char name[] = "_NET_FRAME_EXTENTS";
    return Atom(c, name, sizeof name - 1);
  }();
  if (extents == static_cast<xcb_atom_t>(XCB_ATOM_NONE)) return false;
  // Left, right, top, bottom.
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()), extents, XCB_ATOM_CARDINAL, 0, 4),
      nullptr);
  bool told = false;
  // The length is in bytes: four 32-bit cardinals make 16.
  if (r && r->format == 32 && xcb_get_property_value_length(r) == 16) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
    // A frame wider than the screen is no frame.
    told = v[0] < 4096 && v[1] < 4096 && v[2] < 4096 && v[3] < 4096;
    // QMargins takes left, top, right, bottom, so the property's order is rearranged: extents 2,
    // 2, 28, 2 give QMargins(2, 28, 2, 2).
    if (told)
      margins = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                         static_cast<int>(v[3]));
  }
  std::free(r);
  return told;
#else
  (void)window;
  (void)margins;
  return false;
#endif
}

bool WindowClientOrigin(const QWindow* window, QPoint& origin) {
#if QT_CONFIG(xcb)
  xcb_connection_t* c = Connection(window);
  if (!c) return false;
  const auto win = static_cast<xcb_window_t>(window->winId());
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
  if (!g) return false;
  // The geometry reply is needed only for the window's root, which the translation below is made
  // against.
  const xcb_window_t root = g->root;
  std::free(g);
  // Translating the window's point 0,0 into root coordinates gives the client area's top-left on
  // the screen, whatever windows the manager has put in between.
  xcb_translate_coordinates_reply_t* t =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, root, 0, 0), nullptr);
  if (!t) return false;
  origin = QPoint(t->dst_x, t->dst_y);
  std::free(t);
  return true;
#else
  (void)window;
  (void)origin;
  return false;
#endif
}

bool WindowManagerRunning() {
#if QT_CONFIG(xcb)
  xcb_connection_t* c = Connection();
  if (!c) return false;
  static const xcb_atom_t check = [c] {
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    return Atom(c, name, sizeof name - 1);
  }();
  if (check == static_cast<xcb_atom_t>(XCB_ATOM_NONE)) return false;
  // This is the root window of the connection's first screen.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
  // The property holds one window id (4 bytes). Its presence alone counts as a running manager;
  // the window it names is not checked.
  const bool running = r && r->format == 32 && xcb_get_property_value_length(r) == 4;
  std::free(r);
  return running;
#else
  return false;
#endif
}

}  // namespace platform
