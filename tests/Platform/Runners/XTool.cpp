// A small X client for the end-to-end run of the program under Xvfb:
//   quillmark-xtool find TEXT    prints the title of every window whose title contains TEXT;
//                                exit status 1 when there is none
//   quillmark-xtool close TEXT   asks those windows to close (WM_DELETE_WINDOW, as a close box)
//   quillmark-xtool grab FILE [TEXT]  saves the whole screen, or the first window whose title
//                                contains TEXT, as a PNG
//   quillmark-xtool key TEXT CHORD...  gives the first window whose title contains TEXT the
//                                keyboard focus and types each chord through the XTEST
//                                extension, as a keyboard would: "ctrl+shift+c", "F8", "Home"
//   quillmark-xtool clipboard    prints the text on the clipboard
// The display is the one DISPLAY names.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <QClipboard>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// xcb hands out replies allocated with malloc, so they are released with free. The deleter is a
// plain function pointer, so each reply has to be given &std::free explicitly.
template <class T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

struct TWindowTitle {
    xcb_window_t Window;
    std::string Title;
};

// Owns the connection to the X server. Copying is off because two owners would disconnect it
// twice.
class TXConnection {
public:
    // The null name makes xcb take the display from DISPLAY; the number of the screen chosen there
    // is written to FScreenNumber.
    TXConnection() : FConnection(xcb_connect(nullptr, &FScreenNumber)) {}
    // xcb_connect returns an object even when it fails, and that one has to be disconnected too,
    // so there is no check here.
    ~TXConnection() { xcb_disconnect(FConnection); }
    TXConnection(const TXConnection&) = delete;
    TXConnection& operator=(const TXConnection&) = delete;

    bool IsOpen() const { return xcb_connection_has_error(FConnection) == 0; }
    xcb_connection_t* Get() const { return FConnection; }

    xcb_window_t Root() const
    {
        // The setup lists the screens one after another with no access by index, so the iterator
        // is moved on FScreenNumber times; for screen 0 it stays on the first.
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
        for (int index = 0; index < FScreenNumber; ++index)
            xcb_screen_next(&screens);
        return screens.data->root;
    }

    xcb_atom_t Atom(const char* aName) const
    {
        // The 0 asks the server to create the atom when it does not exist yet, so XCB_ATOM_NONE
        // means that the request itself failed.
        TReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(
                FConnection, xcb_intern_atom(FConnection, 0, static_cast<std::uint16_t>(std::strlen(aName)), aName),
                nullptr),
            &std::free);
        if (!reply)
            return XCB_ATOM_NONE;
        return reply->atom;
    }

    std::string TextProperty(xcb_window_t aWindow, xcb_atom_t aProperty, xcb_atom_t aType) const
    {
        // The length is counted in units of four bytes, so 1024 reads at most 4096 bytes. A
        // property of another type comes back without a value and gives an empty string, as a
        // missing one does.
        TReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(FConnection, xcb_get_property(FConnection, 0, aWindow, aProperty, aType, 0, 1024),
                                   nullptr),
            &std::free);
        if (!reply || xcb_get_property_value_length(reply.get()) <= 0)
            return {};
        // The value has no terminating zero, so the string is built from its length.
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    std::vector<xcb_window_t> Children(xcb_window_t aWindow) const
    {
        TReply<xcb_query_tree_reply_t> reply(
            xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, aWindow), nullptr), &std::free);
        // A window can vanish between being listed and being asked; it then simply has no
        // children.
        if (!reply)
            return {};
        const xcb_window_t* children = xcb_query_tree_children(reply.get());
        return {children, children + xcb_query_tree_children_length(reply.get())};
    }

private:
    // Must stay declared before FConnection. Members are initialised in this order, so the 0 is
    // set first and xcb_connect then writes the real number; the other way round the 0 would
    // overwrite it.
    int FScreenNumber = 0;
    xcb_connection_t* FConnection;
};

