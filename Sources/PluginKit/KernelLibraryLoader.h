#pragma once
// KernelLibraryLoader: loads compiled kernel libraries for plug-ins — shared objects (extension "kernels" inside a
// bundle) exporting kernel functions by name (KernelABI.h) — and keeps them, and the pipelines made from their
// functions, in two caches: libraries by the caller's library identifier, pipelines by
// "<library identifier>/<function name>". A cache hit never looks at the file again; nothing is evicted but by
// the unload operations. A library is closed when neither the cache nor a pipeline nor a caller holds it.
//
// Before a library file is loaded it must be a regular file owned by this user (or the superuser) that nobody
// else may write, and an ELF shared object for this machine; a symbol counts as a library's function only when
// the library itself defines it (not one of the libraries it depends on).
//
// Safe from any thread; the lock is held only while a cache is read or written, never while loading. Two callers
// loading one identifier at once may both load; the cache keeps the one stored last.

#include "Platform/Imaging/PixelBuffer.h"
#include "PluginKit/KernelABI.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace PluginKit {

class KernelLibraryError : public std::runtime_error {
public:
    enum class Kind { libraryNotFound, libraryLoadFailed, functionNotFound, pipelineCreationFailed };

    /// `path`: the missing file, the bundle without a library, or the identifier never loaded.
    static KernelLibraryError libraryNotFound(std::string path);
    static KernelLibraryError libraryLoadFailed(std::string underlying);
    static KernelLibraryError functionNotFound(std::string name, std::string library);
    static KernelLibraryError pipelineCreationFailed(std::string function, std::string underlying);

    Kind kind() const { return kind_; }
    /// libraryNotFound: the path; libraryLoadFailed and pipelineCreationFailed: the underlying reason;
    /// functionNotFound: the function name.
    const std::string& detail() const { return detail_; }
    /// functionNotFound: the library identifier; pipelineCreationFailed: the function name.
    const std::string& subject() const { return subject_; }

private:
    KernelLibraryError(Kind kind, const std::string& message, std::string detail, std::string subject);
    Kind kind_;
    std::string detail_;
    std::string subject_;
};

/// One loaded kernel library.
class KernelLibrary {
public:
    KernelLibrary(void* handle, std::filesystem::path path);
    ~KernelLibrary();
    KernelLibrary(const KernelLibrary&) = delete;
    KernelLibrary& operator=(const KernelLibrary&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// The address of a symbol this library defines itself, or null.
    void* symbol(const std::string& name) const;

private:
    void* handle_;
    std::filesystem::path path_;
};

/// A function of a library, found by name (not yet checked to be runnable code).
struct KernelFunction {
    std::shared_ptr<const KernelLibrary> library;
    std::string name;
    void* address = nullptr;
};

/// A kernel ready to run; keeps its library loaded.
class KernelPipeline {
public:
    KernelPipeline(std::shared_ptr<const KernelLibrary> library, std::string name, OrvantaKernelFunction function);

    const std::string& functionName() const { return name_; }
    /// Runs the kernel over every row. Throws std::invalid_argument unless both pictures have the same size and
    /// four bytes per pixel.
    void dispatch(Platform::Imaging::ConstPixelBufferView input, Platform::Imaging::PixelBufferView output,
                  std::span<const float> parameters) const;

private:
    std::shared_ptr<const KernelLibrary> library_;
    std::string name_;
    OrvantaKernelFunction function_;
};

class KernelLibraryLoader {
public:
    /// The library file's extension inside a bundle.
    static constexpr const char* libraryExtension = ".kernels";

    std::shared_ptr<const KernelLibrary> loadLibrary(const std::filesystem::path& file, const std::string& identifier);
    /// The first library file (by name) directly inside the bundle folder.
    std::shared_ptr<const KernelLibrary> loadLibraryFromBundle(const std::filesystem::path& bundle,
                                                               const std::string& identifier);
    KernelFunction function(const std::string& name, const std::string& libraryIdentifier) const;
    std::shared_ptr<const KernelPipeline> computePipeline(const std::string& functionName,
                                                          const std::string& libraryIdentifier);

    std::vector<std::string> loadedLibraryIdentifiers() const;
    /// Drops the library and every pipeline keyed "<identifier>/…".
    void unloadLibrary(const std::string& identifier);
    void unloadAll();

    /// How many pipelines were made (not taken from the cache) so far.
    std::uint64_t pipelinesMade() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const KernelLibrary>> libraries_;
    std::map<std::string, std::shared_ptr<const KernelPipeline>> pipelines_;
    std::uint64_t pipelinesMade_ = 0;
};

}  // namespace PluginKit
