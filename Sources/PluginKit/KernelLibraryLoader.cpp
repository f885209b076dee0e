/*
 * Loads compiled kernels with dlopen and turns their exported names into pipelines that run on
 * pictures. A library is stored under its identifier, which must happen before function or
 * computePipeline can find it; the pipeline is then cached under identifier and function name. One
 * mutex guards both caches and is held only while they are read or changed, not during file checks
 * or loading. Pipelines share ownership of their library, so unloading empties the caches while
 * code still in use stays mapped.
 */
#include "PluginKit/KernelLibraryLoader.h"

#include "PluginKit/BundleInspection.h"
#include "PluginKit/SharedObjectFile.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace PluginKit {

namespace fs = std::filesystem;

KernelLibraryError::KernelLibraryError(Kind kind, const std::string& message, std::string detail, std::string subject)
    : std::runtime_error(message), kind_(kind), detail_(std::move(detail)), subject_(std::move(subject)) {}

KernelLibraryError KernelLibraryError::libraryNotFound(std::string path) {
    // The message is built first because the next line moves the path away.
    const std::string message = "No kernel library at " + path;
    return {Kind::libraryNotFound, message, std::move(path), {}};
}

KernelLibraryError KernelLibraryError::libraryLoadFailed(std::string underlying) {
    const std::string message = "The kernel library cannot be loaded: " + underlying;
    return {Kind::libraryLoadFailed, message, std::move(underlying), {}};
}

KernelLibraryError KernelLibraryError::functionNotFound(std::string name, std::string library) {
    const std::string message = "Kernel library " + library + " has no function " + name;
    return {Kind::functionNotFound, message, std::move(name), std::move(library)};
}

// The roles differ from functionNotFound: here the function is the subject and the reason is the
// detail, while there the function is the detail and the library the subject.
KernelLibraryError KernelLibraryError::pipelineCreationFailed(std::string function, std::string underlying) {
    const std::string message = "Kernel " + function + " cannot be run: " + underlying;
    return {Kind::pipelineCreationFailed, message, std::move(underlying), std::move(function)};
}

KernelLibrary::KernelLibrary(void* handle, fs::path path) : handle_(handle), path_(std::move(path)) {}

// Gives back the one reference taken by dlopen. The system counts references per file, so a file
// loaded under two identifiers stays mapped until both objects are gone.
KernelLibrary::~KernelLibrary() { ::dlclose(handle_); }

void* KernelLibrary::symbol(const std::string& name) const {
    void* address = ::dlsym(handle_, name.c_str());
    // dlsym also searches the libraries this one depends on; only its own definitions count.
    Dl_info info{};
    link_map* map = nullptr;
    // The file that holds the address must be the one behind the handle. If a kernel library
    // depends on the maths library, asking for "sin" finds an address there, but the names differ
    // and the result is null.
    if (!address || ::dladdr(address, &info) == 0 || ::dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map ||
        !info.dli_fname || std::string(info.dli_fname) != map->l_name)
        return nullptr;
    return address;
}

KernelPipeline::KernelPipeline(std::shared_ptr<const KernelLibrary> library, std::string name,
                               OrvantaKernelFunction function)
    : library_(std::move(library)), name_(std::move(name)), function_(function) {}

void KernelPipeline::dispatch(Platform::Imaging::ConstPixelBufferView input, Platform::Imaging::PixelBufferView output,
                              std::span<const float> parameters) const {
    using Platform::Imaging::bytesPerPixel;
    // Only sizes and bytes per pixel are compared, so BGRA input with RGBA output is accepted. A
    // height of zero passes too, and the kernel is then called with an empty row range.
    if (input.width != output.width || input.height != output.height || bytesPerPixel(input.format) != 4 ||
        bytesPerPixel(output.format) != 4 || input.width < 0 || input.height < 0)
        throw std::invalid_argument("A kernel runs on two 8-bit four-component pictures of one size");
    // The values follow the field order of OrvantaKernelArguments and must change with it. The row
    // range covers the whole picture in a single call on the calling thread. Without parameters
    // the count is 0 and the pointer may be null, so a kernel has to go by the count.
    const OrvantaKernelArguments arguments{
        input.data,  input.bytesPerRow, output.data,       output.bytesPerRow,
        input.width, input.height,      parameters.data(), std::int32_t(parameters.size()),
        0,           input.height};
    function_(&arguments);
}

std::shared_ptr<const KernelLibrary> KernelLibraryLoader::loadLibrary(const fs::path& file,
                                                                      const std::string& identifier) {
    {
        const std::scoped_lock lock(mutex_);
        // A known identifier returns its library whatever file is passed; to load another file
        // under it, call unloadLibrary first.
        if (const auto it = libraries_.find(identifier); it != libraries_.end()) return it->second;
    }
    std::error_code error;
    if (!fs::exists(file, error)) throw KernelLibraryError::libraryNotFound(file.string());
    const fs::path canonical = fs::canonical(file, error);
    if (error) throw KernelLibraryError::libraryLoadFailed(file.string() + ": " + error.message());
    try {
        // Both calls matter only for what they throw; the parsed result is dropped. They come
        // before dlopen, which runs the library's static constructors, and use the same canonical
        // path that it opens.
        requireTrustedFile(canonical);
        SharedObjectFile::read(canonical);
    } catch (const std::exception& refused) {
        throw KernelLibraryError::libraryLoadFailed(refused.what());
    }
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a kernel call.
    // RTLD_LOCAL keeps the exported names out of later lookups by other libraries, so two kernel
    // libraries may use the same function name.
    void* handle = ::dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, from which a string cannot be built.
        const char* reason = ::dlerror();
        throw KernelLibraryError::libraryLoadFailed(reason ? reason : "unknown error");
    }
    auto library = std::make_shared<const KernelLibrary>(handle, canonical);
    const std::scoped_lock lock(mutex_);
    // Another thread may have loaded the same identifier while the lock was free. The later result
    // replaces the earlier, which lives on for whoever already holds it.
    libraries_[identifier] = library;
    return library;
}

