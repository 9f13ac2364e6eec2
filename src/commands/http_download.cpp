/*
 * Runs HTTP GET requests through one reusable libcurl handle per HttpClient, streaming the final
 * answer to a BodyReceiver. get performs one request per hop and follows redirects itself, with
 * one deadline across all hops, and sends request headers only to the first address's origin. Each
 * hop's Transfer receives libcurl's header, body and progress callbacks through static
 * trampolines. It calls the receiver's begin once for the final answer's head, enforces the body
 * limit, and stores any receiver exception, which get rethrows after curl_easy_perform returns.
 * Other failures come back as a TransferOutcome that tells whether they happened before or after
 * the body began.
 */
#include "commands/http_download.h"

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "commands/text.h"

namespace kovra::commands {
namespace {

constexpr long kReceiveBufferBytes = 100 * 1024;

// The static runs curl_global_init once; a failed result stays cached, and every later call throws
// it again.
void ensure_global_init() {
  // curl_easy_init would do this itself, but not thread-safely on every build.
  static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (init != CURLE_OK) throw std::runtime_error(curl_easy_strerror(init));
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && to_lower_ascii(text.substr(0, prefix.size())) == prefix;
}

std::string_view trim_header_space(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// State of one request, reached from libcurl's callbacks.
class Transfer {
 public:
  Transfer(CURL* curl, BodyReceiver& receiver, std::uint64_t max_body_bytes)
      : curl_(curl), receiver_(receiver), max_body_bytes_(max_body_bytes) {}

  // Each call carries one header line with its line end; returning anything other than its size
  // makes libcurl abort.
  static size_t on_header(char* data, size_t, size_t size, void* self) {
    return static_cast<Transfer*>(self)->header(std::string_view(data, size)) ? size : 0;
  }
  static size_t on_body(char* data, size_t, size_t size, void* self) {
    // CURL_WRITEFUNC_ERROR makes libcurl stop with a write error.
    return static_cast<Transfer*>(self)->body(data, size) ? size : CURL_WRITEFUNC_ERROR;
  }
  // libcurl calls this even when no byte arrives, so a stop asked for during a stall is seen.
  static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return aborts the transfer.
    return static_cast<Transfer*>(self)->check() ? 0 : 1;
  }

  bool begun() const { return begun_; }
  bool too_large() const { return too_large_; }
  // Whether the answer is a redirect with a target (libcurl tells where once the request is done).
  bool redirecting() const { return redirecting_; }
  void rethrow_receiver_failure() const {
    if (failure_) std::rethrow_exception(failure_);
  }
  // get runs this for a final answer with an empty body, where no body callback called begin, so
  // the receiver still creates its file.
  void begin() {
    begin_guarded();
    rethrow_receiver_failure();
  }

 private:
  bool header(std::string_view line) {
    if (starts_with_ignoring_case(line, "http/")) {
      head_ = {};  // a new answer starts (after an interim answer)
      location_ = false;
    } else if (starts_with_ignoring_case(line, "location:")) {
      // 9 and 13 are the lengths of "location:" and "content-type:"; a Location holding only
      // spaces counts as none.
      location_ = !trim_header_space(line.substr(9)).empty();
    } else if (starts_with_ignoring_case(line, "content-type:")) {
      // The first Content-Type of an answer wins.
      if (!head_.content_type) head_.content_type = trim_header_space(line.substr(13));
    } else if (trim_header_space(line).empty()) {
      long status = 0;
      curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
      head_.status = status;
      if (status < 200) return true;  // interim: the real answer follows
      // A redirect without a target is handed over as the final answer.
      if (status >= 300 && status < 400 && location_) {
        redirecting_ = true;
        return true;
      }
      curl_off_t announced = -1;
      curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
      // Checked only when the length is announced, since libcurl gives -1 otherwise. With a
      // 100-byte limit, a Content-Length of 150 aborts before begin, so no file is created.
      if (announced > 0 && static_cast<std::uint64_t>(announced) > max_body_bytes_) {
        too_large_ = true;
        return false;
      }
      // Begins the receiver at the end of the head, even before any body byte arrives.
      return begin_guarded();
    }
    return true;
  }

  bool body(const char* data, size_t size) {
    if (redirecting_) return true;  // a redirect's own body is nobody's
    if (!begun_ && !begin_guarded()) return false;
    received_ += size;
    // Bytes are counted before writing, so the chunk that crosses the limit is never handed to the
    // receiver.
    if (received_ > max_body_bytes_) {
      too_large_ = true;
      return false;
    }
    try {
      receiver_.write(data, size);
      return true;
    } catch (...) {
      failure_ = std::current_exception();
      return false;
    }
  }

  bool check() {
    // Once a failure is stored, every tick aborts without asking the receiver again.
    if (failure_) return false;
    try {
      receiver_.check();
      return true;
    } catch (...) {
      failure_ = std::current_exception();
      return false;
    }
  }

  bool begin_guarded() {
    if (begun_) return true;
    // Set before the receiver is called, so a begin that threw is not retried and begun() still
    // reports in_body.
    begun_ = true;
    try {
      receiver_.begin(head_);
      return true;
    } catch (...) {
      failure_ = std::current_exception();
      return false;
    }
  }

  CURL* curl_;
  BodyReceiver& receiver_;
  std::uint64_t max_body_bytes_;
  std::uint64_t received_ = 0;
  ResponseHead head_;
  bool location_ = false;
  bool redirecting_ = false;
  bool begun_ = false;
  bool too_large_ = false;
  std::exception_ptr failure_;
};

}  // namespace

struct HttpClient::Impl {
  CURL* curl = nullptr;
  // curl_easy_cleanup does nothing for a null handle, so this destructor also covers a failed
  // curl_easy_init.
  ~Impl() { curl_easy_cleanup(curl); }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
  ensure_global_init();
  impl_->curl = curl_easy_init();
  if (impl_->curl == nullptr) throw std::runtime_error("libcurl could not create a transfer handle");
}

HttpClient::~HttpClient() = default;

TransferOutcome HttpClient::get(const Url& url, const std::vector<std::string>& header_lines, BodyReceiver& receiver,
                                const TransferLimits& limits) {
  CURL* const curl = impl_->curl;
  HeaderList headers;
  for (const auto& line : header_lines) {
    curl_slist* longer = curl_slist_append(headers.list, line.c_str());
    // On failure curl_slist_append returns null, and the list built so far stays owned by headers.
    if (longer == nullptr) throw std::bad_alloc();
    headers.list = longer;
  }

  // Redirects are followed here rather than by libcurl, which would send our headers to
  // whatever host a redirect names.
  const std::string origin = url.origin();
  // One deadline covers the whole chain of redirects.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.timeout_ms);
  std::optional<Url> redirected;
  for (long hop = 0;; ++hop) {
    const Url& target = redirected ? *redirected : url;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time ran out between hops.
    if (left.count() <= 0) return {TransferOutcome::Failure::before_body, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)};

    // Each hop gets a fresh Transfer, so the head, the counters and the redirect flag start anew.
    Transfer transfer(curl, receiver, limits.max_body_bytes);
    char error[CURL_ERROR_SIZE] = {};
    // Clears the previous hop's options before they are set again.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, target.text().c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // Headers go only to the first URL's origin; a redirect elsewhere gets none.
    if (target.origin() == origin) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    // Each hop gets only the time that is left.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.low_speed_seconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl's default 16 KiB hands large bodies over in many small pieces, each a write, a
    // progress report and a cancel check; curl's own tool reads 100 KiB at a time.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode result = curl_easy_perform(curl);
    // The handle must not keep pointers into this frame once we go on.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);

    // A receiver exception, a cancel included, takes precedence over libcurl's code, which only
    // reports the abort it caused.
    transfer.rethrow_receiver_failure();
    // Checked before the result, since the abort for size also makes curl_easy_perform fail.
    if (transfer.too_large()) return {TransferOutcome::Failure::too_large, {}};
    if (result != CURLE_OK) {
      // begun() tells whether the receiver had started, which makes the failure one in the body.
      return {transfer.begun() ? TransferOutcome::Failure::in_body : TransferOutcome::Failure::before_body,
              error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(result))};
    }
    if (transfer.redirecting()) {
      char* next = nullptr;
      // libcurl gives the Location target resolved against the current address.
      curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next);
      if (next == nullptr) return {TransferOutcome::Failure::before_body, "Redirect without a usable address"};
      // hop counts the redirects already followed, so the error comes when the next one would
      // exceed kMaxRedirects.
      if (hop == kMaxRedirects)
        return {TransferOutcome::Failure::before_body,
                "Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed"};
      auto parsed = Url::parse_http(next);
      if (!std::holds_alternative<Url>(parsed))
        return {TransferOutcome::Failure::before_body, "Redirect to a non-http address: " + std::string(next)};
      redirected.emplace(std::move(std::get<Url>(parsed)));
      continue;
    }
    // The final answer: begin runs here if the body was empty, and any failure it stores is
    // rethrown.
    transfer.begin();
    // A default outcome means no failure.
    return {};
  }
}

}  // namespace kovra::commands
