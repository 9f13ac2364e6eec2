// The Windows side of the platform seam, run under wine: BCrypt digests, the credential in DPAPI,
// known folders and the temporary folder with non-ASCII names, process start, the ipconfig
// reader on captured outputs, and the opener's address rule. Nothing here probes a network.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which defines the types they use.
#include <shellapi.h>
#include <shlobj.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "app/permissions.h"
#include "bridge/dispatcher.h"
#include "commands/commands.h"
#include "commands/discovery_candidates.h"
#include "commands/file_digest.h"
#include "commands/text.h"
#include "commands/update_installer.h"
#include "platform/paths.h"
#include "platform/process_launcher.h"
#include "platform/sha256.h"
#include "platform/win/credential_store.h"
#include "platform/win/opener.h"
#include "platform/win/process.h"
#include "platform/win/text.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;
using commands::path_to_utf8;
using commands::utf8_to_path;

// A fresh folder with a non-ASCII name under the temporary folder, removed with its content.
class TempDir {
 public:
  // The random number in the name makes separate runs unlikely to share a folder;
  // create_directories also makes any missing parents.
  TempDir() {
    std::random_device random;
    path_ = fs::temp_directory_path() / (L"kovra-测试-" + std::to_wstring(random()));
    fs::create_directories(path_);
  }
  // The error_code overload keeps the destructor from throwing when removal fails.
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  // The name is read as UTF-8 through utf8_to_path, so non-ASCII names reach the file system as
  // written rather than through fs::path's own reading of narrow text.
  fs::path operator/(std::string_view utf8) const { return path_ / utf8_to_path(utf8); }

 private:
  fs::path path_;
};

// Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, closed at the end of this statement, so the content is written before
// the caller reads it back.
void write_file(const fs::path& path, std::string_view content) {
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Sets a variable of this process's environment (wide, as Windows keeps it) for the scope.
class ScopedVariable {
 public:
  // 32767 characters is the largest value Windows allows for an environment variable. A variable
  // that is unset or empty is not saved, and the destructor then removes it instead of restoring a
  // value.
  ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t old[32767];
    const DWORD length = GetEnvironmentVariableW(name, old, 32767);
    if (length > 0) saved_ = std::wstring(old, length);
    SetEnvironmentVariableW(name, value.c_str());
  }
  // A null value removes the variable.
  ~ScopedVariable() { SetEnvironmentVariableW(name_.c_str(), saved_ ? saved_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> saved_;
};

// --- SHA-256 through BCrypt ----------------------------------------------------------------------

TEST(Sha256, GivesTheStandardDigestsWhateverTheReadSizes) {
  // digest_of feeds the whole text in one update; pieces below must reach the same digest with an
  // empty update in the middle, so an empty update changes nothing.
  const auto digest_of = [](std::string_view text) {
    Sha256 sha256;
    sha256.update(text.data(), text.size());
    return commands::sha256_hex(sha256.finish());
  };
  EXPECT_EQ(digest_of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(digest_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Sha256 pieces;  // the same text fed in three calls
  for (std::string_view piece : {"a", "", "bc"}) pieces.update(piece.data(), piece.size());
  EXPECT_EQ(commands::sha256_hex(pieces.finish()), digest_of("abc"));

  // A million "a": sixteen 64 KiB reads and a short one, from a file with a non-ASCII name.
  const TempDir temp;
  // One million bytes, hashed from a file whose non-ASCII name must reach the file system intact.
  write_file(temp / "安装包.msi", std::string(1'000'000, 'a'));
  EXPECT_EQ(commands::file_sha256_hex(temp / "安装包.msi"),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // A file that does not exist throws a system_error rather than giving a digest.
  EXPECT_THROW(commands::file_sha256_hex(temp / "missing.msi"), std::system_error);
}

// --- The credential in DPAPI ---------------------------------------------------------------------

TEST(ProtectedData, OpensOnlyWithTheSameEntropy) {
  // The secret holds non-ASCII UTF-8 bytes, which must come back byte for byte.
  const std::string secret = "{\"token\":\"tok-\xe4\xb8\xad\",\"deviceToken\":\"dev\"}";
  const std::string blob = win::protect_for_user(secret, "entropy one");
  EXPECT_EQ(blob.find("tok-"), std::string::npos) << "the blob holds the text in clear";
  EXPECT_EQ(win::unprotect_for_user(blob, "entropy one"), secret);
  // Wrong or empty entropy gives nullopt rather than throwing, while an empty secret comes back as
  // an empty string, a different answer from nullopt.
  EXPECT_EQ(win::unprotect_for_user(blob, "entropy two"), std::nullopt);
  EXPECT_EQ(win::unprotect_for_user(blob, ""), std::nullopt);
  EXPECT_EQ(win::unprotect_for_user(win::protect_for_user("", "e"), "e"), "");
}

// The folder does not exist yet, so get and remove before the first set find nothing and must not
// fail. Writing a key twice keeps the second value, and a key holding / : and *, which Windows
// forbids in file names, still stores and reads back.
TEST(CredentialStore, KeepsEachKeyInItsOwnProtectedFile) {
  const TempDir temp;
  const fs::path folder = temp / "用户数据" / "KOVRA";  // made by the first write
  win::CredentialStore store(folder);
  EXPECT_EQ(store.get("kovra-server-config"), std::nullopt);
  store.remove("kovra-server-config");  // nothing stored: nothing to do

  store.set("kovra-server-config", "{\"token\":\"first\"}");
  store.set("kovra-server-config", "{\"token\":\"second\"}");
  store.set("other key/with:odd*chars", "x");
  EXPECT_EQ(store.get("kovra-server-config"), "{\"token\":\"second\"}");
  EXPECT_EQ(store.get("other key/with:odd*chars"), "x");
  // A second store on the same folder reads the value, so it lives in the files and not only in
  // the first store.
  EXPECT_EQ(win::CredentialStore(folder).get("kovra-server-config"), "{\"token\":\"second\"}");

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  // Exactly two files, one per key: overwriting the first key left nothing else behind, and
  // neither file holds the text in clear.
  ASSERT_EQ(files.size(), 2u) << "a partly written file was left behind";
  for (const auto& file : files) EXPECT_EQ(read_file(file).find("second"), std::string::npos);

  // One key's blob put in another's place does not open: the key is part of the entropy.
  write_file(files[1], read_file(files[0]));
  // files[0]'s blob has just been copied over files[1]; directory order decides which key lost its
  // own blob, so the test only counts that exactly one get throws runtime_error while the other
  // still reads. The store reports the mismatch as an exception, not as nothing stored.
  int refused = 0;
  for (const char* key : {"kovra-server-config", "other key/with:odd*chars"}) {
    try {
      store.get(key);
    } catch (const std::runtime_error&) {
      ++refused;
    }
  }
  EXPECT_EQ(refused, 1);

  // Removing both keys deletes both files, leaving the folder empty.
  store.remove("kovra-server-config");
  store.remove("other key/with:odd*chars");
  EXPECT_EQ(store.get("kovra-server-config"), std::nullopt);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(CredentialStore, DefaultsToTheLocalApplicationDataFolder) {
  wchar_t* local = nullptr;
  // SHGetKnownFolderPath allocates the string it returns, freed below with CoTaskMemFree once
  // copied into the expected path.
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)));
  const fs::path expected = fs::path(local) / L"KOVRA";
  CoTaskMemFree(local);
  EXPECT_EQ(win::CredentialStore::default_folder(), expected);
}

// The page reaches the store through the bridge's secrets:* operations, as on Linux.
TEST(CredentialStore, AnswersThePagesSecretsOperations) {
  // Each message is the key followed by the JSON; send keeps the answer given while handle runs. A
  // get after remove still answers ok, with a null value.
  const TempDir temp;
  const app::PermissionSet permissions = app::panel_permissions();
  const std::string key = "pageKey0123456789abcdef";
  const auto never = [](auto) { return false; };
  bridge::Dispatcher dispatcher(permissions, "main", key, {}, never, never, never);
  win::add_secret_operations(dispatcher, win::CredentialStore(temp.path()));
  const auto send = [&](const nlohmann::json& message) {
    std::optional<bridge::Outcome> got;
    dispatcher.handle("kovra://localhost/", key + message.dump(), [&](bridge::Outcome o) { got = std::move(o); });
    return got;
  };

  const auto set = send({{"op", "secrets:set"}, {"args", {{"key", "kovra-server-config"}, {"value", "{\"a\":1}"}}}});
  ASSERT_TRUE(set && set->ok) << (set ? set->error : "no answer");
  const auto got = send({{"op", "secrets:get"}, {"args", {{"key", "kovra-server-config"}}}});
  ASSERT_TRUE(got && got->ok);
  EXPECT_EQ(got->value, "{\"a\":1}");
  ASSERT_TRUE(send({{"op", "secrets:remove"}, {"args", {{"key", "kovra-server-config"}}}})->ok);
  const auto gone = send({{"op", "secrets:get"}, {"args", {{"key", "kovra-server-config"}}}});
  ASSERT_TRUE(gone && gone->ok);
  EXPECT_EQ(gone->value, nullptr);

  // A store that cannot be written answers in words, never with a crash.
  write_file(temp / "blocked", "a file where the folder should be");
  // A plain file stands where the store's folder should be, so set must fail; rfind at position 0
  // checks only that the error starts with the fixed prefix.
  bridge::Dispatcher blocked(permissions, "main", key, {}, never, never, never);
  win::add_secret_operations(blocked, win::CredentialStore(temp / "blocked"));
  std::optional<bridge::Outcome> failed;
  blocked.handle("kovra://localhost/",
                 key + nlohmann::json({{"op", "secrets:set"}, {"args", {{"key", "k"}, {"value", "v"}}}}).dump(),
                 [&](bridge::Outcome o) { failed = std::move(o); });
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->ok);
  EXPECT_EQ(failed->error.rfind("系统安全存储不可用：", 0), 0u) << failed->error;
}

// --- Folders -----------------------------------------------------------------------------------

// Moves the user's Downloads known folder for the scope, as a user may in Explorer (which
// writes this value; wine has no SHSetKnownFolderPath).
class ScopedDownloads {
 public:
  // The old value is read raw, RRF_NOEXPAND keeping any variables in it unexpanded, so the
  // destructor writes back the same text; size is counted in bytes, and the new value's byte count
  // includes the terminating null.
  explicit ScopedDownloads(const fs::path& folder) {
    wchar_t old[MAX_PATH];
    DWORD size = sizeof old;
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, old,
                     &size) == ERROR_SUCCESS)
      saved_ = old;
    const std::wstring value = folder.wstring();
    result_ = RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_EXPAND_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  // Writes the old value back, or deletes the value when none was there before.
  ~ScopedDownloads() {
    if (saved_) {
      RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_EXPAND_SZ, saved_->c_str(),
                      static_cast<DWORD>((saved_->size() + 1) * sizeof(wchar_t)));
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
    }
  }
  ScopedDownloads(const ScopedDownloads&) = delete;
  ScopedDownloads& operator=(const ScopedDownloads&) = delete;
  LSTATUS result() const { return result_; }

 private:
  static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  static constexpr const wchar_t* kValue = L"{374DE290-123F-4565-9164-39C4925E467B}";
  std::optional<std::wstring> saved_;
  LSTATUS result_ = ERROR_INVALID_FUNCTION;
};

