// Test and benchmark helper for X11 windows (no window manager needed):
//   xwin_tool close <window id>
//       asks the window to close as a window manager's close button does (WM_DELETE_WINDOW)
//   xwin_tool click <window id> <x> <y>
//       moves the pointer to (x, y) inside the window and clicks the left button there (events
//       sent to the window directly, as the server would deliver them)
//   xwin_tool warp <window id> <x> <y>
//       moves the real pointer to (x, y) relative to the window, which may lie outside it (the
//       server sends the crossing and motion events a user's hand would); prints "inside" or
//       "outside" as the pointer then is
//   xwin_tool click-here <window id>
//       presses and releases the left button where the pointer rests, with no motion first
//   xwin_tool scroll <window id> <x> <y> <steps>
//       turns the wheel at (x, y) inside the window: steps > 0 scrolls down, < 0 up
//   xwin_tool key <window id> <keys>
//       presses and releases keys as typed on the window, e.g. "Tab", "ctrl+shift+Tab", "space";
//       several are separated by blanks ("Tab Tab space"). Key names are X keysym names.
//   xwin_tool resize <window id> <width> <height>
//       resizes the window as a user would without a window manager (the program's size limits
//       are its own to keep)
//   xwin_tool resize-storm <window id> <times> <pause µs> <WxH> [<WxH>...]
//       resizes the window <times> times, through the sizes in turn, <pause µs> apart, each
//       resize flushed at once without waiting for the program to draw
//   xwin_tool unmap|map <window id>
//       unmaps or maps the window, as a client hiding it would
//   xwin_tool iconify|restore <window id>
//       minimises or restores the window as a window manager does (WM_STATE, then unmap/map)
//   xwin_tool wait-pixel <title> <x> <y> <#rrggbb> <timeout ms>
//       waits until the window titled <title> shows that colour (each channel within 3) at
//       (x, y) inside it; prints the window id. Exit 1 on time-out. It looks at least once, however
//       short the time-out, so "is it that colour now" holds on a loaded machine too.
//   xwin_tool geometry <title>
//       prints the window's inside as "x y width height" on the screen, then its frame extents
//       "left right top bottom" (_NET_FRAME_EXTENTS; zeros without a window manager)
//   xwin_tool mapped
//       until it is ended, prints a line "<window id> <class> <title>" for every top-level window
//       mapped from now on, however briefly it shows (a console window that opens and closes at
//       once); the class is the WM_CLASS class ("-" when there is none)
//   xwin_tool watch-row <title> <y> <x0> <dx> <n> <#rrggbb> <states> <timeout ms>
//       watches the n points (x0 + i dx, y) and prints a line each time the points showing that
//       colour change ('#' that colour, '.' another), skipping states with none, until <states>
//       lines are printed. Exit 1 on time-out. Shows the order in which things appear, whatever
//       the time between them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

int closeWindow(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
  return 0;
}

// One press and release of `button` at (x, y), after moving there unless `motion` is false; the
// wheel is buttons 4 and 5. The events go to the innermost window at that point, as the server
// would send them (Wine draws into a child window of its top-level one).
int press(Display* d, Window w, int x, int y, unsigned button, bool motion = true) {
  for (;;) {
    int cx = 0, cy = 0;
    Window child = None;
    if (!XTranslateCoordinates(d, w, w, x, y, &cx, &cy, &child) || child == None) break;
    Window inner = None;
    XTranslateCoordinates(d, w, child, x, y, &cx, &cy, &inner);
    w = child;
    x = cx;
    y = cy;
  }
  int rootX = x, rootY = y;
  Window unused = None;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rootX, &rootY, &unused);
  auto send = [&](int type, long mask) {
    XEvent e{};
    // Motion and button events share their leading fields.
    XButtonEvent& b = e.xbutton;
    b.type = type;
    b.send_event = True;
    b.display = d;
    b.window = w;
    b.root = DefaultRootWindow(d);
    b.time = CurrentTime;
    b.x = x;
    b.y = y;
    b.x_root = rootX;
    b.y_root = rootY;
    b.same_screen = True;
    if (type != MotionNotify) {
      b.button = button;
      b.state = type == ButtonRelease ? (Button1Mask << (button - 1)) : 0;
    }
    XSendEvent(d, w, True, mask, &e);
    XSync(d, False);
  };
  if (motion) send(MotionNotify, PointerMotionMask);
  send(ButtonPress, ButtonPressMask);
  send(ButtonRelease, ButtonReleaseMask);
  return 0;
}

