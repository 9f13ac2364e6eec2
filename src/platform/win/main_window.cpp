#include "platform/win/main_window.h"

#include "bridge/window_operations.h"
#include "platform/win/parts.h"
#include "platform/win/text.h"
#include "platform/window_rules.h"

namespace kovra::platform::win {
namespace {

constexpr const wchar_t* kWindowClass = L"KovraMainWindow";
// The resizing edge's thickness in logical pixels, as the page sees it: the web view leaves this
// much of the window's own black background along each edge while the window is not maximised.
constexpr int kLogicalBorder = 5;
// Styles of the window until the page asks to be shown: drawn fully transparent, clicks pass
// through it, and no taskbar button.
constexpr DWORD kUnseenStyles = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW;

using DpiForWindow = UINT(WINAPI*)(HWND);

DpiForWindow dpi_for_window() {
  static const auto function = reinterpret_cast<DpiForWindow>(  // through void*: FARPROC names no signature
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  return function;
}

LRESULT zone_to_hit(HitZone zone) {
  switch (zone) {
    case HitZone::left: return HTLEFT;
    case HitZone::right: return HTRIGHT;
    case HitZone::top: return HTTOP;
    case HitZone::bottom: return HTBOTTOM;
    case HitZone::top_left: return HTTOPLEFT;
    case HitZone::top_right: return HTTOPRIGHT;
    case HitZone::bottom_left: return HTBOTTOMLEFT;
    case HitZone::bottom_right: return HTBOTTOMRIGHT;
    case HitZone::page: break;
  }
  return HTCLIENT;
}

}  // namespace

MainWindow::MainWindow(const app::AppContext& context, bridge::EventRegistry& events, std::string page_key,
                       bool automation)
    : context_(context), events_(events), page_key_(std::move(page_key)), automation_(automation) {}

MainWindow::~MainWindow() {
  if (window_) DestroyWindow(window_);
}

std::optional<std::string> MainWindow::create() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.style = CS_HREDRAW | CS_VREDRAW;
  type.lpfnWndProc = window_proc;
  type.hInstance = instance;
  type.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW, spelled wide
  // The boot screen is black: so is everything drawn before it, and the resizing edges.
  type.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  type.lpszClassName = kWindowClass;
  // The program's own icon (resource 1, the product mark) at the sizes the taskbar and the title
  // use, else the system's.
  const auto icon = [instance](int width, int height) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(width),
                                         GetSystemMetrics(height), LR_DEFAULTCOLOR));
  };
  type.hIcon = icon(SM_CXICON, SM_CYICON);
  type.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
  if (type.hIcon == nullptr) type.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
  if (type.hIconSm == nullptr) type.hIconSm = type.hIcon;
  if (!RegisterClassExW(&type) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return error_text(GetLastError());

  const auto title = widen(context_.window.title).value_or(L"KOVRA");
  // A system frame (for snapping, the taskbar's menu, minimise and maximise animations) whose
  // non-client area is taken away in WM_NCCALCSIZE: the page draws the title bar.
  window_ =
      CreateWindowExW(kUnseenStyles, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                      context_.window.width, context_.window.height, nullptr, nullptr, instance, this);
  if (window_ == nullptr) return error_text(GetLastError());
  SetLayeredWindowAttributes(window_, 0, 0, LWA_ALPHA);

  // The declared size at the density of the monitor the window opens on, centred in its work area.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const Bounds work{monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right - monitor.rcWork.left,
                    monitor.rcWork.bottom - monitor.rcWork.top};
  const auto bounds = centred_bounds(work, context_.window.width, context_.window.height, dpi());
  SetWindowPos(window_, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  return std::nullopt;
}

unsigned MainWindow::dpi() const {
  const auto function = dpi_for_window();
  return function && window_ ? function(window_) : USER_DEFAULT_SCREEN_DPI;
}

int MainWindow::border() const { return scale_to_dpi(kLogicalBorder, dpi()); }

bool MainWindow::maximized() const { return window_ && IsZoomed(window_); }

void MainWindow::show() {
  if (!window_) return;
  if (!shown_) {
    shown_ = true;
    // The taskbar notices a changed style only when the window is shown again.
    ShowWindow(window_, SW_HIDE);
    SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) & ~LONG_PTR{kUnseenStyles});
    SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
  ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window_);
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void MainWindow::request_close() {
  if (page_alive_ && view_ && events_.has_listener("close-requested"))
    emit("close-requested", nullptr);
  else
    destroy();
}

void MainWindow::destroy() {
  if (window_) DestroyWindow(window_);
}

void MainWindow::start_dragging() {
  if (!window_) return;
  // Only while the primary button is still held on the page, as a drag from a title bar.
  const int primary = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  if ((GetAsyncKeyState(primary) & 0x8000) == 0) return;
  POINT at{};
  GetCursorPos(&at);
  // The web view holds the mouse; the system's move loop takes it over from the caption.
  ReleaseCapture();
  PostMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
}