// After the registry value moves, both downloads_dir and get_default_download_dir must follow it,
// the second as UTF-8 text that keeps the non-ASCII name.
TEST(Folders, DownloadsIsTheKnownFolderWhereverItIsAndWhateverItsName) {
  const TempDir temp;
  const fs::path moved = temp / "Zoë 的下载";
  fs::create_directories(moved);
  const ScopedDownloads downloads(moved);
  ASSERT_EQ(downloads.result(), ERROR_SUCCESS);
  EXPECT_EQ(downloads_dir(), moved);
  EXPECT_EQ(commands::get_default_download_dir(nlohmann::json::object()), path_to_utf8(moved));
  EXPECT_NE(path_to_utf8(moved).find("Zoë 的下载"), std::string::npos);
}

TEST(Folders, ProfileAndTemporaryFolderComeFromTheSystemsWideStrings) {
  {
    const ScopedVariable profile(L"USERPROFILE", L"C:\\Users\\张三");
    EXPECT_EQ(user_profile_dir(), fs::path(L"C:\\Users\\张三"));
    EXPECT_EQ(path_to_utf8(*user_profile_dir()), "C:\\Users\\张三");
  }
  {
    // An empty USERPROFILE counts as no profile folder.
    const ScopedVariable profile(L"USERPROFILE", L"");
    EXPECT_EQ(user_profile_dir(), std::nullopt);
  }
  const TempDir temp;
  const fs::path own_temp = temp / "Zoë 临时";
  fs::create_directories(own_temp);
  const ScopedVariable tmp(L"TMP", own_temp.wstring());
  // Appending a name before comparing makes the check indifferent to whether temp_dir ends in a
  // separator, since a path with a trailing separator does not compare equal to one without.
  EXPECT_EQ(temp_dir() / L"KOVRA", own_temp / L"KOVRA");
  EXPECT_EQ(commands::update_download_dir(), own_temp / L"KOVRA" / L"updates");
}

