#pragma once
// ShaderCache: turns GLSL source into GPU pipelines (a vertex and a fragment stage compiled to SPIR-V with
// glslang, for one output pixel format) and keeps the pipelines it built in memory, so that asking twice for
// the same pipeline compiles once. A pipeline is keyed by everything that decides it: the SHA-256 digest of the
// source, both entry-point names and the pixel format.
//
// One source holds both stages: it is compiled once with ORVANTA_VERTEX_STAGE defined, taking the named
// vertex function as the stage's entry point, and once with ORVANTA_FRAGMENT_STAGE and the fragment function.
//
// Beside the pipelines it keeps a small record of what was compiled — "shader_cache_metadata.json" in its
// folder, by default "Orvanta/ShaderCache" in the user's caches folder — which survives restarts (the
// pipelines do not). The record is replaced atomically; a record that is missing or does not read as one
// (any key missing or of another type) starts empty. Failures to make the folder or write the record are
// ignored: the cache works in memory.
//
// Thread-safe: one mutex, held while compiling, so two requests for the same new pipeline compile once.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace RenderEngine {

class ShaderCacheError : public std::runtime_error {
public:
    enum class Kind { functionNotFound, compilationFailed };
    ShaderCacheError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    /// "Shader function '<name>' not found in compiled library".
    static ShaderCacheError functionNotFound(const std::string& name);
    /// "Shader compilation failed: <compiler's log>".
    static ShaderCacheError compilationFailed(const std::string& message);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

/// A built pipeline: both stages as SPIR-V words, and what it was built for.
struct ShaderPipeline {
    std::vector<std::uint32_t> vertexSpirv;
    std::vector<std::uint32_t> fragmentSpirv;
    std::string vertexFunction;
    std::string fragmentFunction;
    std::uint32_t pixelFormat = 0;
};

class ShaderCache {
public:
    /// One entry of the record on disk.
    struct EntryMeta {
        std::string sourceHash;
        std::string vertexFunction;
        std::string fragmentFunction;
        std::uint32_t pixelFormat = 0;
        std::chrono::system_clock::time_point createdAt;
    };
    static constexpr const char* metadataFileName = "shader_cache_metadata.json";

    /// `cacheDirectory` empty: the default folder.
    explicit ShaderCache(std::filesystem::path cacheDirectory = {});

    /// The SHA-256 digest of the UTF-8 source as 64 lower-case hexadecimal digits.
    static std::string hashKey(std::string_view source);
    /// The key of one pipeline: the digest of the source digest, both entry points and the pixel format.
    static std::string pipelineKey(std::string_view source, std::string_view vertexFunction,
                                   std::string_view fragmentFunction, std::uint32_t pixelFormat);
    /// $XDG_CACHE_HOME/Orvanta/ShaderCache, else ~/.cache/Orvanta/ShaderCache.
    static std::filesystem::path defaultDirectory();

    /// The pipeline kept under a pipeline key, or null.
    std::shared_ptr<const ShaderPipeline> pipeline(const std::string& key) const;
    /// Keeps `pipeline` under `key` and records it.
    void store(std::shared_ptr<const ShaderPipeline> pipeline, const std::string& key, const std::string& sourceHash);
    /// The pipeline for the source, entry points and pixel format: kept, or compiled, kept and recorded. Throws
    /// ShaderCacheError: functionNotFound (the vertex function looked up first) or compilationFailed; nothing is
    /// kept or recorded then.
    std::shared_ptr<const ShaderPipeline> pipelineState(const std::string& source, const std::string& vertexFunction,
                                                        const std::string& fragmentFunction, std::uint32_t pixelFormat);
    /// Forgets every pipeline and empties the record.
    void clear();

    std::size_t count() const;
    /// The keys of the pipelines kept, in key order.
    std::vector<std::string> cachedHashes() const;
    /// The record as read at construction and written since.
    std::map<std::string, EntryMeta> metadata() const;
    const std::filesystem::path& cacheDirectory() const { return cacheDirectory_; }

private:
    void record(const std::string& key, EntryMeta meta);  // mutex held
    void saveMetadata() const;                            // mutex held
    void loadMetadata();

    std::filesystem::path cacheDirectory_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const ShaderPipeline>> inMemory_;
    std::map<std::string, EntryMeta> metadata_;
};

}  // namespace RenderEngine
