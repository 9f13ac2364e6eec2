// Serving the embedded interface: path fallbacks, content types, the policy and its per-answer nonce.
#include "app/serving.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <regex>
#include <vector>

#include "app/policy.h"

namespace kovra::app {
namespace {

// A small file table built the way the generator builds the real one.
class FixtureTable {
 public:
  // Compresses content with Brotli at the highest quality into a buffer first sized to the
  // encoder's worst case, then trims it to the bytes written; the entry keeps the uncompressed
  // size beside the packed bytes. ASSERT_TRUE returns from this void function on failure, so
  // content that fails to compress leaves a buffer in packed_ but no path and no entry.
  void add(std::string path, const std::string& content) {
    // paths_ and packed_ are deques because appending at the back never moves the elements already
    // there, as a growing vector would.
    auto& packed = packed_.emplace_back(BrotliEncoderMaxCompressedSize(content.size()), 0);
    size_t size = packed.size();
    // size goes in as the buffer's capacity and comes back as the compressed length, which the
    // resize below keeps.
    ASSERT_TRUE(BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                                      reinterpret_cast<const uint8_t*>(content.data()), &size, packed.data()));
    packed.resize(size);
    paths_.push_back(std::move(path));
    files_.push_back({paths_.back(), packed, content.size()});
  }
  FileTable table() const { return files_; }

 private:
  std::deque<std::string> paths_;
  std::deque<std::vector<unsigned char>> packed_;
  std::vector<EmbeddedFile> files_;
};

// The shell carries the placeholder __KOVRA_NONCE__ in its style tag; the nonce test expects every
// page answer to replace it.
const std::string kShell =
    "<!doctype html><html><head><style nonce=\"__KOVRA_NONCE__\">body{background:#000}</style>"
    "<script type=\"module\" src=\"/assets/index-AbC123.js\"></script></head><body><div "
    "id=\"app\"></div></body></html>";

class Serving : public ::testing::Test {
 protected:
  void SetUp() override {
    files.add("/index.html", kShell);
    files.add("/assets/index-AbC123.js", "console.log('app')");
    files.add("/assets/index-XyZ789.css", "body{color:red}");
    files.add("/logo.svg", "<svg/>");
    files.add("/docs/index.html", "<p>docs</p>");
    files.add("/about.html", "<p>about</p>");
  }
  FixtureTable files;
};

// The cases expect an extensionless path to be tried as path.html, then as path/index.html, before
// falling back to /index.html: /about gives /about.html, /docs and /docs/ give /docs/index.html,
// /tasks/42/edit matches neither and gets the shell, and the empty path is served like /.
TEST_F(Serving, PathsFallBackToThePageShell) {
  const struct {
    const char* asked;
    const char* served;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/settings", "/index.html"},
      {"/tasks", "/index.html"},
      {"/tasks/42/edit", "/index.html"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/logo.svg", "/logo.svg"},
      {"/assets/index-AbC123.js", "/assets/index-AbC123.js"},
  };
  for (const auto& c : cases) {
    const auto* file = resolve(files.table(), c.asked);
    ASSERT_NE(file, nullptr) << c.asked;
    EXPECT_EQ(file->path, c.served) << c.asked;
  }
}

// /about is asked without its extension, so its text/html type comes from the resolved
// /about.html; each body must equal the original text, so answers carry the decompressed content.
TEST_F(Serving, AnswersCarryTheContentTypeOfTheirFile) {
  const struct {
    const char* path;
    const char* type;
    const char* body;
  } cases[] = {
      {"/assets/index-AbC123.js", "text/javascript", "console.log('app')"},
      {"/assets/index-XyZ789.css", "text/css", "body{color:red}"},
      {"/logo.svg", "image/svg+xml", "<svg/>"},
      {"/about", "text/html", "<p>about</p>"},
  };
  for (const auto& c : cases) {
    const auto answer = serve(files.table(), c.path);
    EXPECT_EQ(answer.status, 200) << c.path;
    EXPECT_EQ(answer.header("Content-Type"), c.type) << c.path;
    EXPECT_EQ(answer.body, c.body) << c.path;
  }
  // The policy goes with pages only.
  EXPECT_EQ(serve(files.table(), "/logo.svg").header("Content-Security-Policy"), "");
}

TEST_F(Serving, TheBasePolicyIsExact) {
  EXPECT_EQ(kContentSecurityPolicy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' http: https: "
            "blob: data:; media-src 'self' http: https: blob:; connect-src 'self' http: https: ws: wss:; "
            "object-src 'none'; base-uri 'self'; form-action 'self'");
}

// Both paths resolve to the shell. The regex admits only letters, digits, + and /, at least 16 of
// them, followed at once by the closing quote, so a nonce ending in = padding would not match; the
// policy must be the base policy with 'nonce-<that value>' added at the end of style-src, and the
// two answers' nonces must differ.
TEST_F(Serving, EachPageAnswerHasAFreshNonceInItsStyleBlockAndPolicy) {
  const auto first = serve(files.table(), "/");
  const auto second = serve(files.table(), "/tasks");

  std::vector<std::string> nonces;
  for (const auto* answer : {&first, &second}) {
    EXPECT_EQ(answer->body.find("__KOVRA_NONCE__"), std::string::npos);
    std::smatch in_page;
    const std::regex style_nonce(R"re(<style nonce="([A-Za-z0-9+/]{16,})">)re");
    ASSERT_TRUE(std::regex_search(answer->body, in_page, style_nonce)) << answer->body;
    const std::string nonce = in_page[1];
    EXPECT_EQ(answer->header("Content-Security-Policy"),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline' 'nonce-" + nonce +
                  "'; img-src 'self' http: https: blob: data:; media-src 'self' http: https: blob:; connect-src "
                  "'self' http: https: ws: wss:; object-src 'none'; base-uri 'self'; form-action 'self'");
    nonces.push_back(nonce);
  }
  EXPECT_NE(nonces[0], nonces[1]);
}

// With no /index.html in the table the fallback has nothing to give, and the answer is 404 rather
// than whatever file is left.
TEST(ServingWithoutShell, AnswersNotFoundInsteadOfAnotherFile) {
  FixtureTable files;
  files.add("/logo.svg", "<svg/>");
  EXPECT_EQ(serve(files.table(), "/tasks").status, 404);
}

// Four bytes that do not decompress, declared to unpack to 100 bytes: serve throws instead of
// answering.
TEST(ServingDamagedTable, RefusesAnEntryThatDoesNotDecompress) {
  const unsigned char junk[] = {1, 2, 3, 4};
  const EmbeddedFile broken[] = {{"/index.html", junk, 100}};
  EXPECT_THROW(serve(broken, "/"), std::runtime_error);
}

}  // namespace
}  // namespace kovra::app