TEST(Folders, FilesAreCreatedOnlyWhereNothingIsAndPrivateFoldersRefuseAFile) {
  const TempDir temp;
  const fs::path name = temp / "报告 1.png";
  // wbx creates the file only where none exists; a second wbx fails with EEXIST and leaves the
  // content, while wb empties it.
  std::FILE* created = open_file(name, "wbx");
  ASSERT_NE(created, nullptr);
  std::fputs("one", created);
  std::fclose(created);
  // Cleared first, so the EEXIST checked below comes from this call.
  errno = 0;
  EXPECT_EQ(open_file(name, "wbx"), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(read_file(name), "one");  // never replaced
  std::FILE* replaced = open_file(name, "wb");
  ASSERT_NE(replaced, nullptr);
  std::fclose(replaced);
  EXPECT_EQ(read_file(name), "");

  // make_private_dir answers nullopt on success, also when the folder is already there, and an
  // error when a file holds the name.
  EXPECT_EQ(make_private_dir(temp / "KOVRA"), std::nullopt);
  EXPECT_EQ(make_private_dir(temp / "KOVRA"), std::nullopt);  // already there
  EXPECT_TRUE(fs::is_directory(temp / "KOVRA"));
  write_file(temp / "planted", "");
  EXPECT_NE(make_private_dir(temp / "planted"), std::nullopt);
}

// --- Starting programs -------------------------------------------------------------------------

TEST(Launcher, CommandLinesSplitBackIntoTheSameArguments) {
  // Each argument tests a quoting rule CommandLineToArgvW must undo: an empty argument, a quote
  // inside, a trailing backslash with and without a space, backslashes before an escaped quote,
  // and a tab.
  const std::vector<std::wstring> args = {L"/i",
                                          L"C:\\Users\\张三\\AppData\\Local\\Temp\\KOVRA\\updates\\KOVRA 1.1.msi",
                                          L"",
                                          L"quote\"inside",
                                          L"trailing\\",
                                          L"spaced trailing\\",
                                          L"\\\\server\\share\\\"x\"",
                                          L"tab\there"};
  const std::wstring line = win::command_line(L"C:\\Program Files\\KOVRA\\kovra.exe", args);
  int count = 0;
  wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(split, nullptr);
  std::vector<std::wstring> got(split, split + count);
  // LocalFree releases the array CommandLineToArgvW allocated, after its strings were copied into
  // got.
  LocalFree(split);
  ASSERT_EQ(got.size(), args.size() + 1) << commands::path_to_utf8(line);
  EXPECT_EQ(got[0], L"C:\\Program Files\\KOVRA\\kovra.exe");
  for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(got[i + 1], args[i]) << i;
}

TEST(Launcher, InstallersStartThroughMsiexecFromTheSystemFolderOrAsThemselves) {
  const fs::path folder = utf8_to_path("C:\\Users\\张三\\AppData\\Local\\Temp\\KOVRA\\updates");
  // The .MSI check ignores case and runs msiexec.exe /i with the full path; an .exe runs as itself
  // with no arguments.
  EXPECT_EQ(commands::installer_launch_command(folder / utf8_to_path("KOVRA 1.1.MSI")),
            (commands::LaunchCommand{"msiexec.exe", {"/i", path_to_utf8(folder) + "\\KOVRA 1.1.MSI"}}));
  EXPECT_EQ(commands::installer_launch_command(folder / utf8_to_path("安装程序.exe")),
            (commands::LaunchCommand{path_to_utf8(folder) + "\\安装程序.exe", {}}));

  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  // A bare program name resolves into the system folder, while an absolute path comes back
  // unchanged.
  const std::wstring msiexec = win::program_path(L"msiexec.exe");
  EXPECT_EQ(msiexec, std::wstring(system, length) + L"\\msiexec.exe");
  EXPECT_TRUE(fs::exists(msiexec));
  EXPECT_EQ(win::program_path(L"C:\\x\\setup.exe"), L"C:\\x\\setup.exe");
}

TEST(Launcher, StartsAProgramWithItsArgumentsAndReportsOneThatCannotStart) {
  const TempDir temp;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The child is looked for beside the running test executable; from the expected output, it
  // writes each argument after the first, one per line, into the file the first argument names.
  const fs::path child = fs::path(self).parent_path() / KOVRA_TEST_CHILD;
  const fs::path out = temp / "参数.txt";
  const std::vector<std::string> args = {path_to_utf8(out), "/i", "C:\\Temp\\KOVRA 1.1.msi", "中文 \"引号\"", "end\\"};
  // start answers nullopt when the program started, and an error text otherwise.
  ASSERT_EQ(system_process_launcher().start(path_to_utf8(child), args), std::nullopt);
  // Polls for up to 500 * 20 ms = 10 seconds until the file has content, then waits 100 ms more so
  // the child can finish writing.
  for (int i = 0; i < 500 && read_file(out).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(read_file(out), "/i\nC:\\Temp\\KOVRA 1.1.msi\n中文 \"引号\"\nend\\\n");

  // A missing absolute path and an unknown bare name both fail with a non-empty message.
  const auto missing = system_process_launcher().start(path_to_utf8(temp / "missing.exe"), {});
  ASSERT_NE(missing, std::nullopt);
  EXPECT_FALSE(missing->empty());
  EXPECT_NE(system_process_launcher().start("no-such-program-here.exe", {}), std::nullopt);
}

// --- Discovery's ipconfig reader ----------------------------------------------------------------

std::string fixture(const char* name) { return read_file(fs::path(KOVRA_FIXTURES) / name); }

// Hosts .1 to .254 of a /24, but for `listed_alone` (an address the listing names with no other
// address of its network, which the search leaves out as the machine's own).
std::vector<commands::Ipv4> hosts_of(std::string_view network, std::optional<int> listed_alone = std::nullopt) {
  // base is the network's .0 address, and OR-ing in host 1 to 254 sets the last octet.
  // listed_alone is compared as an optional, so without it no host is skipped.
  std::vector<commands::Ipv4> addresses;
  const commands::Ipv4 base = *commands::parse_ipv4(std::string(network) + ".0");
  for (commands::Ipv4 host = 1; host <= 254; ++host)
    if (static_cast<int>(host) != listed_alone) addresses.push_back(base | host);
  return addresses;
}

TEST(Ipconfig, EnglishOutputGivesTheNeighboursOfEachPrivateAddress) {
  // The fixture is in code page 437 and is decoded to UTF-8 before parsing.
  const std::string text = win::decode_code_page(fixture("ipconfig-en-US.cp437.txt"), 437);
  ASSERT_NE(text.find("IPv4 Address. . . . . . . . . . . : 192.168.1.23"), std::string::npos);
  // 192.168.1.23 and its gateway .1 name each other; the WSL switch's 172.20.112.1 stands alone.
  auto expected = hosts_of("172.20.112", 1);
  // The expected list is the other 172.20.112 hosts, the loopback and every 192.168.1 host,
  // sorted, since the answer is compared in sorted order.
  expected.push_back(commands::kLoopback);
  const auto home = hosts_of("192.168.1");
  expected.insert(expected.end(), home.begin(), home.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(commands::candidate_addresses(text), expected);
}

TEST(Ipconfig, ChineseOutputIsDecodedFromGbk) {
  const std::string raw = fixture("ipconfig-zh-CN.gbk.txt");
  ASSERT_FALSE(raw.empty());
  // No U+FFFD in the result means every byte of the code page 936 text decoded.
  const std::string text = win::decode_code_page(raw, 936);
  EXPECT_NE(text.find("IPv4 地址 . . . . . . . . . . . . : 10.0.5.17"), std::string::npos) << text;
  EXPECT_NE(text.find("媒体已断开连接"), std::string::npos);
  EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << "a byte did not decode";
  auto expected = hosts_of("10.0.5");
  expected.insert(expected.begin(), commands::kLoopback);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(commands::candidate_addresses(text), expected);
}

// The real program through a pipe; what it lists is read, never probed.
TEST(Ipconfig, RunsTheSystemsProgramThroughAPipe) {
  // Only checks that the output mentions IPv4; no address it names is contacted.
  const auto output = ipconfig_output();
  ASSERT_TRUE(output.has_value());
  EXPECT_NE(output->find("IPv4"), std::string::npos) << *output;
}

// --- The opener ---------------------------------------------------------------------------------

TEST(Opener, HandsOnlyWebAndMailAddressesToTheSystem) {
  // Only http and https, with the scheme in any case, and mailto are openable; other schemes, bare
  // paths, a space, a CR LF, nothing after the scheme and an empty string are not.
  const struct {
    const char* url;
    bool openable;
  } cases[] = {
      {"https://example.invalid/help", true},
      {"HTTP://example.invalid/", true},
      {"mailto:support@example.invalid", true},
      {"tel:+8612345678", false},
      {"file:///C:/Windows/System32/calc.exe", false},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"calc.exe", false},
      {"javascript:alert(1)", false},
      {"ms-settings:network", false},
      {"https://example.invalid/a b", false},
      {"https://example.invalid/\r\nx", false},
      {"http:", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(win::openable_url(c.url), c.openable) << c.url;
  // An address of over 2100 characters is refused.
  EXPECT_FALSE(win::openable_url("https://example.invalid/" + std::string(2100, 'a')));
  // open_url refuses a file address by answering a fixed message followed by the address, instead
  // of opening it.
  EXPECT_EQ(win::open_url("file:///C:/x.exe"), "不允许打开此地址：file:///C:/x.exe");
}

}  // namespace
}  // namespace kovra::platform
