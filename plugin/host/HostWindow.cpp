// Compiled outside the unity batches: Xlib's headers define macros (Bool, Status, None ...)
// that clash with the host's names, so they come after every host header.
#include "HostWindow.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <string>

#include "GeDialog.h"
#include "HostCanvas.h"
#include "HostInput.h"
#include "HostState.h"
#include "MainLoop.h"
#include "iCustomGui.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

namespace {

// A held button with no pointer event for this long is taken as released, so that a drag
// loop of the plug-in cannot hang on a lost release.
constexpr auto kLiveGestureBound = std::chrono::seconds(60);
// A window manager that is still starting can lose a map request (openbox does, now and then,
// right after it announced itself): a window not yet mapped asks again this often.
constexpr auto kMapAgain = std::chrono::seconds(2);

Int32 qualifierOf(unsigned state)
{
    return ((state & ShiftMask) ? QSHIFT : 0) | ((state & ControlMask) ? QCTRL : 0) | ((state & Mod1Mask) ? QALT : 0);
}

// The host's key channel of an X key: letters as their capitals, the delete key as the host's.
Int32 keyChannel(KeySym sym)
{
    if (sym >= XK_a && sym <= XK_z)
        return Int32('A' + (sym - XK_a));
    if (sym == XK_Delete || sym == XK_KP_Delete)
        return KEY_DELETE;
    return Int32(sym);
}

} // namespace

struct HostWindow::X
{
    Display* display = nullptr;
    // The connection broke: Xlib takes no more requests on it but its close.
    std::atomic<bool> lost {false};
    std::string title;
    Atom deleteWindow = 0;
    cairo_surface_t* surface = nullptr;
    int width = 0, height = 0;
    std::shared_ptr<HostWindow*> token;
};

// Xlib ends the process once a connection breaks (the server went or dropped the client), after
// its I/O error handler: the window's own exit handler reports it as a broken host rule instead,
// which fails the running test, and the window makes no request on that connection again.
void HostWindow::connectionLost(void* window)
{
    HostWindow& w = *static_cast<HostWindow*>(window);
    if (w.x_->lost.exchange(true))
        return;
    w.mapped_ = false;
    HostState::get().violation("the X connection of the window \"" + w.x_->title + "\" broke");
}

std::unique_ptr<HostWindow> HostWindow::open(GeDialog& dialog, const std::string& display)
{
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr)
    {
        HostState::get().console("Cannot show the dialog: the display " + display + " does not open");
        return nullptr;
    }
    std::unique_ptr<HostWindow> w(new HostWindow());
    w->x_ = std::make_unique<X>();
    w->x_->display = d;
    w->x_->token = std::make_shared<HostWindow*>(w.get());
    w->dialog_ = &dialog;
    w->x_->title = dialog.GetTitle().GetStdString();
    // Xlib's own handler of a broken connection ends the process before any exit handler runs;
    // this one only says so, and leaves the ending to each connection's exit handler (Xlib's
    // exits, the window's does not).
    static const bool returningHandler = [] {
        XSetIOErrorHandler([](Display* broken) {
            std::fprintf(stderr, "X connection to %s broke\n", DisplayString(broken));
            return 0;
        });
        return true;
    }();
    (void)returningHandler;
    XSetIOErrorExitHandler(d, [](Display*, void* window) { connectionLost(window); }, w.get());
    const std::unique_ptr<HostCanvas> picture = dialog.HostPaint();
    w->x_->width = picture ? picture->width() : 100;
    w->x_->height = picture ? picture->height() : 100;
    const int screen = DefaultScreen(d);
    w->window_ = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, unsigned(w->x_->width), unsigned(w->x_->height), 0, 0, 0);
    XStoreName(d, w->window_, dialog.GetTitle().GetStdString().c_str());
    XSelectInput(d, w->window_, ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | StructureNotifyMask);
    w->x_->deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w->window_, &w->x_->deleteWindow, 1);
    w->x_->surface = cairo_xlib_surface_create(d, w->window_, DefaultVisual(d, screen), w->x_->width, w->x_->height);
    XMapWindow(d, w->window_);
    XFlush(d);
    w->mapAsked_ = std::chrono::steady_clock::now();
    HostState::get().record("window", {Int64(w->window_), w->x_->width, w->x_->height}, dialog.GetTitle().GetStdString());

    if (pipe(w->wakeFd_) != 0)
        w->wakeFd_[0] = w->wakeFd_[1] = -1;
    HostWindow* self = w.get();
    const int xfd = ConnectionNumber(d);
    w->watcher_ = std::thread([self, xfd] {
        while (!self->stop_.load())
        {
            // While a pump is asked for, only the wake pipe is watched (the connection stays
            // readable until the main loop reads it). Xlib may also have read events into its
            // own queue during a request of the main thread, leaving the connection quiet: a
            // pump is asked for every tenth of a second as well.
            pollfd fds[2] = {{self->wakeFd_[0], POLLIN, 0}, {xfd, POLLIN, 0}};
            const bool watchConnection = !self->pumpAsked_.load() && !self->x_->lost.load();
            const int ready = poll(fds, watchConnection ? 2 : 1, 100);
            if (ready < 0)
                continue;
            if (ready == 0)
                fds[1].revents = POLLIN;
            if (fds[0].revents & POLLIN)
            {
                char drain[16];
                (void)read(self->wakeFd_[0], drain, sizeof drain);
            }
            if (watchConnection && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) && !self->stop_.load())
            {
                self->pumpAsked_ = true;
                std::weak_ptr<HostWindow*> token = self->x_->token;
                MainLoop::get().postCall([token] {
                    if (auto alive = token.lock())
                        (*alive)->pump();
                });
            }
        }
    });
    return w;
}

