// The update installer command against a real local HTTP server, with a recording launcher.
#include <gtest/gtest.h>

#include <thread>

#include "commands/commands.h"
#include "commands/update_installer.h"
#include "http_test_server.h"
#include "recording_launcher.h"
#include "test_support.h"

namespace kovra::commands {
namespace {

using nlohmann::json;
using testing::command_error;
using testing::read_file;
using testing::reply;
using testing::sha256_hex;
namespace fs = std::filesystem;

const std::string kInstaller = "MZ installer bytes";

class UpdateTest : public ::testing::Test {
 protected:
  UpdateTest() {
    for (const char* path :
         {"/dl/setup.EXE", "/dl/kovra.msi", "/dl/other.exe", "/dl/tool.zip", "/dl/kovra_1.1.0_amd64.deb"})
      server.route(path, reply(200, kInstaller));
  }

  UpdateRequest request(const std::string& path, std::optional<std::string> sha256 = sha256_hex(kInstaller)) {
    return {server.url(path), std::move(sha256), std::nullopt, std::nullopt};
  }
  std::string install(const UpdateRequest& update) {
    return command_error([&] { install_update(update, folder, launcher); });
  }

  testing::TempDir temp;
  fs::path folder = temp / "KOVRA" / "updates";
  testing::HttpTestServer server;
  testing::RecordingLauncher launcher;
};

// One request of each kind: the .msi is started through msiexec.exe with /i and the saved path,
// while both .exe downloads are started directly with no arguments.
TEST_F(UpdateTest, StartsAnMsiThroughMsiexecAndAnExeItself) {
  EXPECT_EQ(install(request("/dl/kovra.msi")), "(no error)");
  // The expected digest gets surrounding spaces and is upper-cased below, so the comparison has to
  // trim it and ignore case.
  UpdateRequest upper_case_digest = request("/dl/other.exe");
  upper_case_digest.sha256 = " " + testing::sha256_hex(kInstaller) + " ";
  for (char& c : *upper_case_digest.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(install(upper_case_digest), "(no error)");
  UpdateRequest named = request("/dl/setup.EXE");
  // A given file name takes the place of the URL's last segment; it is trimmed, its case is kept,
  // and its upper-case .EXE is still taken as a program.
  named.file_name = "  Kovra-Setup-1.1.EXE ";
  EXPECT_EQ(install(named), "(no error)");

  // The launcher records one entry per successful install, in call order, so this vector covers
  // all three installs above.
  EXPECT_EQ(launcher.started(), (std::vector<LaunchCommand>{{"msiexec.exe", {"/i", (folder / "kovra.msi").string()}},
                                                            {(folder / "other.exe").string(), {}},
                                                            {(folder / "Kovra-Setup-1.1.EXE").string(), {}}}));
  EXPECT_EQ(read_file(folder / "Kovra-Setup-1.1.EXE"), kInstaller);
}

// The earlier file is longer than kInstaller, so comparing the whole content shows that no tail of
// it survives the new download.
TEST_F(UpdateTest, ReplacesAnEarlierDownloadOfTheSameName) {
  fs::create_directories(folder);
  testing::write_file(folder / "setup.EXE", "an older and longer installer from before");
  EXPECT_EQ(install(request("/dl/setup.EXE")), "(no error)");
  EXPECT_EQ(read_file(folder / "setup.EXE"), kInstaller);
}

// Only the token and Authorization headers are forwarded and Cookie is dropped; two Authorization
// entries that differ only in case both arrive, in their given order, as two values.
TEST_F(UpdateTest, SendsOnlyTheCredentialHeaders) {
  UpdateRequest update = request("/dl/setup.EXE");
  update.headers = std::vector<UpdateHeader>{{"X-Kovra-Token", "tok"},
                                             {"Cookie", "session=1"},
                                             {"authorization", "Bearer one"},
                                             {"AUTHORIZATION", "Bearer two"}};
  ASSERT_EQ(install(update), "(no error)");

  // Exactly one request is expected, so a header filter that retried or split the download would
  // show up here.
  const auto sent = server.requests_for("/dl/setup.EXE");
  ASSERT_EQ(sent.size(), 1u);
  // Header names are looked up in lower case because HTTP header names ignore case.
  EXPECT_EQ(sent[0].values("x-kovra-token"), std::vector<std::string>{"tok"});
  EXPECT_EQ(sent[0].values("authorization"), (std::vector<std::string>{"Bearer one", "Bearer two"}));
  EXPECT_TRUE(sent[0].values("cookie").empty());
}

TEST_F(UpdateTest, TheCredentialGoesOnlyToItsOwnOrigin) {
  testing::HttpTestServer elsewhere;  // another port: another origin
  elsewhere.route("/dl/setup.EXE", reply(200, kInstaller));
  // An absolute redirect to the other server's port, which is a different origin.
  server.route("/to-elsewhere/setup.EXE", testing::redirect(elsewhere.url("/dl/setup.EXE")));
  // A relative redirect that stays on the same server, and so on the same origin.
  server.route("/to-here/setup.EXE", testing::redirect("/dl/setup.EXE"));
  const auto with_token = [&](const std::string& path) {
    UpdateRequest update = request(path);
    update.headers = std::vector<UpdateHeader>{{"X-Kovra-Token", "tok"}, {"Authorization", "Bearer b"}};
    return update;
  };

  // The download through the cross-origin redirect still succeeds, but neither credential header
  // may reach the second server.
  ASSERT_EQ(install(with_token("/to-elsewhere/setup.EXE")), "(no error)");
  const auto there = elsewhere.requests_for("/dl/setup.EXE");
  ASSERT_EQ(there.size(), 1u);
  EXPECT_TRUE(there[0].values("x-kovra-token").empty());
  EXPECT_TRUE(there[0].values("authorization").empty());

  // Through a same-origin redirect the token is kept.
  ASSERT_EQ(install(with_token("/to-here/setup.EXE")), "(no error)");
  const auto here = server.requests_for("/dl/setup.EXE");
  // Only this install reaches /dl/setup.EXE on this server, since the first one went to the other
  // server.
  ASSERT_EQ(here.size(), 1u);
  EXPECT_EQ(here[0].values("x-kovra-token"), std::vector<std::string>{"tok"});
}

// A redirect's address may be relative in any of its forms; each is resolved against the address
// that answered, and the credential follows only while the origin stays.
TEST_F(UpdateTest, RelativeRedirectsResolveAgainstTheAnsweringAddress) {
  // A scheme-relative reference ("//host:port") that points back at the same server, so the origin
  // does not change.
  const std::string authority = "//127.0.0.1:" + std::to_string(server.port());
  // From /a/b/relative.EXE the base directory is /a/b/; each "../" climbs one level, to /a/ and
  // then /, which gives /dl/setup.EXE.
  server.route("/a/b/relative.EXE", testing::redirect("../../dl/setup.EXE"));
  server.route("/a/scheme-relative.EXE", testing::redirect(authority + "/dl/setup.EXE?from=scheme-relative"));
  // The fragment must not be sent: sent[2] below expects the target to end at the query.
  server.route("/a/query.EXE", testing::redirect("/dl/setup.EXE?from=query#part"));
  for (const char* path : {"/a/b/relative.EXE", "/a/scheme-relative.EXE", "/a/query.EXE"}) {
    UpdateRequest update = request(path);
    // Fixing the saved name keeps each install in the same file, whichever address's last segment
    // the name would otherwise come from.
    update.file_name = "setup.EXE";
    update.headers = std::vector<UpdateHeader>{{"X-Kovra-Token", "tok"}};
    EXPECT_EQ(install(update), "(no error)") << path;
  }
  const auto sent = server.requests_for("/dl/setup.EXE");
  // One request per redirecting path, in the loop's order, which the target checks below depend
  // on.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].target, "/dl/setup.EXE");
  EXPECT_EQ(sent[1].target, "/dl/setup.EXE?from=scheme-relative");
  EXPECT_EQ(sent[2].target, "/dl/setup.EXE?from=query");
  // Each of the three redirects keeps the origin, so every final request still carries the token.
  for (const auto& request : sent) EXPECT_EQ(request.values("x-kovra-token"), std::vector<std::string>{"tok"});
}

// A Debian package is not a program: it goes to the desktop's package installer (the program
// the desktop chose for its type), and where there is none it stays where it was saved.
TEST_F(UpdateTest, ADebianPackageGoesToTheDesktopsProgramForItsType) {
  using Opened = testing::RecordingLauncher::Opened;
  // The path install_update saves the package to, and the one it returns when no program opens it.
  const fs::path saved = folder / "kovra_1.1.0_amd64.deb";
  // The open call is expected to get the saved path together with the Debian package MIME type.
  const std::pair<std::string, std::string> handed_over{saved.string(), "application/vnd.debian.binary-package"};
  // Used both as the launcher's answer and as the expected suffix of the error.
  const char* const start_failure = "Failed to execute child process “gdebi-gtk” (No such file or directory)";
  const struct {
    const char* label;
    Opened::Result answer;
    std::string error;
    // The path install_update returns; it is set only when the desktop has no program for the
    // type.
    std::optional<fs::path> left_for_the_user;
  } cases[] = {
      {"opened", Opened::Result::opened, "(no error)", std::nullopt},
      {"no program for the type", Opened::Result::no_handler, "(no error)", saved},
      {"the program fails to start", Opened::Result::failed, std::string("启动安装程序失败：") + start_failure,
       std::nullopt},
  };
  // A fresh launcher for each case, so that opened() holds only this case's hand-over.
  for (const auto& c : cases) {
    testing::RecordingLauncher desktop;
    // Only the failed answer carries a message; the others pass an empty one.
    desktop.answer_opens_with({c.answer, c.answer == Opened::Result::failed ? start_failure : ""});
    std::optional<fs::path> left;
    const std::string error =
        command_error([&] { left = install_update(request("/dl/kovra_1.1.0_amd64.deb"), folder, desktop); });
    EXPECT_EQ(error, c.error) << c.label;
    EXPECT_EQ(left, c.left_for_the_user) << c.label;
    // Whatever the answer, exactly one open call is made with the path and the type.
    EXPECT_EQ(desktop.opened(), (std::vector{handed_over})) << c.label;
    // The package is never started as a program.
    EXPECT_TRUE(desktop.started().empty()) << c.label;
    EXPECT_EQ(read_file(saved), kInstaller) << c.label;  // verified and in place before the hand-over
  }
  // A package that does not verify is never handed over.
  testing::RecordingLauncher desktop;
  // A digest of other text, so verification fails before any hand-over.
  EXPECT_EQ(command_error(
                [&] { install_update(request("/dl/kovra_1.1.0_amd64.deb", sha256_hex("other")), folder, desktop); }),
            "安装包校验失败，请重新下载。");
  EXPECT_TRUE(desktop.opened().empty());
}

TEST_F(UpdateTest, OversizedAndStalledDownloadsEndAndLeaveNothingBehind) {
  // 1ull << 40 is 1 TiB, sent chunked with no Content-Length, so the 2 MiB limit can only be
  // enforced by counting bytes as they arrive.
  server.route("/dl/endless.exe", testing::generated({.size = 1ull << 40, .chunked = true}));
  // 3 << 20 is 3 MiB sent with its length, above the 2 MiB limit; it expects the same error as the
  // endless stream.
  server.route("/dl/announced.exe", testing::generated({.size = 3 << 20}));
  // Headers, then nothing: a server that hangs.
  server.route("/dl/stalled.exe", [](const testing::HttpRequest&, testing::HttpResponder& out) {
    // The sleep happens only if head() succeeded; 3 s of silence is longer than the 1 s low-speed
    // window.
    if (out.head(200, {{"Content-Length", "100000"}})) std::this_thread::sleep_for(std::chrono::seconds(3));
  });
  // 2 << 20 is 2 MiB; a transfer slower than 1024 bytes per second for 1 second is aborted.
  const TransferLimits limits{.max_body_bytes = 2 << 20, .low_speed_bytes = 1024, .low_speed_seconds = 1};
  const struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"/dl/endless.exe", "下载安装包失败：安装包超过 2 MiB 的上限"},
      {"/dl/announced.exe", "下载安装包失败：安装包超过 2 MiB 的上限"},
      {"/dl/stalled.exe", "写入安装包失败：Operation too slow"},
  };
  for (const auto& c : cases) {
    const auto error = command_error([&] { install_update(request(c.path), folder, launcher, limits); });
    // Only the prefix is compared, because any text after it may vary.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.path;
    // fs::is_empty throws for a missing path, so this also requires the folder to have been
    // created before the failure.
    EXPECT_TRUE(fs::is_empty(folder)) << c.path;
  }
  EXPECT_TRUE(launcher.started().empty());
}

TEST_F(UpdateTest, AConcurrentDownloadOfTheSameNameCannotChangeTheVerifiedFile) {
  // The other download streams slowly into the same name and does not verify.
  server.route("/slow/setup.EXE",
               testing::generated({.size = 256 * 1024, .pause_between_pieces = std::chrono::milliseconds(50)}));
  std::string slow_error;
  // The error is written on the other thread and read only after join().
  std::thread slow([&] { slow_error = install(request("/slow/setup.EXE")); });
  while (server.requests_for("/slow/setup.EXE").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  EXPECT_EQ(install(request("/dl/setup.EXE")), "(no error)");
  slow.join();
  EXPECT_EQ(slow_error, "安装包校验失败，请重新下载。");
  // Only the verified download is started.
  EXPECT_EQ(launcher.started(), (std::vector<LaunchCommand>{{(folder / "setup.EXE").string(), {}}}));
  EXPECT_EQ(read_file(folder / "setup.EXE"), kInstaller);
  // A single entry in the folder: the failed download leaves no file of its own behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

struct Refusal {
  const char* label;
  // Changes the default request from request("/dl/setup.EXE") into the case being refused.
  std::function<void(UpdateRequest&)> change;
  std::string message;
  bool downloads;  // whether the request reached the server before the refusal
};
// Lets gtest print the label in failure messages instead of the struct's bytes.
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.label; }

class UpdateRefusalTest : public UpdateTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(UpdateRefusalTest, StartsNothing) {
  UpdateRequest update = request("/dl/setup.EXE");
  GetParam().change(update);
  const std::string error = install(update);
  // Only the message prefix is compared; "not_found", for one, may have detail after it.
  EXPECT_EQ(error.substr(0, GetParam().message.size()), GetParam().message);
  EXPECT_TRUE(launcher.started().empty());
  // The flag tells whether the refusal comes before or after the download; the digest cases are
  // refused only after the file has been fetched.
  EXPECT_EQ(server.requests().size(), GetParam().downloads ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRefusalTest,
    ::testing::Values(
        Refusal{"not_a_url", [](UpdateRequest& r) { r.url = "setup.exe"; }, "更新地址无效", false},
        Refusal{"ftp", [](UpdateRequest& r) { r.url = "ftp://127.0.0.1/setup.exe"; }, "更新地址必须是 http 或 https",
                false},
        Refusal{"no_file_segment",
                [](UpdateRequest& r) {
                  // A trailing "/" leaves the URL an empty last segment, and the blank file name
                  // gives nothing to fall back on.
                  r.url += "/";
                  r.file_name = " ";
                },
                "安装包文件名无效", false},
        Refusal{"dotted_name", [](UpdateRequest& r) { r.file_name = "a..exe"; }, "安装包文件名无效", false},
        // Saved as x.msi by the system, but started as the program x.msi\0.exe names.
        Refusal{"nul_in_name", [](UpdateRequest& r) { r.file_name = std::string("x.msi\0.exe", 10); },
                "安装包文件名无效", false},
        Refusal{"override_in_name", [](UpdateRequest& r) { r.file_name = "‮isim.exe"; }, "安装包文件名无效", false},
        Refusal{"zip", [](UpdateRequest& r) { r.url.replace(r.url.find("setup.EXE"), 9, "tool.zip"); },
                "安装包必须是 exe、msi 或 deb 文件", false},
        Refusal{"line_break_in_header",
                [](UpdateRequest& r) {
                  // A CR LF in a header value could start a header of its own, so the value is
                  // refused before any request is made.
                  r.headers = std::vector<UpdateHeader>{{"Authorization", "Bearer a\r\nX: y"}};
                },
                "更新请求头内容无效", false},
        Refusal{"not_found", [](UpdateRequest& r) { r.url.replace(r.url.find("setup.EXE"), 9, "gone.exe"); },
                "下载安装包失败：HTTP 404", true},
        Refusal{"no_digest", [](UpdateRequest& r) { r.sha256.reset(); }, "更新校验值无效", true},
        Refusal{"short_digest", [](UpdateRequest& r) { r.sha256->pop_back(); }, "更新校验值无效", true},
        Refusal{"other_digest", [](UpdateRequest& r) { r.sha256 = sha256_hex("something else"); },
                "安装包校验失败，请重新下载。", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(UpdateTest, AnUnverifiedDownloadLeavesNothingBehind) {
  UpdateRequest update = request("/dl/setup.EXE", sha256_hex("something else"));
  EXPECT_EQ(install(update), "安装包校验失败，请重新下载。");
  // The folder exists, since is_empty would throw otherwise, but the unverified file is gone.
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(UpdateTest, FileSystemFailuresCarryTheSystemText) {
  // A directory takes the installer's name, so saving fails and reports the system's "Is a
  // directory".
  fs::create_directories(folder / "setup.EXE");  // a folder where the installer should go
  EXPECT_EQ(install(request("/dl/setup.EXE")), "保存安装包失败：Is a directory");

  testing::write_file(temp / "plain-file", "x");
  // The parent path is a regular file, so creating the update folder fails with "Not a directory".
  EXPECT_EQ(command_error([&] { install_update(request("/dl/setup.EXE"), temp / "plain-file" / "u", launcher); }),
            "创建更新目录失败：Not a directory");

  // The server drops the connection after 100 KiB of a 512 KiB body.
  server.route("/dl/cut.exe", testing::generated({.size = 512 * 1024, .cut_after = 100 * 1024}));
  const std::string cut = install(request("/dl/cut.exe"));
  // Only the prefix is fixed; the transfer error that follows may vary.
  EXPECT_EQ(cut.substr(0, std::string("写入安装包失败：").size()), "写入安装包失败：");
  EXPECT_TRUE(launcher.started().empty());
}

TEST_F(UpdateTest, StartFailureCarriesTheLauncherText) {
  // A launcher built with this text reports it as the failure of every start.
  testing::RecordingLauncher failing("no such program");
  EXPECT_EQ(command_error([&] { install_update(request("/dl/kovra.msi"), folder, failing); }),
            "启动安装程序失败：no such program");
}

#ifdef _WIN32
// Windows: the temporary folder comes from TMP; msiexec.exe is there (and not started by a test
// with a package that is none); a file that is no program is refused in the system's words.
constexpr const char* kTempVariable = "TMP";
constexpr bool kHasMsiexec = true;
const std::string kNotAProgram = "启动安装程序失败：";
#else
// Linux: TMPDIR; no msiexec.exe; a download is never marked executable.
constexpr const char* kTempVariable = "TMPDIR";
constexpr bool kHasMsiexec = false;
const std::string kNotAProgram = "启动安装程序失败：Permission denied";
#endif

// The whole command as the bridge calls it: JSON arguments, the temporary folder from the
// environment, and the real launcher.
TEST_F(UpdateTest, CommandUsesTheTemporaryFolderAndTheSystemLauncher) {
  // Points the temporary folder variable at the test's folder, so that the command's downloads
  // land in folder (temp/KOVRA/updates), as the reads below show.
  const testing::ScopedEnv tmpdir(kTempVariable, testing::path_text(temp.path()));
  // Null file_name and headers act as absent, and the unknown key is ignored.
  const json msi = {{"request",
                     {{"url", server.url("/dl/kovra.msi")},
                      {"sha256", sha256_hex(kInstaller)},
                      {"file_name", nullptr},
                      {"headers", nullptr},
                      {"unknown", 1}}}};
  // With no msiexec.exe the real launcher fails, yet the file was already saved and verified.
  if (!kHasMsiexec) {
    EXPECT_EQ(command_error([&] { download_and_install_update(msi); }), "启动安装程序失败：No such file or directory");
    EXPECT_EQ(read_file(folder / "kovra.msi"), kInstaller);
  }

  const json exe = {{"request", {{"url", server.url("/dl/other.exe")}, {"sha256", sha256_hex(kInstaller)}}}};
  // On Linux the saved file has no execute bit, so starting it fails with "Permission denied".
  const std::string refused = command_error([&] { download_and_install_update(exe); });
  EXPECT_EQ(refused.substr(0, kNotAProgram.size()), kNotAProgram);
  // Some system text must follow the prefix, whichever platform runs the test.
  EXPECT_GT(refused.size(), std::string("启动安装程序失败：").size());
  EXPECT_EQ(read_file(folder / "other.exe"), kInstaller);

  // A missing url is reported by field path before any request is made.
  EXPECT_EQ(command_error([&] {
              download_and_install_update({{"request", {{"sha256", "x"}}}});
            }),
            "invalid argument `request`: missing field `url`");
  EXPECT_EQ(command_error([&] {
              download_and_install_update(
                  {{"request", {{"url", server.url("/dl/other.exe")}, {"headers", {{{"name", "Authorization"}}}}}}});
            }),
            "invalid argument `request.headers[0]`: missing field `value`");
  // Malformed arguments never reach the server: one request (the .exe) on Windows, and the .msi as
  // well elsewhere.
  EXPECT_EQ(server.requests().size(), kHasMsiexec ? 1u : 2u);
}

}  // namespace
}  // namespace kovra::commands
