#pragma once
// The libraries a bundle's shared object brings with it. The dynamic loader looks for the libraries an object
// needs in the folders of its run path (DT_RUNPATH; or DT_RPATH followed by those of the objects that needed it)
// before the system's folders, and `dlopen` runs their static constructors before the host can ask the bundle
// anything. So what the loader would take from there passes the checks the bundle's own shared object passes,
// before any of it is loaded.
//
// A bundle is refused when one of its objects (its shared object, or a library it needs that a run path finds):
// - has a run-path entry that is empty or relative (both name the editor's working folder), uses a token other
//   than $ORIGIN, or leads outside the bundle once links are resolved;
// - has a run-path folder, or a folder or file below it (the loader also looks in subfolders such as
//   glibc-hwcaps/…), that is not trusted (owned by this user or the superuser, writable by neither group nor
//   others), that links outside the bundle, or that passes between a trusted folder and the bundle through one
//   that is not;
// - needs a library by path (a name holding '/') or asks the loader for audit or filter libraries;
// - needs a library found in or below a run-path folder that is not a shared object for this machine (any
//   file of that name there counts, whichever the loader would pick).
// Needed libraries that no run path of the bundle finds come from the system's folders.

#include <filesystem>

namespace PluginKit {

/// Throws BundleRefused (see above). `library` and `bundle` are canonical; `library` lies in `bundle`.
void requireTrustedLibraries(const std::filesystem::path& library, const std::filesystem::path& bundle);

}  // namespace PluginKit