void CollectTitled(const TXConnection& anX, xcb_window_t aWindow, const std::string& aText,
                   std::vector<TWindowTitle>& aFound)
{
    const xcb_atom_t netName = anX.Atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = anX.Atom("UTF8_STRING");
    for (xcb_window_t child : anX.Children(aWindow)) {
        // The UTF-8 title is preferred; the older WM_NAME is read only when there is none.
        std::string title = anX.TextProperty(child, netName, utf8);
        if (title.empty())
            title = anX.TextProperty(child, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        // An empty aText is found in every title, so it matches every window that has one.
        if (!title.empty() && title.find(aText) != std::string::npos)
            aFound.push_back({child, title});
        // Goes on below a window whether it matched or not. A parent is therefore listed before
        // its children, and "the first window" of the commands is the first one met on this walk.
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
    // The exit status lets a script test whether a window is there: 0 when at least one was found,
    // 1 when none was.
    return found.empty() ? 1 : 0;
}

int Close(const TXConnection& anX, const std::string& aText)
{
    const std::vector<TWindowTitle> found = FindWindows(anX, aText);
    const xcb_atom_t protocols = anX.Atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = anX.Atom("WM_DELETE_WINDOW");
    for (const TWindowTitle& window : found) {
        // Zeroed as a whole, so the fields not set below go out as 0.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        // The data is read as 32-bit values, which is why data32 is filled.
        message.format = 32;
        message.window = window.Window;
        message.type = protocols;
        message.data.data32[0] = deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask the server sends the event to the client that created the
        // window.
        xcb_send_event(anX.Get(), 0, window.Window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    }
    // xcb only queues requests. Without the flush they could be lost when the connection closes at
    // the end of the program.
    xcb_flush(anX.Get());
    return found.empty() ? 1 : 0;
}

// The X keysyms the scenarios type (X protocol values, as keysymdef.h gives them).
std::optional<xcb_keysym_t> KeysymNamed(const std::string& aName)
{
    static const std::map<std::string, xcb_keysym_t> named{
        {"ctrl", 0xffe3}, {"shift", 0xffe1}, {"alt", 0xffe9},    {"Home", 0xff50}, {"End", 0xff57},
        {"Up", 0xff52},   {"Down", 0xff54},  {"Return", 0xff0d}, {"Tab", 0xff09},  {"Escape", 0xff1b},
        {"F1", 0xffbe},   {"F2", 0xffbf},    {"F3", 0xffc0},     {"F4", 0xffc1},   {"F5", 0xffc2},
        {"F6", 0xffc3},   {"F7", 0xffc4},    {"F8", 0xffc5},     {"F9", 0xffc6},   {"F10", 0xffc7}};
    if (const auto found = named.find(aName); found != named.end())
        return found->second;
    // The keysym of a letter or digit is its ASCII code. Capitals are lowered because KeycodeOf
    // looks at the unshifted column only: "C" and "c" are the same key, and shift has to be named
    // apart.
    if (aName.size() == 1 && std::isalnum(static_cast<unsigned char>(aName[0])))
        return static_cast<xcb_keysym_t>(std::tolower(static_cast<unsigned char>(aName[0])));
    return std::nullopt;
}

// Keeps a copy of the server's keyboard map, read once, and turns keysyms into the keycodes that
// XTEST needs. It refers to the connection without owning it, so the connection must outlive it.
class TKeyboard {
public:
    explicit TKeyboard(const TXConnection& anX) : FX(anX)
    {
        const xcb_setup_t* setup = xcb_get_setup(FX.Get());
        FMinKeycode = setup->min_keycode;
        // Both ends count: keycodes 8 to 255 make 248, which still fits the 8-bit field of the
        // request.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        TReply<xcb_get_keyboard_mapping_reply_t> reply(
            xcb_get_keyboard_mapping_reply(
                FX.Get(), xcb_get_keyboard_mapping(FX.Get(), setup->min_keycode, static_cast<std::uint8_t>(count)),
                nullptr),
            &std::free);
        // FPerKeycode stays 0 then, and KeycodeOf finds no key for anything.
        if (!reply)
            return;
        FPerKeycode = reply->keysyms_per_keycode;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
        // Copied, because the list lies inside the reply, which is freed at the end of the
        // constructor.
        FKeysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
    }

    // The key that gives aKeysym without modifiers (the first column of the map).
    std::optional<xcb_keycode_t> KeycodeOf(xcb_keysym_t aKeysym) const
    {
        // The map is one flat list with FPerKeycode entries for each key, so this steps from first
        // entry to first entry. With 7 entries and a lowest keycode of 8, index 308 is key 8 + 308
        // / 7 = 52. The test for 0 keeps the step and the division valid.
        for (std::size_t index = 0; FPerKeycode != 0 && index < FKeysyms.size(); index += FPerKeycode) {
            if (FKeysyms[index] == aKeysym)
                return static_cast<xcb_keycode_t>(FMinKeycode + index / FPerKeycode);
        }
        return std::nullopt;
    }

    void Send(std::uint8_t aType, xcb_keycode_t aKey) const
    {
        // In this request the time is a delay, and XCB_CURRENT_TIME is 0, so the event takes place
        // at once.
        xcb_test_fake_input(FX.Get(), aType, aKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

private:
    const TXConnection& FX;
    xcb_keycode_t FMinKeycode = 0;
    std::size_t FPerKeycode = 0;
    std::vector<xcb_keysym_t> FKeysyms;
};

// "ctrl+shift+c": the modifiers pressed in order, the key pressed and released, the modifiers
// released in the reverse order.
bool TypeChord(const TXConnection& anX, const TKeyboard& aKeyboard, const std::string& aChord)
{
    // All keys are looked up before any is pressed. A chord with an unknown part, such as
    // "ctrl+foo", thus returns without leaving ctrl held down.
    std::vector<xcb_keycode_t> keys;
    std::stringstream parts(aChord);
    for (std::string part; std::getline(parts, part, '+');) {
        const std::optional<xcb_keysym_t> keysym = KeysymNamed(part);
        const std::optional<xcb_keycode_t> key = keysym ? aKeyboard.KeycodeOf(*keysym) : std::nullopt;
        if (!key) {
            std::cerr << "quillmark-xtool: no key for \"" << part << "\" in \"" << aChord << "\"\n";
            return false;
        }
        keys.push_back(*key);
    }
    for (xcb_keycode_t key : keys)
        aKeyboard.Send(XCB_KEY_PRESS, key);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        aKeyboard.Send(XCB_KEY_RELEASE, *key);
    xcb_flush(anX.Get());
    // The receiver reads its events as they come: one chord at a time.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return true;
}

int Key(const TXConnection& anX, const std::string& aText, const std::vector<std::string>& aChords)
{
    const std::vector<TWindowTitle> found = FindWindows(anX, aText);
    if (found.empty()) {
        std::cerr << "quillmark-xtool: no window titled like \"" << aText << "\"\n";
        return 1;
    }
    // No window manager runs: the focus is given as one would give it.
    xcb_set_input_focus(anX.Get(), XCB_INPUT_FOCUS_POINTER_ROOT, found.front().Window, XCB_CURRENT_TIME);
    xcb_flush(anX.Get());
    // Gives the window time to notice the focus before the first key arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const TKeyboard keyboard(anX);
    // Stops at the first chord that cannot be typed; the chords before it have been sent already.
    // Status 2 sets this apart from 1, no such window.
    for (const std::string& chord : aChords) {
        if (!TypeChord(anX, keyboard, chord))
            return 2;
    }
    return 0;
}

int Clipboard(char** argv)
{
    // Qt picks its platform while the application object is built, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // QGuiApplication keeps a reference to the count, so it must be a variable that lives as long
    // as the application.
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    std::cout << QGuiApplication::clipboard()->text().toStdString();
    return 0;
}

int Grab(char** argv, const char* aFileName, const char* aTitleText)
{
    WId window = 0; // the root window: the whole screen
    if (aTitleText != nullptr) {
        // Used for the search only and closed before Qt opens its own connection. The window's
        // number belongs to the server, so it still holds there.
        const TXConnection x;
        // A display that cannot be reached ends up in the same message and status as a title that
        // is not found.
        const std::vector<TWindowTitle> found = x.IsOpen() ? FindWindows(x, aTitleText) : std::vector<TWindowTitle>{};
        if (found.empty()) {
            std::cerr << "quillmark-xtool: no window titled like \"" << aTitleText << "\"\n";
            return 1;
        }
        window = found.front().Window;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int qtArgc = 1; // Qt sees the program name only
    QGuiApplication application(qtArgc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    // A failed grab gives an empty pixmap, which save() refuses, so one check covers the grab and
    // the writing.
    if (screen == nullptr || !screen->grabWindow(window).save(QString::fromLocal8Bit(aFileName), "PNG")) {
        std::cerr << "quillmark-xtool: cannot grab the screen into " << aFileName << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    // Grab and clipboard are dealt with before the general checks: they build a Qt application
    // instead of using the connection below, and their argument counts differ.
    if (command == "grab" && (argc == 3 || argc == 4))
        return Grab(argv, argv[2], argc == 4 ? argv[3] : nullptr);
    if (command == "clipboard" && argc == 2)
        return Clipboard(argv);
    // Four are needed at least: the program, "key", TEXT and one chord.
    const bool keyUsage = command == "key" && argc >= 4;
    if (argc != 3 && !keyUsage) {
        std::cerr << "usage: quillmark-xtool find|close TEXT | grab FILE [TEXT] | key TEXT CHORD... | clipboard\n";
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
    // The chords start at index 3, after the program, the command and the title.
    if (command == "key")
        return Key(x, argv[2], std::vector<std::string>(argv + 3, argv + argc));
    // Reached by any other command with one argument, as that passes the count check above.
    std::cerr << "quillmark-xtool: unknown command " << command << '\n';
    return 2;
}
