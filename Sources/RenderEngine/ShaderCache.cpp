/*
 * Compiles shader source into a vertex and a fragment SPIR-V module and keeps the pair in memory
 * under a hash of everything that was asked for. pipelineState does the whole path of lookup,
 * compilation and recording; pipeline and store offer lookup and insertion on their own. A JSON
 * file in the cache directory holds a description of each entry but not its SPIR-V, so a new
 * process compiles again even for keys that the file lists. One mutex guards both maps and the
 * writing of the file.
 */
#include "RenderEngine/ShaderCache.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/Dates.h"
#include "Platform/Core/Json.h"

namespace RenderEngine {
namespace {

namespace Json = Platform::Core::Json;

// Writes two digits per byte, high half first, so the byte 0x3f becomes "3f" and the 32-byte
// digest 64 characters.
std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0xf]);
    }
    return text;
}

// glslang keeps process-wide tables: set up once, never torn down (other threads may still compile).
void initializeCompiler() {
    // The first caller runs the setup, and threads arriving meanwhile wait until the static is
    // initialised.
    static const bool initialized = glslang::InitializeProcess();
    (void)initialized;
}

// One stage of `source` as SPIR-V, with `function` as its entry point.
std::vector<std::uint32_t> compileStage(EShLanguage stage, const std::string& source, const std::string& function) {
    initializeCompiler();
    glslang::TShader shader(stage);
    const char* text = source.c_str();
    shader.setStrings(&text, 1);
    // Both stages are compiled from the same text; this macro lets the source tell which one is
    // being built.
    shader.setPreamble(stage == EShLangVertex ? "#define ORVANTA_VERTEX_STAGE 1\n"
                                              : "#define ORVANTA_FRAGMENT_STAGE 1\n");
    shader.setEnvInput(glslang::EShSourceGlsl, stage, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // glslang renames the requested function to main in the SPIR-V, so a pipeline's function names
    // are those of the source, not of the module's entry points.
    shader.setEntryPoint("main");
    shader.setSourceEntryPoint(function.c_str());
    if (!shader.parse(GetDefaultResources(), 100, false, EShMsgDefault))
        throw ShaderCacheError::compilationFailed(shader.getInfoLog());
    // Declared after the shader it refers to, so that it is destroyed first.
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(EShMsgDefault)) {
        const std::string log = program.getInfoLog();
        // A function missing from the source shows up at linking and is told apart by the log's
        // text alone. Should glslang word it differently, the error would become
        // compilationFailed.
        if (log.find("Missing entry point") != std::string::npos) throw ShaderCacheError::functionNotFound(function);
        throw ShaderCacheError::compilationFailed(log);
    }
    std::vector<std::uint32_t> words;
    glslang::GlslangToSpv(*program.getIntermediate(stage), words);
    return words;
}

// The member names must stay in step with those decode reads, or saved records are dropped at the
// next load.
Json::Value encode(const std::map<std::string, ShaderCache::EntryMeta>& entries) {
    Json::Value members = Json::Value::object();
    for (const auto& [key, meta] : entries)
        members[key] = {{"sourceHash", meta.sourceHash},
                        {"vertexFunction", meta.vertexFunction},
                        {"fragmentFunction", meta.fragmentFunction},
                        {"pixelFormat", meta.pixelFormat},
                        {"createdAt", Platform::Core::Dates::secondsSinceReferenceDate(meta.createdAt)}};
    return {{"entries", members}};
}

// All or nothing: the first missing or invalid member throws, and no entries are returned.
std::map<std::string, ShaderCache::EntryMeta> decode(const Json::Value& json) {
    std::map<std::string, ShaderCache::EntryMeta> entries;
    for (const auto& [key, member] : Json::requireObject(Json::requireKey(json, "entries")).items()) {
        ShaderCache::EntryMeta meta;
        meta.sourceHash = Json::stringAt(member, "sourceHash");
        meta.vertexFunction = Json::stringAt(member, "vertexFunction");
        meta.fragmentFunction = Json::stringAt(member, "fragmentFunction");
        const std::int64_t format = Json::int64At(member, "pixelFormat");
        // Checked as 64 bits before the cast, which would otherwise wrap: 4294967296 would turn
        // into 0.
        if (format < 0 || format > UINT32_MAX)
            throw Json::DecodeError(Json::DecodeError::Kind::dataCorrupted, "pixelFormat");
        meta.pixelFormat = static_cast<std::uint32_t>(format);
        const auto created = Platform::Core::Dates::fromSecondsSinceReferenceDate(Json::doubleAt(member, "createdAt"));
        if (!created) throw Json::DecodeError(Json::DecodeError::Kind::dataCorrupted, "createdAt");
        meta.createdAt = *created;
        entries.emplace(key, std::move(meta));
    }
    return entries;
}

}  // namespace

ShaderCacheError ShaderCacheError::functionNotFound(const std::string& name) {
    return {Kind::functionNotFound, "Shader function '" + name + "' not found in compiled library"};
}

ShaderCacheError ShaderCacheError::compilationFailed(const std::string& message) {
    return {Kind::compilationFailed, "Shader compilation failed: " + message};
}

// A directory that cannot be created is not an error, since saving fails quietly and the cache
// then works in memory. Loading takes no lock because no other thread can hold the object yet.
ShaderCache::ShaderCache(std::filesystem::path cacheDirectory)
    : cacheDirectory_(cacheDirectory.empty() ? defaultDirectory() : std::move(cacheDirectory)) {
    std::error_code ignored;
    std::filesystem::create_directories(cacheDirectory_, ignored);
    loadMetadata();
}