std::shared_ptr<const KernelLibrary> KernelLibraryLoader::loadLibraryFromBundle(const fs::path& bundle,
                                                                                const std::string& identifier) {
    {
        const std::scoped_lock lock(mutex_);
        if (const auto it = libraries_.find(identifier); it != libraries_.end()) return it->second;
    }
    std::vector<fs::path> candidates;
    std::error_code error;
    // Looks at the top level of the bundle only. A folder that cannot be read is reported like one
    // without a library.
    for (fs::directory_iterator it(bundle, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == libraryExtension) candidates.push_back(it->path());
    if (error || candidates.empty()) throw KernelLibraryError::libraryNotFound(bundle.string());
    // Directory order is unspecified, so the smallest path is taken to get the same library on
    // each run.
    const fs::path first = *std::min_element(candidates.begin(), candidates.end());
    // Checked here because loadLibrary does not know the bundle and would follow a link out of it.
    if (!isWithin(canonicalPath(first), canonicalPath(bundle)))
        throw KernelLibraryError::libraryLoadFailed(first.string() + " leads outside its bundle");
    return loadLibrary(first, identifier);
}

KernelFunction KernelLibraryLoader::function(const std::string& name, const std::string& libraryIdentifier) const {
    std::shared_ptr<const KernelLibrary> library;
    {
        const std::scoped_lock lock(mutex_);
        const auto it = libraries_.find(libraryIdentifier);
        if (it == libraries_.end()) throw KernelLibraryError::libraryNotFound(libraryIdentifier);
        // The copied pointer keeps the library open once the lock is released, so an unload on
        // another thread cannot close it during the lookup. The returned KernelFunction carries it
        // on, since the address is valid only while the library is mapped.
        library = it->second;
    }
    void* address = library->symbol(name);
    if (!address) throw KernelLibraryError::functionNotFound(name, libraryIdentifier);
    return {std::move(library), name, address};
}

std::shared_ptr<const KernelPipeline> KernelLibraryLoader::computePipeline(const std::string& functionName,
                                                                           const std::string& libraryIdentifier) {
    const std::string key = libraryIdentifier + "/" + functionName;
    {
        const std::scoped_lock lock(mutex_);
        if (const auto it = pipelines_.find(key); it != pipelines_.end()) return it->second;
    }
    // function takes the mutex itself, so it is called with the lock released. Its errors for an
    // unknown library or name pass through unchanged.
    const KernelFunction kernel = function(functionName, libraryIdentifier);
    // Only code can be run: a data object of that name is refused.
    Dl_info info{};
    ElfW(Sym)* symbol = nullptr;
    // The call can succeed without finding a matching symbol entry, hence the second test.
    if (::dladdr1(kernel.address, &info, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT) == 0 || !symbol)
        throw KernelLibraryError::pipelineCreationFailed(functionName, "its symbol cannot be described");
    const auto type = ELF64_ST_TYPE(symbol->st_info);
    if (type != STT_FUNC && type != STT_GNU_IFUNC)
        throw KernelLibraryError::pipelineCreationFailed(functionName, "it is not a function");
    // A symbol records no signature, so the cast relies on the kernel having been compiled against
    // OrvantaKernelFunction.
    auto pipeline = std::make_shared<const KernelPipeline>(kernel.library, functionName,
                                                           reinterpret_cast<OrvantaKernelFunction>(kernel.address));
    const std::scoped_lock lock(mutex_);
    pipelines_[key] = pipeline;
    // Counts pipelines built, not pipelines held: a cache hit adds nothing and unloading subtracts
    // nothing.
    ++pipelinesMade_;
    return pipeline;
}

std::vector<std::string> KernelLibraryLoader::loadedLibraryIdentifiers() const {
    const std::scoped_lock lock(mutex_);
    std::vector<std::string> identifiers;
    for (const auto& [identifier, library] : libraries_) identifiers.push_back(identifier);
    return identifiers;
}

void KernelLibraryLoader::unloadLibrary(const std::string& identifier) {
    const std::scoped_lock lock(mutex_);
    libraries_.erase(identifier);
    const std::string prefix = identifier + "/";
    // The pipelines must go as well, or computePipeline would keep returning ones from the removed
    // library. The slash in the prefix limits the match: unloading "blur" drops "blur/invert" but
    // leaves "blur2/invert".
    std::erase_if(pipelines_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

void KernelLibraryLoader::unloadAll() {
    const std::scoped_lock lock(mutex_);
    libraries_.clear();
    pipelines_.clear();
}

std::uint64_t KernelLibraryLoader::pipelinesMade() const {
    const std::scoped_lock lock(mutex_);
    return pipelinesMade_;
}

}  // namespace PluginKit
