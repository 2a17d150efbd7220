#include "engine/store_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <new>
#include <thread>

#include "engine/store_log.h"

namespace fs = std::filesystem;

namespace pt::engine {
namespace {

constexpr std::size_t header_size = 100;
constexpr int max_links = 40;

std::uint32_t big_endian(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// Folder and link names are resolved the way the kernel does, so that a relative link target
// with ".." means what it means to SQLite.
fs::path in_real_folder(const fs::path& path) {
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(path.parent_path(), ec);
    return ec ? path : folder / path.filename();
}

// The file a path names once its links are followed; empty with `why` set when they go nowhere.
std::string follow_links(const std::string& path, std::string& why) {
    std::error_code ec;
    fs::path at = in_real_folder(fs::absolute(path, ec));
    for (int hops = 0; hops <= max_links; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at.string();
        const fs::path target = fs::read_symlink(at, ec);
        if (ec) {
            why = "cannot read the link " + at.string() + ": " + ec.message();
            return {};
        }
        at = in_real_folder(target.is_absolute() ? target : at.parent_path() / target);
    }
    why = "too many levels of symbolic links";
    return {};
}

std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a plain file";
}

Companion look_at_companion(const std::string& path) {
    Companion c;
    c.path = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        c.present = errno != ENOENT;
        c.regular = !c.present;
        if (c.present) c.kind = std::string("not to be looked at (") + std::strerror(errno) + ")";
        return c;
    }
    c.present = true;
    c.regular = S_ISREG(st.st_mode);
    if (!c.regular) c.kind = kind_of(st.st_mode);
    return c;
}

// Whether the 100 bytes after the magic string read as an SQLite header: a page size SQLite can
// have, a known file format, and the payload fractions every SQLite file has.
bool sound_header(const unsigned char* h) {
    const unsigned page = unsigned(h[16]) << 8 | h[17];
    const bool page_ok = page == 1 || (page >= 512 && (page & (page - 1)) == 0);
    return page_ok && (h[18] == 1 || h[18] == 2) && (h[19] == 1 || h[19] == 2) && h[21] == 64 &&
           h[22] == 32 && h[23] == 32;
}

// Reads the first bytes of the main file without following a link or waiting on a FIFO.
void read_header(StoreFiles& files) {
    const int fd = ::open(files.real_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        files.main = StoreFiles::Main::unreachable;
        files.why = std::strerror(errno);
        return;
    }
    unsigned char header[header_size] = {};
    ssize_t got = 0;
    while (got < ssize_t(header_size)) {
        const ssize_t n = ::read(fd, header + got, header_size - std::size_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    if (got < 16 || std::memcmp(header, "SQLite format 3", 16) != 0) {
        files.main = StoreFiles::Main::other;
        return;
    }
    files.main = got == ssize_t(header_size) && sound_header(header) ? StoreFiles::Main::sqlite
                                                                     : StoreFiles::Main::damaged;
    if (files.main == StoreFiles::Main::sqlite) files.application_id = big_endian(header + 68);
}

// A whole file; false with errno set when it cannot be read (ENOENT: it is not there).
bool read_all(const std::string& path, std::vector<unsigned char>& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    unsigned char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return n == 0;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

// The log's header, which changes whenever the log starts over after a checkpoint (and is empty
// while there is no log).
std::vector<unsigned char> log_header(const std::string& path) {
    std::vector<unsigned char> header(32);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return {};
    const ssize_t got = ::read(fd, header.data(), header.size());
    ::close(fd);
    header.resize(got > 0 ? std::size_t(got) : 0);
    return header;
}

// One copy of the database and its log, or an empty image when the copy is not whole. Another
// process may write meanwhile: it appends to the log, copies log pages into the database in a
// checkpoint, and cuts or starts over the log after one. So the log's header must be the same
// before, in and after the copy (it has not started over, nor been cut while it was read), and the
// database must read the same twice around the log (no checkpoint wrote into it meanwhile); then
// the database and the log are of one moment, and the log's pages after that moment are not yet
// committed or are newer versions, which the copy takes.
std::optional<std::vector<unsigned char>> read_once(const StoreFiles& files, std::string& why) {
    const std::vector<unsigned char> header_before = log_header(files.wal.path);
    std::vector<unsigned char> main, log, main_after;
    if (!read_all(files.real_path, main)) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    if (!read_all(files.wal.path, log) && errno != ENOENT) {
        why = "cannot read " + files.wal.path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!read_all(files.real_path, main_after)) main_after.clear();
    const std::vector<unsigned char> log_start(
        log.begin(), log.begin() + std::min<std::ptrdiff_t>(32, log.size()));
    if (log_start != header_before || log_header(files.wal.path) != header_before ||
        main_after != main)
        return std::vector<unsigned char>{};
    // Every page of a database is in its file or in its log: a log that says otherwise is not one
    // SQLite wrote, and would have the copy made absurdly large.
    const LogPages pages = read_log(log);
    if (std::uint64_t(pages.database_pages) * pages.page_size > main.size() + log.size()) {
        why = files.wal.path + " holds more pages than there are";
        return std::nullopt;
    }
    std::vector<unsigned char> image = overlay(std::move(main), log, pages);
    // SQLite reads a database from memory only in rollback mode.
    if (image.size() >= header_size) image[18] = image[19] = 1;
    return image;
}

}  // namespace

const Companion* StoreFiles::odd_companion() const {
    for (const Companion* c : {&wal, &shm, &journal})
        if (c->present && !c->regular) return c;
    return nullptr;
}

StoreFiles look_at(const std::string& path) {
    StoreFiles files;
    files.path = path;
    files.real_path = follow_links(path, files.why);
    if (files.real_path.empty()) {
        files.main = StoreFiles::Main::unreachable;
        return files;
    }
    files.wal = look_at_companion(files.real_path + "-wal");
    files.shm = look_at_companion(files.real_path + "-shm");
    files.journal = look_at_companion(files.real_path + "-journal");
    struct stat st {};
    if (::lstat(files.real_path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            files.main = StoreFiles::Main::unreachable;
            files.why = std::strerror(errno);
        }
        return files;
    }
    if (S_ISDIR(st.st_mode)) {
        files.main = StoreFiles::Main::directory;
    } else if (!S_ISREG(st.st_mode)) {
        files.main = StoreFiles::Main::special;
    } else if (st.st_size == 0) {
        files.main = StoreFiles::Main::empty;
    } else {
        read_header(files);
    }
    return files;
}

std::optional<std::vector<unsigned char>> read_database(const StoreFiles& files,
                                                        double wait_seconds, std::string& why) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(wait_seconds);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        std::optional<std::vector<unsigned char>> image;
        try {
            image = read_once(files, why);
        } catch (const std::bad_alloc&) {
            why = "it is too large to read into memory";
            return std::nullopt;
        }
        if (!image || !image->empty()) return image;
        if (Clock::now() >= deadline) {
            why = "it kept changing while it was read";
            return std::nullopt;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

std::uint32_t application_id_of(const std::vector<unsigned char>& image) {
    return image.size() >= header_size ? big_endian(image.data() + 68) : 0;
}

bool has_room(const std::string& folder, std::uintmax_t bytes) {
    fs::path at = folder;
    std::error_code ec;
    while (!at.empty() && !fs::exists(at, ec) && at != at.parent_path()) at = at.parent_path();
    struct statvfs disk {};
    if (::statvfs(at.empty() ? "." : at.c_str(), &disk) != 0) return true;
    return std::uintmax_t(disk.f_bavail) * disk.f_frsize >= bytes;
}

std::string describe_errno(int error_number) {
    switch (error_number) {
        case ENOSPC:
        case EDQUOT:
            return "disk full";
        case EROFS:
            return "read-only file system";
        case EACCES:
        case EPERM:
            return "permission denied";
        default:
            return std::strerror(error_number);
    }
}

namespace {

bool write_whole(int fd, const std::vector<unsigned char>& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += std::size_t(n);
    }
    return ::fsync(fd) == 0;
}

void fsync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The folders of `folder` that are not there yet, deepest first.
std::vector<fs::path> missing_folders(fs::path folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (; !folder.empty() && !fs::exists(folder, ec); folder = folder.parent_path()) {
        missing.push_back(folder);
        if (folder == folder.parent_path()) break;
    }
    return missing;
}

// Puts the written copy in place without replacing a store another process made meanwhile.
Made link_into_place(const std::string& temporary, const std::string& real_path,
                     int& error_number) {
    if (::link(temporary.c_str(), real_path.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return Made::made;
    }
    if (errno == EEXIST) {
        ::unlink(temporary.c_str());
        return Made::already_there;
    }
    // A file system without hard links: a rename, as long as nothing has appeared meanwhile.
    struct stat st {};
    if (::lstat(real_path.c_str(), &st) == 0) {
        ::unlink(temporary.c_str());
        return Made::already_there;
    }
    if (::rename(temporary.c_str(), real_path.c_str()) == 0) return Made::made;
    error_number = errno;
    ::unlink(temporary.c_str());
    return Made::failed;
}

}  // namespace

Made make_store(const std::string& real_path, const std::vector<unsigned char>& image,
                std::string& why) {
    const fs::path folder = fs::path(real_path).parent_path();
    const std::vector<fs::path> made_folders = missing_folders(folder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    const auto fail = [&](int error_number) {
        why = describe_errno(error_number);
        for (const fs::path& f : made_folders) fs::remove(f, ec);  // only folders left empty
        return Made::failed;
    };
    if (ec) return fail(ec.value());

    static unsigned serial = 0;
    const std::string temporary =
        real_path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail(errno);
    const bool written = write_whole(fd, image);
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        return fail(written ? errno : error);
    }
    int link_error = 0;
    const Made made = link_into_place(temporary, real_path, link_error);
    if (made == Made::failed) return fail(link_error);
    fsync_folder(folder);
    return made;
}

}  // namespace pt::engine