int click(Display* d, Window w, int x, int y) {
  return press(d, w, x, y, Button1);
}

int warp(Display* d, Window w, int x, int y) {
  XWarpPointer(d, None, w, 0, 0, 0, 0, x, y);
  XSync(d, False);
  Window root, child;
  int rx, ry, wx, wy;
  unsigned mask;
  XWindowAttributes a;
  if (!XQueryPointer(d, w, &root, &child, &rx, &ry, &wx, &wy, &mask) ||
      !XGetWindowAttributes(d, w, &a))
    return 1;
  const bool inside = wx >= 0 && wy >= 0 && wx < a.width && wy < a.height;
  std::printf("%s\n", inside ? "inside" : "outside");
  return 0;
}

// A click where the pointer already is, with no motion before it: what a window sees when the
// pointer comes back to the pixel it left from.
int clickHere(Display* d, Window w) {
  Window root, child;
  int rx, ry, wx, wy;
  unsigned mask;
  if (!XQueryPointer(d, w, &root, &child, &rx, &ry, &wx, &wy, &mask)) return 1;
  return press(d, w, wx, wy, Button1, false);
}

int scroll(Display* d, Window w, int x, int y, int steps) {
  for (int i = 0; i < std::abs(steps); ++i) press(d, w, x, y, steps > 0 ? Button5 : Button4);
  return 0;
}

// One key of a "ctrl+shift+Tab" combination, pressed and released with its modifiers held.
int key(Display* d, Window w, const std::string& combo) {
  unsigned state = 0;
  std::string rest = combo;
  for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
    const std::string mod = rest.substr(0, plus);
    rest = rest.substr(plus + 1);
    if (mod == "ctrl")
      state |= ControlMask;
    else if (mod == "shift")
      state |= ShiftMask;
    else if (mod == "alt")
      state |= Mod1Mask;
    else
      return 2;
  }
  const KeySym sym = XStringToKeysym(rest.c_str());
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
  if (!code) return 2;
  for (int type : {KeyPress, KeyRelease}) {
    XEvent e{};
    XKeyEvent& k = e.xkey;
    k.type = type;
    k.send_event = True;
    k.display = d;
    k.window = w;
    k.root = DefaultRootWindow(d);
    k.time = CurrentTime;
    k.x = k.y = k.x_root = k.y_root = 1;
    k.same_screen = True;
    k.keycode = code;
    k.state = state;
    XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    XSync(d, False);
  }
  return 0;
}

int keys(Display* d, Window w, const std::string& list) {
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(' ', start);
    if (end == std::string::npos) end = list.size();
    if (end > start && key(d, w, list.substr(start, end - start)) != 0) return 2;
    start = end + 1;
  }
  return 0;
}

// WM_STATE is what a window manager sets when it minimises (IconicState) or restores
// (NormalState) a window; clients learn of the change from it.
int setWmState(Display* d, Window w, bool iconic) {
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  const long state[2] = {iconic ? IconicState : NormalState, 0};
  XChangeProperty(d, w, wmState, wmState, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(state), 2);
  if (iconic)
    XUnmapWindow(d, w);
  else
    XMapWindow(d, w);
  XSync(d, False);
  return 0;
}

