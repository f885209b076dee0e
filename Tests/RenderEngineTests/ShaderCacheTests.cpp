/*
 * Compiles a small two-stage shader through a cache placed in a temporary folder, and checks what
 * stays in memory and what reaches the disk. Compiled pipelines belong to the cache object, while
 * a JSON record about them is found again by a new cache on the same folder. The key depends on
 * the source, both function names and the pixel format, so the tests vary these to get separate
 * pipelines. A failed compilation throws and leaves neither pipeline nor record, and a damaged
 * record file counts as empty.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "RenderEngine/ShaderCache.h"
#include "Support/TempDir.h"

namespace RenderEngine {
namespace {

// A pass-through pair of stages: a full-screen triangle and a texture-coordinate gradient.
const std::string source = R"(#version 450
#ifdef ORVANTA_VERTEX_STAGE
layout(location = 0) out vec2 uv;
void vertexMain() {
    uv = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef ORVANTA_FRAGMENT_STAGE
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void fragmentMain() { colour = vec4(uv, 0.0, 1.0); }
#endif
)";
// The record written by hand in the last test uses this same number as its `pixelFormat`.
constexpr std::uint32_t bgra8 = 80;
constexpr std::uint32_t rgbaHalf = 115;

// A file that cannot be opened gives an empty string, so a search in the result then fails instead
// of throwing.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ShaderCache, CompilesBothStagesOnceAndKeysByEverythingThatDecidesThePipeline) {
    TestSupport::TempDir folder;
    ShaderCache cache(folder.path());
    const auto first = cache.pipelineState(source, "vertexMain", "fragmentMain", bgra8);
    ASSERT_TRUE(first);
    // A SPIR-V module begins with a header of five words, so more than five means that
    // instructions follow.
    ASSERT_GT(first->vertexSpirv.size(), 5u);
    EXPECT_EQ(first->vertexSpirv[0], 0x07230203u) << "SPIR-V magic number";
    EXPECT_EQ(first->fragmentSpirv[0], 0x07230203u);
    // Compares the returned handles, not the words: an equal pipeline compiled a second time would
    // not pass.
    EXPECT_EQ(cache.pipelineState(source, "vertexMain", "fragmentMain", bgra8), first) << "compiled once";
    const auto half = cache.pipelineState(source, "vertexMain", "fragmentMain", rgbaHalf);
    EXPECT_NE(half, first) << "another pixel format is another pipeline";
    EXPECT_EQ(cache.count(), 2u);

    EXPECT_NE(ShaderCache::hashKey(source), ShaderCache::hashKey(source + " "));
    // The well-known SHA-256 test value for "abc", which fixes the algorithm as well as the
    // lower-case hex form.
    EXPECT_EQ(ShaderCache::hashKey("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Both pairs of names join to "abc", so the key has to keep the border between the two names.
    EXPECT_NE(ShaderCache::pipelineKey(source, "ab", "c", bgra8), ShaderCache::pipelineKey(source, "a", "bc", bgra8));
}

TEST(ShaderCache, TheRecordSurvivesARestartButThePipelinesDoNot) {
    TestSupport::TempDir folder;
    const std::string key = ShaderCache::pipelineKey(source, "vertexMain", "fragmentMain", bgra8);
    {
        // The inner block ends this cache's life before the next one opens the folder, so whatever
        // `reopened` knows came from the disk.
        ShaderCache cache(folder.path());
        cache.pipelineState(source, "vertexMain", "fragmentMain", bgra8);
    }
    ShaderCache reopened(folder.path());
    // `pipeline` only looks up and never compiles, so the count is still zero afterwards.
    EXPECT_EQ(reopened.pipeline(key), nullptr);
    EXPECT_EQ(reopened.count(), 0u);
    const auto record = reopened.metadata();
    // Must stop the test on failure, because `at` throws for a missing key.
    ASSERT_EQ(record.count(key), 1u);
    EXPECT_EQ(record.at(key).sourceHash, ShaderCache::hashKey(source));
    EXPECT_EQ(record.at(key).fragmentFunction, "fragmentMain");
    EXPECT_EQ(record.at(key).pixelFormat, bgra8);

    reopened.clear();
    // Read through yet another cache, to show that `clear` emptied the file and not just the
    // memory of `reopened`. The file itself remains, with its `entries` member.
    EXPECT_EQ(ShaderCache(folder.path()).metadata().size(), 0u);
    EXPECT_NE(readFile(folder.path() / ShaderCache::metadataFileName).find("\"entries\""), std::string::npos);
}

TEST(ShaderCache, FailuresRecordNothing) {
    struct Case {
        std::string name, source, vertex, fragment;
        ShaderCacheError::Kind kind;
        std::string message;
    };
    const std::vector<Case> cases{
        {"MissingVertexFunction", source, "noSuchVertex", "fragmentMain", ShaderCacheError::Kind::functionNotFound,
         "Shader function 'noSuchVertex' not found in compiled library"},
        {"MissingFragmentFunction", source, "vertexMain", "noSuchFragment", ShaderCacheError::Kind::functionNotFound,
         "Shader function 'noSuchFragment' not found in compiled library"},
        {"SyntaxError", "#version 450\nvoid vertexMain() { undeclared = 1; }\n", "vertexMain", "fragmentMain",
         ShaderCacheError::Kind::compilationFailed, "Shader compilation failed: "},
    };
    for (const Case& c : cases) {
        // A new folder per case, so a record left by one cannot be taken for that of another.
        TestSupport::TempDir folder;
        ShaderCache cache(folder.path());
        try {
            cache.pipelineState(c.source, c.vertex, c.fragment, bgra8);
            // Reached only when nothing was thrown. An exception of another type passes the
            // handler below and fails the test too.
            ADD_FAILURE() << c.name << ": compiled";
        } catch (const ShaderCacheError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name;
            // `rfind` from position 0 tests for a prefix, as the compiler's own text follows the
            // message of the syntax error.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << c.name << ": " << error.what();
        }
        EXPECT_EQ(cache.count(), 0u) << c.name;
        EXPECT_TRUE(cache.metadata().empty()) << c.name;
    }
}

TEST(ShaderCache, ARecordMissingAFieldIsDiscardedWhole) {
    TestSupport::TempDir folder;
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // cache reads it. Entry "a" is complete and "b" lacks only `createdAt`, yet neither may
    // survive.
    std::ofstream(folder.path() / ShaderCache::metadataFileName)
        << R"({"entries": {"a": {"sourceHash": "a", "vertexFunction": "v", "fragmentFunction": "f", "pixelFormat": 80,
           "createdAt": 1.5}, "b": {"sourceHash": "b", "vertexFunction": "v", "fragmentFunction": "f", "pixelFormat": 80}}})";
    EXPECT_TRUE(ShaderCache(folder.path()).metadata().empty());
    std::ofstream(folder.path() / ShaderCache::metadataFileName) << "not json";
    EXPECT_TRUE(ShaderCache(folder.path()).metadata().empty());
}

}  // namespace
}  // namespace RenderEngine