HostWindow::~HostWindow()
{
    stop_ = true;
    if (wakeFd_[1] >= 0)
        (void)write(wakeFd_[1], "s", 1);
    if (watcher_.joinable())
        watcher_.join();
    for (int fd : wakeFd_)
        if (fd >= 0)
            close(fd);
    if (x_)
    {
        x_->token.reset();
        // A broken connection is let go as it is: Cairo's surface and Xlib's close would still
        // talk over it (Cairo waits on it for good).
        if (x_->lost.load())
            return;
        if (x_->surface)
            cairo_surface_destroy(x_->surface);
        XDestroyWindow(x_->display, window_);
        XCloseDisplay(x_->display);
    }
}

void HostWindow::repaint()
{
    if (dialog_ == nullptr || x_->lost.load())
        return;
    const std::unique_ptr<HostCanvas> picture = dialog_->HostPaint();
    if (!picture || !picture->surface())
        return;
    if (picture->width() != x_->width || picture->height() != x_->height)
    {
        x_->width = picture->width(), x_->height = picture->height();
        XResizeWindow(x_->display, window_, unsigned(x_->width), unsigned(x_->height));
        cairo_xlib_surface_set_size(x_->surface, x_->width, x_->height);
    }
    cairo_t* cr = cairo_create(x_->surface);
    cairo_set_source_surface(cr, picture->surface(), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(x_->surface);
    XFlush(x_->display);
}

bool HostWindow::saveShot(const std::string& path)
{
    if (!mapped_ || x_->lost.load() || x_->width <= 0 || x_->height <= 0)
        return false;
    XSync(x_->display, False);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, x_->width, x_->height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, x_->surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && cairo_surface_write_to_png(image, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(image);
    return ok;
}

void HostWindow::pump()
{
    dispatching_ = true;
    while (dialog_ != nullptr && !x_->lost.load() && XPending(x_->display) > 0)
    {
        XEvent e;
        XNextEvent(x_->display, &e);
        dispatch(&e);
    }
    dispatching_ = false;
    if (dialog_ != nullptr && !x_->lost.load() && !everMapped_ && std::chrono::steady_clock::now() - mapAsked_ > kMapAgain)
    {
        XMapWindow(x_->display, window_);
        XFlush(x_->display);
        mapAsked_ = std::chrono::steady_clock::now();
    }
    pumpAsked_ = false;
    if (wakeFd_[1] >= 0)
        (void)write(wakeFd_[1], "p", 1);
}

void HostWindow::dispatch(void* event)
{
    XEvent& e = *static_cast<XEvent*>(event);
    if (dialog_ == nullptr)
        return;
    switch (e.type)
    {
    case MapNotify:
        mapped_ = everMapped_ = true;
        HostState::get().record("window mapped", {Int64(window_)});
        repaint();
        break;
    case UnmapNotify: mapped_ = false; break;
    case Expose:
        if (e.xexpose.count == 0)
            repaint();
        break;
    case ButtonPress:
        if (e.xbutton.button >= Button1 && e.xbutton.button <= Button3)
            deliverPress(int(e.xbutton.button), e.xbutton.x, e.xbutton.y, e.xbutton.state, e.xbutton.time);
        else if (e.xbutton.button == Button4 || e.xbutton.button == Button5)
        {
            const Int32 delta = e.xbutton.button == Button4 ? 120 : -120;
            // The wheel goes to the user area under the pointer, else scrolls the group there.
            if (GeUserArea* area = HostAreaAt(dialog_->HostRoot(), e.xbutton.x, e.xbutton.y))
                area->InputEvent(HostInput::event(BFM_INPUT_MOUSE, BFM_INPUT_MOUSEWHEEL, e.xbutton.x, e.xbutton.y, delta, qualifierOf(e.xbutton.state)));
            else
                dialog_->HostWheel(e.xbutton.x, e.xbutton.y, delta);
        }
        break;
    case MotionNotify:
        // The pointer moved over the window without a held button: the host asks for the
        // cursor information there.
        HostInput::get().setPointer(e.xmotion.x, e.xmotion.y);
        dialog_->HostCursorInfo(e.xmotion.x, e.xmotion.y);
        break;
    case KeyPress:
    {
        char text[8] = {0};
        KeySym sym = 0;
        XLookupString(&e.xkey, text, sizeof text - 1, &sym, nullptr);
        // Shift, Control and Alt alone are qualifiers of the keys and buttons, not keys.
        if (IsModifierKey(sym))
            break;
        if (GeUserArea* area = HostAreaAt(dialog_->HostRoot(), e.xkey.x, e.xkey.y))
            area->InputEvent(HostInput::event(BFM_INPUT_KEYBOARD, keyChannel(sym), e.xkey.x, e.xkey.y, 1, qualifierOf(e.xkey.state)));
        break;
    }
    case ClientMessage:
        if (Atom(e.xclient.data.l[0]) == x_->deleteWindow)
            dialog_->Close();
        break;
    default: break;
    }
}

void HostWindow::deliverPress(int button, int x, int y, unsigned state, unsigned long time)
{
    // X numbers the buttons left 1, middle 2, right 3; the host left 1, right 2, middle 3.
    const Int32 channel = button == Button1 ? BFM_INPUT_MOUSELEFT : (button == Button3 ? BFM_INPUT_MOUSERIGHT : BFM_INPUT_MOUSEMIDDLE);
    const HostInput::Press press {channel, x, y, time};
    const bool doubleClick = HostInput::doubleClick(lastPress_, press);
    lastPress_ = doubleClick ? HostInput::Press() : press;
    GeUserArea* area = HostAreaAt(dialog_->HostRoot(), x, y);
    if (area == nullptr)
    {
        // Outside the user areas the left button presses the dialog's own gadgets.
        if (channel == BFM_INPUT_MOUSELEFT)
            dialog_->HostClick(x, y);
        return;
    }
    const Int32 qualifier = qualifierOf(state);
    liveButton_ = button;
    HostInput& input = HostInput::get();
    input.setPointer(x, y);
    input.startLiveGesture(channel, qualifier, [this](GestureSample& s) {
        int px = s.x, py = s.y;
        bool held = false;
        if (nextLiveSample(px, py, held))
            s = GestureSample {px, py, held};
        else
            s.held = false;
    });
    HostState::get().record("window press", {channel, x, y});
    area->InputEvent(HostInput::event(BFM_INPUT_MOUSE, channel, x, y, 1, qualifier, doubleClick));
    input.endGesture();
    liveButton_ = 0;
}

bool HostWindow::nextLiveSample(int& x, int& y, bool& held)
{
    if (liveButton_ == 0 || dialog_ == nullptr)
        return false;
    const auto giveUp = std::chrono::steady_clock::now() + kLiveGestureBound;
    while (std::chrono::steady_clock::now() < giveUp && !x_->lost.load())
    {
        if (XPending(x_->display) == 0)
        {
            pollfd fd {ConnectionNumber(x_->display), POLLIN, 0};
            poll(&fd, 1, 100);
            continue;
        }
        XEvent e;
        XNextEvent(x_->display, &e);
        if (e.type == MotionNotify)
        {
            x = e.xmotion.x, y = e.xmotion.y, held = true;
            return true;
        }
        if (e.type == ButtonRelease && int(e.xbutton.button) == liveButton_)
        {
            x = e.xbutton.x, y = e.xbutton.y, held = false;
            liveButton_ = 0;
            return true;
        }
        if (e.type == Expose || e.type == MapNotify)
            dispatch(&e);
    }
    HostState::get().console("A held button sent no pointer event for a minute: taken as released");
    liveButton_ = 0;
    return false;
}