Window findByTitle(Display* d, Window root, const std::string& title) {
  Window parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(d, kids[i], &name) && name) {
      if (title == name) found = kids[i];
      XFree(name);
    }
  }
  if (kids) XFree(kids);
  return found;
}

bool near(unsigned long pixel, unsigned rgb) {
  const int channels[3][2] = {
      {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>(rgb >> 16)},
      {static_cast<int>((pixel >> 8) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF)},
      {static_cast<int>(pixel & 0xFF), static_cast<int>(rgb & 0xFF)}};
  for (const auto& c : channels)
    if (std::abs(c[0] - c[1]) > 3) return false;
  return true;
}

// The window titled `title` if it is mapped and at least w x h; 0 otherwise.
Window viewable(Display* d, const std::string& title, int w, int h) {
  Window win = findByTitle(d, DefaultRootWindow(d), title);
  XWindowAttributes a;
  if (win && XGetWindowAttributes(d, win, &a) && a.map_state == IsViewable && w <= a.width &&
      h <= a.height)
    return win;
  return 0;
}

int waitPixel(Display* d, const std::string& title, int x, int y, unsigned rgb, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Errors (a window not yet mapped, or gone) are expected while polling.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  do {
    if (Window w = viewable(d, title, x + 1, y + 1)) {
      if (XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap)) {
        const unsigned long pixel = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        if (near(pixel, rgb)) {
          std::printf("0x%lx\n", w);
          return 0;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (std::chrono::steady_clock::now() < until);
  return 1;
}

int geometry(Display* d, const std::string& title) {
  const Window w = findByTitle(d, DefaultRootWindow(d), title);
  XWindowAttributes a;
  if (!w || !XGetWindowAttributes(d, w, &a)) return 1;
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  long extents[4] = {0, 0, 0, 0};
  Atom type;
  int format;
  unsigned long n = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                         XA_CARDINAL, &type, &format, &n, &left, &data) == Success &&
      data) {
    if (format == 32 && n == 4)
      for (int i = 0; i < 4; ++i) extents[i] = reinterpret_cast<long*>(data)[i];
    XFree(data);
  }
  std::printf("%d %d %d %d %ld %ld %ld %ld\n", x, y, a.width, a.height, extents[0], extents[1],
              extents[2], extents[3]);
  return 0;
}

int mapped(Display* d) {
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);
  std::printf("watching\n");
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != MapNotify || e.xmap.event != root) continue;
    char* name = nullptr;
    const bool named = XFetchName(d, e.xmap.window, &name) && name;
    XClassHint hint{};
    const bool classed = XGetClassHint(d, e.xmap.window, &hint) && hint.res_class;
    std::printf("0x%lx %s %s\n", e.xmap.window, classed ? hint.res_class : "-", named ? name : "");
    std::fflush(stdout);
    if (name) XFree(name);
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
  }
}