void MainWindow::emit(std::string_view name, const nlohmann::json& payload) {
  if (!view_) return;
  const auto text = widen(event_message(name, payload));
  if (text) view_->PostWebMessageAsJson(text->c_str());
}

void MainWindow::announce_resize() { emit("window-resized", {{"maximized", maximized()}}); }

void MainWindow::place_view() {
  if (!controller_ || !window_) return;
  RECT area{};
  GetClientRect(window_, &area);
  // The edges stay the window's own, so WM_NCHITTEST sees the pointer there.
  if (!maximized()) InflateRect(&area, -border(), -border());
  controller_->put_Bounds(area);
}

void MainWindow::fail(std::string reason) {
  if (failure_.empty()) failure_ = std::move(reason);
  destroy();
  // No window may have been made: the loop still ends.
  PostQuitMessage(1);
}

LRESULT CALLBACK MainWindow::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // Window messages carry their structures as LPARAM and the window's owner as its user data.
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);  // NOLINT(performance-no-int-to-ptr)
    auto* self = static_cast<MainWindow*>(create->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(  // NOLINT(performance-no-int-to-ptr)
      GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY) {
    // From here on the handle is dead: nothing may act on it.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (self) self->window_ = nullptr;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (self == nullptr || self->window_ != window) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle(message, wparam, lparam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCALCSIZE:
      if (wparam == TRUE) {
        // No frame or caption: the whole window is client area. A maximised window reaches past
        // the monitor by the frame's thickness; it is kept to the work area instead.
        auto* sizes = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);  // NOLINT(performance-no-int-to-ptr)
        if (IsZoomed(window_)) {
          MONITORINFO monitor{};
          monitor.cbSize = sizeof monitor;
          if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor))
            sizes->rgrc[0] = monitor.rcWork;
        }
        return 0;
      }
      break;
    case WM_NCHITTEST: {
      RECT frame{};
      GetWindowRect(window_, &frame);
      const int x = static_cast<short>(LOWORD(lparam)) - frame.left;
      const int y = static_cast<short>(HIWORD(lparam)) - frame.top;
      return zone_to_hit(hit_zone(frame.right - frame.left, frame.bottom - frame.top, x, y, border(), maximized()));
    }
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);  // NOLINT(performance-no-int-to-ptr)
      limits->ptMinTrackSize.x = scale_to_dpi(context_.window.min_width, dpi());
      limits->ptMinTrackSize.y = scale_to_dpi(context_.window.min_height, dpi());
      return 0;
    }
    case WM_DPICHANGED: {
      // The system's suggestion keeps the window's logical size on the new monitor.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);  // NOLINT(performance-no-int-to-ptr)
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE: {
      if (controller_) controller_->put_IsVisible(wparam != SIZE_MINIMIZED);
      if (wparam == SIZE_MINIMIZED) return 0;
      place_view();
      const int width = LOWORD(lparam);
      const int height = HIWORD(lparam);
      const bool now_maximized = wparam == SIZE_MAXIMIZED;
      if (width != width_ || height != height_ || now_maximized != was_maximized_) {
        width_ = width;
        height_ = height;
        was_maximized_ = now_maximized;
        announce_resize();
      }
      return 0;
    }
    case WM_MOVE:
      if (controller_) controller_->NotifyParentWindowPositionChanged();
      return 0;
    case WM_SETFOCUS:
      if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      return 0;
    case WM_CLOSE:
      // The system's close (Alt+F4, the taskbar): the page's close guard decides.
      request_close();
      return 0;
    case WM_DESTROY:
      if (controller_) controller_->Close();
      controller_.reset();
      view_.reset();
      PostQuitMessage(failure_.empty() ? 0 : 1);
      return 0;
    default: break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

void MainWindow::add_operations(bridge::Dispatcher& dispatcher) {
  bridge::WindowControls controls;
  controls.alive = [this] { return window_ != nullptr; };
  controls.show = [this] { show(); };
  controls.minimize = [this] { ShowWindow(window_, SW_MINIMIZE); };
  controls.maximize = [this] { ShowWindow(window_, SW_MAXIMIZE); };
  controls.unmaximize = [this] { ShowWindow(window_, SW_RESTORE); };
  controls.toggle_maximize = [this] { ShowWindow(window_, maximized() ? SW_RESTORE : SW_MAXIMIZE); };
  controls.start_dragging = [this] { start_dragging(); };
  controls.request_close = [this] { request_close(); };
  controls.destroy = [this] { destroy(); };
  controls.is_maximized = [this] { return maximized(); };
  controls.is_visible = [this] { return shown_ && IsWindowVisible(window_) == TRUE; };
  controls.title = [this] {
    wchar_t title[256] = L"";
    GetWindowTextW(window_, title, 256);
    return narrow(title);
  };
  bridge::add_window_operations(dispatcher, controls, post_to_main);
}

}  // namespace kovra::platform::win
