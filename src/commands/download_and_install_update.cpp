#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <variant>

#include "commands/args_reader.h"
#include "commands/commands.h"
#include "commands/error_text.h"
#include "commands/file_digest.h"
#include "commands/file_names.h"
#include "commands/http_download.h"
#include "commands/output_file.h"
#include "commands/text.h"
#include "commands/update_installer.h"
#include "commands/url.h"
#include "platform/paths.h"

namespace kovra::commands {
namespace {

namespace fs = std::filesystem;

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Writes the installer answer to a file of its own beside the target, which only a verified
// installer leaves (by its rename to the target); any other end removes it.
class InstallerReceiver final : public BodyReceiver {
 public:
  explicit InstallerReceiver(const fs::path& target) : target_(target) {}
  ~InstallerReceiver() override {
    file_.reset();  // closed first: Windows removes no open file
    std::error_code ignored;
    if (!part_.empty() && !kept_) fs::remove(part_, ignored);
  }

  void begin(const ResponseHead& head) override {
    if (head.status < 200 || head.status > 299)
      throw CommandError("下载安装包失败：HTTP " + std::to_string(head.status));
    try {
      file_ = create_part_file();
    } catch (const std::exception& error) {
      throw CommandError("保存安装包失败：" + error_text(error));
    }
  }

  void write(const char* data, size_t size) override {
    try {
      file_->write(data, size);
    } catch (const std::exception& error) {
      throw CommandError("写入安装包失败：" + error_text(error));
    }
  }

  // The downloaded file, closed.
  const fs::path& finish() {
    try {
      file_->close();
    } catch (const std::exception& error) {
      throw CommandError("写入安装包失败：" + error_text(error));
    }
    return part_;
  }
  // Moves the verified file to the target, replacing an earlier download of that name.
  void keep() {
    std::error_code error;
    fs::rename(part_, target_, error);
    if (error) throw CommandError("保存安装包失败：" + error.message());
    kept_ = true;
  }

 private:
  std::unique_ptr<OutputFile> create_part_file() {
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
      part_ = target_;
      part_ += "." + std::to_string(random()) + ".part";
      try {
        return std::make_unique<OutputFile>(part_, OutputFile::Mode::create_new);
      } catch (const std::system_error& error) {
        if (error.code() != std::errc::file_exists || attempt == 16) {
          part_.clear();
          throw;
        }
      }
    }
  }

  fs::path target_;
  fs::path part_;
  bool kept_ = false;
  std::unique_ptr<OutputFile> file_;
};

void download(const Url& url, const std::vector<std::string>& header_lines, HttpClient& client,
              InstallerReceiver& receiver, const TransferLimits& limits) {
  const TransferOutcome outcome = client.get(url, header_lines, receiver, limits);
  switch (outcome.failure) {
    case TransferOutcome::Failure::too_large:
      throw CommandError("下载安装包失败：安装包超过 " + std::to_string(limits.max_body_bytes >> 20) + " MiB 的上限");
    case TransferOutcome::Failure::before_body: throw CommandError("下载安装包失败：" + outcome.error);
    case TransferOutcome::Failure::in_body: throw CommandError("写入安装包失败：" + outcome.error);
    case TransferOutcome::Failure::none: break;
  }
}

void verify(const fs::path& installer, const std::optional<std::string>& sha256) {
  const auto expected = normalized_sha256(sha256);
  if (!expected) throw CommandError("更新校验值无效");
  std::string actual;
  try {
    actual = file_sha256_hex(installer);
  } catch (const std::exception& error) {
    throw CommandError("读取安装包失败：" + error_text(error));
  }
  if (actual != *expected) throw CommandError("安装包校验失败，请重新下载。");
}

}  // namespace

UpdateRequest read_update_request(const nlohmann::json& args) {
  const ArgsReader request = ArgsReader(args, "").record("request");
  UpdateRequest read{request.string("url"), request.optional_string("sha256"), request.optional_string("file_name"),
                     std::nullopt};
  if (const auto headers = request.optional_records("headers")) {
    read.headers.emplace();
    for (const ArgsReader& header : *headers) read.headers->push_back({header.string("name"), header.string("value")});
  }
  return read;
}

namespace {

// The product's folder in the temporary folder belongs to this user alone, so nobody can swap
// the installer between its digest check and its start.
void make_update_dir_private(const fs::path& download_dir) {
  std::error_code error;
  fs::create_directories(download_dir.parent_path().parent_path(), error);
  if (error) throw CommandError("创建更新目录失败：" + error.message());
  if (const auto failure = platform::make_private_dir(download_dir.parent_path()))
    throw CommandError("创建更新目录失败：" + *failure);
}

}  // namespace

std::optional<fs::path> install_update(const UpdateRequest& request, const fs::path& download_dir,
                                       platform::ProcessLauncher& launcher, const TransferLimits& limits) {
  auto parsed = Url::parse_http(trim(request.url));
  if (const auto* problem = std::get_if<Url::Problem>(&parsed))
    throw CommandError(*problem == Url::Problem::not_http ? "更新地址必须是 http 或 https" : "更新地址无效");
  const Url& url = std::get<Url>(parsed);

  const auto name = base_file_name(request.file_name, url.last_path_segment());
  // A NUL would cut the saved name short of the one the start command is chosen by.
  if (!name || has_control_or_format_character(*name)) throw CommandError("安装包文件名无效");
  const std::string lower_name = to_lower_ascii(*name);
  if (!ends_with(lower_name, ".exe") && !ends_with(lower_name, ".msi") && !ends_with(lower_name, ".deb"))
    throw CommandError("安装包必须是 exe、msi 或 deb 文件");

  std::error_code error;
  fs::create_directories(download_dir, error);
  if (error) throw CommandError("创建更新目录失败：" + error.message());
  const fs::path target = download_dir / utf8_to_path(*name);

  std::optional<HttpClient> client;
  try {
    client.emplace();
  } catch (const std::exception& failure) {
    throw CommandError(std::string("创建下载器失败：") + failure.what());
  }
  const auto header_lines = credential_header_lines(request.headers.value_or(std::vector<UpdateHeader>{}));

  InstallerReceiver receiver(target);
  download(url, header_lines, *client, receiver, limits);
  verify(receiver.finish(), request.sha256);

  // From the move into place to the start, no other download of this program may move its file
  // there: what starts is what was verified.
  static std::mutex placing;
  std::lock_guard hold(placing);
  receiver.keep();
  if (const auto type = installer_package_type(target)) {
    using Result = platform::ProcessLauncher::Opened::Result;
    const auto opened = launcher.open_with_default_handler(path_to_utf8(target), *type);
    if (opened.result == Result::failed) throw CommandError("启动安装程序失败：" + opened.error);
    if (opened.result == Result::no_handler) return target;
    return std::nullopt;
  }
  const LaunchCommand command = installer_launch_command(target);
  if (const auto failure = launcher.start(command.program, command.args))
    throw CommandError("启动安装程序失败：" + *failure);
  return std::nullopt;
}

nlohmann::json download_and_install_update(const nlohmann::json& args) {
  const UpdateRequest request = read_update_request(args);
  const fs::path download_dir = update_download_dir();
  make_update_dir_private(download_dir);
  // A package nothing on this desktop opens stays where it was saved; the page tells the user.
  if (const auto saved = install_update(request, download_dir, platform::system_process_launcher()))
    return {{"saved_path", path_to_utf8(*saved)}};
  return nullptr;
}

}  // namespace kovra::commands