int resizeStorm(Display* d, Window w, int times, int pauseUs, char** sizes, int count) {
  std::vector<std::pair<unsigned, unsigned>> cycle;
  for (int i = 0; i < count; ++i) {
    unsigned width = 0, height = 0;
    if (std::sscanf(sizes[i], "%ux%u", &width, &height) != 2 || !width || !height) return 2;
    cycle.emplace_back(width, height);
  }
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // the window may end meanwhile
  for (int i = 0; i < times; ++i) {
    const auto [width, height] = cycle[static_cast<size_t>(i) % cycle.size()];
    XResizeWindow(d, w, width, height);
    XFlush(d);
    if (pauseUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
  }
  XSync(d, False);
  return 0;
}

struct Row {
  int y, x0, dx, n;
};

int watchRow(Display* d, const std::string& title, Row row, unsigned rgb, int states,
             int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const int width = row.dx * (row.n - 1) + 1;
  std::string last;
  while (states > 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Window w = viewable(d, title, row.x0 + width, row.y + 1);
    if (!w) continue;
    // One picture of the whole row, so the points are seen at the same moment.
    XImage* img =
        XGetImage(d, w, row.x0, row.y, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
    if (!img) continue;
    std::string now;
    for (int i = 0; i < row.n; ++i) now += near(XGetPixel(img, i * row.dx, 0), rgb) ? '#' : '.';
    XDestroyImage(img);
    if (now == last || now.find('#') == std::string::npos) continue;
    std::printf("%s\n", now.c_str());
    std::fflush(stdout);
    last = now;
    --states;
  }
  return states == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  int rc = 2;
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    rc = closeWindow(d, std::strtoul(argv[2], nullptr, 0));
  } else if (argc == 5 && std::strcmp(argv[1], "click") == 0) {
    rc = click(d, std::strtoul(argv[2], nullptr, 0), std::atoi(argv[3]), std::atoi(argv[4]));
  } else if (argc == 5 && std::strcmp(argv[1], "warp") == 0) {
    rc = warp(d, std::strtoul(argv[2], nullptr, 0), std::atoi(argv[3]), std::atoi(argv[4]));
  } else if (argc == 3 && std::strcmp(argv[1], "click-here") == 0) {
    rc = clickHere(d, std::strtoul(argv[2], nullptr, 0));
  } else if (argc == 6 && std::strcmp(argv[1], "scroll") == 0) {
    rc = scroll(d, std::strtoul(argv[2], nullptr, 0), std::atoi(argv[3]), std::atoi(argv[4]),
                std::atoi(argv[5]));
  } else if (argc == 4 && std::strcmp(argv[1], "key") == 0) {
    rc = keys(d, std::strtoul(argv[2], nullptr, 0), argv[3]);
  } else if (argc == 5 && std::strcmp(argv[1], "resize") == 0) {
    XResizeWindow(d, std::strtoul(argv[2], nullptr, 0), static_cast<unsigned>(std::atoi(argv[3])),
                  static_cast<unsigned>(std::atoi(argv[4])));
    XSync(d, False);
    rc = 0;
  } else if (argc >= 6 && std::strcmp(argv[1], "resize-storm") == 0) {
    rc = resizeStorm(d, std::strtoul(argv[2], nullptr, 0), std::atoi(argv[3]), std::atoi(argv[4]),
                     argv + 5, argc - 5);
  } else if (argc == 3 &&
             (std::strcmp(argv[1], "unmap") == 0 || std::strcmp(argv[1], "map") == 0)) {
    const Window w = std::strtoul(argv[2], nullptr, 0);
    if (argv[1][0] == 'u')
      XUnmapWindow(d, w);
    else
      XMapWindow(d, w);
    XSync(d, False);
    rc = 0;
  } else if (argc == 3 &&
             (std::strcmp(argv[1], "iconify") == 0 || std::strcmp(argv[1], "restore") == 0)) {
    rc = setWmState(d, std::strtoul(argv[2], nullptr, 0), argv[1][0] == 'i');
  } else if (argc == 2 && std::strcmp(argv[1], "mapped") == 0) {
    rc = mapped(d);
  } else if (argc == 3 && std::strcmp(argv[1], "geometry") == 0) {
    rc = geometry(d, argv[2]);
  } else if (argc == 10 && std::strcmp(argv[1], "watch-row") == 0 && argv[7][0] == '#') {
    const Row row{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
    rc = watchRow(d, argv[2], row, static_cast<unsigned>(std::strtoul(argv[7] + 1, nullptr, 16)),
                  std::atoi(argv[8]), std::atoi(argv[9]));
  } else if (argc == 7 && std::strcmp(argv[1], "wait-pixel") == 0 && argv[5][0] == '#') {
    rc = waitPixel(d, argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                   static_cast<unsigned>(std::strtoul(argv[5] + 1, nullptr, 16)),
                   std::atoi(argv[6]));
  }
  XCloseDisplay(d);
  return rc;
}
