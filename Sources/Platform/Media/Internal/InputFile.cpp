#include "Platform/Media/Internal/InputFile.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Core/TemporaryFiles.h"

namespace Platform::Media::Internal {
namespace {

namespace fs = std::filesystem;

constexpr int ioBufferSize = 64 * 1024;

// Demuxers whose purpose is to read other files or network streams named inside the file.
constexpr std::array<std::string_view, 7> refusedFormats = {"concat", "hls", "dash", "imf", "sdp", "rtsp", "rtp"};

// The file FFmpeg reads through our I/O context; closed after the context is freed.
struct LocalFile {
    explicit LocalFile(int descriptor) : fd(descriptor) {}
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;
    ~LocalFile() { ::close(fd); }
    int fd;
    std::int64_t size = 0;
};

int readFromFile(void* opaque, std::uint8_t* buffer, int size) {
    auto* file = static_cast<LocalFile*>(opaque);
    while (true) {
        const ssize_t count = ::read(file->fd, buffer, static_cast<std::size_t>(size));
        if (count > 0) return static_cast<int>(count);
        if (count == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence) {
    auto* file = static_cast<LocalFile*>(opaque);
    if (whence & AVSEEK_SIZE) return file->size;
    const off_t position = ::lseek(file->fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : static_cast<std::int64_t>(position);
}

int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

bool looksLikeUrl(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool allowed = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        if (!allowed) return false;
    }
    return true;
}

bool isRefusedFormat(const AVInputFormat& format) {
    if (format.flags & AVFMT_NOFILE) return true;  // opens its input itself: image sequences, devices
    std::string_view names = format.name;          // a comma-separated list, such as "mov,mp4,m4a,3gp,3g2,mj2"
    while (!names.empty()) {
        const auto comma = names.find(',');
        const std::string_view name = names.substr(0, comma);
        for (std::string_view refused : refusedFormats)
            if (name == refused) return true;
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
    }
    return false;
}

// The name FFmpeg sees while guessing the format: pattern characters are replaced, so that a file
// literally named "frame%03d.png" is probed as the one picture it is, not as a sequence.
std::string nameForProbing(const fs::path& path) {
    std::string name = path.string();
    for (char& c : name)
        if (c == '%' || c == '*' || c == '?' || c == '[' || c == '{') c = '_';
    return name;
}

// The same without the extension, so that only the content is looked at.
std::string nameWithoutExtension(const fs::path& path) { return nameForProbing(path.parent_path() / path.stem()); }

[[noreturn]] void refuse(const fs::path& path, const std::string& cause) {
    throw MediaError(MediaError::Kind::refusedSource, "Refusing to open " + quoted(path) + ": " + cause + ".", path);
}

std::shared_ptr<LocalFile> openRegularFile(const fs::path& path) {
    if (Core::containsNul(path)) refuse(path, "the path contains a NUL character");
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (looksLikeUrl(path.string())) refuse(path, "only local files can be opened");
        throw MediaError(MediaError::Kind::fileNotFound,
                         "Cannot open " + quoted(path) + ": " + std::strerror(error) + ".", path);
    }
    if (!S_ISREG(info.st_mode)) refuse(path, S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file");
    // O_NONBLOCK: should the path have become a pipe since the check, opening it must not block.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        throw MediaError(MediaError::Kind::fileNotFound,
                         "Cannot open " + quoted(path) + ": " + std::strerror(error) + ".", path);
    }
    auto file = std::make_shared<LocalFile>(fd);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) refuse(path, "it is not a regular file");
    file->size = static_cast<std::int64_t>(info.st_size);
    return file;
}

}  // namespace

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

InputContextHandle openLocalInput(const fs::path& path) {
    configureLogging();
    std::shared_ptr<LocalFile> file = openRegularFile(path);
    const std::string name = path.string();

    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    if (!buffer) throw std::bad_alloc();
    AVIOContext* io = avio_alloc_context(buffer, ioBufferSize, 0, file.get(), readFromFile, nullptr, seekInFile);
    if (!io) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    InputContextHandle input(nullptr, io, file);

    const AVInputFormat* format = nullptr;
    check(av_probe_input_buffer2(io, &format, nameForProbing(path).c_str(), nullptr, 0, 0),
          MediaError::Kind::unreadableMedia, "Cannot recognise the media format of " + quoted(path), path);
    // The image-sequence reader claims a picture by its extension alone (it wins over the JPEG reader's look at
    // the bytes) and would open files by itself: the one picture is recognised again by its content.
    if (std::string_view(format->name) == "image2") {
        format = nullptr;  // the probe keeps a format it is given
        check(av_probe_input_buffer2(io, &format, nameWithoutExtension(path).c_str(), nullptr, 0, 0),
              MediaError::Kind::unreadableMedia, "Cannot recognise the media format of " + quoted(path), path);
    }
    if (isRefusedFormat(*format))
        refuse(path, std::string("the ") + format->name + " format reads other files or streams");

    AVFormatContext* context = avformat_alloc_context();
    if (!context) throw std::bad_alloc();
    context->pb = io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = refuseNestedOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&context, name.c_str(), format, &options);  // frees `context` on failure
    av_dict_free(&options);
    check(opened, MediaError::Kind::unreadableMedia, "Cannot read " + quoted(path), path);
    input.attach(context);

    check(avformat_find_stream_info(context, nullptr), MediaError::Kind::unreadableMedia,
          "Cannot read the streams of " + quoted(path), path);
    return input;
}

}  // namespace Platform::Media::Internal
