// A small X client for the end-to-end run of the program under Xvfb:
//   quillmark-xtool find TEXT    prints the title of every window whose title contains TEXT;
//                                exit status 1 when there is none
//   quillmark-xtool close TEXT   asks those windows to close (WM_DELETE_WINDOW, as a close box)
//   quillmark-xtool grab FILE [TEXT]  saves the whole screen, or the first window whose title
//                                contains TEXT, as a PNG
// The display is the one DISPLAY names.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

template <class T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

struct TWindowTitle {
  xcb_window_t Window;
  std::string Title;
};

class TXConnection {
public:
  TXConnection() : FConnection(xcb_connect(nullptr, &FScreenNumber)) {}
  ~TXConnection() { xcb_disconnect(FConnection); }
  TXConnection(const TXConnection&) = delete;
  TXConnection& operator=(const TXConnection&) = delete;

  bool IsOpen() const { return xcb_connection_has_error(FConnection) == 0; }
  xcb_connection_t* Get() const { return FConnection; }

  xcb_window_t Root() const
  {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
    for (int index = 0; index < FScreenNumber; ++index)
      xcb_screen_next(&screens);
    return screens.data->root;
  }

  xcb_atom_t Atom(const char* aName) const
  {
    TReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            FConnection,
            xcb_intern_atom(FConnection, 0, static_cast<std::uint16_t>(std::strlen(aName)), aName),
            nullptr),
        &std::free);
    if (!reply)
      return XCB_ATOM_NONE;
    return reply->atom;
  }

  std::string TextProperty(xcb_window_t aWindow, xcb_atom_t aProperty, xcb_atom_t aType) const
  {
    TReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            FConnection, xcb_get_property(FConnection, 0, aWindow, aProperty, aType, 0, 1024),
            nullptr),
        &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) <= 0)
      return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  }

  std::vector<xcb_window_t> Children(xcb_window_t aWindow) const
  {
    TReply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, aWindow), nullptr),
        &std::free);
    if (!reply)
      return {};
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    return {children, children + xcb_query_tree_children_length(reply.get())};
  }

private:
  int FScreenNumber = 0;
  xcb_connection_t* FConnection;
};

void CollectTitled(const TXConnection& anX, xcb_window_t aWindow, const std::string& aText,
                   std::vector<TWindowTitle>& aFound)
{
  const xcb_atom_t netName = anX.Atom("_NET_WM_NAME");
  const xcb_atom_t utf8 = anX.Atom("UTF8_STRING");
  for (xcb_window_t child : anX.Children(aWindow)) {
    std::string title = anX.TextProperty(child, netName, utf8);
    if (title.empty())
      title = anX.TextProperty(child, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    if (!title.empty() && title.find(aText) != std::string::npos)
      aFound.push_back({child, title});
    CollectTitled(anX, child, aText, aFound);
  }
}

std::vector<TWindowTitle> FindWindows(const TXConnection& anX, const std::string& aText)
{
  std::vector<TWindowTitle> found;
  CollectTitled(anX, anX.Root(), aText, found);
  return found;
}

int Find(const TXConnection& anX, const std::string& aText)
{
  const std::vector<TWindowTitle> found = FindWindows(anX, aText);
  for (const TWindowTitle& window : found)
    std::cout << window.Title << '\n';
  return found.empty() ? 1 : 0;
}

int Close(const TXConnection& anX, const std::string& aText)
{
  const std::vector<TWindowTitle> found = FindWindows(anX, aText);
  const xcb_atom_t protocols = anX.Atom("WM_PROTOCOLS");
  const xcb_atom_t deleteWindow = anX.Atom("WM_DELETE_WINDOW");
  for (const TWindowTitle& window : found) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window.Window;
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(anX.Get(), 0, window.Window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
  }
  xcb_flush(anX.Get());
  return found.empty() ? 1 : 0;
}

int Grab(char** argv, const char* aFileName, const char* aTitleText)
{
  WId window = 0;  // the root window: the whole screen
  if (aTitleText != nullptr) {
    const TXConnection x;
    const std::vector<TWindowTitle> found = x.IsOpen() ? FindWindows(x, aTitleText)
                                                       : std::vector<TWindowTitle>{};
    if (found.empty()) {
      std::cerr << "quillmark-xtool: no window titled like \"" << aTitleText << "\"\n";
      return 1;
    }
    window = found.front().Window;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  int qtArgc = 1;  // Qt sees the program name only
  QGuiApplication application(qtArgc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr || !screen->grabWindow(window).save(QString::fromLocal8Bit(aFileName), "PNG")) {
    std::cerr << "quillmark-xtool: cannot grab the screen into " << aFileName << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "grab" && (argc == 3 || argc == 4))
    return Grab(argv, argv[2], argc == 4 ? argv[3] : nullptr);
  if (argc != 3) {
    std::cerr << "usage: quillmark-xtool find|close TEXT | grab FILE [TEXT]\n";
    return 2;
  }
  TXConnection x;
  if (!x.IsOpen()) {
    std::cerr << "quillmark-xtool: cannot connect to the X display\n";
    return 2;
  }
  if (command == "find")
    return Find(x, argv[2]);
  if (command == "close")
    return Close(x, argv[2]);
  std::cerr << "quillmark-xtool: unknown command " << command << '\n';
  return 2;
}
