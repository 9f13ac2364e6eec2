// export_processing_results against a real local HTTP server.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "commands/commands.h"
#include "commands/export_results.h"
#include "commands/file_names.h"
#include "commands/text.h"
#include "http_test_server.h"
#include "test_support.h"

namespace kovra::commands {
namespace {

using nlohmann::json;
using testing::command_error;
using testing::generated;
using testing::generated_bytes;
using testing::read_file;
using testing::reply;
namespace fs = std::filesystem;

// Each test gets its own temporary folder and local server; output folders named through dir() are
// not created in advance.
class ExportTest : public ::testing::Test {
 public:
  // Wraps the output folder and file list in the "request" object that export_processing_results
  // reads.
  json request(const std::string& output_dir, json files) {
    return {{"request", {{"outputDir", output_dir}, {"files", std::move(files)}}}};
  }
  // A braced list of files is always a list: compilers read `json{one}` differently.
  json request(const std::string& output_dir, std::initializer_list<json> files) {
    // A list is built element by element, so a single file stays a one-element array.
    json list = json::array();
    for (const json& file : files) list.push_back(file);
    return request(output_dir, std::move(list));
  }
  // fileName is added only when given, so tests can leave it absent as well as set it.
  json file(const std::string& path, std::optional<std::string> name = std::nullopt) const {
    json entry = {{"url", server.url(path)}};
    if (name) entry["fileName"] = *name;
    return entry;
  }
  // The default "out" is the folder that the failure tests read back through temp / "out".
  std::string dir(std::string_view name = "out") const { return testing::path_text(temp / name); }
  // Names are sorted so that comparisons do not depend on directory order; a missing folder makes
  // directory_iterator throw.
  std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(testing::path_text(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir temp;
  testing::HttpTestServer server;
};

TEST_F(ExportTest, SavesEveryFileInOrderUnderItsRuledName) {
  server.route("/r/a.png", reply(200, "A", {{"Content-Type", "image/png"}}));
  server.route("/r/clip.mp4", reply(200, "CLIP"));
  server.route("/r/video", reply(200, "V", {{"Content-Type", "video/mp4; codecs=\"avc1.42E01E\""}}));
  server.route("/r/photo.dat", reply(200, "P", {{"Content-Type", "image/png"}}));
  server.route("/r/moved", testing::redirect("/r/a.png"));
  server.route("/r/chunked", generated({.size = 300 * 1024, .content_type = "image/webp", .chunked = true}));
  server.route("/r/empty", reply(200, ""));

  // The nested folder does not exist yet, so the export has to create every level.
  const std::string out = dir("new/nested");
  // The surrounding spaces and tab must be trimmed from the output folder.
  const json saved = export_processing_results(
      request("  " + out + "\t",
              {file("/r/a.png", "a/b\\c.png"), file("/r/clip.mp4", "  "), file("/r/video", "video"),
               file("/r/photo.dat", "报告:1?.dat"), file("/r/moved"), file("/r/chunked", "x"), file("/r/empty")}));

  const fs::path folder = out;
  // Paths come back in request order: "a/b\\c.png" keeps its last component after either
  // separator; the blank name falls back to the URL's clip.mp4; "video" gets .mp4 from a
  // Content-Type that carries parameters; ':' and '?' become '_' while .dat is kept despite
  // image/png; the redirected file is named from the requested "moved" with .png from the answer;
  // "x" gets .webp; and "empty" has no type and so no extension.
  EXPECT_EQ(saved,
            json({testing::path_text(folder / "c.png"), testing::path_text(folder / "clip.mp4"),
                  testing::path_text(folder / "video.mp4"), testing::path_text(folder / utf8_to_path("报告_1_.dat")),
                  testing::path_text(folder / "moved.png"), testing::path_text(folder / "x.webp"),
                  testing::path_text(folder / "empty")}));
  EXPECT_EQ(read_file(folder / "c.png"), "A");
  EXPECT_EQ(read_file(folder / "clip.mp4"), "CLIP");
  EXPECT_EQ(read_file(folder / "video.mp4"), "V");
  EXPECT_EQ(read_file(folder / utf8_to_path("报告_1_.dat")), "P");
  EXPECT_EQ(read_file(folder / "moved.png"), "A");
  // The whole 300 KiB chunked body must arrive, equal to the generated pattern.
  EXPECT_EQ(read_file(folder / "x.webp"), generated_bytes(0, 300 * 1024));
  EXPECT_EQ(fs::file_size(folder / "empty"), 0u);
}

TEST_F(ExportTest, NeverOverwritesAndNumbersTakenNames) {
  server.route("/a.png", reply(200, "new"));
  server.route("/video", reply(200, "v"));
  const fs::path folder = dir();
  // A folder occupying b.png makes that name taken.
  fs::create_directories(folder / "b.png");  // a folder takes the name as well
#ifdef _WIN32
  testing::write_file(folder / "c.png", "");  // mingw's runtime makes no links
#else
  // A dangling link counts as a taken name too; the last check shows that nothing was written
  // through it.
  fs::create_symlink(folder / "missing-target", folder / "c.png");  // so does a dangling link
#endif

  std::vector<json> results;
  results.reserve(5);
  // Three rounds of the same file give a.png, a-1.png and a-2.png: the number goes before the
  // extension.
  for (int round = 0; round < 3; ++round)
    results.push_back(export_processing_results(request(testing::path_text(folder), {file("/a.png")})));
  // b.png and c.png are both taken, so each becomes -1.
  results.push_back(export_processing_results(
      request(testing::path_text(folder), {file("/a.png", "b.png"), file("/a.png", "c.png")})));
  // Two files of the same name in one call: the first one's name counts as taken, and a name
  // without an extension gets its number at the end.
  results.push_back(export_processing_results(request(testing::path_text(folder), {file("/video"), file("/video")})));

  EXPECT_EQ(results[0], json({testing::path_text(folder / "a.png")}));
  EXPECT_EQ(results[1], json({testing::path_text(folder / "a-1.png")}));
  EXPECT_EQ(results[2], json({testing::path_text(folder / "a-2.png")}));
  EXPECT_EQ(results[3], json({testing::path_text(folder / "b-1.png"), testing::path_text(folder / "c-1.png")}));
  EXPECT_EQ(results[4], json({testing::path_text(folder / "video"), testing::path_text(folder / "video-1")}));
  EXPECT_FALSE(fs::exists(folder / "missing-target"));
}

#ifdef _WIN32
// wine calls a name over 255 characters missing, Windows too long: the system's words either way.
const std::string kNameTooLong = "保存处理结果失败：";
#else
const std::string kNameTooLong = "保存处理结果失败：File name too long";
#endif

struct FailingFile {
  const char* label;
  // Builds the second entry from the fixture, so that cases can use the server's URL.
  std::function<json(ExportTest&)> second_file;
  std::string message;
  // Whether the second file's request reaches the server before the failure.
  bool reaches_server;
};
void PrintTo(const FailingFile& c, std::ostream* out) { *out << c.label; }

class ExportFailureTest : public ExportTest, public ::testing::WithParamInterface<FailingFile> {};

TEST_P(ExportFailureTest, StopsThereAndKeepsEarlierFiles) {
  server.route("/first.png", reply(200, "first"));
  server.route("/second.png", reply(200, "second"));
  server.route("/cut.mp4", generated({.size = 512 * 1024, .cut_after = 256 * 1024}));
  const FailingFile& c = GetParam();

  const std::string error = command_error([&] {
    // The first file is valid and is always downloaded first; the second fails in the way its case
    // names.
    export_processing_results(request(dir(), {file("/first.png"), c.second_file(*this)}));
  });

  EXPECT_EQ(error.substr(0, c.message.size()), c.message);
  // The first file is kept, and the failing second leaves no partial file.
  EXPECT_EQ(names_in(dir()), std::vector<std::string>{"first.png"});  // nothing half-written left either
  EXPECT_EQ(read_file(temp / "out" / "first.png"), "first");
  // One request for the first file, plus one if the second got as far as the server.
  EXPECT_EQ(server.requests().size(), c.reaches_server ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFailureTest,
    ::testing::Values(FailingFile{"ftp",
                                  [](ExportTest&) {
                                    return json{{"url", "ftp://127.0.0.1/second.png"}};
                                  },
                                  "处理结果地址必须是 http 或 https", false},
                      FailingFile{"not_a_url",
                                  [](ExportTest&) {
                                    return json{{"url", "second.png"}};
                                  },
                                  "处理结果地址无效", false},
                      FailingFile{"bad_name", [](ExportTest& t) { return t.file("/second.png", "a..b.png"); },
                                  "处理结果文件名无效", false},
                      FailingFile{"not_found", [](ExportTest& t) { return t.file("/missing.png"); },
                                  "下载处理结果失败：HTTP 404", true},
                      FailingFile{"cut_body", [](ExportTest& t) { return t.file("/cut.mp4"); }, "写入处理结果失败：",
                                  true},
                      FailingFile{"name_too_long",
                                  [](ExportTest& t) { return t.file("/second.png", std::string(300, 'n') + ".png"); },
                                  kNameTooLong, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ExportTest, TransportFailureCarriesTheClientText) {
  std::string closed_url;
  {
    // The listener is closed at the end of this block, so a connection to its port is expected to
    // fail.
    testing::LoopbackServer gone([](int, const std::atomic<bool>&) {});
    closed_url = "http://127.0.0.1:" + std::to_string(gone.port()) + "/x.png";
  }
  // The entry needs no fileName; the transport failure itself is what is checked.
  const std::string error = command_error([&] { export_processing_results(request(dir(), {{{"url", closed_url}}})); });
  const std::string prefix = "下载处理结果失败：";
  ASSERT_EQ(error.substr(0, prefix.size()), prefix);
  // The client's own error text must follow the prefix.
  EXPECT_GT(error.size(), prefix.size());
}

TEST_F(ExportTest, FolderChecksComeFirst) {
  testing::write_file(temp / "plain-file", "x");
  // In order: no files at all; a blank folder, with U+3000 counted as blank; a path under a
  // regular file; an embedded NUL; a path with U+202E; and a relative path.
  const std::vector<std::pair<json, std::string>> cases = {
      {request(dir(), json::array()), "没有可导出的处理结果"},
      {request(" \u3000 ", {file("/a.png")}), "请先选择默认输出目录"},
      {request(testing::path_text(temp / "plain-file" / "sub"), {file("/a.png")}), "创建导出目录失败：Not a directory"},
      // The system would stop reading at the NUL, at a folder that exists.
      {request(testing::path_text(temp.path()) + std::string("\0/x", 3), {file("/a.png")}), "默认输出目录含有无效字符"},
      {request(testing::path_text(temp.path()) + "/\u202Eevil", {file("/a.png")}), "默认输出目录含有无效字符"},
      {request("relative/out", {file("/a.png")}), "默认输出目录必须是绝对路径"},
  };
  for (const auto& [args, message] : cases) {
    const json& call = args;  // a lambda may not capture a structured binding (C++20, clang 14)
    EXPECT_EQ(command_error([&] { export_processing_results(call); }), message);
  }
  // Each case fails before any download starts.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ExportTest, StopsLookingForAnUnusedNameAtTheBound) {
  server.route("/a.png", reply(200, "A"));
  const fs::path folder = temp / "full";
  fs::create_directories(folder);
  testing::write_file(folder / "a.png", "");
  // With a.png and every number up to kMaxNumberedName taken, no name remains to be chosen.
  for (unsigned n = 1; n <= kMaxNumberedName; ++n)
    testing::write_file(folder / ("a-" + std::to_string(n) + ".png"), "");
  // The error reports the last number tried, 9999, which shows kMaxNumberedName is the bound in
  // that message.
  EXPECT_EQ(command_error([&] { export_processing_results(request(testing::path_text(folder), {file("/a.png")})); }),
            "保存处理结果失败：a.png 的编号已用到 9999，没有可用的文件名");
}

TEST_F(ExportTest, ArgumentsAreReadLenientlyOrNotAtAll) {
  server.route("/from-url.png", reply(200, "u"));
  // Unknown keys are ignored; only fileName names a file, not file_name.
  const json saved = export_processing_results(
      {{"request",
        {{"outputDir", dir()},
         {"extra", true},
         {"files", {{{"url", server.url("/from-url.png")}, {"file_name", "other.png"}, {"fileName", nullptr}}}}}},
       {"unused", 1}});
  EXPECT_EQ(saved, json({testing::path_text(temp / "out" / "from-url.png")}));

  // The second entry has no url, and the error names its index, files[1].
  json missing_url = request(dir("other"), {{{"url", "http://127.0.0.1/"}}, {{"fileName", "x"}}});
  json number_dir = request(dir("other"), json::array());
  // A number where a string is expected fails with both types named.
  number_dir["request"]["outputDir"] = 5;
  const std::vector<std::pair<json, std::string>> unreadable = {
      {json::object(), "invalid arguments: missing field `request`"},
      {missing_url, "invalid argument `request.files[1]`: missing field `url`"},
      {number_dir, "invalid argument `request.outputDir`: expected a string, found a number"},
  };
  for (const auto& [args, message] : unreadable) {
    const json& call = args;
    EXPECT_EQ(command_error([&] { export_processing_results(call); }), message) << call.dump();
  }
  // Unreadable arguments create no folder.
  EXPECT_FALSE(fs::exists(temp / "other"));
  // Only the first, readable export reached the server.
  EXPECT_EQ(server.requests().size(), 1u);
}

// Progress events while an export runs, and a cancel asked for by the page.
struct RecordedEvents {
  // Appends are made under the lock, in case the sink is called from more than one thread.
  std::mutex mutex;
  std::vector<json> events;
  // The sink keeps a pointer to this object, so RecordedEvents must outlive the export it is given
  // to.
  HostEventSink sink() {
    return [this](const std::string& name, json payload) {
      std::lock_guard lock(mutex);
      // Every event sent during an export has this one name.
      EXPECT_EQ(name, kExportProgressEvent);
      events.push_back(std::move(payload));
    };
  }
};

TEST_F(ExportTest, ReportsProgressPerFileUpToTheTotalWhenNamed) {
  server.route("/a.png", reply(200, "A"));
  server.route("/big.mp4", generated({.size = 512 * 1024, .content_type = "video/mp4"}));
  RecordedEvents recorded;
  json args = request(dir(), {file("/a.png"), file("/big.mp4")});
  // Events are sent only when an exportId is given, as the second half of this test shows.
  args["request"]["exportId"] = "export-1";
  const json saved = export_processing_results(args, recorded.sink());
  ASSERT_EQ(saved.size(), 2u);
  // At least a start event, one event during the download, and a final event.
  ASSERT_GE(recorded.events.size(), 3u);
  // The first event reports nothing done and the last reports both files done; fileBytes is 0 in
  // both.
  EXPECT_EQ(recorded.events.front(),
            json({{"exportId", "export-1"}, {"filesDone", 0}, {"filesTotal", 2}, {"fileBytes", 0}}));
  EXPECT_EQ(recorded.events.back(),
            json({{"exportId", "export-1"}, {"filesDone", 2}, {"filesTotal", 2}, {"fileBytes", 0}}));
  // filesDone must never go down from one event to the next.
  std::size_t last_done = 0;
  for (const json& event : recorded.events) {
    EXPECT_GE(event["filesDone"].get<std::size_t>(), last_done);
    last_done = event["filesDone"].get<std::size_t>();
  }

  // Without an id the same export sends nothing.
  RecordedEvents silent;
  EXPECT_EQ(export_processing_results(request(dir("again"), {file("/a.png")}), silent.sink()).size(), 1u);
  EXPECT_TRUE(silent.events.empty());
}

TEST_F(ExportTest, RefusesAnExportIdOutsideItsCharacters) {
  // An empty id, a space, path characters and 65 characters are all refused.
  for (const std::string& id : std::vector<std::string>{"", "a b", "../x", std::string(65, 'a')}) {
    json args = request(dir(), {file("/a.png")});
    args["request"]["exportId"] = id;
    // An empty sink; the id is checked whether or not events are sent.
    EXPECT_EQ(command_error([&] { export_processing_results(args, {}); }), "导出编号无效") << id;
  }
}

TEST_F(ExportTest, ACancelKeepsFinishedFilesAndRemovesThePartlyWrittenOne) {
  server.route("/done.png", reply(200, "D"));
  // 4 MiB with 5 ms pauses leaves time for the cancel to land while the body is still being
  // written.
  server.route("/slow.mp4", generated({.size = 4 * 1024 * 1024,
                                       .content_type = "video/mp4",
                                       .pause_between_pieces = std::chrono::milliseconds(5)}));
  const fs::path folder = dir();
  json args =
      request(testing::path_text(folder), {file("/done.png"), file("/slow.mp4"), file("/done.png", "never.png")});
  args["request"]["exportId"] = "export-cancel";
  // The page's cancel arrives while the second file is being written.
  HostEventSink cancel_midway = [](const std::string&, json payload) {
    // Fires at the first event with one file done and bytes of the second already written.
    if (payload["filesDone"] == 1 && payload["fileBytes"].get<std::uint64_t>() > 0)
      ExportCancellations::shared().request({{"exportId", "export-cancel"}});
  };
  EXPECT_EQ(command_error([&] { export_processing_results(args, cancel_midway); }), "导出已取消");
  // The partly written slow.mp4 is removed, and never.png is never written.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"done.png"});

  // A cancel that came before its export started stops it before the first file.
  ExportCancellations::shared().request({{"exportId", "export-early"}});
  args["request"]["exportId"] = "export-early";
  args["request"]["outputDir"] = dir("early");
  EXPECT_EQ(command_error([&] { export_processing_results(args, {}); }), "导出已取消");
  // names_in throws on a missing folder, so the folder is made before the early cancel stops the
  // export.
  EXPECT_TRUE(names_in(temp / "early").empty());
}

// A server that stops sending leaves no byte to notice a cancel by: it must end the export anyway,
// whether the server stalls before its answer or in the middle of the body. (The low-speed limit,
// 30 s, bounds the test should the cancel go unseen.)
TEST_F(ExportTest, ACancelEndsATransferStalledByTheServer) {
  const std::string id = "export-stalled";
  // Before its answer: the request is in, then nothing.
  server.route("/before-head.mp4", [&](const testing::HttpRequest&, testing::HttpResponder& out) {
    // The cancel is asked for before any answer is sent; the connection is then held open until
    // the client drops it.
    ExportCancellations::shared().request({{"exportId", id + "-head"}});
    out.wait_until_closed();
  });
  // In the body: some bytes, then nothing; the cancel comes once they were written (so no later
  // write can see it).
  server.route("/mid-body.mp4", [&](const testing::HttpRequest&, testing::HttpResponder& out) {
    // If the head or the first 4096 bytes cannot be written, the handler simply ends.
    if (!out.head(200, {{"Content-Type", "video/mp4"}, {"Content-Length", "100000"}}) ||
        !out.raw(generated_bytes(0, 4096)))
      return;
    // The pause lets the first bytes reach the file before the cancel, so the cancel must be
    // noticed with no byte arriving.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ExportCancellations::shared().request({{"exportId", id + "-body"}});
    out.wait_until_closed();
  });
  for (const auto& [path, suffix] :
       std::vector<std::pair<std::string, std::string>>{{"/before-head.mp4", "-head"}, {"/mid-body.mp4", "-body"}}) {
    const fs::path folder = dir("stalled" + suffix);
    json args = request(testing::path_text(folder), {file(path)});
    args["request"]["exportId"] = id + suffix;
    // Neither stall may hold the export until the low-speed limit ends it; the cancel has to end
    // it.
    EXPECT_EQ(command_error([&] { export_processing_results(args, {}); }), "导出已取消") << path;
    EXPECT_TRUE(names_in(folder).empty()) << path;  // the partly written file is gone
  }
}

}  // namespace
}  // namespace kovra::commands