std::string ShaderCache::hashKey(std::string_view source) { return sha256Hex(source); }

std::string ShaderCache::pipelineKey(std::string_view source, std::string_view vertexFunction,
                                     std::string_view fragmentFunction, std::uint32_t pixelFormat) {
    // Lengths first, so that no two different tuples spell the same text.
    std::ostringstream text;
    // For functions "vs" and "fs" and format 80, the lines after the source's hash are 2:vs, 2:fs
    // and 80. The format is part of the key although compilation does not use it, so the same
    // source with two formats is compiled and kept twice.
    text << hashKey(source) << '\n'
         << vertexFunction.size() << ':' << vertexFunction << '\n'
         << fragmentFunction.size() << ':' << fragmentFunction << '\n'
         << pixelFormat;
    return sha256Hex(text.str());
}

std::filesystem::path ShaderCache::defaultDirectory() {
    std::filesystem::path caches;
    // A relative XDG_CACHE_HOME is ignored, as the XDG specification asks; an unset or empty HOME
    // leads to the temporary directory.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && std::filesystem::path(xdg).is_absolute()) caches = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) caches = std::filesystem::path(home) / ".cache";
    else caches = std::filesystem::temp_directory_path();
    return caches / "Orvanta" / "ShaderCache";
}

std::shared_ptr<const ShaderPipeline> ShaderCache::pipeline(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto found = inMemory_.find(key);
    return found == inMemory_.end() ? nullptr : found->second;
}

// The key and the hash are taken as given, not checked against the pipeline. An entry already
// under the key is replaced, and a null pipeline changes nothing.
void ShaderCache::store(std::shared_ptr<const ShaderPipeline> pipeline, const std::string& key,
                        const std::string& sourceHash) {
    if (!pipeline) return;
    std::lock_guard lock(mutex_);
    // Built before the pointer is moved into the map, since pipeline is null afterwards.
    EntryMeta meta{sourceHash, pipeline->vertexFunction, pipeline->fragmentFunction, pipeline->pixelFormat,
                   std::chrono::system_clock::now()};
    inMemory_[key] = std::move(pipeline);
    record(key, std::move(meta));
}

std::shared_ptr<const ShaderPipeline> ShaderCache::pipelineState(const std::string& source,
                                                                 const std::string& vertexFunction,
                                                                 const std::string& fragmentFunction,
                                                                 std::uint32_t pixelFormat) {
    const std::string key = pipelineKey(source, vertexFunction, fragmentFunction, pixelFormat);
    // Held through the compilation, so two threads asking for the same key compile it once; the
    // price is that other calls that take the lock wait as well. A compilation error leaves by
    // exception before either map changes, so the next call tries again.
    std::lock_guard lock(mutex_);
    if (const auto found = inMemory_.find(key); found != inMemory_.end()) return found->second;
    auto built = std::make_shared<ShaderPipeline>();
    built->vertexSpirv = compileStage(EShLangVertex, source, vertexFunction);
    built->fragmentSpirv = compileStage(EShLangFragment, source, fragmentFunction);
    built->vertexFunction = vertexFunction;
    built->fragmentFunction = fragmentFunction;
    built->pixelFormat = pixelFormat;
    inMemory_[key] = built;
    record(key,
           EntryMeta{hashKey(source), vertexFunction, fragmentFunction, pixelFormat, std::chrono::system_clock::now()});
    return built;
}

// Also overwrites the file with an empty record. Pipelines already handed out stay valid through
// their shared pointers.
void ShaderCache::clear() {
    std::lock_guard lock(mutex_);
    inMemory_.clear();
    metadata_.clear();
    saveMetadata();
}

// Counts the pipelines held in memory, not the records loaded from the file.
std::size_t ShaderCache::count() const {
    std::lock_guard lock(mutex_);
    return inMemory_.size();
}

std::vector<std::string> ShaderCache::cachedHashes() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    for (const auto& [key, pipeline] : inMemory_) keys.push_back(key);
    return keys;
}

// Returns a copy, which may list keys from earlier runs that pipeline does not find.
std::map<std::string, ShaderCache::EntryMeta> ShaderCache::metadata() const {
    std::lock_guard lock(mutex_);
    return metadata_;
}

// The caller must hold mutex_, which is not recursive, so locking it again here would deadlock.
// Each call rewrites the whole file.
void ShaderCache::record(const std::string& key, EntryMeta meta) {
    metadata_[key] = std::move(meta);
    saveMetadata();
}

void ShaderCache::saveMetadata() const {
    try {
        Platform::Core::AtomicFile::write(cacheDirectory_ / metadataFileName, Json::writePretty(encode(metadata_)));
    } catch (const std::exception&) {
        // The record is a convenience: the cache keeps working in memory.
    }
}

// A missing or unreadable record leaves the metadata empty, and the next save replaces the file.
void ShaderCache::loadMetadata() {
    std::ifstream file(cacheDirectory_ / metadataFileName, std::ios::binary);
    if (!file) return;
    std::ostringstream text;
    text << file.rdbuf();
    try {
        metadata_ = decode(Json::parse(text.str()));
    } catch (const std::exception&) {
        metadata_.clear();
    }
}

}  // namespace RenderEngine
