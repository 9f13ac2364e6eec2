// The host's HTTP client on Windows: WinHTTP in asynchronous mode, so the calling thread keeps
// the clock. It wakes at least every quarter second while nothing arrives, asks the receiver
// whether to go on, and applies the stall and overall limits itself; closing the request handle
// cancels whatever WinHTTP is waiting for. Redirects are followed here, as on Linux, so the
// credential headers go to the first address's origin only.
#include <windows.h>
// After windows.h, which defines the types it uses.
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "commands/http_download.h"
#include "commands/text.h"
#include "platform/win/text.h"

namespace kovra::commands {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTick = std::chrono::milliseconds(250);
constexpr DWORD kReadSize = 64 * 1024;
// WinHTTP's own wait for data: a little longer than the stall rule, which ends a transfer first; it
// bounds what a closed request (under wine, one whose read is still pending) holds on to.
constexpr long kReceiveSlackMs = 5000;

std::string winhttp_error_text(DWORD code) {
  if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                       GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length > 0) {
      std::string utf8 = platform::win::narrow(std::wstring_view(text, length));
      LocalFree(text);
      while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) utf8.pop_back();
      return utf8;
    }
    switch (code) {
      case ERROR_WINHTTP_TIMEOUT: return "The operation timed out";
      case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "The server name could not be resolved";
      case ERROR_WINHTTP_CANNOT_CONNECT: return "Could not connect to the server";
      case ERROR_WINHTTP_CONNECTION_ERROR: return "The connection with the server was reset or ended";
      case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "The server returned an invalid response";
      case ERROR_WINHTTP_SECURE_FAILURE: return "The server's certificate was not accepted";
      // What wine reports for a refused certificate too.
      case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        return "No secure connection to the server: its certificate was not accepted or no protocol was shared";
      default: return "WinHTTP error " + std::to_string(code);
    }
  }
  return platform::win::error_text(code);
}

struct Failure {
  TransferOutcome::Failure kind;
  std::string error;
};

// One request: the state WinHTTP's callback thread reports into and the calling thread waits on.
// Two owners share it: the request handle, until WinHTTP reports it closing (a read may still be
// pending into the buffer after we closed it), and the calling thread.
class Exchange {
 public:
  enum class Event { none, sent, headers, available, read, error };

  void release() {
    if (owners_.fetch_sub(1) == 1) delete this;
  }

