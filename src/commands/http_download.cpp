#include "commands/http_download.h"

#include <curl/curl.h>

#include <exception>
#include <stdexcept>
#include <string_view>

#include "commands/text.h"

namespace kovra::commands {
namespace {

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

// State of one transfer, reached from libcurl's callbacks.
class Transfer {
 public:
  Transfer(CURL* curl, BodyReceiver& receiver) : curl_(curl), receiver_(receiver) {}

  static size_t on_header(char* data, size_t, size_t size, void* self) {
    return static_cast<Transfer*>(self)->header(std::string_view(data, size)) ? size : 0;
  }
  static size_t on_body(char* data, size_t, size_t size, void* self) {
    return static_cast<Transfer*>(self)->body(data, size) ? size : CURL_WRITEFUNC_ERROR;
  }

  bool begun() const { return begun_; }
  void rethrow_receiver_failure() const {
    if (failure_) std::rethrow_exception(failure_);
  }
  void begin() { begin_guarded(); rethrow_receiver_failure(); }

 private:
  bool header(std::string_view line) {
    if (starts_with_ignoring_case(line, "http/")) {
      head_ = {};  // a new answer starts (after a redirect or an interim answer)
    } else if (starts_with_ignoring_case(line, "content-type:")) {
      if (!head_.content_type) head_.content_type = trim_header_space(line.substr(13));
    } else if (trim_header_space(line).empty()) {
      long status = 0;
      curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
      head_.status = status;
      // Interim and redirect answers are not ours: curl goes on to the next one, or
      // hands a redirect without a target over as the final answer at its body.
      if (status >= 200 && !(status >= 300 && status < 400)) return begin_guarded();
    }
    return true;
  }

  bool body(const char* data, size_t size) {
    if (!begun_ && !begin_guarded()) return false;
    try {
      receiver_.write(data, size);
      return true;
    } catch (...) {
      failure_ = std::current_exception();
      return false;
    }
  }

  bool begin_guarded() {
    if (begun_) return true;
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
  ResponseHead head_;
  bool begun_ = false;
  std::exception_ptr failure_;
};

}  // namespace

HttpClient::HttpClient() {
  ensure_global_init();
  curl_ = curl_easy_init();
  if (curl_ == nullptr) throw std::runtime_error("libcurl could not create a transfer handle");
}

HttpClient::~HttpClient() { curl_easy_cleanup(curl_); }

TransferOutcome HttpClient::get(const Url& url, const std::vector<std::string>& header_lines,
                                BodyReceiver& receiver) {
  HeaderList headers;
  for (const auto& line : header_lines) {
    curl_slist* longer = curl_slist_append(headers.list, line.c_str());
    if (longer == nullptr) throw std::bad_alloc();
    headers.list = longer;
  }

  Transfer transfer(curl_, receiver);
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_reset(curl_);
  curl_easy_setopt(curl_, CURLOPT_CURLU, url.handle());
  curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &transfer);

  const CURLcode result = curl_easy_perform(curl_);
  // The handle must not keep pointers into this frame or to `url` once we return.
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl_, CURLOPT_CURLU, nullptr);

  transfer.rethrow_receiver_failure();
  if (result != CURLE_OK) {
    return {transfer.begun() ? TransferOutcome::Failure::in_body : TransferOutcome::Failure::before_body,
            error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(result))};
  }
  transfer.begin();
  return {};
}

}  // namespace kovra::commands