  static void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
    auto* self = reinterpret_cast<Exchange*>(context);
    if (self == nullptr) return;
    // The last report for the handle: nothing calls back after it.
    if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) return self->release();
    const std::lock_guard lock(self->mutex_);
    switch (status) {
      case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE: self->event_ = Event::sent; break;
      case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE: self->event_ = Event::headers; break;
      case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        self->event_ = Event::available;
        self->count_ = *static_cast<DWORD*>(info);
        break;
      case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        self->event_ = Event::read;
        self->count_ = length;
        break;
      case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        self->event_ = Event::error;
        self->error_ = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
        break;
      default: return;
    }
    self->changed_.notify_all();
  }

  // Waits for the next event, waking every tick to run `watch`, which may end the wait with a
  // failure.
  template <typename Watch>
  std::variant<Event, Failure> wait(const Watch& watch) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (event_ != Event::none) {
        const Event got = std::exchange(event_, Event::none);
        if (got == Event::error) return Failure{TransferOutcome::Failure::before_body, winhttp_error_text(error_)};
        return got;
      }
      changed_.wait_for(lock, kTick);
      if (event_ != Event::none) continue;
      lock.unlock();
      if (auto failure = watch()) return *failure;
      lock.lock();
    }
  }

  // The bytes the last `available` or `read` event reported.
  DWORD count() const { return count_; }
  char* buffer() { return buffer_.data(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Event event_ = Event::none;
  DWORD count_ = 0;
  DWORD error_ = 0;
  std::atomic<int> owners_{2};
  std::vector<char> buffer_ = std::vector<char>(kReadSize);
};

// The handles of one request; closing them cancels what is pending.
class Request {
 public:
  Request(HINTERNET session, const Url& url) : exchange_(new Exchange) {
    const auto host = platform::win::widen(url.host());
    const auto path = platform::win::widen(url.path());
    if (!host || !path) {
      failure_ = "invalid address";
      return;
    }
    connect_ = WinHttpConnect(session, host->c_str(), url.port(), 0);
    if (connect_ != nullptr)
      request_ = WinHttpOpenRequest(connect_, L"GET", path->c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, url.scheme() == "https" ? WINHTTP_FLAG_SECURE : 0);
    if (request_ == nullptr) {
      failure_ = winhttp_error_text(GetLastError());
      return;
    }
    auto context = reinterpret_cast<DWORD_PTR>(exchange_);
    WinHttpSetOption(request_, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    WinHttpSetStatusCallback(request_, &Exchange::on_status,
                             WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES, 0);
    // No redirects, cookies or Windows logon of WinHTTP's own: the request carries what we give it.
    DWORD disabled = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION;
    WinHttpSetOption(request_, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
    DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    WinHttpSetOption(request_, WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof logon);
  }
  ~Request() {
    if (request_ != nullptr) {
      WinHttpCloseHandle(request_);  // cancels what is pending; WinHTTP releases its share when done
    } else {
      exchange_->release();  // no handle ever held it
    }
    exchange_->release();
    if (connect_ != nullptr) WinHttpCloseHandle(connect_);
  }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Why the request could not be made, when it could not.
  const std::optional<std::string>& failure() const { return failure_; }
  HINTERNET handle() const { return request_; }
  Exchange& exchange() { return *exchange_; }

 private:
  std::optional<std::string> failure_;
  Exchange* exchange_;
  HINTERNET connect_ = nullptr;
  HINTERNET request_ = nullptr;
};

std::optional<std::wstring> query_text(HINTERNET request, DWORD what) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size, WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  value.resize(size / sizeof(wchar_t));
  return value;
}

std::string trim_header_space(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "name;" is how the header lines say "sent with an empty value" (libcurl's spelling).
std::wstring request_headers(const std::vector<std::string>& lines) {
  std::string joined;
  for (const auto& line : lines) {
    const bool empty_value = !line.empty() && line.back() == ';' && line.find(':') == std::string::npos;
    joined += empty_value ? line.substr(0, line.size() - 1) + ":" : line;
    joined += "\r\n";
  }
  // The lines come from JSON text, which is UTF-8; anything else would lose the credential.
  const auto wide = platform::win::widen(joined);
  if (!wide) throw std::invalid_argument("header lines are not UTF-8");
  return *wide;
}

// A redirect's target, resolved against the address that answered with it.
std::variant<Url, Url::Problem> resolve(const Url& base, const std::string& location) {
  if (!leading_scheme(location).empty()) return Url::parse_http(location);
  if (location.rfind("//", 0) == 0) return Url::parse_http(base.scheme() + ":" + location);
  const bool v6 = base.host().find(':') != std::string::npos;
  const std::string authority =
      base.scheme() + "://" + (v6 ? "[" + base.host() + "]" : base.host()) + ":" + std::to_string(base.port());
  if (!location.empty() && location.front() == '/') return Url::parse_http(authority + location);
  const std::string path = base.path().substr(0, base.path().find('?'));
  return Url::parse_http(authority + path.substr(0, path.rfind('/') + 1) + location);
}

// The clock of one transfer: the overall deadline, the stall rule and the receiver's say.
class Watch {
 public:
  Watch(Clock::time_point deadline, const TransferLimits& limits, BodyReceiver& receiver)
      : deadline_(deadline), limits_(limits), receiver_(receiver), window_start_(Clock::now()) {}

  void moved(std::uint64_t bytes) { window_bytes_ += bytes; }

  // A failure when the transfer must end now; the receiver's own exception passes through.
  std::optional<Failure> operator()(bool in_body) {
    receiver_.check();
    const auto now = Clock::now();
    const auto kind = in_body ? TransferOutcome::Failure::in_body : TransferOutcome::Failure::before_body;
    if (now >= deadline_)
      return Failure{kind, "Operation timed out after " + std::to_string(limits_.timeout_ms) + " ms"};
    if (now - window_start_ >= std::chrono::seconds(limits_.low_speed_seconds)) {
      const auto wanted = static_cast<std::uint64_t>(limits_.low_speed_bytes) * limits_.low_speed_seconds;
      if (window_bytes_ < wanted)
        return Failure{kind, "Operation too slow. Less than " + std::to_string(limits_.low_speed_bytes) +
                                 " bytes/sec transferred the last " + std::to_string(limits_.low_speed_seconds) +
                                 " seconds"};
      window_start_ = now;
      window_bytes_ = 0;
    }
    return std::nullopt;
  }

 private:
  Clock::time_point deadline_;
  const TransferLimits& limits_;
  BodyReceiver& receiver_;
  Clock::time_point window_start_;
  std::uint64_t window_bytes_ = 0;
};

}  // namespace

struct HttpClient::Impl {
  HINTERNET session = nullptr;
  ~Impl() {
    if (session != nullptr) WinHttpCloseHandle(session);
  }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
  impl_->session = WinHttpOpen(L"KOVRA", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  if (impl_->session == nullptr) throw std::runtime_error(winhttp_error_text(GetLastError()));
}

HttpClient::~HttpClient() = default;

TransferOutcome HttpClient::get(const Url& url, const std::vector<std::string>& header_lines, BodyReceiver& receiver,
                                const TransferLimits& limits) {
  const std::wstring headers = request_headers(header_lines);
  const std::string origin = url.origin();
  const auto deadline = Clock::now() + std::chrono::milliseconds(limits.timeout_ms);
  Watch watch(deadline, limits, receiver);
  std::optional<Url> redirected;
  try {
    for (long hop = 0;; ++hop) {
      const Url& target = redirected ? *redirected : url;
      Request request(impl_->session, target);
      if (request.failure()) return {TransferOutcome::Failure::before_body, *request.failure()};
      Exchange& exchange = request.exchange();
      const auto before_body = [&] { return watch(false); };
      const auto expect = [&](std::variant<Exchange::Event, Failure> got) {
        if (auto* failure = std::get_if<Failure>(&got)) throw std::move(*failure);
      };

      // A credential that cannot be attached must not turn into a request without it.
      if (target.origin() == origin && !headers.empty() &&
          !WinHttpAddRequestHeaders(request.handle(), headers.c_str(), static_cast<DWORD>(-1L),
                                    WINHTTP_ADDREQ_FLAG_ADD))
        return {TransferOutcome::Failure::before_body, winhttp_error_text(GetLastError())};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return {TransferOutcome::Failure::before_body, "Operation timed out"};
      const long receive = std::min<long>(left, limits.low_speed_seconds * 1000 + kReceiveSlackMs);
      WinHttpSetTimeouts(request.handle(), static_cast<int>(left), static_cast<int>(left), static_cast<int>(left),
                         static_cast<int>(receive));

      if (!WinHttpSendRequest(request.handle(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                              reinterpret_cast<DWORD_PTR>(&exchange)))
        return {TransferOutcome::Failure::before_body, winhttp_error_text(GetLastError())};
      expect(exchange.wait(before_body));
      if (!WinHttpReceiveResponse(request.handle(), nullptr))
        return {TransferOutcome::Failure::before_body, winhttp_error_text(GetLastError())};
      expect(exchange.wait(before_body));
      watch.moved(1);  // the headers are progress too

      ResponseHead head;
      DWORD status = 0;
      DWORD size = sizeof status;
      WinHttpQueryHeaders(request.handle(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
      head.status = static_cast<long>(status);
      if (const auto type = query_text(request.handle(), WINHTTP_QUERY_CONTENT_TYPE))
        head.content_type = trim_header_space(platform::win::narrow(*type));

      const auto location = query_text(request.handle(), WINHTTP_QUERY_LOCATION);
      const std::string next = location ? trim_header_space(platform::win::narrow(*location)) : std::string();
      if (status >= 300 && status < 400 && !next.empty()) {
        if (hop == kMaxRedirects)
          return {TransferOutcome::Failure::before_body,
                  "Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed"};
        auto parsed = resolve(target, next);
        if (!std::holds_alternative<Url>(parsed))
          return {TransferOutcome::Failure::before_body, "Redirect to a non-http address: " + next};
        redirected.emplace(std::move(std::get<Url>(parsed)));
        continue;
      }

      std::optional<std::uint64_t> announced;
      if (const auto length = query_text(request.handle(), WINHTTP_QUERY_CONTENT_LENGTH)) {
        try {
          announced = std::stoull(platform::win::narrow(*length));
        } catch (const std::logic_error&) {
          // not a number: the body's own end decides
        }
        if (announced && *announced > limits.max_body_bytes) return {TransferOutcome::Failure::too_large, {}};
      }
      receiver.begin(head);

      const auto in_body = [&] { return watch(true); };
      std::uint64_t received = 0;
      // Asked what is there first, then read exactly that: a read of more than has arrived may
      // block inside WinHTTP (wine's does), out of reach of the clock above.
      const auto step = [&](BOOL started) -> std::optional<Failure> {
        if (!started) return Failure{TransferOutcome::Failure::in_body, winhttp_error_text(GetLastError())};
        auto got = exchange.wait(in_body);
        if (auto* failure = std::get_if<Failure>(&got))
          return Failure{TransferOutcome::Failure::in_body, std::move(failure->error)};
        return std::nullopt;
      };
      for (;;) {
        if (auto failure = step(WinHttpQueryDataAvailable(request.handle(), nullptr)))
          return {failure->kind, failure->error};
        const DWORD available = std::min(exchange.count(), kReadSize);
        if (available == 0) {
          // WinHTTP ends a body cut short by a closed connection as if it were complete.
          if (announced && received < *announced)
            return {TransferOutcome::Failure::in_body,
                    "transfer closed with " + std::to_string(*announced - received) + " bytes remaining to read"};
          return {};
        }
        if (auto failure = step(WinHttpReadData(request.handle(), exchange.buffer(), available, nullptr)))
          return {failure->kind, failure->error};
        const DWORD read = exchange.count();
        received += read;
        if (received > limits.max_body_bytes) return {TransferOutcome::Failure::too_large, {}};
        watch.moved(read);
        receiver.write(exchange.buffer(), read);
        receiver.check();
      }
    }
  } catch (Failure& failure) {
    return {failure.kind, std::move(failure.error)};
  }
}

}  // namespace kovra::commands
